// Tests of the test bed itself, with Go's own client and a stand-in plugin
// script, so that they need no built plugin.
package e2e

import (
	"bufio"
	"bytes"
	"compress/gzip"
	"context"
	"crypto/tls"
	"crypto/x509"
	"fmt"
	"io"
	"net"
	"net/http"
	"net/url"
	"os"
	"path/filepath"
	"reflect"
	"strings"
	"testing"

	"cfob/testbed/harness"
	"cfob/testbed/service"
)

// proxiedClient reaches the service the way the plugin does: through the
// proxy, trusting only the CA file the bed wrote.
func proxiedClient(t *testing.T, b *harness.Bed) *http.Client {
	t.Helper()
	pem, err := os.ReadFile(b.Service.CAFile)
	if err != nil {
		t.Fatal(err)
	}
	pool := x509.NewCertPool()
	if !pool.AppendCertsFromPEM(pem) {
		t.Fatal("CA file holds no certificate")
	}
	proxyURL, _ := url.Parse(b.Proxy.URL())
	return &http.Client{Transport: &http.Transport{
		Proxy:             http.ProxyURL(proxyURL),
		TLSClientConfig:   &tls.Config{RootCAs: pool},
		DisableKeepAlives: true,
	}}
}

func TestServiceAnswersAndRecordsThroughProxy(t *testing.T) {
	b := harness.New(t)
	b.Service.Reply("GET", "/v3/sessions/abc", 200, `{"id":"abc"}`, "Content-Type", "application/json", "X-Extra", "1")
	client := proxiedClient(t, b)

	hosts := []string{
		"orbalog.eu-de.corvane.example",
		"orbalog.stage1.us-south.corvane.example",
		"other.example",
	}
	for _, h := range hosts {
		req, _ := http.NewRequest("GET", "https://"+h+"/v3/sessions/abc?x=1", strings.NewReader(`{"q":true}`))
		req.Header.Set("X-Auth-Token", "bearer t")
		resp, err := client.Do(req)
		if err != nil {
			t.Fatalf("%s: %v", h, err)
		}
		body, _ := io.ReadAll(resp.Body)
		resp.Body.Close()
		if resp.StatusCode != 200 || string(body) != `{"id":"abc"}` || resp.Header.Get("X-Extra") != "1" {
			t.Errorf("%s: got %d %q %v", h, resp.StatusCode, body, resp.Header)
		}
	}

	reqs := b.Service.Requests()
	if len(reqs) != len(hosts) {
		t.Fatalf("recorded %d requests, want %d", len(reqs), len(hosts))
	}
	r := reqs[0]
	if r.Method != "GET" || r.Path != "/v3/sessions/abc" || r.RawQuery != "x=1" || r.Host != hosts[0] ||
		string(r.Body) != `{"q":true}` || r.Header.Get("X-Auth-Token") != "bearer t" {
		t.Errorf("recorded %+v", r)
	}
	want := []string{"orbalog.eu-de.corvane.example:443", "orbalog.stage1.us-south.corvane.example:443", "other.example:443"}
	if got := b.Proxy.Targets(); !reflect.DeepEqual(got, want) {
		t.Errorf("proxy targets %q, want %q", got, want)
	}
}

// An unscripted request is answered 501 and recorded; Verify names it, and
// every script never asked for, also one replaced before its first use.
// The service is started alone, since a bed's own check would fail this test.
func TestServiceVerifiesItsScripts(t *testing.T) {
	svc, err := service.Start()
	if err != nil {
		t.Fatal(err)
	}
	defer svc.Close()
	client := &http.Client{Transport: &http.Transport{
		TLSClientConfig: &tls.Config{RootCAs: svc.CertPool(), ServerName: "orbalog.eu-gb.corvane.example"},
		DialContext: func(ctx context.Context, network, _ string) (net.Conn, error) {
			return (&net.Dialer{}).DialContext(ctx, network, svc.Addr())
		},
		DisableKeepAlives: true,
	}}
	send := func(method, target, body string) (int, string) {
		t.Helper()
		req, _ := http.NewRequest(method, "https://orbalog.eu-gb.corvane.example"+target, strings.NewReader(body))
		resp, err := client.Do(req)
		if err != nil {
			t.Fatal(err)
		}
		defer resp.Body.Close()
		b, _ := io.ReadAll(resp.Body)
		return resp.StatusCode, string(b)
	}
	if err := svc.Verify(); err != nil {
		t.Errorf("before anything is scripted or asked: %v", err)
	}

	svc.Reply("GET", "/v3/used", 200, "ok")
	svc.Reply("GET", "/v3/replaced", 200, "first")
	svc.Reply("GET", "/v3/replaced", 200, "second")
	svc.Reply("DELETE", "/v3/never", 200, "")
	svc.HandlePrefix("GET", "/v3/sessions/", func(w http.ResponseWriter, r *http.Request) {})
	svc.HandlePrefix("GET", "/v3/tokens/", func(w http.ResponseWriter, r *http.Request) {})
	for _, c := range []struct{ method, target, body, want string }{
		{"GET", "/v3/used", "", "200 ok"},
		{"GET", "/v3/replaced", "", "200 second"},
		{"GET", "/v3/sessions/s-1", "", "200 "},
		{"POST", "/v3/nothing?x=1", "x", "501 no script for POST /v3/nothing"},
		{"GET", "/v3/never", "", "501 no script for GET /v3/never"},
	} {
		if code, body := send(c.method, c.target, c.body); fmt.Sprint(code, " ", body) != c.want {
			t.Errorf("%s %s: got %d %q, want %q", c.method, c.target, code, body, c.want)
		}
	}
	if reqs := svc.Requests(); len(reqs) != 5 || reqs[3].URI != "/v3/nothing?x=1" || string(reqs[3].Body) != "x" {
		t.Errorf("recorded %+v", reqs)
	}
	svc.Reset() // forgets what was received, not what Verify reports
	want := "scripted answer never asked for: GET /v3/replaced\n" +
		"scripted answer never asked for: DELETE /v3/never\n" +
		"scripted answer never asked for: GET /v3/tokens/...\n" +
		"request without a script: POST /v3/nothing?x=1\n" +
		"request without a script: GET /v3/never"
	if err := svc.Verify(); err == nil || err.Error() != want {
		t.Errorf("Verify: %v\nwant:\n%s", err, want)
	}
}

// Header lines are recorded in the order the client wrote them, also for a
// second request on a kept-alive connection whose first request had a body.
func TestServiceRecordsWireHeaderOrder(t *testing.T) {
	b := harness.New(t)
	b.Service.Reply("POST", "/a", 200, "ok")
	b.Service.Reply("GET", "/b", 200, "ok")
	conn, err := tls.Dial("tcp", b.Service.Addr(), &tls.Config{RootCAs: b.Service.CertPool(), ServerName: "orbalog.eu-de.corvane.example"})
	if err != nil {
		t.Fatal(err)
	}
	defer conn.Close()
	io.WriteString(conn, "POST /a HTTP/1.1\r\nHost: h\r\nZulu: 1\r\nContent-Length: 25\r\nAlpha: 2\r\n\r\nGET /b HTTP/1.1\r\nX: y\r\n\r\n"+
		"GET /b HTTP/1.1\r\nHost: h\r\nSize: 10\r\nSessionid: s\r\nConnection: Close\r\n\r\n")
	br := bufio.NewReader(conn)
	for i := 0; i < 2; i++ {
		resp, err := http.ReadResponse(br, nil)
		if err != nil {
			t.Fatal(err)
		}
		io.Copy(io.Discard, resp.Body)
		resp.Body.Close()
	}
	reqs := b.Service.Requests()
	if len(reqs) != 2 {
		t.Fatalf("recorded %d requests", len(reqs))
	}
	if want := []string{"Host: h", "Zulu: 1", "Content-Length: 25", "Alpha: 2"}; !reflect.DeepEqual(reqs[0].RawHeaders, want) {
		t.Errorf("first request headers %q, want %q", reqs[0].RawHeaders, want)
	}
	if string(reqs[0].Body) != "GET /b HTTP/1.1\r\nX: y\r\n\r\n" {
		t.Errorf("first request body %q", reqs[0].Body)
	}
	if want := []string{"Host: h", "Size: 10", "Sessionid: s", "Connection: Close"}; !reflect.DeepEqual(reqs[1].RawHeaders, want) {
		t.Errorf("second request headers %q, want %q", reqs[1].RawHeaders, want)
	}
}

func TestProxyRefusesUnknownTargets(t *testing.T) {
	b := harness.New(t)
	b.Proxy.Map("orbalog.us-south.corvane.example", "")
	client := proxiedClient(t, b)
	cases := []struct {
		url    string
		target string
	}{
		{"https://example.org/", "example.org:443"},
		{"https://orbalog.eu-de.corvane.example:8443/", "orbalog.eu-de.corvane.example:8443"},
		{"https://orbalog.us-south.corvane.example/", "orbalog.us-south.corvane.example:443"},
	}
	for _, c := range cases {
		resp, err := client.Get(c.url)
		if err == nil {
			resp.Body.Close()
			t.Errorf("%s: got status %d, want refusal", c.url, resp.StatusCode)
		} else if !strings.Contains(err.Error(), "Bad Gateway") {
			t.Errorf("%s: error %v, want Bad Gateway", c.url, err)
		}
	}
	var want []string
	for _, c := range cases {
		want = append(want, c.target)
	}
	if got := b.Proxy.Targets(); !reflect.DeepEqual(got, want) {
		t.Errorf("proxy targets %q, want %q", got, want)
	}
	harness.CheckRequests(t, b)
}

// The streaming helper resumes at "SIZE" and states the whole size; wrapped
// in Gzip it reaches a client that asked for gzip still compressed.
func TestServiceStreamsFromOffset(t *testing.T) {
	b := harness.New(t)
	const total = 300000
	b.Service.Handle("GET", "/plain", service.StreamPattern(total))
	b.Service.Handle("GET", "/gz", service.Gzip(service.StreamPattern(total)))
	client := proxiedClient(t, b)
	for _, path := range []string{"/plain", "/gz"} {
		req, _ := http.NewRequest("GET", "https://orbalog.eu-gb.corvane.example"+path, nil)
		req.Header.Set("SIZE", "1000")
		req.Header.Set("Accept-Encoding", "gzip")
		resp, err := client.Do(req)
		if err != nil {
			t.Fatal(err)
		}
		raw, _ := io.ReadAll(resp.Body)
		resp.Body.Close()
		if cr := resp.Header.Get("Content-Range"); cr != "bytes 1000-299999/300000" {
			t.Errorf("%s: Content-Range %q", path, cr)
		}
		body := raw
		if path == "/gz" {
			zr, err := gzip.NewReader(bytes.NewReader(raw))
			if err != nil {
				t.Fatalf("%s: %v", path, err)
			}
			body, _ = io.ReadAll(zr)
		}
		if !bytes.Equal(body, service.Pattern(1000, total-1000)) {
			t.Errorf("%s: body of %d bytes differs from the pattern", path, len(body))
		}
	}
}

// fakePlugin stands in for the plugin: it prints its arguments, working dir
// and environment, echoes its input, and exits with status 7.
func fakePlugin(t *testing.T) {
	t.Helper()
	p := filepath.Join(t.TempDir(), "fake-plugin")
	script := "#!/bin/sh\nprintf 'arg=%s\\n' \"$@\"\necho \"pwd=$(pwd)\"\nenv | sed 's/^/env:/'\ncat >&2\nexit 7\n"
	if err := os.WriteFile(p, []byte(script), 0o755); err != nil {
		t.Fatal(err)
	}
	t.Setenv("CFOB_PLUGIN", p)
}

func TestRunPassesArgumentsEnvironmentAndInput(t *testing.T) {
	fakePlugin(t)
	t.Setenv("OB_API_VERSION", "v2") // a developer's setting must not leak in
	t.Setenv("HTTP_PROXY", "http://elsewhere:1")
	b := harness.New(t)

	cases := []struct {
		name      string
		cmd       harness.Cmd
		args      []string
		present   []string // "NAME=value" lines expected
		absent    []string // variable names that must not be set
		stdinEcho string
	}{
		{
			name:      "words after ob",
			cmd:       harness.Cmd{Args: []string{"status", "-s", "2016-01-01"}, Stdin: "yes\n"},
			args:      []string{b.Host.Port, "ob", "status", "-s", "2016-01-01"},
			present:   []string{"TZ=UTC", "SSL_CERT_FILE=" + b.Service.CAFile, "HTTPS_PROXY=" + b.Proxy.URL()},
			absent:    []string{"OB_API_VERSION", "HTTP_PROXY", "LANG", "CFOB_PLUGIN"},
			stdinEcho: "yes\n",
		},
		{
			name: "raw arguments, other port, env changes",
			cmd: harness.Cmd{Raw: []string{"SendMetadata"}, Port: "1", NoProxy: true,
				Env: map[string]string{"LANG": "de_DE.UTF-8", "OB_ADMIN_TOKEN": ""}, Unset: []string{"TZ"}},
			args:    []string{"1", "SendMetadata"},
			present: []string{"LANG=de_DE.UTF-8", "OB_ADMIN_TOKEN="},
			absent:  []string{"HTTPS_PROXY", "TZ", "OB_API_VERSION"},
		},
	}
	for _, c := range cases {
		t.Run(c.name, func(t *testing.T) {
			res := b.RunCmd(t, c.cmd)
			if res.Code != 7 {
				t.Errorf("exit status %d, want 7", res.Code)
			}
			var args []string
			env := map[string]string{}
			for _, line := range strings.Split(strings.TrimSuffix(res.Stdout, "\n"), "\n") {
				switch {
				case strings.HasPrefix(line, "arg="):
					args = append(args, strings.TrimPrefix(line, "arg="))
				case strings.HasPrefix(line, "env:"):
					k, v, _ := strings.Cut(strings.TrimPrefix(line, "env:"), "=")
					env[k] = v
				case strings.HasPrefix(line, "pwd="):
					if got := strings.TrimPrefix(line, "pwd="); got != b.Dir {
						t.Errorf("working dir %q, want %q", got, b.Dir)
					}
				}
			}
			if !reflect.DeepEqual(args, c.args) {
				t.Errorf("arguments %q, want %q", args, c.args)
			}
			for _, kv := range c.present {
				k, v, _ := strings.Cut(kv, "=")
				if got, ok := env[k]; !ok || got != v {
					t.Errorf("%s: got %q (set: %v), want %q", k, got, ok, v)
				}
			}
			for _, k := range c.absent {
				if v, ok := env[k]; ok {
					t.Errorf("%s is set to %q", k, v)
				}
			}
			if res.Stderr != c.stdinEcho {
				t.Errorf("input seen %q, want %q", res.Stderr, c.stdinEcho)
			}
		})
	}
}
