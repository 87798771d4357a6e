// Demo answers of the session operations: a few event-retrieval sessions to
// list, show and delete, and new ones opened for a date range.
package demo

import (
	"net/http"
	"strings"
	"time"

	"cfob/testbed/service"
)

type session struct {
	ID             string `json:"id"`
	Space          string `json:"space"`
	Username       string `json:"username"`
	CreateTime     string `json:"create-time"`
	AccessTime     string `json:"access-time"`
	Start          string `json:"start"`
	End            string `json:"end"`
	AtAccountLevel bool   `json:"AtAccountLevel"`
	Status         string `json:"status"` // "active" or "expired"
	Events         int64  `json:"events"`
	Size           int64  `json:"size"`

	// The days whose events the session holds, as they were when it was
	// opened: per space one character a day of its range, '1' for a day with
	// events, '0' for one without. Of a day it holds, it holds the events
	// logged until it was opened. Later deletions and the passing of time
	// leave it as it is, so that its data and count never change.
	holds map[string]string
}

// spaces are the spaces whose events the session covers.
func (s *session) spaces() []string {
	if s.AtAccountLevel {
		return append([]string{s.Space}, otherSpaces...)
	}
	return []string{s.Space}
}

// part is the share of one space's day in a session's data: the first k of
// the n events the space logged that day.
type part struct {
	space string
	day   time.Time
	n, k  int64
}

// opened is the instant the session was opened: its events end there.
func (s *session) opened() time.Time {
	if t, err := time.Parse(timeFormat, s.CreateTime); err == nil {
		return t
	}
	// A state written by hand with another time: whole days.
	return time.Date(9999, 1, 1, 0, 0, 0, 0, time.UTC)
}

// parts are the session's shares of its days, in the order of the days and
// its spaces.
func (s *session) parts() []part {
	start, err1 := time.Parse(DateFormat, s.Start)
	end, err2 := time.Parse(DateFormat, s.End)
	if err1 != nil || err2 != nil {
		return nil
	}
	opened := s.opened()
	spaces := s.spaces()
	var ps []part
	i := 0
	for day := start; !day.After(end); day = day.AddDate(0, 0, 1) {
		for _, sp := range spaces {
			if h := s.holds[sp]; i < len(h) && h[i] == '1' {
				if k := loggedBy(sp, day, opened); k > 0 {
					ps = append(ps, part{sp, day, loggedOn(sp, day), k})
				}
			}
		}
		i++
	}
	return ps
}

// totals are the number of events of the session's data and its size in
// bytes, found without making it.
func (s *session) totals() (events, size int64) {
	for _, p := range s.parts() {
		events += p.k
		size += linesSize(p.space, p.day, p.k)
	}
	if events > 0 {
		size += listFrameSize
	}
	return events, size
}

const timeFormat = time.RFC3339

// sampleSessions are a few sessions of the targeted space: two active, one
// expired, one for a range in the future that holds no events.
func sampleSessions(wd *world) []*session {
	now := clock()
	mk := func(id string, created time.Duration, start, end int, account bool, status string) *session {
		sess := &session{
			ID: id, Space: targetSpace, Username: Username,
			CreateTime:     now.Add(-created).Format(timeFormat),
			AccessTime:     now.Add(-created / 3).Format(timeFormat),
			Start:          today().AddDate(0, 0, start).Format(DateFormat),
			End:            today().AddDate(0, 0, end).Format(DateFormat),
			AtAccountLevel: account,
			Status:         status,
		}
		wd.count(sess)
		return sess
	}
	return []*session{
		mk("7d3f9a52-61c4-4b0e-9f8a-2e5d1c7b3a90", 2*time.Hour, -6, 0, false, "active"),
		mk("c41e8b07-3d92-4a6f-b5e1-90a2f7c3d816", 26*time.Hour, -13, -1, true, "active"),
		mk("0b9e2d6a-8f13-47c5-a2d4-5e7f1c9b3a28", 75*time.Hour, -20, -14, false, "expired"),
		mk("f2a7c5e9-4b18-4d3a-8e6f-1c0b9d2a7e43", 30*time.Minute, 30, 31, false, "active"),
	}
}

func installSessions(s *service.Server, st store) {
	s.Handle("GET", "/v3/sessions", serve(st, (*world).sessionList))
	s.Handle("POST", "/v3/sessions", serve(st, (*world).sessionCreate))
	s.HandlePrefix("GET", "/v3/sessions/", serve(st, (*world).sessionShow))
	s.HandlePrefix("DELETE", "/v3/sessions/", serve(st, (*world).sessionDelete))
}

// count records which days of its range the session holds, and its number
// of events and size.
func (wd *world) count(sess *session) {
	start, err1 := time.Parse(DateFormat, sess.Start)
	end, err2 := time.Parse(DateFormat, sess.End)
	sess.holds = map[string]string{}
	for _, sp := range sess.spaces() {
		if err1 != nil || err2 != nil {
			break
		}
		var days strings.Builder
		for day := start; !day.After(end); day = day.AddDate(0, 0, 1) {
			if wd.keeps(sp, day) {
				days.WriteByte('1')
			} else {
				days.WriteByte('0')
			}
		}
		sess.holds[sp] = days.String()
	}
	sess.Events, sess.Size = sess.totals()
}

func (wd *world) find(id string) *session {
	for _, s := range wd.sessions {
		if s.ID == id {
			return s
		}
	}
	return nil
}

func (wd *world) sessionList(w http.ResponseWriter, r *http.Request) {
	type row struct {
		ID         string `json:"id"`
		Space      string `json:"space"`
		Username   string `json:"username"`
		CreateTime string `json:"create-time"`
		AccessTime string `json:"access-time"`
	}
	list := []row{}
	for _, s := range wd.sessions {
		if s.Status == "active" {
			list = append(list, row{s.ID, s.Space, s.Username, s.CreateTime, s.AccessTime})
		}
	}
	writeJSON(w, http.StatusOK, map[string]interface{}{"SessionStatus": list})
}

func (wd *world) sessionCreate(w http.ResponseWriter, r *http.Request) {
	var q struct {
		Start, End     string
		AtAccountLevel bool
	}
	if !decodeBody(w, r, &q) {
		return
	}
	if _, _, ok := limitedRange(w, q.Start, q.End); !ok {
		return
	}
	now := clock().Format(timeFormat)
	sess := &session{
		ID: wd.newID("session"), Space: spaceOf(r), Username: Username,
		CreateTime: now, AccessTime: now, Start: q.Start, End: q.End,
		AtAccountLevel: q.AtAccountLevel, Status: "active",
	}
	wd.count(sess)
	wd.sessions = append(wd.sessions, sess)
	writeJSON(w, http.StatusOK, sess)
}

func sessionID(r *http.Request) string { return strings.TrimPrefix(r.URL.Path, "/v3/sessions/") }

func (wd *world) sessionShow(w http.ResponseWriter, r *http.Request) {
	sess := wd.find(sessionID(r))
	if sess == nil {
		fail(w, http.StatusNotFound, "session %s not found", sessionID(r))
		return
	}
	sess.AccessTime = clock().Format(timeFormat)
	writeJSON(w, http.StatusOK, sess)
}

func (wd *world) sessionDelete(w http.ResponseWriter, r *http.Request) {
	id := sessionID(r)
	for i, s := range wd.sessions {
		if s.ID == id {
			wd.sessions = append(wd.sessions[:i], wd.sessions[i+1:]...)
			writeJSON(w, http.StatusOK, map[string]string{"id": id, "status": "deleted"})
			return
		}
	}
	fail(w, http.StatusNotFound, "session %s not found", id)
}
