// A service whose answers do not add up: the stream and download commands
// fail, keep the file as a resumable prefix (or unchanged), and a later run
// against a well-behaved service completes it byte for byte.
package e2e

import (
	"bytes"
	"fmt"
	"net/http"
	"os"
	"path/filepath"
	"strings"
	"sync"
	"testing"

	"cfob/testbed/harness"
	"cfob/testbed/service"
)

// Answers that do not add up, or do not prove where their data starts, or
// cover only part of the data, or arrive coded although no coding was asked
// for: nothing unproven reaches the file, a failed run keeps a clean prefix
// (or leaves the file unchanged), and a later run against a well-behaved
// service completes the file byte for byte; once whole, a further run adds
// nothing and succeeds.
func TestTransferRefusesAnswersThatDoNotAddUp(t *testing.T) {
	const total = 100000
	data := service.Pattern(0, total)
	rangeFrom := func(off int64) string {
		return fmt.Sprintf("Content-Range: bytes %d-%d/%d\r\n", off, total-1, total)
	}
	// The data from the offset, from byte 0, or compressed, after the header
	// lines given.
	plain := func(head string) http.HandlerFunc {
		return service.RawFor(func(off int64) (string, []byte) {
			return head + fmt.Sprintf("Content-Length: %d\r\n", total-off), data[off:]
		})
	}
	whole := func(head string) http.HandlerFunc {
		return service.RawFor(func(int64) (string, []byte) {
			return head + fmt.Sprintf("Content-Length: %d\r\n", total), data
		})
	}
	gzipped := func(body func(off int64) []byte, extra string) http.HandlerFunc {
		return service.RawFor(func(off int64) (string, []byte) {
			z := service.Gzipped(body(off))
			return rangeFrom(off) + "Content-Encoding: gzip\r\n" + extra + fmt.Sprintf("Content-Length: %d\r\n", len(z)), z
		})
	}
	const unchanged = "; the file was left unchanged."
	noStart := "The service did not say from which byte it sent the data, but the file already holds 1000 bytes" + unchanged
	raw := service.RawFor
	cases := []struct {
		name     string
		answer   http.HandlerFunc
		existing int64  // pattern bytes in the file before the run; -1: no file
		wantLen  int64  // pattern bytes in the file after the failed run; -1: no file; -2: any true prefix
		wantErr  string // in the message
	}{
		{"service ignores SIZE", service.Faulty(total, service.IgnoreSize, 0), 1000, 1000,
			"The service sent the data from byte 0, but the file already holds 1000 bytes; the file was left unchanged."},
		{"range starts after SIZE", service.Faulty(total, service.StartLate, 100), 1000, 1000,
			"The service sent the data from byte 1100, but the file already holds 1000 bytes; the file was left unchanged."},
		{"range starts late on a new file", service.Faulty(total, service.StartLate, 100), -1, -1,
			"The service sent the data from byte 100, but the file already holds 0 bytes"},
		{"cut without a length", service.Faulty(total, service.CutWithoutLength, 50000), 0, 50000,
			"the connection ended after 50000 of 100000 bytes; run the same command again to continue"},
		{"cut without a length, resumed", service.Faulty(total, service.CutWithoutLength, 20000), 1000, 21000,
			"the connection ended after 20000 of 99000 bytes"},
		{"cut without close_notify", service.Faulty(total, service.CutWithoutCloseNotify, 50000), 0, 50000, "close_notify"},
		{"gzip cut short", service.Faulty(total, service.TruncateGzip, 2000), 0, -2, "gzip body ended before its end"},
		{"more than stated", service.Faulty(total, service.SendTooMuch, 5000), 1000, total,
			"the service sent more than the 99000 bytes it stated; only those were written"},
		{"resume answered without a range", whole(""), 1000, 1000, noStart},
		{"resume answered with a total alone", whole(fmt.Sprintf("Content-Range: bytes */%d\r\n", total)), 1000, 1000, noStart},
		{"resume answered with a slash and a total", whole(fmt.Sprintf("Content-Range: /%d\r\n", total)), 1000, 1000, noStart},
		{"a negative start", plain("Content-Range: bytes -1000-99999/100000\r\n"), 1000, 1000,
			"The service sent a range that does not add up (bytes -1000-99999/100000)" + unchanged},
		{"a start beyond 64 bits", plain("Content-Range: bytes 99999999999999999999-99999/100000\r\n"), 1000, 1000,
			"does not add up (bytes 99999999999999999999-99999/100000)"},
		{"a signed start", plain("Content-Range: bytes +1000-99999/100000\r\n"), 1000, 1000, "does not add up"},
		{"two ranges", plain("Content-Range: bytes 1000-99999/100000\r\nContent-Range: bytes 1000-99999/100000\r\n"),
			1000, 1000, "does not add up (bytes 1000-99999/100000, bytes 1000-99999/100000)"},
		{"the last position at the total", whole("Content-Range: bytes 0-100000/100000\r\n"), -1, -1,
			"does not add up (bytes 0-100000/100000)"},
		{"the last position beyond the total", whole("Content-Range: bytes 0-100099/100000\r\n"), -1, -1,
			"does not add up (bytes 0-100099/100000)"},
		{"an honest half", raw(func(off int64) (string, []byte) {
			return "Content-Range: bytes 0-49999/100000\r\nContent-Length: 50000\r\n", data[:50000]
		}), -1, 50000, "the answer ended at byte 50000 of 100000; run the same command again to continue"},
		{"ten bytes of the largest total", raw(func(off int64) (string, []byte) {
			return "Content-Range: bytes 0-9/9223372036854775807\r\nContent-Length: 10\r\n", data[:10]
		}), -1, 10, "the answer ended at byte 10 of 9223372036854775807"},
		{"unasked gzip, empty", gzipped(func(int64) []byte { return nil }, ""), -1, 0,
			"the connection ended after 0 of 100000 bytes"},
		{"unasked gzip, half", gzipped(func(off int64) []byte { return data[off : off+(total-off)/2] }, ""), 1000, 50500,
			"the connection ended after 49500 of 99000 bytes"},
		{"unasked gzip, twice the data", gzipped(func(off int64) []byte {
			return append(append([]byte{}, data[off:]...), data[off:]...)
		}, ""), -1, total, "the service sent more than the 100000 bytes it stated"},
		{"gzip named twice", gzipped(func(off int64) []byte { return service.Gzipped(data[off:]) }, "Content-Encoding: gzip\r\n"),
			-1, -1, `unsupported content coding "gzip, gzip"`},
		{"a transfer coding other than chunked", raw(func(off int64) (string, []byte) {
			z := service.Gzipped(data[off:])
			return rangeFrom(off) + "Transfer-Encoding: gzip, chunked\r\n", []byte(fmt.Sprintf("%x\r\n%s\r\n0\r\n\r\n", len(z), z))
		}), -1, -1, `unsupported transfer coding "gzip"`},
	}
	for _, word := range []string{"download", "stream"} {
		path := map[string]string{"download": trDownloadPath, "stream": trStreamPath}[word]
		for _, c := range cases {
			t.Run(word+"/"+c.name, func(t *testing.T) {
				bed := harness.New(t)
				out := filepath.Join(bed.Dir, "out.json")
				if c.existing >= 0 {
					if err := os.WriteFile(out, data[:c.existing], 0o644); err != nil {
						t.Fatal(err)
					}
				}
				bed.Service.Handle("GET", path, c.answer)
				res := bed.Run(t, word, "s-1", "-o", "out.json")
				got, err := os.ReadFile(out)
				switch {
				case c.wantLen == -1:
					if !os.IsNotExist(err) {
						t.Errorf("out.json was created (%d bytes)", len(got))
					}
				case err != nil:
					t.Fatal(err)
				case c.wantLen == -2:
					if len(got) == 0 || len(got) >= total || !bytes.Equal(got, data[:len(got)]) {
						t.Errorf("out.json holds %d bytes, not a true prefix of the data", len(got))
					}
				case !bytes.Equal(got, data[:c.wantLen]):
					t.Errorf("out.json holds %d bytes (a prefix of the data: %v), want the first %d",
						len(got), len(got) <= total && bytes.Equal(got, data[:len(got)]), c.wantLen)
				}
				if res.Code != 1 || !strings.Contains(res.Stderr, c.wantErr) || strings.Contains(res.Stdout, "Successfully") {
					t.Fatalf("exit %d, stdout %q, stderr %q; want exit 1 and %q", res.Code, res.Stdout, res.Stderr, c.wantErr)
				}
				if strings.Contains(res.Stderr, "97.7 KiB / 96.7 KiB") || strings.Contains(res.Stderr, "\x1b]") {
					t.Errorf("stderr %q", res.Stderr)
				}
				for _, req := range bed.Service.Requests() {
					if ae := req.Header.Get("Accept-Encoding"); ae != "" {
						t.Errorf("the %s asked for a coding: Accept-Encoding %q", word, ae)
					}
				}

				bed.Service.Handle("GET", path, service.StreamPattern(total))
				for _, run := range []string{"against a well-behaved service", "on the whole file"} {
					if res := bed.Run(t, word, "s-1", "-o", "out.json"); res.Code != 0 {
						t.Fatalf("run %s: exit %d, stderr %q", run, res.Code, res.Stderr)
					}
					if got, _ := os.ReadFile(out); !bytes.Equal(got, data) {
						t.Fatalf("out.json holds %d bytes after the run %s, not the %d of the data", len(got), run, total)
					}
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

// Two runs into one file: the second fails at once and leaves the file to
// the first, which completes it.
func TestOneTransferPerFile(t *testing.T) {
	const total = 200000
	data := service.Pattern(0, total)
	for _, word := range []string{"download", "stream"} {
		t.Run(word, func(t *testing.T) {
			path := map[string]string{"download": trDownloadPath, "stream": trStreamPath}[word]
			bed := harness.New(t)
			out := filepath.Join(bed.Dir, "out.json")
			if err := os.WriteFile(out, data[:1000], 0o644); err != nil {
				t.Fatal(err)
			}
			started, release := make(chan struct{}), make(chan struct{})
			var once sync.Once
			bed.Service.Handle("GET", path, func(w http.ResponseWriter, r *http.Request) {
				off := service.RequestOffset(r)
				w.Header().Set("Content-Range", fmt.Sprintf("bytes %d-%d/%d", off, total-1, total))
				w.Header().Set("Content-Length", fmt.Sprint(total-off))
				w.WriteHeader(http.StatusOK)
				half := off + (total-off)/2
				w.Write(data[off:half])
				w.(http.Flusher).Flush()
				once.Do(func() { close(started) })
				<-release
				w.Write(data[half:])
			})
			first := make(chan harness.Result, 1)
			go func() { first <- bed.Run(t, word, "s-1", "-o", "out.json") }()
			<-started
			res := bed.Run(t, word, "s-1", "-o", "out.json")
			close(release)
			want := "Another download or stream is using out.json; the file was left unchanged."
			if res.Code != 1 || !strings.Contains(res.Stderr, want) {
				t.Errorf("second run: exit %d, stderr %q; want exit 1 and %q", res.Code, res.Stderr, want)
			}
			if res := <-first; res.Code != 0 {
				t.Fatalf("first run: exit %d, stderr %q", res.Code, res.Stderr)
			}
			if got, _ := os.ReadFile(out); !bytes.Equal(got, data) {
				t.Fatalf("out.json holds %d bytes, not the %d of the data", len(got), total)
			}
			if n := len(bed.Service.Requests()); n != 1 {
				t.Errorf("%d requests; the second run must not ask", n)
			}
		})
	}
}

// A compressed stream cannot continue a file: the service would read "SIZE"
// as a place in the plain data.
func TestCompressedStreamDoesNotContinueAFile(t *testing.T) {
	bed := harness.New(t)
	bed.File(t, "out.json.gz", "\x1f\x8bpart")
	res := bed.Run(t, "stream", "s-1", "--gzip", "-o", "out.json.gz")
	want := "The file out.json.gz already holds data, and a compressed stream cannot continue it; name a new file, or remove this one first."
	if res.Code != 1 || !strings.Contains(res.Stderr, want) || len(bed.Service.Requests()) != 0 {
		t.Fatalf("exit %d, stderr %q, %d requests", res.Code, res.Stderr, len(bed.Service.Requests()))
	}
	if got, _ := os.ReadFile(filepath.Join(bed.Dir, "out.json.gz")); string(got) != "\x1f\x8bpart" {
		t.Fatalf("the file changed: %q", got)
	}
}

// The session and the local path go to the service's own address only, like
// the identity; a redirect elsewhere gets the offset alone.
func TestTransferRedirectElsewhereKeepsSessionAndPath(t *testing.T) {
	const total = 5000
	for _, word := range []string{"download", "stream"} {
		t.Run(word, func(t *testing.T) {
			path := map[string]string{"download": trDownloadPath, "stream": trStreamPath}[word]
			bed := harness.New(t)
			bed.Service.Handle("GET", path, redirectTo(302, "https://other.example/v3/landing"))
			bed.Service.Handle("GET", "/v3/landing", service.StreamPattern(total))
			if res := bed.Run(t, word, "s-1", "-o", "out.json"); res.Code != 0 {
				t.Fatalf("exit %d, stderr %q", res.Code, res.Stderr)
			}
			reqs := bed.Service.Requests()
			if len(reqs) != 2 {
				t.Fatalf("%d requests", len(reqs))
			}
			if h := reqs[0].Header; h.Get("Sessionid") != "s-1" || h.Get("Output") != "out.json" || h.Get("Size") != "0" {
				t.Errorf("to the service: %v", h)
			}
			if h := reqs[1].Header; reqs[1].Host != "other.example" || h.Get("Sessionid") != "" || h.Get("Output") != "" ||
				h.Get("X-Auth-Token") != "" || h.Get("Size") != "0" {
				t.Errorf("to %s: %v", reqs[1].Host, h)
			}
		})
	}
}
