// Every operation of the demo service answers with the status the plugin
// expects and with the members the plugin reads.
package demo

import (
	"bufio"
	"bytes"
	"compress/gzip"
	"context"
	"crypto/tls"
	"encoding/json"
	"fmt"
	"io"
	"net"
	"net/http"
	"os"
	"path/filepath"
	"reflect"
	"strconv"
	"strings"
	"testing"
	"time"

	"cfob/testbed/service"
)

func startDemo(t *testing.T) (*service.Server, *http.Client) {
	t.Helper()
	s, c := startService(t)
	Install(s)
	return s, c
}

// startService is a service without answers yet, and a client of it.
func startService(t *testing.T) (*service.Server, *http.Client) {
	t.Helper()
	piecePause = 0
	s, err := service.Start()
	if err != nil {
		t.Fatal(err)
	}
	t.Cleanup(s.Close)
	dial := func(ctx context.Context, network, _ string) (net.Conn, error) {
		return (&net.Dialer{}).DialContext(ctx, network, s.Addr())
	}
	return s, &http.Client{Transport: &http.Transport{
		DialContext:        dial,
		TLSClientConfig:    &tls.Config{RootCAs: s.CertPool()},
		DisableCompression: true,
	}}
}

func call(t *testing.T, c *http.Client, method, path, body string, headers ...string) (*http.Response, []byte) {
	t.Helper()
	req, _ := http.NewRequest(method, "https://orbalog.eu-de.corvane.example"+path, strings.NewReader(body))
	req.Header.Set("X-Auth-Token", "bearer test-token")
	req.Header.Set("X-Auth-Project-Id", "space-guid-1")
	for i := 0; i+1 < len(headers); i += 2 {
		req.Header.Set(headers[i], headers[i+1])
	}
	resp, err := c.Do(req)
	if err != nil {
		t.Fatalf("%s %s: %v", method, path, err)
	}
	defer resp.Body.Close()
	b, _ := io.ReadAll(resp.Body)
	return resp, b
}

func TestEveryOperationAnswers(t *testing.T) {
	_, c := startDemo(t)
	day := time.Now().Format(DateFormat)
	week := time.Now().AddDate(0, 0, -6).Format(DateFormat)
	svc := []string{"X-Auth-Service", "orders-api"}
	cases := []struct {
		method, path, body string
		headers            []string
		status             int
		member             string // a top-level member the plugin reads
	}{
		{"POST", "/v2/access", "name: shop\nrequest_host: shop.example\n", nil, 200, "id"},
		{"GET", "/v2/access", "", nil, 200, "data"},
		{"GET", "/v2/access/billing", "", nil, 200, "created_at"},
		{"DELETE", "/v2/access/orders-api", "", nil, 200, ""},
		{"POST", "/v2/setting", `{"x":1}`, nil, 200, ""},
		{"POST", "/v2/trail", `[{"e":1}]`, nil, 200, ""},
		{"POST", "/v3/trail", `[{"e":1}]`, svc, 201, ""},
		{"POST", "/v3/kongtrail", `[{"e":1}]`, svc, 201, ""},
		{"POST", "/v3/registration", `{"name":"orders-api"}`, svc, 200, ""},
		{"POST", "/v3/tokens", "", svc, 201, "token"},
		{"GET", "/v3/tokens", "", svc, 200, "tokens"},
		{"DELETE", "/v3/tokens/" + newToken("orders-api", "1").ID, "", svc, 200, ""},
		{"GET", "/v3/events", `{"AtAccountLevel":false,"end":"` + day + `","start":"` + week + `"}`, nil, 200, "LogStatus"},
		{"DELETE", "/v3/events", `{"end":"` + day + `","start":"` + week + `"}`, nil, 200, ""},
		{"GET", "/v3/events/stream", "", []string{"SESSIONID", "7d3f9a52-61c4-4b0e-9f8a-2e5d1c7b3a90"}, 200, ""},
		{"GET", "/v3/events/download", "", []string{"SESSIONID", "7d3f9a52-61c4-4b0e-9f8a-2e5d1c7b3a90"}, 200, ""},
		{"PUT", "/v3/events/retention", `{"AtAccountLevel":true,"Retention":90}`, nil, 200, "LogStatus"},
		{"GET", "/v3/events/retention", `{"AtAccountLevel":false}`, nil, 200, "LogStatus"},
		{"POST", "/v3/sessions", `{"AtAccountLevel":false,"end":"` + day + `","start":"` + day + `"}`, nil, 200, "id"},
		{"GET", "/v3/sessions", "", nil, 200, "SessionStatus"},
		{"GET", "/v3/sessions/c41e8b07-3d92-4a6f-b5e1-90a2f7c3d816", "", nil, 200, "create-time"},
		{"DELETE", "/v3/sessions/c41e8b07-3d92-4a6f-b5e1-90a2f7c3d816", "", nil, 200, ""},
		// and the failures a user can provoke
		{"GET", "/v2/access/nobody", "", nil, 404, "error"},
		{"POST", "/v3/tokens", "", nil, 400, "error"},
		{"GET", "/v3/events", `{"AtAccountLevel":false,"end":"` + day + `","start":"yesterday"}`, nil, 400, "error"},
		{"PUT", "/v3/events/retention", `{"AtAccountLevel":false,"Retention":0}`, nil, 400, "error"},
		{"GET", "/v3/sessions/nope", "", nil, 404, "error"},
	}
	for _, tc := range cases {
		resp, body := call(t, c, tc.method, tc.path, tc.body, tc.headers...)
		if resp.StatusCode != tc.status {
			t.Errorf("%s %s: status %d, want %d (%s)", tc.method, tc.path, resp.StatusCode, tc.status, body)
			continue
		}
		if tc.member != "" {
			var obj map[string]json.RawMessage
			if err := json.Unmarshal(body, &obj); err != nil || obj[tc.member] == nil {
				t.Errorf("%s %s: no member %q in %s", tc.method, tc.path, tc.member, body)
			}
		}
	}
}

// A download resumes at "SIZE" and states the whole size; a stream asked for
// gzip arrives compressed and holds the same data.
func TestDownloadResumesAndStreamCompresses(t *testing.T) {
	_, c := startDemo(t)
	id := "7d3f9a52-61c4-4b0e-9f8a-2e5d1c7b3a90"
	resp, whole := call(t, c, "GET", "/v3/events/download", "", "SESSIONID", id)
	total := int64(len(whole))
	if total < 1<<20 || !json.Valid(whole) {
		t.Fatalf("download: %d bytes, valid JSON %v", total, json.Valid(whole))
	}
	if cr := resp.Header.Get("Content-Range"); cr != "bytes 0-"+itoa(total-1)+"/"+itoa(total) {
		t.Errorf("Content-Range %q", cr)
	}
	resp, rest := call(t, c, "GET", "/v3/events/download", "", "SESSIONID", id, "SIZE", "1000")
	if cr := resp.Header.Get("Content-Range"); cr != "bytes 1000-"+itoa(total-1)+"/"+itoa(total) || !bytes.Equal(rest, whole[1000:]) {
		t.Errorf("resumed download: Content-Range %q, %d bytes", cr, len(rest))
	}

	resp, gz := call(t, c, "GET", "/v3/events/stream", "", "SESSIONID", id, "Accept-Encoding", "gzip")
	zr, err := gzip.NewReader(bytes.NewReader(gz))
	if err != nil || resp.Header.Get("Content-Encoding") != "gzip" {
		t.Fatalf("stream: %v, Content-Encoding %q", err, resp.Header.Get("Content-Encoding"))
	}
	if plain, _ := io.ReadAll(zr); !bytes.Equal(plain, whole) {
		t.Errorf("stream differs from download")
	}

	cases := []struct {
		id, contentType, contentRange string
	}{
		{"0b9e2d6a-8f13-47c5-a2d4-5e7f1c9b3a28", "text/plain", ""},                // expired: a message
		{"f2a7c5e9-4b18-4d3a-8e6f-1c0b9d2a7e43", "application/json", "bytes */0"}, // no events
	}
	for _, tc := range cases {
		resp, _ := call(t, c, "GET", "/v3/events/download", "", "SESSIONID", tc.id)
		if resp.StatusCode != 200 || resp.Header.Get("Content-Type") != tc.contentType || resp.Header.Get("Content-Range") != tc.contentRange {
			t.Errorf("%s: %d %q %q", tc.id, resp.StatusCode, resp.Header.Get("Content-Type"), resp.Header.Get("Content-Range"))
		}
	}
}

func itoa(n int64) string { return strconv.FormatInt(n, 10) }

// sessionCount is the number of sessions in a saved world.
func sessionCount(t *testing.T, sv *Saved) int {
	t.Helper()
	var n int
	if err := sv.with(func(wd *world) { n = len(wd.sessions) }); err != nil {
		t.Fatal(err)
	}
	return n
}

// A state file that cannot be used is reported and kept beside under a name
// of its own, the sample data serves and is saved at once; a null where a
// session belongs is dropped, not served.
func TestStateFiles(t *testing.T) {
	large := `{"version": 2, "sessions": [], "pad": "` + strings.Repeat("x", maxStateSize) + `"}`
	cases := []struct {
		name, content string
		kept          bool // set aside as .bad
		sessions      int
	}{
		{"not JSON", "{not json", true, 4},
		{"another version", `{"version": 1}`, true, 4},
		{"larger than 64 MiB", large, true, 4},
		{"a null session", `{"version": 2, "next_id": 7, "sessions": [null]}`, false, 0},
		// edited by hand, without the days it holds
		{"a session without its days", `{"version": 2, "sessions": [{"id": "s-1", "space": "space-guid-1", "start": "` +
			today().AddDate(0, 0, -2).Format(DateFormat) + `", "end": "` + today().Format(DateFormat) + `", "create-time": "` +
			clock().Format(timeFormat) + `", "events": 5}]}`, false, 1},
	}
	for _, c := range cases {
		t.Run(c.name, func(t *testing.T) {
			path := t.TempDir() + "/state.json"
			if err := os.WriteFile(path, []byte(c.content), 0o644); err != nil {
				t.Fatal(err)
			}
			s, _ := startService(t)
			saved, err := InstallSaved(s, path, io.Discard)
			if saved == nil {
				t.Fatal(err)
			}
			defer saved.Close()
			if (err != nil) != c.kept || sessionCount(t, saved) != c.sessions {
				t.Fatalf("error %v, %d sessions", err, sessionCount(t, saved))
			}
			saved.with(func(wd *world) {
				if c.kept {
					return // the sample data, whose sessions are counted elsewhere
				}
				for _, se := range wd.sessions {
					var events []json.RawMessage
					if json.Unmarshal(sessionData(t, se, 0), &events); int64(len(events)) != se.Events {
						t.Errorf("session %s: count %d, %d events", se.ID, se.Events, len(events))
					}
				}
			})
			if bad, _ := os.ReadFile(path + ".bad"); c.kept != (string(bad) == c.content) {
				t.Fatalf(".bad holds %d bytes", len(bad))
			}
			var sw savedWorld
			if b, _ := os.ReadFile(path); json.Unmarshal(b, &sw) != nil || sw.Version != stateVersion || len(sw.Sessions) != c.sessions {
				t.Fatalf("saved %.200s", b)
			}
		})
	}
}

// Each unusable state is kept under a name of its own; a file a killed save
// left behind is gone at the next start.
func TestUnusableStatesAndLeftoversAtStart(t *testing.T) {
	dir := t.TempDir()
	path := dir + "/state.json"
	for i, content := range []string{"{first", "{second", "{third"} {
		os.WriteFile(path, []byte(content), 0o644)
		os.WriteFile(path+tempMark+strconv.Itoa(i), []byte("{half a sa"), 0o644)
		s, _ := startService(t)
		saved, err := InstallSaved(s, path, io.Discard)
		if saved == nil || err == nil {
			t.Fatalf("start %d: %v", i, err)
		}
		saved.Close()
	}
	for name, want := range map[string]string{".bad": "{first", ".bad.2": "{second", ".bad.3": "{third"} {
		if got, _ := os.ReadFile(path + name); string(got) != want {
			t.Errorf("%s holds %q, want %q", name, got, want)
		}
	}
	if left, _ := filepath.Glob(path + tempMark + "*"); len(left) != 0 {
		t.Errorf("left behind: %v", left)
	}
}

// The state's path is resolved once: a link to the state stays a link, and
// changes made through every spelling of the path take one lock, so that
// none is lost.
func TestEverySpellingOfTheStateTakesOneLock(t *testing.T) {
	dir := t.TempDir()
	os.Mkdir(dir+"/sub", 0o755)
	path := dir + "/real/state.json"
	link := dir + "/link.json"
	if err := os.MkdirAll(filepath.Dir(path), 0o755); err != nil {
		t.Fatal(err)
	}
	if err := os.Symlink("real/state.json", link); err != nil {
		t.Fatal(err)
	}
	spellings := []string{path, link, dir + "/sub/../real/./state.json"}
	var stores []*Saved
	for _, sp := range spellings {
		s, _ := startService(t)
		sv, err := InstallSaved(s, sp, io.Discard)
		if err != nil {
			t.Fatal(err)
		}
		defer sv.Close()
		stores = append(stores, sv)
	}
	const each = 40
	done := make(chan error)
	for _, sv := range stores {
		for i := 0; i < each; i++ {
			go func(sv *Saved) { done <- sv.with(func(wd *world) { wd.nextID++ }) }(sv)
		}
	}
	for i := 0; i < each*len(stores); i++ {
		if err := <-done; err != nil {
			t.Fatal(err)
		}
	}
	var next int
	stores[1].with(func(wd *world) { next = wd.nextID })
	if next != each*len(stores) {
		t.Errorf("%d changes made, %d kept", each*len(stores), next)
	}
	if info, err := os.Lstat(link); err != nil || info.Mode()&os.ModeSymlink == 0 {
		t.Errorf("the link is now %v (%v)", info.Mode(), err)
	}
	// A reset through the link removes the file it names, not the link.
	if err := Reset(link); err != nil {
		t.Fatal(err)
	}
	if _, err := os.Stat(path); !os.IsNotExist(err) {
		t.Errorf("after the reset: %v", err)
	}
	if info, err := os.Lstat(link); err != nil || info.Mode()&os.ModeSymlink == 0 {
		t.Errorf("after the reset the link is %v (%v)", info.Mode(), err)
	}
}

// sessionData is the data of a session from off on, as a download sends it.
func sessionData(t *testing.T, sess *session, off int64) []byte {
	t.Helper()
	var b bytes.Buffer
	if err := writeData(&b, byDay(sess.parts()), off); err != nil {
		t.Fatal(err)
	}
	return b.Bytes()
}

// The data from any offset is the rest of the whole: at the list's
// brackets, inside and between lines, at the end of a day.
func TestSessionDataResumesAnywhere(t *testing.T) {
	wd := newWorld()
	sess := &session{ID: "s-1", Space: targetSpace, AtAccountLevel: true, CreateTime: clock().Format(timeFormat),
		Start: today().AddDate(0, 0, -1).Format(DateFormat), End: today().Format(DateFormat)}
	wd.count(sess)
	data := sessionData(t, sess, 0)
	if !json.Valid(data) || int64(len(data)) != sess.Size {
		t.Fatalf("%d bytes, valid %v; the session says %d", len(data), json.Valid(data), sess.Size)
	}
	firstDay := byDay(sess.parts())[0].size
	firstLine := int64(bytes.IndexByte(data[2:], '\n') + 3)
	end := int64(len(data))
	for _, off := range []int64{1, 2, 3, firstLine - 1, firstLine, firstLine + 1, firstDay + 1, firstDay + 2, firstDay + 3,
		end / 2, end - 3, end - 2, end - 1, end} {
		if rest := sessionData(t, sess, off); !bytes.Equal(rest, data[off:]) {
			t.Errorf("from %d: %d bytes, want %d", off, len(rest), end-off)
		}
	}
}

// scanned is what a download holds: its events and their times.
type scanned struct {
	events        int64
	first, latest time.Time
}

// scanData reads a download line by line (a session of 92 days is a few
// hundred megabytes): "[", one event a line, "]".
func scanData(t *testing.T, r io.Reader) (scanned, int64) {
	t.Helper()
	var s scanned
	var size int64
	sc := bufio.NewScanner(r)
	sc.Buffer(make([]byte, 64<<10), 1<<20)
	const key = `"eventTime":"`
	for sc.Scan() {
		line := sc.Bytes()
		size += int64(len(line)) + 1
		if string(line) == "[" || string(line) == "]" {
			continue
		}
		i := bytes.Index(line, []byte(key))
		if i < 0 || len(line) < i+len(key)+24 {
			t.Fatalf("event %d: %.200s", s.events, line)
		}
		at, err := time.Parse(time.RFC3339, string(line[i+len(key):i+len(key)+24]))
		if err != nil {
			t.Fatalf("event %d: %v", s.events, err)
		}
		if s.events == 0 || at.Before(s.first) {
			s.first = at
		}
		if at.After(s.latest) {
			s.latest = at
		}
		s.events++
	}
	if err := sc.Err(); err != nil {
		t.Fatal(err)
	}
	return s, size
}

// A session holds what the status counts over its days, for every range the
// service takes: its count and its download hold as many events, and the
// download is as large as the days' sizes (less the list's brackets that
// one list of many days does not repeat). No event lies after the present
// or before the range; a range of 93 days is refused.
func TestSessionsAddUpToTheStatus(t *testing.T) {
	defer func(c func() time.Time) { clock = c }(clock)
	now := time.Date(2026, 3, 12, 16, 42, 7, 0, time.UTC)
	clock = func() time.Time { return now }
	_, c := startDemo(t)
	// Every day of the longest range holds events.
	if resp, b := call(t, c, "PUT", "/v3/events/retention", `{"AtAccountLevel":false,"Retention":3650}`); resp.StatusCode != 200 {
		t.Fatalf("retention: %d %s", resp.StatusCode, b)
	}
	cases := []struct {
		days    int
		account bool
	}{{1, false}, {1, true}, {4, true}, {14, true}, {maxRangeDays, false}}
	for _, tc := range cases {
		start := today().AddDate(0, 0, 1-tc.days)
		var count, size, full int64
		for _, d := range status(t, c, start, today(), tc.account) {
			count += d.Count
			if d.Count > 0 {
				size += d.Size - listFrameSize
				full++
			}
		}
		sess := createSession(t, c, start, today(), tc.account)
		resp, body := get(t, c, "/v3/events/download", "SESSIONID", sess.ID)
		got, read := scanData(t, body)
		body.Close()
		size += listFrameSize
		switch {
		case int(full) != tc.days:
			t.Errorf("%d days (account level %v): %d of them hold events", tc.days, tc.account, full)
		case sess.Events != count || got.events != count:
			t.Errorf("%d days (account level %v): the status counts %d events, the session %d, its download %d",
				tc.days, tc.account, count, sess.Events, got.events)
		case sess.Size != size || read != size || resp.ContentLength != size:
			t.Errorf("%d days (account level %v): the status sums to %d bytes, the session %d, its download %d",
				tc.days, tc.account, size, sess.Size, read)
		case got.latest.After(now) || got.first.Before(start):
			t.Errorf("%d days (account level %v): events from %v to %v", tc.days, tc.account, got.first, got.latest)
		}
	}
	for _, path := range []string{"/v3/events", "/v3/sessions"} {
		method := map[string]string{"/v3/events": "GET", "/v3/sessions": "POST"}[path]
		body := fmt.Sprintf(`{"AtAccountLevel":false,"start":%q,"end":%q}`,
			today().AddDate(0, 0, -maxRangeDays).Format(DateFormat), today().Format(DateFormat))
		if resp, b := call(t, c, method, path, body); resp.StatusCode != 400 {
			t.Errorf("%s %s of 93 days: %d %s", method, path, resp.StatusCode, b)
		}
	}
}

// get sends a GET and leaves its body to the caller.
func get(t *testing.T, c *http.Client, path string, headers ...string) (*http.Response, io.ReadCloser) {
	t.Helper()
	req, _ := http.NewRequest("GET", "https://orbalog.eu-de.corvane.example"+path, nil)
	req.Header.Set("X-Auth-Token", "bearer test-token")
	req.Header.Set("X-Auth-Project-Id", targetSpace)
	for i := 0; i+1 < len(headers); i += 2 {
		req.Header.Set(headers[i], headers[i+1])
	}
	resp, err := c.Do(req)
	if err != nil || resp.StatusCode != 200 {
		t.Fatalf("GET %s: %v %v", path, resp, err)
	}
	return resp, resp.Body
}

// day is a row of the status.
type day struct {
	Date        string
	Count, Size int64
}

func status(t *testing.T, c *http.Client, start, end time.Time, account bool) []day {
	t.Helper()
	body := fmt.Sprintf(`{"AtAccountLevel":%v,"start":%q,"end":%q}`, account, start.Format(DateFormat), end.Format(DateFormat))
	resp, b := call(t, c, "GET", "/v3/events", body)
	var answer struct{ LogStatus []day }
	if err := json.Unmarshal(b, &answer); err != nil || resp.StatusCode != 200 {
		t.Fatalf("status %s: %d %s", body, resp.StatusCode, b)
	}
	return answer.LogStatus
}

// opened is a session as the service describes it.
type opened struct {
	ID           string
	Events, Size int64
}

// openSession opens a session and returns it, and its data.
func openSession(t *testing.T, c *http.Client, start, end time.Time, account bool) (opened, []byte) {
	t.Helper()
	sess := createSession(t, c, start, end, account)
	_, data := call(t, c, "GET", "/v3/events/download", "", "SESSIONID", sess.ID)
	return sess, data
}

func createSession(t *testing.T, c *http.Client, start, end time.Time, account bool) opened {
	t.Helper()
	body := fmt.Sprintf(`{"AtAccountLevel":%v,"start":%q,"end":%q}`, account, start.Format(DateFormat), end.Format(DateFormat))
	resp, b := call(t, c, "POST", "/v3/sessions", body)
	var sess opened
	if err := json.Unmarshal(b, &sess); err != nil || resp.StatusCode != 200 {
		t.Fatalf("session %s: %d %s", body, resp.StatusCode, b)
	}
	return sess
}

// eventTimes are the times of the events of a download.
func eventTimes(t *testing.T, data []byte) []time.Time {
	t.Helper()
	if len(data) == 0 {
		return nil
	}
	var events []struct {
		EventTime time.Time `json:"eventTime"`
	}
	if err := json.Unmarshal(data, &events); err != nil {
		t.Fatalf("download: %v", err)
	}
	times := make([]time.Time, len(events))
	for i, e := range events {
		times[i] = e.EventTime
	}
	return times
}

// A deletion takes the days it counts: the status shows them empty, a second
// deletion finds nothing, and a session opened afterwards leaves them out,
// also after the state was saved and read again. A session opened before
// keeps its data, so that a download of it can still be resumed.
func TestDeleteTakesTheDaysItCounts(t *testing.T) {
	path := t.TempDir() + "/state.json"
	first, last := today().AddDate(0, 0, -3), today()
	cut := today().AddDate(0, 0, -1) // deleted from here to the last day
	const earlier = "7d3f9a52-61c4-4b0e-9f8a-2e5d1c7b3a90"

	s, c := startService(t)
	saved, err := InstallSaved(s, path, io.Discard)
	if err != nil {
		t.Fatal(err)
	}
	before := status(t, c, first, last, false)
	_, earlierData := call(t, c, "GET", "/v3/events/download", "", "SESSIONID", earlier)
	resp, b := call(t, c, "DELETE", "/v3/events", fmt.Sprintf(`{"start":%q,"end":%q}`, cut.Format(DateFormat), last.Format(DateFormat)))
	var deleted struct{ Deleted int64 }
	if json.Unmarshal(b, &deleted); resp.StatusCode != 200 || deleted.Deleted != before[2].Count+before[3].Count || deleted.Deleted == 0 {
		t.Fatalf("delete: %d %s; the status counted %+v", resp.StatusCode, b, before[2:])
	}
	if _, again := call(t, c, "DELETE", "/v3/events", fmt.Sprintf(`{"start":%q,"end":%q}`, cut.Format(DateFormat), last.Format(DateFormat))); !strings.HasPrefix(string(again), "No logs found") {
		t.Errorf("a second delete: %s", again)
	}
	opened, data := openSession(t, c, first, last, false)
	saved.Close()

	s, c = startService(t)
	saved, err = InstallSaved(s, path, io.Discard)
	if err != nil {
		t.Fatal(err)
	}
	defer saved.Close()
	after := status(t, c, first, last, false)
	if want := append(append([]day{}, before[:2]...), day{before[2].Date, 0, 0}, day{before[3].Date, 0, 0}); !reflect.DeepEqual(after, want) {
		t.Errorf("status after the delete:\n%+v\nwant\n%+v", after, want)
	}
	if opened.Events != before[0].Count+before[1].Count {
		t.Errorf("a session opened after the delete counts %d events, the days left %d", opened.Events, before[0].Count+before[1].Count)
	}
	// Two days in one list: their sizes less one list's brackets.
	times := eventTimes(t, data)
	if int64(len(times)) != opened.Events || int64(len(data)) != opened.Size || int64(len(data)) != before[0].Size+before[1].Size-listFrameSize {
		t.Errorf("its download: %d events, %d bytes; the session says %+v", len(times), len(data), opened)
	}
	for _, at := range times {
		if !at.Before(cut) {
			t.Fatalf("an event of a deleted day: %v", at)
		}
	}
	if _, again := call(t, c, "GET", "/v3/events/download", "", "SESSIONID", opened.ID); !bytes.Equal(again, data) {
		t.Errorf("the session's download changed when the state was read again")
	}
	if _, again := call(t, c, "GET", "/v3/events/download", "", "SESSIONID", earlier); !bytes.Equal(again, earlierData) {
		t.Errorf("a session opened before the delete changed")
	}
}

// A day has one size everywhere: its row in the status is as large, and
// counts as many events, as a session of that day alone and its download,
// in a space and at account level, today, at a weekend, and beyond the
// space's retention.
func TestADaysSizeIsThatOfItsSession(t *testing.T) {
	_, c := startDemo(t)
	weekend := today()
	for weekend.Weekday() != time.Sunday {
		weekend = weekend.AddDate(0, 0, -1)
	}
	cases := []struct {
		day     time.Time
		account bool
		empty   bool
	}{
		{today(), false, false},
		{weekend.AddDate(0, 0, -7), true, false},
		{today().AddDate(0, 0, -40), false, true}, // beyond the 30 days of the space
		{today().AddDate(0, 0, -40), true, false}, // but within those of the others
	}
	for _, tc := range cases {
		row := status(t, c, tc.day, tc.day, tc.account)[0]
		sess, data := openSession(t, c, tc.day, tc.day, tc.account)
		events := eventTimes(t, data)
		if (row.Count == 0) != tc.empty || sess.Events != row.Count || int64(len(events)) != row.Count ||
			sess.Size != row.Size || int64(len(data)) != row.Size {
			t.Errorf("%s (account level %v): the status says %d events, %d bytes; the session %d, %d; its download %d, %d",
				row.Date, tc.account, row.Count, row.Size, sess.Events, sess.Size, len(events), len(data))
		}
	}
}

// An event made without reflection is the one json.Marshal writes, and as
// long as eventSize says, whatever the space sent.
func TestEventsAreWhatJSONWrites(t *testing.T) {
	at := time.Date(2026, 3, 12, 16, 42, 7, 123456789, time.UTC)
	for _, space := range []string{targetSpace, `<a&b> "q" \ é` + "\u2028\x01"} {
		sp, _ := json.Marshal(space)
		ds := daySeed(space, today())
		for j := int64(0); j < 5000; j++ {
			x := eventSeed(ds, j)
			want, _ := json.Marshal(newEvent(x, space, at))
			if got := appendEvent(nil, x, sp, at); !bytes.Equal(got, want) || int64(len(want)) != eventSize(x, len(sp)-2) {
				t.Fatalf("event %x of %q:\n%s\nwant\n%s\nsize %d", x, space, got, want, eventSize(x, len(sp)-2))
			}
		}
	}
}
