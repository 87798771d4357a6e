package host

import (
	"net"
	"net/rpc"
	"reflect"
	"testing"
)

// call dials a new connection per call, as the plugin does.
func call(t *testing.T, port, method string, arg, reply interface{}) error {
	t.Helper()
	c, err := rpc.Dial("tcp", "127.0.0.1:"+port)
	if err != nil {
		t.Fatal(err)
	}
	defer c.Close()
	return c.Call("CliRpcCmd."+method, arg, reply)
}

func TestServerAnswersFromStateAndRecords(t *testing.T) {
	s, err := Start(DefaultState())
	if err != nil {
		t.Fatal(err)
	}
	defer s.Close()

	var endpoint, token string
	var loggedIn, accepted bool
	var org Organization
	var space Space
	md := PluginMetadata{Name: "p", Version: VersionType{3, 1, 0},
		Commands: []Command{{Name: "ob", HelpText: "h", UsageDetails: Usage{Usage: "u"}}}}
	for _, c := range []struct {
		method     string
		arg, reply interface{}
	}{
		{"SetPluginMetadata", md, &accepted},
		{"ApiEndpoint", "", &endpoint},
		{"IsLoggedIn", "", &loggedIn},
		{"GetCurrentOrg", "", &org},
		{"GetCurrentSpace", "", &space},
		{"AccessToken", "", &token},
	} {
		if err := call(t, s.Port, c.method, c.arg, c.reply); err != nil {
			t.Fatalf("%s: %v", c.method, err)
		}
	}
	if !accepted || endpoint != "https://api.eu-de.corvane.example" || !loggedIn ||
		org.Guid != "org-guid-1" || org.QuotaDefinition.Name != "default" ||
		space.Guid != "space-guid-1" || token != "bearer test-token" {
		t.Errorf("answers: %v %q %v %+v %+v %q", accepted, endpoint, loggedIn, org, space, token)
	}
	want := []string{"CliRpcCmd.SetPluginMetadata", "CliRpcCmd.ApiEndpoint", "CliRpcCmd.IsLoggedIn",
		"CliRpcCmd.GetCurrentOrg", "CliRpcCmd.GetCurrentSpace", "CliRpcCmd.AccessToken"}
	if got := s.Calls(); !reflect.DeepEqual(got, want) {
		t.Errorf("calls %v", got)
	}
	if got, ok := s.Metadata(); !ok || !reflect.DeepEqual(got, md) {
		t.Errorf("metadata %+v %v", got, ok)
	}
	if s.Dials() != 6 {
		t.Errorf("dials %d", s.Dials())
	}

	st := DefaultState()
	st.TokenErr = "token expired"
	st.RejectMetadata = true
	s.SetState(st)
	if err := call(t, s.Port, "AccessToken", "", &token); err == nil || err.Error() != "token expired" {
		t.Errorf("token error %v", err)
	}
	if err := call(t, s.Port, "SetPluginMetadata", md, &accepted); err != nil || accepted {
		t.Errorf("rejected metadata: %v %v", accepted, err)
	}
}

func TestRawServerReplaysAnswer(t *testing.T) {
	answer, err := Answer("CliRpcCmd.ApiEndpoint", 0, "", "https://x.example")
	if err != nil {
		t.Fatal(err)
	}
	var got string
	raw, err := StartRaw(func(c net.Conn) {
		got, _ = ReadCall(c)
		c.Write(answer)
	})
	if err != nil {
		t.Fatal(err)
	}
	defer raw.Close()
	var endpoint string
	if err := call(t, raw.Port, "ApiEndpoint", "", &endpoint); err != nil || endpoint != "https://x.example" {
		t.Errorf("endpoint %q %v", endpoint, err)
	}
	if got != "CliRpcCmd.ApiEndpoint" {
		t.Errorf("call read as %q", got)
	}
}
