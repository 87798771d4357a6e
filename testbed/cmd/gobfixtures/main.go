// Writes the host's answers and one call, as Go's own encoding/gob and
// net/rpc put them on a fresh connection, and a value of floats, to
// tests/data/gob/<name>.bin for the C++ unit tests of the gob codec and the
// host link. Run in testbed/:
//
//	go run ./cmd/gobfixtures
//
// Gob numbers a type the first time a process sends it, and these files hold
// those numbers: they come out the same only from a process that has sent
// nothing else before, which is why this runs on its own (and why its check,
// main_test.go, is the only test of its package).
package main

import (
	"bytes"
	"encoding/gob"
	"flag"
	"fmt"
	"io"
	"math"
	"net/rpc"
	"os"
	"path/filepath"
	"sync"

	"cfob/testbed/host"
)

// fixture is one file: its name without ".bin", and its bytes.
type fixture struct {
	name  string
	bytes []byte
}

// answer is what the rpc server sends for one call: the response header
// (with err as its error) and the reply.
type answer struct {
	name, method string
	seq          uint64
	err          string
	reply        interface{}
}

// The stand-in host's answers to the plugin's calls. The order matters: it
// numbers the types (see above).
func answers() []answer {
	st := host.DefaultState()
	return []answer{
		{"api_endpoint_answer", "CliRpcCmd.ApiEndpoint", 0, "", st.APIEndpoint},
		{"is_logged_in_answer", "CliRpcCmd.IsLoggedIn", 0, "", st.LoggedIn},
		// With the quota, which the plugin must skip.
		{"get_current_org_answer", "CliRpcCmd.GetCurrentOrg", 0, "", st.Org()},
		{"get_current_space_answer", "CliRpcCmd.GetCurrentSpace", 0, "", st.Space()},
		// The answer to another call than the plugin's (it numbers its one call 0).
		{"get_current_space_seq7_answer", "CliRpcCmd.GetCurrentSpace", 7, "", st.Space()},
		// Nothing targeted: every field empty, so none is sent.
		{"no_space_answer", "CliRpcCmd.GetCurrentSpace", 0, "", host.State{}.Space()},
		// An error: the reply is the empty struct net/rpc sends then.
		{"access_token_error_answer", "CliRpcCmd.AccessToken", 0, "token expired", nil},
		{"set_plugin_metadata_answer", "CliRpcCmd.SetPluginMetadata", 0, "", !st.RejectMetadata},
	}
}

// The metadata call as a plugin written in Go sends it: the fields this
// plugin sets, and a usage option, which this plugin never sends.
var metadataCall = host.PluginMetadata{
	Name:    "Corvane-Orbalog",
	Version: host.VersionType{Major: 3, Minor: 1, Build: 0},
	Commands: []host.Command{{
		Name:     "ob",
		HelpText: "Corvane Orbalog plug-in.",
		UsageDetails: host.Usage{
			Usage:   "cf ob [global options]",
			Options: map[string]string{"k": "v"},
		},
	}},
}

// recorder is the client's end of a connection: it keeps what the client
// writes, and its reads wait for Close.
type recorder struct {
	written []byte
	once    sync.Once
	closed  chan struct{}
}

func (r *recorder) Write(p []byte) (int, error) {
	r.written = append(r.written, p...)
	return len(p), nil
}

func (r *recorder) Read([]byte) (int, error) {
	<-r.closed
	return 0, io.EOF
}

func (r *recorder) Close() error {
	r.once.Do(func() { close(r.closed) })
	return nil
}

// call is the bytes Go's rpc client sends for its first call on a connection.
func call(method string, arg interface{}) ([]byte, error) {
	conn := &recorder{closed: make(chan struct{})}
	client := rpc.NewClient(conn)
	var reply bool
	// Go sends the call before it returns.
	pending := client.Go(method, arg, &reply, make(chan *rpc.Call, 1))
	client.Close()
	<-pending.Done
	if len(conn.written) == 0 {
		return nil, fmt.Errorf("%s: the client sent nothing: %v", method, pending.Error)
	}
	return conn.written, nil
}

func fixtures() ([]fixture, error) {
	var out []fixture
	for _, a := range answers() {
		b, err := host.Answer(a.method, a.seq, a.err, a.reply)
		if err != nil {
			return nil, fmt.Errorf("%s: %w", a.name, err)
		}
		out = append(out, fixture{a.name, b})
	}
	b, err := call("CliRpcCmd.SetPluginMetadata", metadataCall)
	if err != nil {
		return nil, err
	}
	out = append(out, fixture{"set_plugin_metadata_call", b})
	var fl bytes.Buffer
	if err := gob.NewEncoder(&fl).Encode(floatValues); err != nil {
		return nil, err
	}
	return append(out, fixture{"float_values", fl.Bytes()}), nil
}

// Floats, which no host answer holds, as Go's encoder writes them: the bytes
// of the number reversed, so that the exponent comes first and trailing zero
// bytes drop off.
type floats struct {
	Whole, Half, Third, Smallest, Largest, Negative float64
	Complex                                         complex128
}

var floatValues = floats{17, 0.5, 1.0 / 3, math.SmallestNonzeroFloat64, math.MaxFloat64, -2.75, complex(-1.5, 2.25)}

func main() {
	dir := flag.String("out", filepath.Join("..", "tests", "data", "gob"), "the folder to write the files to")
	flag.Parse()
	if err := write(*dir); err != nil {
		fmt.Fprintln(os.Stderr, "gobfixtures:", err)
		os.Exit(1)
	}
}

func write(dir string) error {
	all, err := fixtures()
	if err != nil {
		return err
	}
	if err := os.MkdirAll(dir, 0o755); err != nil {
		return err
	}
	for _, f := range all {
		if err := os.WriteFile(filepath.Join(dir, f.name+".bin"), f.bytes, 0o644); err != nil {
			return err
		}
	}
	return nil
}
