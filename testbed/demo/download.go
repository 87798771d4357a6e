// Demo answers of the download and stream operations: a session's events as
// a few megabytes of generated JSON, resumed at the "SIZE" the client already
// holds, sent in small pieces so that the progress display has something to
// show, and gzip-compressed for a stream when the client asks for it.
package demo

import (
	"encoding/json"
	"fmt"
	"net/http"
	"strconv"
	"strings"
	"time"

	"cfob/testbed/service"
)

const (
	maxDataEvents = 10000 // about 7 MB of data per session
	pieceSize     = 32 << 10
)

// piecePause spreads a download over about a second.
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
		time.Sleep(piecePause)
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

// eventData makes the session's events: a JSON list, one event per line,
// spread evenly over the session's date range.
func eventData(sess *session) []byte {
	n := sess.Events
	if n > maxDataEvents {
		n = maxDataEvents
	}
	if n == 0 {
		return nil
	}
	start, _ := time.ParseInLocation(DateFormat, sess.Start, time.Local)
	end, _ := time.ParseInLocation(DateFormat, sess.End, time.Local)
	span := end.AddDate(0, 0, 1).Sub(start)
	spaces := []string{sess.Space}
	if sess.AtAccountLevel {
		spaces = append(spaces, otherSpaces...)
	}
	out := make([]byte, 0, n*420)
	out = append(out, "[\n"...)
	for i := int64(0); i < n; i++ {
		x := seed(sess.ID, strconv.FormatInt(i, 10))
		var e event
		e.TypeURI = "http://schemas.dmtf.org/cloud/audit/1.0/event"
		e.ID = fmt.Sprintf("%016x", x)
		e.EventType = "activity"
		// In floating point: i * span overflows a Duration beyond a few days.
		e.EventTime = start.Add(time.Duration(float64(span) * float64(i) / float64(n))).UTC().Format("2006-01-02T15:04:05.000Z")
		e.Action = actions[x%uint64(len(actions))]
		e.Outcome = outcomes[(x>>8)%uint64(len(outcomes))]
		e.Space = spaces[(x>>16)%uint64(len(spaces))]
		e.Initiator.Name = users[(x>>24)%uint64(len(users))]
		e.Initiator.ID = fmt.Sprintf("user-%08x", uint32(seed(e.Initiator.Name)))
		e.Initiator.Host.Address = fmt.Sprintf("10.%d.%d.%d", (x>>32)&0xff, (x>>40)&0xff, (x>>48)&0xff)
		e.Initiator.Host.Agent = agents[(x>>20)%uint64(len(agents))]
		e.Initiator.TypeURI = "service/security/account/user"
		e.Initiator.Credential.Type = "token"
		e.Observer.ID, e.Observer.Name, e.Observer.TypeURI = "orbalog", "Orbalog", "service/security/audit"
		t := targets[(x>>56)%uint64(len(targets))]
		e.Target.ID = fmt.Sprintf("%08x", uint32(seed(t)))
		e.Target.Name = t
		e.Target.TypeURI = "service/" + strings.SplitN(t, "/", 2)[0]
		if e.Outcome == "success" {
			e.Reason.Code, e.Reason.Type = 200, "OK"
		} else {
			e.Reason.Code, e.Reason.Type = 403, "Forbidden"
		}
		e.Message = e.Initiator.Name + " " + e.Action + " " + t
		b, _ := json.Marshal(&e)
		out = append(out, b...)
		if i+1 < n {
			out = append(out, ',')
		}
		out = append(out, '\n')
	}
	return append(out, "]\n"...)
}
