// A big upstream-service profile for the validation figures: 10,000 endpoints
// with every optional block filled, some members broken on purpose (or none),
// written as JSON and as YAML from one tree, with the list of failures to
// expect.
package main

import (
	"bytes"
	"encoding/json"
	"fmt"
	"sort"
	"strings"
)

// The tree: an ordered object, a list, or a scalar (string, int or nil).
type member struct {
	key   string
	value interface{}
}
type object []member
type list []interface{}

type failure struct{ path, field, tag string }

func (f failure) String() string {
	return fmt.Sprintf("Key: '%s' Error:Field validation for '%s' failed on the '%s' tag", f.path, f.field, f.tag)
}

// filler is a deterministic base64-like text of n characters.
func filler(seed, n int) string {
	const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
	b := make([]byte, n)
	x := uint32(seed)*2654435761 + 1
	for i := range b {
		x ^= x << 13
		x ^= x >> 17
		x ^= x << 5
		b[i] = alphabet[x%64]
	}
	return string(b)
}

func requestTransformer(i int) object {
	return object{
		{"header_to_replace", list{object{{"name", "X-Host"}, {"src", "edge"}, {"dst", fmt.Sprintf("svc-%05d", i)}}}},
		{"header_to_remove", list{"X-Debug"}},
		{"header_to_add", list{fmt.Sprintf("X-Endpoint: %d", i)}},
	}
}

func responseTransformer() object {
	return object{
		{"header_to_remove", list{"X-Debug"}},
		{"data_to_replace", list{object{{"src", "internal"}, {"dst", "public"}}}},
	}
}

// endpoint i; with broken, some members are broken and recorded in fails.
func endpoint(i int, broken bool, fails *[]failure) object {
	at := fmt.Sprintf("Profile.Endpoints[%d].", i)
	fail := func(path, field, tag string) { *fails = append(*fails, failure{at + path, field, tag}) }

	dns := fmt.Sprintf("svc-%05d.eu-de.corvane.example", i)
	if broken && i%103 == 0 {
		dns = ""
		fail("Public_dns", "Public_dns", "required")
	}
	second := fmt.Sprintf("https://b-%05d.corvane.example:8443/v2?t=%d&z=b#top", i, i%7)
	if broken && i%97 == 0 {
		second = "/api/v2/relative"
		fail("Target_urls[1].Url", "Url", "url")
	}
	targets := list{
		object{{"url", fmt.Sprintf("https://a-%05d.corvane.example/v1", i)}, {"path", list{fmt.Sprintf("/v1/orders/%d", i)}}},
		object{{"url", second}, {"path", list{"/v2/items"}}},
	}
	if broken && i%101 == 0 {
		targets = append(targets, nil)
		fail("Target_urls[2]", "Target_urls[2]", "required")
	}
	openstack := "https://keystone.corvane.example:5000/v3"
	if broken && i%83 == 0 {
		openstack = "https://keystone.corvane.example:50x0/v3"
		fail("Distribution_forwarder.Openstack_url", "Openstack_url", "url")
	}
	key := filler(2*i+1, 24)
	if broken && i%89 == 0 {
		key = ""
		fail("Cert_map.Certkey", "Certkey", "required")
	}
	return object{
		{"public_dns", dns},
		{"target_urls", targets},
		{"uaa", object{{"enable", "true"}, {"skip_paths", list{"/health"}}}},
		{"distribution_forwarder", object{
			{"vellum_db_url", fmt.Sprintf("https://vellum.corvane.example/db/%05d", i)},
			{"vellum_token", filler(3*i+2, 16)},
			{"openstack_url", openstack},
		}},
		{"cert_map", object{{"certcrt", filler(2*i, 48)}, {"certkey", key}}},
		{"request_transformer", requestTransformer(i)},
		{"response_transformer", responseTransformer()},
		{"exempt_uri", list{fmt.Sprintf("/public/%05d", i)}},
		{"rate_limit", object{{"second", 10 + i%5}, {"minute", 600}, {"hour", 36000}}},
	}
}

// cadfRule j; a null every fiftieth is skipped by validation. With broken,
// some members are broken and recorded in fails.
func cadfRule(j int, broken bool, fails *[]failure) interface{} {
	if j%50 == 0 {
		return nil
	}
	at := fmt.Sprintf("Profile.Cadf_rules[%d].", j)
	resource := fmt.Sprintf("orders-%d", j)
	if broken && j%25 == 7 {
		resource = ""
		*fails = append(*fails, failure{at + "Resource", "Resource", "required"})
	}
	sample := fmt.Sprintf("/v1/orders/%d?view=full", j)
	if broken && j%10 == 3 {
		sample = "abc"
		*fails = append(*fails, failure{at + "Sample_uri", "Sample_uri", "uri"})
	}
	return object{
		{"rule", "POST:/v1/orders"},
		{"resource", resource},
		{"value", "create"},
		{"user_space_id_field", object{{"header", list{"X-Space"}}, {"query", list{"space"}}}},
		{"user_token_field", object{{"cookie", list{"session"}}}},
		{"secrets", object{{"request", object{{"header", list{"Authorization"}}}}, {"response", object{{"subs", list{object{{"src", "token"}, {"dst", "***"}}}}}}}},
		{"sample_uri", sample},
	}
}

// bigProfile returns the tree and the failure lines, sorted; with broken
// false there are none, and the profile passes validation.
func bigProfile(endpoints, rules int, broken bool) (object, []string) {
	var fails []failure
	eps := make(list, endpoints)
	for i := range eps {
		eps[i] = endpoint(i, broken, &fails)
	}
	cadf := make(list, rules)
	for j := range cadf {
		cadf[j] = cadfRule(j, broken, &fails)
	}
	doc := object{
		{"service_name", "bench-service"},
		{"space_name", "dev"},
		{"org_name", "my-org"},
		{"service_provider_project_id", "0f3c9a52-61c4-4b0e-9f8a-2e5d1c7b3a90"},
		{"deploy_target", "stage1"},
		{"deploy_region", "eu-de"},
		{"endpoints", eps},
		{"cadf_rules", cadf},
	}
	lines := make([]string, len(fails))
	for i, f := range fails {
		lines[i] = f.String()
	}
	sort.Strings(lines)
	return doc, lines
}

func quoted(s string) string {
	var b bytes.Buffer
	enc := json.NewEncoder(&b)
	enc.SetEscapeHTML(false)
	enc.Encode(s)
	return strings.TrimSuffix(b.String(), "\n")
}

func scalar(v interface{}) string {
	switch x := v.(type) {
	case nil:
		return "null"
	case string:
		return quoted(x)
	case int:
		return fmt.Sprint(x)
	}
	panic(fmt.Sprintf("no scalar: %T", v))
}

// writeJSON writes v indented by one tab per level.
func writeJSON(b *bytes.Buffer, v interface{}, indent string) {
	switch x := v.(type) {
	case object:
		b.WriteString("{")
		for i, m := range x {
			if i > 0 {
				b.WriteString(",")
			}
			b.WriteString("\n" + indent + "\t" + quoted(m.key) + ": ")
			writeJSON(b, m.value, indent+"\t")
		}
		b.WriteString("\n" + indent + "}")
	case list:
		if len(x) == 0 {
			b.WriteString("[]")
			return
		}
		b.WriteString("[")
		for i, e := range x {
			if i > 0 {
				b.WriteString(",")
			}
			b.WriteString("\n" + indent + "\t")
			writeJSON(b, e, indent+"\t")
		}
		b.WriteString("\n" + indent + "]")
	default:
		b.WriteString(scalar(v))
	}
}

// writeYAML writes the members of o in block style, each line starting with
// indent; first replaces the indent of the first line (a list item's "- ").
func writeYAML(b *bytes.Buffer, o object, indent, first string) {
	for i, m := range o {
		lead := indent
		if i == 0 {
			lead = first
		}
		b.WriteString(lead + m.key + ":")
		writeYAMLValue(b, m.value, indent)
	}
}

func writeYAMLValue(b *bytes.Buffer, v interface{}, indent string) {
	switch x := v.(type) {
	case object:
		if len(x) == 0 {
			b.WriteString(" {}\n")
			return
		}
		b.WriteString("\n")
		writeYAML(b, x, indent+"  ", indent+"  ")
	case list:
		if len(x) == 0 {
			b.WriteString(" []\n")
			return
		}
		b.WriteString("\n")
		for _, e := range x {
			if o, ok := e.(object); ok && len(o) > 0 {
				writeYAML(b, o, indent+"    ", indent+"  - ")
			} else {
				b.WriteString(indent + "  - " + scalar(e) + "\n")
			}
		}
	default:
		b.WriteString(" " + scalar(v) + "\n")
	}
}

func profileJSON(doc object) []byte {
	var b bytes.Buffer
	writeJSON(&b, doc, "")
	b.WriteString("\n")
	return b.Bytes()
}

func profileYAML(doc object) []byte {
	var b bytes.Buffer
	writeYAML(&b, doc, "", "")
	return b.Bytes()
}
