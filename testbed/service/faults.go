// Answers of a faulty or hostile service, for the tests that show the
// plugin refuses data that does not add up: ranges that do not continue the
// file, bodies cut without a length, connections closed without the TLS
// close_notify, compressed streams cut short and JSON cut mid-body.
package service

import (
	"bytes"
	"compress/gzip"
	"crypto/tls"
	"fmt"
	"io"
	"net/http"
	"strconv"
)

// Fault names one way of misbehaving on a pattern answer.
type Fault int

const (
	// IgnoreSize sends the whole data from byte 0 whatever "SIZE" says.
	IgnoreSize Fault = iota
	// StartLate sends the data from "SIZE" + At, leaving a hole.
	StartLate
	// CutWithoutLength sends no Content-Length, states the range and total
	// and closes properly (with close_notify) after At bytes of the body.
	CutWithoutLength
	// CutWithoutCloseNotify sends neither a length nor a range and cuts the
	// TCP connection after At bytes of the body, without close_notify.
	CutWithoutCloseNotify
	// TruncateGzip gzips the data and sends only the first At bytes of the
	// compressed stream, with a Content-Length that matches them.
	TruncateGzip
	// SendTooMuch states the range from "SIZE" to the end but sends At bytes
	// beyond it.
	SendTooMuch
)

// Faulty answers 200 with the pattern of total bytes, misbehaving as f says.
func Faulty(total int64, f Fault, at int64) http.HandlerFunc {
	return func(w http.ResponseWriter, r *http.Request) {
		off := RequestOffset(r)
		if off > total {
			off = total
		}
		switch f {
		case IgnoreSize:
			head := fmt.Sprintf("Content-Range: bytes 0-%d/%d\r\nContent-Length: %d\r\n", total-1, total, total)
			RawAnswer(w, head, Pattern(0, total), true)
		case StartLate:
			from := off + at
			head := fmt.Sprintf("Content-Range: bytes %d-%d/%d\r\nContent-Length: %d\r\n", from, total-1, total, total-from)
			RawAnswer(w, head, Pattern(from, total-from), true)
		case CutWithoutLength:
			head := fmt.Sprintf("Content-Range: bytes %d-%d/%d\r\n", off, total-1, total)
			RawAnswer(w, head, Pattern(off, at), true)
		case CutWithoutCloseNotify:
			RawAnswer(w, "", Pattern(off, at), false)
		case TruncateGzip:
			var z bytes.Buffer
			zw := gzip.NewWriter(&z)
			zw.Write(Pattern(off, total-off))
			zw.Close()
			cut := z.Bytes()[:at]
			head := fmt.Sprintf("Content-Range: bytes %d-%d/%d\r\nContent-Encoding: gzip\r\nContent-Length: %d\r\n",
				off, total-1, total, len(cut))
			RawAnswer(w, head, cut, true)
		case SendTooMuch:
			head := fmt.Sprintf("Content-Range: bytes %d-%d/%d\r\n", off, total-1, total)
			RawAnswer(w, head, Pattern(off, total-off+at), true)
		}
	}
}

// RawFor answers 200 with the header lines ("Name: value\r\n" each) and the
// body that answer gives for the request's "SIZE" offset, written as they
// are, and closes the connection properly.
func RawFor(answer func(off int64) (head string, body []byte)) http.HandlerFunc {
	return func(w http.ResponseWriter, r *http.Request) {
		head, body := answer(RequestOffset(r))
		RawAnswer(w, head, body, true)
	}
}

// Gzipped is b compressed as one gzip member.
func Gzipped(b []byte) []byte {
	var z bytes.Buffer
	zw := gzip.NewWriter(&z)
	zw.Write(b)
	zw.Close()
	return z.Bytes()
}

// Cut is how a JSON answer is cut short.
type Cut int

const (
	CutBeforeLength  Cut = iota // Content-Length of the whole body, connection closed early
	CutChunked                  // chunked, no last chunk
	CutNoCloseNotify            // no length, TCP cut without close_notify
	CutGzip                     // gzip stream cut short, Content-Length of what is sent
)

// CutJSON answers 200 with the first at bytes of body, cut as c says.
func CutJSON(body string, at int, c Cut) http.HandlerFunc {
	return func(w http.ResponseWriter, r *http.Request) {
		part := []byte(body[:at])
		switch c {
		case CutBeforeLength:
			RawAnswer(w, "Content-Length: "+strconv.Itoa(len(body))+"\r\n", part, false)
		case CutChunked:
			RawAnswer(w, "Transfer-Encoding: chunked\r\n", []byte(fmt.Sprintf("%x\r\n%s\r\n", len(part), part)), false)
		case CutNoCloseNotify:
			RawAnswer(w, "", part, false)
		case CutGzip:
			var z bytes.Buffer
			zw := gzip.NewWriter(&z)
			io.WriteString(zw, body)
			zw.Close()
			cut := z.Bytes()[:z.Len()*at/len(body)]
			RawAnswer(w, "Content-Encoding: gzip\r\nContent-Length: "+strconv.Itoa(len(cut))+"\r\n", cut, true)
		}
	}
}

// RawAnswer writes a 200 answer with the header lines head ("Name: value\r\n"
// each) and body straight onto the connection and closes it: properly
// (TLS close_notify) when closeNotify, else by cutting the TCP connection.
func RawAnswer(w http.ResponseWriter, head string, body []byte, closeNotify bool) {
	RawResponse(w, "200 OK", head, body, closeNotify)
}

// RawResponse is RawAnswer with another status ("302 Found"); head is
// written as it is, whatever it holds.
func RawResponse(w http.ResponseWriter, status, head string, body []byte, closeNotify bool) {
	c, _, err := w.(http.Hijacker).Hijack()
	if err != nil {
		return
	}
	io.WriteString(c, "HTTP/1.1 "+status+"\r\nConnection: close\r\n"+head+"\r\n")
	c.Write(body)
	if closeNotify {
		c.Close()
		return
	}
	if rc, ok := c.(*rawConn); ok {
		if tc, ok := rc.Conn.(*tls.Conn); ok {
			tc.NetConn().Close()
			return
		}
	}
	c.Close()
}
