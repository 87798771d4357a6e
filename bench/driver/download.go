// The download figure: a 1 GiB body through the test bed's TLS service and
// CONNECT proxy, fetched by "cf ob download -o FILE" and by "curl -o FILE"
// the same way, runs alternating. Reports the median throughput of each, their
// ratio (target: at least 0.95) and cf-ob's peak memory (target: 16 MiB).
package main

import (
	"bytes"
	"fmt"
	"net/http"
	"os"
	"os/exec"
	"path/filepath"
	"sort"
	"strconv"
	"syscall"
	"time"

	"cfob/testbed/proxy"
	"cfob/testbed/service"
)

const (
	downloadName   = "download 1 GiB"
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

type transfer struct {
	took time.Duration
	cpu  time.Duration // user and system time of the client
	rss  int64         // peak resident memory in bytes
}

// fetch runs one client writing into a fresh file and checks that the whole
// body arrived.
func fetch(argv []string, env []string, out string) (transfer, error) {
	os.Remove(out)
	defer os.Remove(out)
	cmd := exec.Command(argv[0], argv[1:]...)
	cmd.Env = env
	var stdout, stderr bytes.Buffer
	cmd.Stdout, cmd.Stderr = &stdout, &stderr
	start := time.Now()
	err := cmd.Run()
	took := time.Since(start)
	if err != nil {
		return transfer{}, fmt.Errorf("%s: %v: %s%s", argv[0], err, stdout.String(), stderr.String())
	}
	if st, err := os.Stat(out); err != nil || st.Size() != downloadSize {
		return transfer{}, fmt.Errorf("%s: the file does not hold the whole body (%v)", argv[0], err)
	}
	ru := cmd.ProcessState.SysUsage().(*syscall.Rusage)
	cpu := time.Duration(syscall.TimevalToNsec(ru.Utime) + syscall.TimevalToNsec(ru.Stime))
	return transfer{took, cpu, ru.Maxrss * 1024}, nil
}

func medianCPU(ts []transfer) time.Duration {
	cpu := make([]time.Duration, len(ts))
	for i, t := range ts {
		cpu[i] = t.cpu
	}
	sort.Slice(cpu, func(i, j int) bool { return cpu[i] < cpu[j] })
	return cpu[len(cpu)/2]
}

func medianRate(ts []transfer) float64 {
	rates := make([]float64, len(ts))
	for i, t := range ts {
		rates[i] = downloadSize / t.took.Seconds() / (1 << 20)
	}
	sort.Float64s(rates)
	if len(rates)%2 == 1 {
		return rates[len(rates)/2]
	}
	return (rates[len(rates)/2-1] + rates[len(rates)/2]) / 2
}

// downloadFigure prints the figure's lines and reports whether both targets
// were met.
func downloadFigure(ours, hostPort string, runs int) (bool, error) {
	if _, err := exec.LookPath("curl"); err != nil {
		fmt.Printf("%-20s skipped: the reference, curl, is not installed\n", downloadName)
		return true, nil
	}
	svc, err := service.Start()
	if err != nil {
		return false, err
	}
	defer svc.Close()
	px, err := proxy.Start(svc.Addr())
	if err != nil {
		return false, err
	}
	defer px.Close()
	svc.Handle("GET", "/v3/events/download", serveBody())
	dir, err := os.MkdirTemp("", "cfob-bench-")
	if err != nil {
		return false, err
	}
	defer os.RemoveAll(dir)
	out := filepath.Join(dir, "events.json")

	env := []string{"PATH=" + os.Getenv("PATH"), "HOME=" + os.Getenv("HOME"), "TZ=UTC",
		"HTTPS_PROXY=" + px.URL(), "SSL_CERT_FILE=" + svc.CAFile}
	clients := [2][]string{
		{ours, hostPort, "ob", "download", "bench-session", "-o", out},
		{"curl", "-sS", "--fail", "-o", out, "--proxy", px.URL(), "--cacert", svc.CAFile,
			"-H", "SESSIONID: bench-session", downloadURL},
	}
	var results [2][]transfer
	for i := 0; i < runs; i++ {
		order := []int{0, 1}
		if i%2 == 1 {
			order = []int{1, 0}
		}
		for _, which := range order {
			t, err := fetch(clients[which], env, out)
			if err != nil {
				return false, err
			}
			results[which] = append(results[which], t)
		}
	}
	var peaks [2]int64
	for which, ts := range results {
		for _, t := range ts {
			if t.rss > peaks[which] {
				peaks[which] = t.rss
			}
		}
	}
	peak := peaks[0]
	a, b := medianRate(results[0]), medianRate(results[1])
	ratio := a / b
	// The machine may be busy: CPU time per run tells the clients' own cost.
	fmt.Printf("%-20s %8.0f MiB/s %6.0f MiB/s %7.2fx  (reference: curl -o; CPU %.2f s vs %.2f s; peak memory %.1f MiB vs %.1f MiB)\n",
		downloadName, a, b, ratio, medianCPU(results[0]).Seconds(), medianCPU(results[1]).Seconds(),
		float64(peak)/(1<<20), float64(peaks[1])/(1<<20))
	ok := true
	if ratio < minRatio {
		fmt.Printf("target missed: cf-ob should download at least %.2fx as fast as curl\n", minRatio)
		ok = false
	}
	if peak > maxPeakMemory {
		fmt.Printf("target missed: cf-ob's peak memory should be at most %d MiB\n", maxPeakMemory>>20)
		ok = false
	}
	return ok, nil
}
