// The download against nginx: Debian's nginx serves the 1 GiB body over TLS
// with the service's certificate, so that the server is not what limits the
// clients. cf-ob, curl -o and a minimal OpenSSL client (bench/minimal_client.c)
// download it, runs alternating with the floor of the machine: dd writing
// 1 GiB in 16 KiB writes to the file system the downloads go to, and a plain
// TCP read of 1 GiB from the same nginx, and the negotiated cipher over
// 1 GiB (openssl speed, its median rate). Prints CPU per GiB (user + sys of the
// client) beside wall time. Targets, for the release binary: CPU per GiB at
// most 1.2 times the floor, at least 1.2 times curl's speed, peak memory at
// most 8 MiB; the development build's figures are for information.
package main

import (
	"flag"
	"fmt"
	"net"
	"os"
	"os/exec"
	"path/filepath"
	"sort"
	"strconv"
	"strings"
	"time"

	"cfob/testbed/proxy"
	"cfob/testbed/service"
)

var (
	minimalClient = flag.String("minimal-client", "build/bench/minimal_client", "the minimal OpenSSL client (bench/minimal_client.c)")
	networkNote   = flag.String("network", "plain loopback", "where the stand-ins and nginx listen, as printed")
)

const (
	nginxFloorTarget = 1.2 // release CPU per GiB at most this times the floor
	nginxCurlTarget  = 1.2 // release speed at least this times curl's
	nginxPeakTarget  = 8 << 20
	serviceHost      = "orbalog.eu-de.corvane.example"
	downloadPath     = "/v3/events/download"
)

// nginxServer is one nginx process, its TLS and plain ports on loopback, and
// the proxy that leads the service's host name to its TLS port.
type nginxServer struct {
	cmd                *exec.Cmd
	dir                string
	tlsPort, plainPort string
	px                 *proxy.Proxy
}

func (n *nginxServer) close() {
	if n.px != nil {
		n.px.Close()
	}
	if n.cmd != nil && n.cmd.Process != nil {
		n.cmd.Process.Kill()
		n.cmd.Wait()
	}
	os.RemoveAll(n.dir)
}

func freePort() (string, error) {
	ln, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		return "", err
	}
	defer ln.Close()
	_, port, err := net.SplitHostPort(ln.Addr().String())
	return port, err
}

// writeBody writes the bytes serveBody sends into path.
func writeBody(path string) error {
	f, err := os.Create(path)
	if err != nil {
		return err
	}
	block := service.Pattern(0, downloadPieces)
	for left := downloadSize; left > 0; left -= len(block) {
		if _, err := f.Write(block[:min(left, len(block))]); err != nil {
			f.Close()
			return err
		}
	}
	return f.Close()
}

const nginxConf = `daemon off;
master_process off;
worker_processes 1;
pid {dir}/nginx.pid;
error_log {dir}/error.log warn;
events { worker_connections 64; }
http {
  access_log off;
  client_body_temp_path {dir}/tmp;
  proxy_temp_path {dir}/tmp;
  fastcgi_temp_path {dir}/tmp;
  uwsgi_temp_path {dir}/tmp;
  scgi_temp_path {dir}/tmp;
  default_type application/octet-stream;
  sendfile on;
  server {
    listen 127.0.0.1:{tls} ssl;
    ssl_certificate {dir}/service.crt;
    ssl_certificate_key {dir}/service.key;
    location = /v3/events/download { alias {dir}/body; }
  }
  server {
    listen 127.0.0.1:{plain};
    location = /v3/events/download { alias {dir}/body; }
  }
}
`

// startNginx starts nginx once for the driver's run (the bed stops it).
func startNginx(b *bed) (*nginxServer, error) {
	if b.nginx != nil {
		return b.nginx, nil
	}
	n := &nginxServer{}
	var err error
	if n.dir, err = os.MkdirTemp(b.dir, "nginx"); err != nil {
		return nil, err
	}
	fail := func(err error) (*nginxServer, error) { n.close(); return nil, err }
	if err := os.Mkdir(filepath.Join(n.dir, "tmp"), 0o700); err != nil {
		return fail(err)
	}
	if _, _, err := b.svc.WriteLeaf(n.dir); err != nil {
		return fail(err)
	}
	if err := writeBody(filepath.Join(n.dir, "body")); err != nil {
		return fail(err)
	}
	if n.tlsPort, err = freePort(); err != nil {
		return fail(err)
	}
	if n.plainPort, err = freePort(); err != nil {
		return fail(err)
	}
	conf := strings.NewReplacer("{dir}", n.dir, "{tls}", n.tlsPort, "{plain}", n.plainPort).Replace(nginxConf)
	confFile := filepath.Join(n.dir, "nginx.conf")
	if err := os.WriteFile(confFile, []byte(conf), 0o644); err != nil {
		return fail(err)
	}
	n.cmd = exec.Command("nginx", "-p", n.dir, "-c", confFile, "-e", filepath.Join(n.dir, "error.log"))
	n.cmd.Stdout, n.cmd.Stderr = os.Stderr, os.Stderr
	if err := n.cmd.Start(); err != nil {
		return fail(err)
	}
	for _, port := range []string{n.tlsPort, n.plainPort} {
		for wait := time.Now(); ; time.Sleep(20 * time.Millisecond) {
			c, err := net.Dial("tcp", "127.0.0.1:"+port)
			if err == nil {
				c.Close()
				break
			}
			if time.Since(wait) > 10*time.Second {
				log, _ := os.ReadFile(filepath.Join(n.dir, "error.log"))
				return fail(fmt.Errorf("nginx does not listen on port %s: %s", port, log))
			}
		}
	}
	if n.px, err = proxy.Start("127.0.0.1:" + n.tlsPort); err != nil {
		return fail(err)
	}
	b.nginx = n
	return n, nil
}

// nginxResult: the samples of each contender, in the order of the contenders
// below, the negotiated protocol and cipher, and the cipher's cost per GiB.
type nginxResult struct {
	plugin, curl, minimal, dd, socket []sample
	tls                               string
	cipherName                        string
	rates                             []float64 // openssl speed: bytes per second
}

// cipher is the cipher's cost per GiB at the median rate.
func (r nginxResult) cipher() time.Duration {
	rates := append([]float64(nil), r.rates...)
	sort.Float64s(rates)
	rate := rates[len(rates)/2]
	if len(rates)%2 == 0 {
		rate = (rates[len(rates)/2-1] + rate) / 2
	}
	return time.Duration(float64(downloadSize) / rate * float64(time.Second))
}

func (r nginxResult) floor() time.Duration {
	return medianCPU(r.dd) + r.cipher() + medianCPU(r.socket)
}

func downloadBesideNginx(b *bed, plugin string, runs int) (nginxResult, error) {
	var res nginxResult
	n, err := startNginx(b)
	if err != nil {
		return res, err
	}
	out := filepath.Join(b.dir, "events.json")
	ddOut := filepath.Join(b.dir, "floor.dd")
	defer os.Remove(out)
	defer os.Remove(ddOut)
	before := func() { os.Remove(out) }
	check := func(s sample) error {
		if err := exitedWith(s, 0); err != nil {
			return err
		}
		return sameAsBody(out)
	}
	env := append(hostEnv(), "HTTPS_PROXY="+n.px.URL(), "SSL_CERT_FILE="+b.svc.CAFile)
	curl := proc{argv: []string{"curl", "-sS", "--fail", "-o", out, "--proxy", n.px.URL(), "--cacert", b.svc.CAFile,
		"-H", "SESSIONID: bench-session", "https://" + serviceHost + downloadPath}, env: env, dir: b.dir}
	minimal := proc{argv: []string{*minimalClient, "127.0.0.1", n.tlsPort, serviceHost, downloadPath, b.svc.CAFile, out},
		env: env, dir: b.dir}
	dd := proc{argv: []string{"dd", "if=/dev/zero", "of=" + ddOut, "bs=16K", fmt.Sprintf("count=%d", downloadSize/(16<<10)), "status=none"},
		env: env, dir: b.dir}
	socket := proc{argv: []string{*minimalClient, "-plain", "127.0.0.1", n.plainPort, serviceHost, downloadPath}, env: env, dir: b.dir}
	// A first run of the minimal client names the suite nginx picks (and
	// brings the body into the page cache).
	before()
	first, err := measured(minimal).run()
	if err == nil {
		err = check(first)
	}
	if err != nil {
		return res, fmt.Errorf("%s: %v", *minimalClient, err)
	}
	res.tls = strings.TrimSpace(first.stderr)
	if res.cipherName, err = cipherFor(res.tls); err != nil {
		return res, err
	}
	speed := proc{argv: []string{"openssl", "speed", "-mr", "-seconds", "1", "-bytes", "16384", "-evp", res.cipherName}, env: env, dir: b.dir}
	cs := []contender{
		{p: measured(b.plugin(plugin, env, "ob", "download", "bench-session", "-o", out)), before: before, check: check},
		{p: measured(curl), before: before, check: check},
		{p: measured(minimal), before: before, check: check},
		{p: measured(dd), before: func() { os.Remove(ddOut) }, check: func(s sample) error {
			if err := exitedWith(s, 0); err != nil {
				return err
			}
			if st, err := os.Stat(ddOut); err != nil || st.Size() != downloadSize {
				return fmt.Errorf("dd did not write %d bytes (%v)", downloadSize, err)
			}
			return nil
		}},
		{p: measured(socket), check: func(s sample) error {
			if err := exitedWith(s, 0); err != nil {
				return err
			}
			var got int64
			if _, err := fmt.Sscanf(s.stderr, "read %d bytes", &got); err != nil || got < downloadSize {
				return fmt.Errorf("read less than the body: %q", s.stderr)
			}
			return nil
		}},
		{p: speed, check: func(s sample) error {
			if err := exitedWith(s, 0); err != nil {
				return err
			}
			rate, err := speedRate(s.stdout)
			if err != nil {
				return err
			}
			res.rates = append(res.rates, rate)
			return nil
		}},
	}
	all, err := alternate(runs, cs)
	if err != nil {
		return res, err
	}
	res.plugin, res.curl, res.minimal, res.dd, res.socket = all[0], all[1], all[2], all[3], all[4]
	return res, nil
}

// cipherFor is the openssl speed cipher of the negotiated suite, as the
// minimal client prints it.
func cipherFor(suite string) (string, error) {
	up := strings.ToUpper(suite)
	switch {
	case strings.Contains(up, "AES_256_GCM") || strings.Contains(up, "AES256-GCM"):
		return "aes-256-gcm", nil
	case strings.Contains(up, "AES_128_GCM") || strings.Contains(up, "AES128-GCM"):
		return "aes-128-gcm", nil
	case strings.Contains(up, "CHACHA20"):
		return "chacha20-poly1305", nil
	}
	return "", fmt.Errorf("no openssl speed cipher for the negotiated suite %q", suite)
}

// speedRate reads the rate, in bytes per second, that `openssl speed -mr`
// prints for its one block size: "+F:<n>:<name>:<rate>".
func speedRate(text string) (float64, error) {
	for _, line := range strings.Split(text, "\n") {
		f := strings.Split(line, ":")
		if len(f) == 4 && f[0] == "+F" {
			if rate, err := strconv.ParseFloat(f[3], 64); err == nil && rate > 0 {
				return rate, nil
			}
		}
	}
	return 0, fmt.Errorf("openssl speed printed no rate: %q", clip(text))
}

// perGiB is CPU time per GiB of the body.
func perGiB(d time.Duration) string {
	return fmt.Sprintf("%.3f s/GiB", d.Seconds()*(1<<30)/downloadSize)
}

func nginxFigure(b *bed, o options) error { return printNginx(b, o, "", false) }

// printNginx measures the download against nginx with o.ours and prints its
// lines, each name after prefix; release: the targets apply.
func printNginx(b *bed, o options, prefix string, release bool) error {
	name := prefix + "download nginx 1 GiB"
	for _, tool := range []string{"nginx", "curl", "openssl", "dd"} {
		if _, err := exec.LookPath(tool); err != nil {
			printRow(row{name: name, note: "skipped: " + tool + " is not installed (scripts/bench installs nginx)"})
			return nil
		}
	}
	r, err := downloadBesideNginx(b, o.ours, o.downloadRuns)
	if err != nil {
		return err
	}
	floor := r.floor()
	target := func(t string, miss bool) (string, bool) {
		if !release {
			return "", false
		}
		return t, miss
	}
	info := ""
	if !release {
		info = "for information; "
	}
	ours := medianCPU(r.plugin)
	t, miss := target(fmt.Sprintf("<= %.2fx", nginxFloorTarget), float64(ours) > nginxFloorTarget*float64(floor))
	printRow(row{name: name, ours: perGiB(ours), ref: perGiB(floor), ratio: times(float64(ours) / float64(floor)),
		target: t, missed: miss,
		note: fmt.Sprintf("%sCPU per GiB against the floor; wall %s; %s", info, secs(medianWall(r.plugin)), r.tls)})
	a, c := medianRate(r.plugin), medianRate(r.curl)
	t, miss = target(fmt.Sprintf(">= %.2fx", nginxCurlTarget), a < nginxCurlTarget*c)
	printRow(row{name: "  " + prefix + "nginx speed vs curl", ours: fmt.Sprintf("%.0f MiB/s", a), ref: fmt.Sprintf("%.0f MiB/s", c),
		ratio: times(a / c), target: t, missed: miss, note: "reference: curl -o"})
	peak := peakRSS(r.plugin)
	t, miss = target(fmt.Sprintf("<= %d MiB", nginxPeakTarget>>20), peak > nginxPeakTarget)
	printRow(row{name: "  " + prefix + "nginx peak memory", ours: mib(peak), ref: mib(peakRSS(r.curl)),
		ratio: times(float64(peak) / float64(peakRSS(r.curl))), target: t, missed: miss, note: "reference: curl -o"})
	for _, other := range []struct {
		name string
		ss   []sample
	}{{"curl -o", r.curl}, {"minimal client", r.minimal}} {
		cpu := medianCPU(other.ss)
		printRow(row{name: "  " + prefix + "nginx " + other.name, ours: perGiB(cpu), ref: perGiB(floor), ratio: times(float64(cpu) / float64(floor)),
			note: fmt.Sprintf("CPU per GiB against the floor; wall %s, %.0f MiB/s, peak %s", secs(medianWall(other.ss)), medianRate(other.ss), mib(peakRSS(other.ss)))})
	}
	printRow(row{name: "  " + prefix + "floor: dd", ours: perGiB(medianCPU(r.dd)),
		note: fmt.Sprintf("1 GiB in 16 KiB writes to the downloads' file system; wall %s", secs(medianWall(r.dd)))})
	printRow(row{name: "  " + prefix + "floor: " + r.cipherName, ours: perGiB(r.cipher()),
		note: "openssl speed -evp " + r.cipherName + " in 16 KiB blocks, scaled to 1 GiB, the median of 1 s runs"})
	printRow(row{name: "  " + prefix + "floor: socket", ours: perGiB(medianCPU(r.socket)),
		note: fmt.Sprintf("a plain TCP read of 1 GiB from nginx; wall %s", secs(medianWall(r.socket)))})
	printRow(row{name: "  " + prefix + "floor", ours: perGiB(floor), note: "the sum of the three"})
	return nil
}
