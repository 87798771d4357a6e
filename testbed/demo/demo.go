// The demo service of the playground: plausible answers to every Orbalog
// operation, kept in memory for the life of one playground run. Each command
// area scripts its operations in a file of its own.
package demo

import (
	"encoding/json"
	"fmt"
	"hash/fnv"
	"io"
	"net/http"
	"sync"
	"time"

	"cfob/testbed/service"
)

// DateFormat is the form in which the service takes dates.
const DateFormat = "2006-01-02"

// Username is the user the demo service believes it talks to.
const Username = "demo.user@corvane.example"

// world is the demo service's state; every handler holds mu while it reads
// or changes it.
type world struct {
	mu        sync.Mutex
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
	wd := &world{started: time.Now()}
	wd.sessions = sampleSessions(wd)
	wd.profiles = sampleProfiles()
	return wd
}

// Install scripts the answers of all operations on s, starting from the
// sample data and keeping changes in memory only.
func Install(s *service.Server) {
	install(s, newWorld())
}

func install(s *service.Server, wd *world) {
	installEvents(s, wd)
	installDownload(s, wd)
	installSessions(s, wd)
	installProfiles(s, wd)
	installAdmin(s, wd)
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

// dateRange reads a start and end date; false (after answering 400) when
// either is not a date or the range runs backwards.
func dateRange(w http.ResponseWriter, start, end string) (time.Time, time.Time, bool) {
	s, err1 := time.ParseInLocation(DateFormat, start, time.Local)
	e, err2 := time.ParseInLocation(DateFormat, end, time.Local)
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

// today is the local date at midnight.
func today() time.Time {
	y, m, d := time.Now().Date()
	return time.Date(y, m, d, 0, 0, 0, 0, time.Local)
}

func (wd *world) newID(prefix string) string {
	wd.nextID++
	x := seed(prefix, fmt.Sprint(wd.nextID), wd.started.String())
	y := seed(fmt.Sprint(x))
	return fmt.Sprintf("%08x-%04x-4%03x-a%03x-%012x", uint32(x>>32), uint16(x>>16), uint16(x)&0xfff, uint16(y>>48)&0xfff, y&0xffffffffffff)
}
