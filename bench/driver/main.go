// Command driver times whole plugin processes against the host stand-in:
// for each figure it alternates runs of cf-ob and of the Go reference plugin
// and prints the median wall time of each and their ratio.
//
//	driver -ours build/cf-ob -ref build/bench/refplugin [-runs 30] [-only NAME]
package main

import (
	"bytes"
	"flag"
	"fmt"
	"os"
	"os/exec"
	"sort"
	"strings"
	"time"

	"cfob/testbed/host"
)

// A figure is one kind of host request. Both plugins get the same arguments
// after the port; check looks at what a run printed, to catch a broken run
// being timed.
type figure struct {
	name  string
	args  []string
	check func(stdout string, host *host.Server) error
}

var figures = []figure{
	{
		name: "cf ob --version",
		args: []string{"ob", "--version"},
		check: func(stdout string, _ *host.Server) error {
			if stdout != "cf ob version 3.1.0\n" {
				return fmt.Errorf("printed %q", stdout)
			}
			return nil
		},
	},
	{
		name: "SendMetadata",
		args: []string{"SendMetadata"},
		check: func(_ string, h *host.Server) error {
			if md, ok := h.Metadata(); !ok || md.Name != "Corvane-Orbalog" {
				return fmt.Errorf("the host got no metadata")
			}
			return nil
		},
	},
}

func run(path string, port string, args []string) (time.Duration, string, error) {
	cmd := exec.Command(path, append([]string{port}, args...)...)
	var out, errOut bytes.Buffer
	cmd.Stdout = &out
	cmd.Stderr = &errOut
	cmd.Env = []string{"PATH=" + os.Getenv("PATH"), "HOME=" + os.Getenv("HOME"), "TZ=UTC"}
	start := time.Now()
	err := cmd.Run()
	took := time.Since(start)
	if err != nil {
		return took, out.String(), fmt.Errorf("%s: %v: %s%s", path, err, out.String(), errOut.String())
	}
	return took, out.String(), nil
}

func median(d []time.Duration) time.Duration {
	s := append([]time.Duration(nil), d...)
	sort.Slice(s, func(i, j int) bool { return s[i] < s[j] })
	if len(s)%2 == 1 {
		return s[len(s)/2]
	}
	return (s[len(s)/2-1] + s[len(s)/2]) / 2
}

func ms(d time.Duration) string { return fmt.Sprintf("%.2f ms", float64(d.Microseconds())/1000) }

func main() {
	ours := flag.String("ours", "build/cf-ob", "the plugin under test")
	ref := flag.String("ref", "build/bench/refplugin", "the Go reference plugin")
	runs := flag.Int("runs", 30, "runs of each plugin per figure")
	only := flag.String("only", "", "run only the figures whose name contains this")
	downloadRuns := flag.Int("download-runs", 3, "runs of each client for the download figure")
	flag.Parse()

	h, err := host.Start(host.DefaultState())
	if err != nil {
		fmt.Fprintln(os.Stderr, err)
		os.Exit(1)
	}
	defer h.Close()

	fmt.Printf("%-20s %12s %12s %8s\n", "figure", "cf-ob", "reference", "ratio")
	failed := false
	for _, f := range figures {
		if *only != "" && !strings.Contains(f.name, *only) {
			continue
		}
		var times [2][]time.Duration
		for i := 0; i < *runs; i++ {
			// Alternate which goes first so that neither always meets a
			// warmer machine.
			order := []int{0, 1}
			if i%2 == 1 {
				order = []int{1, 0}
			}
			for _, which := range order {
				path := []string{*ours, *ref}[which]
				took, stdout, err := run(path, h.Port, f.args)
				if err == nil {
					err = f.check(stdout, h)
				}
				if err != nil {
					fmt.Fprintf(os.Stderr, "%s: %s: %v\n", f.name, path, err)
					os.Exit(1)
				}
				times[which] = append(times[which], took)
			}
		}
		a, b := median(times[0]), median(times[1])
		ratio := float64(a) / float64(b)
		fmt.Printf("%-20s %12s %12s %7.2fx\n", f.name, ms(a), ms(b), ratio)
		if ratio > 0.6 {
			failed = true
		}
	}
	if failed {
		fmt.Println("target missed: cf-ob should take at most 0.6x the reference's time")
	}
	if *only == "" || strings.Contains(downloadName, *only) {
		ok, err := downloadFigure(*ours, h.Port, *downloadRuns)
		if err != nil {
			fmt.Fprintf(os.Stderr, "%s: %v\n", downloadName, err)
			os.Exit(1)
		}
		failed = failed || !ok
	}
	if failed {
		os.Exit(2)
	}
}
