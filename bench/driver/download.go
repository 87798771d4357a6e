// The download figure: a 1 GiB body through the TLS service and the CONNECT
// proxy, fetched by "cf ob download -o FILE" and by "curl -o FILE" the same
// way, runs alternating; a run counts only when its file holds the body's
// bytes, compared after the run. Prints the median throughput of each, their
// ratio (target: at least 0.95), CPU time, and the peak memory of each
// (cf-ob's target: 16 MiB).
package main

import (
	"bytes"
	"fmt"
	"io"
	"net/http"
	"os"
	"os/exec"
	"path/filepath"
	"sort"
	"strconv"

	"cfob/testbed/service"
)

const (
	downloadSize   = 1 << 30
	downloadURL    = "https://orbalog.eu-de.corvane.example/v3/events/download"
	minRatio       = 0.95
	maxPeakMemory  = 16 << 20
	downloadPieces = 256 << 10
)

// serveBody answers with downloadSize bytes cut from one prepared block, so
// that the service costs little and both clients meet the same server.
func serveBody() http.HandlerFunc {
	block := service.Pattern(0, downloadPieces)
	return func(w http.ResponseWriter, r *http.Request) {
		h := w.Header()
		h.Set("Content-Type", "application/octet-stream")
		h.Set("Content-Range", fmt.Sprintf("bytes 0-%d/%d", downloadSize-1, downloadSize))
		h.Set("Content-Length", strconv.Itoa(downloadSize))
		w.WriteHeader(http.StatusOK)
		for left := downloadSize; left > 0; left -= len(block) {
			if _, err := w.Write(block[:min(left, len(block))]); err != nil {
				return
			}
		}
	}
}

func min(a, b int) int {
	if a < b {
		return a
	}
	return b
}

// medianRate is the median throughput in MiB/s.
func medianRate(ss []sample) float64 {
	rates := make([]float64, len(ss))
	for i, s := range ss {
		rates[i] = downloadSize / s.wall.Seconds() / (1 << 20)
	}
	sort.Float64s(rates)
	if len(rates)%2 == 1 {
		return rates[len(rates)/2]
	}
	return (rates[len(rates)/2-1] + rates[len(rates)/2]) / 2
}

func downloadFigure(b *bed, o options) error {
	const name = "download 1 GiB"
	if _, err := exec.LookPath("curl"); err != nil {
		printRow(row{name: name, note: "skipped: the reference, curl, is not installed"})
		return nil
	}
	res, err := downloadBesideCurl(b, o.ours, o.downloadRuns)
	if err != nil {
		return err
	}
	a, r := medianRate(res[0]), medianRate(res[1])
	ratio := a / r
	// The machine may be busy: CPU time per run tells the clients' own cost.
	printRow(row{name: name, ours: fmt.Sprintf("%.0f MiB/s", a), ref: fmt.Sprintf("%.0f MiB/s", r),
		ratio: times(ratio), target: fmt.Sprintf(">= %.2fx", minRatio), missed: ratio < minRatio,
		note: fmt.Sprintf("reference: curl -o; CPU %s vs %s", secs(medianCPU(res[0])), secs(medianCPU(res[1])))})
	peak := peakRSS(res[0])
	printRow(row{name: "  download peak memory", ours: mib(peak), ref: mib(peakRSS(res[1])),
		target: fmt.Sprintf("<= %d MiB", maxPeakMemory>>20), missed: peak > maxPeakMemory})
	return nil
}

// sameAsBody says whether the file at path holds the bytes serveBody sends,
// all of them and nothing else. A run counts only when it does.
func sameAsBody(path string) error {
	f, err := os.Open(path)
	if err != nil {
		return fmt.Errorf("the file does not hold the body: %v", err)
	}
	defer f.Close()
	block := service.Pattern(0, downloadPieces)
	got := make([]byte, len(block))
	for at := 0; at < downloadSize; at += len(block) {
		n := min(downloadSize-at, len(block))
		if _, err := io.ReadFull(f, got[:n]); err != nil {
			return fmt.Errorf("the file ends at byte %d of %d: %v", at, downloadSize, err)
		}
		if !bytes.Equal(got[:n], block[:n]) {
			return fmt.Errorf("the file differs from the body within bytes %d to %d", at, at+n)
		}
	}
	if n, _ := f.Read(got[:1]); n != 0 {
		return fmt.Errorf("the file holds more than the %d bytes of the body", downloadSize)
	}
	return nil
}

// downloadBesideCurl downloads the 1 GiB body with `plugin` and with curl -o
// through the same proxy, alternating, and returns both contenders' samples
// (the plugin's first).
func downloadBesideCurl(b *bed, plugin string, runs int) ([][]sample, error) {
	b.svc.Handle("GET", "/v3/events/download", serveBody())
	out := filepath.Join(b.dir, "events.json")
	defer os.Remove(out)
	// Each run writes a fresh file, and must leave the whole body in it.
	before := func() { os.Remove(out) }
	check := func(s sample) error {
		if err := exitedWith(s, 0); err != nil {
			return err
		}
		return sameAsBody(out)
	}
	env := b.serviceEnv()
	curl := proc{argv: []string{"curl", "-sS", "--fail", "-o", out, "--proxy", b.px.URL(), "--cacert", b.svc.CAFile,
		"-H", "SESSIONID: bench-session", downloadURL}, env: env, dir: b.dir}
	cs := []contender{
		{p: measured(b.plugin(plugin, env, "ob", "download", "bench-session", "-o", out)), before: before, check: check},
		{p: measured(curl), before: before, check: check},
	}
	return alternate(runs, cs)
}
