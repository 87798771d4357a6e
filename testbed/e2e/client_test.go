// The request layer on the wire, driven through the request_driver tool:
// headers, bodies, proxy and trust, redirects, compression, streamed bodies
// and connection time limits.
package e2e

import (
	"bytes"
	"context"
	"errors"
	"fmt"
	"net"
	"net/http"
	"os"
	"os/exec"
	"path/filepath"
	"reflect"
	"strconv"
	"strings"
	"syscall"
	"testing"
	"time"

	"cfob/testbed/harness"
	"cfob/testbed/service"
)

const svcURL = "https://orbalog.eu-de.corvane.example"

// driven is one run of request_driver.
type driven struct {
	status int
	shown  map[string]string // the --show headers
	body   []byte
	stderr string
	code   int
}

// drive runs request_driver with args, in the plugin's base environment plus
// the host's token and space (env changes it; a value "-" removes a name).
func drive(t *testing.T, b *harness.Bed, env map[string]string, args ...string) driven {
	t.Helper()
	vars := map[string]string{
		"SSL_CERT_FILE": b.Service.CAFile,
		"HTTPS_PROXY":   b.Proxy.URL(),
		"OB_TOKEN":      "bearer test-token",
		"OB_SPACE":      "space-guid-1",
	}
	for _, name := range []string{"PATH", "HOME", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"} {
		if v, ok := os.LookupEnv(name); ok {
			vars[name] = v
		}
	}
	for k, v := range env {
		if v == "-" {
			delete(vars, k)
		} else {
			vars[k] = v
		}
	}
	ctx, cancel := context.WithTimeout(context.Background(), harness.RunTimeout)
	defer cancel()
	cmd := exec.CommandContext(ctx, harness.Tool("request_driver"), args...)
	for k, v := range vars {
		cmd.Env = append(cmd.Env, k+"="+v)
	}
	var stdout, stderr bytes.Buffer
	cmd.Stdout, cmd.Stderr = &stdout, &stderr
	err := cmd.Run()
	if ctx.Err() != nil {
		t.Fatalf("request_driver %v did not end in time; stderr:\n%s", args, stderr.String())
	}
	d := driven{stderr: stderr.String(), shown: map[string]string{}}
	var exit *exec.ExitError
	if errors.As(err, &exit) {
		d.code = exit.ExitCode()
	} else if err != nil {
		t.Fatalf("run request_driver: %v", err)
	}
	if d.code == 1 {
		return d
	}
	head, body, ok := bytes.Cut(stdout.Bytes(), []byte("\n\n"))
	if !ok {
		t.Fatalf("request_driver %v printed %q", args, stdout.String())
	}
	lines := strings.Split(string(head), "\n")
	d.status, _ = strconv.Atoi(strings.TrimPrefix(lines[0], "status "))
	for _, l := range lines[1:] {
		name, value, _ := strings.Cut(l, ": ")
		d.shown[name] = value
	}
	d.body = body
	return d
}

// without drops the lines of the named headers from raw header lines.
func without(raw []string, names ...string) []string {
	var out []string
next:
	for _, l := range raw {
		for _, n := range names {
			if strings.HasPrefix(strings.ToLower(l), strings.ToLower(n)+":") {
				continue next
			}
		}
		out = append(out, l)
	}
	return out
}

func TestRequestLinesHeadersAndBodies(t *testing.T) {
	cases := []struct {
		name     string
		args     []string
		wantBody string
		wantRaw  []string // header lines after Host and the client's Accept-Encoding
	}{
		{"GET without body", []string{"GET", svcURL + "/v3/sessions"}, "",
			[]string{"Connection: Close", "Content-Type: application/json",
				"X-Auth-Token: bearer test-token", "X-Auth-Project-Id: space-guid-1"}},
		{"GET with body", []string{"GET", svcURL + "/v3/events", "--body", `{"start":"2016-01-01"}`}, `{"start":"2016-01-01"}`,
			[]string{"Connection: Close", "Content-Type: application/json",
				"X-Auth-Token: bearer test-token", "X-Auth-Project-Id: space-guid-1", "Content-Length: 22"}},
		{"DELETE with body", []string{"DELETE", svcURL + "/v3/events", "--body", `{}`}, `{}`,
			[]string{"Connection: Close", "Content-Type: application/json",
				"X-Auth-Token: bearer test-token", "X-Auth-Project-Id: space-guid-1", "Content-Length: 2"}},
		{"PUT with empty body", []string{"PUT", svcURL + "/v3/events/retention", "--body", ""}, "",
			[]string{"Connection: Close", "Content-Type: application/json",
				"X-Auth-Token: bearer test-token", "X-Auth-Project-Id: space-guid-1", "Content-Length: 0"}},
		{"POST without body", []string{"POST", svcURL + "/v3/tokens", "--header", "X-Auth-Service: svc"}, "",
			[]string{"X-Auth-Service: svc", "Connection: Close", "Content-Type: application/json",
				"X-Auth-Token: bearer test-token", "X-Auth-Project-Id: space-guid-1", "Content-Length: 0"}},
		{"own headers first, canonical names, own Connection replaced",
			[]string{"GET", svcURL + "/v3/events/stream", "--header", "SIZE: 0", "--header", "Connection: keep-alive",
				"--header", "OUTPUT: out file.json", "--header", "SESSIONID: s/1"}, "",
			[]string{"Size: 0", "Output: out file.json", "Sessionid: s/1", "Connection: Close",
				"Content-Type: application/json", "X-Auth-Token: bearer test-token",
				"X-Auth-Project-Id: space-guid-1"}},
	}
	for _, c := range cases {
		t.Run(c.name, func(t *testing.T) {
			b := harness.New(t)
			b.Service.Reply(c.args[0], strings.TrimPrefix(c.args[1], svcURL), 200, "")
			d := drive(t, b, nil, c.args...)
			if d.code != 0 || d.status != 200 {
				t.Fatalf("driver: %+v", d)
			}
			reqs := b.Service.Requests()
			if len(reqs) != 1 {
				t.Fatalf("requests: %+v", reqs)
			}
			r := reqs[0]
			if r.Method != c.args[0] || string(r.Body) != c.wantBody {
				t.Errorf("got %s with body %q, want %s with %q", r.Method, r.Body, c.args[0], c.wantBody)
			}
			if len(r.RawHeaders) == 0 || r.RawHeaders[0] != "Host: orbalog.eu-de.corvane.example" {
				t.Errorf("header lines %q do not start with Host", r.RawHeaders)
			}
			if !strings.Contains(r.Header.Get("Accept-Encoding"), "gzip") {
				t.Errorf("Accept-Encoding %q does not offer gzip", r.Header.Get("Accept-Encoding"))
			}
			if got := without(r.RawHeaders, "Host", "Accept-Encoding"); !reflect.DeepEqual(got, c.wantRaw) {
				t.Errorf("header lines\n got %q\nwant %q", got, c.wantRaw)
			}
		})
	}
}

func TestIdentifierCharactersInTheAddress(t *testing.T) {
	b := harness.New(t)
	b.Service.Reply("GET", "/v3/sessions/a b/../c", 200, "") // the path as the service decodes it
	d := drive(t, b, nil, "GET", svcURL+"/v3/sessions/a b/../c?x=1 2#frag")
	if d.code != 0 {
		t.Fatalf("driver: %+v", d)
	}
	harness.CheckRequests(t, b, harness.Sent("GET /v3/sessions/a%20b/../c?x=1%202", ""))
}

func TestProxyTrustAndUnreachableService(t *testing.T) {
	cases := []struct {
		name    string
		env     map[string]string
		mapTo   string // where the proxy sends the service's name; "" leaves the default
		want    string // failure text; empty for success
		tunnels int
	}{
		{"HTTPS_PROXY", nil, "", "", 1},
		{"https_proxy", map[string]string{"HTTPS_PROXY": "-", "https_proxy": "PROXY"}, "", "", 1},
		{"NO_PROXY bypasses the proxy",
			map[string]string{"NO_PROXY": ".corvane.example"}, "",
			"Get " + svcURL + "/v3/sessions: Could not resolve host: orbalog.eu-de.corvane.example", 0},
		{"no SSL_CERT_FILE: the test CA is not trusted",
			map[string]string{"SSL_CERT_FILE": "-"}, "",
			"Get " + svcURL + "/v3/sessions: SSL certificate problem: unable to get local issuer certificate", 1},
		{"service unreachable behind the proxy", nil, "127.0.0.1:1",
			"Get " + svcURL + "/v3/sessions: CONNECT tunnel failed, response 502", 1},
	}
	for _, c := range cases {
		t.Run(c.name, func(t *testing.T) {
			b := harness.New(t)
			if c.want == "" {
				b.Service.Reply("GET", "/v3/sessions", 200, "[]")
			}
			if c.mapTo != "" {
				b.Proxy.Map("orbalog.eu-de.corvane.example", c.mapTo)
			}
			env := map[string]string{}
			for k, v := range c.env {
				if v == "PROXY" {
					v = b.Proxy.URL()
				}
				env[k] = v
			}
			d := drive(t, b, env, "GET", svcURL+"/v3/sessions")
			if c.want == "" {
				if d.code != 0 || d.status != 200 || string(d.body) != "[]" {
					t.Errorf("driver: %+v", d)
				}
			} else if d.code != 1 || d.stderr != c.want+"\n" {
				t.Errorf("driver: code %d, stderr %q, want %q", d.code, d.stderr, c.want)
			}
			if got := len(b.Proxy.Targets()); got != c.tunnels {
				t.Errorf("proxy tunnels %v, want %d", b.Proxy.Targets(), c.tunnels)
			}
			if strings.Contains(d.stderr, "test-token") {
				t.Errorf("the token shows in %q", d.stderr)
			}
		})
	}
}

// The plugin itself, not only the client library, refuses a service whose
// certificate no trusted root signed: here without the test CA.
func TestUntrustedServiceCertificate(t *testing.T) {
	bed := harness.New(t)
	res := bed.RunCmd(t, harness.Cmd{Args: []string{"session", "list"}, Unset: []string{"SSL_CERT_FILE"}})
	harness.CheckResult(t, res, "",
		"Get "+svcURL+"/v3/sessions: SSL certificate problem: unable to get local issuer certificate\n", 1)
}

// What SSL_CERT_FILE or SSL_CERT_DIR names is opened by the TLS library: a
// FIFO there would wait for a writer for ever. It is left out with a word on
// standard error, and the request goes on (here without the test CA).
func TestTrustThatIsNotARegularFile(t *testing.T) {
	bed := harness.New(t)
	fifo := filepath.Join(bed.Dir, "ca.fifo")
	if err := syscall.Mkfifo(fifo, 0o600); err != nil {
		t.Fatal(err)
	}
	certDir := filepath.Join(bed.Dir, "certs")
	if err := os.Mkdir(certDir, 0o700); err != nil {
		t.Fatal(err)
	}
	// Named as OpenSSL looks the test CA up in a hashed folder.
	hashed := ""
	if out, err := exec.Command("openssl", "x509", "-hash", "-noout", "-in", bed.Service.CAFile).Output(); err == nil {
		hashed = filepath.Join(certDir, strings.TrimSpace(string(out))+".0")
		if err := syscall.Mkfifo(hashed, 0o600); err != nil {
			t.Fatal(err)
		}
	}
	const untrusted = "Get " + svcURL + "/v3/sessions: SSL certificate problem: unable to get local issuer certificate\n"
	cases := []struct {
		name  string
		env   map[string]string
		unset []string
		err   string
	}{
		{"SSL_CERT_FILE", map[string]string{"SSL_CERT_FILE": fifo}, nil,
			"SSL_CERT_FILE: " + fifo + " is not a regular file; it is ignored.\n" + untrusted},
		{"SSL_CERT_FILE, German", map[string]string{"SSL_CERT_FILE": fifo, "LANG": "de_DE.UTF-8"}, nil,
			"SSL_CERT_FILE: " + fifo + " ist keine reguläre Datei; sie wird ignoriert.\n" + untrusted},
		{"SSL_CERT_DIR", map[string]string{"SSL_CERT_DIR": certDir}, []string{"SSL_CERT_FILE"},
			"SSL_CERT_DIR: " + hashed + " is not a regular file; the folder " + certDir + " is ignored.\n" + untrusted},
	}
	for _, c := range cases {
		t.Run(c.name, func(t *testing.T) {
			if c.env["SSL_CERT_DIR"] != "" && hashed == "" {
				t.Skip("no openssl command to name the FIFO as the test CA's hash")
			}
			res := bed.RunCmd(t, harness.Cmd{Args: []string{"session", "list"}, Env: c.env, Unset: c.unset})
			harness.CheckResult(t, res, "", c.err, 1)
		})
	}
}

func redirectTo(status int, location string) http.HandlerFunc {
	return func(w http.ResponseWriter, r *http.Request) {
		w.Header().Set("Location", location)
		w.Header().Set("X-Hop", "redirect")
		w.WriteHeader(status)
	}
}

func TestRedirects(t *testing.T) {
	type hop struct {
		method, host, path, body string
		identity                 bool
	}
	cases := []struct {
		name     string
		method   string
		status   int
		location string
		want     []hop // requests the service sees
	}{
		{"same host keeps the identity", "GET", 302, "/v3/landing", []hop{
			{"GET", "orbalog.eu-de.corvane.example", "/v3/start", "{}", true},
			{"GET", "orbalog.eu-de.corvane.example", "/v3/landing", "", true}}},
		{"other host gets no identity", "GET", 302, "https://other.example/v3/landing", []hop{
			{"GET", "orbalog.eu-de.corvane.example", "/v3/start", "{}", true},
			{"GET", "other.example", "/v3/landing", "", false}}},
		{"303 turns POST into GET without body", "POST", 303, "/v3/landing", []hop{
			{"POST", "orbalog.eu-de.corvane.example", "/v3/start", "{}", true},
			{"GET", "orbalog.eu-de.corvane.example", "/v3/landing", "", true}}},
		{"301 turns DELETE into GET", "DELETE", 301, "/v3/landing", []hop{
			{"DELETE", "orbalog.eu-de.corvane.example", "/v3/start", "{}", true},
			{"GET", "orbalog.eu-de.corvane.example", "/v3/landing", "", true}}},
		{"307 keeps method and body", "POST", 307, "/v3/landing", []hop{
			{"POST", "orbalog.eu-de.corvane.example", "/v3/start", "{}", true},
			{"POST", "orbalog.eu-de.corvane.example", "/v3/landing", "{}", true}}},
		{"308 keeps DELETE and its body", "DELETE", 308, "https://other.example/v3/landing", []hop{
			{"DELETE", "orbalog.eu-de.corvane.example", "/v3/start", "{}", true},
			{"DELETE", "other.example", "/v3/landing", "{}", false}}},
	}
	for _, c := range cases {
		t.Run(c.name, func(t *testing.T) {
			b := harness.New(t)
			b.Service.Handle(c.method, "/v3/start", redirectTo(c.status, c.location))
			final := c.want[len(c.want)-1]
			b.Service.Reply(final.method, "/v3/landing", 200, "landed", "X-Hop", "final", "X-Hop", "second")
			d := drive(t, b, nil, c.method, svcURL+"/v3/start", "--body", "{}", "--header", "SESSIONID: s1",
				"--show", "X-Hop")
			if d.code != 0 || d.status != 200 || string(d.body) != "landed" || d.shown["X-Hop"] != "final" {
				t.Fatalf("driver: %+v", d)
			}
			// Every hop keeps the request's own headers; the identity goes
			// only to the service's host.
			var want []harness.Request
			for _, w := range c.want {
				header := harness.Identity("Sessionid: s1")
				if !w.identity {
					header = []string{"Sessionid: s1", "Connection: Close", "Content-Type: application/json"}
				}
				want = append(want, harness.Request{Method: w.method, URI: w.path, Body: w.body, Host: w.host, Header: header})
			}
			harness.CheckRequests(t, b, want...)
		})
	}
}

func TestRedirectFailures(t *testing.T) {
	chain := func(w http.ResponseWriter, r *http.Request) {
		n, _ := strconv.Atoi(strings.TrimPrefix(r.URL.Path, "/chain/"))
		if n == 0 {
			w.Write([]byte("end"))
			return
		}
		redirectTo(302, fmt.Sprintf("/chain/%d", n-1))(w, r)
	}
	down := redirectTo(301, "http://orbalog.eu-de.corvane.example/v3/x")
	cases := []struct {
		name     string
		path     string
		want     string // failure; empty for success
		requests int
	}{
		{"10 redirects are followed", "/chain/10", "", 11},
		{"the 11th is not", "/chain/11", "Get " + svcURL + "/chain/0: stopped after 10 redirects", 11},
		{"https to http is refused", "/down",
			"Get http://orbalog.eu-de.corvane.example/v3/x: refusing a redirect from https to http", 1},
	}
	for _, c := range cases {
		t.Run(c.name, func(t *testing.T) {
			b := harness.New(t)
			if c.path == "/down" {
				b.Service.Handle("GET", "/down", down)
			} else {
				b.Service.HandlePrefix("GET", "/chain/", chain)
			}
			d := drive(t, b, nil, "GET", svcURL+c.path)
			if c.want == "" {
				if d.code != 0 || string(d.body) != "end" {
					t.Errorf("driver: %+v", d)
				}
			} else if d.code != 1 || d.stderr != c.want+"\n" {
				t.Errorf("driver: code %d, stderr %q, want %q", d.code, d.stderr, c.want)
			}
			if got := len(b.Service.Requests()); got != c.requests {
				t.Errorf("%d requests, want %d", got, c.requests)
			}
		})
	}
}

// Large bodies pass through Read in pieces; pausing and resuming the
// transfer must neither lose nor reorder bytes, with or without decoding,
// and no piece is larger than the 64 KiB the transfer holds before it
// pauses libcurl (without the pause, one round of libcurl's work hands over
// whatever the connection holds, more than a megabyte here).
func TestBodiesReadInPieces(t *testing.T) {
	const size = 3<<20 + 12345
	plain := service.Pattern(0, size)
	cases := []struct {
		name    string
		gzip    bool
		header  []string // the request's own headers
		wantRaw bool     // the body arrives still compressed
	}{
		{"plain", false, nil, false},
		{"compressed answer undone", true, nil, false},
		{"compressed answer kept when asked for", true, []string{"--header", "Accept-Encoding: gzip"}, true},
	}
	for _, c := range cases {
		t.Run(c.name, func(t *testing.T) {
			b := harness.New(t)
			h := service.StreamPattern(size)
			if c.gzip {
				h = service.Gzip(h)
			}
			b.Service.Handle("GET", "/v3/events/stream", h)
			d := drive(t, b, nil, append([]string{"GET", svcURL + "/v3/events/stream", "--show", "Content-Range"}, c.header...)...)
			if d.code != 0 || d.status != 200 || d.shown["Content-Range"] != fmt.Sprintf("bytes 0-%d/%d", size-1, size) {
				t.Fatalf("driver: code %d status %d shown %v stderr %q", d.code, d.status, d.shown, d.stderr)
			}
			if c.wantRaw {
				if !bytes.HasPrefix(d.body, []byte{0x1f, 0x8b}) || len(d.body) >= size {
					t.Errorf("body of %d bytes is not the compressed stream", len(d.body))
				}
				if got := b.Service.Requests()[0].Header.Values("Accept-Encoding"); !reflect.DeepEqual(got, []string{"gzip"}) {
					t.Errorf("Accept-Encoding sent %q", got)
				}
			} else if !bytes.Equal(d.body, plain) {
				t.Errorf("body of %d bytes differs from the %d sent", len(d.body), size)
			}
			pieces := drive(t, b, nil, append([]string{"GET", svcURL + "/v3/events/stream", "--discard"}, c.header...)...)
			var total, largest int
			if _, err := fmt.Sscanf(string(pieces.body), "bytes %d largest %d\n", &total, &largest); err != nil ||
				pieces.code != 0 || total != len(d.body) || largest > 64<<10 {
				t.Errorf("pieces of %d bytes: %q (code %d, stderr %q), want no piece above %d bytes",
					len(d.body), pieces.body, pieces.code, pieces.stderr, 64<<10)
			}
		})
	}
}

func TestBodyCutShort(t *testing.T) {
	b := harness.New(t)
	b.Service.Handle("GET", "/v3/events/download", func(w http.ResponseWriter, r *http.Request) {
		w.Header().Set("Content-Length", "100")
		w.Write([]byte("abc"))
		w.(http.Flusher).Flush()
		panic(http.ErrAbortHandler) // closes the connection
	})
	d := drive(t, b, nil, "GET", svcURL+"/v3/events/download")
	if d.code != 2 || d.status != 200 || string(d.body) != "abc" ||
		d.stderr != "transfer closed with 97 bytes remaining to read\n" {
		t.Fatalf("driver: %+v", d)
	}
}

// silentListener takes connections and never writes to them; it and the
// connections close when the test ends.
func silentListener(t *testing.T) net.Listener {
	t.Helper()
	silent, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		t.Fatal(err)
	}
	t.Cleanup(func() { silent.Close() })
	go func() {
		for {
			c, err := silent.Accept()
			if err != nil {
				return
			}
			defer c.Close()
		}
	}()
	return silent
}

// A service whose TLS handshake never completes is given up after 10
// seconds; one that takes longer than that to answer is waited for.
func TestHandshakeTimeLimit(t *testing.T) {
	t.Run("silent after connecting", func(t *testing.T) {
		t.Parallel()
		b := harness.New(t)
		silent := silentListener(t)
		b.Proxy.Map("orbalog.eu-de.corvane.example", silent.Addr().String())
		start := time.Now()
		d := drive(t, b, nil, "GET", svcURL+"/v3/sessions")
		took := time.Since(start)
		if want := "Get " + svcURL + "/v3/sessions: TLS handshake timed out after 10 seconds\n"; d.code != 1 || d.stderr != want {
			t.Errorf("driver: code %d, stderr %q, want %q", d.code, d.stderr, want)
		}
		if took < 9*time.Second || took > 20*time.Second {
			t.Errorf("gave up after %v", took)
		}
	})
	t.Run("slow to answer", func(t *testing.T) {
		t.Parallel()
		b := harness.New(t)
		b.Service.Handle("GET", "/v3/sessions", func(w http.ResponseWriter, r *http.Request) {
			time.Sleep(11 * time.Second)
			w.Write([]byte("late"))
		})
		d := drive(t, b, nil, "GET", svcURL+"/v3/sessions")
		if d.code != 0 || string(d.body) != "late" {
			t.Errorf("driver: %+v", d)
		}
	})
}

// Answers whose headers do not add up, and text from outside in the
// client's own failures: control characters are shown escaped.
func TestHeadersThatDoNotAddUp(t *testing.T) {
	raw := func(status, head string) http.HandlerFunc {
		return func(w http.ResponseWriter, r *http.Request) {
			service.RawResponse(w, status, head, []byte("abc"), true)
		}
	}
	cases := []struct {
		name string
		h    http.HandlerFunc
		want string // the whole failure after "Get <address>: "; a prefix when it ends in "..."
	}{
		{"two different Content-Length values", raw("200 OK", "Content-Length: 3\r\nContent-Length: 4\r\n"),
			"the answer states two different Content-Length values"},
		{"a 10 MB header line", raw("200 OK", "X-Big: "+strings.Repeat("b", 10<<20)+"\r\n"),
			"response header too large"},
		{"terminal escapes in a redirect", raw("302 Found", "Location: https://\x1b]0;owned\x07.example/x\r\n"),
			`cannot follow the redirect to https://\x1b]0;owned\x07.example/x...`},
	}
	for _, c := range cases {
		t.Run(c.name, func(t *testing.T) {
			b := harness.New(t)
			b.Service.Handle("GET", "/v3/x", c.h)
			d := drive(t, b, nil, "GET", svcURL+"/v3/x")
			want := "Get " + svcURL + "/v3/x: " + c.want
			got := strings.TrimSuffix(d.stderr, "\n")
			if strings.HasSuffix(want, "...") {
				want = strings.TrimSuffix(want, "...")
				if len(got) > len(want) {
					got = got[:len(want)]
				}
			}
			if d.code != 1 || got != want || strings.ContainsAny(d.stderr, "\x1b\x07") {
				t.Errorf("driver: code %d, stderr %q, want %q", d.code, d.stderr, want)
			}
		})
	}
}

// A proxy that takes the connection but never answers CONNECT is named as
// the cause, not the service's TLS handshake.
func TestSilentProxy(t *testing.T) {
	b := harness.New(t)
	silent := silentListener(t)
	d := drive(t, b, map[string]string{"HTTPS_PROXY": "http://" + silent.Addr().String()}, "GET", svcURL+"/v3/sessions")
	if want := "Get " + svcURL + "/v3/sessions: the proxy did not answer the tunnel request within 10 seconds\n"; d.code != 1 || d.stderr != want {
		t.Errorf("driver: code %d, stderr %q, want %q", d.code, d.stderr, want)
	}
}
