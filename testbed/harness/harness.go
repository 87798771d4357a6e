// The end-to-end test bed: host stand-in, service stand-in and proxy started
// for one test, and a runner that starts the plugin the way the host does.
package harness

import (
	"bytes"
	"context"
	"errors"
	"fmt"
	"io"
	"os"
	"os/exec"
	"path/filepath"
	"runtime"
	"sort"
	"strings"
	"syscall"
	"testing"
	"time"

	"cfob/testbed/host"
	"cfob/testbed/proxy"
	"cfob/testbed/service"
)

// RunTimeout bounds one run of the plugin.
const RunTimeout = 60 * time.Second

// Bed is everything one test needs; all of it is closed by t.Cleanup.
type Bed struct {
	Host    *host.Server
	Service *service.Server
	Proxy   *proxy.Proxy
	Dir     string // per-test temp dir, the plugin's working dir
}

// Cmd is one run of the plugin.
type Cmd struct {
	Args    []string          // words after "ob"
	Raw     []string          // if set: the arguments after the port instead of "ob"+Args (e.g. {"SendMetadata"})
	Env     map[string]string // added to the base environment; a key with value "" is set but empty
	Unset   []string          // removed from the environment (base variables included)
	Stdin   string            // "" means empty input (end of input at once)
	Port    string            // overrides the host port (e.g. an unreachable one)
	NoProxy bool              // no HTTPS_PROXY: the plugin connects directly
	Stdout  *os.File          // if set: standard output goes there (e.g. /dev/full), and Result.Stdout stays empty
	Closed  []int             // standard descriptors (0, 1, 2) closed when the plugin starts
}

// Result is what a run left behind.
type Result struct {
	Stdout, Stderr string
	Code           int
}

// New starts the host stand-in in its default state, the service and the proxy.
func New(t *testing.T) *Bed {
	t.Helper()
	svc, err := service.Start()
	if err != nil {
		t.Fatalf("start service stand-in: %v", err)
	}
	// After a test that passed otherwise: a script never asked for, or a
	// request without a script, fails it (closed first, so that nothing
	// arrives later). After a failure the scripts left are its consequence.
	t.Cleanup(func() {
		svc.Close()
		if t.Failed() || t.Skipped() {
			return
		}
		if err := svc.Verify(); err != nil {
			t.Errorf("service stand-in:\n%v", err)
		}
	})
	px, err := proxy.Start(svc.Addr())
	if err != nil {
		t.Fatalf("start proxy: %v", err)
	}
	t.Cleanup(px.Close)
	h, err := host.Start(host.DefaultState())
	if err != nil {
		t.Fatalf("start host stand-in: %v", err)
	}
	t.Cleanup(h.Close)
	return &Bed{Host: h, Service: svc, Proxy: px, Dir: t.TempDir()}
}

// Run runs "ob" and the given words.
func (b *Bed) Run(t *testing.T, args ...string) Result {
	t.Helper()
	return b.RunCmd(t, Cmd{Args: args})
}

// RunCmd runs "<plugin> <host port> ob <args...>" (or the Raw arguments) in
// b.Dir with the base environment and c's changes, and waits at most
// RunTimeout. A run that cannot start or times out fails the test.
func (b *Bed) RunCmd(t *testing.T, c Cmd) Result {
	t.Helper()
	res, _ := b.run(t, c, "")
	return res
}

// RunPeak runs the plugin as RunCmd does, but started by the measure program
// (cmd/measure), and returns also the plugin's own peak resident memory in
// bytes. A child that Go starts itself would report at least the test
// process's peak, which Linux hands on to a new program.
func (b *Bed) RunPeak(t *testing.T, c Cmd) (Result, int64) {
	t.Helper()
	return b.run(t, c, launcher(t))
}

// launcher builds cmd/measure into a folder of the test and returns its path.
func launcher(t *testing.T) string {
	t.Helper()
	out := filepath.Join(t.TempDir(), "measure")
	build := exec.Command(filepath.Join(runtime.GOROOT(), "bin", "go"), "build", "-o", out, "./cmd/measure")
	build.Dir = moduleDir()
	if msg, err := build.CombinedOutput(); err != nil {
		t.Fatalf("build cmd/measure: %v\n%s", err, msg)
	}
	return out
}

// run is RunCmd, through `measure` when it is set; the peak is then the
// plugin's, else 0.
func (b *Bed) run(t *testing.T, c Cmd, measure string) (Result, int64) {
	t.Helper()
	plugin := Plugin()
	if _, err := os.Stat(plugin); err != nil {
		t.Fatalf("plugin not found (build it, or set CFOB_PLUGIN): %v", err)
	}
	port := b.Host.Port
	if c.Port != "" {
		port = c.Port
	}
	args := []string{port}
	if c.Raw != nil {
		args = append(args, c.Raw...)
	} else {
		args = append(append(args, "ob"), c.Args...)
	}

	ctx, cancel := context.WithTimeout(context.Background(), RunTimeout)
	defer cancel()
	cmd := exec.CommandContext(ctx, plugin, args...)
	var report *os.File
	if measure != "" {
		r, w, err := os.Pipe()
		if err != nil {
			t.Fatal(err)
		}
		defer r.Close()
		cmd = exec.CommandContext(ctx, measure, append([]string{plugin}, args...)...)
		cmd.ExtraFiles = []*os.File{w} // descriptor 3
		report = r
		defer w.Close()
	} else if len(c.Closed) > 0 {
		// Go opens the null device on a descriptor it is given nothing for;
		// only the shell's exec starts a program with one closed.
		script := `exec "$0" "$@"`
		for _, fd := range c.Closed {
			script += fmt.Sprintf(" %d>&-", fd)
		}
		cmd = exec.CommandContext(ctx, "/bin/sh", append([]string{"-c", script, plugin}, args...)...)
	}
	cmd.Dir = b.Dir
	cmd.Env = b.environ(c)
	cmd.Stdin = strings.NewReader(c.Stdin)
	var stdout, stderr bytes.Buffer
	cmd.Stdout, cmd.Stderr = &stdout, &stderr
	if c.Stdout != nil {
		cmd.Stdout = c.Stdout
	}
	err := cmd.Run()
	res := Result{Stdout: stdout.String(), Stderr: stderr.String()}
	if ctx.Err() != nil {
		t.Fatalf("plugin %v did not end within %v\nstdout:\n%s\nstderr:\n%s", args[1:], RunTimeout, res.Stdout, res.Stderr)
	}
	var exit *exec.ExitError
	switch {
	case err == nil:
	case errors.As(err, &exit):
		res.Code = exit.ExitCode()
		if ws, ok := exit.Sys().(syscall.WaitStatus); ok && ws.Signaled() {
			t.Fatalf("plugin %v killed by %v\nstdout:\n%s\nstderr:\n%s", args[1:], ws.Signal(), res.Stdout, res.Stderr)
		}
	default:
		t.Fatalf("run plugin: %v", err)
	}
	if report == nil {
		return res, 0
	}
	cmd.ExtraFiles[0].Close()
	line, err := io.ReadAll(report)
	var wall, cpu, peak int64
	var status int
	if err != nil || res.Code != 0 {
		t.Fatalf("measure %v: %v (exit status %d)\nstderr:\n%s", args[1:], err, res.Code, res.Stderr)
	}
	if _, err := fmt.Sscan(string(line), &wall, &cpu, &peak, &status); err != nil {
		t.Fatalf("measure %v reported %q: %v", args[1:], line, err)
	}
	if status < 0 {
		t.Fatalf("plugin %v killed by a signal\nstdout:\n%s\nstderr:\n%s", args[1:], res.Stdout, res.Stderr)
	}
	res.Code = status
	return res, peak
}

// environ is the base environment with c's changes, sorted by name. Nothing
// else of the test process reaches the plugin, so a developer's OB_* or proxy
// variables never leak in.
func (b *Bed) environ(c Cmd) []string {
	env := map[string]string{
		"TZ":            "UTC",
		"SSL_CERT_FILE": b.Service.CAFile,
	}
	for _, name := range []string{"PATH", "HOME", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"} {
		if v, ok := os.LookupEnv(name); ok {
			env[name] = v
		}
	}
	if !c.NoProxy {
		env["HTTPS_PROXY"] = b.Proxy.URL()
	}
	for k, v := range c.Env {
		env[k] = v
	}
	for _, k := range c.Unset {
		delete(env, k)
	}
	out := make([]string, 0, len(env))
	for k, v := range env {
		out = append(out, k+"="+v)
	}
	sort.Strings(out)
	return out
}

// Plugin is the plugin under test: $CFOB_PLUGIN, else build/cf-ob at the
// repository root.
func Plugin() string {
	if p := os.Getenv("CFOB_PLUGIN"); p != "" {
		return absolute(p)
	}
	return filepath.Join(moduleDir(), "..", "build", "cf-ob")
}

// Tool is a test program of the build: $CFOB_TOOLS_DIR/name, else
// build/name at the repository root.
func Tool(name string) string {
	if d := os.Getenv("CFOB_TOOLS_DIR"); d != "" {
		return filepath.Join(absolute(d), name)
	}
	return filepath.Join(moduleDir(), "..", "build", name)
}

// BuildSetting is a fact about the build under test that CMake records in
// testbed.env in its build folder (the version, the administrator token):
// $name, else that file beside the plugin. It panics when neither has it,
// since every test that asks would otherwise compare against nothing.
func BuildSetting(name string) string {
	if v := os.Getenv(name); v != "" {
		return v
	}
	file := filepath.Join(filepath.Dir(Plugin()), "testbed.env")
	if data, err := os.ReadFile(file); err == nil {
		for _, line := range strings.Split(string(data), "\n") {
			if strings.HasPrefix(line, name+"=") {
				return strings.TrimPrefix(line, name+"=")
			}
		}
	}
	panic(fmt.Sprintf("%s is not set and %s does not name it (run the tests through ctest or scripts/test)", name, file))
}

// AdminToken is the administrator token of the build under test.
func AdminToken() string { return BuildSetting("CFOB_ADMIN_TOKEN") }

// Version is the version of the build under test ("3.1.0").
func Version() string { return BuildSetting("CFOB_VERSION") }

// File writes content to name inside b.Dir and returns its full path.
func (b *Bed) File(t *testing.T, name, content string) string {
	t.Helper()
	p := filepath.Join(b.Dir, name)
	if err := os.MkdirAll(filepath.Dir(p), 0o755); err != nil {
		t.Fatal(err)
	}
	if err := os.WriteFile(p, []byte(content), 0o644); err != nil {
		t.Fatal(err)
	}
	return p
}

// absolute makes p independent of the plugin's working dir.
func absolute(p string) string {
	if a, err := filepath.Abs(p); err == nil {
		return a
	}
	return p
}

// moduleDir is the directory of testbed/go.mod, found upwards from the
// working directory (go test runs in the package's directory).
func moduleDir() string {
	dir, err := os.Getwd()
	if err != nil {
		return "."
	}
	for d := dir; ; d = filepath.Dir(d) {
		if _, err := os.Stat(filepath.Join(d, "go.mod")); err == nil {
			return d
		}
		if filepath.Dir(d) == d {
			return dir
		}
	}
}
