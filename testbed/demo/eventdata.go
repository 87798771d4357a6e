// The events of the demo's data: each drawn from a number, its size in
// JSON known without making it (a status sums the sizes of millions), and
// made without reflection when it is sent.
package demo

import (
	"encoding/json"
	"fmt"
	"strconv"
	"strings"
	"time"
)

// event has the members of an audit event in the Cloud Auditing Data
// Federation form, plus the space it belongs to.
type event struct {
	TypeURI   string `json:"typeURI"`
	ID        string `json:"id"`
	EventType string `json:"eventType"`
	EventTime string `json:"eventTime"`
	Action    string `json:"action"`
	Outcome   string `json:"outcome"`
	Space     string `json:"space"`
	Initiator struct {
		ID      string `json:"id"`
		Name    string `json:"name"`
		TypeURI string `json:"typeURI"`
		Host    struct {
			Address string `json:"address"`
			Agent   string `json:"agent"`
		} `json:"host"`
		Credential struct {
			Type string `json:"type"`
		} `json:"credential"`
	} `json:"initiator"`
	Observer struct {
		ID      string `json:"id"`
		Name    string `json:"name"`
		TypeURI string `json:"typeURI"`
	} `json:"observer"`
	Target struct {
		ID      string `json:"id"`
		Name    string `json:"name"`
		TypeURI string `json:"typeURI"`
	} `json:"target"`
	Reason struct {
		Code int    `json:"reasonCode"`
		Type string `json:"reasonType"`
	} `json:"reason"`
	Message string `json:"message"`
}

var (
	actions  = []string{"create", "read", "update", "delete", "start", "stop", "bind", "unbind", "login"}
	targets  = []string{"app/orders-api", "app/billing-worker", "service/postgres-main", "route/shop.example", "app/frontend", "service/queue"}
	users    = []string{"alice@corvane.example", "bob@corvane.example", "ci-bot@corvane.example", Username}
	outcomes = []string{"success", "success", "success", "success", "failure"}
	agents   = []string{"cf/8.7.10 (go1.21.8; amd64 linux)", "cf/8.6.1 (go1.20.4; arm64 darwin)", "terraform-provider-corvane/1.4.2", "curl/7.88.1"}
)

// newEvent is the event drawn from x, of a space, at a time. Its size in
// JSON is eventSize(x, jsonLen(space)): keep the two in step.
func newEvent(x uint64, space string, at time.Time) *event {
	var e event
	e.TypeURI = "http://schemas.dmtf.org/cloud/audit/1.0/event"
	e.ID = fmt.Sprintf("%016x", x)
	e.EventType = "activity"
	e.EventTime = at.UTC().Format(eventTimeFormat)
	e.Action = actions[x%uint64(len(actions))]
	e.Outcome = outcomes[(x>>8)%uint64(len(outcomes))]
	e.Space = space
	e.Initiator.Name = users[(x>>24)%uint64(len(users))]
	e.Initiator.ID = fmt.Sprintf("user-%08x", uint32(seed(e.Initiator.Name)))
	e.Initiator.Host.Address = fmt.Sprintf("10.%d.%d.%d", (x>>32)&0xff, (x>>40)&0xff, (x>>48)&0xff)
	e.Initiator.Host.Agent = agents[(x>>20)%uint64(len(agents))]
	e.Initiator.TypeURI = "service/security/account/user"
	e.Initiator.Credential.Type = "token"
	e.Observer.ID, e.Observer.Name, e.Observer.TypeURI = "orbalog", "Orbalog", "service/security/audit"
	t := (x >> 56) % uint64(len(targets))
	e.Target.ID = fmt.Sprintf("%08x", uint32(seed(targets[t])))
	e.Target.Name = targets[t]
	e.Target.TypeURI = targetTypes[t]
	if e.Outcome == "success" {
		e.Reason.Code, e.Reason.Type = 200, "OK"
	} else {
		e.Reason.Code, e.Reason.Type = 403, "Forbidden"
	}
	e.Message = e.Initiator.Name + " " + e.Action + " " + e.Target.Name
	return &e
}

// targetTypes are the type URIs of the targets.
var targetTypes = func() []string {
	types := make([]string, len(targets))
	for i, t := range targets {
		types[i] = "service/" + strings.SplitN(t, "/", 2)[0]
	}
	return types
}()

// variableSize is the length of the members of newEvent's event whose
// length depends on x or the space, of spaceLen bytes in JSON; none of the
// others needs escaping.
func variableSize(x uint64, spaceLen int) int {
	action := actions[x%uint64(len(actions))]
	outcome := outcomes[(x>>8)%uint64(len(outcomes))]
	user := users[(x>>24)%uint64(len(users))]
	agent := agents[(x>>20)%uint64(len(agents))]
	t := (x >> 56) % uint64(len(targets))
	reason := len("Forbidden")
	if outcome == "success" {
		reason = len("OK")
	}
	address := len("10...") + digits((x>>32)&0xff) + digits((x>>40)&0xff) + digits((x>>48)&0xff)
	message := len(user) + 1 + len(action) + 1 + len(targets[t])
	return len(action) + len(outcome) + spaceLen + len(user) + address + len(agent) +
		len(targets[t]) + len(targetTypes[t]) + reason + message
}

func digits(n uint64) int {
	switch {
	case n >= 100:
		return 3
	case n >= 10:
		return 2
	}
	return 1
}

// eventFrame is the length of the rest of an event, the same for all.
var eventFrame = func() int {
	b, _ := json.Marshal(newEvent(0, "", time.Time{}))
	return len(b) - variableSize(0, 0)
}()

// eventTimeFormat is the form of an event's time: UTC, to the millisecond.
const eventTimeFormat = "2006-01-02T15:04:05.000Z"

// appendEvent appends the JSON of newEvent(x, space, at) as json.Marshal
// writes it, a few times faster: a download of a million events goes at
// the speed of the connection. spaceJSON is the space as a JSON string,
// quotes included; no other member needs escaping.
func appendEvent(b []byte, x uint64, spaceJSON []byte, at time.Time) []byte {
	action := actions[x%uint64(len(actions))]
	outcome := outcomes[(x>>8)%uint64(len(outcomes))]
	user := users[(x>>24)%uint64(len(users))]
	agent := agents[(x>>20)%uint64(len(agents))]
	t := (x >> 56) % uint64(len(targets))
	b = append(b, `{"typeURI":"http://schemas.dmtf.org/cloud/audit/1.0/event","id":"`...)
	b = appendHex(b, x, 16)
	b = append(b, `","eventType":"activity","eventTime":"`...)
	b = at.UTC().AppendFormat(b, eventTimeFormat)
	b = append(append(append(b, `","action":"`...), action...), `","outcome":"`...)
	b = append(append(append(b, outcome...), `","space":`...), spaceJSON...)
	b = append(b, `,"initiator":{"id":"user-`...)
	b = appendHex(b, uint64(uint32(seed(user))), 8)
	b = append(append(append(b, `","name":"`...), user...), `","typeURI":"service/security/account/user","host":{"address":"10.`...)
	b = strconv.AppendUint(b, (x>>32)&0xff, 10)
	b = strconv.AppendUint(append(b, '.'), (x>>40)&0xff, 10)
	b = strconv.AppendUint(append(b, '.'), (x>>48)&0xff, 10)
	b = append(append(append(b, `","agent":"`...), agent...), `"},"credential":{"type":"token"}},`...)
	b = append(b, `"observer":{"id":"orbalog","name":"Orbalog","typeURI":"service/security/audit"},"target":{"id":"`...)
	b = appendHex(b, uint64(uint32(seed(targets[t]))), 8)
	b = append(append(append(b, `","name":"`...), targets[t]...), `","typeURI":"`...)
	b = append(append(b, targetTypes[t]...), `"},"reason":{"reasonCode":`...)
	if outcome == "success" {
		b = append(b, `200,"reasonType":"OK"}`...)
	} else {
		b = append(b, `403,"reasonType":"Forbidden"}`...)
	}
	b = append(append(b, `,"message":"`...), user...)
	b = append(append(append(append(b, ' '), action...), ' '), targets[t]...)
	return append(b, `"}`...)
}

// appendHex appends x in lower-case hexadecimal digits, at least width.
func appendHex(b []byte, x uint64, width int) []byte {
	var digits [16]byte
	n := len(strconv.AppendUint(digits[:0], x, 16))
	for ; n < width; n++ {
		b = append(b, '0')
	}
	return strconv.AppendUint(b, x, 16)
}

// eventSize is len(json.Marshal(newEvent(x, space, at))) for any time, found
// without making the event: a status over months sums millions of them.
func eventSize(x uint64, spaceLen int) int64 {
	return int64(eventFrame + variableSize(x, spaceLen))
}

// jsonLen is the length of a text as a JSON string, without its quotes:
// a space ID is what the client sent.
func jsonLen(s string) int {
	b, _ := json.Marshal(s)
	return len(b) - 2
}

// The data of a download is a JSON list, one event a line: "[\n", then
// each event with ",\n" after it but the last, which has "\n", then "]\n".
// So its size is that of its lines, two bytes more than each event, and
// listFrameSize more.
const listFrameSize = int64(len("[\n") + len("]\n") - len(","))

// eventSeed is the number that draws event j of a space's day, whose seed
// is daySeed. A mixing of j rather than a hash of its text: a status sums
// the sizes of millions of events.
func eventSeed(daySeed uint64, j int64) uint64 {
	z := daySeed + uint64(j+1)*0x9e3779b97f4a7c15
	z = (z ^ z>>30) * 0xbf58476d1ce4e5b9
	z = (z ^ z>>27) * 0x94d049bb133111eb
	return z ^ z>>31
}

func daySeed(space string, day time.Time) uint64 {
	return seed("events", space, day.Format(DateFormat))
}

// linesSize is the size of the lines of the first n events a space logged
// on a day.
func linesSize(space string, day time.Time, n int64) int64 {
	ds, spaceLen := daySeed(space, day), jsonLen(space)
	size := 2 * n
	for j := int64(0); j < n; j++ {
		size += eventSize(eventSeed(ds, j), spaceLen)
	}
	return size
}
