package harness

import (
	"strings"
	"testing"

	"cfob/testbed/service"
)

// The request check compares the whole request: a header line too many or
// in another order fails it, while the transport's own lines count only
// when the test names them.
func TestRequestDiffers(t *testing.T) {
	sent := service.Recorded{Method: "GET", URI: "/v3/events/stream?x=1", Host: ServiceHost, Body: []byte("{}"),
		RawHeaders: append([]string{"Host: " + ServiceHost, "Accept-Encoding: gzip"},
			append(Identity("Size: 0", "Sessionid: s-1"), "Content-Length: 2")...)}
	cases := []struct {
		name string
		want Request
		diff string // what the failure begins with; "" for none
	}{
		{"the same", Sent("GET /v3/events/stream?x=1", "{}", "Size: 0", "Sessionid: s-1"), ""},
		{"transport lines named", Request{Method: "GET", URI: "/v3/events/stream?x=1", Body: "{}",
			Header: append([]string{"Accept-Encoding: gzip"}, append(Identity("Size: 0", "Sessionid: s-1"), "Content-Length: 2")...)}, ""},
		{"a transport line named with another value", Request{Method: "GET", URI: "/v3/events/stream?x=1", Body: "{}",
			Header: append([]string{"Accept-Encoding: deflate"}, Identity("Size: 0", "Sessionid: s-1")...)}, "GET /v3/events/stream?x=1 with header lines"},
		{"a line the test does not expect", Sent("GET /v3/events/stream?x=1", "{}", "Sessionid: s-1"), "GET /v3/events/stream?x=1 with header lines"},
		{"lines in another order", Sent("GET /v3/events/stream?x=1", "{}", "Sessionid: s-1", "Size: 0"), "GET /v3/events/stream?x=1 with header lines"},
		{"another query", Sent("GET /v3/events/stream", "{}", "Size: 0", "Sessionid: s-1"), "GET /v3/events/stream?x=1, want GET /v3/events/stream"},
		{"another body", Sent("GET /v3/events/stream?x=1", "", "Size: 0", "Sessionid: s-1"), `GET /v3/events/stream?x=1 with body "{}", want ""`},
		{"another host", Request{Method: "GET", URI: "/v3/events/stream?x=1", Body: "{}", Host: "other.example",
			Header: Identity("Size: 0", "Sessionid: s-1")}, `GET /v3/events/stream?x=1 to host "` + ServiceHost + `", want "other.example"`},
	}
	for _, c := range cases {
		t.Run(c.name, func(t *testing.T) {
			got := c.want.differs(sent)
			if (c.diff == "") != (got == "") || !strings.HasPrefix(got, c.diff) {
				t.Fatalf("differs: %q, want it to begin with %q", got, c.diff)
			}
		})
	}
}
