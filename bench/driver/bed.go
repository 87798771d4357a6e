// The stand-ins every figure runs against: the host (logged in, org and space
// targeted), the TLS service and the CONNECT proxy that leads to it, and a
// scratch directory. Children get only the environment built here.
package main

import (
	"os"

	"cfob/testbed/host"
	"cfob/testbed/proxy"
	"cfob/testbed/service"
)

type bed struct {
	host *host.Server
	svc  *service.Server
	px   *proxy.Proxy
	dir  string // scratch space; its path holds no "."
	// nginx, for the downloads whose server is not the bottleneck: started
	// by the first figure that needs it.
	nginx *nginxServer
}

func startBed() (*bed, error) {
	b := &bed{}
	var err error
	if b.host, err = host.Start(host.DefaultState()); err != nil {
		return nil, err
	}
	if b.svc, err = service.Start(); err != nil {
		b.close()
		return nil, err
	}
	if b.px, err = proxy.Start(b.svc.Addr()); err != nil {
		b.close()
		return nil, err
	}
	if b.dir, err = os.MkdirTemp("", "cfob-bench-"); err != nil {
		b.close()
		return nil, err
	}
	return b, nil
}

func (b *bed) close() {
	if b.nginx != nil {
		b.nginx.close()
		b.nginx = nil
	}
	if b.dir != "" {
		os.RemoveAll(b.dir)
		b.dir = ""
	}
	if b.px != nil {
		b.px.Close()
		b.px = nil
	}
	if b.svc != nil {
		b.svc.Close()
		b.svc = nil
	}
	if b.host != nil {
		b.host.Close()
		b.host = nil
	}
}

// hostEnv is the environment of a run that talks to the host only.
func hostEnv() []string {
	return []string{"PATH=" + os.Getenv("PATH"), "HOME=" + os.Getenv("HOME"), "TZ=UTC"}
}

// serviceEnv adds the way to the service: the proxy, and the CA trusted
// through SSL_CERT_FILE.
func (b *bed) serviceEnv() []string {
	return append(hostEnv(), "HTTPS_PROXY="+b.px.URL(), "SSL_CERT_FILE="+b.svc.CAFile)
}

// plugin is a run of a plugin program with the host's port and the words
// that follow it.
func (b *bed) plugin(path string, env []string, words ...string) proc {
	return proc{argv: append([]string{path, b.host.Port}, words...), env: env, dir: b.dir}
}
