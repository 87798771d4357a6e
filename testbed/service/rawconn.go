// Capture of the decrypted bytes a client sends, so that a test can see the
// header lines of a request in the order they were written on the wire.
package service

import (
	"bytes"
	"net"
	"strings"
	"sync"
)

// maxPending bounds what a connection keeps of bytes not yet matched to a
// request: past it the bytes are dropped and later requests on the
// connection are found by searching (a large upload on a kept-alive
// connection costs at worst the wire order of the next headers, never memory).
const maxPending = 1 << 20

type rawListener struct{ net.Listener }

func (l rawListener) Accept() (net.Conn, error) {
	c, err := l.Listener.Accept()
	if err != nil {
		return nil, err
	}
	return &rawConn{Conn: c}, nil
}

type rawConn struct {
	net.Conn
	mu      sync.Mutex
	pending []byte
	dropped bool // bytes were dropped: positions in pending are unreliable
}

func (c *rawConn) Read(p []byte) (int, error) {
	n, err := c.Conn.Read(p)
	if n > 0 {
		c.mu.Lock()
		if len(c.pending)+n > maxPending {
			c.pending, c.dropped = c.pending[:0], true
		}
		c.pending = append(c.pending, p[:n]...)
		c.mu.Unlock()
	}
	return n, err
}

// takeHeaders finds the header block that follows the request line
// "METHOD URI HTTP/..." and returns its lines; the bytes up to the end of the
// block are dropped. The server has read the whole header block before any
// handler runs, so the block is complete here.
func (c *rawConn) takeHeaders(method, uri string) ([]string, bool) {
	c.mu.Lock()
	defer c.mu.Unlock()
	start := bytes.Index(c.pending, []byte(method+" "+uri+" HTTP/"))
	if start < 0 {
		return nil, false
	}
	rel := bytes.Index(c.pending[start:], []byte("\r\n\r\n"))
	if rel < 0 {
		return nil, false
	}
	block := string(c.pending[start : start+rel])
	c.pending = c.pending[start+rel+4:]
	lines := strings.Split(block, "\r\n")
	return lines[1:], true
}

// skipBody drops the n bytes of a request body that follow its header block,
// so that text in a body is never taken for the next request.
func (c *rawConn) skipBody(n int64) {
	c.mu.Lock()
	defer c.mu.Unlock()
	if c.dropped || n <= 0 {
		return
	}
	if n > int64(len(c.pending)) {
		n = int64(len(c.pending))
	}
	c.pending = c.pending[n:]
}
