// Running one measured process, alternating programs, and medians.
package main

import (
	"bytes"
	"fmt"
	"io"
	"os"
	"os/exec"
	"sort"
	"strings"
	"syscall"
	"time"
)

// proc is one program run: its argument vector, environment and working
// directory, and where its standard output and error go (nil: kept in the
// sample).
type proc struct {
	argv   []string
	env    []string
	dir    string
	in     string // standard input ("": none)
	out    io.Writer
	errOut io.Writer
	// viaChild: argv starts the measure program (see measured), whose
	// report replaces the figures seen from here.
	viaChild bool
}

type sample struct {
	wall, cpu time.Duration
	rss       int64 // peak resident memory in bytes, from wait4
	code      int
	stdout    string // only when proc.out is nil
	stderr    string // only when proc.errOut is nil
}

// run reports an error only when the program could not be run to its end; a
// non-zero exit status is left to the figure's check.
func (p proc) run() (sample, error) {
	cmd := exec.Command(p.argv[0], p.argv[1:]...)
	cmd.Env = p.env
	cmd.Dir = p.dir
	if p.in != "" {
		cmd.Stdin = strings.NewReader(p.in)
	}
	var out, errOut bytes.Buffer
	cmd.Stdout = &out
	if p.out != nil {
		cmd.Stdout = p.out
	}
	cmd.Stderr = &errOut
	if p.errOut != nil {
		cmd.Stderr = p.errOut
	}
	var report *os.File
	if p.viaChild {
		r, w, err := os.Pipe()
		if err != nil {
			return sample{}, err
		}
		defer r.Close()
		cmd.ExtraFiles = []*os.File{w}
		report = r
		defer w.Close()
	}
	start := time.Now()
	err := cmd.Start()
	if err != nil {
		return sample{}, fmt.Errorf("%s: %v", p.argv[0], err)
	}
	if report != nil {
		cmd.ExtraFiles[0].Close() // the measure program holds the writing end now
	}
	err = cmd.Wait()
	wall := time.Since(start)
	if _, exited := err.(*exec.ExitError); err != nil && !exited {
		return sample{}, fmt.Errorf("%s: %v", p.argv[0], err)
	}
	st := cmd.ProcessState
	if !st.Exited() {
		return sample{}, fmt.Errorf("%s: %v: %s", p.argv[0], st, errOut.String())
	}
	ru := st.SysUsage().(*syscall.Rusage)
	s := sample{
		wall:   wall,
		cpu:    time.Duration(syscall.TimevalToNsec(ru.Utime) + syscall.TimevalToNsec(ru.Stime)),
		rss:    ru.Maxrss * 1024,
		code:   st.ExitCode(),
		stdout: out.String(),
		stderr: errOut.String(),
	}
	if report != nil {
		text, _ := io.ReadAll(report)
		var wallNs, cpuNs int64
		n, _ := fmt.Sscanf(string(text), "%d %d %d %d\n", &wallNs, &cpuNs, &s.rss, &s.code)
		if n != 4 || s.code < 0 {
			return sample{}, fmt.Errorf("%s: the measured run ended badly: %q %s", p.argv[1], text, errOut.String())
		}
		s.wall, s.cpu = time.Duration(wallNs), time.Duration(cpuNs)
	}
	return s, nil
}

// A contender is one side of a comparison: how to run it once, what to set
// up just before each run (may be nil) and how to tell that a run did the
// work.
type contender struct {
	p      proc
	before func()
	check  func(s sample) error
}

// alternate runs every contender n times, round by round, rotating which goes
// first so that none always meets a warmer machine. It stops at the first run
// that fails its check.
func alternate(n int, cs []contender) ([][]sample, error) {
	out := make([][]sample, len(cs))
	for round := 0; round < n; round++ {
		for k := range cs {
			which := (round + k) % len(cs)
			c := cs[which]
			if c.before != nil {
				c.before()
			}
			s, err := c.p.run()
			if err == nil && c.check != nil {
				err = c.check(s)
			}
			if err != nil {
				return nil, fmt.Errorf("%s: %v", c.p.argv[0], err)
			}
			out[which] = append(out[which], s)
		}
	}
	return out, nil
}

func medianOf(ss []sample, get func(sample) time.Duration) time.Duration {
	d := make([]time.Duration, len(ss))
	for i, s := range ss {
		d[i] = get(s)
	}
	sort.Slice(d, func(i, j int) bool { return d[i] < d[j] })
	if len(d)%2 == 1 {
		return d[len(d)/2]
	}
	return (d[len(d)/2-1] + d[len(d)/2]) / 2
}

func medianWall(ss []sample) time.Duration {
	return medianOf(ss, func(s sample) time.Duration { return s.wall })
}

func medianCPU(ss []sample) time.Duration {
	return medianOf(ss, func(s sample) time.Duration { return s.cpu })
}

func peakRSS(ss []sample) int64 {
	var peak int64
	for _, s := range ss {
		if s.rss > peak {
			peak = s.rss
		}
	}
	return peak
}

// exitedWith checks the exit status and shows what the run printed otherwise.
func exitedWith(s sample, code int) error {
	if s.code != code {
		return fmt.Errorf("exit status %d, want %d: %s%s", s.code, code, clip(s.stdout), clip(s.stderr))
	}
	return nil
}

func clip(s string) string {
	if len(s) > 600 {
		return s[:600] + "..."
	}
	return s
}
