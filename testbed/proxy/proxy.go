// An HTTP CONNECT proxy on the loopback address that sends the service host
// names to local servers, so the plugin reaches the stand-ins by their real
// names. It records every tunnel asked for and refuses unknown targets.
package proxy

import (
	"bufio"
	"fmt"
	"io"
	"net"
	"net/http"
	"strings"
	"sync"
	"time"
)

// Proxy is the CONNECT proxy.
type Proxy struct {
	ln          net.Listener
	defaultAddr string

	mu      sync.Mutex
	routes  map[string]string // "host:port" -> local address; "" refuses
	targets []string
	conns   map[net.Conn]struct{}
	closed  bool
	wg      sync.WaitGroup
}

// Start listens on 127.0.0.1 at a random port. Every "*.corvane.example:443"
// and "other.example:443" goes to serviceAddr unless Map says otherwise; an
// empty serviceAddr leaves only the mapped targets.
func Start(serviceAddr string) (*Proxy, error) {
	ln, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		return nil, err
	}
	p := &Proxy{ln: ln, defaultAddr: serviceAddr, routes: map[string]string{}, conns: map[net.Conn]struct{}{}}
	p.wg.Add(1)
	go p.accept()
	return p, nil
}

// Addr is "127.0.0.1:<port>".
func (p *Proxy) Addr() string { return p.ln.Addr().String() }

// URL is the proxy's address as a proxy setting, "http://127.0.0.1:<port>".
func (p *Proxy) URL() string { return "http://" + p.Addr() }

// Map sends CONNECT requests for host (a name, meaning port 443, or
// "name:port") to addr. An empty addr refuses that target, also one the
// defaults would send to the service.
func (p *Proxy) Map(host, addr string) {
	p.mu.Lock()
	defer p.mu.Unlock()
	p.routes[withPort(host)] = addr
}

// Targets returns the CONNECT targets asked for so far, in order, refused ones
// included ("host:port" as the client wrote it).
func (p *Proxy) Targets() []string {
	p.mu.Lock()
	defer p.mu.Unlock()
	return append([]string(nil), p.targets...)
}

// Close stops listening and ends every open tunnel.
func (p *Proxy) Close() {
	p.mu.Lock()
	p.closed = true
	for c := range p.conns {
		c.Close()
	}
	p.mu.Unlock()
	p.ln.Close()
	p.wg.Wait()
}

func withPort(host string) string {
	if _, _, err := net.SplitHostPort(host); err == nil {
		return host
	}
	return net.JoinHostPort(host, "443")
}

func (p *Proxy) resolve(target string) (string, bool) {
	p.mu.Lock()
	defer p.mu.Unlock()
	key := strings.ToLower(target)
	if addr, ok := p.routes[key]; ok {
		return addr, addr != ""
	}
	host, port, err := net.SplitHostPort(key)
	if err != nil || port != "443" || p.defaultAddr == "" {
		return "", false
	}
	if strings.HasSuffix(host, ".corvane.example") || host == "other.example" {
		return p.defaultAddr, true
	}
	return "", false
}

// track registers c for Close; false when the proxy is already closed.
func (p *Proxy) track(c net.Conn) bool {
	p.mu.Lock()
	defer p.mu.Unlock()
	if p.closed {
		c.Close()
		return false
	}
	p.conns[c] = struct{}{}
	return true
}

func (p *Proxy) untrack(c net.Conn) {
	p.mu.Lock()
	delete(p.conns, c)
	p.mu.Unlock()
	c.Close()
}

func (p *Proxy) accept() {
	defer p.wg.Done()
	for {
		c, err := p.ln.Accept()
		if err != nil {
			return
		}
		if !p.track(c) {
			continue
		}
		p.wg.Add(1)
		go func() {
			defer p.wg.Done()
			defer p.untrack(c)
			p.serve(c)
		}()
	}
}

func refuse(c net.Conn, status int, msg string) {
	fmt.Fprintf(c, "HTTP/1.1 %d %s\r\nContent-Type: text/plain\r\nContent-Length: %d\r\nConnection: close\r\n\r\n%s",
		status, http.StatusText(status), len(msg), msg)
}

func (p *Proxy) serve(client net.Conn) {
	client.SetReadDeadline(time.Now().Add(30 * time.Second))
	br := bufio.NewReader(client)
	req, err := http.ReadRequest(br)
	if err != nil {
		return
	}
	client.SetReadDeadline(time.Time{})
	if req.Method != http.MethodConnect {
		p.mu.Lock()
		p.targets = append(p.targets, req.Method+" "+req.RequestURI)
		p.mu.Unlock()
		refuse(client, http.StatusBadGateway, "this proxy only tunnels CONNECT requests")
		return
	}
	target := req.RequestURI
	p.mu.Lock()
	p.targets = append(p.targets, target)
	p.mu.Unlock()

	addr, ok := p.resolve(target)
	if !ok {
		refuse(client, http.StatusBadGateway, "no route to "+target)
		return
	}
	upstream, err := net.DialTimeout("tcp", addr, 10*time.Second)
	if err != nil {
		refuse(client, http.StatusBadGateway, err.Error())
		return
	}
	if !p.track(upstream) {
		return
	}
	defer p.untrack(upstream)
	if _, err := io.WriteString(client, "HTTP/1.1 200 Connection established\r\n\r\n"); err != nil {
		return
	}
	// Bytes the client sent after the CONNECT head (the start of the TLS
	// handshake) may already sit in the reader.
	if n := br.Buffered(); n > 0 {
		head, _ := br.Peek(n)
		if _, err := upstream.Write(head); err != nil {
			return
		}
	}
	done := make(chan struct{}, 2)
	go func() { io.Copy(upstream, client); halfClose(upstream); done <- struct{}{} }()
	go func() { io.Copy(client, upstream); halfClose(client); done <- struct{}{} }()
	<-done
	<-done
}

func halfClose(c net.Conn) {
	if tc, ok := c.(*net.TCPConn); ok {
		tc.CloseWrite()
		return
	}
	c.Close()
}
