// A service whose answers do not add up: the stream and download commands
// fail, keep the file as a resumable prefix (or unchanged), and a later run
// against a well-behaved service completes it byte for byte.
package e2e

import (
	"bytes"
	"os"
	"path/filepath"
	"strings"
	"testing"

	"cfob/testbed/harness"
	"cfob/testbed/service"
)

func TestTransferRefusesAnswersThatDoNotAddUp(t *testing.T) {
	const total = 100000
	cases := []struct {
		name     string
		fault    service.Fault
		at       int64
		existing int64  // pattern bytes in the file before the run; -1: no file
		wantLen  int64  // pattern bytes in the file after the failed run; -1: no file
		wantErr  string // in the message
	}{
		{"service ignores SIZE", service.IgnoreSize, 0, 1000, 1000,
			"The service sent the data from byte 0, but the file already holds 1000 bytes; the file was left unchanged."},
		{"range starts after SIZE", service.StartLate, 100, 1000, 1000,
			"The service sent the data from byte 1100, but the file already holds 1000 bytes; the file was left unchanged."},
		{"range starts late on a new file", service.StartLate, 100, -1, -1,
			"The service sent the data from byte 100, but the file already holds 0 bytes"},
		{"cut without a length", service.CutWithoutLength, 50000, 0, 50000,
			"the connection ended after 50000 of 100000 bytes; run the same command again to continue"},
		{"cut without a length, resumed", service.CutWithoutLength, 20000, 1000, 21000,
			"the connection ended after 20000 of 99000 bytes"},
		{"cut without close_notify", service.CutWithoutCloseNotify, 50000, 0, 50000, "close_notify"},
		{"gzip cut short", service.TruncateGzip, 2000, 0, -2, "gzip body ended before its end"},
		{"more than stated", service.SendTooMuch, 5000, 1000, total,
			"the service sent more than the 99000 bytes it stated; only those were written"},
	}
	want := service.Pattern(0, total)
	for _, word := range []string{"download", "stream"} {
		path := map[string]string{"download": trDownloadPath, "stream": trStreamPath}[word]
		for _, c := range cases {
			t.Run(word+"/"+c.name, func(t *testing.T) {
				bed := harness.New(t)
				out := filepath.Join(bed.Dir, "out.json")
				if c.existing >= 0 {
					if err := os.WriteFile(out, want[:c.existing], 0o644); err != nil {
						t.Fatal(err)
					}
				}
				bed.Service.Handle("GET", path, service.Faulty(total, c.fault, c.at))
				res := bed.Run(t, word, "s-1", "-o", "out.json")
				got, err := os.ReadFile(out)
				switch {
				case c.wantLen == -1:
					if !os.IsNotExist(err) {
						t.Errorf("out.json was created (%d bytes)", len(got))
					}
				case err != nil:
					t.Fatal(err)
				case c.wantLen == -2: // whatever decoded before the cut, as a prefix
					if len(got) == 0 || len(got) >= total || !bytes.Equal(got, want[:len(got)]) {
						t.Errorf("out.json holds %d bytes, not a true prefix of the data", len(got))
					}
				case !bytes.Equal(got, want[:c.wantLen]):
					t.Errorf("out.json holds %d bytes (a prefix of the data: %v), want the first %d",
						len(got), len(got) <= total && bytes.Equal(got, want[:len(got)]), c.wantLen)
				}
				if res.Code != 1 || !strings.Contains(res.Stderr, c.wantErr) || strings.Contains(res.Stdout, "Successfully") {
					t.Fatalf("exit %d, stdout %q, stderr %q; want exit 1 and %q", res.Code, res.Stdout, res.Stderr, c.wantErr)
				}
				if strings.Contains(res.Stderr, "97.7 KiB / 96.7 KiB") || strings.Contains(res.Stderr, "\x1b]") {
					t.Errorf("stderr %q", res.Stderr)
				}

				bed.Service.Handle("GET", path, service.StreamPattern(total))
				if res := bed.Run(t, word, "s-1", "-o", "out.json"); res.Code != 0 {
					t.Fatalf("run against a well-behaved service: exit %d, stderr %q", res.Code, res.Stderr)
				}
				if got, _ := os.ReadFile(out); !bytes.Equal(got, want) {
					t.Fatalf("out.json holds %d bytes after the second run, not the %d of the data", len(got), total)
				}
			})
		}
	}
}

// A file name holding terminal escapes is shown escaped in the plugin's own
// messages.
func TestFileNamesInMessagesAreEscaped(t *testing.T) {
	bed := harness.New(t)
	res := bed.RunCmd(t, harness.Cmd{Args: []string{"register", "-f", "missing\x1b]0;owned\x07.json"},
		Env: map[string]string{"OB_ADMIN_TOKEN": harness.AdminToken(), "OB_SERVICE_NAME": "svc"}})
	if res.Code != 1 || !strings.Contains(res.Stderr, `missing\x1b]0;owned\x07.json`) ||
		strings.ContainsAny(res.Stderr, "\x1b\x07") {
		t.Fatalf("exit %d, stderr %q", res.Code, res.Stderr)
	}
}
