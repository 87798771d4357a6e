// Large answers beside the Go reference: session list, status and session
// show over 100,000 and 1,000,000 entries, cf-ob and the reference
// alternating on the same answer. Targets: CPU time at most half the
// reference's, peak memory at most 3 times the answer plus 16 MiB.
package main

import "fmt"

const besideCPUTarget = 0.5

type besideCase struct {
	label  string
	path   string
	words  []string
	answer func(n int) []byte
	lines  func(n int) int
}

var besideCases = []besideCase{
	{"session list", "/v3/sessions", []string{"ob", "session", "list"}, sessionsAnswer, func(n int) int { return n + 4 }},
	{"status", "/v3/events", []string{"ob", "status"}, statusAnswer, func(n int) int { return n + 4 }},
	{"session show", "/v3/sessions/s-1", []string{"ob", "session", "show", "s-1"}, sessionAnswer,
		func(n int) int { return n + 3 + 4 }},
}

func largeBesideReferenceFigure(b *bed, o options) error {
	for _, c := range besideCases {
		for _, n := range []int{100_000, 1_000_000} {
			body := c.answer(n)
			run := answerRun{label: fmt.Sprintf("%s %s", c.label, count(n)), path: c.path, words: c.words,
				answer: body, decoded: int64(len(body)), lines: c.lines(n)}
			ours := answerContenders(b, o, []answerRun{run})[0]
			refOpts := o
			refOpts.ours = o.ref
			ref := answerContenders(b, refOpts, []answerRun{run})[0]
			res, err := alternate(o.heavyRuns, []contender{ours, ref})
			if err != nil {
				return err
			}
			cpu, refCPU := medianCPU(res[0]), medianCPU(res[1])
			ratio := float64(cpu) / float64(refCPU)
			printRow(row{name: run.label + " CPU", ours: secs(cpu), ref: secs(refCPU), ratio: times(ratio),
				target: fmt.Sprintf("<= %.1fx", besideCPUTarget), missed: ratio > besideCPUTarget,
				note: fmt.Sprintf("wall %s beside %s; reference peak memory %s", secs(medianWall(res[0])),
					secs(medianWall(res[1])), mib(peakRSS(res[1])))})
			printAnswerMemory("  peak memory", res[0], run.decoded)
		}
	}
	return nil
}

func count(n int) string {
	if n >= 1_000_000 {
		return fmt.Sprintf("%dM", n/1_000_000)
	}
	return fmt.Sprintf("%dk", n/1000)
}
