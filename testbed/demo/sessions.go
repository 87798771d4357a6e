// Demo answers of the session operations: a few event-retrieval sessions to
// list, show and delete, and new ones opened for a date range.
package demo

import (
	"net/http"
	"strings"
	"sync"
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
	// events, '0' for one without. Later deletions and the passing of days
	// leave it as it is, so that its data and count never change.
	holds map[string]string

	once   sync.Once
	stored []byte // the session's event data, made on first use
}

// spaces are the spaces whose events the session covers.
func (s *session) spaces() []string {
	if s.AtAccountLevel {
		return append([]string{s.Space}, otherSpaces...)
	}
	return []string{s.Space}
}

// part is the share of one space's day in a session's data.
type part struct {
	space string
	day   time.Time
	n     int64 // the events the space logged that day
	k     int64 // of which the session holds: all, or its share of the cap
}

// parts are the session's shares of its days, in the order of the days and
// its spaces. A session holds at most maxDataEvents events, spread over its
// days in proportion to what they hold.
func (s *session) parts() []part {
	start, _ := time.ParseInLocation(DateFormat, s.Start, time.Local)
	end, _ := time.ParseInLocation(DateFormat, s.End, time.Local)
	spaces := s.spaces()
	var ps []part
	var total int64
	i := 0
	for day := start; !day.After(end); day = day.AddDate(0, 0, 1) {
		for _, sp := range spaces {
			if h := s.holds[sp]; i < len(h) && h[i] == '1' {
				n := loggedOn(sp, day)
				ps = append(ps, part{sp, day, n, n})
				total += n
			}
		}
		i++
	}
	if total > maxDataEvents {
		// Rounding the running sum, not each share, keeps the total exact.
		var sum, taken int64
		for i := range ps {
			sum += ps[i].n
			upTo := sum * maxDataEvents / total
			ps[i].k = upTo - taken
			taken = upTo
		}
	}
	return ps
}

// data is the session's event data (a JSON list, one event per line).
func (s *session) data() []byte {
	s.once.Do(func() { s.stored = eventData(s) })
	return s.stored
}

const timeFormat = time.RFC3339

// sampleSessions are a few sessions of the targeted space: two active, one
// expired, one for a range in the future that holds no events.
func sampleSessions(wd *world) []*session {
	now := time.Now().UTC()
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

func installSessions(s *service.Server, wd *world) {
	s.Handle("GET", "/v3/sessions", guard(wd.sessionList))
	s.Handle("POST", "/v3/sessions", guard(wd.sessionCreate))
	s.HandlePrefix("GET", "/v3/sessions/", guard(wd.sessionShow))
	s.HandlePrefix("DELETE", "/v3/sessions/", guard(wd.sessionDelete))
}

// count records which days of its range the session holds and fills in
// its number of events (the data size is filled in when the data is first
// made, so that start-up stays quick).
func (wd *world) count(sess *session) {
	start, _ := time.ParseInLocation(DateFormat, sess.Start, time.Local)
	end, _ := time.ParseInLocation(DateFormat, sess.End, time.Local)
	sess.holds = map[string]string{}
	for _, sp := range sess.spaces() {
		var days strings.Builder
		for day := start; !day.After(end); day = day.AddDate(0, 0, 1) {
			if wd.eventsOn(sp, day) > 0 {
				days.WriteByte('1')
			} else {
				days.WriteByte('0')
			}
		}
		sess.holds[sp] = days.String()
	}
	sess.Events = sess.heldEvents()
}

// heldEvents is the number of events of the session's data.
func (s *session) heldEvents() int64 {
	var n int64
	for _, p := range s.parts() {
		n += p.k
	}
	return n
}

// withSize is the session with the size of its data filled in.
func withSize(sess *session) *session {
	sess.Size = int64(len(sess.data()))
	return sess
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
	wd.mu.Lock()
	defer wd.mu.Unlock()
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
	start, end, ok := dateRange(w, q.Start, q.End)
	if !ok {
		return
	}
	if end.Sub(start) > maxRangeDays*24*time.Hour {
		fail(w, http.StatusBadRequest, "date range longer than %d days", maxRangeDays)
		return
	}
	wd.mu.Lock()
	defer wd.mu.Unlock()
	now := time.Now().UTC().Format(timeFormat)
	sess := &session{
		ID: wd.newID("session"), Space: spaceOf(r), Username: Username,
		CreateTime: now, AccessTime: now, Start: q.Start, End: q.End,
		AtAccountLevel: q.AtAccountLevel, Status: "active",
	}
	wd.count(sess)
	wd.sessions = append(wd.sessions, sess)
	writeJSON(w, http.StatusOK, withSize(sess))
}

func sessionID(r *http.Request) string { return strings.TrimPrefix(r.URL.Path, "/v3/sessions/") }

func (wd *world) sessionShow(w http.ResponseWriter, r *http.Request) {
	wd.mu.Lock()
	defer wd.mu.Unlock()
	sess := wd.find(sessionID(r))
	if sess == nil {
		fail(w, http.StatusNotFound, "session %s not found", sessionID(r))
		return
	}
	sess.AccessTime = time.Now().UTC().Format(timeFormat)
	writeJSON(w, http.StatusOK, withSize(sess))
}

func (wd *world) sessionDelete(w http.ResponseWriter, r *http.Request) {
	wd.mu.Lock()
	defer wd.mu.Unlock()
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
