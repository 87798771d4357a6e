// Demo answers of the download and stream operations: a session's events as
// generated JSON, made as they are sent (a session of 92 days at account
// level holds about a million events), resumed at the "SIZE" the client
// already holds, the first megabytes sent in small pieces so that the
// progress display has something to show, and gzip-compressed for a stream
// when the client asks for it. The same session gives the same bytes every
// time, so that a download cut short and continued equals a whole one.
package demo

import (
	"encoding/json"
	"fmt"
	"io"
	"net/http"
	"sort"
	"strconv"
	"strings"
	"time"

	"cfob/testbed/service"
)

const (
	pieceSize = 32 << 10
	// The first bytes of an answer go at a pace a person can follow; the
	// rest at full speed.
	pacedSize = 4 << 20
)

// piecePause spreads the first few megabytes of a download over about a
// second.
var piecePause = 8 * time.Millisecond

func installDownload(s *service.Server, st store) {
	s.Handle("GET", "/v3/events/download", sendSession(st, false))
	s.Handle("GET", "/v3/events/stream", sendSession(st, true))
}

// sendSession answers with the events of the session named in "SESSIONID":
// the session is looked up (and its access time set) under the lock, its
// data made and sent after the lock is released, so that a download stalled
// on its reader holds up no other command.
func sendSession(st store, stream bool) http.HandlerFunc {
	return guard(func(w http.ResponseWriter, r *http.Request) {
		var a *answer
		var sess *session
		err := st.with(func(wd *world) {
			a = &answer{header: http.Header{}}
			sess = wd.sessionFor(a, r, stream)
		})
		switch {
		case err != nil:
			fail(w, http.StatusInternalServerError, "the playground's state: %v", err)
		case sess == nil:
			a.send(w)
		case stream && strings.Contains(r.Header.Get("Accept-Encoding"), "gzip"):
			service.Gzip(func(w http.ResponseWriter, r *http.Request) { sendData(w, r, sess.parts()) })(w, r)
		default:
			sendData(w, r, sess.parts())
		}
	})
}

// sessionFor is a copy of the session named in "SESSIONID", whose data is
// to be sent; nil after answering 400 or 404 when there is none, or with
// the service's message when it has expired.
func (wd *world) sessionFor(w http.ResponseWriter, r *http.Request, stream bool) *session {
	id := r.Header.Get("SESSIONID")
	if id == "" {
		writeText(w, http.StatusBadRequest, "the SESSIONID header is missing")
		return nil
	}
	sess := wd.find(id)
	if sess == nil {
		writeText(w, http.StatusNotFound, "session "+id+" not found")
		return nil
	}
	sess.AccessTime = clock().Format(timeFormat)
	switch {
	case sess.Status != "expired":
		c := *sess
		return &c
	case stream:
		writeText(w, http.StatusGone, "session "+sess.ID+" has expired")
	default:
		writeText(w, http.StatusOK, "session "+sess.ID+" has expired, open a new one with 'cf ob session create'")
	}
	return nil
}

// sendData answers 200 with the data of the parts from the "SIZE" offset on
// and a "Content-Range" that states the whole size.
func sendData(w http.ResponseWriter, r *http.Request, ps []part) {
	days := byDay(ps)
	var total int64
	for _, d := range days {
		total += d.size
	}
	if total > 0 {
		total += listFrameSize
	}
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
	pw := &pacedWriter{w: w}
	if writeData(pw, days, off) == nil {
		pw.flush()
	}
}

// dayParts are the parts of one day and the size of their lines.
type dayParts struct {
	parts []part
	size  int64
}

func byDay(ps []part) []dayParts {
	var days []dayParts
	for i := 0; i < len(ps); {
		first := i
		var size int64
		for ; i < len(ps) && ps[i].day.Equal(ps[first].day); i++ {
			size += linesSize(ps[i].space, ps[i].day, ps[i].k)
		}
		days = append(days, dayParts{ps[first:i], size})
	}
	return days
}

// timedEvent is one event of a day's data, before it is made.
type timedEvent struct {
	at    time.Time
	x     uint64
	space string
}

// events are the events of a day's parts in the order of their times.
func (d dayParts) events() []timedEvent {
	var evs []timedEvent
	for _, p := range d.parts {
		ds := daySeed(p.space, p.day)
		for j := int64(0); j < p.k; j++ {
			evs = append(evs, timedEvent{eventAt(p.day, j, p.n), eventSeed(ds, j), p.space})
		}
	}
	sort.SliceStable(evs, func(a, b int) bool { return evs[a].at.Before(evs[b].at) })
	return evs
}

// dataCursor writes the bytes of the data that lie at or after off; pos is
// where the next bytes lie.
type dataCursor struct {
	w        io.Writer
	pos, off int64
	err      error
}

func (c *dataCursor) put(b []byte) {
	end := c.pos + int64(len(b))
	if c.err == nil && end > c.off {
		if skip := c.off - c.pos; skip > 0 {
			b = b[skip:]
		}
		_, c.err = c.w.Write(b)
	}
	c.pos = end
}

// writeData writes the data of the days from off on: a JSON list, one
// event a line (see listFrameSize). What lies before off is skipped by its
// size, without making it.
func writeData(w io.Writer, days []dayParts, off int64) error {
	c := &dataCursor{w: w, off: off}
	c.put([]byte("[\n"))
	var line []byte
	for i, d := range days {
		lastDay := i == len(days)-1
		if !lastDay && c.pos+d.size <= off {
			c.pos += d.size
			continue
		}
		evs := d.events()
		for k, e := range evs {
			spaceLen := jsonLen(e.space)
			size := eventSize(e.x, spaceLen) + 2
			last := lastDay && k == len(evs)-1
			if last {
				size-- // no comma
			}
			if c.pos+size <= off {
				c.pos += size
				continue
			}
			b, _ := json.Marshal(newEvent(e.x, e.space, e.at))
			line = append(line[:0], b...)
			if last {
				line = append(line, '\n')
			} else {
				line = append(line, ",\n"...)
			}
			c.put(line)
			if c.err != nil {
				return c.err
			}
		}
	}
	c.put([]byte("]\n"))
	return c.err
}

// pacedWriter gathers the data into pieces of pieceSize, each flushed to
// the client, pausing after each of the first pacedSize bytes' pieces.
type pacedWriter struct {
	w    http.ResponseWriter
	buf  []byte
	sent int64
}

func (p *pacedWriter) Write(b []byte) (int, error) {
	p.buf = append(p.buf, b...)
	if len(p.buf) >= pieceSize {
		if err := p.flush(); err != nil {
			return 0, err
		}
	}
	return len(b), nil
}

func (p *pacedWriter) flush() error {
	if len(p.buf) == 0 {
		return nil
	}
	if _, err := p.w.Write(p.buf); err != nil {
		return err
	}
	if f, ok := p.w.(http.Flusher); ok {
		f.Flush()
	}
	p.sent += int64(len(p.buf))
	p.buf = p.buf[:0]
	if p.sent <= pacedSize {
		time.Sleep(piecePause)
	}
	return nil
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
