// The demo service of the playground: plausible answers to every Orbalog
// operation, from a world kept in memory for one run or in a file shared by
// the playground's commands (store.go). Each command area scripts its
// operations in a file of its own.
package demo

import (
	"encoding/json"
	"fmt"
	"hash/fnv"
	"io"
	"net/http"
	"time"

	"cfob/testbed/service"
)

// DateFormat is the form in which the service takes dates.
const DateFormat = "2006-01-02"

// Username is the user the demo service believes it talks to.
const Username = "demo.user@corvane.example"

// world is the demo service's state; a handler gets it from its store, for
// itself alone while it runs.
type world struct {
	started   time.Time
	sessions  []*session
	retention map[string]int64           // space ID -> days
	deleted   map[string]map[string]bool // space ID -> dates whose events were deleted
	profiles  []*profile
	tokens    map[string][]token // upstream service name -> tokens
	nextID    int
}

// newWorld is the sample data a fresh playground starts with.
func newWorld() *world {
	wd := &world{started: clock()}
	wd.sessions = sampleSessions(wd)
	wd.profiles = sampleProfiles()
	return wd
}

// Install scripts the answers of all operations on s, starting from the
// sample data and keeping changes in memory only.
func Install(s *service.Server) {
	install(s, &memoryStore{wd: newWorld()})
}

func install(s *service.Server, st store) {
	installEvents(s, st)
	installDownload(s, st)
	installSessions(s, st)
	installProfiles(s, st)
	installAdmin(s, st)
}

// authorised answers 401 when the request carries no token, as the service
// does; the plugin always sends one when the user is logged in.
func authorised(w http.ResponseWriter, r *http.Request) bool {
	if r.Header.Get("X-Auth-Token") == "" {
		writeJSON(w, http.StatusUnauthorized, map[string]string{"error": "missing X-Auth-Token"})
		return false
	}
	return true
}

// guard wraps a handler with the token check.
func guard(h http.HandlerFunc) http.HandlerFunc {
	return func(w http.ResponseWriter, r *http.Request) {
		if authorised(w, r) {
			h(w, r)
		}
	}
}

func spaceOf(r *http.Request) string {
	if s := r.Header.Get("X-Auth-Project-Id"); s != "" {
		return s
	}
	return "unknown-space"
}

func writeJSON(w http.ResponseWriter, status int, v interface{}) {
	b, err := json.MarshalIndent(v, "", "  ")
	if err != nil {
		w.WriteHeader(http.StatusInternalServerError)
		return
	}
	w.Header().Set("Content-Type", "application/json")
	w.WriteHeader(status)
	w.Write(append(b, '\n'))
}

func writeText(w http.ResponseWriter, status int, text string) {
	w.Header().Set("Content-Type", "text/plain")
	w.WriteHeader(status)
	io.WriteString(w, text)
}

func fail(w http.ResponseWriter, status int, format string, args ...interface{}) {
	writeJSON(w, status, map[string]string{"error": fmt.Sprintf(format, args...)})
}

// decodeBody reads the JSON request body into v; false (after answering 400)
// when it is not JSON.
func decodeBody(w http.ResponseWriter, r *http.Request, v interface{}) bool {
	if err := json.NewDecoder(r.Body).Decode(v); err != nil {
		fail(w, http.StatusBadRequest, "request body is not valid JSON: %v", err)
		return false
	}
	return true
}

// dateRange reads a start and end date, days of UTC as all of the
// service's days are; false (after answering 400) when either is not a date
// or the range runs backwards.
func dateRange(w http.ResponseWriter, start, end string) (time.Time, time.Time, bool) {
	s, err1 := time.Parse(DateFormat, start)
	e, err2 := time.Parse(DateFormat, end)
	switch {
	case err1 != nil:
		fail(w, http.StatusBadRequest, "start date %q is not in format %s", start, DateFormat)
	case err2 != nil:
		fail(w, http.StatusBadRequest, "end date %q is not in format %s", end, DateFormat)
	case e.Before(s):
		fail(w, http.StatusBadRequest, "end date %s is before start date %s", end, start)
	default:
		return s, e, true
	}
	return s, e, false
}

// seed gives stable pseudo-random numbers for a text, so that the same
// question gets the same plausible answer in every run.
func seed(parts ...string) uint64 {
	h := fnv.New64a()
	for _, p := range parts {
		io.WriteString(h, p)
		h.Write([]byte{0})
	}
	return h.Sum64()
}

// limitedRange is dateRange for the operations that take at most
// maxRangeDays days, both ends counted.
func limitedRange(w http.ResponseWriter, start, end string) (time.Time, time.Time, bool) {
	s, e, ok := dateRange(w, start, end)
	if ok && daysIn(s, e) > maxRangeDays {
		fail(w, http.StatusBadRequest, "a date range of %d days, more than %d", daysIn(s, e), maxRangeDays)
		return s, e, false
	}
	return s, e, ok
}

// daysIn is the number of days from start to end, both counted (at most
// about 106,000: a duration saturates at 292 years).
func daysIn(start, end time.Time) int64 {
	return int64(end.Sub(start)/(24*time.Hour)) + 1
}

// clock is the service's time: UTC, to the second, the precision of the
// times it writes, so that a session opened in the same second as a status
// holds what the status counted. A test may set it.
var clock = func() time.Time { return time.Now().UTC().Truncate(time.Second) }

// today is the service's date (UTC) at midnight.
func today() time.Time { return clock().Truncate(24 * time.Hour) }

func (wd *world) newID(prefix string) string {
	wd.nextID++
	x := seed(prefix, fmt.Sprint(wd.nextID), wd.started.String())
	y := seed(fmt.Sprint(x))
	return fmt.Sprintf("%08x-%04x-4%03x-a%03x-%012x", uint32(x>>32), uint16(x>>16), uint16(x)&0xfff, uint16(y>>48)&0xfff, y&0xffffffffffff)
}
