// The printed form of the figures: one aligned line each, with the target
// and "MISSED" beside a missed one, and the unit texts the lines use.
package main

import (
	"fmt"
	"strings"
	"time"
)

type row struct {
	name, ours, ref, ratio string
	target                 string // "" when the line has none
	missed                 bool
	note                   string // CPU time, memory and the like
}

var missed int

const rowFormat = "%-28s %14s %14s %8s  %-10s"

func printHeader() {
	fmt.Println(strings.TrimRight(fmt.Sprintf(rowFormat, "figure", "cf-ob", "reference", "ratio", "target"), " "))
}

func printRow(r row) {
	line := fmt.Sprintf(rowFormat, r.name, orDash(r.ours), orDash(r.ref), orDash(r.ratio), r.target)
	if r.missed {
		line += " MISSED"
		missed++
	}
	if r.note != "" {
		line += " (" + r.note + ")"
	}
	fmt.Println(strings.TrimRight(line, " "))
}

func orDash(s string) string {
	if s == "" {
		return "-"
	}
	return s
}

func ms(d time.Duration) string { return fmt.Sprintf("%.2f ms", float64(d.Microseconds())/1000) }

func secs(d time.Duration) string { return fmt.Sprintf("%.3f s", d.Seconds()) }

func mib(n int64) string { return fmt.Sprintf("%.1f MiB", float64(n)/(1<<20)) }

func times(r float64) string { return fmt.Sprintf("%.2fx", r) }
