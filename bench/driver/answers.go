// JSON answer figures: status with 10,000 and 100,000 days and session show
// of a session with 10,000 and 100,000 members (how the time grows, target
// at most 11x for ten times the answer; peak memory against the answer),
// status with an answer of about 100 MB, and one of about 200 KB that gzip
// expands to about 200 MB. Peak memory target: at most 3 times the decoded
// answer plus 16 MiB.
package main

import (
	"bytes"
	"compress/gzip"
	"fmt"
	"net/http"
)

const (
	answerMemoryFactor = 3.0
	answerMemoryExtra  = 16 << 20
)

// dayRecord is day i of a status answer, as a service writes it.
func dayRecord(i int) string {
	return fmt.Sprintf(`{"Date":"%04d-%02d-%02d","Count":%d,"Size":%d.5,"Searchable":"%s"}`,
		2000+i/336, 1+(i/28)%12, 1+i%28, i*7%100003, i*131%9999991, [2]string{"yes", "no"}[i%2])
}

func statusAnswer(days int) []byte {
	var b bytes.Buffer
	b.Grow(days * 80)
	b.WriteString(`{"LogStatus":[`)
	for i := 0; i < days; i++ {
		if i > 0 {
			b.WriteByte(',')
		}
		b.WriteString(dayRecord(i))
	}
	b.WriteString("]}")
	return b.Bytes()
}

// sessionAnswer is a session with n members beside its usual ones, each an
// object with a list inside.
func sessionAnswer(n int) []byte {
	var b bytes.Buffer
	b.Grow(n * 130)
	b.WriteString(`{"id":"s-1","status":"active","events":1234567`)
	for i := 0; i < n; i++ {
		fmt.Fprintf(&b, `,"part-%07d":{"start":"2024-03-%02dT%02d:00:00Z","count":%d,"files":["f%d.json","g%d.json"]}`,
			i, 1+i%28, i%24, i*31, i, i)
	}
	b.WriteString("}")
	return b.Bytes()
}

// repeatedStatus is a status answer of about size bytes whose days are all
// alike, so that gzip shrinks it about a thousand times.
func repeatedStatus(size int) []byte {
	day := dayRecord(1)
	n := size / (len(day) + 1)
	var b bytes.Buffer
	b.Grow(n*(len(day)+1) + 20)
	b.WriteString(`{"LogStatus":[`)
	for i := 0; i < n; i++ {
		if i > 0 {
			b.WriteByte(',')
		}
		b.WriteString(day)
	}
	b.WriteString("]}")
	return b.Bytes()
}

func gzipped(body []byte) []byte {
	var z bytes.Buffer
	zw, _ := gzip.NewWriterLevel(&z, gzip.BestCompression)
	zw.Write(body)
	zw.Close()
	return z.Bytes()
}

func gzipAnswerWith(body []byte) http.HandlerFunc {
	return func(w http.ResponseWriter, r *http.Request) {
		w.Header().Set("Content-Type", "application/json")
		w.Header().Set("Content-Encoding", "gzip")
		w.WriteHeader(http.StatusOK)
		w.Write(body)
	}
}

// answerRun is one command against one scripted answer.
type answerRun struct {
	label   string
	path    string
	words   []string
	answer  []byte // as sent
	decoded int64  // its size once decoded
	gzip    bool
	lines   int // of the table printed
}

// answerContenders makes a measured run of each, checking the number of
// lines printed without keeping the output.
func answerContenders(b *bed, o options, runs []answerRun) []contender {
	env := b.serviceEnv()
	cs := make([]contender, len(runs))
	for k := range runs {
		r := runs[k]
		p := measured(b.plugin(o.ours, env, r.words...))
		counter := &tableCounter{}
		p.out = counter
		handler := answerWith(r.answer)
		if r.gzip {
			handler = gzipAnswerWith(r.answer)
		}
		cs[k] = contender{p: p, before: func() { b.svc.Handle("GET", r.path, handler) }, check: func(s sample) error {
			defer func() { *counter = tableCounter{} }()
			if err := exitedWith(s, 0); err != nil {
				return err
			}
			if counter.lines != r.lines {
				return fmt.Errorf("%s printed %d lines ending %q, want %d", r.label, counter.lines, counter.tail, r.lines)
			}
			return nil
		}}
	}
	return cs
}

// printAnswerMemory prints the peak memory of a run against its decoded answer.
func printAnswerMemory(name string, ss []sample, decoded int64) {
	printMemoryAgainst(name, ss, decoded, "reference: the decoded answer")
}

// printMemoryAgainst prints the peak memory of a run against `reference`
// bytes of answer, with the answers' target.
func printMemoryAgainst(name string, ss []sample, reference int64, note string) {
	peak := peakRSS(ss)
	limit := int64(answerMemoryFactor*float64(reference)) + answerMemoryExtra
	printRow(row{name: name, ours: mib(peak), ref: mib(reference), ratio: times(float64(peak) / float64(reference)),
		target: "<= 3x+16MiB", missed: peak > limit, note: note})
}

// growthFigure: the same command on an answer of 10k and of 100k records.
func growthFigure(b *bed, o options, name, path string, words []string, answer func(int) []byte, lines func(int) int) error {
	sizes := []int{10_000, 100_000}
	runs := make([]answerRun, len(sizes))
	for k, n := range sizes {
		body := answer(n)
		runs[k] = answerRun{label: fmt.Sprintf("%s %dk", name, n/1000), path: path, words: words,
			answer: body, decoded: int64(len(body)), lines: lines(n)}
	}
	res, err := alternate(o.heavyRuns, answerContenders(b, o, runs))
	if err != nil {
		return err
	}
	for k := range sizes {
		printRow(row{name: runs[k].label, ours: ms(medianWall(res[k])),
			note: fmt.Sprintf("CPU %s, peak memory %s, answer %s", ms(medianCPU(res[k])), mib(peakRSS(res[k])), mib(runs[k].decoded))})
	}
	growth := float64(medianWall(res[1])) / float64(medianWall(res[0]))
	cpuGrowth := float64(medianCPU(res[1])) / float64(medianCPU(res[0]))
	printRow(row{name: "  time growth 100k / 10k", ratio: times(growth),
		target: fmt.Sprintf("<= %.0fx", growthTarget), missed: growth > growthTarget,
		note: fmt.Sprintf("cf-ob against itself, no reference; CPU time %s", times(cpuGrowth))})
	printAnswerMemory("  peak memory 100k", res[1], runs[1].decoded)
	return nil
}

func statusLargeFigure(b *bed, o options) error {
	return growthFigure(b, o, "status", "/v3/events", []string{"ob", "status"}, statusAnswer,
		func(n int) int { return n + 4 })
}

func sessionShowLargeFigure(b *bed, o options) error {
	return growthFigure(b, o, "session show", "/v3/sessions/s-1", []string{"ob", "session", "show", "s-1"},
		sessionAnswer, func(n int) int { return n + 3 + 4 })
}

// bigAnswerFigure: status with one very large answer, plain and gzip-expanded.
func bigAnswerFigure(b *bed, o options) error {
	plain := statusAnswer(1_400_000)
	expanding := repeatedStatus(200 << 20)
	days := bytes.Count(expanding, []byte(`"Date"`))
	runs := []answerRun{
		{label: "status 100 MB", path: "/v3/events", words: []string{"ob", "status"}, answer: plain,
			decoded: int64(len(plain)), lines: 1_400_000 + 4},
		{label: "status gzip 200 MB", path: "/v3/events", words: []string{"ob", "status"}, answer: gzipped(expanding),
			decoded: int64(len(expanding)), gzip: true, lines: days + 4},
	}
	res, err := alternate(o.heavyRuns, answerContenders(b, o, runs))
	if err != nil {
		return err
	}
	for k, r := range runs {
		printRow(row{name: r.label, ours: secs(medianWall(res[k])),
			note: fmt.Sprintf("CPU %s, answer %s sent, %s decoded", secs(medianCPU(res[k])), mib(int64(len(r.answer))), mib(r.decoded))})
		printAnswerMemory("  peak memory", res[k], r.decoded)
	}
	return nil
}
