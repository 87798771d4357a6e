// The playground: runs one "cf ob ..." command line of the plugin against a
// host stand-in (logged in, org and space targeted), the proxy and the demo
// service, and ends with the plugin's exit status. With -state the demo
// service's data carries over from one run to the next through that file,
// which the playgrounds of several terminals share request by request;
// -reset starts it afresh (before the command, if one is given).
package main

import (
	"errors"
	"flag"
	"fmt"
	"os"
	"os/exec"
	"os/signal"
	"path/filepath"
	"strings"
	"syscall"

	"cfob/testbed/demo"
	"cfob/testbed/host"
	"cfob/testbed/proxy"
	"cfob/testbed/service"
)

func main() {
	os.Exit(run())
}

func usage() {
	fmt.Fprintf(os.Stderr, "usage: %s [-plugin PATH] [-state FILE [-reset]] [ob words...]\n", filepath.Base(os.Args[0]))
	flag.PrintDefaults()
}

func run() int {
	plugin := flag.String("plugin", "", "the plugin to run (default: cf-ob beside this program)")
	statePath := flag.String("state", "", "the file that keeps the demo service's data between runs (default: none, every run starts from the sample data)")
	reset := flag.Bool("reset", false, "remove the state, so that the next request starts from the sample data")
	flag.Usage = usage
	flag.Parse()
	args := flag.Args()
	if *reset && *statePath == "" {
		usage()
		return 2
	}
	if *reset {
		if err := demo.Reset(*statePath); err != nil {
			fmt.Fprintln(os.Stderr, "playground: reset:", err)
			return 2
		}
		if len(args) == 0 {
			return 0
		}
	}
	if len(args) == 0 || args[0] != "ob" {
		usage()
		return 2
	}
	if *plugin == "" {
		self, err := os.Executable()
		if err != nil {
			fmt.Fprintln(os.Stderr, "playground:", err)
			return 2
		}
		*plugin = filepath.Join(filepath.Dir(self), "cf-ob")
	}

	svc, err := service.Start()
	if err != nil {
		fmt.Fprintln(os.Stderr, "playground: start the demo service:", err)
		return 2
	}
	defer svc.Close()
	var saved *demo.Saved
	if *statePath != "" {
		if saved, err = demo.InstallSaved(svc, *statePath, os.Stderr); err != nil {
			fmt.Fprintln(os.Stderr, "playground:", err)
			if saved == nil {
				return 2
			}
		}
		// Every change was saved when it was made.
		defer saved.Close()
	} else {
		demo.Install(svc)
	}
	px, err := proxy.Start(svc.Addr())
	if err != nil {
		fmt.Fprintln(os.Stderr, "playground: start the proxy:", err)
		return 2
	}
	defer px.Close()
	h, err := host.Start(host.DefaultState())
	if err != nil {
		fmt.Fprintln(os.Stderr, "playground: start the host stand-in:", err)
		return 2
	}
	defer h.Close()

	cmd := exec.Command(*plugin, append([]string{h.Port}, args...)...)
	cmd.Stdin, cmd.Stdout, cmd.Stderr = os.Stdin, os.Stdout, os.Stderr
	cmd.Env = environ(px.URL(), svc.CAFile)

	// Ctrl-C reaches the plugin from the terminal; the playground stays until
	// the plugin has ended, and passes a termination request on.
	signals := make(chan os.Signal, 1)
	signal.Notify(signals, os.Interrupt, syscall.SIGTERM, syscall.SIGHUP)
	defer signal.Stop(signals)
	if err := cmd.Start(); err != nil {
		fmt.Fprintln(os.Stderr, "playground:", err)
		return 2
	}
	go func() {
		for sig := range signals {
			if sig != os.Interrupt {
				cmd.Process.Signal(sig)
			}
		}
	}()
	err = cmd.Wait()
	var exit *exec.ExitError
	switch {
	case err == nil:
		return 0
	case errors.As(err, &exit):
		if ws, ok := exit.Sys().(syscall.WaitStatus); ok && ws.Signaled() {
			return 128 + int(ws.Signal())
		}
		return exit.ExitCode()
	default:
		fmt.Fprintln(os.Stderr, "playground:", err)
		return 2
	}
}

// environ is the user's environment (so OB_API_VERSION, OB_ADMIN_TOKEN,
// OB_SERVICE_NAME, LANG and TZ take effect) with the proxy and the CA of the
// playground in place of the user's own.
func environ(proxyURL, caFile string) []string {
	drop := map[string]bool{
		"HTTPS_PROXY": true, "https_proxy": true, "ALL_PROXY": true, "all_proxy": true,
		"NO_PROXY": true, "no_proxy": true, "SSL_CERT_FILE": true, "SSL_CERT_DIR": true,
	}
	var env []string
	for _, kv := range os.Environ() {
		if name, _, _ := strings.Cut(kv, "="); !drop[name] {
			env = append(env, kv)
		}
	}
	return append(env, "HTTPS_PROXY="+proxyURL, "https_proxy="+proxyURL, "SSL_CERT_FILE="+caFile)
}
