// JSON answers cut short in each way the transport sees (Content-Length,
// chunks, TLS close_notify, gzip): the command fails in the request failure
// form instead of printing a table from what arrived. A list, a long member
// and a version-2 object stand for every command; the handler tests cut each
// command's answer.
package e2e

import (
	"strings"
	"testing"

	"cfob/testbed/harness"
	"cfob/testbed/service"
)

func TestCutJSONAnswersAreFailures(t *testing.T) {
	sessions := `{"SessionStatus":[` + strings.Repeat(`{"id":"s-1","space":"sp","username":"u","create-time":"c","access-time":"a"},`, 3) +
		`{"id":"s-4"}]}`
	session := `{"id":"s-1","status":"active","events":1234567,"range":{"start":"x"},"note":"` + strings.Repeat("n", 400) + `"}`
	commands := []struct {
		name, method, path, body string
		args                     []string
		env                      map[string]string
	}{
		{"session list", "GET", "/v3/sessions", sessions, []string{"session", "list"}, nil},
		{"session show", "GET", "/v3/sessions/s-1", session, []string{"session", "show", "s-1"}, nil},
		{"profile show", "GET", "/v2/access/p-1", `{"id":"p-1","name":"n","request_host":"h","upstream_url":"u","created_at":1500000000000}`,
			[]string{"profile", "show", "p-1"}, map[string]string{"OB_API_VERSION": "v2"}},
	}
	cuts := []struct {
		name string
		cut  service.Cut
	}{
		{"before its Content-Length", service.CutBeforeLength},
		{"chunked without the last chunk", service.CutChunked},
		{"without close_notify", service.CutNoCloseNotify},
		{"gzip cut short", service.CutGzip},
	}
	for _, cmd := range commands {
		for _, c := range cuts {
			t.Run(cmd.name+"/"+c.name, func(t *testing.T) {
				bed := harness.New(t)
				bed.Service.Handle(cmd.method, cmd.path, service.CutJSON(cmd.body, len(cmd.body)*2/3, c.cut))
				res := bed.RunCmd(t, harness.Cmd{Args: cmd.args, Env: cmd.env})
				prefix := "Get https://" + harness.ServiceHost + cmd.path + ": "
				if res.Code != 1 || res.Stdout != "" || !strings.HasPrefix(res.Stderr, prefix) ||
					strings.Count(res.Stderr, "\n") != 1 {
					t.Fatalf("exit %d, stdout %q, stderr %q; want exit 1, nothing printed and %q...", res.Code, res.Stdout, res.Stderr, prefix)
				}
			})
		}
	}
}
