// JSON answers cut short: every command that shows an answer fails in the
// request failure form instead of printing a table from what arrived.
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
	days := `{"LogStatus":[` + strings.Repeat(`{"Date":"2024-01-01","Count":3,"Size":100,"Searchable":"yes"},`, 3) + `{"Date":"x"}]}`
	session := `{"id":"s-1","status":"active","events":1234567,"range":{"start":"x"},"note":"` + strings.Repeat("n", 400) + `"}`
	commands := []struct {
		name, method, path, body string
		args                     []string
		env                      map[string]string
	}{
		{"session list", "GET", "/v3/sessions", sessions, []string{"session", "list"}, nil},
		{"session show", "GET", "/v3/sessions/s-1", session, []string{"session", "show", "s-1"}, nil},
		{"status", "GET", "/v3/events", days, []string{"status"}, nil},
		{"option", "GET", "/v3/events/retention", `{"LogStatus":[{"SpaceId":"sp","retention":30},{"SpaceId":"sq","retention":31}]}`,
			[]string{"option"}, nil},
		{"token list", "GET", "/v3/tokens", `{"tokens":[{"id":"t-1","value":"v"},{"id":"t-2","value":"w"}]}`,
			[]string{"token", "list"}, map[string]string{"OB_ADMIN_TOKEN": harness.AdminToken(), "OB_SERVICE_NAME": "svc"}},
		{"profile list", "GET", "/v2/access", `{"data":[{"id":"p-1","name":"n","request_host":"h","upstream_url":"u","created_at":1500000000000},{"id":"p-2"}]}`,
			[]string{"profile", "list"}, map[string]string{"OB_API_VERSION": "v2"}},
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
				prefix := "Get https://" + evServiceHost + cmd.path + ": "
				if res.Code != 1 || res.Stdout != "" || !strings.HasPrefix(res.Stderr, prefix) ||
					strings.Count(res.Stderr, "\n") != 1 {
					t.Fatalf("exit %d, stdout %q, stderr %q; want exit 1, nothing printed and %q...", res.Code, res.Stdout, res.Stderr, prefix)
				}
			})
		}
	}
}
