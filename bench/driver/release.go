// Figures of the release binary (scripts/release: static, nothing loaded at
// start-up), measured beside the development build's figures when -release
// names it. Targets: --version at most 0.3 of the Go reference plugin's time,
// session list at most 0.5, the 1 GiB download at least curl's throughput
// with no more peak memory than curl, and the download against nginx with
// its targets (see nginx.go).
package main

import (
	"flag"
	"fmt"
	"os/exec"
	"path/filepath"
	"strings"
)

var releasePlugin = flag.String("release", "", "the release binary (dist/<version>/cf-ob-linux64) to measure too")

const (
	releaseVersionTarget = 0.3
	releaseSessionTarget = 0.5
	releaseDownloadRatio = 1.0
)

func init() {
	figures = append(figures,
		figure{"release --version", releaseVersionFigure},
		figure{"release session list", releaseSessionListFigure},
		figure{"release download", releaseDownloadFigure},
		figure{"release download nginx", releaseNginxFigure})
}

// releaseOptions: o with the release binary as ours, or false when none was given.
func releaseOptions(o options, name string) (options, bool) {
	if *releasePlugin == "" {
		printRow(row{name: name, note: "not measured: give -release (scripts/bench does when dist/ has the binary)"})
		return o, false
	}
	abs, err := filepath.Abs(*releasePlugin)
	if err != nil {
		abs = *releasePlugin
	}
	o.ours = abs
	return o, true
}

func releaseVersionFigure(b *bed, o options) error {
	const name = "release --version"
	o, ok := releaseOptions(o, name)
	if !ok {
		return nil
	}
	check := func(s sample) error {
		if err := exitedWith(s, 0); err != nil {
			return err
		}
		if !strings.HasPrefix(s.stdout, "cf ob version ") {
			return fmt.Errorf("printed %q", s.stdout)
		}
		return nil
	}
	env := hostEnv()
	cs := []contender{{p: b.plugin(o.ours, env, "ob", "--version"), check: check}, {p: b.plugin(o.ref, env, "ob", "--version"), check: check}}
	res, err := alternate(o.runs, cs)
	if err != nil {
		return err
	}
	return printComparison(name, res, releaseVersionTarget)
}

func releaseSessionListFigure(b *bed, o options) error {
	const name = "release session list"
	o, ok := releaseOptions(o, name)
	if !ok {
		return nil
	}
	return sessionListBesideReference(b, o, name, releaseSessionTarget)
}

func releaseDownloadFigure(b *bed, o options) error {
	const name = "release download 1 GiB"
	o, ok := releaseOptions(o, name)
	if !ok {
		return nil
	}
	if _, err := exec.LookPath("curl"); err != nil {
		return fmt.Errorf("the reference, curl, is not installed")
	}
	res, err := downloadBesideCurl(b, o.ours, o.downloadRuns)
	if err != nil {
		return err
	}
	a, r := medianRate(res[0]), medianRate(res[1])
	ratio := a / r
	printRow(row{name: name, ours: fmt.Sprintf("%.0f MiB/s", a), ref: fmt.Sprintf("%.0f MiB/s", r),
		ratio: times(ratio), target: fmt.Sprintf(">= %.2fx", releaseDownloadRatio), missed: ratio < releaseDownloadRatio,
		note: fmt.Sprintf("reference: curl -o; CPU %s vs %s", secs(medianCPU(res[0])), secs(medianCPU(res[1])))})
	peak, curlPeak := peakRSS(res[0]), peakRSS(res[1])
	printRow(row{name: "  release download peak memory", ours: mib(peak), ref: mib(curlPeak),
		ratio: times(float64(peak) / float64(curlPeak)), target: "<= curl's", missed: peak > curlPeak})
	return nil
}

func releaseNginxFigure(b *bed, o options) error {
	o, ok := releaseOptions(o, "release download nginx 1 GiB")
	if !ok {
		return nil
	}
	return printNginx(b, o, "release ", true)
}
