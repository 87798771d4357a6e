// Start-up figures: "cf ob --version" and the metadata request, cf-ob against
// the Go reference plugin. The development build links the system's shared
// libcurl, which loads some thirty libraries at every start; what users get
// is the static release binary, whose start-up is held to its target in
// release.go. These lines show the development build's cost without one.
package main

import "fmt"

// startupTarget is no target: the figures are for information.
const startupTarget = 0

// compareStartup times ours and the reference with the same words and prints
// the line.
func compareStartup(b *bed, o options, name string, env []string, check func(sample) error, words ...string) error {
	cs := []contender{{p: b.plugin(o.ours, env, words...), check: check}, {p: b.plugin(o.ref, env, words...), check: check}}
	res, err := alternate(o.runs, cs)
	if err != nil {
		return err
	}
	return printComparison(name, res, startupTarget)
}

func printComparison(name string, res [][]sample, target float64) error {
	a, r := medianWall(res[0]), medianWall(res[1])
	ratio := float64(a) / float64(r)
	if target <= 0 {
		printRow(row{name: name, ours: ms(a), ref: ms(r), ratio: times(ratio), note: "development build, shared libcurl"})
		return nil
	}
	printRow(row{name: name, ours: ms(a), ref: ms(r), ratio: times(ratio),
		target: fmt.Sprintf("<= %.2fx", target), missed: ratio > target})
	return nil
}

func versionFigure(b *bed, o options) error {
	check := func(s sample) error {
		if err := exitedWith(s, 0); err != nil {
			return err
		}
		if s.stdout != "cf ob version "+pluginVersion+"\n" {
			return fmt.Errorf("printed %q", s.stdout)
		}
		return nil
	}
	return compareStartup(b, o, "cf ob --version", hostEnv(), check, "ob", "--version")
}

func metadataFigure(b *bed, o options) error {
	sent := metadataCalls(b)
	check := func(s sample) error {
		if err := exitedWith(s, 0); err != nil {
			return err
		}
		now := metadataCalls(b)
		md, _ := b.host.Metadata()
		if now != sent+1 || md.Name != "Corvane-Orbalog" {
			return fmt.Errorf("the host got no metadata")
		}
		sent = now
		return nil
	}
	return compareStartup(b, o, "SendMetadata", hostEnv(), check, "SendMetadata")
}

func metadataCalls(b *bed) int {
	n := 0
	for _, c := range b.host.Calls() {
		if c == "CliRpcCmd.SetPluginMetadata" {
			n++
		}
	}
	return n
}
