// A listener whose connections are answered by a script instead of the
// rpc server, so that tests can send truncated, garbled or late answers;
// and helpers to read a call and build a well-formed answer to cut up.
package host

import (
	"bytes"
	"encoding/gob"
	"fmt"
	"net"
	"net/rpc"
	"reflect"
	"strconv"
	"sync"
)

// RawServer hands every accepted connection to its script, then closes it.
type RawServer struct {
	Port string

	listener net.Listener
	mu       sync.Mutex
	conns    map[net.Conn]struct{}
	closed   bool
	wg       sync.WaitGroup
}

func StartRaw(script func(net.Conn)) (*RawServer, error) {
	l, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		return nil, err
	}
	s := &RawServer{
		Port:     strconv.Itoa(l.Addr().(*net.TCPAddr).Port),
		listener: l,
		conns:    map[net.Conn]struct{}{},
	}
	s.wg.Add(1)
	go func() {
		defer s.wg.Done()
		for {
			c, err := l.Accept()
			if err != nil {
				return
			}
			s.mu.Lock()
			if s.closed {
				s.mu.Unlock()
				c.Close()
				return
			}
			s.conns[c] = struct{}{}
			s.wg.Add(1)
			s.mu.Unlock()
			go func() {
				defer s.wg.Done()
				script(c)
				c.Close()
				s.mu.Lock()
				delete(s.conns, c)
				s.mu.Unlock()
			}()
		}
	}()
	return s, nil
}

// Close stops listening and closes open connections (a script blocked in a
// read or write returns then); it waits for the scripts to end.
func (s *RawServer) Close() {
	s.mu.Lock()
	if s.closed {
		s.mu.Unlock()
		return
	}
	s.closed = true
	s.listener.Close()
	for c := range s.conns {
		c.Close()
	}
	s.mu.Unlock()
	s.wg.Wait()
}

// ReadCall reads one call (request header and argument, which it discards)
// and returns its method name, e.g. "CliRpcCmd.ApiEndpoint".
func ReadCall(c net.Conn) (string, error) {
	dec := gob.NewDecoder(c)
	var req rpc.Request
	if err := dec.Decode(&req); err != nil {
		return "", err
	}
	if err := dec.DecodeValue(reflect.Value{}); err != nil { // discards it
		return req.ServiceMethod, err
	}
	return req.ServiceMethod, nil
}

// Answer is the bytes the rpc server sends for one call: the response header
// (with errText as its error) followed by reply, each with its type
// definitions, as a fresh connection carries them.
func Answer(method string, seq uint64, errText string, reply interface{}) ([]byte, error) {
	var buf bytes.Buffer
	enc := gob.NewEncoder(&buf)
	if err := enc.Encode(rpc.Response{ServiceMethod: method, Seq: seq, Error: errText}); err != nil {
		return nil, err
	}
	if reply == nil {
		reply = struct{}{}
	}
	if err := enc.Encode(reply); err != nil {
		return nil, err
	}
	return buf.Bytes(), nil
}

// AnswerDefiningInside is an answer whose reply value defines a type inside
// itself: a struct with an interface member followed by a string member,
// where the interface carries its concrete type's definition inline, as
// gob allows within any interface value. Go's encoder writes such inline
// definitions only in nested interfaces, so the message is put together
// here from pieces Go's encoder wrote.
func AnswerDefiningInside(method string) ([]byte, error) {
	type Wrapped struct {
		Inner interface{}
		After string
	}
	type Concrete struct{ Name string }
	var buf bytes.Buffer
	enc := gob.NewEncoder(&buf)
	if err := enc.Encode(rpc.Response{ServiceMethod: method}); err != nil {
		return nil, err
	}
	// Wrapped's definition (type 66) and a value without the interface.
	if err := enc.Encode(Wrapped{After: "y"}); err != nil {
		return nil, err
	}
	msgs, err := splitMessages(buf.Bytes())
	if err != nil {
		return nil, err
	}
	// The definition of Concrete as a fresh stream carries it: type 65,
	// written -65 (0xff 0x81), then the wireType value.
	var def bytes.Buffer
	if err := gob.NewEncoder(&def).Encode(Concrete{Name: "x"}); err != nil {
		return nil, err
	}
	defs, err := splitMessages(def.Bytes())
	if err != nil {
		return nil, err
	}
	wire := defs[0][2:]
	value := []byte{0xff, 0x84, 0x01} // type 66; field 0, Inner
	value = append(value, 8)          // the concrete type's name
	value = append(value, "Concrete"...)
	value = append(value, 0xff, 0x85) // -67: a definition of type 67 follows
	value = append(value, wire...)
	value = append(value, 0x03)       // the next part's length
	value = append(value, 0xff, 0x86) // type 67
	value = append(value, 0x00)       // its value: empty
	value = append(value, 0x01, 0x01, 'y', 0x00)
	var out bytes.Buffer
	for _, m := range msgs[:len(msgs)-1] {
		writeMessage(&out, m)
	}
	writeMessage(&out, value)
	return out.Bytes(), nil
}

// splitMessages cuts a gob stream into its messages' contents.
func splitMessages(b []byte) ([][]byte, error) {
	var out [][]byte
	for len(b) > 0 {
		n, size := readUint(b)
		if size == 0 || uint64(len(b)-size) < n {
			return nil, fmt.Errorf("a gob stream cut inside a message")
		}
		out = append(out, b[size:size+int(n)])
		b = b[size+int(n):]
	}
	return out, nil
}

func readUint(b []byte) (uint64, int) {
	if len(b) == 0 {
		return 0, 0
	}
	if b[0] < 0x80 {
		return uint64(b[0]), 1
	}
	n := 256 - int(b[0])
	if n > 8 || len(b) < 1+n {
		return 0, 0
	}
	var v uint64
	for _, c := range b[1 : 1+n] {
		v = v<<8 | uint64(c)
	}
	return v, 1 + n
}

func writeMessage(w *bytes.Buffer, m []byte) {
	n := uint64(len(m))
	if n < 0x80 {
		w.WriteByte(byte(n))
	} else {
		var be [8]byte
		i := 8
		for ; n > 0; n >>= 8 {
			i--
			be[i] = byte(n)
		}
		w.WriteByte(byte(256 - (8 - i)))
		w.Write(be[i:])
	}
	w.Write(m)
}
