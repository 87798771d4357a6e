package harness

import "strings"

// BoxTable lays out a boxed table the way the plugin prints one: every
// column as wide as its widest cell plus a space on each side, counted in
// bytes.
func BoxTable(headers []string, rows ...[]string) string {
	widths := make([]int, len(headers))
	for i, h := range headers {
		widths[i] = len(h) + 2
	}
	for _, r := range rows {
		for i, c := range r {
			if len(c)+2 > widths[i] {
				widths[i] = len(c) + 2
			}
		}
	}
	dash := "+"
	for _, w := range widths {
		dash += strings.Repeat("-", w) + "+"
	}
	line := func(cells []string) string {
		s := "|"
		for i, c := range cells {
			s += " " + c + strings.Repeat(" ", widths[i]-len(c)-1) + "|"
		}
		return s + "\n"
	}
	out := dash + "\n" + line(headers) + dash + "\n"
	for _, r := range rows {
		out += line(r)
	}
	return out + dash + "\n"
}
