// What the plugin makes sure of when it starts: the standard descriptors
// are open before any file is.
package e2e

import (
	"os"
	"path/filepath"
	"strings"
	"testing"

	"cfob/testbed/harness"
)

// A file opened while a standard descriptor is closed would take its number
// and receive what is meant for that stream.
func TestClosedStandardDescriptorsAreNotTakenByFiles(t *testing.T) {
	data := strings.Repeat(`{"id":"e3","action":"update"}`+"\n", 160) // 4800 bytes
	cases := []struct {
		name     string
		closed   []int
		existing *string // out.json before the run
		answer   trAnswer
		out, err string // of the streams left open
		code     int
		file     string
	}{
		// A file that is continued is opened before the request is sent.
		{name: "standard error closed: no display in the data", closed: []int{2},
			existing: trFile(data[:1000]), answer: trAnswer{200, data[1000:], []string{"Content-Range", "bytes 1000-4799/4800"}},
			out: "Download Successfully\n", file: data},
		{name: "standard output closed: the failure's message not in the file", closed: []int{1},
			existing: trFile("kept"), answer: trAnswer{403, "denied", nil},
			err: "Forbidden\n", code: 1, file: "kept"},
		{name: "both closed", closed: []int{1, 2},
			answer: trAnswer{200, data, []string{"Content-Range", "bytes 0-4799/4800"}}, file: data},
	}
	for _, c := range cases {
		t.Run(c.name, func(t *testing.T) {
			bed := harness.New(t)
			if c.existing != nil {
				bed.File(t, "out.json", *c.existing)
			}
			bed.Service.Reply("GET", trDownloadPath, c.answer.status, c.answer.body, c.answer.headers...)
			res := bed.RunCmd(t, harness.Cmd{Args: []string{"download", "s-3", "-o", "out.json"}, Closed: c.closed})
			_, rest := trSplitErr(res.Stderr)
			if res.Stdout != c.out || rest != c.err || res.Code != c.code {
				t.Fatalf("got stdout %q stderr %q exit %d, want stdout %q stderr (besides the display) %q exit %d",
					res.Stdout, res.Stderr, res.Code, c.out, c.err, c.code)
			}
			got, err := os.ReadFile(filepath.Join(bed.Dir, "out.json"))
			if err != nil || string(got) != c.file {
				t.Fatalf("out.json = %q (%v), want %q", got, err, c.file)
			}
		})
	}
}
