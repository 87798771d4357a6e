// Command measure runs one program and reports its own figures, for the
// benchmark driver and the end-to-end memory tests: "measure PROGRAM
// ARGS..." runs the program with this process's standard streams,
// environment and directory, and writes "wall-ns cpu-ns maxrss-bytes status"
// (status -1: ended by a signal) to descriptor 3.
//
// Linux starts a new program's peak resident size at that of the process
// that executed it, so the driver or a test process, large once it holds the
// big answers and files, cannot start the child itself; this program stays
// small (its own peak, under 2 MiB, is the floor of every memory figure) and
// uses nothing beyond os and syscall for that reason.
package main

import (
	"os"
	"os/exec"
	"strconv"
	"syscall"
	"time"
)

func fail(msg string) {
	os.Stderr.WriteString("measure: " + msg + "\n")
	os.Exit(2)
}

func main() {
	report := os.NewFile(3, "report")
	if len(os.Args) < 2 {
		fail("usage: measure PROGRAM ARGS... (report on descriptor 3)")
	}
	path, err := exec.LookPath(os.Args[1])
	if err != nil {
		fail(err.Error())
	}
	attr := &os.ProcAttr{Env: os.Environ(), Files: []*os.File{os.Stdin, os.Stdout, os.Stderr}}
	start := time.Now()
	p, err := os.StartProcess(path, os.Args[1:], attr)
	if err != nil {
		fail(err.Error())
	}
	st, err := p.Wait()
	wall := time.Since(start)
	if err != nil {
		fail(err.Error())
	}
	ru := st.SysUsage().(*syscall.Rusage)
	cpu := syscall.TimevalToNsec(ru.Utime) + syscall.TimevalToNsec(ru.Stime)
	line := strconv.FormatInt(wall.Nanoseconds(), 10) + " " + strconv.FormatInt(cpu, 10) + " " +
		strconv.FormatInt(ru.Maxrss*1024, 10) + " " + strconv.Itoa(st.ExitCode()) + "\n"
	if _, err := report.WriteString(line); err != nil {
		fail(err.Error())
	}
}
