// The files the plugin reads besides the service's answers: input files
// under a size cap, and an OpenSSL configuration that is not a regular file.
package e2e

import (
	"os"
	"path/filepath"
	"strings"
	"syscall"
	"testing"

	"cfob/testbed/harness"
)

// A sparse file claims 40 GB and takes no disk; reading it whole would need
// the memory.
func TestInputFilesLargerThanTheCap(t *testing.T) {
	cases := []struct {
		name string
		args []string
		err  string
	}{
		{"profile validate says why", []string{"profile", "validate", "-f", "big.json"},
			"big.json is larger than 1024 MiB; it was not read.\n"},
		{"profile create names the file", []string{"profile", "create", "-f", "big.json"},
			"Parsing your profile file (big.json) error\n"},
	}
	for _, c := range cases {
		t.Run(c.name, func(t *testing.T) {
			b := harness.New(t)
			big := b.File(t, "big.json", "")
			if err := os.Truncate(big, 40<<30); err != nil {
				t.Skipf("no sparse file here: %v", err)
			}
			res := b.RunCmd(t, harness.Cmd{Args: c.args, Env: provV2})
			if res.Code != 1 || res.Stdout != "" || res.Stderr != c.err {
				t.Fatalf("exit %d, stdout %q, stderr %q; want exit 1 and %q", res.Code, res.Stdout, res.Stderr, c.err)
			}
			harness.CheckRequests(t, b)
		})
	}
}

// OpenSSL would wait for a writer before the first request.
func TestOpenSSLConfigurationThatIsNotARegularFile(t *testing.T) {
	b := harness.New(t)
	b.Service.Reply("GET", "/v3/sessions", 200, `{"SessionStatus":[]}`)
	fifo := filepath.Join(b.Dir, "openssl.cnf")
	if err := syscall.Mkfifo(fifo, 0o600); err != nil {
		t.Skipf("no FIFO here: %v", err)
	}
	res := b.RunCmd(t, harness.Cmd{Args: []string{"session", "list"}, Env: map[string]string{"OPENSSL_CONF": fifo}})
	want := "OPENSSL_CONF: " + fifo + " is not a regular file; no OpenSSL configuration is read.\n"
	if res.Code != 0 || res.Stderr != want || !strings.Contains(res.Stdout, "Id") {
		t.Fatalf("exit %d, stdout %q, stderr %q; want exit 0, a table and %q", res.Code, res.Stdout, res.Stderr, want)
	}
}
