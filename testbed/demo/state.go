// The playground's state between commands: the world as a JSON file, read
// when a command starts and written when it ends, under a lock held in
// between, so that a session created by one command can be shown,
// downloaded and deleted by the next ones, in any terminal.
package demo

import (
	"encoding/json"
	"errors"
	"fmt"
	"io"
	"io/fs"
	"os"
	"path/filepath"
	"syscall"
	"time"

	"cfob/testbed/service"
)

// stateVersion changes when the form of the file does; a file of another
// version is set aside and the playground starts afresh.
const stateVersion = 1

type savedWorld struct {
	Version   int                `json:"version"`
	Started   time.Time          `json:"started"`
	NextID    int                `json:"next_id"`
	Sessions  []*session         `json:"sessions"`
	Retention map[string]int64   `json:"retention,omitempty"`
	Profiles  []*profile         `json:"profiles"`
	Tokens    map[string][]token `json:"tokens,omitempty"`
	// Added later; a file without them is read as one where nothing was
	// deleted and whose sessions hold what their ranges hold now.
	Deleted map[string][]string          `json:"deleted,omitempty"` // space ID -> dates
	Holds   map[string]map[string]string `json:"holds,omitempty"`   // session ID -> session.holds
}

// maxStateSize is the largest state file read; the demo's own states are
// a few kilobytes.
const maxStateSize = 64 << 20

// Saved is a demo service whose state lives in a file. It holds the file's
// lock from InstallSaved to Close, so that commands run at the same time in
// several terminals take turns: none loses another's change, and no id is
// handed out twice.
type Saved struct {
	path string
	wd   *world
	lock *os.File
}

// InstallSaved takes the state's lock (waiting, with a note on notes, while
// another command holds it), then scripts the answers of all operations on
// s, starting from the state in the file at path, or from the sample data
// when there is no file. A file that cannot be used (unreadable, of another
// version, larger than 64 MiB) is kept beside it as <path>.bad, reported,
// and replaced at the next Save.
func InstallSaved(s *service.Server, path string, notes io.Writer) (*Saved, error) {
	if err := os.MkdirAll(filepath.Dir(path), 0o755); err != nil {
		return nil, err
	}
	lock, err := os.OpenFile(path+".lock", os.O_RDWR|os.O_CREATE, 0o644)
	if err != nil {
		return nil, err
	}
	if err := syscall.Flock(int(lock.Fd()), syscall.LOCK_EX|syscall.LOCK_NB); err != nil {
		fmt.Fprintln(notes, "playground: waiting for the playground command of another terminal to end")
		if err := syscall.Flock(int(lock.Fd()), syscall.LOCK_EX); err != nil {
			lock.Close()
			return nil, err
		}
	}
	wd, err := loadWorld(path)
	if err != nil {
		wd = newWorld()
		if moved := os.Rename(path, path+".bad"); moved == nil {
			err = fmt.Errorf("%v; kept as %s.bad, starting afresh", err, path)
		} else {
			err = fmt.Errorf("%v; starting afresh", err)
		}
	}
	install(s, wd)
	return &Saved{path: path, wd: wd, lock: lock}, err
}

func loadWorld(path string) (*world, error) {
	f, err := os.Open(path)
	if errors.Is(err, fs.ErrNotExist) {
		return newWorld(), nil
	}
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
	var sw savedWorld
	if err := json.Unmarshal(data, &sw); err != nil {
		return nil, fmt.Errorf("%s: %v", path, err)
	}
	if sw.Version != stateVersion {
		return nil, fmt.Errorf("%s: version %d, not %d", path, sw.Version, stateVersion)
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
			se.holds = holds
			se.Events = se.heldEvents()
		} else {
			wd.count(se)
		}
	}
	return wd, nil
}

// Close releases the state's lock; the next command may start.
func (sv *Saved) Close() {
	if sv != nil && sv.lock != nil {
		sv.lock.Close()
	}
}

// Save writes the state: to a file beside it first, then renamed over it,
// so that an interrupted save leaves the previous state whole.
func (sv *Saved) Save() error {
	sv.wd.mu.Lock()
	sw := savedWorld{
		Version: stateVersion, Started: sv.wd.started, NextID: sv.wd.nextID,
		Sessions: sv.wd.sessions, Retention: sv.wd.retention, Profiles: sv.wd.profiles, Tokens: sv.wd.tokens,
		Deleted: sv.wd.deletedLists(), Holds: map[string]map[string]string{},
	}
	for _, se := range sv.wd.sessions {
		sw.Holds[se.ID] = se.holds
	}
	data, err := json.MarshalIndent(&sw, "", "  ")
	sv.wd.mu.Unlock()
	if err != nil {
		return err
	}
	if err := os.MkdirAll(filepath.Dir(sv.path), 0o755); err != nil {
		return err
	}
	tmp, err := os.CreateTemp(filepath.Dir(sv.path), filepath.Base(sv.path)+".*")
	if err != nil {
		return err
	}
	defer os.Remove(tmp.Name())
	if _, err := tmp.Write(append(data, '\n')); err != nil {
		tmp.Close()
		return err
	}
	if err := tmp.Close(); err != nil {
		return err
	}
	return os.Rename(tmp.Name(), sv.path)
}
