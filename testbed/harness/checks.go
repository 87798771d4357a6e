// The checks the end-to-end suites share: a run's whole output, and the
// requests the service received.
package harness

import (
	"fmt"
	"net/http"
	"strings"
	"testing"

	"cfob/testbed/service"
)

// ServiceHost is where the host stand-in's default API endpoint leads.
const ServiceHost = "orbalog.eu-de.corvane.example"

// CheckResult asserts a run's standard output, standard error and exit
// status, each compared whole.
func CheckResult(t *testing.T, res Result, stdout, stderr string, code int) {
	t.Helper()
	if res.Stdout != stdout || res.Stderr != stderr || res.Code != code {
		t.Fatalf("got code %d\nstdout:\n%s\nstderr: %q\nwant code %d\nstdout:\n%s\nstderr: %q",
			res.Code, res.Stdout, res.Stderr, code, stdout, stderr)
	}
}

// Request is one request a test expects the service to have received.
type Request struct {
	Method string
	URI    string // the request target as sent: path and query, escapes kept
	Body   string
	Host   string // "" is ServiceHost
	// Header is the request's header lines ("Name: value") in the order
	// sent, all of them but those of Host (see Host), Content-Length (it
	// follows from the body) and Accept-Encoding (the codings the client
	// library can undo), unless Header names one of these three.
	Header []string
}

// Identity is the header lines every request of the plugin carries: the
// command's own lines first, then the connection's and the user's.
func Identity(own ...string) []string {
	return append(append([]string(nil), own...),
		"Connection: Close",
		"Content-Type: application/json",
		"X-Auth-Token: bearer test-token",
		"X-Auth-Project-Id: space-guid-1")
}

// Sent is a request of the plugin to the default service: "METHOD target"
// ("DELETE /v3/sessions/a%20b?x=1"), its body, and the command's own header
// lines before the identity.
func Sent(target, body string, own ...string) Request {
	method, uri, _ := strings.Cut(target, " ")
	return Request{Method: method, URI: uri, Body: body, Header: Identity(own...)}
}

// CheckRequests asserts that the service received exactly these requests,
// in this order (none when want is empty), each compared whole.
func CheckRequests(t *testing.T, b *Bed, want ...Request) {
	t.Helper()
	got := b.Service.Requests()
	if len(got) != len(want) {
		var sent, wanted []string
		for _, r := range got {
			sent = append(sent, r.Method+" "+r.URI)
		}
		for _, w := range want {
			wanted = append(wanted, w.Method+" "+w.URI)
		}
		t.Fatalf("service received %d requests %q, want %d %q", len(got), sent, len(want), wanted)
	}
	for i, w := range want {
		if msg := w.differs(got[i]); msg != "" {
			t.Fatalf("request %d of %d: %s", i+1, len(want), msg)
		}
	}
}

// differs says how r differs from w; "" when it does not.
func (w Request) differs(r service.Recorded) string {
	host := w.Host
	if host == "" {
		host = ServiceHost
	}
	switch {
	case r.Method+" "+r.URI != w.Method+" "+w.URI:
		return fmt.Sprintf("%s %s, want %s %s", r.Method, r.URI, w.Method, w.URI)
	case r.Host != host:
		return fmt.Sprintf("%s %s to host %q, want %q", r.Method, r.URI, r.Host, host)
	case string(r.Body) != w.Body:
		return fmt.Sprintf("%s %s with body %q, want %q", r.Method, r.URI, r.Body, w.Body)
	}
	named := map[string]bool{}
	for _, line := range w.Header {
		name, _, _ := strings.Cut(line, ":")
		named[http.CanonicalHeaderKey(name)] = true
	}
	var lines []string
	for _, line := range r.RawHeaders {
		name, _, _ := strings.Cut(line, ":")
		switch name = http.CanonicalHeaderKey(name); name {
		case "Host", "Content-Length", "Accept-Encoding":
			if !named[name] {
				continue
			}
		}
		lines = append(lines, line)
	}
	if strings.Join(lines, "\n") != strings.Join(w.Header, "\n") {
		return fmt.Sprintf("%s %s with header lines\n\t%s\nwant\n\t%s\n(all sent: %q)", r.Method, r.URI,
			strings.Join(lines, "\n\t"), strings.Join(w.Header, "\n\t"), r.RawHeaders)
	}
	return ""
}
