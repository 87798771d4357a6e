// Demo answers of the event operations: per-day status, deletion and the
// retention period per space.
package demo

import (
	"net/http"
	"sort"
	"time"

	"cfob/testbed/service"
)

// targetSpace is the space the playground's host targets; otherSpaces are
// the account's other spaces.
const targetSpace = "space-guid-1"

var otherSpaces = []string{"b7e1c0d2-5a44-4f0e-9c3b-8d2f6a1e7c55", "e0f4a9b3-1c27-4d6b-a8e5-3f9c0b2d4e17"}

const (
	maxRangeDays = 92
	maxRetention = 3650 // days
)

func installEvents(s *service.Server, st store) {
	s.Handle("GET", "/v3/events", serve(st, (*world).eventsStatus))
	s.Handle("DELETE", "/v3/events", serve(st, (*world).eventsDelete))
	s.Handle("GET", "/v3/events/retention", serve(st, (*world).retentionGet))
	s.Handle("PUT", "/v3/events/retention", serve(st, (*world).retentionSet))
}

// loggedOn is the number of events one space logged on one day, before
// retention or deletion took any: a few thousand, a quarter of that at
// weekends.
func loggedOn(space string, day time.Time) int64 {
	n := int64(2000 + seed(space, day.Format(DateFormat))%6000)
	if wd := day.Weekday(); wd == time.Saturday || wd == time.Sunday {
		n /= 4
	}
	return n
}

// dayLength is the length of every day of the service: days of UTC.
const dayLength = 24 * time.Hour

// eventAt is the time of event j of the n a space logs on a day: spread
// evenly over the day, the first at midnight.
func eventAt(day time.Time, j, n int64) time.Time {
	// At most a day of nanoseconds times a few thousand: far from overflowing.
	return day.Add(time.Duration(int64(dayLength) * j / n))
}

// loggedBy is the number of events a space logged on a day until the
// instant at: all of them once the day is over, none before it began.
func loggedBy(space string, day, at time.Time) int64 {
	n := loggedOn(space, day)
	switch {
	case at.Before(day):
		return 0
	case !at.Before(day.Add(dayLength)):
		return n
	}
	j := int64(at.Sub(day)) * n / int64(dayLength)
	for j+1 < n && !eventAt(day, j+1, n).After(at) {
		j++
	}
	return j + 1
}

// keeps tells whether the service still has the events of one space on one
// day: not beyond the retention period, not deleted (and not in the future).
func (wd *world) keeps(space string, day time.Time) bool {
	age := int64(today().Sub(day) / dayLength)
	return !day.After(today()) && age < wd.retentionOf(space) && !wd.deleted[space][day.Format(DateFormat)]
}

// eventsOn is the number of events the service holds of one space on one
// day now: those logged until now, of a day it keeps.
func (wd *world) eventsOn(space string, day time.Time) int64 {
	if !wd.keeps(space, day) {
		return 0
	}
	return loggedBy(space, day, clock())
}

func (wd *world) spacesFor(r *http.Request, account bool) []string {
	if account {
		return append([]string{spaceOf(r)}, otherSpaces...)
	}
	return []string{spaceOf(r)}
}

func (wd *world) retentionOf(space string) int64 {
	if wd.retention == nil {
		wd.retention = map[string]int64{targetSpace: 30, otherSpaces[0]: 90, otherSpaces[1]: 365}
	}
	if d, ok := wd.retention[space]; ok {
		return d
	}
	return 30
}

func (wd *world) eventsStatus(w http.ResponseWriter, r *http.Request) {
	var q struct {
		Start, End     string
		AtAccountLevel bool
	}
	if !decodeBody(w, r, &q) {
		return
	}
	start, end, ok := limitedRange(w, q.Start, q.End)
	if !ok {
		return
	}
	type entry struct {
		Date       string
		Count      int64
		Size       int64
		Searchable string
	}
	list := []entry{}
	for day := start; !day.After(end); day = day.AddDate(0, 0, 1) {
		// The size is that of a download of this day alone, so that a
		// one-day session is as large as its row here.
		var count, size int64
		for _, sp := range wd.spacesFor(r, q.AtAccountLevel) {
			if c := wd.eventsOn(sp, day); c > 0 {
				count += c
				size += linesSize(sp, day, c)
			}
		}
		if count > 0 {
			size += listFrameSize
		}
		searchable := "false"
		if age := today().Sub(day) / dayLength; age >= 0 && age < 7 {
			searchable = "true"
		}
		list = append(list, entry{day.Format(DateFormat), count, size, searchable})
	}
	writeJSON(w, http.StatusOK, map[string]interface{}{"LogStatus": list})
}

func (wd *world) eventsDelete(w http.ResponseWriter, r *http.Request) {
	var q struct{ Start, End string }
	if !decodeBody(w, r, &q) {
		return
	}
	start, end, ok := dateRange(w, q.Start, q.End)
	if !ok {
		return
	}
	space := spaceOf(r)
	var n int64
	for day := start; !day.After(end); day = day.AddDate(0, 0, 1) {
		if c := wd.eventsOn(space, day); c > 0 {
			n += c
			wd.deleteDay(space, day)
		}
	}
	if n == 0 {
		writeText(w, http.StatusOK, "No logs found between "+q.Start+" and "+q.End)
		return
	}
	writeJSON(w, http.StatusOK, map[string]interface{}{
		"space": space, "start": q.Start, "end": q.End, "deleted": n, "status": "completed",
	})
}

// deleteDay records that the events of a space on a day are gone; days
// beyond the longest retention are forgotten, they hold nothing anyway.
func (wd *world) deleteDay(space string, day time.Time) {
	if wd.deleted == nil {
		wd.deleted = map[string]map[string]bool{}
	}
	days := wd.deleted[space]
	if days == nil {
		days = map[string]bool{}
		wd.deleted[space] = days
	}
	days[day.Format(DateFormat)] = true
	oldest := today().AddDate(0, 0, -maxRetention).Format(DateFormat)
	for d := range days {
		if d < oldest {
			delete(days, d)
		}
	}
}

// deletedLists and deletedSets turn the deleted days into the state file's
// form (sorted lists, so that the file does not change without a reason)
// and back.
func (wd *world) deletedLists() map[string][]string {
	if len(wd.deleted) == 0 {
		return nil
	}
	lists := map[string][]string{}
	for sp, days := range wd.deleted {
		for d := range days {
			lists[sp] = append(lists[sp], d)
		}
		sort.Strings(lists[sp])
	}
	return lists
}

func deletedSets(lists map[string][]string) map[string]map[string]bool {
	sets := map[string]map[string]bool{}
	for sp, days := range lists {
		sets[sp] = map[string]bool{}
		for _, d := range days {
			sets[sp][d] = true
		}
	}
	return sets
}

type retentionQuery struct {
	AtAccountLevel bool
	Retention      *int64
}

func (wd *world) retentionTable(w http.ResponseWriter, r *http.Request, account bool) {
	type entry struct {
		SpaceId   string
		Retention int64 `json:"retention"`
	}
	list := []entry{}
	for _, sp := range wd.spacesFor(r, account) {
		list = append(list, entry{sp, wd.retentionOf(sp)})
	}
	writeJSON(w, http.StatusOK, map[string]interface{}{"LogStatus": list})
}

func (wd *world) retentionGet(w http.ResponseWriter, r *http.Request) {
	var q retentionQuery
	if !decodeBody(w, r, &q) {
		return
	}
	wd.retentionTable(w, r, q.AtAccountLevel)
}

func (wd *world) retentionSet(w http.ResponseWriter, r *http.Request) {
	var q retentionQuery
	if !decodeBody(w, r, &q) {
		return
	}
	if q.Retention == nil {
		fail(w, http.StatusBadRequest, "Retention is missing")
		return
	}
	if *q.Retention < 1 || *q.Retention > maxRetention {
		fail(w, http.StatusBadRequest, "retention must be between 1 and %d days", maxRetention)
		return
	}
	for _, sp := range wd.spacesFor(r, q.AtAccountLevel) {
		wd.retentionOf(sp)
		wd.retention[sp] = *q.Retention
	}
	wd.retentionTable(w, r, q.AtAccountLevel)
}
