// Demo answers of the version-2 operations: upstream-service profiles under
// "access", provider settings and log-event files.
package demo

import (
	"bytes"
	"encoding/json"
	"io"
	"net/http"
	"strings"
	"time"

	"cfob/testbed/service"
)

type profile struct {
	ID          string `json:"id"`
	Name        string `json:"name"`
	RequestHost string `json:"request_host"`
	UpstreamURL string `json:"upstream_url"`
	CreatedAt   int64  `json:"created_at"` // milliseconds since 1970
}

// sampleProfiles are three registered upstream services.
func sampleProfiles() []*profile {
	ms := func(ago time.Duration) int64 { return clock().Add(-ago).UnixMilli() }
	return []*profile{
		{"4c1d7e2a-9b35-4f68-a0c7-2d8e5b1f3a96", "orders-api", "orders.corvane.example", "https://orders.internal.example:8443", ms(41*24*time.Hour + 3*time.Hour)},
		{"9e5b3f1c-2a74-4d8b-b6e0-7c1f4a9d2e58", "billing", "billing.corvane.example", "https://billing.internal.example", ms(12*24*time.Hour + 40*time.Minute)},
		{"1a8f6d4b-7c29-4e03-9d5a-e6b2c0f8a714", "identity", "id.corvane.example", "https://identity.internal.example/v2", ms(5 * time.Hour)},
	}
}

func installProfiles(s *service.Server, st store) {
	s.Handle("GET", "/v2/access", serve(st, (*world).profileList))
	s.Handle("POST", "/v2/access", serve(st, (*world).profileCreate))
	s.HandlePrefix("GET", "/v2/access/", serve(st, (*world).profileShow))
	s.HandlePrefix("DELETE", "/v2/access/", serve(st, (*world).profileDelete))
	s.Handle("POST", "/v2/setting", guard(acceptFile("settings", "settings saved")))
	s.Handle("POST", "/v2/trail", guard(acceptFile("log events", "log events accepted")))
}

// profileKey is the ID or name at the end of the path.
func profileKey(r *http.Request) string { return strings.TrimPrefix(r.URL.Path, "/v2/access/") }

func (wd *world) findProfile(key string) int {
	for i, p := range wd.profiles {
		if p.ID == key || p.Name == key {
			return i
		}
	}
	return -1
}

func (wd *world) profileList(w http.ResponseWriter, r *http.Request) {
	writeJSON(w, http.StatusOK, map[string]interface{}{"data": wd.profiles, "total": len(wd.profiles)})
}

func (wd *world) profileShow(w http.ResponseWriter, r *http.Request) {
	i := wd.findProfile(profileKey(r))
	if i < 0 {
		fail(w, http.StatusNotFound, "upstream service %s is not registered", profileKey(r))
		return
	}
	writeJSON(w, http.StatusOK, wd.profiles[i])
}

func (wd *world) profileDelete(w http.ResponseWriter, r *http.Request) {
	i := wd.findProfile(profileKey(r))
	if i < 0 {
		fail(w, http.StatusNotFound, "upstream service %s is not registered", profileKey(r))
		return
	}
	wd.profiles = append(wd.profiles[:i], wd.profiles[i+1:]...)
	writeJSON(w, http.StatusOK, map[string]string{"status": "deleted"})
}

// profileCreate registers the upstream service a profile describes: its
// "service_name", and the first endpoint's public DNS name and target URL as
// request host and upstream URL ("name" stands in for a missing
// "service_name"). The file is sent as it lies, so a YAML profile arrives
// too; of that only the first line of each of those keys is read.
func (wd *world) profileCreate(w http.ResponseWriter, r *http.Request) {
	body, _ := io.ReadAll(r.Body)
	if len(bytes.TrimSpace(body)) == 0 {
		fail(w, http.StatusBadRequest, "the profile is empty")
		return
	}
	var doc struct {
		ServiceName string `json:"service_name"`
		Name        string `json:"name"`
		Endpoints   []struct {
			PublicDNS  string `json:"public_dns"`
			TargetURLs []struct {
				URL string `json:"url"`
			} `json:"target_urls"`
		} `json:"endpoints"`
	}
	var p profile
	if json.Unmarshal(body, &doc) == nil {
		p.Name = doc.ServiceName
		if p.Name == "" {
			p.Name = doc.Name
		}
		if len(doc.Endpoints) > 0 {
			p.RequestHost = doc.Endpoints[0].PublicDNS
			if len(doc.Endpoints[0].TargetURLs) > 0 {
				p.UpstreamURL = doc.Endpoints[0].TargetURLs[0].URL
			}
		}
	} else {
		p.Name = yamlValue(body, "service_name:")
		if p.Name == "" {
			p.Name = yamlValue(body, "name:")
		}
		p.RequestHost = yamlValue(body, "- public_dns:", "public_dns:")
		p.UpstreamURL = yamlValue(body, "- url:", "url:")
	}
	if p.Name == "" {
		fail(w, http.StatusBadRequest, "the profile has no service_name")
		return
	}
	if wd.findProfile(p.Name) >= 0 {
		fail(w, http.StatusConflict, "upstream service %s is already registered", p.Name)
		return
	}
	p.ID = wd.newID("profile")
	p.CreatedAt = clock().UnixMilli()
	if p.RequestHost == "" {
		p.RequestHost = p.Name + ".corvane.example"
	}
	wd.profiles = append(wd.profiles, &p)
	writeJSON(w, http.StatusOK, &p)
}

// yamlValue is the value of the first line that starts (after indentation)
// with one of the prefixes, unquoted; empty when there is none.
func yamlValue(body []byte, prefixes ...string) string {
	for _, line := range strings.Split(string(body), "\n") {
		line = strings.TrimSpace(line)
		for _, prefix := range prefixes {
			if strings.HasPrefix(line, prefix) {
				return strings.Trim(strings.TrimSpace(strings.TrimPrefix(line, prefix)), `"'`)
			}
		}
	}
	return ""
}

// acceptFile answers 200 to any non-empty body.
func acceptFile(what, message string) http.HandlerFunc {
	return func(w http.ResponseWriter, r *http.Request) {
		body, _ := io.ReadAll(r.Body)
		if len(bytes.TrimSpace(body)) == 0 {
			fail(w, http.StatusBadRequest, "the %s file is empty", what)
			return
		}
		writeJSON(w, http.StatusOK, map[string]interface{}{"message": message, "bytes": len(body)})
	}
}
