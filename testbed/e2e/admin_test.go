// The administrator commands: register, token create/list/delete and the
// version-3 trail, with the service named by OB_SERVICE_NAME.
package e2e

import (
	"strings"
	"testing"

	"cfob/testbed/harness"
)

func adminEnv(extra ...string) map[string]string {
	env := map[string]string{"OB_ADMIN_TOKEN": harness.AdminToken(), "OB_SERVICE_NAME": "audit-svc"}
	for i := 0; i+1 < len(extra); i += 2 {
		env[extra[i]] = extra[i+1]
	}
	return env
}

// admSent is a request of an administrator command: the service it names
// comes first.
func admSent(target, body string) harness.Request {
	return harness.Sent(target, body, "X-Auth-Service: audit-svc")
}

func TestRegister(t *testing.T) {
	cases := []struct {
		name, answer string
		status       int
		out, err     string
		code         int
	}{
		{"object", `{"a":1,"b":[]}`, 200, "Success\n{\n  \"a\": 1,\n  \"b\": []\n}\n", "", 0},
		{"nested, order and text kept, trailing line break", " {\"z\": {\"k\" : \"v\\u0026\"}, \"a\":[1.50,true,null]}\n", 200,
			"Success\n{\n  \"z\": {\n    \"k\": \"v\\u0026\"\n  },\n  \"a\": [\n    1.50,\n    true,\n    null\n  ]\n}\n\n", "", 0},
		{"empty answer", "", 200, "Success\n\n", "", 0},
		{"not JSON", "registered", 200, "Success\n\n", "", 0},
		{"bad request hides the body", `{"error":"secret detail"}`, 400, "", "Failed: Bad Request\n", 1},
		{"created is not ok", `{}`, 201, "", "Failed: Created\n", 1},
	}
	for _, c := range cases {
		t.Run(c.name, func(t *testing.T) {
			bed := harness.New(t)
			file := bed.File(t, "reg.json", "{\"name\": \"audit-svc\"}\n")
			bed.Service.Reply("POST", "/v3/registration", c.status, c.answer)
			res := bed.RunCmd(t, harness.Cmd{Args: []string{"register", "-f", file}, Env: adminEnv()})
			if res.Code != c.code || res.Stdout != c.out || res.Stderr != c.err {
				t.Fatalf("got %+v\nwant stdout %q stderr %q", res, c.out, c.err)
			}
			harness.CheckRequests(t, bed, admSent("POST /v3/registration", "{\"name\": \"audit-svc\"}\n"))
		})
	}
}

func TestAdminCommandErrorsComeFirstAndInOrder(t *testing.T) {
	noName := map[string]string{"OB_ADMIN_TOKEN": harness.AdminToken()}
	const nameErr = "CommandError: You must provide an Upstream Service name via env[OB_SERVICE_NAME]\n"
	cases := []struct {
		name string
		args []string
		env  map[string]string
		err  string
	}{
		{"register without name or file", []string{"register"}, noName, nameErr},
		{"register with empty name", []string{"register", "-f", "x.json"}, adminEnv("OB_SERVICE_NAME", ""), nameErr},
		{"register without file", []string{"register"}, adminEnv(), "CommandError: You must provide service registration file.\n"},
		{"register with a missing file", []string{"register", "-f", "missing/reg.json"}, adminEnv(), "Parsing your registration file (missing/reg.json) error\n"},
		{"token create without name", []string{"token", "create"}, noName, nameErr},
		{"token list without name", []string{"token", "list"}, noName, nameErr},
		{"token delete without name or id", []string{"token", "delete"}, noName, nameErr},
		{"token delete without id", []string{"token", "delete"}, adminEnv(), "CommandError: You must specify token Id.\n"},
		{"trail without name or flags", []string{"trail"}, noName, nameErr},
		{"trail without type", []string{"trail", "-f", "e.json"}, adminEnv(), "CommandError: You must provide events format.\n"},
		{"trail with a wrong type before the file", []string{"trail", "-t", "json"}, adminEnv(), "CommandError: Wrong events format, you must specify cadf or kong format.\n"},
		{"trail without file", []string{"trail", "-t", "Kong"}, adminEnv(), "CommandError: You must provide service events file.\n"},
		{"trail with a missing file", []string{"trail", "-t", "cadf", "-f", "none.json"}, adminEnv(), "Parsing your log events file (none.json) error\n"},
	}
	for _, c := range cases {
		t.Run(c.name, func(t *testing.T) {
			bed := harness.New(t)
			res := bed.RunCmd(t, harness.Cmd{Args: c.args, Env: c.env})
			if res.Code != 1 || res.Stdout != "" || res.Stderr != c.err {
				t.Fatalf("got %+v, want stderr %q", res, c.err)
			}
			harness.CheckRequests(t, bed)
		})
	}
}

func TestTokens(t *testing.T) {
	cases := []struct {
		name         string
		args         []string
		method, path string
		status       int
		answer       string
		out, err     string
	}{
		{"create shows every member", []string{"token", "create"}, "POST", "/v3/tokens", 201,
			`{"token":{"value":"abc","id":"t1","meta":{"b":null,"a":[1,"x"]},"n":null,"count":2500000,"ok":true},"other":1}`,
			harness.BoxTable([]string{"Name", "Value"}, [][]string{{"count", "2.5e+06"}, {"id", "t1"}, {"meta", "map[a:[1 x] b:<nil>]"}, {"n", ""}, {"ok", "true"}, {"value", "abc"}}...), ""},
		{"create without token object", []string{"token", "create"}, "POST", "/v3/tokens", 201, `{"id":"x"}`,
			harness.BoxTable([]string{"Name", "Value"}), ""},
		{"list", []string{"token", "list"}, "GET", "/v3/tokens", 200,
			`{"tokens":[{"id":"t1","value":"v1","x":1},{"id":"t2","value":"a-much-longer-value"},{"value":"no id"},"junk"]}`,
			harness.BoxTable([]string{"Id", "Value"}, [][]string{{"t1", "v1"}, {"t2", "a-much-longer-value"}, {"", "no id"}, {"", ""}}...), ""},
		{"list empty", []string{"token", "list"}, "GET", "/v3/tokens", 200, `{"tokens":[]}`, harness.BoxTable([]string{"Id", "Value"}), ""},
		{"list unregistered status", []string{"token", "list"}, "GET", "/v3/tokens", 599, `oops`, "", "Failed: \n"},
		{"delete", []string{"token", "delete", "tok-1", "extra"}, "DELETE", "/v3/tokens/tok-1", 200, `whatever`, "Deleted successfully\n", ""},
		{"delete not found", []string{"token", "delete", "tok-1"}, "DELETE", "/v3/tokens/tok-1", 404, `gone`, "", "Failed: Not Found\n"},
	}
	for _, c := range cases {
		t.Run(c.name, func(t *testing.T) {
			bed := harness.New(t)
			bed.Service.Reply(c.method, c.path, c.status, c.answer)
			res := bed.RunCmd(t, harness.Cmd{Args: c.args, Env: adminEnv()})
			code := 0
			if c.err != "" {
				code = 1
			}
			if res.Code != code || res.Stdout != c.out || res.Stderr != c.err {
				t.Fatalf("got %+v\nwant stdout:\n%s\nstderr %q", res, c.out, c.err)
			}
			harness.CheckRequests(t, bed, admSent(c.method+" "+c.path, ""))
		})
	}
}

func TestTokensInGerman(t *testing.T) {
	bed := harness.New(t)
	bed.Service.Reply("GET", "/v3/tokens", 200, `{"tokens":[{"id":"t1","value":"v1"}]}`)
	res := bed.RunCmd(t, harness.Cmd{Args: []string{"token", "list"}, Env: adminEnv("LANG", "de_DE.UTF-8")})
	lines := strings.Split(res.Stdout, "\n")
	if res.Code != 0 || len(lines) != 6 || !strings.Contains(lines[3], "t1") || !strings.Contains(lines[3], "v1") {
		t.Fatalf("german token list: %+v", res)
	}
	if strings.Contains(lines[1], "| Id ") && strings.Contains(lines[1], "| Value ") {
		t.Fatalf("headers not translated: %q", lines[1])
	}
	harness.CheckRequests(t, bed, admSent("GET /v3/tokens", ""))
}

func TestTrailV3(t *testing.T) {
	const events = "[{\"action\":\"read\"}]\nnot even json"
	cases := []struct {
		name, typ, path string
		status          int
		out, err        string
	}{
		{"cadf", "cadf", "/v3/trail", 201, "Success\n", ""},
		{"CADF in capitals", "CADF", "/v3/trail", 201, "Success\n", ""},
		{"bad request", "kong", "/v3/kongtrail", 400, "", "Failed: Bad Request\n"},
		{"unregistered status", "cadf", "/v3/trail", 599, "", "Failed: \n"},
	}
	for _, c := range cases {
		t.Run(c.name, func(t *testing.T) {
			bed := harness.New(t)
			file := bed.File(t, "events.json", events)
			bed.Service.Reply("POST", c.path, c.status, "service detail")
			res := bed.RunCmd(t, harness.Cmd{Args: []string{"trail", "--type", c.typ, "--file", file}, Env: adminEnv()})
			code := 0
			if c.err != "" {
				code = 1
			}
			if res.Code != code || res.Stdout != c.out || res.Stderr != c.err {
				t.Fatalf("got %+v", res)
			}
			harness.CheckRequests(t, bed, admSent("POST "+c.path, events))
		})
	}
}
