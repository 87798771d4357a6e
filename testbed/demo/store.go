// Where the demo service keeps its world between requests: in memory for one
// run, or in a JSON file that the playground commands of every terminal
// share. Each request takes the file's lock, reads the world, changes it,
// writes it back if it changed and releases the lock: a few milliseconds,
// so that a command never waits for another one to end (a download streams
// after the lock is released).
package demo

import (
	"bytes"
	"encoding/json"
	"errors"
	"fmt"
	"io"
	"io/fs"
	"net/http"
	"os"
	"path/filepath"
	"sync"
	"syscall"
	"time"

	"cfob/testbed/service"
)

// store gives one request at a time the world to look at or change.
type store interface {
	// with runs f on the world; what f changed is kept.
	with(f func(wd *world)) error
}

// memoryStore is a world for the life of one process.
type memoryStore struct {
	mu sync.Mutex
	wd *world
}

func (m *memoryStore) with(f func(wd *world)) error {
	m.mu.Lock()
	defer m.mu.Unlock()
	f(m.wd)
	return nil
}

// stateVersion changes when the form or the meaning of the file does; a
// file of another version is set aside and the playground starts afresh.
// Version 2: the service's days are UTC days, a session holds the events
// logged until it was opened, and sessions are not capped.
const stateVersion = 2

type savedWorld struct {
	Version   int                          `json:"version"`
	Started   time.Time                    `json:"started"`
	NextID    int                          `json:"next_id"`
	Sessions  []*session                   `json:"sessions"`
	Retention map[string]int64             `json:"retention,omitempty"`
	Profiles  []*profile                   `json:"profiles"`
	Tokens    map[string][]token           `json:"tokens,omitempty"`
	Deleted   map[string][]string          `json:"deleted,omitempty"` // space ID -> dates
	Holds     map[string]map[string]string `json:"holds,omitempty"`   // session ID -> session.holds
}

// maxStateSize is the largest state file read; the demo's own states are
// a few kilobytes.
const maxStateSize = 64 << 20

// Saved is a demo service whose world lives in a file. The file's path is
// resolved once: a symbolic link is followed (and stays a link, since the
// file it names is the one written), and every spelling of the path takes
// the same lock, the file "<resolved path>.lock".
type Saved struct {
	path  string    // the state file, every link followed
	notes io.Writer // where a state that cannot be used is reported

	mu   sync.Mutex // one request of this process at a time holds the file lock
	lock *os.File
}

// tempMark is in the name of a file that a save writes before renaming it
// over the state; one left behind by a killed playground is removed at the
// next start.
const tempMark = ".saving-"

// InstallSaved scripts the answers of all operations on s from the state
// in the file at path, starting from the sample data when there is no file.
// A file that cannot be used (unreadable, of another version, larger than
// 64 MiB) is kept beside it under a name of its own (<path>.bad, then
// <path>.bad.2, ...) and replaced by the sample data; the error says so.
func InstallSaved(s *service.Server, path string, notes io.Writer) (*Saved, error) {
	sv, err := openSaved(path, notes)
	if err != nil {
		return nil, err
	}
	// At the start, under the lock: the leftovers of a killed save go, and
	// the state is made (or set aside) before the first request.
	var kept error
	err = sv.locked(func() error {
		leftovers, _ := filepath.Glob(sv.path + tempMark + "*")
		for _, name := range leftovers {
			os.Remove(name)
		}
		data, wd, err := sv.load()
		if err != nil {
			kept, data = err, nil
		}
		return sv.saveIfChanged(data, wd)
	})
	if err != nil {
		sv.Close()
		return nil, err
	}
	install(s, sv)
	return sv, kept
}

// Reset removes the state at path under its lock, so that the next request
// of any playground starts from the sample data. A command that runs at the
// time keeps what it has already sent, but changes nothing any more.
func Reset(path string) error {
	sv, err := openSaved(path, io.Discard)
	if err != nil {
		return err
	}
	defer sv.Close()
	return sv.locked(func() error {
		if err := os.Remove(sv.path); err != nil && !errors.Is(err, fs.ErrNotExist) {
			return err
		}
		return nil
	})
}

func openSaved(path string, notes io.Writer) (*Saved, error) {
	real, err := resolve(path)
	if err != nil {
		return nil, err
	}
	lock, err := os.OpenFile(real+".lock", os.O_RDWR|os.O_CREATE, 0o644)
	if err != nil {
		return nil, err
	}
	return &Saved{path: real, notes: notes, lock: lock}, nil
}

// resolve is the file that path names: absolute, its folder (made when
// missing) with every link followed, and a link in its last component
// followed to where it points, also when that file does not exist yet.
func resolve(path string) (string, error) {
	name, err := filepath.Abs(path)
	if err != nil {
		return "", err
	}
	for links := 0; links < 40; links++ {
		if err := os.MkdirAll(filepath.Dir(name), 0o755); err != nil {
			return "", err
		}
		dir, err := filepath.EvalSymlinks(filepath.Dir(name))
		if err != nil {
			return "", err
		}
		name = filepath.Join(dir, filepath.Base(name))
		target, err := os.Readlink(name)
		if err != nil {
			return name, nil // not a link, or no file yet
		}
		if !filepath.IsAbs(target) {
			target = filepath.Join(dir, target)
		}
		name = target
	}
	return "", fmt.Errorf("%s: too many levels of symbolic links", path)
}

// Close releases the lock file; the state stays.
func (sv *Saved) Close() {
	if sv != nil && sv.lock != nil {
		sv.lock.Close()
	}
}

// locked runs f holding the state's lock, against this process's other
// requests and every other playground.
func (sv *Saved) locked(f func() error) error {
	sv.mu.Lock()
	defer sv.mu.Unlock()
	fd := int(sv.lock.Fd())
	for {
		err := syscall.Flock(fd, syscall.LOCK_EX)
		if err == nil {
			break
		}
		if !errors.Is(err, syscall.EINTR) {
			return err
		}
	}
	defer syscall.Flock(fd, syscall.LOCK_UN)
	return f()
}

func (sv *Saved) with(f func(wd *world)) error {
	return sv.locked(func() error {
		data, wd, err := sv.load()
		if err != nil {
			fmt.Fprintln(sv.notes, "playground:", err)
			data = nil
		}
		f(wd)
		return sv.saveIfChanged(data, wd)
	})
}

// load reads the state: its bytes and its world; no file is the sample
// data (and no bytes). A file that cannot be used is set aside, the error
// says where, and the world is the sample data.
func (sv *Saved) load() ([]byte, *world, error) {
	data, err := readState(sv.path)
	if errors.Is(err, fs.ErrNotExist) {
		return nil, newWorld(), nil
	}
	var wd *world
	if err == nil {
		wd, err = decodeWorld(data)
		if err == nil {
			return data, wd, nil
		}
		err = fmt.Errorf("%s: %v", sv.path, err)
	}
	if bad, moved := setAside(sv.path); moved == nil {
		err = fmt.Errorf("%v; kept as %s, starting afresh", err, bad)
	} else {
		err = fmt.Errorf("%v; starting afresh", err)
	}
	return nil, newWorld(), err
}

func readState(path string) ([]byte, error) {
	f, err := os.Open(path)
	if err != nil {
		return nil, err
	}
	defer f.Close()
	if info, err := f.Stat(); err != nil {
		return nil, err
	} else if !info.Mode().IsRegular() || info.Size() > maxStateSize {
		return nil, fmt.Errorf("%s: not a regular file of at most 64 MiB", path)
	}
	data, err := io.ReadAll(io.LimitReader(f, maxStateSize+1))
	if err != nil {
		return nil, err
	}
	if len(data) > maxStateSize {
		return nil, fmt.Errorf("%s: larger than 64 MiB", path)
	}
	return data, nil
}

// setAside renames an unusable state to the first free name of <path>.bad,
// <path>.bad.2, ..., so that no earlier one is lost. It runs under the lock,
// so no other playground takes the same name meanwhile.
func setAside(path string) (string, error) {
	for n := 1; n < 1000; n++ {
		name := path + ".bad"
		if n > 1 {
			name = fmt.Sprintf("%s.bad.%d", path, n)
		}
		if _, err := os.Lstat(name); errors.Is(err, fs.ErrNotExist) {
			return name, os.Rename(path, name)
		}
	}
	return "", fmt.Errorf("%s: too many unusable states kept beside it", path)
}

func decodeWorld(data []byte) (*world, error) {
	var sw savedWorld
	if err := json.Unmarshal(data, &sw); err != nil {
		return nil, err
	}
	if sw.Version != stateVersion {
		return nil, fmt.Errorf("version %d, not %d", sw.Version, stateVersion)
	}
	// A state edited by hand may hold nulls where records belong: dropped.
	sessions := sw.Sessions[:0]
	for _, se := range sw.Sessions {
		if se != nil {
			sessions = append(sessions, se)
		}
	}
	profiles := sw.Profiles[:0]
	for _, pr := range sw.Profiles {
		if pr != nil {
			profiles = append(profiles, pr)
		}
	}
	wd := &world{
		started: sw.Started, nextID: sw.NextID, sessions: sessions,
		retention: sw.Retention, profiles: profiles, tokens: sw.Tokens,
		deleted: deletedSets(sw.Deleted),
	}
	for _, se := range sessions {
		if holds, ok := sw.Holds[se.ID]; ok {
			// Its count and size were saved with it.
			se.holds = holds
		} else {
			// Written by hand without the days it holds: those it would
			// hold now.
			wd.count(se)
		}
	}
	return wd, nil
}

func encodeWorld(wd *world) ([]byte, error) {
	sw := savedWorld{
		Version: stateVersion, Started: wd.started, NextID: wd.nextID,
		Sessions: wd.sessions, Retention: wd.retention, Profiles: wd.profiles, Tokens: wd.tokens,
		Deleted: wd.deletedLists(), Holds: map[string]map[string]string{},
	}
	for _, se := range wd.sessions {
		sw.Holds[se.ID] = se.holds
	}
	data, err := json.MarshalIndent(&sw, "", "  ")
	return append(data, '\n'), err
}

// saveIfChanged writes the world unless it is the state read (old), to a
// file beside the state first, then renamed over it, so that an interrupted
// save leaves the previous state whole.
func (sv *Saved) saveIfChanged(old []byte, wd *world) error {
	data, err := encodeWorld(wd)
	if err != nil {
		return err
	}
	if old != nil && bytes.Equal(data, old) {
		return nil
	}
	dir, base := filepath.Split(sv.path)
	tmp, err := os.CreateTemp(dir, base+tempMark+"*")
	if err != nil {
		return err
	}
	defer os.Remove(tmp.Name())
	if _, err := tmp.Write(data); err != nil {
		tmp.Close()
		return err
	}
	if err := tmp.Close(); err != nil {
		return err
	}
	return os.Rename(tmp.Name(), sv.path)
}

// answer holds what a handler wrote while the world was locked, to be sent
// once the lock is released: a client that reads slowly holds up nobody.
type answer struct {
	header http.Header
	status int
	body   bytes.Buffer
}

func (a *answer) Header() http.Header { return a.header }
func (a *answer) WriteHeader(status int) {
	if a.status == 0 {
		a.status = status
	}
}
func (a *answer) Write(b []byte) (int, error) {
	a.WriteHeader(http.StatusOK)
	return a.body.Write(b)
}

func (a *answer) send(w http.ResponseWriter) {
	for k, v := range a.header {
		w.Header()[k] = v
	}
	if a.status == 0 {
		a.status = http.StatusOK
	}
	w.WriteHeader(a.status)
	w.Write(a.body.Bytes())
}

// serve answers a request from the world, the answer sent after the lock is
// released. The service has read the request's body before.
func serve(st store, h func(wd *world, w http.ResponseWriter, r *http.Request)) http.HandlerFunc {
	return guard(func(w http.ResponseWriter, r *http.Request) {
		var a *answer
		err := st.with(func(wd *world) {
			a = &answer{header: http.Header{}}
			h(wd, a, r)
		})
		if err != nil {
			fail(w, http.StatusInternalServerError, "the playground's state: %v", err)
			return
		}
		a.send(w)
	})
}
