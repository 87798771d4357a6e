// The service stand-in: an HTTPS server on the loopback address that answers
// from per-test scripts, records every request it receives, and tells at the
// end which scripts were never asked for and which requests had none.
package service

import (
	"bytes"
	"context"
	"crypto/tls"
	"crypto/x509"
	"errors"
	"fmt"
	"io"
	"log"
	"net"
	"net/http"
	"os"
	"path/filepath"
	"sort"
	"strings"
	"sync"
	"time"
)

// Recorded is one request as the service received it.
type Recorded struct {
	Method, Path, RawQuery, Host string
	URI                          string // the request target exactly as sent, e.g. "/v3/sessions/a%20b?x"
	Header                       http.Header
	RawHeaders                   []string // "Name: value" in wire order (sorted by name if the wire order was lost)
	Body                         []byte
}

// script is one scripted answer and how often it was asked for.
type script struct {
	method, path string // path is a prefix when prefix is set
	prefix       bool
	h            http.HandlerFunc
	used         int
}

func (sc *script) String() string {
	if sc.prefix {
		return sc.method + " " + sc.path + "..."
	}
	return sc.method + " " + sc.path
}

// Server is the service stand-in. Scripts may be changed while it runs.
type Server struct {
	CAFile string // PEM file of the CA that signed the service's certificate
	CAPEM  []byte

	ln   net.Listener
	srv  *http.Server
	dir  string
	leaf tls.Certificate

	mu         sync.Mutex
	routes     map[string]*script
	prefixes   []*script
	scripted   []*script // every script in the order given, replaced ones too
	unscripted []string  // "METHOD target" of each request no script answered
	reqs       []Recorded
}

type connKey struct{}

// Start listens on 127.0.0.1 at a random port with a freshly made CA.
func Start() (*Server, error) {
	p, err := newPKI()
	if err != nil {
		return nil, err
	}
	dir, err := os.MkdirTemp("", "cfob-service-")
	if err != nil {
		return nil, err
	}
	caFile := filepath.Join(dir, "ca.pem")
	if err := os.WriteFile(caFile, p.caPEM, 0o644); err != nil {
		os.RemoveAll(dir)
		return nil, err
	}
	tcp, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		os.RemoveAll(dir)
		return nil, err
	}
	// No ALPN protocols: clients speak HTTP/1.1, whose header lines can be recorded.
	tlsConf := &tls.Config{Certificates: []tls.Certificate{p.leaf}, MinVersion: tls.VersionTLS12}
	s := &Server{
		CAFile: caFile,
		CAPEM:  p.caPEM,
		ln:     rawListener{tls.NewListener(tcp, tlsConf)},
		dir:    dir,
		leaf:   p.leaf,
		routes: map[string]*script{},
	}
	s.srv = &http.Server{
		Handler:           http.HandlerFunc(s.serve),
		ReadHeaderTimeout: 30 * time.Second,
		ErrorLog:          log.New(io.Discard, "", 0),
		ConnContext: func(ctx context.Context, c net.Conn) context.Context {
			return context.WithValue(ctx, connKey{}, c)
		},
	}
	go s.srv.Serve(s.ln)
	return s, nil
}

// Close stops the server, ends open connections and removes the CA file.
func (s *Server) Close() {
	s.srv.Close()
	os.RemoveAll(s.dir)
}

// Addr is the listening address, "127.0.0.1:<port>".
func (s *Server) Addr() string { return s.ln.Addr().String() }

// CertPool holds the CA, for Go clients of the service.
func (s *Server) CertPool() *x509.CertPool {
	pool := x509.NewCertPool()
	pool.AppendCertsFromPEM(s.CAPEM)
	return pool
}

// Handle scripts the answer to requests with exactly this method and path
// (the decoded path, without the query). A later script for the same pair
// replaces the earlier one; each must be asked for at least once before
// Verify (the earlier one before it is replaced).
func (s *Server) Handle(method, path string, h http.HandlerFunc) {
	s.mu.Lock()
	defer s.mu.Unlock()
	sc := &script{method: method, path: path, h: h}
	s.routes[method+" "+path] = sc
	s.scripted = append(s.scripted, sc)
}

// HandlePrefix scripts the answer to every path that begins with prefix, for
// operations whose path ends in an identifier. Exact scripts take precedence;
// among prefixes the longest wins.
func (s *Server) HandlePrefix(method, prefix string, h http.HandlerFunc) {
	s.mu.Lock()
	defer s.mu.Unlock()
	sc := &script{method: method, path: prefix, prefix: true, h: h}
	s.scripted = append(s.scripted, sc)
	for i, r := range s.prefixes {
		if r.method == method && r.path == prefix {
			s.prefixes[i] = sc
			return
		}
	}
	s.prefixes = append(s.prefixes, sc)
}

// Reply scripts a fixed answer. headers are "Name", "value" pairs. Without a
// "Content-Type" pair the answer carries no Content-Type at all (Go would
// otherwise guess one, e.g. "text/plain; charset=utf-8").
func (s *Server) Reply(method, path string, status int, body string, headers ...string) {
	if len(headers)%2 != 0 {
		panic("service.Reply: headers must be name/value pairs")
	}
	s.Handle(method, path, func(w http.ResponseWriter, r *http.Request) {
		h := w.Header()
		h["Content-Type"] = nil
		for i := 0; i < len(headers); i += 2 {
			h.Add(headers[i], headers[i+1])
		}
		w.WriteHeader(status)
		io.WriteString(w, body)
	})
}

// Requests returns a copy of what was received so far, in order of arrival.
func (s *Server) Requests() []Recorded {
	s.mu.Lock()
	defer s.mu.Unlock()
	return append([]Recorded(nil), s.reqs...)
}

// Reset forgets the recorded requests (the scripts stay, and so does what
// Verify reports).
func (s *Server) Reset() {
	s.mu.Lock()
	defer s.mu.Unlock()
	s.reqs = nil
}

// Verify reports the scripts that were never asked for and the requests that
// no script answered, one line each; nil when there are none. A test bed
// calls it when its test ends, after Close, so that a test whose script is
// never used, or whose command asks for what it did not script, fails.
func (s *Server) Verify() error {
	s.mu.Lock()
	defer s.mu.Unlock()
	var lines []string
	for _, sc := range s.scripted {
		if sc.used == 0 {
			lines = append(lines, "scripted answer never asked for: "+sc.String())
		}
	}
	for _, u := range s.unscripted {
		lines = append(lines, "request without a script: "+u)
	}
	if len(lines) == 0 {
		return nil
	}
	return errors.New(strings.Join(lines, "\n"))
}

// route finds the script for a request and counts it as asked for; the
// caller holds s.mu.
func (s *Server) route(method, path string) http.HandlerFunc {
	sc, ok := s.routes[method+" "+path]
	if !ok {
		for _, r := range s.prefixes {
			if r.method == method && strings.HasPrefix(path, r.path) && (sc == nil || len(r.path) > len(sc.path)) {
				sc = r
			}
		}
	}
	if sc == nil {
		return nil
	}
	sc.used++
	return sc.h
}

func (s *Server) serve(w http.ResponseWriter, r *http.Request) {
	var raw *rawConn
	var rawHeaders []string
	if c, ok := r.Context().Value(connKey{}).(*rawConn); ok {
		raw = c
		rawHeaders, ok = c.takeHeaders(r.Method, r.RequestURI)
		if !ok {
			raw = nil
		}
	}
	if raw == nil {
		rawHeaders = sortedHeaders(r)
	}
	body, _ := io.ReadAll(r.Body)
	r.Body.Close()
	if raw != nil && len(r.TransferEncoding) == 0 {
		raw.skipBody(r.ContentLength)
	}
	rec := Recorded{
		Method:     r.Method,
		Path:       r.URL.Path,
		RawQuery:   r.URL.RawQuery,
		Host:       r.Host,
		URI:        r.RequestURI,
		Header:     r.Header.Clone(),
		RawHeaders: rawHeaders,
		Body:       body,
	}
	// Recorded and counted at once, so that Verify never sees one without
	// the other.
	s.mu.Lock()
	s.reqs = append(s.reqs, rec)
	h := s.route(r.Method, r.URL.Path)
	if h == nil {
		s.unscripted = append(s.unscripted, r.Method+" "+r.RequestURI)
	}
	s.mu.Unlock()

	r.Body = io.NopCloser(bytes.NewReader(body))
	if h == nil {
		w.Header().Set("Content-Type", "text/plain")
		w.WriteHeader(http.StatusNotImplemented)
		fmt.Fprintf(w, "no script for %s %s", r.Method, r.URL.Path)
		return
	}
	h(w, r)
}

func sortedHeaders(r *http.Request) []string {
	out := []string{"Host: " + r.Host}
	names := make([]string, 0, len(r.Header))
	for n := range r.Header {
		names = append(names, n)
	}
	sort.Strings(names)
	for _, n := range names {
		for _, v := range r.Header[n] {
			out = append(out, n+": "+v)
		}
	}
	return out
}
