// Peak memory and time of a child as the small measure program reports them
// (see testbed/cmd/measure for why the driver does not start such children itself).
package main

// measureTool is the path of the measure program, set from -measure.
var measureTool string

// measured turns p into a run through the measure program.
func measured(p proc) proc {
	p.argv = append([]string{measureTool}, p.argv...)
	p.viaChild = true
	return p
}

// measureFloor is the peak memory reported for a program that uses next to
// none: the measure program's own.
func measureFloor() (int64, error) {
	s, err := measured(proc{argv: []string{"true"}, env: hostEnv()}).run()
	if err != nil {
		return 0, err
	}
	return s.rss, nil
}
