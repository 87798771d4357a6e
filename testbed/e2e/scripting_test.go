// What scripts use: OB_OUTPUT=json, and the request trace of CF_TRACE.
package e2e

import (
	"encoding/json"
	"os"
	"path/filepath"
	"strings"
	"testing"

	"cfob/testbed/harness"
)

func TestOutputJSON(t *testing.T) {
	t.Run("a session created, its id and size read by a JSON reader", func(t *testing.T) {
		bed := harness.New(t)
		bed.Service.Reply("POST", "/v3/sessions", 200,
			`{"id": "s-1", "size": 4082518, "events": 5636, "ratio": 0.25, "AtAccountLevel": false}`)
		res := bed.RunCmd(t, harness.Cmd{Args: []string{"session", "create"}, Env: map[string]string{"OB_OUTPUT": "json"}})
		harness.CheckResult(t, res, `{"id":"s-1","size":4082518,"events":5636,"ratio":0.25,"AtAccountLevel":false}`+"\n", "", 0)
		dec := json.NewDecoder(strings.NewReader(res.Stdout))
		dec.UseNumber()
		var session map[string]any
		if err := dec.Decode(&session); err != nil {
			t.Fatalf("not JSON: %v\n%s", err, res.Stdout)
		}
		if session["id"] != "s-1" || session["size"] != json.Number("4082518") {
			t.Fatalf("id %v size %v", session["id"], session["size"])
		}
	})

	t.Run("a list of days, and an empty one", func(t *testing.T) {
		for _, c := range []struct{ answer, out string }{
			{`{"LogStatus":[{"Date":"2026-12-17","Count":5981,"Size":4082518},{"Date":"2026-12-16","Count":0,"Size":0.5}]}`,
				"[\n" + `{"Date":"2026-12-17","Count":5981,"Size":4082518}` + ",\n" + `{"Date":"2026-12-16","Count":0,"Size":0.5}` + "\n]\n"},
			{`{"LogStatus":[]}`, "[]\n"},
		} {
			bed := harness.New(t)
			bed.Service.Reply("GET", "/v3/events", 200, c.answer)
			res := bed.RunCmd(t, harness.Cmd{Args: []string{"status", "-s", "2026-12-16", "-e", "2026-12-17"},
				Env: map[string]string{"OB_OUTPUT": "json"}})
			harness.CheckResult(t, res, c.out, "", 0)
			var days []map[string]any
			if err := json.Unmarshal([]byte(res.Stdout), &days); err != nil {
				t.Fatalf("not a JSON array: %v\n%s", err, res.Stdout)
			}
		}
	})

	t.Run("table and empty are today's output", func(t *testing.T) {
		for _, value := range []string{"table", ""} {
			bed := harness.New(t)
			bed.Service.Reply("GET", "/v3/sessions", 200, `{"SessionStatus":[]}`)
			res := bed.RunCmd(t, harness.Cmd{Args: []string{"session", "list"}, Env: map[string]string{"OB_OUTPUT": value}})
			harness.CheckResult(t, res, harness.BoxTable([]string{"Id", "Space", "Username", "Create-time", "Access-time"}), "", 0)
		}
	})

	t.Run("another value fails before any request, translated", func(t *testing.T) {
		bed := harness.New(t)
		res := bed.RunCmd(t, harness.Cmd{Args: []string{"session", "list"}, Env: map[string]string{"OB_OUTPUT": "yaml"}})
		harness.CheckResult(t, res, "", "OB_OUTPUT=yaml is not an output format; use json, or table (the default).\n", 1)
		res = bed.RunCmd(t, harness.Cmd{Args: []string{"session", "list"},
			Env: map[string]string{"OB_OUTPUT": "yaml", "LANG": "de_DE.UTF-8"}})
		harness.CheckResult(t, res, "", "OB_OUTPUT=yaml ist kein Ausgabeformat; verwenden Sie json oder table (die Voreinstellung).\n", 1)
		harness.CheckRequests(t, bed)
	})
}

func TestTrace(t *testing.T) {
	admin := harness.AdminToken()
	// The service's answer repeats the secrets, so that the trace must hide
	// them wherever they stand.
	answer := `{"message":"no such service","token":"bearer test-token","admin":"` + admin + `","proxy":"proxy-secret"}`
	run := func(t *testing.T, trace string) (*harness.Bed, harness.Result) {
		bed := harness.New(t)
		bed.Service.Reply("GET", "/v3/tokens", 400, answer, "Content-Type", "application/json")
		proxy := strings.Replace(bed.Proxy.URL(), "http://", "http://trace-user:proxy-secret@", 1)
		res := bed.RunCmd(t, harness.Cmd{Args: []string{"token", "list"}, Env: map[string]string{
			"CF_TRACE": trace, "OB_ADMIN_TOKEN": admin, "OB_SERVICE_NAME": "svc-a", "HTTPS_PROXY": proxy}})
		return bed, res
	}
	checkTrace := func(t *testing.T, trace string) {
		t.Helper()
		for _, want := range []string{
			"REQUEST: [",
			"GET /v3/tokens HTTP/1.1\nHost: " + harness.ServiceHost + "\n",
			"X-Auth-Token: [PRIVATE DATA HIDDEN]\n",
			"X-Auth-Service: svc-a\n",
			"RESPONSE: [",
			"HTTP/1.1 400 Bad Request\n",
			"Content-Type: application/json\n",
			`{"message":"no such service","token":"[PRIVATE DATA HIDDEN]","admin":"[PRIVATE DATA HIDDEN]","proxy":"[PRIVATE DATA HIDDEN]"}`,
		} {
			if !strings.Contains(trace, want) {
				t.Errorf("trace lacks %q:\n%s", want, trace)
			}
		}
	}
	checkHidden := func(t *testing.T, texts ...string) {
		t.Helper()
		for _, text := range texts {
			for _, secret := range []string{"test-token", admin, "proxy-secret"} {
				if strings.Contains(text, secret) {
					t.Errorf("%q shows in:\n%s", secret, text)
				}
			}
		}
	}

	t.Run("true: on standard error, before the failure", func(t *testing.T) {
		for _, value := range []string{"true", "TRUE", "True"} {
			_, res := run(t, value)
			if res.Code != 1 || res.Stdout != "" || !strings.HasSuffix(res.Stderr, "\n\nFailed: Bad Request\n") {
				t.Fatalf("got %+v", res)
			}
			checkTrace(t, res.Stderr)
			checkHidden(t, res.Stdout, res.Stderr)
		}
	})

	t.Run("a path: appended to a file for its owner alone", func(t *testing.T) {
		bed, res := run(t, "trace.log")
		harness.CheckResult(t, res, "", "Failed: Bad Request\n", 1)
		path := filepath.Join(bed.Dir, "trace.log")
		info, err := os.Stat(path)
		if err != nil || info.Mode().Perm() != 0o600 {
			t.Fatalf("trace file %v, %v", info, err)
		}
		first, _ := os.ReadFile(path)
		checkTrace(t, string(first))
		checkHidden(t, string(first))
		bed.Service.Reply("GET", "/v3/sessions", 200, `{"SessionStatus":[]}`)
		res = bed.RunCmd(t, harness.Cmd{Args: []string{"session", "list"}, Env: map[string]string{"CF_TRACE": "trace.log"}})
		both, _ := os.ReadFile(path)
		if !strings.HasPrefix(string(both), string(first)) || !strings.Contains(string(both[len(first):]), "GET /v3/sessions HTTP/1.1") {
			t.Fatalf("second run not appended:\n%s", both)
		}
	})

	t.Run("a file that cannot be opened: a warning, and the command goes on", func(t *testing.T) {
		_, res := run(t, "no/such/folder/trace.log")
		harness.CheckResult(t, res, "",
			"CF_TRACE: no/such/folder/trace.log could not be opened for writing; no trace is written.\nFailed: Bad Request\n", 1)
	})

	t.Run("false or unset: no trace", func(t *testing.T) {
		for _, value := range []string{"false", "FALSE", ""} {
			_, res := run(t, value)
			harness.CheckResult(t, res, "", "Failed: Bad Request\n", 1)
		}
	})
}
