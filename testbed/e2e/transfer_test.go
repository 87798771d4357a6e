// The stream and download commands: the headers they send, where the body
// goes (a new file, a continued file, standard output), the service's
// messages and failures, resuming after a cut connection, and memory use
// that does not grow with the size of the download.
package e2e

import (
	"bufio"
	"bytes"
	"compress/gzip"
	"fmt"
	"io"
	"net/http"
	"os"
	"path/filepath"
	"regexp"
	"strconv"
	"strings"
	"testing"
	"time"

	"cfob/testbed/harness"
	"cfob/testbed/service"
)

const (
	trStreamPath   = "/v3/events/stream"
	trDownloadPath = "/v3/events/download"
	trServiceURL   = "https://orbalog.eu-de.corvane.example"
)

// trAnswer scripts a fixed answer; headers are "Name", "value" pairs.
type trAnswer struct {
	status  int
	body    string
	headers []string
}

// trFile is an output file before and after a run; absent when nil.
func trFile(s string) *string { return &s }

func trReadFile(t *testing.T, path string) *string {
	t.Helper()
	b, err := os.ReadFile(path)
	if os.IsNotExist(err) {
		return nil
	}
	if err != nil {
		t.Fatal(err)
	}
	return trFile(string(b))
}

func trShow(s *string) string {
	if s == nil {
		return "<no file>"
	}
	return strconv.Quote(*s)
}

// trSent is the one request a transfer sends to path with its own header
// lines; none when own is nil (the command fails before it asks).
func trSent(path string, own []string) []harness.Request {
	if own == nil {
		return nil
	}
	return []harness.Request{harness.Sent("GET "+path, "", own...)}
}

func trGzip(s string) string {
	var b bytes.Buffer
	zw := gzip.NewWriter(&b)
	zw.Write([]byte(s))
	zw.Close()
	return b.String()
}

func TestStream(t *testing.T) {
	data := strings.Repeat(`{"id":"e1","action":"create"}`+"\n", 40)
	cases := []struct {
		name     string
		args     []string
		env      map[string]string
		existing *string // out.json before the run
		answer   *trAnswer
		gzipped  bool     // the service compresses its answer, asked or not
		headers  []string // own headers sent; nil: no request at all
		out, err string
		code     int
		file     *string // out.json after the run
	}{
		{name: "no session ID, in every locale", args: []string{"stream"}, env: map[string]string{"LANG": "de_DE.UTF-8"},
			err: "CommandError: You must specify session ID.\n", code: 1},
		{name: "empty output path is checked first", args: []string{"stream", "-o", ""},
			err: "CommandError: You must specify output file.\n", code: 1},
		{name: "standard output", args: []string{"stream", "s-1"}, answer: &trAnswer{200, data, nil},
			headers: []string{"Sessionid: s-1"}, out: data, err: "\n"},
		{name: "new file", args: []string{"stream", "s-1", "-o", "out.json"}, answer: &trAnswer{200, data, nil},
			headers: []string{"Size: 0", "Output: out.json", "Sessionid: s-1"},
			err:     "Start stream process writing to file out.json\n", file: trFile(data)},
		{name: "existing file is continued", args: []string{"stream", "--output", "out.json", "s-1", "ignored"},
			existing: trFile(strings.Repeat("x", 1024)),
			answer: &trAnswer{200, data, []string{"Content-Range",
				fmt.Sprintf("bytes 1024-%d/%d", 1024+len(data)-1, 1024+len(data))}},
			headers: []string{"Size: 1024", "Output: out.json", "Sessionid: s-1"},
			err:     "Start stream process appending to file out.json\n", file: trFile(strings.Repeat("x", 1024) + data)},
		// Without a range nothing says the data starts where the file ends.
		{name: "existing file, answer without a range", args: []string{"stream", "s-1", "-o", "out.json"},
			existing: trFile("kept"), answer: &trAnswer{200, data, nil},
			headers: []string{"Size: 4", "Output: out.json", "Sessionid: s-1"},
			err: "Start stream process appending to file out.json\nThe service did not say from which byte it sent " +
				"the data, but the file already holds 4 bytes; the file was left unchanged.\n",
			code: 1, file: trFile("kept")},
		{name: "gzip asked for is kept compressed", args: []string{"stream", "s-1", "--gzip", "-o", "out.json"},
			answer: &trAnswer{200, data, nil}, gzipped: true,
			headers: []string{"Accept-Encoding: gzip", "Size: 0", "Output: out.json", "Sessionid: s-1"},
			err:     "Start stream process writing to file out.json\n", file: trFile(trGzip(data))},
		{name: "compression not asked for is undone", args: []string{"stream", "s-1", "-o", "out.json"},
			answer: &trAnswer{200, data, nil}, gzipped: true,
			headers: []string{"Size: 0", "Output: out.json", "Sessionid: s-1"},
			err:     "Start stream process writing to file out.json\n", file: trFile(data)},
		{name: "not found: only the reason phrase, file untouched", args: []string{"stream", "s-1", "-o", "out.json"},
			existing: trFile("kept"), answer: &trAnswer{404, "no such session", nil},
			headers: []string{"Size: 4", "Output: out.json", "Sessionid: s-1"},
			err:     "Not Found\n", code: 1, file: trFile("kept")},
		{name: "no file created on failure", args: []string{"stream", "s-1", "-o", "out.json"},
			answer:  &trAnswer{500, "", nil},
			headers: []string{"Size: 0", "Output: out.json", "Sessionid: s-1"},
			err:     "Internal Server Error\n", code: 1},
		{name: "status without a phrase prints nothing", args: []string{"stream", "s-1"},
			answer: &trAnswer{599, "odd", nil}, headers: []string{"Sessionid: s-1"}, code: 1},
		// A folder that is not there: one message, before anything is asked.
		{name: "file in a missing folder", args: []string{"stream", "s-1", "-o", "no/dir/out.json"},
			err: "open no/dir/out.json: No such file or directory\n", code: 1},
		{name: "full device", args: []string{"stream", "s-1", "-o", "/dev/full"},
			answer:  &trAnswer{200, data, nil},
			headers: []string{"Size: 0", "Output: /dev/full", "Sessionid: s-1"},
			err:     "Start stream process appending to file /dev/full\nwrite /dev/full: No space left on device\n", code: 1},
	}
	for _, c := range cases {
		t.Run(c.name, func(t *testing.T) {
			bed := harness.New(t)
			out := filepath.Join(bed.Dir, "out.json")
			if c.existing != nil {
				bed.File(t, "out.json", *c.existing)
			}
			switch a := c.answer; {
			case a != nil && c.gzipped:
				bed.Service.Handle("GET", trStreamPath, service.Gzip(func(w http.ResponseWriter, r *http.Request) {
					w.WriteHeader(a.status)
					io.WriteString(w, a.body)
				}))
			case a != nil:
				bed.Service.Reply("GET", trStreamPath, a.status, a.body, a.headers...)
			}
			res := bed.RunCmd(t, harness.Cmd{Args: c.args, Env: c.env})
			if res.Stdout != c.out || res.Stderr != c.err || res.Code != c.code {
				t.Fatalf("got stdout %q stderr %q exit %d\nwant stdout %q stderr %q exit %d",
					res.Stdout, res.Stderr, res.Code, c.out, c.err, c.code)
			}
			harness.CheckRequests(t, bed, trSent(trStreamPath, c.headers)...)
			if got := trReadFile(t, out); trShow(got) != trShow(c.file) {
				t.Fatalf("out.json = %s, want %s", trShow(got), trShow(c.file))
			}
		})
	}
}

// trProgressLine tells the lines of the progress display apart from the
// handler's other output on standard error.
var trProgressLine = regexp.MustCompile(`B/s( ETA \S+)?$`)

// trSplitErr separates standard error into the progress display's lines and
// the rest.
func trSplitErr(stderr string) (progress []string, rest string) {
	sc := bufio.NewScanner(strings.NewReader(stderr))
	var other strings.Builder
	for sc.Scan() {
		if trProgressLine.MatchString(sc.Text()) {
			progress = append(progress, sc.Text())
		} else {
			other.WriteString(sc.Text() + "\n")
		}
	}
	return progress, other.String()
}

// trFinal is the display's final line for done bytes of total (unknown: "").
func trFinal(done, total string) *regexp.Regexp {
	if total == "" {
		return regexp.MustCompile(`^ *` + regexp.QuoteMeta(done) + ` +[0-9.]+ [KMGT]?i?B/s$`)
	}
	return regexp.MustCompile(`^ *` + regexp.QuoteMeta(done+" / "+total) + ` \[=+\] 100% +[0-9.]+ [KMGT]?i?B/s$`)
}

func trMessage(text string) string {
	return "{\n  \"message\": " + strconv.Quote(text) + "\n}\n"
}

func TestDownload(t *testing.T) {
	data := strings.Repeat(`{"id":"e2","action":"delete"}`+"\n", 160) // 4800 bytes
	rng := func(off, total int) []string {
		return []string{"Content-Range", fmt.Sprintf("bytes %d-%d/%d", off, total-1, total)}
	}
	cases := []struct {
		name     string
		args     []string
		env      map[string]string
		existing *string
		answer   *trAnswer
		headers  []string
		out      string
		progress *regexp.Regexp // last line of the display; nil: no display
		err      string         // standard error without the display
		code     int
		file     *string
		output   string // the file the command writes, in the test's folder; "" is out.json
		full     bool   // standard output is a full device
	}{
		{name: "no session ID, translated", args: []string{"download", "-o", "out.json"},
			env: map[string]string{"LANG": "de_DE.UTF-8"},
			err: "CommandError: Sie müssen eine Sitzungs-ID angeben.\n", code: 1},
		{name: "empty output path", args: []string{"download", "-o", ""},
			err: "CommandError: You must specify output file.\n", code: 1},
		{name: "standard output", args: []string{"download", "s-2"},
			answer:  &trAnswer{200, data, rng(0, 4800)},
			headers: []string{"Sessionid: s-2"}, out: data,
			progress: trFinal("4.7 KiB", "4.7 KiB"), err: "Download Successfully\n\n"},
		{name: "existing file: the display counts what is missing", args: []string{"download", "s-2", "-o", "out.json"},
			existing: trFile(strings.Repeat("y", 1000)), answer: &trAnswer{200, data[:4000], rng(1000, 5000)},
			headers: []string{"Size: 1000", "Output: out.json", "Sessionid: s-2"},
			out:     "Download Successfully\n", progress: trFinal("3.9 KiB", "3.9 KiB"), err: "\n",
			file: trFile(strings.Repeat("y", 1000) + data[:4000])},
		// Read, appended and sent as written (on Windows only when the program
		// runs with UTF-8 as its code page).
		{name: "file name outside ASCII", args: []string{"download", "s-2", "-o", "journal-é-日本.json"},
			output: "journal-é-日本.json", existing: trFile(strings.Repeat("y", 1000)), answer: &trAnswer{200, data[:4000], rng(1000, 5000)},
			headers: []string{"Size: 1000", "Output: journal-é-日本.json", "Sessionid: s-2"},
			out:     "Download Successfully\n", progress: trFinal("3.9 KiB", "3.9 KiB"), err: "\n",
			file: trFile(strings.Repeat("y", 1000) + data[:4000])},
		// More than the whole data cannot be this session's file.
		{name: "file larger than the total", args: []string{"download", "s-2", "-o", "out.json"},
			existing: trFile(strings.Repeat("y", 6000)), answer: &trAnswer{200, "", []string{"Content-Range", "bytes */5000"}},
			headers: []string{"Size: 6000", "Output: out.json", "Sessionid: s-2"},
			err:     strings.Repeat("The file out.json holds 6000 bytes, more than the 5000 bytes of this session; it was left unchanged.\n", 2),
			code:    1, file: trFile(strings.Repeat("y", 6000))},
		{name: "new file, size not stated", args: []string{"download", "s-2", "-o", "out.json"},
			answer:  &trAnswer{200, data, nil},
			headers: []string{"Size: 0", "Output: out.json", "Sessionid: s-2"},
			out:     "Download Successfully\n", progress: trFinal("4.7 KiB", ""), err: "\n", file: trFile(data)},
		{name: "no events", args: []string{"download", "s-2", "-o", "out.json"},
			answer:  &trAnswer{200, "", []string{"Content-Range", "bytes */0"}},
			headers: []string{"Size: 0", "Output: out.json", "Sessionid: s-2"},
			out:     "No events. \n", err: "\n"},
		{name: "total not a number", args: []string{"download", "s-2", "-o", "out.json"},
			answer:  &trAnswer{200, data, []string{"Content-Range", "bytes 0-10/*"}},
			headers: []string{"Size: 0", "Output: out.json", "Sessionid: s-2"},
			err:     "OK\nOK\n", code: 1},
		{name: "service message", args: []string{"download", "s-2", "-o", "out.json"},
			answer:  &trAnswer{200, "session expired", []string{"Content-Type", "text/plain"}},
			headers: []string{"Size: 0", "Output: out.json", "Sessionid: s-2"},
			out:     trMessage("session expired"), err: "\n"},
		{name: "text with parameters is data", args: []string{"download", "s-2", "-o", "out.json"},
			answer:  &trAnswer{200, "session expired", []string{"Content-Type", "text/plain; charset=utf-8"}},
			headers: []string{"Size: 0", "Output: out.json", "Sessionid: s-2"},
			out:     "Download Successfully\n", progress: trFinal("15 B", ""), err: "\n", file: trFile("session expired")},
		{name: "refused with a message", args: []string{"download", "s-2", "-o", "out.json"},
			existing: trFile("kept"), answer: &trAnswer{403, "denied \"now\"\n", nil},
			headers: []string{"Size: 4", "Output: out.json", "Sessionid: s-2"},
			out:     trMessage("denied \"now\"\n"), err: "Forbidden\n", code: 1, file: trFile("kept")},
		// A folder that is not there: one message, before anything is asked.
		{name: "file in a missing folder", args: []string{"download", "s-2", "-o", "no/dir/out.json"},
			err: "open no/dir/out.json: No such file or directory\n", code: 1},
		{name: "full device", args: []string{"download", "s-2", "-o", "/dev/full"},
			answer:   &trAnswer{200, data, rng(0, 4800)},
			headers:  []string{"Size: 0", "Output: /dev/full", "Sessionid: s-2"},
			progress: regexp.MustCompile(`^ +0 B / 4\.7 KiB \[-+\] +0% `),
			err:      "write /dev/full: No space left on device\nwrite /dev/full: No space left on device\n", code: 1},
		// The download's own report, not one more at the end of the program.
		{name: "standard output on a full device", args: []string{"download", "s-2"}, full: true,
			answer:   &trAnswer{200, data, rng(0, 4800)},
			headers:  []string{"Sessionid: s-2"},
			progress: regexp.MustCompile(`^ +0 B / 4\.7 KiB \[-+\] +0% `),
			err:      "write /dev/stdout: No space left on device\nwrite /dev/stdout: No space left on device\n", code: 1},
	}
	for _, c := range cases {
		t.Run(c.name, func(t *testing.T) {
			bed := harness.New(t)
			var stdout *os.File
			if c.full {
				full, err := os.OpenFile("/dev/full", os.O_WRONLY, 0)
				if err != nil {
					t.Skipf("no /dev/full here: %v", err)
				}
				defer full.Close()
				stdout = full
			}
			output := c.output
			if output == "" {
				output = "out.json"
			}
			out := filepath.Join(bed.Dir, output)
			if c.existing != nil {
				bed.File(t, output, *c.existing)
			}
			if a := c.answer; a != nil {
				bed.Service.Reply("GET", trDownloadPath, a.status, a.body, a.headers...)
			}
			res := bed.RunCmd(t, harness.Cmd{Args: c.args, Env: c.env, Stdout: stdout})
			progress, rest := trSplitErr(res.Stderr)
			if res.Stdout != c.out || rest != c.err || res.Code != c.code {
				t.Fatalf("got stdout %q stderr %q exit %d\nwant stdout %q stderr (besides the display) %q exit %d",
					res.Stdout, res.Stderr, res.Code, c.out, c.err, c.code)
			}
			switch {
			case c.progress == nil && len(progress) > 0:
				t.Fatalf("unexpected progress display: %q", progress)
			case c.progress != nil && (len(progress) == 0 || !c.progress.MatchString(progress[len(progress)-1])):
				t.Fatalf("progress display %q, want its last line to match %v", progress, c.progress)
			}
			harness.CheckRequests(t, bed, trSent(trDownloadPath, c.headers)...)
			if got := trReadFile(t, out); trShow(got) != trShow(c.file) {
				t.Fatalf("%s = %s, want %s", output, trShow(got), trShow(c.file))
			}
		})
	}
}

// A file to continue that is larger than 2 GiB: its whole size is sent and
// counted, not a 32-bit remainder. The file is sparse, so it costs no disk.
func TestDownloadContinuesFileBeyond2GiB(t *testing.T) {
	const size = 3 << 30
	bed := harness.New(t)
	out := bed.File(t, "out.json", "")
	if err := os.Truncate(out, size); err != nil {
		t.Fatal(err)
	}
	bed.Service.Reply("GET", trDownloadPath, 200, "", "Content-Range", fmt.Sprintf("bytes */%d", size))
	res := bed.RunCmd(t, harness.Cmd{Args: []string{"download", "s-2", "-o", "out.json"}})
	if res.Code != 0 || res.Stdout != "The file out.json already holds all 3221225472 bytes of this session.\nDownload Successfully\n" {
		t.Fatalf("got stdout %q stderr %q exit %d", res.Stdout, res.Stderr, res.Code)
	}
	harness.CheckRequests(t, bed, harness.Sent("GET "+trDownloadPath, "", "Size: "+strconv.Itoa(size), "Output: out.json", "Sessionid: s-2"))
	if st, err := os.Stat(out); err != nil {
		t.Fatal(err)
	} else if st.Size() != size {
		t.Fatalf("out.json has %d bytes, want %d", st.Size(), size)
	}
}

func TestDownloadTransportFailureShownTwiceOnOneLine(t *testing.T) {
	bed := harness.New(t)
	bed.Proxy.Map("orbalog.eu-de.corvane.example", "")
	res := bed.Run(t, "download", "s-2", "-o", "out.json")
	line := strings.TrimSuffix(res.Stderr, "\n")
	half := len(line) / 2
	if res.Code != 1 || res.Stdout != "" || line+"\n" != res.Stderr || strings.Contains(line, "\n") ||
		half == 0 || line[:half] != line[half:] {
		t.Fatalf("stdout %q stderr %q exit %d: want the failure twice on one line, exit 1", res.Stdout, res.Stderr, res.Code)
	}
	if !strings.HasPrefix(res.Stderr, "Get "+trServiceURL+trDownloadPath+": ") {
		t.Fatalf("stderr %q does not name the request", res.Stderr)
	}
	if _, err := os.Stat(filepath.Join(bed.Dir, "out.json")); !os.IsNotExist(err) {
		t.Fatalf("out.json was created")
	}
}

// An interim answer (1xx) before the real one is passed over: its status and
// headers are not the answer's, whatever they say (here: a service message,
// and a session without events).
func TestInterimAnswerBeforeTheRealOne(t *testing.T) {
	for _, code := range []int{http.StatusContinue, http.StatusEarlyHints} {
		t.Run(http.StatusText(code), func(t *testing.T) {
			bed := harness.New(t)
			bed.Service.Handle("GET", trDownloadPath, func(w http.ResponseWriter, r *http.Request) {
				h := w.Header()
				h.Set("Content-Type", "text/plain")
				h.Set("Content-Range", "bytes */0")
				w.WriteHeader(code)
				h.Set("Content-Type", "application/octet-stream")
				h.Set("Content-Range", "bytes 0-9/10")
				w.WriteHeader(http.StatusOK)
				io.WriteString(w, "0123456789")
			})
			res := bed.Run(t, "download", "s-2", "-o", "out.json")
			if res.Code != 0 || res.Stdout != "Download Successfully\n" {
				t.Fatalf("exit %d stdout %q stderr %q", res.Code, res.Stdout, res.Stderr)
			}
			if got := trReadFile(t, filepath.Join(bed.Dir, "out.json")); got == nil || *got != "0123456789" {
				t.Fatalf("out.json holds %s, want the ten bytes of the real answer", trShow(got))
			}
		})
	}
}

// trCutting answers with the pattern from the requested offset to total, but
// closes the connection right after the offset cuts[i] on the i-th request
// (as long as there are cuts left).
func trCutting(t *testing.T, total int64, cuts []int64) http.HandlerFunc {
	n := 0
	return func(w http.ResponseWriter, r *http.Request) {
		off := service.RequestOffset(r)
		h := w.Header()
		h["Content-Type"] = nil
		h.Set("Content-Range", fmt.Sprintf("bytes %d-%d/%d", off, total-1, total))
		h.Set("Content-Length", strconv.FormatInt(total-off, 10))
		w.WriteHeader(http.StatusOK)
		if n >= len(cuts) {
			service.CopyFlushing(w, service.PatternReader(off, total-off))
			return
		}
		cut := cuts[n]
		n++
		service.CopyFlushing(w, service.PatternReader(off, cut-off))
		conn, _, err := w.(http.Hijacker).Hijack()
		if err != nil {
			t.Errorf("hijack: %v", err)
			return
		}
		conn.Close()
	}
}

func TestResumeAfterCutConnection(t *testing.T) {
	const total = 1<<20 + 3
	cuts := []int64{1, 70001, 700000, total - 1}
	for _, cmd := range []struct{ word, path string }{
		{"stream", trStreamPath},
		{"download", trDownloadPath},
	} {
		t.Run(cmd.word, func(t *testing.T) {
			bed := harness.New(t)
			bed.Service.Handle("GET", cmd.path, trCutting(t, total, cuts))
			out := filepath.Join(bed.Dir, "out.json")
			want := service.Pattern(0, total)
			for i, cut := range append(append([]int64(nil), cuts...), total) {
				res := bed.Run(t, cmd.word, "s-3", "-o", "out.json")
				got, err := os.ReadFile(out)
				if err != nil {
					t.Fatal(err)
				}
				if int64(len(got)) != cut || !bytes.Equal(got, want[:len(got)]) {
					t.Fatalf("run %d: out.json holds %d bytes (matching the source: %v), want the first %d",
						i, len(got), bytes.Equal(got, want[:trMin(int64(len(got)), total)]), cut)
				}
				if i == len(cuts) {
					if res.Code != 0 {
						t.Fatalf("final run: exit %d, stderr %q", res.Code, res.Stderr)
					}
					break
				}
				// Cut short: a failure, never success.
				_, rest := trSplitErr(res.Stderr)
				if cmd.word == "stream" {
					verb := "appending to"
					if i == 0 {
						verb = "writing to"
					}
					rest = strings.TrimPrefix(rest, "Start stream process "+verb+" file out.json\n")
				}
				lines := strings.Split(strings.TrimSuffix(rest, "\n"), "\n")
				wantLines := 1
				if cmd.word == "download" {
					wantLines = 2
				}
				if res.Code != 1 || strings.Contains(res.Stdout, "Download Successfully") || len(lines) != wantLines ||
					lines[0] == "" || lines[len(lines)-1] != lines[0] {
					t.Fatalf("run %d cut at %d: stdout %q stderr %q exit %d", i, cut, res.Stdout, res.Stderr, res.Code)
				}
			}
			// Each run asks from where the file ends.
			var asked []harness.Request
			for _, size := range []string{"0", "1", "70001", "700000", "1048578"} {
				asked = append(asked, harness.Sent("GET "+cmd.path, "", "Size: "+size, "Output: out.json", "Sessionid: s-3"))
			}
			harness.CheckRequests(t, bed, asked...)
		})
	}
}

func trMin(a, b int64) int64 {
	if a < b {
		return a
	}
	return b
}

// trPeakRSS runs a download of total pattern bytes into /dev/null and
// returns the plugin's own peak resident memory in bytes.
func trPeakRSS(t *testing.T, bed *harness.Bed, total int64) int64 {
	t.Helper()
	bed.Service.Handle("GET", trDownloadPath, service.StreamPattern(total))
	// Under AddressSanitizer freed memory is held back (up to 256 MiB) to catch
	// later use; that is the sanitizer's memory, not the plugin's.
	asan := "quarantine_size_mb=0:thread_local_quarantine_size_kb=0"
	if v := os.Getenv("ASAN_OPTIONS"); v != "" {
		asan = v + ":" + asan
	}
	start := time.Now()
	res, rss := bed.RunPeak(t, harness.Cmd{Args: []string{"download", "s-4", "-o", "/dev/null"},
		Env: map[string]string{"ASAN_OPTIONS": asan}})
	if res.Code != 0 || res.Stdout != "Download Successfully\n" {
		t.Fatalf("download of %d bytes: exit status %d\nstdout %q\nstderr %q", total, res.Code, res.Stdout, res.Stderr)
	}
	t.Logf("%d MiB in %v: peak memory %.1f MiB", total>>20, time.Since(start).Round(time.Millisecond), float64(rss)/(1<<20))
	return rss
}

// Memory must not grow with the download: only a chunk is held at a time.
// (2 GiB takes about 20 s in a sanitizer build.)
func TestDownloadMemoryDoesNotGrowWithSize(t *testing.T) {
	small, large := int64(64<<20), int64(2<<30)
	bed := harness.New(t)
	base := trPeakRSS(t, bed, small)
	big := trPeakRSS(t, bed, large)
	if big-base > 1<<20 {
		t.Fatalf("peak memory %d bytes for %d MiB against %d for %d MiB: grew by more than 1 MiB",
			big, large>>20, base, small>>20)
	}
}
