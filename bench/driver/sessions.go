// Session list figures. A small answer (3 sessions) through the TLS service
// and the proxy, cf-ob against the Go reference doing the same request the
// same way (target: at most its time); and answers of 10,000 and 100,000
// sessions, cf-ob alone: how its time grows (target: t(100k)/t(10k) at most
// 11) and its peak memory against the size of the answer (at most 3x).
package main

import (
	"bytes"
	"fmt"
	"net/http"
	"strings"
)

const (
	smallSessions    = 3
	sessionTarget    = 1.0
	growthTarget     = 11.0
	listMemoryTarget = 3.0
)

// sessionsAnswer is the service's answer holding n sessions, in the compact
// form a service writes, each record with one member the table does not show.
func sessionsAnswer(n int) []byte {
	var b bytes.Buffer
	b.Grow(n * 240)
	b.WriteString(`{"SessionStatus":[`)
	for i := 0; i < n; i++ {
		if i > 0 {
			b.WriteByte(',')
		}
		fmt.Fprintf(&b, `{"id":"%s","space":"space-guid-1","username":"bench.user%d@corvane.example",`+
			`"create-time":"2024-03-%02dT%02d:%02d:%02dZ","access-time":"2024-04-%02dT%02d:%02d:%02dZ","status":"active"}`,
			sessionID(i), i%50, 1+i%28, i%24, i%60, (i/60)%60, 1+i%28, (i+7)%24, (i+13)%60, (i/7)%60)
	}
	b.WriteString("]}")
	return b.Bytes()
}

func sessionID(i int) string {
	x := uint64(i)*0x9e3779b97f4a7c15 + 0x1234567
	return fmt.Sprintf("%08x-%04x-4%03x-a%03x-%012x", uint32(x>>32), uint16(x>>16), uint16(x)&0xfff, i&0xfff, uint64(i)*7919)
}

func answerWith(body []byte) http.HandlerFunc {
	return func(w http.ResponseWriter, r *http.Request) {
		w.Header().Set("Content-Type", "application/json")
		w.WriteHeader(http.StatusOK)
		w.Write(body)
	}
}

func sessionListFigure(b *bed, o options) error {
	return sessionListBesideReference(b, o, "session list", sessionTarget)
}

// sessionListBesideReference times `session list` of a few sessions by
// o.ours against the Go reference plugin, alternating.
func sessionListBesideReference(b *bed, o options, name string, target float64) error {
	b.svc.Handle("GET", "/v3/sessions", answerWith(sessionsAnswer(smallSessions)))
	// Both programs must print the very same table: the reference's output
	// is what ours is held to, and the reverse.
	var first string
	check := func(s sample) error {
		if err := exitedWith(s, 0); err != nil {
			return err
		}
		if n := strings.Count(s.stdout, "\n"); n != smallSessions+4 || !strings.Contains(s.stdout, sessionID(smallSessions-1)) {
			return fmt.Errorf("printed %q", s.stdout)
		}
		if first == "" {
			first = s.stdout
		} else if s.stdout != first {
			return fmt.Errorf("printed\n%s\nbut the other run printed\n%s", s.stdout, first)
		}
		return nil
	}
	env := b.serviceEnv()
	cs := []contender{
		{p: b.plugin(o.ours, env, "ob", "session", "list"), check: check},
		{p: b.plugin(o.ref, env, "ob", "session", "list"), check: check},
	}
	res, err := alternate(o.runs, cs)
	if err != nil {
		return err
	}
	return printComparison(fmt.Sprintf("%s (%d)", name, smallSessions), res, target)
}

// tableCounter takes a table's output without keeping it: it counts the
// lines and keeps the last few hundred bytes.
type tableCounter struct {
	lines int
	tail  []byte
}

func (t *tableCounter) Write(p []byte) (int, error) {
	t.lines += bytes.Count(p, []byte{'\n'})
	t.tail = append(t.tail, p...)
	if len(t.tail) > 1024 {
		t.tail = append(t.tail[:0], t.tail[len(t.tail)-512:]...)
	}
	return len(p), nil
}

func sessionListLargeFigure(b *bed, o options) error {
	sizes := []int{10_000, 100_000}
	answers := make([][]byte, len(sizes))
	counters := make([]*tableCounter, len(sizes))
	cs := make([]contender, len(sizes))
	env := b.serviceEnv()
	for k, n := range sizes {
		k, n := k, n
		answers[k] = sessionsAnswer(n)
		p := measured(b.plugin(o.ours, env, "ob", "session", "list"))
		counters[k] = &tableCounter{}
		p.out = counters[k]
		// Both sizes share the one address, so the answer is scripted
		// just before each run.
		before := func() { b.svc.Handle("GET", "/v3/sessions", answerWith(answers[k])) }
		cs[k] = contender{p: p, before: before, check: func(s sample) error {
			c := counters[k]
			defer func() { *c = tableCounter{} }()
			if err := exitedWith(s, 0); err != nil {
				return err
			}
			if c.lines != n+4 || !bytes.Contains(c.tail, []byte(sessionID(n-1))) {
				return fmt.Errorf("printed %d lines ending %q, want %d lines", c.lines, c.tail, n+4)
			}
			return nil
		}}
	}
	res, err := alternate(o.heavyRuns, cs)
	if err != nil {
		return err
	}
	for k, n := range sizes {
		printRow(row{name: fmt.Sprintf("session list %dk", n/1000), ours: ms(medianWall(res[k])),
			note: fmt.Sprintf("CPU %s, peak memory %s, answer %s", ms(medianCPU(res[k])), mib(peakRSS(res[k])), mib(int64(len(answers[k]))))})
	}
	growth := float64(medianWall(res[1])) / float64(medianWall(res[0]))
	// On a busy machine the CPU time tells the plugin's own growth.
	cpuGrowth := float64(medianCPU(res[1])) / float64(medianCPU(res[0]))
	printRow(row{name: "  time growth 100k / 10k", ratio: times(growth),
		target: fmt.Sprintf("<= %.0fx", growthTarget), missed: growth > growthTarget,
		note: fmt.Sprintf("cf-ob against itself, no reference; CPU time %s", times(cpuGrowth))})
	peak, answer := peakRSS(res[1]), int64(len(answers[1]))
	memRatio := float64(peak) / float64(answer)
	printRow(row{name: "  peak memory 100k", ours: mib(peak), ref: mib(answer), ratio: times(memRatio),
		target: fmt.Sprintf("<= %.0fx", listMemoryTarget), missed: memRatio > listMemoryTarget,
		note: "reference: the size of the answer"})
	return nil
}
