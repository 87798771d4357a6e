// A service whose answers do not add up: the stream and download commands
// fail, keep the file as a resumable prefix (or unchanged), and a later run
// against a well-behaved service completes it byte for byte.
package e2e

import (
	"bytes"
	"compress/gzip"
	"fmt"
	"io"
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
		// Data past the range proves the answer wrong: what came of it is taken back.
		{"more than stated", service.Faulty(total, service.SendTooMuch, 5000), 1000, 1000,
			"the service sent more than the 99000 bytes it stated; the file was put back as it was before this run"},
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
		// The file is recorded for that total: a service that states another
		// one later cannot continue it.
		{"ten bytes of the largest total", raw(func(off int64) (string, []byte) {
			return "Content-Range: bytes 0-9/9223372036854775807\r\nContent-Length: 10\r\n", data[:10]
		}), -1, 10, "the answer ended at byte 10 of 9223372036854775807"},
		{"unasked gzip, empty", gzipped(func(int64) []byte { return nil }, ""), -1, 0,
			"the connection ended after 0 of 100000 bytes"},
		{"unasked gzip, half", gzipped(func(off int64) []byte { return data[off : off+(total-off)/2] }, ""), 1000, 50500,
			"the connection ended after 49500 of 99000 bytes"},
		{"unasked gzip, twice the data", gzipped(func(off int64) []byte {
			return append(append([]byte{}, data[off:]...), data[off:]...)
		}, ""), -1, 0, "the service sent more than the 100000 bytes it stated; the file was put back"},
		// A body that contradicts its own range, known before its first byte
		// from its length, or from its decoded bytes once they run past it.
		{"a length that disagrees with the range", raw(func(off int64) (string, []byte) {
			return rangeFrom(off) + fmt.Sprintf("Content-Length: %d\r\n", total), data
		}), 1000, 1000, "The answer holds 100000 bytes, but its range (bytes 1000-99999/100000) holds 99000" + unchanged},
		{"a gzip body from byte 0 on a resume", gzipped(func(int64) []byte { return data }, ""), 1000, 1000,
			"the service sent more than the 99000 bytes it stated; the file was put back as it was before this run"},
		{"a file longer than the total", raw(func(int64) (string, []byte) {
			return "Content-Range: bytes */500\r\nContent-Length: 0\r\n", nil
		}), 1000, 1000, "The file out.json holds 1000 bytes, more than the 500 bytes of this session; it was left unchanged."},
		{"chunked twice on one line", raw(func(off int64) (string, []byte) {
			return rangeFrom(off) + "Transfer-Encoding: chunked, chunked\r\n", chunkedTwice(data[off:])
		}), -1, -1, `unsupported transfer coding "chunked, chunked"`},
		{"chunked twice on two lines", raw(func(off int64) (string, []byte) {
			return rangeFrom(off) + "Transfer-Encoding: chunked\r\nTransfer-Encoding: Chunked\r\n", chunkedTwice(data[off:])
		}), -1, -1, `unsupported transfer coding "chunked, Chunked"`},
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
				if c.name == "ten bytes of the largest total" {
					res := bed.Run(t, word, "s-1", "-o", "out.json")
					want := "The file out.json was written for the 9223372036854775807 bytes of session s-1, but the service now states 100000 bytes; it was left unchanged."
					if got, _ := os.ReadFile(out); res.Code != 1 || !strings.Contains(res.Stderr, want) || !bytes.Equal(got, data[:10]) {
						t.Fatalf("rerun: exit %d, stderr %q, %d bytes; want exit 1, %q and the file unchanged", res.Code, res.Stderr, len(got), want)
					}
					return
				}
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

// chunkedTwice frames b in chunked coding twice over, the outer framing
// ending with its last chunk.
func chunkedTwice(b []byte) []byte {
	once := []byte(fmt.Sprintf("%x\r\n%s\r\n0\r\n\r\n", len(b), b))
	return []byte(fmt.Sprintf("%x\r\n%s\r\n0\r\n\r\n", len(once), once))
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
			// The second run must not ask.
			harness.CheckRequests(t, bed, harness.Sent("GET "+path, "", "Size: 1000", "Output: out.json", "Sessionid: s-1"))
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
	if res.Code != 1 || !strings.Contains(res.Stderr, want) {
		t.Fatalf("exit %d, stderr %q", res.Code, res.Stderr)
	}
	harness.CheckRequests(t, bed)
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
			harness.CheckRequests(t, bed,
				harness.Sent("GET "+path, "", "Size: 0", "Output: out.json", "Sessionid: s-1"),
				harness.Request{Method: "GET", URI: "/v3/landing", Host: "other.example",
					Header: []string{"Size: 0", "Connection: Close", "Content-Type: application/json"}})
		})
	}
}

// sessionPatterns answers each session with a pattern of its own length,
// resumed at "SIZE" like StreamPattern.
func sessionPatterns(totals map[string]int64) http.HandlerFunc {
	return func(w http.ResponseWriter, r *http.Request) {
		total, ok := totals[r.Header.Get("Sessionid")]
		if !ok {
			http.Error(w, "no such session", http.StatusNotFound)
			return
		}
		service.StreamPattern(total)(w, r)
	}
}

// A file continues only the session it was written for: another session's
// run is refused before anything is asked, naming both, whether the file is
// cut or whole, and leaves it unchanged; the same session, cut and run
// again, completes it byte for byte.
func TestTransferContinuesOnlyItsOwnSession(t *testing.T) {
	const totalA, totalB = 100000, 60000
	dataA := service.Pattern(0, totalA)
	for _, word := range []string{"download", "stream"} {
		path := map[string]string{"download": trDownloadPath, "stream": trStreamPath}[word]
		cases := []struct {
			name  string
			first http.HandlerFunc // how session A's run writes the file
			kept  int64            // bytes of A it leaves
		}{
			{"a cut file of A, then B", service.Faulty(totalA, service.CutWithoutLength, 40000), 40000},
			{"a whole file of A, then a smaller B", service.StreamPattern(totalA), totalA},
		}
		for _, c := range cases {
			t.Run(word+"/"+c.name, func(t *testing.T) {
				bed := harness.New(t)
				out := filepath.Join(bed.Dir, "mix.json")
				bed.Service.Handle("GET", path, c.first)
				first := bed.Run(t, word, "A", "-o", "mix.json")
				if wantCode := map[bool]int{true: 0, false: 1}[c.kept == totalA]; first.Code != wantCode {
					t.Fatalf("session A: exit %d, stderr %q", first.Code, first.Stderr)
				}
				bed.Service.Handle("GET", path, sessionPatterns(map[string]int64{"A": totalA, "B": totalB}))
				bed.Service.Reset()
				res := bed.Run(t, word, "B", "-o", "mix.json")
				want := "The file mix.json holds data of session A, not of session B; it was left unchanged."
				if res.Code != 1 || !strings.Contains(res.Stderr, want) || strings.Contains(res.Stdout, "Successfully") {
					t.Fatalf("session B: exit %d, stdout %q, stderr %q; want exit 1 and %q", res.Code, res.Stdout, res.Stderr, want)
				}
				harness.CheckRequests(t, bed) // B's run asks nothing
				if got, _ := os.ReadFile(out); !bytes.Equal(got, dataA[:c.kept]) {
					t.Fatalf("mix.json holds %d bytes, not A's first %d", len(got), c.kept)
				}
				if res := bed.Run(t, word, "A", "-o", "mix.json"); res.Code != 0 {
					t.Fatalf("session A again: exit %d, stderr %q", res.Code, res.Stderr)
				}
				if got, _ := os.ReadFile(out); !bytes.Equal(got, dataA) {
					t.Fatalf("mix.json holds %d bytes after A ran again, not A's %d", len(got), totalA)
				}
			})
		}
	}
}

// A rerun on a whole file says it is whole and draws no display.
func TestDownloadRerunOnAWholeFile(t *testing.T) {
	const total = 16000
	bed := harness.New(t)
	bed.Service.Handle("GET", trDownloadPath, service.StreamPattern(total))
	if res := bed.Run(t, "download", "s-1", "-o", "out.json"); res.Code != 0 {
		t.Fatalf("first run: exit %d, stderr %q", res.Code, res.Stderr)
	}
	res := bed.Run(t, "download", "s-1", "-o", "out.json")
	want := "The file out.json already holds all 16000 bytes of this session.\nDownload Successfully\n"
	if res.Code != 0 || res.Stdout != want || res.Stderr != "\n" {
		t.Fatalf("rerun: exit %d, stdout %q, stderr %q; want exit 0, %q and no display", res.Code, res.Stdout, res.Stderr, want)
	}
	if got, _ := os.ReadFile(filepath.Join(bed.Dir, "out.json")); !bytes.Equal(got, service.Pattern(0, total)) {
		t.Fatalf("out.json holds %d bytes", len(got))
	}
}

// stream --gzip proves the compressed stream it writes: every member must
// end with its trailer and the decoded bytes must be the data the range
// states. A failed one cannot be continued, and says to remove the file and
// run again, which then completes it.
func TestCompressedStreamIsProven(t *testing.T) {
	const total = 100000
	data := service.Pattern(0, total)
	rangeHead := fmt.Sprintf("Content-Range: bytes 0-%d/%d\r\n", total-1, total)
	gz := func(coding string, body []byte) http.HandlerFunc {
		return service.RawFor(func(int64) (string, []byte) {
			return rangeHead + "Content-Encoding: " + coding + "\r\n" + fmt.Sprintf("Content-Length: %d\r\n", len(body)), body
		})
	}
	badTrailer := service.Gzipped(data)
	badTrailer[len(badTrailer)-8] ^= 0xff // the CRC
	twoMembers := append(service.Gzipped(data[:50000]), service.Gzipped(data[50000:])...)
	const advice = "; a compressed stream cannot be continued: remove out.json.gz and run the command again"
	cases := []struct {
		name    string
		answer  http.HandlerFunc
		wantErr string // "": the run succeeds
	}{
		{"a complete gzip of half the data", gz("gzip", service.Gzipped(data[:50000])),
			"the compressed stream holds 50000 of the 100000 bytes stated" + advice},
		{"cut inside its framing", service.Faulty(total, service.TruncateGzip, 2000), "gzip body ended before its end" + advice},
		{"a wrong trailer", gz("gzip", badTrailer), "cannot decode the gzip body: incorrect data check"},
		{"a second member cut", gz("GZIP", twoMembers[:len(twoMembers)-10]), "gzip body ended before its end" + advice},
		{"plain data named Identity, too short", service.RawFor(func(int64) (string, []byte) {
			return rangeHead + "Content-Encoding: Identity\r\nContent-Length: 50000\r\n", data[:50000]
		}), "The answer holds 50000 bytes, but its range (bytes 0-99999/100000) holds 100000; the file was left unchanged."},
		{"two whole members", gz("gzip", twoMembers), ""},
		{"a well-behaved service", service.Gzip(service.StreamPattern(total)), ""},
	}
	for _, c := range cases {
		t.Run(c.name, func(t *testing.T) {
			bed := harness.New(t)
			out := filepath.Join(bed.Dir, "out.json.gz")
			bed.Service.Handle("GET", trStreamPath, c.answer)
			res := bed.Run(t, "stream", "s-1", "--gzip", "-o", "out.json.gz")
			if c.wantErr == "" {
				if res.Code != 0 {
					t.Fatalf("exit %d, stderr %q", res.Code, res.Stderr)
				}
			} else if res.Code != 1 || !strings.Contains(res.Stderr, c.wantErr) || strings.Contains(res.Stderr, "run the same command again") {
				t.Fatalf("exit %d, stderr %q; want exit 1 and %q", res.Code, res.Stderr, c.wantErr)
			}
			if c.wantErr != "" {
				os.Remove(out)
				bed.Service.Handle("GET", trStreamPath, service.Gzip(service.StreamPattern(total)))
				if res := bed.Run(t, "stream", "s-1", "--gzip", "-o", "out.json.gz"); res.Code != 0 {
					t.Fatalf("after removing the file: exit %d, stderr %q", res.Code, res.Stderr)
				}
			}
			z, err := os.ReadFile(out)
			if err != nil {
				t.Fatal(err)
			}
			zr, err := gzip.NewReader(bytes.NewReader(z))
			if err != nil {
				t.Fatal(err)
			}
			if got, err := io.ReadAll(zr); err != nil || !bytes.Equal(got, data) {
				t.Fatalf("out.json.gz decodes to %d bytes (%v), not the %d of the data", len(got), err, total)
			}
		})
	}
}

// The data alone on standard output: with no -o, or an output file that is
// standard output itself, every message goes to standard error.
func TestStandardOutputCarriesOnlyData(t *testing.T) {
	const total = 5000
	data := service.Pattern(0, total)
	cases := []struct {
		name    string
		args    []string
		answer  http.HandlerFunc
		code    int
		wantOut []byte
		wantErr string
	}{
		{"/dev/stdout", []string{"download", "s-1", "-o", "/dev/stdout"}, service.StreamPattern(total), 0, data,
			"Download Successfully\n"},
		{"/proc/self/fd/1", []string{"download", "s-1", "-o", "/proc/self/fd/1"}, service.StreamPattern(total), 0, data,
			"Download Successfully\n"},
		{"a failure's message document", []string{"download", "nope"}, sessionPatterns(nil), 1, nil,
			"{\n  \"message\": \"no such session\\n\"\n}\nNot Found\n"},
		{"no events", []string{"download", "s-1"}, service.RawFor(func(int64) (string, []byte) {
			return "Content-Range: bytes */0\r\nContent-Length: 0\r\n", nil
		}), 0, nil, "No events. \n"},
	}
	for _, c := range cases {
		t.Run(c.name, func(t *testing.T) {
			bed := harness.New(t)
			bed.Service.Handle("GET", trDownloadPath, c.answer)
			stdout, err := os.Create(filepath.Join(bed.Dir, "stdout"))
			if err != nil {
				t.Fatal(err)
			}
			defer stdout.Close()
			res := bed.RunCmd(t, harness.Cmd{Args: c.args, Stdout: stdout})
			got, _ := os.ReadFile(stdout.Name())
			if res.Code != c.code || !bytes.Equal(got, c.wantOut) || !strings.Contains(res.Stderr, c.wantErr) {
				t.Fatalf("exit %d, standard output %d bytes %.80q, stderr %q; want exit %d, %d bytes of data and %q",
					res.Code, len(got), got, res.Stderr, c.code, len(c.wantOut), c.wantErr)
			}
		})
	}
}

// A device is written without a lock: two downloads and two streams into
// /dev/null at the same moment both succeed.
func TestTwoTransfersIntoADevice(t *testing.T) {
	const total = 200000
	data := service.Pattern(0, total)
	for _, word := range []string{"download", "stream"} {
		t.Run(word, func(t *testing.T) {
			path := map[string]string{"download": trDownloadPath, "stream": trStreamPath}[word]
			bed := harness.New(t)
			var started sync.WaitGroup
			started.Add(2)
			release := make(chan struct{})
			bed.Service.Handle("GET", path, func(w http.ResponseWriter, r *http.Request) {
				w.Header().Set("Content-Range", fmt.Sprintf("bytes 0-%d/%d", total-1, total))
				w.Header().Set("Content-Length", fmt.Sprint(total))
				w.WriteHeader(http.StatusOK)
				w.Write(data[:total/2])
				w.(http.Flusher).Flush()
				started.Done()
				<-release
				w.Write(data[total/2:])
			})
			results := make(chan harness.Result, 2)
			for i := 0; i < 2; i++ {
				go func() { results <- bed.Run(t, word, "s-1", "-o", "/dev/null") }()
			}
			started.Wait() // both are writing
			close(release)
			for i := 0; i < 2; i++ {
				if res := <-results; res.Code != 0 {
					t.Fatalf("exit %d, stderr %q", res.Code, res.Stderr)
				}
			}
		})
	}
}

// Chunked coding given twice is refused for every request, not only for
// the transfers: the inner framing would pass for the answer.
func TestChunkedTwiceIsRefusedEverywhere(t *testing.T) {
	body := []byte(`{"sessions":[]}`)
	for _, c := range []struct{ name, head string }{
		{"one line", "Transfer-Encoding: chunked, chunked\r\n"},
		{"two lines", "Transfer-Encoding: chunked\r\nTransfer-Encoding: CHUNKED\r\n"},
	} {
		t.Run(c.name, func(t *testing.T) {
			bed := harness.New(t)
			bed.Service.Handle("GET", "/v3/sessions", service.RawFor(func(int64) (string, []byte) {
				return c.head, chunkedTwice(body)
			}))
			res := bed.Run(t, "session", "list")
			if res.Code != 1 || !strings.Contains(res.Stderr, `unsupported transfer coding "chunked, `) || res.Stdout != "" {
				t.Fatalf("exit %d, stdout %q, stderr %q", res.Code, res.Stdout, res.Stderr)
			}
		})
	}
}
