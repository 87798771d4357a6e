// The event commands status, delete and option: the request each sends, the
// confirmation of delete, and what each prints for the service's answers.
package e2e

import (
	"strings"
	"testing"
	"time"

	"cfob/testbed/harness"
)

// evCheckRequestFailure asserts the client's own failure text for a request
// that never reached the service: "Method address: cause".
func evCheckRequestFailure(t *testing.T, res harness.Result, stdout, prefix string) {
	t.Helper()
	if res.Code != 1 || res.Stdout != stdout || !strings.HasPrefix(res.Stderr, prefix) ||
		len(res.Stderr) <= len(prefix)+1 || strings.Count(res.Stderr, "\n") != 1 || !strings.HasSuffix(res.Stderr, "\n") {
		t.Fatalf("got %+v, want stdout %q and one line on stderr beginning %q", res, stdout, prefix)
	}
	if strings.Contains(res.Stderr, "test-token") {
		t.Fatalf("the token shows in %q", res.Stderr)
	}
}

// evRefuse makes every request to the service fail before it arrives.
func evRefuse(bed *harness.Bed) { bed.Proxy.Map(harness.ServiceHost, "") }

// evDate is the local date of t in the zone named (as the plugin computes it
// under TZ=zone).
func evDate(t *testing.T, at time.Time, zone string) string {
	t.Helper()
	loc, err := time.LoadLocation(zone)
	if err != nil {
		t.Skipf("time zone %s not available: %v", zone, err)
	}
	return at.In(loc).Format("2006-01-02")
}

// evRunDated runs c and returns the result with the dates the plugin must
// have used as defaults: today and 13 days (312 hours) back, in the zone of
// c's TZ. If the date changed during the run, the earlier dates are tried
// first and check decides.
func evRunDated(t *testing.T, bed *harness.Bed, c harness.Cmd, check func(res harness.Result, today, back string) bool) {
	t.Helper()
	zone := "UTC"
	if z, ok := c.Env["TZ"]; ok {
		zone = z
	}
	before := time.Now()
	res := bed.RunCmd(t, c)
	after := time.Now()
	for _, at := range []time.Time{before, after} {
		if check(res, evDate(t, at, zone), evDate(t, at.Add(-312*time.Hour), zone)) {
			return
		}
	}
	t.Fatalf("run %v under TZ=%s: %+v; requests %+v", c.Args, zone, res, bed.Service.Requests())
}

func TestEventsStatus(t *testing.T) {
	statusTable := func(rows ...[]string) string {
		return harness.BoxTable([]string{"Date", "Count", "Size", "Searchable"}, rows...)
	}
	cases := []struct {
		name     string
		args     []string
		body     string // request body sent
		status   int
		answer   string
		out, err string
		code     int
	}{
		{"rows in list order, numbers in their forms, other members ignored",
			[]string{"status", "-s", "2016-01-01", "-e", "2016-01-03", "-a"},
			`{"AtAccountLevel":true,"end":"2016-01-03","start":"2016-01-01"}`, 200,
			` {"LogStatus":[{"Date":"2016-01-03","Count":1234567,"Size":1234567.9,"Searchable":"true","Extra":"x"},
			  {"Date":"2016-01-01","Count":999999,"Size":-2.5,"Searchable":"false"},
			  {"Date":"2016-01-02","Count":0.5,"Size":1e25,"Searchable":""}],"Other":1} `,
			statusTable([]string{"2016-01-03", "1.234567e+06", "1234567", "true"},
				[]string{"2016-01-01", "999999", "-2", "false"},
				[]string{"2016-01-02", "0.5", "9223372036854775807", ""}), "", 0},
		{"long flag names, dates sent as typed",
			[]string{"status", "--start", "", "--end", "01/02/2016", "--at-account-level"},
			`{"AtAccountLevel":true,"end":"01/02/2016","start":""}`, 200,
			`{"LogStatus":[{"Date":"a<b&c"}]}`, statusTable([]string{"a<b&c", "", "", ""}), "", 0},
		{"entries the service should not send show empty cells",
			[]string{"status", "-s", "x", "-e", "y"}, `{"AtAccountLevel":false,"end":"y","start":"x"}`, 200,
			`{"LogStatus":["junk",null,{"Date":7,"Count":"5","Size":true,"Searchable":["true"]},{"Date":"d"}]}`,
			statusTable([]string{"", "", "", ""}, []string{"", "", "", ""}, []string{"", "", "", ""}, []string{"d", "", "", ""}), "", 0},
		{"no list", []string{"status", "-s", "x", "-e", "y"}, `{"AtAccountLevel":false,"end":"y","start":"x"}`, 200,
			`{"LogStatus":{"Date":"x"}}`, "No events.\n", "", 0},
		{"empty answer", []string{"status", "-s", "x", "-e", "y"}, `{"AtAccountLevel":false,"end":"y","start":"x"}`, 200,
			``, "No events.\n", "", 0},
		{"unauthorized, body not shown", []string{"status", "-s", "x", "-e", "y"}, `{"AtAccountLevel":false,"end":"y","start":"x"}`, 401,
			`{"LogStatus":[{"Date":"secret"}]}`, "", "Failed: Unauthorized\n", 1},
		{"another success code", []string{"status", "-s", "x", "-e", "y"}, `{"AtAccountLevel":false,"end":"y","start":"x"}`, 204,
			``, "", "Failed: No Content\n", 1},
	}
	for _, c := range cases {
		t.Run(c.name, func(t *testing.T) {
			bed := harness.New(t)
			bed.Service.Reply("GET", "/v3/events", c.status, c.answer)
			res := bed.Run(t, c.args...)
			harness.CheckResult(t, res, c.out, c.err, c.code)
			harness.CheckRequests(t, bed, harness.Sent("GET /v3/events", c.body))
		})
	}

	t.Run("request failure", func(t *testing.T) {
		bed := harness.New(t)
		evRefuse(bed)
		evCheckRequestFailure(t, bed.Run(t, "status"), "", "Get https://"+harness.ServiceHost+"/v3/events: ")
	})
}

// Without date flags status asks for today and the 13 days before it, in
// the local zone; zones far from UTC and with daylight-saving time included.
func TestEventsStatusDefaultDates(t *testing.T) {
	for _, zone := range []string{"UTC", "America/New_York", "Australia/Lord_Howe", "Pacific/Kiritimati", "Pacific/Pago_Pago", "Europe/Berlin"} {
		for _, account := range []bool{false, true} {
			name := zone + "/space"
			if account {
				name = zone + "/account"
			}
			t.Run(name, func(t *testing.T) {
				bed := harness.New(t)
				bed.Service.Reply("GET", "/v3/events", 200, `{}`)
				args := []string{"status"}
				scope := "false"
				if account {
					args, scope = append(args, "-a"), "true"
				}
				evRunDated(t, bed, harness.Cmd{Args: args, Env: map[string]string{"TZ": zone}},
					func(res harness.Result, today, back string) bool {
						reqs := bed.Service.Requests()
						return res.Code == 0 && res.Stdout == "No events.\n" && len(reqs) == 1 &&
							string(reqs[0].Body) == `{"AtAccountLevel":`+scope+`,"end":"`+today+`","start":"`+back+`"}`
					})
			})
		}
	}
}

func TestEventsDeleteConfirmation(t *testing.T) {
	const prompt = "Are you sure to delete Orbalog events from 2016-01-01 to 2016-01-31 in current space? [y/N] "
	cases := []struct {
		stdin  string
		delete bool
	}{
		{"y\n", true}, {"Y\n", true}, {"yes\n", true}, {"YES\n", true}, {"Yes\n", true},
		{"y more words\n", true}, {"  yes", true},
		{"n\n", false}, {"ye\n", false}, {"yeah\n", false}, {"\n", false}, {"\ny\n", false}, {"", false},
	}
	for _, c := range cases {
		t.Run(c.stdin, func(t *testing.T) {
			bed := harness.New(t)
			if c.delete {
				bed.Service.Reply("DELETE", "/v3/events", 200, `{"deleted":5}`)
			}
			res := bed.RunCmd(t, harness.Cmd{Args: []string{"delete", "-s", "2016-01-01", "-e", "2016-01-31"}, Stdin: c.stdin})
			if !c.delete {
				harness.CheckResult(t, res, prompt+"Events deleting cancelled.\n", "", 0)
				harness.CheckRequests(t, bed)
				return
			}
			harness.CheckResult(t, res, prompt+"Deleted successfully\n{\n  \"deleted\": 5\n}\n", "", 0)
			harness.CheckRequests(t, bed, harness.Sent("DELETE /v3/events", `{"end":"2016-01-31","start":"2016-01-01"}`))
		})
	}
}

func TestEventsDelete(t *testing.T) {
	const prompt = "Are you sure to delete Orbalog events from x to y in current space? [y/N] "
	cases := []struct {
		name     string
		env      map[string]string
		status   int
		answer   string
		out, err string
		code     int
	}{
		{"answer echoed with its text kept", nil, 200, " {\"b\": [1.50, {}], \"a\" : \"\\u003c\"}\n",
			prompt + "Deleted successfully\n{\n  \"b\": [\n    1.50,\n    {}\n  ],\n  \"a\": \"\\u003c\"\n}\n\n", "", 0},
		{"marker anywhere, even in JSON", nil, 200, `{"result":"No logs between x and y"}`, prompt + "No events to delete.\n", "", 0},
		{"marker is case-sensitive", nil, 200, `no logs`, prompt + "Deleted successfully\n\n", "", 0},
		{"plain text", nil, 200, `done`, prompt + "Deleted successfully\n\n", "", 0},
		{"empty answer", nil, 200, ``, prompt + "Deleted successfully\n\n", "", 0},
		{"not found", nil, 404, `{"deleted":0}`, prompt, "Failed: Not Found\n", 1},
		{"translated success, English prompt", map[string]string{"LANG": "de_DE.UTF-8"}, 200, `[]`,
			prompt + "Erfolgreich gelöscht\n[]\n", "", 0},
		{"translated failure format, English phrase", map[string]string{"LANG": "de_DE.UTF-8"}, 500, `x`,
			prompt, "Fehlgeschlagen: Internal Server Error\n", 1},
	}
	for _, c := range cases {
		t.Run(c.name, func(t *testing.T) {
			bed := harness.New(t)
			bed.Service.Reply("DELETE", "/v3/events", c.status, c.answer)
			res := bed.RunCmd(t, harness.Cmd{Args: []string{"delete", "-s", "x", "-e", "y"}, Env: c.env, Stdin: "y\n"})
			harness.CheckResult(t, res, c.out, c.err, c.code)
			harness.CheckRequests(t, bed, harness.Sent("DELETE /v3/events", `{"end":"y","start":"x"}`))
		})
	}

	t.Run("defaults are today, in the local zone", func(t *testing.T) {
		bed := harness.New(t)
		bed.Service.Reply("DELETE", "/v3/events", 200, `No logs`)
		evRunDated(t, bed, harness.Cmd{Args: []string{"delete"}, Env: map[string]string{"TZ": "Pacific/Kiritimati"}, Stdin: "yes"},
			func(res harness.Result, today, _ string) bool {
				reqs := bed.Service.Requests()
				return res.Code == 0 && len(reqs) == 1 &&
					res.Stdout == "Are you sure to delete Orbalog events from "+today+" to "+today+" in current space? [y/N] No events to delete.\n" &&
					string(reqs[0].Body) == `{"end":"`+today+`","start":"`+today+`"}`
			})
	})

	t.Run("request failure", func(t *testing.T) {
		bed := harness.New(t)
		evRefuse(bed)
		res := bed.RunCmd(t, harness.Cmd{Args: []string{"delete", "-s", "x", "-e", "y"}, Stdin: "y\n"})
		evCheckRequestFailure(t, res, prompt, "Delete https://"+harness.ServiceHost+"/v3/events: ")
	})
}

func TestEventsOption(t *testing.T) {
	retentionTable := func(rows ...[]string) string { return harness.BoxTable([]string{"SpaceId", "retention"}, rows...) }
	cases := []struct {
		name         string
		args         []string
		method, body string
		status       int
		answer       string
		out, err     string
		code         int
	}{
		{"read for the space", []string{"option"}, "GET", `{"AtAccountLevel":false}`, 200,
			`{"LogStatus":[{"SpaceId":"space-guid-1","retention":365,"x":1},{"SpaceId":"other","retention":2500000}]}`,
			retentionTable([]string{"space-guid-1", "365"}, []string{"other", "2.5e+06"}), "", 0},
		{"set for the account", []string{"option", "-r", "90", "-a"}, "PUT", `{"AtAccountLevel":true,"Retention":90}`, 200,
			`{"LogStatus":[{"SpaceId":"a","retention":90},{"SpaceId":"b","retention":90}]}`,
			retentionTable([]string{"a", "90"}, []string{"b", "90"}), "", 0},
		{"the default value typed is still a change", []string{"option", "--retention", "30"}, "PUT",
			`{"AtAccountLevel":false,"Retention":30}`, 200, `{"LogStatus":[]}`, retentionTable(), "", 0},
		{"zero is sent as it is", []string{"option", "--at-account-level", "-r", "0"}, "PUT",
			`{"AtAccountLevel":true,"Retention":0}`, 200, `{}`, retentionTable(), "", 0},
		{"entries the service should not send", []string{"option"}, "GET", `{"AtAccountLevel":false}`, 200,
			`{"LogStatus":[1,{"SpaceId":2,"retention":"30"},{"retention":7}]}`,
			retentionTable([]string{"", ""}, []string{"", ""}, []string{"", "7"}), "", 0},
		{"not JSON", []string{"option"}, "GET", `{"AtAccountLevel":false}`, 200, `ok`, retentionTable(), "", 0},
		{"forbidden", []string{"option", "-r", "7"}, "PUT", `{"AtAccountLevel":false,"Retention":7}`, 403,
			`{"LogStatus":[{"SpaceId":"a","retention":7}]}`, "", "Failed: Forbidden\n", 1},
	}
	for _, c := range cases {
		t.Run(c.name, func(t *testing.T) {
			bed := harness.New(t)
			bed.Service.Reply(c.method, "/v3/events/retention", c.status, c.answer)
			res := bed.Run(t, c.args...)
			harness.CheckResult(t, res, c.out, c.err, c.code)
			harness.CheckRequests(t, bed, harness.Sent(c.method+" /v3/events/retention", c.body))
		})
	}

	t.Run("request failure", func(t *testing.T) {
		bed := harness.New(t)
		evRefuse(bed)
		evCheckRequestFailure(t, bed.Run(t, "option", "-r", "1"), "", "Put https://"+harness.ServiceHost+"/v3/events/retention: ")
	})
}
