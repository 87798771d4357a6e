// The playground figure: a repeated "scripts/cf ob --version" when nothing
// needs building, the whole path a newcomer waits for (the script's checks,
// the playground's host, service and proxy, the plugin). Target: at most a
// quarter of a second, well under the half second a person notices.
package main

import (
	"fmt"
	"path/filepath"
	"time"
)

const playgroundTarget = 250 * time.Millisecond

var scriptsCf string // set by -script

func playgroundFigure(b *bed, o options) error {
	// A state of its own, so that a developer's playground stays as it is.
	env := append(hostEnv(), "CFOB_PLAYGROUND_STATE="+filepath.Join(b.dir, "playground-state.json"))
	p := proc{argv: []string{scriptsCf, "ob", "--version"}, env: env, dir: b.dir}
	check := func(s sample) error {
		if err := exitedWith(s, 0); err != nil {
			return fmt.Errorf("%v; stderr %q", err, clip(s.stderr))
		}
		if s.stdout != "cf ob version "+pluginVersion+"\n" {
			return fmt.Errorf("printed %q", s.stdout)
		}
		return nil
	}
	// The first run builds what is out of date; it is not counted.
	if s, err := p.run(); err != nil {
		return err
	} else if err := check(s); err != nil {
		return err
	}
	res, err := alternate(o.runs, []contender{{p: p, check: check}})
	if err != nil {
		return err
	}
	wall := medianWall(res[0])
	printRow(row{name: "scripts/cf ob --version", ours: ms(wall),
		target: fmt.Sprintf("<= %.2f s", playgroundTarget.Seconds()), missed: wall > playgroundTarget})
	return nil
}
