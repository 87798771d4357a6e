// A listener whose connections are answered by a script instead of the
// rpc server, so that tests can send truncated, garbled or late answers;
// and helpers to read a call and build a well-formed answer to cut up.
package host

import (
	"bytes"
	"encoding/gob"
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
