// scripts/cf as a newcomer uses it: the plugin runs in the caller's
// directory, and the demo service keeps its data from one command to the
// next until it is reset.
package e2e

import (
	"bytes"
	"context"
	"encoding/json"
	"errors"
	"fmt"
	"io"
	"os"
	"os/exec"
	"path/filepath"
	"regexp"
	"runtime"
	"strings"
	"testing"
	"time"

	"cfob/testbed/harness"
)

// pgScript runs scripts/cf with the plugin under test and the state in
// state, in the directory dir. The first run builds the playground.
type pgScript struct {
	dir, state string
}

func newPgScript(t *testing.T) pgScript {
	return pgScript{dir: t.TempDir(), state: filepath.Join(t.TempDir(), "state.json")}
}

func (p pgScript) run(t *testing.T, stdin string, env map[string]string, words ...string) harness.Result {
	t.Helper()
	_, here, _, _ := runtime.Caller(0)
	script := filepath.Join(filepath.Dir(here), "..", "..", "scripts", "cf")
	ctx, cancel := context.WithTimeout(context.Background(), 5*time.Minute)
	defer cancel()
	cmd := exec.CommandContext(ctx, script, words...)
	cmd.Dir = p.dir
	cmd.Env = []string{"TZ=UTC", "CFOB_PLUGIN=" + harness.Plugin(), "CFOB_PLAYGROUND_STATE=" + p.state}
	for _, name := range []string{"PATH", "HOME", "GOCACHE", "GOPATH", "GOMODCACHE", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"} {
		if v, ok := os.LookupEnv(name); ok {
			cmd.Env = append(cmd.Env, name+"="+v)
		}
	}
	for k, v := range env {
		cmd.Env = append(cmd.Env, k+"="+v)
	}
	cmd.Stdin = strings.NewReader(stdin)
	var stdout, stderr bytes.Buffer
	cmd.Stdout, cmd.Stderr = &stdout, &stderr
	err := cmd.Run()
	res := harness.Result{Stdout: stdout.String(), Stderr: stderr.String()}
	var exit *exec.ExitError
	switch {
	case ctx.Err() != nil:
		t.Fatalf("scripts/cf %v did not end\nstdout:\n%s\nstderr:\n%s", words, res.Stdout, res.Stderr)
	case errors.As(err, &exit):
		res.Code = exit.ExitCode()
	case err != nil:
		t.Fatalf("scripts/cf %v: %v", words, err)
	}
	return res
}

// ok runs a command that must succeed and returns its standard output.
func (p pgScript) ok(t *testing.T, stdin string, words ...string) string {
	t.Helper()
	res := p.run(t, stdin, nil, words...)
	if res.Code != 0 {
		t.Fatalf("scripts/cf %v: status %d\nstdout:\n%s\nstderr:\n%s", words, res.Code, res.Stdout, res.Stderr)
	}
	return res.Stdout
}

var pgSessionID = regexp.MustCompile(`\| id +\| ([0-9a-f-]{36}) +\|`)

func TestPlaygroundKeepsItsStateBetweenCommands(t *testing.T) {
	p := newPgScript(t)
	p.ok(t, "", "--reset")

	// Today's events end at the present: from the day before, the session
	// holds enough to download also just after midnight.
	created := p.ok(t, "", "ob", "session", "create", "-s", time.Now().UTC().AddDate(0, 0, -1).Format("2006-01-02"))
	m := pgSessionID.FindStringSubmatch(created)
	if m == nil {
		t.Fatalf("no session id in:\n%s", created)
	}
	id := m[1]
	if list := p.ok(t, "", "ob", "session", "list"); !strings.Contains(list, id) {
		t.Fatalf("session list without %s:\n%s", id, list)
	}
	if shown := p.ok(t, "", "ob", "session", "show", id); !strings.Contains(shown, id) {
		t.Fatalf("session show:\n%s", shown)
	}

	// A relative output path lands in the caller's directory; the same
	// session gives the same events every time.
	for _, name := range []string{"events.json", "again.json"} {
		if out := p.ok(t, "", "ob", "download", id, "-o", name); !strings.HasSuffix(out, "Download Successfully\n") {
			t.Fatalf("download into %s:\n%s", name, out)
		}
	}
	first, err1 := os.ReadFile(filepath.Join(p.dir, "events.json"))
	again, err2 := os.ReadFile(filepath.Join(p.dir, "again.json"))
	if err1 != nil || err2 != nil {
		t.Fatalf("downloaded files: %v, %v", err1, err2)
	}
	var events []map[string]any
	if err := json.Unmarshal(first, &events); err != nil || len(first) < 500<<10 || !bytes.Equal(first, again) {
		t.Fatalf("download: %d bytes, %d events (%v), same again %v", len(first), len(events), err, bytes.Equal(first, again))
	}
	if events[0]["typeURI"] == nil || events[0]["initiator"] == nil || events[0]["eventTime"] == nil {
		t.Fatalf("an event without the audit members: %v", events[0])
	}

	if out := p.ok(t, "y\n", "ob", "session", "delete", id); !strings.Contains(out, "has been deleted successfully") {
		t.Fatalf("session delete:\n%s", out)
	}
	res := p.run(t, "", nil, "ob", "session", "show", id)
	if res.Code != 1 || res.Stderr != "Failed: Not Found\n" {
		t.Fatalf("show after delete: %+v", res)
	}
}

// Commands run at the same time from several terminals take turns on the
// state: a session created during a download survives it, and two creates
// give two sessions with their own ids.
func TestPlaygroundCommandsAtOnceKeepEveryChange(t *testing.T) {
	p := newPgScript(t)
	p.ok(t, "", "--reset")
	existing := pgSessionID.FindStringSubmatch(p.ok(t, "", "ob", "session", "create"))
	if existing == nil {
		t.Fatal("no session to download")
	}
	// Each command's result comes back to the test's goroutine, which alone may fail it.
	results := make(chan harness.Result, 3)
	run := func(words ...string) {
		go func() { results <- p.run(t, "", nil, words...) }()
	}
	run("ob", "download", existing[1], "-o", "events.json")
	run("ob", "session", "create")
	run("ob", "session", "create")
	var ids []string
	for i := 0; i < 3; i++ {
		r := <-results
		if r.Code != 0 {
			t.Fatalf("a command failed: %+v", r)
		}
		if m := pgSessionID.FindStringSubmatch(r.Stdout); m != nil {
			ids = append(ids, m[1])
		}
	}
	if len(ids) != 2 || ids[0] == ids[1] {
		t.Fatalf("two creates gave the ids %v", ids)
	}
	list := p.ok(t, "", "ob", "session", "list")
	for _, id := range append(ids, existing[1]) {
		if !strings.Contains(list, id) {
			t.Fatalf("session list without %s:\n%s", id, list)
		}
	}
}

var pgStatusRow = regexp.MustCompile(`(?m)^\| (\d{4}-\d\d-\d\d) +\| (\d+) +\| (\d+) +\|`)

// status runs "ob status" from start to today: date -> "count size".
func (p pgScript) status(t *testing.T, start string) map[string]string {
	t.Helper()
	rows := map[string]string{}
	for _, m := range pgStatusRow.FindAllStringSubmatch(p.ok(t, "", "ob", "status", "-s", start), -1) {
		rows[m[1]] = m[2] + " " + m[3]
	}
	return rows
}

// The demo's numbers add up: deleted days are gone from the status, and a
// day's size there is the size of a session of that day alone.
func TestPlaygroundDeletedDaysAreGoneAndADayHasOneSize(t *testing.T) {
	p := newPgScript(t)
	p.ok(t, "", "--reset")
	now := time.Now().UTC()
	day, cut, today := now.AddDate(0, 0, -2).Format("2006-01-02"), now.AddDate(0, 0, -1).Format("2006-01-02"), now.Format("2006-01-02")
	before := p.status(t, day)
	if len(before) != 3 {
		t.Fatalf("status from %s: %v", day, before)
	}

	m := pgSessionID.FindStringSubmatch(p.ok(t, "", "ob", "session", "create", "-s", day, "-e", day))
	if m == nil {
		t.Fatal("no session id")
	}
	p.ok(t, "", "ob", "download", m[1], "-o", "day.json")
	data, err := os.ReadFile(filepath.Join(p.dir, "day.json"))
	var events []json.RawMessage
	if err != nil || json.Unmarshal(data, &events) != nil || fmt.Sprint(len(events), len(data)) != before[day] {
		t.Fatalf("the session of %s: %d events in %d bytes (%v); its status row: %s", day, len(events), len(data), err, before[day])
	}

	var deleted int
	for _, d := range []string{cut, today} {
		var count int
		fmt.Sscan(before[d], &count)
		deleted += count
	}
	if out := p.ok(t, "y\n", "ob", "delete", "-s", cut, "-e", today); !strings.Contains(out, fmt.Sprintf(`"deleted": %d,`, deleted)) {
		t.Fatalf("delete, with %d events in the status:\n%s", deleted, out)
	}
	if after := p.status(t, day); after[day] != before[day] || after[cut] != "0 0" || after[today] != "0 0" {
		t.Fatalf("status after the delete: %v, before: %v", after, before)
	}
}

func TestPlaygroundReset(t *testing.T) {
	p := newPgScript(t)
	p.ok(t, "", "--reset")
	p.ok(t, "", "ob", "option", "-r", "77")
	if out := p.ok(t, "", "ob", "option"); !strings.Contains(out, "| 77 ") {
		t.Fatalf("retention not kept:\n%s", out)
	}
	// Reset and a command in one call: the command sees the sample data.
	if out := p.ok(t, "", "--reset", "ob", "option"); strings.Contains(out, "| 77 ") || !strings.Contains(out, "| 30 ") {
		t.Fatalf("after reset:\n%s", out)
	}
	if _, err := os.Stat(p.state); err != nil {
		t.Fatalf("no state after a command: %v", err)
	}
	if res := p.run(t, "", nil, "--reset"); res.Code != 0 || !strings.Contains(res.Stderr, "afresh") {
		t.Fatalf("reset alone: %+v", res)
	}
	if _, err := os.Stat(p.state); !os.IsNotExist(err) {
		t.Fatalf("state left after reset: %v", err)
	}
}

// A relative path names a file of the caller's directory, not of the
// repository.
func TestScriptsCfRunsInTheCallersDirectory(t *testing.T) {
	p := newPgScript(t)
	if err := os.WriteFile(filepath.Join(p.dir, "good.yaml"), []byte(provYAML), 0o644); err != nil {
		t.Fatal(err)
	}
	res := p.run(t, "", map[string]string{"OB_API_VERSION": "v2"}, "ob", "profile", "validate", "-f", "good.yaml")
	if res.Code != 0 || res.Stdout != "OK\nValidation passed to: good.json\n" {
		t.Fatalf("validate: %+v", res)
	}
	if got, err := os.ReadFile(filepath.Join(p.dir, "good.json")); err != nil || string(got) != provJSON {
		t.Fatalf("good.json: %q (%v)", got, err)
	}
}

// start starts scripts/cf with its standard output on a pipe that the test
// reads when it wants to.
func (p pgScript) start(t *testing.T, words ...string) (*exec.Cmd, io.ReadCloser) {
	t.Helper()
	_, here, _, _ := runtime.Caller(0)
	cmd := exec.Command(filepath.Join(filepath.Dir(here), "..", "..", "scripts", "cf"), words...)
	cmd.Dir = p.dir
	cmd.Env = append(os.Environ(), "TZ=UTC", "CFOB_PLUGIN="+harness.Plugin(), "CFOB_PLAYGROUND_STATE="+p.state)
	out, err := cmd.StdoutPipe()
	if err != nil {
		t.Fatal(err)
	}
	if err := cmd.Start(); err != nil {
		t.Fatal(err)
	}
	t.Cleanup(func() { cmd.Process.Kill(); cmd.Wait() })
	return cmd, out
}

// A download stalled on its reader (a pipe into a pager) holds up no other
// command: a list runs to completion meanwhile, and a reset made meanwhile
// stays in effect after the download has ended.
func TestPlaygroundAnswersWhileADownloadStalls(t *testing.T) {
	p := newPgScript(t)
	p.ok(t, "", "--reset")
	m := pgSessionID.FindStringSubmatch(p.ok(t, "", "ob", "session", "create", "-s", time.Now().UTC().AddDate(0, 0, -3).Format("2006-01-02")))
	if m == nil {
		t.Fatal("no session id")
	}
	id := m[1]
	download, out := p.start(t, "ob", "download", id)
	// The first bytes arrive; then nobody reads, and the pipe fills up.
	head := make([]byte, 2)
	if _, err := io.ReadFull(out, head); err != nil || string(head) != "[\n" {
		t.Fatalf("download: %q %v", head, err)
	}

	listed := make(chan harness.Result, 1)
	go func() { listed <- p.run(t, "", nil, "ob", "session", "list") }()
	select {
	case res := <-listed:
		if res.Code != 0 || !strings.Contains(res.Stdout, id) {
			t.Fatalf("session list during the download: %+v", res)
		}
	case <-time.After(30 * time.Second):
		t.Fatal("session list waits for the stalled download")
	}
	p.ok(t, "", "--reset")

	rest, err := io.ReadAll(out)
	if err := download.Wait(); err != nil {
		t.Fatalf("download: %v", err)
	}
	data := append(head, strings.TrimSuffix(string(rest), "Download Successfully\n")...)
	if err != nil || !json.Valid(data) || len(data) < 1<<20 {
		t.Fatalf("download: %d bytes, valid %v (%v)", len(data), json.Valid(data), err)
	}
	if list := p.ok(t, "", "ob", "session", "list"); strings.Contains(list, id) || strings.Count(list, "space-guid-1") != 3 {
		t.Fatalf("after the reset and the download's end:\n%s", list)
	}
}

// A state that is a symbolic link stays one: changes and a reset go to the
// file it names.
func TestPlaygroundStateThroughALink(t *testing.T) {
	p := newPgScript(t)
	real := filepath.Join(t.TempDir(), "kept", "state.json")
	if err := os.Symlink(real, p.state); err != nil {
		t.Fatal(err)
	}
	isLink := func(when string) {
		t.Helper()
		if info, err := os.Lstat(p.state); err != nil || info.Mode()&os.ModeSymlink == 0 {
			t.Fatalf("%s, the state is no longer a link: %v %v", when, info, err)
		}
	}
	p.ok(t, "", "ob", "option", "-r", "77")
	isLink("after a change")
	if b, err := os.ReadFile(real); err != nil || !strings.Contains(string(b), `"space-guid-1": 77`) {
		t.Fatalf("the file it names: %.300s (%v)", b, err)
	}
	p.ok(t, "", "--reset")
	isLink("after a reset")
	if out := p.ok(t, "", "ob", "option"); !strings.Contains(out, "| 30 ") {
		t.Fatalf("after the reset:\n%s", out)
	}
}

// The sample profile that the README shows is valid, and its JSON form is
// the one validate writes.
func TestSampleProfileIsValid(t *testing.T) {
	p := newPgScript(t)
	_, here, _, _ := runtime.Caller(0)
	examples := filepath.Join(filepath.Dir(here), "..", "..", "examples")
	for _, name := range []string{"profile.yaml", "profile.json"} {
		b, err := os.ReadFile(filepath.Join(examples, name))
		if err != nil {
			t.Fatal(err)
		}
		if err := os.WriteFile(filepath.Join(p.dir, "sample-"+name), b, 0o644); err != nil {
			t.Fatal(err)
		}
	}
	v2 := map[string]string{"OB_API_VERSION": "v2"}
	if res := p.run(t, "", v2, "ob", "profile", "validate", "-f", "sample-profile.json"); res.Code != 0 || res.Stdout != "OK\nValidatiton passed!\n" {
		t.Fatalf("validate the JSON form: %+v", res)
	}
	want, _ := os.ReadFile(filepath.Join(p.dir, "sample-profile.json"))
	if res := p.run(t, "", v2, "ob", "profile", "validate", "-f", "sample-profile.yaml"); res.Code != 0 || res.Stdout != "OK\nValidation passed to: sample-profile.json\n" {
		t.Fatalf("validate the YAML form: %+v", res)
	}
	if got, _ := os.ReadFile(filepath.Join(p.dir, "sample-profile.json")); !bytes.Equal(got, want) {
		t.Fatalf("examples/profile.json is not what validate writes from examples/profile.yaml:\n%s", got)
	}
}
