// The validation figure: "profile validate" of a big profile (10,000
// endpoints, about 10 MB) as JSON and as YAML, cf-ob alone: wall time
// (target: well under a second, taken as at most half of one), CPU time and
// peak memory. Every broken member must be reported, and nothing else.
package main

import (
	"fmt"
	"os"
	"path/filepath"
	"sort"
	"strings"
	"time"
)

const (
	profileEndpoints = 10_000
	profileRules     = 200
	validateTarget   = 500 * time.Millisecond
)

func validateFigure(b *bed, o options) error {
	doc, want := bigProfile(profileEndpoints, profileRules)
	files := []struct {
		name string
		data []byte
	}{{"big.json", profileJSON(doc)}, {"big.yaml", profileYAML(doc)}}
	env := append(b.serviceEnv(), "OB_API_VERSION=v2")
	cs := make([]contender, len(files))
	for k, f := range files {
		f := f
		if err := os.WriteFile(filepath.Join(b.dir, f.name), f.data, 0o644); err != nil {
			return err
		}
		// A failed validation writes no JSON file; one left over would hide
		// that it did.
		jsonOut := filepath.Join(b.dir, "big.json")
		cs[k] = contender{p: measured(b.plugin(o.ours, env, "ob", "profile", "validate", "-f", f.name)), check: func(s sample) error {
			if err := exitedWith(s, 1); err != nil {
				return err
			}
			if s.stdout != "" {
				return fmt.Errorf("printed %q on standard output", clip(s.stdout))
			}
			got := strings.Split(strings.TrimSuffix(s.stderr, "\n"), "\n")
			sort.Strings(got)
			if strings.Join(got, "\n") != strings.Join(want, "\n") {
				return fmt.Errorf("reported %d failures, want the %d broken members; first lines: %s", len(got), len(want), clip(s.stderr))
			}
			if f.name == "big.yaml" {
				if st, err := os.Stat(jsonOut); err != nil || st.Size() != int64(len(files[0].data)) {
					return fmt.Errorf("big.json was written over (%v)", err)
				}
			}
			return nil
		}}
	}
	res, err := alternate(o.heavyRuns, cs)
	if err != nil {
		return err
	}
	for k, f := range files {
		wall := medianWall(res[k])
		printRow(row{name: "profile validate " + f.name, ours: ms(wall),
			target: fmt.Sprintf("<= %.1f s", validateTarget.Seconds()), missed: wall > validateTarget,
			note: fmt.Sprintf("CPU %s, peak memory %s, file %s, %d failures reported",
				ms(medianCPU(res[k])), mib(peakRSS(res[k])), mib(int64(len(f.data))), len(want))})
	}
	return nil
}
