// Helpers for large and compressed answers: a deterministic byte pattern that
// can be produced from any offset, a streaming handler that resumes at the
// offset the client sends in "SIZE", and a gzip wrapper.
package service

import (
	"compress/gzip"
	"fmt"
	"io"
	"net/http"
	"strconv"
	"strings"
)

const patternAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz012345678" // 61, a prime

// PatternByte is byte i of the pattern. Neighbouring positions and positions a
// multiple of the alphabet apart differ, so a copy that starts at a wrong
// offset or loses a piece does not match.
func PatternByte(i int64) byte {
	return patternAlphabet[uint64(i^(i>>12))%uint64(len(patternAlphabet))]
}

// Pattern returns n bytes of the pattern starting at offset off.
func Pattern(off, n int64) []byte {
	b := make([]byte, n)
	for i := range b {
		b[i] = PatternByte(off + int64(i))
	}
	return b
}

// PatternReader reads n bytes of the pattern starting at off without holding
// them in memory.
func PatternReader(off, n int64) io.Reader { return &patternReader{pos: off, end: off + n} }

type patternReader struct{ pos, end int64 }

func (p *patternReader) Read(b []byte) (int, error) {
	if p.pos >= p.end {
		return 0, io.EOF
	}
	if rest := p.end - p.pos; int64(len(b)) > rest {
		b = b[:rest]
	}
	for i := range b {
		b[i] = PatternByte(p.pos + int64(i))
	}
	p.pos += int64(len(b))
	return len(b), nil
}

// RequestOffset is the value of the "SIZE" header, 0 when absent or unreadable.
func RequestOffset(r *http.Request) int64 {
	n, err := strconv.ParseInt(strings.TrimSpace(r.Header.Get("SIZE")), 10, 64)
	if err != nil || n < 0 {
		return 0
	}
	return n
}

// StreamPattern answers 200 with the pattern from the "SIZE" offset up to
// total, with "Content-Range: bytes <size>-<total-1>/<total>", flushing every
// 64 KiB so that gigabytes pass without being held. headers are extra
// "Name", "value" pairs (e.g. a Content-Type).
func StreamPattern(total int64, headers ...string) http.HandlerFunc {
	return func(w http.ResponseWriter, r *http.Request) {
		off := RequestOffset(r)
		if off > total {
			off = total
		}
		h := w.Header()
		h["Content-Type"] = nil
		for i := 0; i+1 < len(headers); i += 2 {
			h.Add(headers[i], headers[i+1])
		}
		h.Set("Content-Range", fmt.Sprintf("bytes %d-%d/%d", off, total-1, total))
		if h.Get("Content-Encoding") == "" {
			h.Set("Content-Length", strconv.FormatInt(total-off, 10))
		}
		w.WriteHeader(http.StatusOK)
		CopyFlushing(w, PatternReader(off, total-off))
	}
}

// CopyFlushing copies src to w in 64 KiB pieces, flushing after each.
func CopyFlushing(w http.ResponseWriter, src io.Reader) error {
	f, _ := w.(http.Flusher)
	buf := make([]byte, 64<<10)
	for {
		n, err := src.Read(buf)
		if n > 0 {
			if _, werr := w.Write(buf[:n]); werr != nil {
				return werr
			}
			if f != nil {
				f.Flush()
			}
		}
		if err == io.EOF {
			return nil
		}
		if err != nil {
			return err
		}
	}
}

// Gzip makes h's answer gzip-compressed ("Content-Encoding: gzip"), whatever
// the request asked for; flushing h's writer flushes the compressor too.
func Gzip(h http.HandlerFunc) http.HandlerFunc {
	return func(w http.ResponseWriter, r *http.Request) {
		gw := &gzipWriter{ResponseWriter: w}
		defer gw.close()
		h(gw, r)
	}
}

type gzipWriter struct {
	http.ResponseWriter
	zw          *gzip.Writer
	wroteHeader bool
}

func (g *gzipWriter) WriteHeader(status int) {
	if g.wroteHeader {
		return
	}
	g.wroteHeader = true
	h := g.ResponseWriter.Header()
	h.Del("Content-Length")
	h.Set("Content-Encoding", "gzip")
	g.ResponseWriter.WriteHeader(status)
	g.zw = gzip.NewWriter(g.ResponseWriter)
}

func (g *gzipWriter) Write(b []byte) (int, error) {
	if !g.wroteHeader {
		g.WriteHeader(http.StatusOK)
	}
	return g.zw.Write(b)
}

func (g *gzipWriter) Flush() {
	if g.zw != nil {
		g.zw.Flush()
	}
	if f, ok := g.ResponseWriter.(http.Flusher); ok {
		f.Flush()
	}
}

func (g *gzipWriter) close() {
	if !g.wroteHeader {
		g.WriteHeader(http.StatusOK)
	}
	g.zw.Close()
}
