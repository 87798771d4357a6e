// Answers whose size lies in one long text or one long failure body, cf-ob
// alone, peak memory against the answer (target: at most 3 times the answer
// plus 16 MiB, as for every answer):
//
//	session list long text   one session whose user name is a text of longTextSize
//	status beyond the cap    one day whose date makes the answer pass the 1 GiB
//	                         the plugin reads of an answer: refused, and the
//	                         memory used until the refusal counts, against the
//	                         1 GiB read
//	download failure body    a failed download whose body is failureBodySize
//	v2 failure body          a failed version-2 request (profile list) whose
//	                         body is failureBodySize
//
// The plugin shows a failure body only up to 1 MiB, so those two should stay
// far below their target. Each runs once: a run moves up to several
// gigabytes, and the figure is its peak memory.
package main

import (
	"bytes"
	"fmt"
	"io"
	"net/http"
	"strconv"

	"cfob/testbed/service"
)

const (
	longTextSize    = 1000 << 20
	answerCap       = 1 << 30 // kMaxAnswerBytes in client/request.h
	failureBodySize = 100 << 20
	longRuns        = 1
)

// longAnswer writes head, n bytes of the service's test pattern (letters and
// digits, nothing a JSON text escapes) and tail, never holding the long part.
func longAnswer(status int, head string, n int64, tail string) http.HandlerFunc {
	return func(w http.ResponseWriter, r *http.Request) {
		w.Header().Set("Content-Type", "application/json")
		w.Header().Set("Content-Length", strconv.FormatInt(int64(len(head))+n+int64(len(tail)), 10))
		w.WriteHeader(status)
		if _, err := io.WriteString(w, head); err != nil {
			return
		}
		// The plugin may stop reading (a refused answer); the copy then ends.
		if _, err := io.Copy(w, service.PatternReader(0, n)); err != nil {
			return
		}
		io.WriteString(w, tail)
	}
}

// streamCounter takes a stream without keeping it: it counts the bytes and
// the lines, and keeps the first and the last few hundred bytes.
type streamCounter struct {
	bytes, lines int64
	head, tail   []byte
}

func (c *streamCounter) Write(p []byte) (int, error) {
	c.bytes += int64(len(p))
	c.lines += int64(bytes.Count(p, []byte{'\n'}))
	if room := 512 - len(c.head); room > 0 {
		c.head = append(c.head, p[:min(room, len(p))]...)
	}
	c.tail = append(c.tail, p...)
	if len(c.tail) > 1024 {
		c.tail = append(c.tail[:0], c.tail[len(c.tail)-512:]...)
	}
	return len(p), nil
}

// longRun is one command against one long answer; check judges the run
// from its exit status and what it wrote.
type longRun struct {
	name, method, path string
	words              []string
	env                []string
	in                 string // standard input
	handler            http.HandlerFunc
	reference          int64  // the memory figure's reference
	note               string // what the reference is
	check              func(s sample, out, errOut *streamCounter) error
}

func measureLong(b *bed, o options, r longRun) error {
	p := measured(b.plugin(o.ours, r.env, r.words...))
	p.in = r.in
	out, errOut := &streamCounter{}, &streamCounter{}
	p.out, p.errOut = out, errOut
	c := contender{p: p, before: func() { b.svc.Handle(r.method, r.path, r.handler) }, check: func(s sample) error {
		defer func() { *out, *errOut = streamCounter{}, streamCounter{} }()
		return r.check(s, out, errOut)
	}}
	res, err := alternate(longRuns, []contender{c})
	if err != nil {
		return fmt.Errorf("%s: %v", r.name, err)
	}
	printMemoryAgainst(r.name, res[0], r.reference, fmt.Sprintf("reference: %s; wall %s, CPU %s", r.note,
		secs(medianWall(res[0])), secs(medianCPU(res[0]))))
	return nil
}

// ended checks the exit status, showing the start of both streams otherwise.
func ended(s sample, code int, out, errOut *streamCounter) error {
	if s.code != code {
		return fmt.Errorf("exit status %d, want %d: %q %q", s.code, code, out.head, errOut.head)
	}
	return nil
}

func sessionListLongTextFigure(b *bed, o options) error {
	head := `{"SessionStatus":[{"id":"` + sessionID(0) + `","space":"space-guid-1","username":"`
	tail := `","create-time":"2024-03-01T00:00:00Z","access-time":"2024-04-01T07:13:00Z","status":"active"}]}`
	return measureLong(b, o, longRun{
		name: "session list long text", method: "GET", path: "/v3/sessions",
		words: []string{"ob", "session", "list"}, env: b.serviceEnv(),
		handler:   longAnswer(http.StatusOK, head, longTextSize, tail),
		reference: int64(len(head)+len(tail)) + longTextSize,
		note:      fmt.Sprintf("the answer, a user name of %s", mib(longTextSize)),
		check: func(s sample, out, errOut *streamCounter) error {
			if err := ended(s, 0, out, errOut); err != nil {
				return err
			}
			// Frame, header, frame, the one row, frame; every line as wide
			// as the long text.
			if out.lines != 5 || out.bytes < 5*longTextSize {
				return fmt.Errorf("printed %d lines, %d bytes, beginning %q", out.lines, out.bytes, out.head)
			}
			return nil
		}})
}

func statusBeyondCapFigure(b *bed, o options) error {
	head := `{"LogStatus":[{"Date":"`
	tail := `","Count":1,"Size":1.5,"Searchable":"yes"}]}`
	// One piece of the answer beyond the cap.
	long := int64(answerCap+(64<<10)) - int64(len(head)+len(tail))
	return measureLong(b, o, longRun{
		name: "status beyond the cap", method: "GET", path: "/v3/events",
		words: []string{"ob", "status"}, env: b.serviceEnv(),
		handler:   longAnswer(http.StatusOK, head, long, tail),
		reference: answerCap,
		note:      fmt.Sprintf("the %s read before the refusal (answer %s)", mib(answerCap), mib(answerCap+(64<<10))),
		check: func(s sample, out, errOut *streamCounter) error {
			if err := ended(s, 1, out, errOut); err != nil {
				return err
			}
			if want := fmt.Sprintf("larger than %d MiB", answerCap>>20); !bytes.Contains(errOut.head, []byte(want)) {
				return fmt.Errorf("said %q, want the refusal (%s)", errOut.head, want)
			}
			return nil
		}})
}

// failureRun is a failure answer (status 500) of failureBodySize to the
// command `words`, which must say `want` on standard error.
func failureRun(name, path, want string, env []string, words ...string) longRun {
	return longRun{
		name: name, method: "GET", path: path, words: words, env: env,
		handler:   longAnswer(http.StatusInternalServerError, "", failureBodySize, ""),
		reference: failureBodySize,
		note:      "the failure body",
		check: func(s sample, out, errOut *streamCounter) error {
			if err := ended(s, 1, out, errOut); err != nil {
				return err
			}
			if !bytes.Contains(errOut.head, []byte(want)) {
				return fmt.Errorf("said %q, want %q", errOut.head, want)
			}
			return nil
		}}
}

func downloadFailureFigure(b *bed, o options) error {
	return measureLong(b, o, failureRun("download failure body", "/v3/events/download", "Internal Server Error",
		b.serviceEnv(), "ob", "download", "bench-session", "-o", "failed.json"))
}

func v2FailureFigure(b *bed, o options) error {
	env := append(b.serviceEnv(), "OB_API_VERSION=v2")
	// The failure shows the body as it came, after "Failed: ".
	want := "Failed: " + string(service.Pattern(0, 64))
	return measureLong(b, o, failureRun("v2 failure body", "/v2/access", want, env, "ob", "profile", "list"))
}
