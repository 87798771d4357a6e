// Command driver times whole processes of cf-ob, side by side with a
// reference where there is one, and prints one line per figure: cf-ob's
// median, the reference's, their ratio and the target, with "MISSED" beside a
// missed target. It exits non-zero only when a figure cannot be measured; a
// missed target is a note for the team, not a failure.
//
//	driver -ours build/cf-ob -ref build/bench/refplugin -measure build/bench/measure
//	       [-script scripts/cf] [-runs 30] [-heavy-runs 5] [-download-runs 5] [-quick] [-only NAME]
//	       [-release dist/<version>/cf-ob-linux64] [-minimal-client build/bench/minimal_client] [-network TEXT]
package main

import (
	"flag"
	"fmt"
	"os"
	"path/filepath"
	"runtime"
	"strings"
)

type options struct {
	ours, ref    string
	runs         int // start-up figures: runs of each program
	heavyRuns    int // large answers and big files
	downloadRuns int
}

// A figure measures one thing and prints its lines; an error means it could
// not be measured at all.
type figure struct {
	name    string
	measure func(b *bed, o options) error
}

// pluginVersion is the version both plugins print (-version).
var pluginVersion string

var figures = []figure{
	{"cf ob --version", versionFigure},
	{"SendMetadata", metadataFigure},
	{"session list", sessionListFigure},
	{"session list large", sessionListLargeFigure},
	{"profile validate", validateFigure},
	{"profile anchors", anchorsFigure},
	{"profile flow list", flowListFigure},
	{"download", downloadFigure},
	{"download nginx", nginxFigure},
	{"scripts/cf ob --version", playgroundFigure},
	{"status large", statusLargeFigure},
	{"session show large", sessionShowLargeFigure},
	{"answer big", bigAnswerFigure},
	{"session list long text", sessionListLongTextFigure},
	{"status beyond the cap", statusBeyondCapFigure},
	{"download failure body", downloadFailureFigure},
	{"v2 failure body", v2FailureFigure},
	{"delete", deleteFigure},
	{"large answers beside the reference", largeBesideReferenceFigure},
}

// selected: the figure named exactly, else every figure whose name contains
// only.
func selected(only string) []figure {
	if only == "" {
		return figures
	}
	for _, f := range figures {
		if f.name == only {
			return []figure{f}
		}
	}
	var out []figure
	for _, f := range figures {
		if strings.Contains(f.name, only) {
			out = append(out, f)
		}
	}
	return out
}

func loadAverage() string {
	b, err := os.ReadFile("/proc/loadavg")
	if err != nil {
		return "unknown"
	}
	f := strings.Fields(string(b))
	if len(f) < 3 {
		return "unknown"
	}
	return strings.Join(f[:3], " ")
}

func main() {
	var o options
	flag.StringVar(&o.ours, "ours", "build/cf-ob", "the plugin under test")
	flag.StringVar(&o.ref, "ref", "build/bench/refplugin", "the Go reference plugin")
	flag.StringVar(&measureTool, "measure", "build/bench/measure", "the program that measures heavy runs")
	flag.StringVar(&scriptsCf, "script", "scripts/cf", "the playground script")
	flag.StringVar(&pluginVersion, "version", "", "the version the plugin prints (build/version.txt)")
	flag.IntVar(&o.runs, "runs", 30, "runs of each program for the start-up figures")
	flag.IntVar(&o.heavyRuns, "heavy-runs", 5, "runs for the large-answer and big-file figures")
	flag.IntVar(&o.downloadRuns, "download-runs", 5, "runs of each client for the download figure")
	quick := flag.Bool("quick", false, "few runs of everything, to see that each figure works")
	only := flag.String("only", "", "run only the figure of this name, else those whose name contains it")
	flag.Parse()
	if *quick {
		o.runs, o.heavyRuns, o.downloadRuns = 5, 1, 1
	}
	if o.runs < 1 || o.heavyRuns < 1 || o.downloadRuns < 1 {
		fmt.Fprintln(os.Stderr, "driver: run counts must be at least 1")
		os.Exit(1)
	}
	// The runs happen in a scratch directory.
	for _, p := range []*string{&o.ours, &o.ref, &measureTool, &scriptsCf, minimalClient} {
		abs, err := filepath.Abs(*p)
		if err != nil {
			fmt.Fprintln(os.Stderr, "driver:", err)
			os.Exit(1)
		}
		*p = abs
	}
	todo := selected(*only)
	if len(todo) == 0 {
		fmt.Fprintf(os.Stderr, "driver: no figure matches %q; figures:", *only)
		for _, f := range figures {
			fmt.Fprintf(os.Stderr, " %q", f.name)
		}
		fmt.Fprintln(os.Stderr)
		os.Exit(1)
	}

	b, err := startBed()
	if err != nil {
		fmt.Fprintln(os.Stderr, "driver:", err)
		os.Exit(1)
	}
	defer b.close()

	floor, err := measureFloor()
	if err != nil {
		fmt.Fprintln(os.Stderr, "driver:", err)
		b.close()
		os.Exit(1)
	}
	fmt.Printf("%d CPUs, load average at start %s; runs: start-up %d, heavy %d, download %d; "+
		"peak memory is measured from a floor of %s; network: %s\n",
		runtime.NumCPU(), loadAverage(), o.runs, o.heavyRuns, o.downloadRuns, mib(floor), *networkNote)
	printHeader()
	for _, f := range todo {
		if err := f.measure(b, o); err != nil {
			fmt.Fprintf(os.Stderr, "driver: %s: %v\n", f.name, err)
			b.close()
			os.Exit(1)
		}
	}
	fmt.Printf("load average at end %s\n", loadAverage())
	if missed > 0 {
		fmt.Printf("%d target(s) MISSED\n", missed)
	}
}
