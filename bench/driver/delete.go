// delete echoes the service's answer re-indented; cf-ob alone, peak memory
// against the answer (target: at most 3 times the answer plus 16 MiB, as for
// every answer):
//
//	delete 100 MB         an answer of about 100 MB (a status answer of
//	                      1,400,000 days)
//	delete nested 210 KB  an answer of about 210 KB: ten lists nested
//	                      nestedDepth deep, whose layout is about 2 GB, as
//	                      every line is indented by its depth
//
// Each runs once (longRuns): the second writes gigabytes.
package main

import (
	"bytes"
	"fmt"
	"strings"

	"cfob/testbed/service"
)

// Within the 10,000 levels the plugin re-indents, with the two around them.
const nestedDepth = 9_990

// nestedAnswer is about 210 KB, almost all of it brackets.
func nestedAnswer() []byte {
	block := strings.Repeat("[", nestedDepth) + strings.Repeat("]", nestedDepth)
	blocks := make([]string, 10)
	for i := range blocks {
		blocks[i] = block
	}
	return []byte(`{"deleted":[` + strings.Join(blocks, ",") + `],"note":"` + string(service.Pattern(0, 10_000)) + `"}`)
}

// layoutLines is the number of line breaks in the layout of `body`, a JSON
// text without white space whose strings hold no bracket or comma: one after
// every opener of a non-empty container, after every comma and before every
// closer of a non-empty container.
func layoutLines(body []byte) int64 {
	var n int64
	for i, c := range body {
		switch c {
		case '[', '{':
			if i+1 < len(body) && body[i+1] != c+2 { // ']' and '}' follow their openers by two
				n++
			}
		case ',':
			n++
		case ']', '}':
			if i > 0 && body[i-1] != c-2 {
				n++
			}
		}
	}
	return n
}

func deleteRun(name string, env []string, body []byte) longRun {
	return longRun{
		name: name, method: "DELETE", path: "/v3/events",
		words: []string{"ob", "delete"}, env: env, in: "y\n",
		handler:   answerWith(body),
		reference: int64(len(body)),
		note:      "the answer",
		check: func(s sample, out, errOut *streamCounter) error {
			if err := ended(s, 0, out, errOut); err != nil {
				return err
			}
			// The prompt and "Deleted successfully" share the first line;
			// a line break ends the layout.
			if !bytes.Contains(out.head, []byte("Deleted successfully\n")) || !bytes.HasSuffix(out.tail, []byte("}\n")) {
				return fmt.Errorf("printed %q ... %q", out.head, out.tail)
			}
			if want := layoutLines(body) + 2; out.lines != want {
				return fmt.Errorf("printed %d lines, want %d", out.lines, want)
			}
			return nil
		}}
}

func deleteFigure(b *bed, o options) error {
	for _, r := range []longRun{
		deleteRun("delete 100 MB", b.serviceEnv(), statusAnswer(1_400_000)),
		deleteRun("delete nested 210 KB", b.serviceEnv(), nestedAnswer()),
	} {
		if err := measureLong(b, o, r); err != nil {
			return err
		}
	}
	return nil
}
