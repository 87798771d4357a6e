// The plugin under the host stand-in: metadata, uninstall notice, login
// check, endpoint resolution, help pages, usage errors and exit statuses.
package e2e

import (
	"fmt"
	"net"
	"os"
	"strings"
	"testing"
	"time"

	"cfob/testbed/harness"
	"cfob/testbed/host"
)

// page lays out "name\tusage" rows the way the help pages align them.
func shPage(indent string, rows [][2]string) string {
	width := 0
	for _, r := range rows {
		if n := len(indent + r[0]); n > width {
			width = n
		}
	}
	var b strings.Builder
	for _, r := range rows {
		cell := indent + r[0]
		b.WriteString(cell + strings.Repeat(" ", width+2-len(cell)) + r[1] + "\n")
	}
	return b.String()
}

var shGlobalOptions = shPage("   ", [][2]string{{"--help, -h", "show help"}, {"--version, -v", "print the version"}})

func shAppPage(commands [][2]string) string {
	return "NAME:\n   cf ob - Corvane Orbalog Management\n\nUSAGE:\n" +
		"   cf ob [global options] command [command options] [arguments...]\n   \nVERSION:\n   " + harness.Version() + "\n   \n" +
		"COMMANDS:\n" + shPage("     ", commands) + "\nGLOBAL OPTIONS:\n" + shGlobalOptions + "   \n"
}

var (
	shHelpRow  = [2]string{"help, h", "Shows a list of commands or help for one command"}
	v3Commands = [][2]string{
		{"status", "View Orbalog events status"},
		{"delete", "Delete Orbalog events"},
		{"download", "Download Orbalog logs to local"},
		{"option", "Orbalog events options such as log retention"},
		{"session", "Manage sessions"},
		shHelpRow,
	}
	adminCommands = [][2]string{
		{"register", "Manage Upstream Service registration"},
		{"token", "Manage Upstream Service token"},
		{"trail", "Send serialized events to stashwick through Orbalog"},
	}
	v2Commands = [][2]string{
		{"profile", "Manage Upstream Service profiles"},
		{"setting", "Manage Service Providers' settings"},
		{"trail", "Manage Upstream Service Log Events"},
		shHelpRow,
	}
	v3Page      = shAppPage(v3Commands)
	v3AdminPage = shAppPage(append(append([][2]string{}, adminCommands...), v3Commands...))
	v2Page      = shAppPage(v2Commands)
)

func shGroupPage(name, usage string, actions [][2]string) string {
	return "NAME:\n   cf ob " + name + " - " + usage + "\n\nUSAGE:\n   cf ob " + name +
		" command [command options] [arguments...]\n\nCOMMANDS:\n" + shPage("     ", append(actions, shHelpRow)) +
		"\nOPTIONS:\n" + shGlobalOptions + "   \n"
}

var sessionPage = shGroupPage("session", "Manage sessions", [][2]string{
	{"create", "Create a new session"},
	{"delete", "Delete one session"},
	{"list", "List active sessions and their IDs"},
	{"show", "show the status of a single session"},
})

func shLocalDate(t time.Time) string { return t.In(time.UTC).Format("2006-01-02") }

func shStatusPage(withHelp bool) string {
	now := time.Now()
	rows := [][2]string{
		{"--start value, -s value", fmt.Sprintf("start date, in format 2006-01-02 (default: %q)", shLocalDate(now.Add(-312*time.Hour)))},
		{"--end value, -e value", fmt.Sprintf("end date, in format 2006-01-02 (default: %q)", shLocalDate(now))},
		{"--at-account-level, -a", "include entire account (default: current space only)"},
	}
	if withHelp {
		rows = append(rows, [2]string{"--help, -h", "show help"})
	}
	return "NAME:\n   cf ob status - View Orbalog events status\n\nUSAGE:\n   cf ob status [command options] [arguments...]\n\n" +
		"OPTIONS:\n" + shPage("   ", rows) + "   \n"
}

func TestMetadataRecord(t *testing.T) {
	cases := []struct {
		name  string
		env   map[string]string
		usage string
	}{
		{"version 3", nil, v3Page},
		{"version 2", map[string]string{"OB_API_VERSION": "v2"}, v2Page},
		{"administrator", map[string]string{"OB_ADMIN_TOKEN": harness.AdminToken()}, v3AdminPage},
	}
	for _, c := range cases {
		t.Run(c.name, func(t *testing.T) {
			bed := harness.New(t)
			res := bed.RunCmd(t, harness.Cmd{Raw: []string{"SendMetadata"}, Env: c.env})
			if res.Code != 0 || res.Stdout != "" || res.Stderr != "" {
				t.Fatalf("metadata run: %+v", res)
			}
			md, ok := bed.Host.Metadata()
			if !ok {
				t.Fatal("host received no metadata")
			}
			want := c.usage[strings.LastIndex(c.usage, "USAGE:")+7:]
			want = strings.TrimSpace(want)
			if md.Name != "Corvane-Orbalog" || md.Version != (host.VersionType{Major: 3, Minor: 1, Build: 0}) ||
				md.MinCliVersion != (host.VersionType{}) || len(md.Commands) != 1 {
				t.Fatalf("metadata: %+v", md)
			}
			cmd := md.Commands[0]
			if cmd.Name != "ob" || cmd.Alias != "" || cmd.HelpText != "Corvane Orbalog plug-in." || len(cmd.UsageDetails.Options) != 0 {
				t.Fatalf("command record: %+v", cmd)
			}
			if cmd.UsageDetails.Usage != want {
				t.Fatalf("usage text:\n%q\nwant\n%q", cmd.UsageDetails.Usage, want)
			}
			if !strings.HasPrefix(cmd.UsageDetails.Usage, "cf ob [global options] command [command options] [arguments...]") {
				t.Fatal("usage line")
			}
		})
	}
}

func TestMetadataRejectedByHost(t *testing.T) {
	bed := harness.New(t)
	st := host.DefaultState()
	st.RejectMetadata = true
	bed.Host.SetState(st)
	if res := bed.RunCmd(t, harness.Cmd{Raw: []string{"SendMetadata"}}); res.Code != 1 {
		t.Fatalf("rejected metadata: %+v", res)
	}
}

func TestUninstallNoticeNeedsNoLogin(t *testing.T) {
	bed := harness.New(t)
	bed.Host.SetState(host.State{})
	res := bed.RunCmd(t, harness.Cmd{Raw: []string{"CLI-MESSAGE-UNINSTALL"}})
	if res.Code != 0 || res.Stdout != "Thanks for using Corvane-Orbalog plugin!\n" || res.Stderr != "" {
		t.Fatalf("uninstall: %+v", res)
	}
}

func TestLoginCheckFailuresInOrder(t *testing.T) {
	cases := []struct {
		name   string
		change func(*host.State)
		want   string
	}{
		{"no endpoint", func(s *host.State) { s.APIEndpointErr = "no api"; s.LoggedIn = false }, "Cannot continue. Is your API endpoint set?"},
		{"not logged in, nothing targeted", func(s *host.State) { s.LoggedIn = false; s.OrgGUID = ""; s.SpaceGUID = "" }, "Not logged in. Use 'cf login' to log in."},
		{"login state unknown", func(s *host.State) { s.LoggedInErr = "boom" }, "Not logged in. Use 'cf login' to log in."},
		{"no org", func(s *host.State) { s.OrgGUID = ""; s.SpaceGUID = "" }, "No org targeted, use 'cf target -o ORG'"},
		{"org lookup fails", func(s *host.State) { s.OrgErr = "boom" }, "No org targeted, use 'cf target -o ORG'"},
		{"no space", func(s *host.State) { s.SpaceGUID = "" }, "No space targeted, use 'cf target -s SPACE'"},
		{"no token", func(s *host.State) { s.TokenErr = "token expired" }, "Err: token expired"},
	}
	for _, c := range cases {
		t.Run(c.name, func(t *testing.T) {
			bed := harness.New(t)
			st := host.DefaultState()
			c.change(&st)
			bed.Host.SetState(st)
			res := bed.Run(t, "help")
			if res.Code != 1 || res.Stdout != c.want+"\n" || res.Stderr != "" {
				t.Fatalf("got %+v, want stdout %q", res, c.want)
			}
		})
	}
}

func TestLoginCheckAsksTheHostInOrder(t *testing.T) {
	bed := harness.New(t)
	if res := bed.Run(t, "--version"); res.Code != 0 || res.Stdout != "cf ob version "+harness.Version()+"\n" {
		t.Fatalf("version: %+v", res)
	}
	want := []string{"CliRpcCmd.ApiEndpoint", "CliRpcCmd.IsLoggedIn", "CliRpcCmd.GetCurrentOrg",
		"CliRpcCmd.GetCurrentSpace", "CliRpcCmd.AccessToken"}
	if got := bed.Host.Calls(); strings.Join(got, ",") != strings.Join(want, ",") {
		t.Fatalf("calls %v, want %v", got, want)
	}
}

func TestHelpPages(t *testing.T) {
	admin := map[string]string{"OB_ADMIN_TOKEN": harness.AdminToken()}
	v2 := map[string]string{"OB_API_VERSION": "v2"}
	cases := []struct {
		name string
		args []string
		env  map[string]string
		out  string
	}{
		{"no words", nil, nil, v3Page},
		{"help", []string{"help"}, nil, v3Page},
		{"help help", []string{"help", "help"}, nil, v3Page},
		{"--help", []string{"--help"}, nil, v3Page},
		{"administrator", []string{"help"}, admin, v3AdminPage},
		{"version 2", []string{"help"}, v2, v2Page},
		{"version 2 with administrator", []string{"help"}, map[string]string{"OB_API_VERSION": "2", "OB_ADMIN_TOKEN": harness.AdminToken()}, v2Page},
		{"version 3 spelled 3", []string{"help"}, map[string]string{"OB_API_VERSION": "3"}, v3Page},
		{"V3 is not v3", []string{"help"}, map[string]string{"OB_API_VERSION": "V3"}, v2Page},
		{"empty version", []string{"help"}, map[string]string{"OB_API_VERSION": ""}, v3Page},
		{"German locale keeps help English", []string{"help"}, map[string]string{"LANG": "de_DE.UTF-8"}, v3Page},
		{"group", []string{"session"}, nil, sessionPage},
		{"group -h", []string{"session", "-h"}, nil, sessionPage},
		{"help group", []string{"help", "session"}, nil, sessionPage},
		{"help group action", []string{"help", "session", "create"}, nil, sessionPage},
		{"h command", []string{"h", "status"}, nil, shStatusPage(true)},
		{"command --help", []string{"status", "--help"}, nil, shStatusPage(true)},
		{"token group", []string{"token", "--help"}, admin, shGroupPage("token", "Manage Upstream Service token", [][2]string{
			{"create", "Create a new token for Upstream Service"},
			{"list", "List the tokens of Upstream Service"},
			{"delete", "Delete one token of Upstream Service"},
		})},
		{"profile group", []string{"profile"}, v2, shGroupPage("profile", "Manage Upstream Service profiles", [][2]string{
			{"validate", "Validate Service Profile Schema and generate json file"},
			{"create", "Register upstream service"},
			{"delete", "Delete upstream service"},
			{"list", "List the registered upstream service"},
			{"show", "Show details of registered upstream service"},
		})},
		{"validate page", []string{"profile", "validate", "-h"}, v2,
			"NAME:\n   cf ob profile validate - Validate Service Profile Schema and generate json file\n\n" +
				"USAGE:\n   cf ob profile validate [command options] [arguments...]\n\nOPTIONS:\n" +
				shPage("   ", [][2]string{{"--file FILE, -f FILE", "Specify service provider profile FILE(PATH/filename)"}, {"--help, -h", "show help"}}) + "   \n"},
		{"download page", []string{"download", "-h"}, nil,
			"NAME:\n   cf ob download - Download Orbalog logs to local\n\n" +
				"USAGE:\n   cf ob download [command options] <Session ID>\n\nOPTIONS:\n" +
				shPage("   ", [][2]string{{"--output value, -o value", "output file (default: \"-\")"}, {"--help, -h", "show help"}}) + "   \n"},
		{"option page", []string{"help", "option"}, nil,
			"NAME:\n   cf ob option - Orbalog events options such as log retention\n\n" +
				"USAGE:\n   cf ob option [command options] [arguments...]\n\nOPTIONS:\n" +
				shPage("   ", [][2]string{{"--retention value, -r value", "retention days (default: 30)"}, {"--at-account-level, -a", "at account level or not"}, {"--help, -h", "show help"}}) + "   \n"},
		{"trail page", []string{"trail", "-h"}, admin,
			"NAME:\n   cf ob trail - Send serialized events to stashwick through Orbalog\n\n" +
				"USAGE:\n   cf ob trail [command options] [arguments...]\n\nOPTIONS:\n" +
				shPage("   ", [][2]string{{"--type FORMAT, -t FORMAT", "Specify Upstream Service events FORMAT [cadf|kong]"}, {"--file FILE, -f FILE", "Specify Upstream Service events FILE(PATH/filename)"}, {"--help, -h", "show help"}}) + "   \n"},
		{"hidden stream still has a page", []string{"stream", "-h"}, nil,
			"NAME:\n   cf ob stream - Return gzip event stream in format json\n\n" +
				"USAGE:\n   cf ob stream [command options] <session id>\n\nOPTIONS:\n" +
				shPage("   ", [][2]string{{"--output value, -o value", "output file (default: \"-\")"}, {"--gzip", "gzip compressed stream"}, {"--help, -h", "show help"}}) + "   \n"},
		{"usage error", []string{"status", "--bogus"}, nil, "Incorrect Usage.\n\n" + shStatusPage(false)},
		{"version flag on a command", []string{"delete", "-v"}, nil, "Incorrect Usage.\n\n" +
			"NAME:\n   cf ob delete - Delete Orbalog events\n\nUSAGE:\n   cf ob delete [command options] [arguments...]\n\nOPTIONS:\n" +
			shPage("   ", [][2]string{
				{"--start value, -s value", fmt.Sprintf("start date, in format 2006-01-02 (default: %q)", shLocalDate(time.Now()))},
				{"--end value, -e value", fmt.Sprintf("end date, in format 2006-01-02 (default: %q)", shLocalDate(time.Now()))},
			}) + "   \n"},
		{"integer flag that cannot be read", []string{"option", "-r", "ten"}, nil, "Incorrect Usage.\n\n" +
			"NAME:\n   cf ob option - Orbalog events options such as log retention\n\n" +
			"USAGE:\n   cf ob option [command options] [arguments...]\n\nOPTIONS:\n" +
			shPage("   ", [][2]string{{"--retention value, -r value", "retention days (default: 30)"}, {"--at-account-level, -a", "at account level or not"}}) + "   \n"},
		{"application usage error", []string{"--bogus"}, nil, "Incorrect Usage.\n\n" + v3Page},
		{"version line", []string{"-v"}, nil, "cf ob version " + harness.Version() + "\n"},
	}
	for _, c := range cases {
		t.Run(c.name, func(t *testing.T) {
			bed := harness.New(t)
			res := bed.RunCmd(t, harness.Cmd{Args: c.args, Env: c.env})
			// A usage error fails, so that a script with a mistyped flag stops.
			want := 0
			if strings.HasPrefix(c.out, "Incorrect Usage.") {
				want = 1
			}
			if res.Code != want || res.Stderr != "" {
				t.Fatalf("status %d (want %d), stderr %q", res.Code, want, res.Stderr)
			}
			if res.Stdout != c.out {
				t.Fatalf("stdout:\n%s\nwant:\n%s", res.Stdout, c.out)
			}
		})
	}
}

func TestUnknownCommands(t *testing.T) {
	oneOff := harness.AdminToken()
	oneOff = oneOff[:39] + string(oneOff[39]^1)
	cases := []struct {
		name string
		args []string
		env  map[string]string
		word string
	}{
		{"unknown word", []string{"bogus"}, nil, "bogus"},
		{"unknown action", []string{"session", "foo"}, nil, "foo"},
		{"help unknown", []string{"help", "nothing"}, nil, "nothing"},
		{"token without administrator", []string{"token", "list"}, nil, "token"},
		{"token one character off", []string{"token", "list"}, map[string]string{"OB_ADMIN_TOKEN": oneOff}, "token"},
		{"token with white space", []string{"token", "list"}, map[string]string{"OB_ADMIN_TOKEN": harness.AdminToken() + " "}, "token"},
		{"token empty", []string{"token", "list"}, map[string]string{"OB_ADMIN_TOKEN": ""}, "token"},
		{"register in version 2", []string{"register"}, map[string]string{"OB_API_VERSION": "v2", "OB_ADMIN_TOKEN": harness.AdminToken()}, "register"},
		{"status in version 2", []string{"status"}, map[string]string{"OB_API_VERSION": "v2"}, "status"},
	}
	for _, c := range cases {
		t.Run(c.name, func(t *testing.T) {
			bed := harness.New(t)
			res := bed.RunCmd(t, harness.Cmd{Args: c.args, Env: c.env})
			want := "No help topic for '" + c.word + "'\n"
			if res.Code != 3 || res.Stdout != "" || res.Stderr != want {
				t.Fatalf("got %+v, want stderr %q and status 3", res, want)
			}
		})
	}
}

func TestUnreachableHost(t *testing.T) {
	l, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		t.Fatal(err)
	}
	port := fmt.Sprint(l.Addr().(*net.TCPAddr).Port)
	l.Close()
	bed := harness.New(t)
	start := time.Now()
	res := bed.RunCmd(t, harness.Cmd{Args: []string{"help"}, Port: port})
	if res.Code != 1 || !strings.Contains(res.Stdout, "127.0.0.1:"+port) || !strings.Contains(res.Stdout, "refused") {
		t.Fatalf("unreachable host: %+v", res)
	}
	if d := time.Since(start); d < 700*time.Millisecond {
		t.Fatalf("gave up after %v, before its five attempts", d)
	}
}

func TestMalformedHostAnswers(t *testing.T) {
	scripts := map[string]func(net.Conn){
		"garbage": func(c net.Conn) { host.ReadCall(c); c.Write([]byte("\x07garbage\xff\xff\xff")) },
		"closed":  func(c net.Conn) { host.ReadCall(c) },
		"truncated": func(c net.Conn) {
			m, _ := host.ReadCall(c)
			b, _ := host.Answer(m, 0, "", "https://api.eu-de.corvane.example")
			c.Write(b[:len(b)/2])
		},
		// A reply whose interface member defines a type inline, read while
		// the outer struct's definition is in use (once a use-after-free).
		"a type defined inside the answer": func(c net.Conn) {
			m, _ := host.ReadCall(c)
			b, err := host.AnswerDefiningInside(m)
			if err != nil {
				panic(err)
			}
			c.Write(b)
		},
	}
	for name, script := range scripts {
		t.Run(name, func(t *testing.T) {
			raw, err := host.StartRaw(script)
			if err != nil {
				t.Fatal(err)
			}
			defer raw.Close()
			bed := harness.New(t)
			res := bed.RunCmd(t, harness.Cmd{Args: []string{"help"}, Port: raw.Port})
			// The ping succeeds; the first operation's answer is unusable,
			// which the check reports as an unset API endpoint.
			if res.Code != 1 || res.Stdout != "Cannot continue. Is your API endpoint set?\n" {
				t.Fatalf("%s: %+v", name, res)
			}
		})
	}
}

// Output that does not reach standard output (here a full device) is a
// failure, told once on standard error, whatever the kind of output; a
// command's own failure keeps its status and gains no message when it wrote
// nothing there.
func TestOutputLostToAFullDevice(t *testing.T) {
	full, err := os.OpenFile("/dev/full", os.O_WRONLY, 0)
	if err != nil {
		t.Skipf("no /dev/full here: %v", err)
	}
	defer full.Close()
	// Far larger than the output buffer: the write fails while the table is
	// being printed, not only at the end.
	var many strings.Builder
	many.WriteString(`{"SessionStatus":[`)
	for i := 0; i < 400; i++ {
		if i > 0 {
			many.WriteString(",")
		}
		fmt.Fprintf(&many, `{"id":"s-%d","space":"sp","username":"u","create-time":"c","access-time":"a"}`, i)
	}
	many.WriteString("]}")
	const lost = "write /dev/stdout: No space left on device\n"
	cases := []struct {
		name                 string
		args                 []string
		stdin                string
		method, path, answer string // the service's answer; no path: none
		status               int
		err                  string
		code                 int
	}{
		{name: "version", args: []string{"--version"}, err: lost, code: 1},
		{name: "help page", args: []string{"help"}, err: lost, code: 1},
		{name: "group help page", args: []string{"session", "--help"}, err: lost, code: 1},
		{name: "table larger than the buffer", args: []string{"session", "list"},
			method: "GET", path: "/v3/sessions", answer: many.String(), status: 200, err: lost, code: 1},
		{name: "status", args: []string{"status", "-s", "x", "-e", "y"},
			method: "GET", path: "/v3/events", answer: `{"EventsStatus":[]}`, status: 200, err: lost, code: 1},
		{name: "session show", args: []string{"session", "show", "s-1"},
			method: "GET", path: "/v3/sessions/s-1", answer: `{"id":"s-1"}`, status: 200, err: lost, code: 1},
		{name: "option", args: []string{"option"},
			method: "GET", path: "/v3/events/retention", answer: `{"LogStatus":[]}`, status: 200, err: lost, code: 1},
		{name: "a message", args: []string{"session", "delete", "s-1"}, stdin: "y\n",
			method: "DELETE", path: "/v3/sessions/s-1", status: 200, err: lost, code: 1},
		{name: "usage error", args: []string{"session", "list", "--bogus"}, err: lost, code: 1},
		{name: "failure that wrote nothing there", args: []string{"session", "show", "s-1"},
			method: "GET", path: "/v3/sessions/s-1", status: 404, err: "Failed: Not Found\n", code: 1},
		{name: "unknown command", args: []string{"bogus"}, err: "No help topic for 'bogus'\n", code: 3},
	}
	for _, c := range cases {
		t.Run(c.name, func(t *testing.T) {
			bed := harness.New(t)
			if c.path != "" {
				bed.Service.Reply(c.method, c.path, c.status, c.answer)
			}
			res := bed.RunCmd(t, harness.Cmd{Args: c.args, Stdin: c.stdin, Stdout: full})
			harness.CheckResult(t, res, "", c.err, c.code)
		})
	}
}
