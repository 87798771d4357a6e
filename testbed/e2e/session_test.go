// The session group: create, delete (with its confirmation), list and show.
package e2e

import (
	"net/http"
	"testing"

	"cfob/testbed/harness"
)

func TestSessionCreate(t *testing.T) {
	member := func(rows ...[]string) string { return harness.BoxTable([]string{"Name", "Value"}, rows...) }
	cases := []struct {
		name     string
		args     []string
		env      map[string]string
		status   int
		answer   string
		out, err string
		code     int
	}{
		{"every member as compact JSON without quotes", []string{"-s", "2016-01-01", "-e", "2016-01-02", "-a"}, nil, 200,
			` {"id":"s-1","events":2500000,"tiny":0.00001,"n":42,"ok":true,"none":null,"q":"say \"hi\"","html":"<a&b>",
			   "range":{"start":"2016-01-01","end":"2016-01-02"},"list":[1,"x"]} `,
			member([]string{"events", "2.5e+06"}, []string{"html", `\u003ca\u0026b\u003e`}, []string{"id", "s-1"},
				[]string{"list", `[1,"x"]`}, []string{"n", "42"}, []string{"none", "null"}, []string{"ok", "true"},
				[]string{"q", `say \"hi\`}, []string{"range", `{"end":"2016-01-02","start":"2016-01-01"}`},
				[]string{"tiny", "1e-05"}), "", 0},
		{"headers stay English", []string{"-s", "2016-01-01", "-e", "2016-01-02", "-a"}, map[string]string{"LANG": "de_DE.UTF-8"}, 200,
			`{"id":"s-1"}`, member([]string{"id", "s-1"}), "", 0},
		{"not JSON", []string{"-s", "2016-01-01", "-e", "2016-01-02", "-a"}, nil, 200, `created`, member(), "", 0},
		{"a list", []string{"-s", "2016-01-01", "-e", "2016-01-02", "-a"}, nil, 200, `[{"id":"s-1"}]`, member(), "", 0},
		{"bad request", []string{"-s", "2016-01-01", "-e", "2016-01-02", "-a"}, nil, 400, `{"error":"range"}`, "", "Failed: Bad Request\n", 1},
		{"unregistered status", []string{"-s", "2016-01-01", "-e", "2016-01-02", "-a"}, nil, 599, ``, "", "Failed: \n", 1},
	}
	for _, c := range cases {
		t.Run(c.name, func(t *testing.T) {
			bed := harness.New(t)
			bed.Service.Reply("POST", "/v3/sessions", c.status, c.answer)
			res := bed.RunCmd(t, harness.Cmd{Args: append([]string{"session", "create"}, c.args...), Env: c.env})
			harness.CheckResult(t, res, c.out, c.err, c.code)
			harness.CheckRequests(t, bed, harness.Sent("POST /v3/sessions", `{"AtAccountLevel":true,"end":"2016-01-02","start":"2016-01-01"}`))
		})
	}

	t.Run("defaults are today twice, in the local zone", func(t *testing.T) {
		bed := harness.New(t)
		bed.Service.Reply("POST", "/v3/sessions", 200, `{}`)
		evRunDated(t, bed, harness.Cmd{Args: []string{"session", "create"}, Env: map[string]string{"TZ": "America/New_York"}},
			func(res harness.Result, today, _ string) bool {
				reqs := bed.Service.Requests()
				return res.Code == 0 && len(reqs) == 1 &&
					string(reqs[0].Body) == `{"AtAccountLevel":false,"end":"`+today+`","start":"`+today+`"}`
			})
	})

	t.Run("dates are checked for emptiness only, start first", func(t *testing.T) {
		cases := []struct {
			args []string
			env  map[string]string
			err  string
		}{
			{[]string{"--start", "", "--end", ""}, nil, "CommandError: You must specify start time.\n"},
			{[]string{"-e", "", "-s", "x"}, nil, "CommandError: You must specify end time.\n"},
			{[]string{"-s", ""}, map[string]string{"LANG": "de_DE.UTF-8"}, "CommandError: Sie müssen eine Startzeit angeben.\n"},
		}
		for _, c := range cases {
			bed := harness.New(t)
			res := bed.RunCmd(t, harness.Cmd{Args: append([]string{"session", "create"}, c.args...), Env: c.env})
			harness.CheckResult(t, res, "", c.err, 1)
			harness.CheckRequests(t, bed)
		}
	})

	t.Run("request failure", func(t *testing.T) {
		bed := harness.New(t)
		evRefuse(bed)
		evCheckRequestFailure(t, bed.Run(t, "session", "create"), "", "Post https://"+harness.ServiceHost+"/v3/sessions: ")
	})
}

func TestSessionDelete(t *testing.T) {
	const prompt = "Are you sure to delete session with ID s-1 ? [y/N] "
	cases := []struct {
		name     string
		stdin    string
		status   int
		out, err string
		code     int
		sent     bool
	}{
		{"yes", "yes\n", 200, prompt + "The session with ID s-1 has been deleted successfully.\n", "", 0, true},
		{"Y and more words", "Y please\n", 200, prompt + "The session with ID s-1 has been deleted successfully.\n", "", 0, true},
		{"no", "n\n", 200, prompt + "Session deleting cancelled.\n", "", 0, false},
		{"yeah", "yeah\n", 200, prompt + "Session deleting cancelled.\n", "", 0, false},
		{"empty line", "\n", 200, prompt + "Session deleting cancelled.\n", "", 0, false},
		{"end of input", "", 200, prompt + "Session deleting cancelled.\n", "", 0, false},
	}
	for _, c := range cases {
		t.Run(c.name, func(t *testing.T) {
			bed := harness.New(t)
			if c.sent {
				bed.Service.Reply("DELETE", "/v3/sessions/s-1", c.status, `{"id":"s-1"}`)
			}
			res := bed.RunCmd(t, harness.Cmd{Args: []string{"session", "delete", "s-1", "ignored"}, Stdin: c.stdin})
			harness.CheckResult(t, res, c.out, c.err, c.code)
			if c.sent {
				harness.CheckRequests(t, bed, harness.Sent("DELETE /v3/sessions/s-1", ""))
			} else {
				harness.CheckRequests(t, bed)
			}
		})
	}

	t.Run("no ID: fails before the prompt", func(t *testing.T) {
		for _, args := range [][]string{{"session", "delete"}, {"session", "delete", ""}} {
			bed := harness.New(t)
			res := bed.RunCmd(t, harness.Cmd{Args: args, Stdin: "y\n"})
			harness.CheckResult(t, res, "", "CommandError: You must specify session ID.\n", 1)
			harness.CheckRequests(t, bed)
		}
	})

	t.Run("ID placed in the address as typed", func(t *testing.T) {
		bed := harness.New(t)
		bed.Service.HandlePrefix("DELETE", "/v3/sessions/", func(w http.ResponseWriter, r *http.Request) {})
		res := bed.RunCmd(t, harness.Cmd{Args: []string{"session", "delete", "a b?x=1"}, Stdin: "y"})
		harness.CheckResult(t, res, "Are you sure to delete session with ID a b?x=1 ? [y/N] The session with ID a b?x=1 has been deleted successfully.\n", "", 0)
		harness.CheckRequests(t, bed, harness.Sent("DELETE /v3/sessions/a%20b?x=1", ""))
	})

	t.Run("request failure", func(t *testing.T) {
		bed := harness.New(t)
		evRefuse(bed)
		res := bed.RunCmd(t, harness.Cmd{Args: []string{"session", "delete", "s-1"}, Stdin: "y\n"})
		evCheckRequestFailure(t, res, prompt, "Delete https://"+harness.ServiceHost+"/v3/sessions/s-1: ")
	})
}

func TestSessionList(t *testing.T) {
	english := []string{"Id", "Space", "Username", "Create-time", "Access-time"}
	german := []string{"ID", "Bereich", "Benutzername", "Erstellungszeit", "Zugriffszeit"}
	japanese := []string{"ID", "スペース", "ユーザー名", "作成時刻", "アクセス時刻"}
	const two = `{"SessionStatus":[
		{"id":"s-1","space":"space-guid-1","username":"ann@example","create-time":"2016-01-01T10:00:00Z","access-time":"2016-01-01 11:00","extra":"x"},
		{"access-time":"a","create-time":"c","username":"bob","space":"sp","id":"s-2"}],"more":true}`
	rows := [][]string{
		{"s-1", "space-guid-1", "ann@example", "2016-01-01T10:00:00Z", "2016-01-01 11:00"},
		{"s-2", "sp", "bob", "c", "a"},
	}
	cases := []struct {
		name     string
		env      map[string]string
		status   int
		answer   string
		out, err string
		code     int
	}{
		{"records in order, five members each", nil, 200, two, harness.BoxTable(english, rows...), "", 0},
		{"translated headers over their cells", map[string]string{"LANG": "de_DE.UTF-8"}, 200, two, harness.BoxTable(german, rows...), "", 0},
		// Two columns for each Japanese character, headers wider than their cells.
		{"headers in Japanese", map[string]string{"LANG": "ja_JP.UTF-8"}, 200,
			`{"SessionStatus":[{"id":"s-1","space":"sp","username":"bob","create-time":"c","access-time":"a"}]}`,
			harness.BoxTable(japanese, []string{"s-1", "sp", "bob", "c", "a"}), "", 0},
		{"records the service should not send", nil, 200,
			`{"SessionStatus":["s-3",{"id":"s-4","space":7,"username":null,"create-time":{"a":1}}]}`,
			harness.BoxTable(english, []string{"", "", "", "", ""}, []string{"s-4", "", "", "", ""}), "", 0},
		{"no sessions", nil, 200, `{"SessionStatus":[]}`, harness.BoxTable(english), "", 0},
		{"no list", nil, 200, `{"sessions":[{"id":"s-1"}]}`, harness.BoxTable(english), "", 0},
		{"not JSON", nil, 200, `none`, harness.BoxTable(english), "", 0},
		{"server error", nil, 500, two, "", "Failed: Internal Server Error\n", 1},
	}
	for _, c := range cases {
		t.Run(c.name, func(t *testing.T) {
			bed := harness.New(t)
			bed.Service.Reply("GET", "/v3/sessions", c.status, c.answer)
			res := bed.RunCmd(t, harness.Cmd{Args: []string{"session", "list"}, Env: c.env})
			harness.CheckResult(t, res, c.out, c.err, c.code)
			harness.CheckRequests(t, bed, harness.Sent("GET /v3/sessions", ""))
		})
	}

	t.Run("request failure", func(t *testing.T) {
		bed := harness.New(t)
		evRefuse(bed)
		evCheckRequestFailure(t, bed.Run(t, "session", "list"), "", "Get https://"+harness.ServiceHost+"/v3/sessions: ")
	})
}

func TestSessionShow(t *testing.T) {
	const answer = `{"id":"s-1","status":"active","events":1234567,"range":{"start":"x"}}`
	rows := [][]string{{"events", "1.234567e+06"}, {"id", "s-1"}, {"range", `{"start":"x"}`}, {"status", "active"}}
	cases := []struct {
		name     string
		env      map[string]string
		status   int
		answer   string
		out, err string
		code     int
	}{
		{"every member", nil, 200, answer, harness.BoxTable([]string{"Name", "Value"}, rows...), "", 0},
		{"translated headers", map[string]string{"LANG": "de_DE.UTF-8"}, 200, answer, harness.BoxTable([]string{"Name", "Wert"}, rows...), "", 0},
		{"empty answer", nil, 200, ``, harness.BoxTable([]string{"Name", "Value"}), "", 0},
		{"unknown session", nil, 404, `{"error":"no such session"}`, "", "Failed: Not Found\n", 1},
		{"unknown session, German", map[string]string{"LANG": "de_DE.UTF-8"}, 404, ``, "", "Fehlgeschlagen: Not Found\n", 1},
	}
	for _, c := range cases {
		t.Run(c.name, func(t *testing.T) {
			bed := harness.New(t)
			bed.Service.Reply("GET", "/v3/sessions/s-1", c.status, c.answer)
			res := bed.RunCmd(t, harness.Cmd{Args: []string{"session", "show", "s-1"}, Env: c.env})
			harness.CheckResult(t, res, c.out, c.err, c.code)
			harness.CheckRequests(t, bed, harness.Sent("GET /v3/sessions/s-1", ""))
		})
	}

	t.Run("request failure", func(t *testing.T) {
		bed := harness.New(t)
		evRefuse(bed)
		evCheckRequestFailure(t, bed.Run(t, "session", "show", "s-1"), "", "Get https://"+harness.ServiceHost+"/v3/sessions/s-1: ")
	})
}
