// Which service endpoint a host API endpoint leads to, observed as the host
// name the plugin asks the proxy for and sends in the request.
package e2e

import (
	"testing"

	"cfob/testbed/harness"
	"cfob/testbed/host"
)

func TestServiceEndpointFromTheTable(t *testing.T) {
	const def = "orbalog.eu-gb.corvane.example"
	cases := []struct {
		api, service string
	}{
		{"https://api.stage1.us-south.corvane.example", "orbalog.stage1.us-south.corvane.example"},
		{"https://api.stage1.ng.corvane.example", "orbalog.stage1.us-south.corvane.example"},
		{"https://api.stage1.eu-gb.corvane.example", "orbalog.stage1.eu-gb.corvane.example"},
		{"https://api.stage1.uk.corvane.example", "orbalog.stage1.eu-gb.corvane.example"},
		{"https://api.us-south.corvane.example", "orbalog.us-south.corvane.example"},
		{"https://api.ng.corvane.example", "orbalog.us-south.corvane.example"},
		{"https://api.eu-de.corvane.example", "orbalog.eu-de.corvane.example"},
		{"https://api.eu-de.corvane.example/", def},
		{"https://API.eu-de.corvane.example", def},
		{"http://api.eu-de.corvane.example", def},
		{" https://api.eu-de.corvane.example", def},
		{"", def},
		{"https://api.example.org", def},
	}
	for _, c := range cases {
		t.Run(c.api, func(t *testing.T) {
			bed := harness.New(t)
			st := host.DefaultState()
			st.APIEndpoint = c.api
			bed.Host.SetState(st)
			bed.Service.Reply("GET", "/v3/sessions", 200, `{"SessionStatus":[]}`)
			// A value the user set beforehand never reaches a handler.
			res := bed.RunCmd(t, harness.Cmd{Args: []string{"session", "list"},
				Env: map[string]string{"OB_ENDPOINT": "https://user.example"}})
			if res.Code != 0 {
				t.Fatalf("session list: %+v", res)
			}
			want := harness.Sent("GET /v3/sessions", "")
			want.Host = c.service
			harness.CheckRequests(t, bed, want)
			if targets := bed.Proxy.Targets(); len(targets) != 1 || targets[0] != c.service+":443" {
				t.Fatalf("proxy targets %v", targets)
			}
		})
	}
}
