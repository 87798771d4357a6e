// Demo answers of the administrator operations: upstream-service
// registration, its tokens, and CADF or Kong event files. All of them name
// the upstream service in "X-Auth-Service".
package demo

import (
	"bytes"
	"crypto/sha256"
	"encoding/json"
	"fmt"
	"io"
	"net/http"
	"strings"

	"cfob/testbed/service"
)

type token struct {
	ID    string `json:"id"`
	Value string `json:"value"`
}

func installAdmin(s *service.Server, st store) {
	s.Handle("POST", "/v3/registration", guard(withService(register)))
	s.Handle("POST", "/v3/tokens", serve(st, onWorld((*world).tokenCreate)))
	s.Handle("GET", "/v3/tokens", serve(st, onWorld((*world).tokenList)))
	s.HandlePrefix("DELETE", "/v3/tokens/", serve(st, onWorld((*world).tokenDelete)))
	s.Handle("POST", "/v3/trail", guard(withService(acceptEvents("CADF"))))
	s.Handle("POST", "/v3/kongtrail", guard(withService(acceptEvents("Kong"))))
}

// withService answers 400 when "X-Auth-Service" names no upstream service.
func withService(h func(w http.ResponseWriter, r *http.Request, upstream string)) http.HandlerFunc {
	return func(w http.ResponseWriter, r *http.Request) {
		name := r.Header.Get("X-Auth-Service")
		if name == "" {
			fail(w, http.StatusBadRequest, "the X-Auth-Service header is missing")
			return
		}
		h(w, r, name)
	}
}

// onWorld is withService for an operation on the world.
func onWorld(h func(wd *world, w http.ResponseWriter, r *http.Request, upstream string)) func(*world, http.ResponseWriter, *http.Request) {
	return func(wd *world, w http.ResponseWriter, r *http.Request) {
		withService(func(w http.ResponseWriter, r *http.Request, upstream string) { h(wd, w, r, upstream) })(w, r)
	}
}

func register(w http.ResponseWriter, r *http.Request, upstream string) {
	body, _ := io.ReadAll(r.Body)
	var reg interface{}
	if err := json.Unmarshal(body, &reg); err != nil {
		fail(w, http.StatusBadRequest, "the registration is not valid JSON: %v", err)
		return
	}
	writeJSON(w, http.StatusOK, map[string]interface{}{
		"service":       upstream,
		"status":        "registered",
		"registered_at": clock().Format(timeFormat),
		"registration":  reg,
	})
}

// tokensOf gives every upstream service two tokens to begin with.
func (wd *world) tokensOf(upstream string) []token {
	if wd.tokens == nil {
		wd.tokens = map[string][]token{}
	}
	if _, ok := wd.tokens[upstream]; !ok {
		wd.tokens[upstream] = []token{newToken(upstream, "1"), newToken(upstream, "2")}
	}
	return wd.tokens[upstream]
}

func newToken(upstream, n string) token {
	id := sha256.Sum256([]byte(upstream + "\x00id\x00" + n))
	value := sha256.Sum256([]byte(upstream + "\x00value\x00" + n))
	return token{
		ID:    fmt.Sprintf("tok-%x", id[:6]),
		Value: fmt.Sprintf("%x", value[:20]),
	}
}

func (wd *world) tokenCreate(w http.ResponseWriter, r *http.Request, upstream string) {
	list := wd.tokensOf(upstream)
	t := newToken(upstream, wd.newID("token"))
	wd.tokens[upstream] = append(list, t)
	writeJSON(w, http.StatusCreated, map[string]interface{}{"token": map[string]interface{}{
		"id": t.ID, "value": t.Value, "service": upstream,
		"created_at": clock().Format(timeFormat), "expires_in_days": 365,
	}})
}

func (wd *world) tokenList(w http.ResponseWriter, r *http.Request, upstream string) {
	writeJSON(w, http.StatusOK, map[string]interface{}{"service": upstream, "tokens": wd.tokensOf(upstream)})
}

func (wd *world) tokenDelete(w http.ResponseWriter, r *http.Request, upstream string) {
	id := strings.TrimPrefix(r.URL.Path, "/v3/tokens/")
	list := wd.tokensOf(upstream)
	for i, t := range list {
		if t.ID == id {
			wd.tokens[upstream] = append(list[:i], list[i+1:]...)
			writeJSON(w, http.StatusOK, map[string]string{"id": id, "status": "deleted"})
			return
		}
	}
	fail(w, http.StatusNotFound, "token %s of %s not found", id, upstream)
}

// acceptEvents answers 201 to a non-empty event file.
func acceptEvents(format string) func(w http.ResponseWriter, r *http.Request, upstream string) {
	return func(w http.ResponseWriter, r *http.Request, upstream string) {
		body, _ := io.ReadAll(r.Body)
		if len(bytes.TrimSpace(body)) == 0 {
			fail(w, http.StatusBadRequest, "the %s event file is empty", format)
			return
		}
		writeJSON(w, http.StatusCreated, map[string]interface{}{"service": upstream, "format": format, "bytes": len(body)})
	}
}
