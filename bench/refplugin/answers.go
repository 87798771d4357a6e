// The reference's "status" and "session show": the same request and answer
// handling as its "session list" (the answer parsed whole into Go's generic
// values), and the same tables cf-ob prints.
package main

import (
	"bufio"
	"bytes"
	"encoding/json"
	"fmt"
	"io"
	"net/http"
	"os"
	"sort"
	"strings"
	"time"
)

// getJSON sends GET path (with the JSON body, when there is one) and parses
// a 200 answer whole; an answer that is not a JSON object gives nil.
func getJSON(path string, body []byte) (map[string]interface{}, error) {
	var rd io.Reader
	if body != nil {
		rd = bytes.NewReader(body)
	}
	req, err := http.NewRequest("GET", os.Getenv("OB_ENDPOINT")+path, rd)
	if err != nil {
		return nil, err
	}
	req.Close = true
	req.Header.Set("Connection", "Close")
	req.Header.Set("Content-Type", "application/json")
	req.Header.Set("X-Auth-Token", os.Getenv("OB_TOKEN"))
	req.Header.Set("X-Auth-Project-Id", os.Getenv("OB_SPACE"))
	resp, err := (&http.Client{}).Do(req)
	if err != nil {
		return nil, err
	}
	defer resp.Body.Close()
	answer, _ := io.ReadAll(resp.Body)
	if resp.StatusCode != http.StatusOK {
		return nil, fmt.Errorf("Failed: %s", http.StatusText(resp.StatusCode))
	}
	var doc map[string]interface{}
	if json.Unmarshal([]byte(strings.TrimSpace(string(answer))), &doc) != nil {
		doc = nil
	}
	return doc, nil
}

func status(out io.Writer) error {
	now := time.Now()
	query, _ := json.Marshal(map[string]interface{}{
		"start": now.Add(-312 * time.Hour).Format("2006-01-02"), "end": now.Format("2006-01-02"), "AtAccountLevel": false})
	doc, err := getJSON("/v3/events", query)
	if err != nil {
		return err
	}
	days, _ := doc["LogStatus"].([]interface{})
	w := bufio.NewWriter(out)
	if len(days) == 0 {
		w.WriteString("No events.\n")
		return w.Flush()
	}
	t := newTable([]string{"Date", "Count", "Size", "Searchable"})
	for _, item := range days {
		day, _ := item.(map[string]interface{})
		date, _ := day["Date"].(string)
		count, _ := day["Count"].(float64)
		size, _ := day["Size"].(float64)
		searchable, _ := day["Searchable"].(string)
		t.add([]string{date, fmt.Sprintf("%v", count), fmt.Sprintf("%d", int64(size)), searchable})
	}
	t.print(w)
	return w.Flush()
}

func sessionShow(out io.Writer, id string) error {
	doc, err := getJSON("/v3/sessions/"+id, nil)
	if err != nil {
		return err
	}
	keys := make([]string, 0, len(doc))
	for k := range doc {
		keys = append(keys, k)
	}
	sort.Strings(keys)
	t := newTable([]string{"Name", "Value"})
	for _, k := range keys {
		text, _ := json.Marshal(doc[k])
		t.add([]string{k, strings.Trim(string(text), `"`)})
	}
	w := bufio.NewWriter(out)
	t.print(w)
	return w.Flush()
}
