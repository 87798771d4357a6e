// A download shown on a terminal: the display fits the terminal's width, and
// Ctrl-C (or a termination request) ends its line, leaves the data received
// so far in the file and ends the plugin with the signal.
package e2e

import (
	"bytes"
	"errors"
	"fmt"
	"io"
	"net/http"
	"os"
	"os/exec"
	"path/filepath"
	"strings"
	"syscall"
	"testing"
	"time"
	"unsafe"

	"cfob/testbed/harness"
)

// ipOpenTerminal opens a pseudo-terminal of the given width: the controller
// side to read from, and the terminal side for the plugin's standard error.
func ipOpenTerminal(t *testing.T, columns uint16) (controller, terminal *os.File) {
	t.Helper()
	controller, err := os.OpenFile("/dev/ptmx", os.O_RDWR|syscall.O_NOCTTY, 0)
	if err != nil {
		t.Skipf("no pseudo-terminals here: %v", err)
	}
	ioctl := func(f *os.File, req uintptr, arg unsafe.Pointer) error {
		if _, _, e := syscall.Syscall(syscall.SYS_IOCTL, f.Fd(), req, uintptr(arg)); e != 0 {
			return e
		}
		return nil
	}
	var unlock int32
	var n uint32
	if err := ioctl(controller, syscall.TIOCSPTLCK, unsafe.Pointer(&unlock)); err != nil {
		t.Fatal(err)
	}
	if err := ioctl(controller, syscall.TIOCGPTN, unsafe.Pointer(&n)); err != nil {
		t.Fatal(err)
	}
	terminal, err = os.OpenFile(fmt.Sprintf("/dev/pts/%d", n), os.O_RDWR|syscall.O_NOCTTY, 0)
	if err != nil {
		t.Fatal(err)
	}
	size := struct{ rows, cols, x, y uint16 }{24, columns, 0, 0}
	if err := ioctl(terminal, syscall.TIOCSWINSZ, unsafe.Pointer(&size)); err != nil {
		t.Fatal(err)
	}
	return controller, terminal
}

func TestInterruptedDownloadOnATerminal(t *testing.T) {
	const columns = 50
	data := bytes.Repeat([]byte(`{"action":"read","outcome":"success"}`+"\n"), 20000)
	half := len(data) / 2
	cases := []struct {
		sig  syscall.Signal
		code int
	}{
		{syscall.SIGINT, 130},
		{syscall.SIGTERM, 143},
		// What a closed pipe on standard output raises ("download | head").
		{syscall.SIGPIPE, 141},
	}
	for _, c := range cases {
		t.Run(c.sig.String(), func(t *testing.T) {
			bed := harness.New(t)
			// Half of the data, then nothing until the plugin is gone.
			bed.Service.Handle("GET", "/v3/events/download", func(w http.ResponseWriter, r *http.Request) {
				w.Header().Set("Content-Range", fmt.Sprintf("bytes 0-%d/%d", len(data)-1, len(data)))
				w.Header().Set("Content-Type", "application/json")
				w.WriteHeader(http.StatusOK)
				w.Write(data[:half])
				w.(http.Flusher).Flush()
				<-r.Context().Done()
			})

			controller, terminal := ipOpenTerminal(t, columns)
			defer controller.Close()
			shown := make(chan []byte)
			go func() {
				b, _ := io.ReadAll(controller) // ends with an error once the plugin is gone
				shown <- b
			}()

			cmd := exec.Command(harness.Plugin(), bed.Host.Port, "ob", "download", "s-1", "-o", "out.json")
			cmd.Dir = bed.Dir
			cmd.Env = []string{"TZ=UTC", "SSL_CERT_FILE=" + bed.Service.CAFile, "HTTPS_PROXY=" + bed.Proxy.URL()}
			for _, name := range []string{"PATH", "HOME", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"} {
				if v, ok := os.LookupEnv(name); ok {
					cmd.Env = append(cmd.Env, name+"="+v)
				}
			}
			var stdout bytes.Buffer
			cmd.Stdout, cmd.Stderr = &stdout, terminal
			if err := cmd.Start(); err != nil {
				t.Fatal(err)
			}
			terminal.Close()
			out := filepath.Join(bed.Dir, "out.json")
			for deadline := time.Now().Add(harness.RunTimeout); ; time.Sleep(20 * time.Millisecond) {
				if st, err := os.Stat(out); err == nil && st.Size() == int64(half) {
					break
				}
				if time.Now().After(deadline) {
					cmd.Process.Kill()
					t.Fatalf("the first half never arrived in %s", out)
				}
			}
			cmd.Process.Signal(c.sig)
			err := cmd.Wait()

			var exit *exec.ExitError
			code := 0
			if errors.As(err, &exit) {
				if ws, ok := exit.Sys().(syscall.WaitStatus); ok && ws.Signaled() {
					code = 128 + int(ws.Signal())
				} else {
					code = exit.ExitCode()
				}
			}
			text := string(<-shown)
			if code != c.code {
				t.Fatalf("status %d, want %d; terminal: %q", code, c.code, text)
			}
			// The terminal turns "\n" into "\r\n".
			if !strings.HasSuffix(text, "\r\n") || strings.Count(text, "\n") != 1 {
				t.Fatalf("the display's line is not ended once: %q", text)
			}
			for _, drawn := range strings.Split(strings.TrimSuffix(text, "\r\n"), "\r") {
				if len(drawn) >= columns {
					t.Fatalf("a redraw of %d columns on a terminal of %d: %q", len(drawn), columns, drawn)
				}
			}
			if got, _ := os.ReadFile(out); !bytes.Equal(got, data[:half]) {
				t.Fatalf("the file holds %d bytes, not the %d received", len(got), half)
			}
			if stdout.Len() != 0 {
				t.Fatalf("stdout: %q", stdout.String())
			}
		})
	}
}
