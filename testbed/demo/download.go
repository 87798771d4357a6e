// Demo answers of the download and stream operations: a session's events as
// a few megabytes of generated JSON, resumed at the "SIZE" the client already
// holds, sent in small pieces so that the progress display has something to
// show, and gzip-compressed for a stream when the client asks for it.
package demo

import (
	"encoding/json"
	"fmt"
	"net/http"
	"sort"
	"strconv"
	"strings"
	"time"

	"cfob/testbed/service"
)

const (
	// At most about 17 MB of data per session: a day of three spaces
	// (3 × 7999 events) fits whole, so that a one-day session always holds
	// all of its day.
	maxDataEvents = 24000
	pieceSize     = 32 << 10
	// A download takes at most about this long, however large.
	maxSpread = 2 * time.Second
)

// piecePause spreads a download of a few megabytes over about a second.
var piecePause = 8 * time.Millisecond

func installDownload(s *service.Server, wd *world) {
	s.Handle("GET", "/v3/events/download", guard(wd.download))
	s.Handle("GET", "/v3/events/stream", guard(wd.stream))
}

// sessionFor finds the session named in "SESSIONID"; nil after answering
// 400 or 404 when there is none.
func (wd *world) sessionFor(w http.ResponseWriter, r *http.Request) *session {
	id := r.Header.Get("SESSIONID")
	if id == "" {
		writeText(w, http.StatusBadRequest, "the SESSIONID header is missing")
		return nil
	}
	wd.mu.Lock()
	defer wd.mu.Unlock()
	sess := wd.find(id)
	if sess == nil {
		writeText(w, http.StatusNotFound, "session "+id+" not found")
		return nil
	}
	sess.AccessTime = time.Now().UTC().Format(timeFormat)
	return sess
}

func (wd *world) download(w http.ResponseWriter, r *http.Request) {
	sess := wd.sessionFor(w, r)
	if sess == nil {
		return
	}
	if sess.Status == "expired" {
		writeText(w, http.StatusOK, "session "+sess.ID+" has expired, open a new one with 'cf ob session create'")
		return
	}
	sendData(w, r, sess.data())
}

func (wd *world) stream(w http.ResponseWriter, r *http.Request) {
	sess := wd.sessionFor(w, r)
	if sess == nil {
		return
	}
	if sess.Status == "expired" {
		writeText(w, http.StatusGone, "session "+sess.ID+" has expired")
		return
	}
	if strings.Contains(r.Header.Get("Accept-Encoding"), "gzip") {
		service.Gzip(func(w http.ResponseWriter, r *http.Request) { sendData(w, r, sess.data()) })(w, r)
		return
	}
	sendData(w, r, sess.data())
}

// sendData answers 200 with data from the "SIZE" offset on and a
// "Content-Range" that states the whole size.
func sendData(w http.ResponseWriter, r *http.Request, data []byte) {
	total := int64(len(data))
	h := w.Header()
	h.Set("Content-Type", "application/json")
	if total == 0 {
		h.Set("Content-Range", "bytes */0")
		w.WriteHeader(http.StatusOK)
		return
	}
	off := service.RequestOffset(r)
	if off > total {
		off = total
	}
	h.Set("Content-Range", fmt.Sprintf("bytes %d-%d/%d", off, total-1, total))
	h.Set("Content-Length", strconv.FormatInt(total-off, 10))
	w.WriteHeader(http.StatusOK)
	f, _ := w.(http.Flusher)
	pause := piecePause
	if pieces := (total - off + pieceSize - 1) / pieceSize; time.Duration(pieces)*pause > maxSpread {
		pause = maxSpread / time.Duration(pieces)
	}
	for rest := data[off:]; len(rest) > 0; {
		n := pieceSize
		if n > len(rest) {
			n = len(rest)
		}
		if _, err := w.Write(rest[:n]); err != nil {
			return
		}
		if f != nil {
			f.Flush()
		}
		rest = rest[n:]
		time.Sleep(pause)
	}
}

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
	e.EventTime = at.UTC().Format("2006-01-02T15:04:05.000Z")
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

// eventData makes the session's events: those of each day it holds, spread
// over the day in the order of their times. A day every space and session
// shares has the same events, so that a one-day session is the download of
// that day; a session that holds a share of a day (see parts) has every
// so many of its events.
func eventData(sess *session) []byte {
	type timed struct {
		at    time.Time
		x     uint64
		space string
	}
	var out []byte
	var day []timed
	ps := sess.parts()
	for i := 0; i < len(ps); {
		day = day[:0]
		for first := i; i < len(ps) && ps[i].day.Equal(ps[first].day); i++ {
			p := ps[i]
			ds := daySeed(p.space, p.day)
			span := int64(p.day.AddDate(0, 0, 1).Sub(p.day))
			for m := int64(0); m < p.k; m++ {
				j := m * p.n / p.k
				// span * j is at most a day of nanoseconds times a few thousand.
				day = append(day, timed{p.day.Add(time.Duration(span * j / p.n)), eventSeed(ds, j), p.space})
			}
		}
		sort.SliceStable(day, func(a, b int) bool { return day[a].at.Before(day[b].at) })
		for _, e := range day {
			if out == nil {
				out = append(make([]byte, 0, sess.Events*700), "[\n"...)
			}
			b, _ := json.Marshal(newEvent(e.x, e.space, e.at))
			out = append(append(out, b...), ",\n"...)
		}
	}
	if out == nil {
		return nil
	}
	// The last event has no comma after it.
	out = append(out[:len(out)-2], '\n')
	return append(out, "]\n"...)
}
