package harness

import (
	"strings"
	"unicode"
	"unicode/utf8"
)

// BoxTable lays out a boxed table the way the plugin prints one: every
// column as wide as its widest cell plus a space on each side, counted in
// terminal columns (Columns), and each cell padded with spaces to that width.
func BoxTable(headers []string, rows ...[]string) string {
	widths := make([]int, len(headers))
	for i, h := range headers {
		widths[i] = Columns(h) + 2
	}
	for _, r := range rows {
		for i, c := range r {
			if Columns(c)+2 > widths[i] {
				widths[i] = Columns(c) + 2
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
			s += " " + c + strings.Repeat(" ", widths[i]-Columns(c)-1) + "|"
		}
		return s + "\n"
	}
	out := dash + "\n" + line(headers) + dash + "\n"
	for _, r := range rows {
		out += line(r)
	}
	return out + dash + "\n"
}

// wide are the blocks of East Asian wide and fullwidth characters, two
// columns each on a terminal (Hangul, CJK, kana, fullwidth forms, and the
// pictographs), as the plugin's width table has them.
var wide = []struct{ lo, hi rune }{
	{0x1100, 0x115F}, {0x2E80, 0x303E}, {0x3041, 0x33FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF},
	{0xA000, 0xA4CF}, {0xA960, 0xA97F}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF}, {0xFE30, 0xFE4F},
	{0xFF00, 0xFF60}, {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF},
	{0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
}

// Columns is the width of s on a terminal as the plugin counts it: two
// columns for a wide character, none for a combining mark or a format
// character (zero-width space, joiner), one for anything else, and one for
// each byte that is not UTF-8.
func Columns(s string) int {
	n := 0
	for len(s) > 0 {
		r, size := utf8.DecodeRuneInString(s)
		s = s[size:]
		switch {
		case r == utf8.RuneError && size <= 1:
			n++
		case r < 0x80:
			n++
		case unicode.In(r, unicode.Mn, unicode.Me, unicode.Cf):
		case isWide(r):
			n += 2
		default:
			n++
		}
	}
	return n
}

func isWide(r rune) bool {
	for _, b := range wide {
		if r >= b.lo && r <= b.hi {
			return true
		}
	}
	return false
}
