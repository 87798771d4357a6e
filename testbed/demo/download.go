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
	spaces := map[string][]byte{} // space ID -> as a JSON string
	for i, d := range days {
		lastDay := i == len(days)-1
		if !lastDay && c.pos+d.size <= off {
			c.pos += d.size
			continue
		}
		evs := d.events()
		for k, e := range evs {
			sp, ok := spaces[e.space]
			if !ok {
				sp, _ = json.Marshal(e.space)
				spaces[e.space] = sp
			}
			size := eventSize(e.x, len(sp)-2) + 2
			last := lastDay && k == len(evs)-1
			if last {
				size-- // no comma
			}
			if c.pos+size <= off {
				c.pos += size
				continue
			}
			line = appendEvent(line[:0], e.x, sp, e.at)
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
