// The checks the end-to-end suites share: a run's whole output, and the one
// request the service received.
package harness

import "testing"

// CheckResult asserts a run's standard output, standard error and exit
// status, each compared whole.
func CheckResult(t *testing.T, res Result, stdout, stderr string, code int) {
	t.Helper()
	if res.Stdout != stdout || res.Stderr != stderr || res.Code != code {
		t.Fatalf("got code %d\nstdout:\n%s\nstderr: %q\nwant code %d\nstdout:\n%s\nstderr: %q",
			res.Code, res.Stdout, res.Stderr, code, stdout, stderr)
	}
}

// CheckOneRequest asserts that the service received exactly one request,
// with this method, path and body, and each of `headers` once with its value.
func CheckOneRequest(t *testing.T, b *Bed, method, path, body string, headers map[string]string) {
	t.Helper()
	reqs := b.Service.Requests()
	if len(reqs) != 1 {
		t.Fatalf("service received %d requests, want 1", len(reqs))
	}
	r := reqs[0]
	if r.Method != method || r.Path != path || string(r.Body) != body {
		t.Fatalf("request %s %s body %q, want %s %s body %q", r.Method, r.Path, r.Body, method, path, body)
	}
	for k, v := range headers {
		if got := r.Header.Values(k); len(got) != 1 || got[0] != v {
			t.Fatalf("header %s = %q, want %q", k, got, v)
		}
	}
}
