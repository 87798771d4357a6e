// The validation figures: "profile validate" of big profiles (10,000 and
// 100,000 endpoints, about 10 and 100 MB), cf-ob alone: profiles with broken
// members as JSON and as YAML (every broken member must be reported, and
// nothing else), and valid YAML profiles (the JSON form written beside each
// must hold the same document). Wall time (target for 10,000 endpoints:
// under 0.25 s), CPU time, and peak memory against the file (target: at most
// 3 times the file plus 16 MiB).
package main

import (
	"bytes"
	"crypto/sha256"
	"encoding/hex"
	"encoding/json"
	"fmt"
	"os"
	"path/filepath"
	"sort"
	"strings"
	"time"
)

const (
	profileRules     = 200
	validateTarget   = 250 * time.Millisecond
	profileMemFactor = 3
	profileMemSlack  = 16 << 20
)

type profileFile struct {
	name string // also the size in thousands of endpoints: "10k.json"
	data []byte
	want []string // the failure lines, sorted
}

func validateFigure(b *bed, o options) error {
	var files []profileFile
	for _, n := range []int{10_000, 100_000} {
		doc, want := bigProfile(n, profileRules, true)
		stem := fmt.Sprintf("p%dk", n/1000)
		files = append(files, profileFile{stem + ".json", profileJSON(doc), want}, profileFile{stem + ".yaml", profileYAML(doc), want})
	}
	env := append(b.serviceEnv(), "OB_API_VERSION=v2")
	cs := make([]contender, len(files))
	for k, f := range files {
		f := f
		if err := os.WriteFile(filepath.Join(b.dir, f.name), f.data, 0o644); err != nil {
			return err
		}
		// A failed validation writes no JSON file; one left over would hide
		// that it did.
		jsonFile := strings.TrimSuffix(strings.TrimSuffix(f.name, ".yaml"), ".json") + ".json"
		jsonSize := int64(-1)
		for _, g := range files {
			if g.name == jsonFile {
				jsonSize = int64(len(g.data))
			}
		}
		cs[k] = contender{p: measured(b.plugin(o.ours, env, "ob", "profile", "validate", "-f", f.name)), check: func(s sample) error {
			if err := exitedWith(s, 1); err != nil {
				return err
			}
			if s.stdout != "" {
				return fmt.Errorf("printed %q on standard output", clip(s.stdout))
			}
			got := strings.Split(strings.TrimSuffix(s.stderr, "\n"), "\n")
			sort.Strings(got)
			if strings.Join(got, "\n") != strings.Join(f.want, "\n") {
				return fmt.Errorf("reported %d failures, want the %d broken members; first lines: %s", len(got), len(f.want), clip(s.stderr))
			}
			if st, err := os.Stat(filepath.Join(b.dir, jsonFile)); err != nil || st.Size() != jsonSize {
				return fmt.Errorf("%s was written over (%v)", jsonFile, err)
			}
			return nil
		}}
	}
	// Valid profiles, the command's main path: YAML read, checked, and written
	// beside it as JSON, which must hold the same document.
	valid := len(files)
	for _, n := range []int{10_000, 100_000} {
		doc, _ := bigProfile(n, profileRules, false)
		f := profileFile{name: fmt.Sprintf("v%dk.yaml", n/1000), data: profileYAML(doc)}
		files = append(files, f)
		if err := os.WriteFile(filepath.Join(b.dir, f.name), f.data, 0o644); err != nil {
			return err
		}
		want, err := canonicalJSON(profileJSON(doc))
		if err != nil {
			return err
		}
		jsonFile := strings.TrimSuffix(f.name, ".yaml") + ".json"
		out := filepath.Join(b.dir, jsonFile)
		cs = append(cs, contender{p: measured(b.plugin(o.ours, env, "ob", "profile", "validate", "-f", f.name)),
			before: func() { os.Remove(out) },
			check: func(s sample) error {
				if err := exitedWith(s, 0); err != nil {
					return err
				}
				if s.stdout != "OK\nValidation passed to: "+jsonFile+"\n" || s.stderr != "" {
					return fmt.Errorf("printed %q, standard error %q", clip(s.stdout), clip(s.stderr))
				}
				written, err := os.ReadFile(out)
				if err != nil {
					return err
				}
				got, err := canonicalJSON(written)
				if err != nil || got != want {
					return fmt.Errorf("%s does not hold the profile's document (%v)", jsonFile, err)
				}
				return nil
			}})
	}
	res, err := alternate(o.heavyRuns, cs)
	if err != nil {
		return err
	}
	for k, f := range files {
		wall := medianWall(res[k])
		r := row{name: "profile validate " + f.name, ours: ms(wall),
			note: fmt.Sprintf("CPU %s, %d failures reported", ms(medianCPU(res[k])), len(f.want))}
		if k >= valid {
			r.note = fmt.Sprintf("CPU %s, valid: the JSON form written", ms(medianCPU(res[k])))
		}
		if strings.Contains(f.name, "10k.") {
			r.target, r.missed = fmt.Sprintf("< %.2f s", validateTarget.Seconds()), wall >= validateTarget
		}
		printRow(r)
		peak, size := peakRSS(res[k]), int64(len(f.data))
		printRow(row{name: "  peak memory " + f.name, ours: mib(peak), ref: mib(size), ratio: times(float64(peak) / float64(size)),
			target: "<= 3x + 16 MiB", missed: peak > profileMemFactor*size+profileMemSlack,
			note: "reference: the size of the file"})
	}
	return nil
}

// canonicalJSON is a digest of the document a JSON text holds, whatever its
// layout and member order, so that two texts can be compared without
// keeping either.
func canonicalJSON(text []byte) (string, error) {
	var doc interface{}
	if err := json.Unmarshal(text, &doc); err != nil {
		return "", err
	}
	again, err := json.Marshal(doc) // maps in key order
	if err != nil {
		return "", err
	}
	sum := sha256.Sum256(again)
	return hex.EncodeToString(sum[:]), nil
}

// anchorsProfile is a profile whose "cadf_rules" is `depth` sequences nested
// inside each other, each with an anchor and none aliased, around `items`
// plain scalars: &x399 [&x398 [ ... [a,a,...] ]]. The reader must share
// what the anchors name instead of copying it.
func anchorsProfile(depth, items int) []byte {
	var b strings.Builder
	b.WriteString("cadf_rules: ")
	for i := depth - 1; i >= 0; i-- {
		fmt.Fprintf(&b, "&x%d [", i)
	}
	b.WriteString(strings.TrimSuffix(strings.Repeat("a,", items), ","))
	b.WriteString(strings.Repeat("]", depth))
	b.WriteString("\n")
	return []byte(b.String())
}

// The anchors figure: the profile of 400 nested anchors around 200,000 items,
// and a deeper one (the deepest nesting the reader takes) around 100,000.
// Both are read and refused on their first rule, which must be a mapping.
// Target: peak memory at most max(64 MiB, 8 times the file).
func anchorsFigure(b *bed, o options) error {
	shapes := []struct {
		name         string
		depth, items int
	}{{"anchors 400", 400, 200_000}, {"anchors 497 deep", 497, 100_000}}
	env := append(b.serviceEnv(), "OB_API_VERSION=v2")
	cs := make([]contender, len(shapes))
	sizes := make([]int64, len(shapes))
	for k, s := range shapes {
		data := anchorsProfile(s.depth, s.items)
		sizes[k] = int64(len(data))
		name := fmt.Sprintf("anchors%d.yaml", k)
		if err := os.WriteFile(filepath.Join(b.dir, name), data, 0o644); err != nil {
			return err
		}
		cs[k] = contender{p: measured(b.plugin(o.ours, env, "ob", "profile", "validate", "-f", name)), check: func(s sample) error {
			if err := exitedWith(s, 1); err != nil {
				return err
			}
			if want := `"cadf_rules[0]" must be a mapping, not a sequence`; !strings.Contains(s.stderr, want) {
				return fmt.Errorf("printed %q, want an error saying %s", clip(s.stderr), want)
			}
			return nil
		}}
	}
	res, err := alternate(o.heavyRuns, cs)
	if err != nil {
		return err
	}
	for k, s := range shapes {
		peak, size := peakRSS(res[k]), sizes[k]
		limit := int64(64 << 20)
		if 8*size > limit {
			limit = 8 * size
		}
		printRow(row{name: "profile " + s.name, ours: mib(peak), ref: mib(size), ratio: times(float64(peak) / float64(size)),
			target: "<= max(64 MiB, 8x)", missed: peak > limit,
			note: fmt.Sprintf("peak memory against the file; wall %s, CPU %s", ms(medianWall(res[k])), ms(medianCPU(res[k])))})
	}
	return nil
}

// The flow-list figure: a YAML profile whose "cadf_rules" is one flow list of
// one-letter items, [a,a,...], 5,000,000 of them (10 MB) and 50,000,000
// (100 MB): the reader's cost for each node, with next to no text. Both are
// read whole and refused on their first rule, which must be a mapping.
// Target: peak memory at most 3 times the file plus 16 MiB.
func flowListFigure(b *bed, o options) error {
	shapes := []struct {
		name  string
		items int
	}{{"flow list 5M", 5_000_000}, {"flow list 50M", 50_000_000}}
	env := append(b.serviceEnv(), "OB_API_VERSION=v2")
	cs := make([]contender, len(shapes))
	sizes := make([]int64, len(shapes))
	for k, s := range shapes {
		data := flowListProfile(s.items)
		sizes[k] = int64(len(data))
		name := fmt.Sprintf("flow%d.yaml", k)
		if err := os.WriteFile(filepath.Join(b.dir, name), data, 0o644); err != nil {
			return err
		}
		cs[k] = contender{p: measured(b.plugin(o.ours, env, "ob", "profile", "validate", "-f", name)), check: func(s sample) error {
			if err := exitedWith(s, 1); err != nil {
				return err
			}
			if want := `"cadf_rules[0]" must be a mapping, not "a"`; !strings.Contains(s.stderr, want) {
				return fmt.Errorf("printed %q, want an error saying %s", clip(s.stderr), want)
			}
			return nil
		}}
	}
	res, err := alternate(o.heavyRuns, cs)
	if err != nil {
		return err
	}
	for k, s := range shapes {
		peak, size := peakRSS(res[k]), sizes[k]
		printRow(row{name: "profile " + s.name, ours: mib(peak), ref: mib(size), ratio: times(float64(peak) / float64(size)),
			target: "<= 3x + 16 MiB", missed: peak > profileMemFactor*size+profileMemSlack,
			note: fmt.Sprintf("peak memory against the file; wall %s, CPU %s", ms(medianWall(res[k])), ms(medianCPU(res[k])))})
	}
	return nil
}

// flowListProfile is "cadf_rules: [a,a,...]" with `items` items.
func flowListProfile(items int) []byte {
	var b bytes.Buffer
	b.Grow(2*items + 16)
	b.WriteString("cadf_rules: [")
	for i := 0; i < items; i++ {
		if i > 0 {
			b.WriteByte(',')
		}
		b.WriteByte('a')
	}
	b.WriteString("]\n")
	return b.Bytes()
}
