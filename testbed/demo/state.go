// The playground's state between commands: the world as a JSON file, read
// when a command starts and written when it ends, so that a session created
// by one command can be shown, downloaded and deleted by the next ones.
package demo

import (
	"encoding/json"
	"errors"
	"fmt"
	"io/fs"
	"os"
	"path/filepath"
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
}

// Saved is a demo service whose state lives in a file.
type Saved struct {
	path string
	wd   *world
}

// InstallSaved scripts the answers of all operations on s, starting from the
// state in the file at path, or from the sample data when there is no file.
// A file that cannot be read is reported and replaced at the next Save.
func InstallSaved(s *service.Server, path string) (*Saved, error) {
	wd, err := loadWorld(path)
	if err != nil {
		wd = newWorld()
	}
	install(s, wd)
	return &Saved{path: path, wd: wd}, err
}

func loadWorld(path string) (*world, error) {
	data, err := os.ReadFile(path)
	if errors.Is(err, fs.ErrNotExist) {
		return newWorld(), nil
	}
	if err != nil {
		return nil, err
	}
	var sw savedWorld
	if err := json.Unmarshal(data, &sw); err != nil {
		return nil, fmt.Errorf("%s: %v; starting afresh", path, err)
	}
	if sw.Version != stateVersion {
		return nil, fmt.Errorf("%s: version %d, not %d; starting afresh", path, sw.Version, stateVersion)
	}
	return &world{
		started: sw.Started, nextID: sw.NextID, sessions: sw.Sessions,
		retention: sw.Retention, profiles: sw.Profiles, tokens: sw.Tokens,
	}, nil
}

// Save writes the state: to a file beside it first, then renamed over it,
// so that an interrupted save leaves the previous state whole.
func (sv *Saved) Save() error {
	sv.wd.mu.Lock()
	sw := savedWorld{
		Version: stateVersion, Started: sv.wd.started, NextID: sv.wd.nextID,
		Sessions: sv.wd.sessions, Retention: sv.wd.retention, Profiles: sv.wd.profiles, Tokens: sv.wd.tokens,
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
