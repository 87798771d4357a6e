// Secrets stay where they are: a proxy variable's password is not shown in
// a failure, and no TLS secrets are written to a file.
package e2e

import (
	"os"
	"path/filepath"
	"strings"
	"testing"

	"cfob/testbed/harness"
)

func TestProxyPasswordsAreNotShown(t *testing.T) {
	const prefix = "Get " + svcURL + "/v3/sessions: "
	cases := []struct {
		name, variable, proxy, want string
	}{
		{"port not a number", "HTTPS_PROXY", "http://alice:S3cretPw@127.0.0.1:abc",
			"Unsupported proxy syntax in 'http://alice:***@127.0.0.1:abc'"},
		{"port above 65535", "https_proxy", "http://alice:S3cretPw@127.0.0.1:70000",
			"Unsupported proxy syntax in 'http://alice:***@127.0.0.1:70000'"},
		{"malformed IPv6 literal", "ALL_PROXY", "http://alice:S3cretPw@[::1:8080",
			"Unsupported proxy syntax in 'http://alice:***@[::1:8080'"},
		{"unsupported scheme", "HTTPS_PROXY", "socks9://alice:S3cretPw@127.0.0.1:8080",
			"Unsupported proxy scheme for 'socks9://alice:***@127.0.0.1:8080'"},
	}
	for _, c := range cases {
		t.Run(c.name, func(t *testing.T) {
			b := harness.New(t)
			res := b.RunCmd(t, harness.Cmd{Args: []string{"session", "list"}, NoProxy: true,
				Env: map[string]string{c.variable: c.proxy}})
			if res.Code != 1 || res.Stderr != prefix+c.want+"\n" || res.Stdout != "" {
				t.Fatalf("exit %d, stdout %q, stderr %q; want exit 1 and %q", res.Code, res.Stdout, res.Stderr, prefix+c.want)
			}
		})
	}
}

// libcurl would append the secrets of every connection to the file named.
func TestTLSKeysAreNotLogged(t *testing.T) {
	b := harness.New(t)
	b.Service.Reply("GET", "/v3/sessions", 200, `{"SessionStatus":[]}`)
	keys := filepath.Join(b.Dir, "keys.log")
	res := b.RunCmd(t, harness.Cmd{Args: []string{"session", "list"}, Env: map[string]string{"SSLKEYLOGFILE": keys}})
	if res.Code != 0 || !strings.Contains(res.Stdout, "Id") {
		t.Fatalf("exit %d, stdout %q, stderr %q", res.Code, res.Stdout, res.Stderr)
	}
	if _, err := os.Stat(keys); !os.IsNotExist(err) {
		t.Fatalf("%s exists (%v): TLS secrets were written", keys, err)
	}
}
