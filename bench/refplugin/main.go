// Command refplugin is the benchmark's reference: a plugin written in Go with
// the standard library that talks to the host and the service the way cf-ob
// does, so that cf-ob can be compared with a Go program doing the same work.
//
//	refplugin <port> SendMetadata      ping, SetPluginMetadata, exit
//	refplugin <port> ob --version      ping, metadata, the five host calls, version line
//	refplugin <port> ob session list   the same, then GET /v3/sessions and the table
//	refplugin <port> ob status         the same, then GET /v3/events and the day table
//	refplugin <port> ob session show ID  the same, then GET /v3/sessions/ID and the member table
package main

import (
	"fmt"
	"net"
	"net/rpc"
	"os"
	"strings"
	"time"

	"cfob/testbed/host"
)

// version is the plugin's, given by scripts/bench (-ldflags -X main.version=...).
var version = "0.0.0"

func versionType() host.VersionType {
	var v host.VersionType
	fmt.Sscanf(version, "%d.%d.%d", &v.Major, &v.Minor, &v.Build)
	return v
}

// usage stands in for the application help page cf-ob renders into its
// metadata: a text of about the same size, built on every run as cf-ob does.
func usage() string {
	var b strings.Builder
	b.WriteString("cf ob [global options] command [command options] [arguments...]\n\nVERSION:\n   " + version + "\n\nCOMMANDS:\n")
	for _, c := range [][2]string{
		{"status", "View Orbalog events status"},
		{"delete", "Delete Orbalog events"},
		{"download", "Download Orbalog logs to local"},
		{"option", "Orbalog events options such as log retention"},
		{"session", "Manage sessions"},
		{"help, h", "Shows a list of commands or help for one command"},
	} {
		fmt.Fprintf(&b, "     %-9s%s\n", c[0], c[1])
	}
	b.WriteString("\nGLOBAL OPTIONS:\n   --help, -h     show help\n   --version, -v  print the version")
	return b.String()
}

func metadata() host.PluginMetadata {
	return host.PluginMetadata{
		Name:    "Corvane-Orbalog",
		Version: versionType(),
		Commands: []host.Command{{
			Name:         "ob",
			HelpText:     "Corvane Orbalog plug-in.",
			UsageDetails: host.Usage{Usage: usage()},
		}},
	}
}

func ping(addr string) error {
	var err error
	for i := 0; i < 5; i++ {
		if i > 0 {
			time.Sleep(200 * time.Millisecond)
		}
		var c net.Conn
		if c, err = net.Dial("tcp", addr); err == nil {
			c.Close()
			return nil
		}
	}
	return err
}

// call dials a new connection for every call, as the host's plugin library does.
func call(addr, method string, arg, reply interface{}) error {
	c, err := rpc.Dial("tcp", addr)
	if err != nil {
		return err
	}
	defer c.Close()
	return c.Call("CliRpcCmd."+method, arg, reply)
}

func main() {
	if len(os.Args) < 3 {
		fmt.Println("usage: refplugin <port> SendMetadata | ob --version | ob session list | ob status | ob session show ID")
		os.Exit(1)
	}
	addr := "127.0.0.1:" + os.Args[1]
	if err := ping(addr); err != nil {
		fmt.Println(err)
		os.Exit(1)
	}
	md := metadata()
	if os.Args[2] == "SendMetadata" {
		var ok bool
		if err := call(addr, "SetPluginMetadata", md, &ok); err != nil || !ok {
			os.Exit(1)
		}
		return
	}
	var endpoint, token string
	var loggedIn bool
	var org host.Organization
	var space host.Space
	if err := call(addr, "ApiEndpoint", "", &endpoint); err != nil {
		fmt.Println("Cannot continue. Is your API endpoint set?")
		os.Exit(1)
	}
	call(addr, "IsLoggedIn", "", &loggedIn)
	call(addr, "GetCurrentOrg", "", &org)
	call(addr, "GetCurrentSpace", "", &space)
	if err := call(addr, "AccessToken", "", &token); err != nil {
		fmt.Println("Err:", err)
		os.Exit(1)
	}
	if !loggedIn || org.Guid == "" || space.Guid == "" {
		fmt.Println("Not logged in.")
		os.Exit(1)
	}
	os.Setenv("OB_ENDPOINT", serviceEndpoint(endpoint))
	os.Setenv("OB_SPACE", space.Guid)
	os.Setenv("OB_ORG", org.Guid)
	os.Setenv("OB_TOKEN", token)
	words := strings.Join(os.Args[2:], " ")
	if len(os.Args) == 6 && words == "ob session show "+os.Args[5] {
		words = "ob session show"
	}
	var err error
	switch words {
	case "ob --version", "ob -v":
		fmt.Println("cf ob version " + version)
	case "ob session list":
		err = sessionList(os.Stdout)
	case "ob status":
		err = status(os.Stdout)
	case "ob session show":
		err = sessionShow(os.Stdout, os.Args[5])
	default:
		fmt.Println("refplugin only knows ob --version, ob session list, ob status and ob session show")
		os.Exit(1)
	}
	if err != nil {
		fmt.Fprintln(os.Stderr, err)
		os.Exit(1)
	}
}
