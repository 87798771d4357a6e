package main

import (
	"bytes"
	"os"
	"path/filepath"
	"strings"
	"testing"
)

// The files the C++ tests read must be what Go writes now, and nothing else.
func TestFilesAreCurrent(t *testing.T) {
	const update = "run `go run ./cmd/gobfixtures` in testbed/ to write them again"
	dir := filepath.Join("..", "..", "..", "tests", "data", "gob")
	all, err := fixtures()
	if err != nil {
		t.Fatal(err)
	}
	made := map[string]bool{}
	for _, f := range all {
		made[f.name+".bin"] = true
		got, err := os.ReadFile(filepath.Join(dir, f.name+".bin"))
		if err != nil {
			t.Errorf("%v; %s", err, update)
			continue
		}
		if !bytes.Equal(got, f.bytes) {
			t.Errorf("tests/data/gob/%s.bin is not what Go's gob and net/rpc write now; %s", f.name, update)
		}
	}
	entries, err := os.ReadDir(dir)
	if err != nil {
		t.Fatal(err)
	}
	for _, e := range entries {
		if strings.HasSuffix(e.Name(), ".bin") && !made[e.Name()] {
			t.Errorf("tests/data/gob/%s is made by nothing: remove it, or add it to cmd/gobfixtures", e.Name())
		}
	}
}
