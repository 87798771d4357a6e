// The provider commands of the version-2 set: profile validate, create,
// delete, list and show, setting create and trail send.
package e2e

import (
	"os"
	"path/filepath"
	"strings"
	"testing"

	"cfob/testbed/harness"
)

var provV2 = map[string]string{"OB_API_VERSION": "v2"}

func provRun(t *testing.T, bed *harness.Bed, env map[string]string, args ...string) harness.Result {
	t.Helper()
	all := map[string]string{}
	for k, v := range provV2 {
		all[k] = v
	}
	for k, v := range env {
		all[k] = v
	}
	return bed.RunCmd(t, harness.Cmd{Args: args, Env: all})
}

const provYAML = `service_name: audit-demo
space_name: dev
org_name: Corvane
service_provider_project_id: 0f8fad5b-d9cb-469f-a165-70867728950e
deploy_target: dev
deploy_region: eu-de
endpoints:
  - public_dns: audit.corvane.example
    target_urls:
      - url: https://backend.corvane.example/api?a=1&b=2
    rate_limit: {second: 0, minute: 60}
cadf_rules:
  - rule: create
    resource: widget
    value: "1"
    sample_uri: /widgets
    secrets: {}
`

const provJSON = `{
    "service_name": "audit-demo",
    "space_name": "dev",
    "org_name": "Corvane",
    "service_provider_project_id": "0f8fad5b-d9cb-469f-a165-70867728950e",
    "deploy_target": "dev",
    "deploy_region": "eu-de",
    "endpoints": [
        {
            "public_dns": "audit.corvane.example",
            "target_urls": [
                {
                    "url": "https://backend.corvane.example/api?a=1\u0026b=2"
                }
            ],
            "rate_limit": {
                "minute": 60
            }
        }
    ],
    "cadf_rules": [
        {
            "rule": "create",
            "resource": "widget",
            "value": "1",
            "secrets": {
                "request": {}
            },
            "sample_uri": "/widgets"
        }
    ]
}`

func provRequired(fields ...string) string {
	lines := make([]string, len(fields))
	for i, f := range fields {
		lines[i] = "Key: 'Profile." + f + "' Error:Field validation for '" + f + "' failed on the 'required' tag"
	}
	return strings.Join(lines, "\n") + "\n"
}

var provSeven = provRequired("Service_name", "Space_name", "Org_name", "Service_provider_project_id",
	"Deploy_target", "Deploy_region", "Endpoints")

func TestProfileValidate(t *testing.T) {
	cases := []struct {
		name    string
		files   map[string]string // written to the working dir first
		args    []string
		env     map[string]string
		out     string
		errText string
		code    int
		written map[string]string // files expected afterwards
	}{
		{name: "no dot", args: []string{"-f", "profile"},
			errText: "Error: (profile) is not a valid file name.\n", code: 1},
		{name: "dot directory", files: map[string]string{"profile.yaml": provYAML}, args: []string{"-f", "./profile.yaml"},
			errText: "Error: (./profile.yaml) is not a valid file name.\n", code: 1},
		{name: "two dots", args: []string{"--file", "my.profile.yaml"},
			errText: "Error: (my.profile.yaml) is not a valid file name.\n", code: 1},
		{name: "yaml writes json", files: map[string]string{"profile.YAML": provYAML}, args: []string{"-f", "profile.YAML"},
			out: "OK\nValidation passed to: profile.json\n", written: map[string]string{"profile.json": provJSON}},
		{name: "existing json is overwritten", files: map[string]string{"p.yaml": provYAML, "p.json": strings.Repeat("x", 5000)},
			args: []string{"-f", "p.yaml"},
			out:  "OK\nValidation passed to: p.json\n", written: map[string]string{"p.json": provJSON}},
		{name: "bare extension", files: map[string]string{".yaml": provYAML}, args: []string{"-f", ".yaml"},
			out: "OK\nValidation passed to: .json\n", written: map[string]string{".json": provJSON}},
		{name: "json is only checked", files: map[string]string{"p.json": provJSON}, args: []string{"-f", "p.json"},
			out: "OK\nValidatiton passed!\n", written: map[string]string{"p.json": provJSON}},
		{name: "german messages", files: map[string]string{"p.yaml": provYAML}, args: []string{"-f", "p.yaml"},
			env: map[string]string{"LANG": "de_DE.UTF-8"},
			out: "OK\nValidierung erfolgreich, gespeichert in: p.json\n", written: map[string]string{"p.json": provJSON}},
		{name: "yml is not read", files: map[string]string{"p.yml": provYAML}, args: []string{"-f", "p.yml"},
			errText: provSeven, code: 1},
		{name: "missing txt fails reading", args: []string{"-f", "p.txt"},
			errText: "open p.txt: No such file or directory\n", code: 1},
		{name: "empty yaml", files: map[string]string{"p.yaml": ""}, args: []string{"-f", "p.yaml"},
			errText: provSeven, code: 1, written: map[string]string{"p.json": ""}},
		{name: "empty json", files: map[string]string{"p.json": ""}, args: []string{"-f", "p.json"},
			errText: "json: parse error at line 1, column 1: syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal\n",
			code:    1},
		{name: "reading error names the line", files: map[string]string{"p.yaml": "endpoints:\n  - rate_limit:\n      second: -1\n"},
			args:    []string{"-f", "p.yaml"},
			errText: "yaml: line 3: \"endpoints[0].rate_limit.second\" must be a whole number from 0 to 4294967295, not \"-1\"\n", code: 1},
		{name: "every failing member", files: map[string]string{"p.yaml": strings.Replace(strings.Replace(provYAML,
			"deploy_target: dev", "deploy_target: Dev", 1), "https://backend", "//backend", 1)},
			args: []string{"-f", "p.yaml"},
			errText: "Key: 'Profile.Deploy_target' Error:Field validation for 'Deploy_target' failed on the 'eq|eq|eq' tag\n" +
				"Key: 'Profile.Endpoints[0].Target_urls[0].Url' Error:Field validation for 'Url' failed on the 'url' tag\n",
			code: 1},
		{name: "json written cannot be saved", files: map[string]string{"p.yaml": provYAML, "p.json/keep": ""},
			args: []string{"-f", "p.yaml"},
			out:  "OK\n", errText: "open p.json: Is a directory\n", code: 1},
	}
	for _, c := range cases {
		t.Run(c.name, func(t *testing.T) {
			bed := harness.New(t)
			for name, content := range c.files {
				bed.File(t, name, content)
			}
			res := provRun(t, bed, c.env, append([]string{"profile", "validate"}, c.args...)...)
			harness.CheckResult(t, res, c.out, c.errText, c.code)
			harness.CheckRequests(t, bed)
			for name, want := range c.written {
				p := filepath.Join(bed.Dir, name)
				got, err := os.ReadFile(p)
				if c.code != 0 && want == "" {
					if err == nil {
						t.Fatalf("%s written on failure", name)
					}
					continue
				}
				if err != nil || string(got) != want {
					t.Fatalf("%s = %q (%v), want %q", name, got, err, want)
				}
				if st, err := os.Stat(p); err != nil || st.Mode().Perm() != 0o644 {
					t.Fatalf("%s mode %v (%v), want 0644", name, st.Mode().Perm(), err)
				}
			}
		})
	}
}

// The three commands that send a file unchanged and expect 200.
func TestFileSendingCommands(t *testing.T) {
	commands := []struct {
		args    []string
		path    string
		fileErr string
	}{
		{[]string{"profile", "create"}, "/v2/access", "Parsing your profile file (%s) error"},
		{[]string{"setting", "create"}, "/v2/setting", "Parsing your settings file (%s) error"},
		{[]string{"trail", "send"}, "/v2/trail", "Parsing your log file (%s) error"},
	}
	const content = "service_name: x\n# not JSON at all \xff\n"
	for _, cmd := range commands {
		name := strings.Join(cmd.args, " ")
		t.Run(name+"/sent unchanged", func(t *testing.T) {
			bed := harness.New(t)
			file := bed.File(t, "in.yaml", content)
			bed.Service.Reply("POST", cmd.path, 200, `{"ignored":true}`)
			harness.CheckResult(t, provRun(t, bed, nil, append(cmd.args, "-f", file)...), "Success\n", "", 0)
			harness.CheckRequests(t, bed, harness.Sent("POST "+cmd.path, content))
		})
		t.Run(name+"/empty file", func(t *testing.T) {
			bed := harness.New(t)
			file := bed.File(t, "empty.json", "")
			bed.Service.Reply("POST", cmd.path, 200, "")
			harness.CheckResult(t, provRun(t, bed, nil, append(cmd.args, "--file", file)...), "Success\n", "", 0)
			harness.CheckRequests(t, bed, harness.Sent("POST "+cmd.path, ""))
		})
		t.Run(name+"/other status carries the body", func(t *testing.T) {
			bed := harness.New(t)
			file := bed.File(t, "in.json", "{}")
			bed.Service.Reply("POST", cmd.path, 201, "created\n  as {\"id\": 1}")
			harness.CheckResult(t, provRun(t, bed, nil, append(cmd.args, "-f", file)...), "",
				"Failed: created\n  as {\"id\": 1}\n", 1)
			harness.CheckRequests(t, bed, harness.Sent("POST "+cmd.path, "{}"))
		})
		t.Run(name+"/missing file", func(t *testing.T) {
			bed := harness.New(t)
			harness.CheckResult(t, provRun(t, bed, nil, append(cmd.args, "-f", "nowhere/in.json")...), "",
				strings.Replace(cmd.fileErr, "%s", "nowhere/in.json", 1)+"\n", 1)
			harness.CheckRequests(t, bed)
		})
	}
	t.Run("german failure", func(t *testing.T) {
		bed := harness.New(t)
		file := bed.File(t, "in.json", "{}")
		bed.Service.Reply("POST", "/v2/trail", 500, "")
		harness.CheckResult(t, provRun(t, bed, map[string]string{"LANG": "de_DE.UTF-8"}, "trail", "send", "-f", file),
			"", "Fehlgeschlagen: \n", 1)
		harness.CheckRequests(t, bed, harness.Sent("POST /v2/trail", "{}"))
	})
}

func TestProfileDelete(t *testing.T) {
	cases := []struct {
		name, answer string
		status       int
		out, errText string
		code         int
	}{
		{"deleted", "whatever", 200, "Deleted successfully\n", "", 0},
		{"not found", `{"error":"no such service"}`, 404, "", "Failed: {\"error\":\"no such service\"}\n", 1},
	}
	for _, c := range cases {
		t.Run(c.name, func(t *testing.T) {
			bed := harness.New(t)
			bed.Service.Reply("DELETE", "/v2/access/svc-1", c.status, c.answer)
			harness.CheckResult(t, provRun(t, bed, nil, "profile", "delete", "svc-1", "extra"), c.out, c.errText, c.code)
			harness.CheckRequests(t, bed, harness.Sent("DELETE /v2/access/svc-1", ""))
		})
	}
}

func TestProfileList(t *testing.T) {
	en := []string{"Id", "Name", "Request_host", "Upstream_url", "Created_at"}
	cases := []struct {
		name, answer string
		env          map[string]string
		out          string
	}{
		{"two registrations in order",
			`{"data":[{"id":"b2","name":"beta","request_host":"beta.example","upstream_url":"https://up/b","created_at":1500000000999},` +
				`{"id":"a1","name":"alpha","request_host":"alpha.example","upstream_url":"https://up/a","created_at":-1500,"extra":1}],"total":2}`,
			nil,
			harness.BoxTable(en,
				[]string{"b2", "beta", "beta.example", "https://up/b", "2017-07-14 02:40:00 +0000 UTC"},
				[]string{"a1", "alpha", "alpha.example", "https://up/a", "1969-12-31 23:59:59 +0000 UTC"})},
		{"odd entries give empty cells",
			`{"data":["text",{"id":7,"name":null,"created_at":"1"},{"id":"x","created_at":1e300}]}`,
			nil,
			harness.BoxTable(en, []string{"", "", "", "", ""}, []string{"", "", "", "", ""}, []string{"x", "", "", "", ""})},
		{"no data", `{"items":[]}`, nil, harness.BoxTable(en)},
		{"not JSON", `<html>`, nil, harness.BoxTable(en)},
		{"german headers",
			`{"data":[{"id":"a1","name":"alpha","request_host":"h","upstream_url":"u","created_at":0}]}`,
			map[string]string{"LANG": "de_DE.UTF-8", "TZ": "Europe/Berlin"},
			harness.BoxTable([]string{"ID", "Name", "Anforderungshost", "Upstream-URL", "Erstellt am"},
				[]string{"a1", "alpha", "h", "u", "1970-01-01 01:00:00 +0100 CET"})},
	}
	for _, c := range cases {
		t.Run(c.name, func(t *testing.T) {
			bed := harness.New(t)
			bed.Service.Reply("GET", "/v2/access", 200, c.answer)
			harness.CheckResult(t, provRun(t, bed, c.env, "profile", "list"), c.out, "", 0)
			harness.CheckRequests(t, bed, harness.Sent("GET /v2/access", ""))
		})
	}
	t.Run("failure carries the body", func(t *testing.T) {
		bed := harness.New(t)
		bed.Service.Reply("GET", "/v2/access", 500, "database down")
		harness.CheckResult(t, provRun(t, bed, nil, "profile", "list"), "", "Failed: database down\n", 1)
		harness.CheckRequests(t, bed, harness.Sent("GET /v2/access", ""))
	})
}

func TestProfileShow(t *testing.T) {
	cases := []struct {
		name, answer string
		env          map[string]string
		out          string
	}{
		{"registration",
			`{"id":"a1","name":"alpha","request_host":"alpha.example","upstream_url":"https://up/a","created_at":1500000000999}`,
			nil,
			harness.BoxTable([]string{"property", "value"},
				[]string{"Id", "a1"}, []string{"Name", "alpha"}, []string{"Request_host", "alpha.example"},
				[]string{"Upstream_url", "https://up/a"}, []string{"Created_at", "2017-07-14 02:40:00 +0000 UTC"})},
		{"missing and other kinds",
			`{"id":42,"request_host":null,"upstream_url":true}`,
			nil,
			harness.BoxTable([]string{"property", "value"},
				[]string{"Id", "42"}, []string{"Name", ""}, []string{"Request_host", ""},
				[]string{"Upstream_url", "true"}, []string{"Created_at", ""})},
		{"german property names",
			`{"id":"a1","name":"alpha","request_host":"h","upstream_url":"u","created_at":0}`,
			map[string]string{"LANG": "de_DE.UTF-8"},
			harness.BoxTable([]string{"property", "value"},
				[]string{"ID", "a1"}, []string{"Name", "alpha"}, []string{"Anforderungshost", "h"},
				[]string{"Upstream-URL", "u"}, []string{"Erstellt am", "1970-01-01 00:00:00 +0000 UTC"})},
	}
	for _, c := range cases {
		t.Run(c.name, func(t *testing.T) {
			bed := harness.New(t)
			bed.Service.Reply("GET", "/v2/access/a1", 200, c.answer)
			harness.CheckResult(t, provRun(t, bed, c.env, "profile", "show", "a1"), c.out, "", 0)
			harness.CheckRequests(t, bed, harness.Sent("GET /v2/access/a1", ""))
		})
	}
	t.Run("failure carries the body", func(t *testing.T) {
		bed := harness.New(t)
		bed.Service.Reply("GET", "/v2/access/nope", 404, "no such registration")
		harness.CheckResult(t, provRun(t, bed, nil, "profile", "show", "nope"), "", "Failed: no such registration\n", 1)
		harness.CheckRequests(t, bed, harness.Sent("GET /v2/access/nope", ""))
	})
}
