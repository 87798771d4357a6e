// The reference's "session list": the service endpoint from the host's API
// endpoint, GET /v3/sessions with the plugin's four headers through Go's
// default client (proxy from HTTPS_PROXY, roots from SSL_CERT_FILE), the JSON
// answer parsed whole, and the same boxed table cf-ob prints.
package main

import (
	"bufio"
	"encoding/json"
	"fmt"
	"io"
	"net/http"
	"os"
	"strings"
)

// The build's default endpoint table.
var endpointRows = []struct {
	apis    []string
	service string
}{
	{[]string{"https://api.stage1.us-south.corvane.example", "https://api.stage1.ng.corvane.example"}, "https://orbalog.stage1.us-south.corvane.example"},
	{[]string{"https://api.stage1.eu-gb.corvane.example", "https://api.stage1.uk.corvane.example"}, "https://orbalog.stage1.eu-gb.corvane.example"},
	{[]string{"https://api.us-south.corvane.example", "https://api.ng.corvane.example"}, "https://orbalog.us-south.corvane.example"},
	{[]string{"https://api.eu-de.corvane.example"}, "https://orbalog.eu-de.corvane.example"},
}

const defaultService = "https://orbalog.eu-gb.corvane.example"

func serviceEndpoint(api string) string {
	for _, row := range endpointRows {
		for _, a := range row.apis {
			if a == api {
				return row.service
			}
		}
	}
	return defaultService
}

func sessionList(out io.Writer) error {
	req, err := http.NewRequest("GET", os.Getenv("OB_ENDPOINT")+"/v3/sessions", nil)
	if err != nil {
		return err
	}
	req.Close = true
	req.Header.Set("Connection", "Close")
	req.Header.Set("Content-Type", "application/json")
	req.Header.Set("X-Auth-Token", os.Getenv("OB_TOKEN"))
	req.Header.Set("X-Auth-Project-Id", os.Getenv("OB_SPACE"))
	resp, err := (&http.Client{}).Do(req)
	if err != nil {
		return err
	}
	defer resp.Body.Close()
	body, _ := io.ReadAll(resp.Body)
	if resp.StatusCode != http.StatusOK {
		return fmt.Errorf("Failed: %s", http.StatusText(resp.StatusCode))
	}
	var doc map[string]interface{}
	if json.Unmarshal([]byte(strings.TrimSpace(string(body))), &doc) != nil {
		doc = nil
	}
	keys := []string{"id", "space", "username", "create-time", "access-time"}
	t := newTable([]string{"Id", "Space", "Username", "Create-time", "Access-time"})
	list, _ := doc["SessionStatus"].([]interface{})
	for _, item := range list {
		rec, _ := item.(map[string]interface{})
		cells := make([]string, len(keys))
		for i, k := range keys {
			cells[i], _ = rec[k].(string)
		}
		t.add(cells)
	}
	w := bufio.NewWriter(out)
	t.print(w)
	return w.Flush()
}

// table is a boxed table whose columns widen to their widest cell in bytes,
// with one space of margin on each side.
type table struct {
	headers []string
	widths  []int
	rows    [][]string
}

func newTable(headers []string) *table {
	t := &table{headers: headers, widths: make([]int, len(headers))}
	for i, h := range headers {
		t.widths[i] = len(h) + 2
	}
	return t
}

func (t *table) add(cells []string) {
	for i, c := range cells {
		if len(c)+2 > t.widths[i] {
			t.widths[i] = len(c) + 2
		}
	}
	t.rows = append(t.rows, cells)
}

func (t *table) print(w *bufio.Writer) {
	dash := func() {
		w.WriteByte('+')
		for _, n := range t.widths {
			w.WriteString(strings.Repeat("-", n))
			w.WriteByte('+')
		}
		w.WriteByte('\n')
	}
	line := func(cells []string) {
		w.WriteByte('|')
		for i, c := range cells {
			w.WriteByte(' ')
			w.WriteString(c)
			w.WriteString(strings.Repeat(" ", t.widths[i]-len(c)-1))
			w.WriteByte('|')
		}
		w.WriteByte('\n')
	}
	dash()
	line(t.headers)
	dash()
	for _, r := range t.rows {
		line(r)
	}
	dash()
}
