// What scripts use: OB_OUTPUT=json, and the request trace of CF_TRACE.
package e2e

import (
	"encoding/json"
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
		if reqs := bed.Service.Requests(); len(reqs) != 0 {
			t.Fatalf("requests sent: %+v", reqs)
		}
	})
}
