// The profile document: reading YAML and JSON, the validation lines, the
// uuid/url/uri rules and the JSON form written from YAML.
#include "profile/doc.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "profile/rules.h"

namespace ob::profile {
namespace {

// Checks the profile document from its text to its results: ReadYaml and ReadJson give either a
// Document or an error text, Validate turns a Document into failure lines, and WriteJson gives its
// JSON form. The tests compare whole strings, so the wording, the paths, the line and column
// numbers and the indentation are all fixed here. Small helpers build the expected lines and a
// valid base profile, and fold a read error into the compared value. The uuid, url and uri rules
// are also called directly, and a pair of stored files covers one full conversion.
std::string Slurp(const std::string& name) {
  // Binary mode keeps the line ends as stored, because the content is compared byte for byte. A
  // file that does not open gives an empty text, which reads as an empty profile and then shows up
  // as seven missing members where none are expected.
  std::ifstream f(std::string(OB_TEST_DATA) + "/profiles/" + name, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// path runs from the root with list indexes counted from 0, and field is its last part, index
// included: Profile.Endpoints[1] goes with Endpoints[1].
std::string Line(const std::string& path, const std::string& field, const std::string& tag) {
  return "Key: '" + path + "' Error:Field validation for '" + field + "' failed on the '" + tag + "' tag";
}

// For members directly under the profile only. The lists are compared in order, so the fields have
// to be given in the order Validate reports them.
std::vector<std::string> Required(std::initializer_list<const char*> fields) {
  std::vector<std::string> out;
  for (const char* f : fields) out.push_back(Line(std::string("Profile.") + f, f, "required"));
  return out;
}

// A valid JSON profile whose members a case may override: in the JSON form a
// later occurrence of a key replaces the earlier one.
std::string Doc(const std::string& extra = "") {
  // The closing brace is left off so that extra members can still be added. endpoints is []
  // because an empty list read from JSON or YAML counts as present.
  std::string d =
      R"({"service_name":"s","space_name":"sp","org_name":"o",)"
      R"("service_provider_project_id":"0f8fad5b-d9cb-469f-a165-70867728950e",)"
      R"("deploy_target":"dev","deploy_region":"eu-de","endpoints":[])";
  // With "deploy_target":"Dev" as extra, the text holds that key twice and Dev is the value that
  // gets validated.
  return d + (extra.empty() ? "" : "," + extra) + "}";
}

// Turns a read error into a list of one line, so a case that fails to read shows the reason in the
// comparison instead of dereferencing an empty result.
std::vector<std::string> Check(const std::expected<Document, std::string>& p) {
  if (!p) return {"read error: " + p.error()};
  return Validate(*p);
}

// A member gets at most one line, and required comes first: an empty deploy_target fails on
// required and not on eq|eq|eq. A null element is reported under its index in endpoints and
// target_urls but skipped in cadf_rules, where the later elements keep their own indexes. Optional
// records such as cert_map are checked only when they are present.
TEST(ProfileValidate, Lines) {
  // An endpoint with no failures of its own, so that the null placed after it is the only thing
  // reported, at index 1.
  const std::string kEp = R"({"public_dns":"d","target_urls":[{"url":"https://h.example/p"}]})";
  struct Case {
    const char* name;
    std::string json;
    std::vector<std::string> want;
  } const kCases[] = {
      {"valid", Doc(), {}},
      {"nothing read gives the seven required members",
       "{}",
       Required({"Service_name", "Space_name", "Org_name", "Service_provider_project_id", "Deploy_target",
                 "Deploy_region", "Endpoints"})},
      {"deploy target is case-sensitive",
       Doc(R"("deploy_target":"Dev")"),
       {Line("Profile.Deploy_target", "Deploy_target", "eq|eq|eq")}},
      {"empty deploy target fails required first", Doc(R"("deploy_target":"")"), Required({"Deploy_target"})},
      {"other allowed targets", Doc(R"("deploy_target":"product")"), {}},
      {"upper-case uuid",
       Doc(R"("service_provider_project_id":"0F8FAD5B-D9CB-469F-A165-70867728950E")"),
       {Line("Profile.Service_provider_project_id", "Service_provider_project_id", "uuid")}},
      {"empty uuid fails required only",
       Doc(R"("service_provider_project_id":"")"),
       Required({"Service_provider_project_id"})},
      {"missing endpoints", Doc(R"("endpoints":null)"), Required({"Endpoints"})},
      {"null endpoint reported by index",
       Doc(R"("endpoints":[)" + kEp + R"(,null])"),
       {Line("Profile.Endpoints[1]", "Endpoints[1]", "required")}},
      {"nested paths and one line per member",
       Doc(R"("endpoints":[{"target_urls":[{"url":"https://h.example"},{"url":"/only/path"},null,{}]}])"),
       {Line("Profile.Endpoints[0].Public_dns", "Public_dns", "required"),
        Line("Profile.Endpoints[0].Target_urls[1].Url", "Url", "url"),
        Line("Profile.Endpoints[0].Target_urls[2]", "Target_urls[2]", "required"),
        Line("Profile.Endpoints[0].Target_urls[3].Url", "Url", "required")}},
      {"missing target urls", Doc(R"("endpoints":[{"public_dns":"d"}])"),
       {Line("Profile.Endpoints[0].Target_urls", "Target_urls", "required")}},
      {"forwarder and cert map are checked when present",
       Doc(R"("endpoints":[{"public_dns":"d","target_urls":[],)"
           R"("distribution_forwarder":{"vellum_db_url":"vellum","openstack_url":"http://o.example"},)"
           R"("cert_map":{"certcrt":"c"}}])"),
       {Line("Profile.Endpoints[0].Distribution_forwarder.Vellum_db_url", "Vellum_db_url", "url"),
        Line("Profile.Endpoints[0].Distribution_forwarder.Vellum_token", "Vellum_token", "required"),
        Line("Profile.Endpoints[0].Cert_map.Certkey", "Certkey", "required")}},
      {"members without rules are never reported",
       Doc(R"("endpoints":[{"public_dns":"d","target_urls":[],"uaa":{},"rate_limit":{"second":0},)"
           R"("request_transformer":{"header_to_replace":[null,{}]}}])"),
       {}},
      {"cadf rules: null skipped, sample uri rules",
       Doc(R"("cadf_rules":[null,)"
           R"({"rule":"r","resource":"x","value":"v","sample_uri":""},)"
           R"({"rule":"r","resource":"x","value":"v","sample_uri":"abc"},)"
           R"({"rule":"r","resource":"x","value":"v","sample_uri":"/abc"},)"
           R"({"sample_uri":"https://h.example/a"}])"),
       {Line("Profile.Cadf_rules[1].Sample_uri", "Sample_uri", "required"),
        Line("Profile.Cadf_rules[2].Sample_uri", "Sample_uri", "uri"),
        Line("Profile.Cadf_rules[4].Rule", "Rule", "required"),
        Line("Profile.Cadf_rules[4].Resource", "Resource", "required"),
        Line("Profile.Cadf_rules[4].Value", "Value", "required")}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Check(ReadJson(c.json)), c.want);
  }
}

// In this table a url is also a uri, and what a uri accepts beyond that is text starting with a
// slash: /abc passes as a uri only. The refused uuids are one digit short, have a hyphen out of
// place at the full length of 36, or contain a g. An upper-case uuid is refused too, as the
// validation cases show.
TEST(ProfileRules, UuidUrlUri) {
  struct Case {
    const char* text;
    bool uuid, url, uri;
  } const kCases[] = {
      {"0f8fad5b-d9cb-469f-a165-70867728950e", true, false, false},
      {"0f8fad5b-d9cb-469f-a165-70867728950", false, false, false},
      {"0f8fad5bd9cb-469f-a165-70867728950e0", false, false, false},
      {"0f8fad5b-d9cb-469f-a165-70867728950g", false, false, false},
      {"https://h.example/a/b?q=1#frag", false, true, true},
      {"/abc", false, false, true},
      {"//h.example/abc", false, false, true},
      {"abc", false, false, false},
      {"#only-fragment", false, false, false},
      {"", false, false, false},
      {"mailto:user@corvane.example", false, true, true},
      {"urn:isbn:0451450523", false, true, true},
      {"http:", false, true, true},
      {"http://", false, true, true},
      {"h+t.t-p://h.example", false, true, true},
      {"1http://h.example", false, false, false},
      {"ht_tp://h.example", false, false, false},
      {"http://h.example:8080/p", false, true, true},
      {"http://h.example:/p", false, true, true},
      {"http://h.example:80a/p", false, false, false},
      {"http://user:pw@h.example:1/p", false, true, true},
      {"http://h_x~.example/", false, true, true},
      {"http://h ex/", false, false, false},
      {"http://h<x>/", false, false, false},
      {"http://h%41.example/", false, true, true},
      {"http://h.example/%4", false, false, false},
      {"http://h.example/%zz", false, false, false},
      {"/a%2Fb", false, false, true},
      {"/a%g0", false, false, false},
      {"http://h.example/a%zz#ignored", false, false, false},
      {"http://h.example/a#%zz", false, true, true},
      {"http://h.example/a\nb", false, false, false},
      {"http://[::1]:8080/", false, true, true},
      {"http://[fe80::1%25eth0]/", false, true, true},
      {"http://[::1/", false, false, false},
      {"http://[::g]/", false, false, false},
      {"http://[::1]x/", false, false, false},
      {"http://[v1.fe:80]/", false, true, true},
      {"http://b\xC3\xBC" "cher.example/", false, true, true},
  };
  // A percent sign needs two hex digits after it in the path, but what follows # is not checked:
  // a%zz#ignored fails and a#%zz passes. A port may be empty but not contain letters. After a
  // closing bracket only a port or the path may follow, so [::1]x fails.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsUuid(c.text), c.uuid);
    EXPECT_EQ(IsUrl(c.text), c.url);
    EXPECT_EQ(IsUri(c.text), c.uri);
  }
}

// Both readers name the place by a path with indexes from 0, but JSON messages show a wrong value
// as written and YAML ones show it in quotes with its line. The limits are whole numbers up to
// 4294967295, the largest 32-bit value, so 4294967296 is the first one refused; -0 is refused as
// well.
TEST(ProfileRead, Errors) {
  struct Case {
    const char* name;
    bool yaml;
    std::string text;
    std::string want;
  } const kCases[] = {
      {"empty json", false, "", "json: parse error at line 1, column 1: syntax error while parsing value - "
                                "unexpected end of input; expected '[', '{', or a literal"},
      {"negative rate limit", false, R"({"endpoints":[{"rate_limit":{"second":-1}}]})",
       R"(json: "endpoints[0].rate_limit.second" must be a whole number from 0 to 4294967295, not -1)"},
      {"fraction", false, R"({"endpoints":[{"rate_limit":{"hour":1.5}}]})",
       R"(json: "endpoints[0].rate_limit.hour" must be a whole number from 0 to 4294967295, not 1.5)"},
      {"beyond 32 bits", false, R"({"endpoints":[{"rate_limit":{"hour":4294967296}}]})",
       R"(json: "endpoints[0].rate_limit.hour" must be a whole number from 0 to 4294967295, not 4294967296)"},
      {"minus zero", false, R"({"endpoints":[{"rate_limit":{"hour":-0}}]})",
       R"(json: "endpoints[0].rate_limit.hour" must be a whole number from 0 to 4294967295, not -0)"},
      {"number as text", false, R"({"service_name":5})", R"(json: "service_name" must be a string, not 5)"},
      {"boolean as text", false, R"({"deploy_region":true})",
       R"(json: "deploy_region" must be a string, not true)"},
      {"text as list", false, R"({"endpoints":"x"})", R"(json: "endpoints" must be an array, not "x")"},
      {"list as record", false, R"({"endpoints":[{"cert_map":[]}]})",
       R"(json: "endpoints[0].cert_map" must be an object, not an array)"},
      {"element of text list", false, R"({"endpoints":[{"exempt_uri":["a",{}]}]})",
       R"(json: "endpoints[0].exempt_uri[1]" must be a string, not an object)"},
      {"json root", false, "[1]", "json: the profile must be an object, not an array"},
      {"yaml negative rate limit", true, "endpoints:\n  - rate_limit:\n      second: -1\n",
       R"(yaml: line 3: "endpoints[0].rate_limit.second" must be a whole number from 0 to 4294967295, not "-1")"},
      {"yaml fraction", true, "endpoints:\n  - rate_limit: {minute: 2.5}\n",
       R"(yaml: line 2: "endpoints[0].rate_limit.minute" must be a whole number from 0 to 4294967295, not "2.5")"},
      {"yaml list as text", true, "service_name:\n  - a\n",
       R"(yaml: line 2: "service_name" must be a scalar, not a sequence)"},
      {"yaml root", true, "- a\n", "yaml: line 1: the profile must be a mapping, not a sequence"},
      {"yaml syntax", true, "endpoints: [a\n",
       "yaml: line 2, column 1: did not find expected ',' or ']' (while parsing a flow sequence from line 1)"},
      {"yaml quote not closed before the end", true, "deploy_region: eu-de\nservice_name: 'svc\n\n",
       "yaml: line 4, column 1: found unexpected end of stream (while scanning a quoted scalar from line 2)"},
      {"yaml text left after the profile", true, "  service_name: s\nspace_name: x\n",
       "yaml: line 2, column 1: did not find expected <document start>"},
      {"yaml control character", true, "org_name: o\nservice_name: a\x1b\n",
       "yaml: line 2, column 16: control characters are not allowed"},
      // The text reaches the parser in pieces of 64 KiB: the place is
      // counted across them, a CR LF split between two included.
      {"yaml control character in a later piece", true,
       "a: " + std::string(65536 - 4, 'x') + "\r\nb: \xC3\xA9\x01\n",
       "yaml: line 2, column 5: control characters are not allowed"},
      {"yaml unknown anchor", true, "service_name: *s\n",
       "yaml: line 1, column 15: the referenced anchor is not defined"},
      {"yaml alias inside its own anchor", true, "endpoints: &e [*e]\n",
       "yaml: line 1: an alias refers to a node that encloses it"},
      {"yaml alias copies its node, the line is where the value is written", true,
       "limits: &r {second: x}\nendpoints:\n  - rate_limit: *r\n",
       R"(yaml: line 1: "endpoints[0].rate_limit.second" must be a whole number from 0 to 4294967295, not "x")"},
      {"yaml alias of a scalar, at the alias's line", true, "limit: &r x\nendpoints:\n  - rate_limit: {hour: *r}\n",
       R"(yaml: line 3: "endpoints[0].rate_limit.hour" must be a whole number from 0 to 4294967295, not "x")"},
      {"json nesting", false, R"({"x":)" + std::string(5000, '[') + std::string(5000, ']') + "}",
       "json: the document nests deeper than 1000 levels"},
      // A node inside 498 collections is the deepest read; the profile
      // mapping is the first of them.
      {"yaml nesting", true, "x: " + std::string(5000, '[') + std::string(5000, ']') + "\n",
       "yaml: line 1, column 502: the document nests too deeply"},
      {"yaml nesting, one level too deep", true, "x: " + std::string(498, '[') + "a" + std::string(498, ']') + "\n",
       "yaml: line 1, column 502: the document nests too deeply"},
      {"yaml alias bomb", true,
       "a: &a [x, x, x, x, x, x, x, x]\n"
       "b: &b [*a, *a, *a, *a, *a, *a, *a, *a]\n"
       "c: &c [*b, *b, *b, *b, *b, *b, *b, *b]\n"
       "d: &d [*c, *c, *c, *c, *c, *c, *c, *c]\n"
       "e: &e [*d, *d, *d, *d, *d, *d, *d, *d]\n"
       "f: &f [*e, *e, *e, *e, *e, *e, *e, *e]\n"
       "g: &g [*f, *f, *f, *f, *f, *f, *f, *f]\n",
       "yaml: line 5: aliases expand the document too much"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto p = c.yaml ? ReadYaml(c.text) : ReadJson(c.text);
    ASSERT_FALSE(p.has_value());
    EXPECT_EQ(p.error(), c.want);
  }
}

// What a reader made of a text, shown as the JSON form written from it.
std::string Form(const std::expected<Document, std::string>& p) {
  // Both outcomes become one text, so a comparison that fails shows the read error itself.
  return p ? WriteJson(*p) : "read error: " + p.error();
}

// A folded key replaces even an earlier exact one, so SPACE_NAME gives y over space_name. The
// folding is for keys only: LONG S stays as it is in the value of deploy_region. The key with an
// underscore at its end matches no member and is dropped.
TEST(ProfileRead, KeysAndScalars) {
  // JSON: a key without an exact match matches regardless of case, and a
  // later key overrides an earlier one; KELVIN SIGN folds to k, LONG S to s.
  EXPECT_EQ(Form(ReadJson(R"({"SERVICE_NAME":"a","Service_Name":"b","space_name":"x","SPACE_NAME":"y",)"
                          R"("org_name":"o","org_name":"p","\u017fervice_name_":"z","deploy_region":"\u017f",)"
                          R"("endpoints":[{"cert_map":{"cert\u212aey":"k"}}]})")),
            "{\n    \"service_name\": \"b\",\n    \"space_name\": \"y\",\n    \"org_name\": \"p\",\n"
            "    \"deploy_region\": \"\xC5\xBF\",\n    \"endpoints\": [\n        {\n"
            "            \"cert_map\": {\n                \"certkey\": \"k\"\n            }\n        }\n    ]\n}");
  EXPECT_EQ(Form(ReadJson(R"({"\u017fpace_name":"s"})")), "{\n    \"space_name\": \"s\"\n}");

  // YAML keys match exactly; any scalar is a text, only the plain null
  // spellings are null.
  EXPECT_EQ(Form(ReadYaml("SERVICE_NAME: a\nspace_name: true\norg_name: 0x1F\ndeploy_region: ~\n"
                          "deploy_target: 'null'\nendpoints:\n")),
            "{\n    \"space_name\": \"true\",\n    \"org_name\": \"0x1F\",\n    \"deploy_target\": \"null\"\n}");
  // A null list counts as absent, [] as present.
  auto null_list = ReadYaml("endpoints:\n");
  ASSERT_TRUE(null_list.has_value()) << null_list.error();
  // Seven is the number of required members, so endpoints is counted as missing here; with []
  // below only six are left.
  EXPECT_EQ(Validate(*null_list).size(), 7u);
  auto empty_list = ReadYaml("endpoints: []\n");
  ASSERT_TRUE(empty_list.has_value()) << empty_list.error();
  EXPECT_EQ(Validate(*empty_list).size(), 6u);

  // An empty YAML text, or one of comments only, is an empty profile.
  for (const char* text : {"", "# nothing\n"}) {
    auto e = ReadYaml(text);
    ASSERT_TRUE(e.has_value()) << e.error();
    EXPECT_EQ(Validate(*e).size(), 7u);
  }

  // The deepest nesting read: a scalar inside 498 collections.
  auto deep = ReadYaml("x: " + std::string(497, '[') + "a" + std::string(497, ']') + "\n");
  // The 497 brackets and the profile mapping make 498 collections. One more bracket is the case
  // that the error test expects to fail.
  EXPECT_TRUE(deep.has_value()) << deep.error();
}

// `text` in UTF-16 or UTF-32, with or without a byte order mark.
std::string Encode(std::u32string_view text, int unit, bool big_endian, bool bom) {
  std::string out;
  auto put = [&](char32_t c) {
    for (int k = 0; k < unit; ++k) {
      // Big-endian starts with the highest byte: in two bytes 0xFEFF uses shift 8, then 0, and
      // gives FE FF, while little-endian gives FF FE.
      int shift = 8 * (big_endian ? unit - 1 - k : k);
      out += static_cast<char>((c >> shift) & 0xFF);
    }
  };
  // The mark is written like any other character, so its bytes follow the chosen order and size.
  if (bom) put(0xFEFF);
  for (char32_t c : text) {
    // A character above U+FFFF needs two units in UTF-16. For U+1F600 the rest after 0x10000 is
    // 0xF600; its upper part 0x3D gives D83D and its lower ten bits 0x200 give DE00. In UTF-32 it
    // is written whole.
    if (unit == 2 && c > 0xFFFF) {
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      put(c);
    }
  }
  return out;
}

// Every encoding of the same text has to give the same UTF-8. Without a mark there are only the
// bytes to go by: the first letter s is 73 00 in UTF-16LE and 00 00 00 73 in UTF-32BE. The second
// value needs a surrogate pair in UTF-16.
TEST(ProfileRead, YamlEncodings) {
  const std::u32string text = U"service_name: caf\u00e9\nspace_name: \U0001F600\n";
  struct Case {
    const char* name;
    std::string bytes;
  } const kCases[] = {
      {"UTF-8 with byte order mark", "\xEF\xBB\xBFservice_name: caf\xC3\xA9\nspace_name: \xF0\x9F\x98\x80\n"},
      {"UTF-16LE", Encode(text, 2, false, true)},
      {"UTF-16BE", Encode(text, 2, true, true)},
      {"UTF-16LE without mark", Encode(text, 2, false, false)},
      {"UTF-32LE", Encode(text, 4, false, true)},
      {"UTF-32BE without mark", Encode(text, 4, true, false)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Form(ReadYaml(c.bytes)),
              "{\n    \"service_name\": \"caf\xC3\xA9\",\n    \"space_name\": \"\xF0\x9F\x98\x80\"\n}");
  }
}

// Texts are repaired a piece at a time: a sequence that a piece boundary
// would split is kept whole, and every byte that is not UTF-8 becomes U+FFFD
// wherever it lies.
TEST(ProfileRead, RepairAcrossPieces) {
  const std::string e_acute = "\xC3\xA9", euro = "\xE2\x82\xAC", bad = "\xFF\x80\x80\x80\x80";
  const std::string fffd = "\xEF\xBF\xBD";
  std::string value, want;
  // Every seventh character takes three bytes and the others two, 85715 bytes in all, which is
  // more than one piece of 65536.
  for (int i = 0; i < 40000; ++i) value += i % 7 == 0 ? euro : e_acute;
  want = value;
  // The five bad bytes must give five replacements, and the euro sign after them shows that
  // reading picks up again at the next whole character.
  value += bad + euro;
  want += fffd + fffd + fffd + fffd + fffd + euro;
  // Padding by 0 to 3 bytes moves the text against the piece boundary, so the cut falls at
  // different points of a sequence.
  for (int shift = 0; shift < 4; ++shift) {
    SCOPED_TRACE(shift);
    const std::string padded = std::string(static_cast<std::size_t>(shift), 'p');
    auto y = ReadYaml("service_name: " + padded + value + "\n");
    auto j = ReadJson(R"({"service_name":")" + padded + value + R"("})");
    const std::string written = "{\n    \"service_name\": \"" + padded + want + "\"\n}";
    EXPECT_EQ(Form(y), written);
    EXPECT_EQ(Form(j), written);
  }
}

TEST(ProfileWrite, YamlToJson) {
  auto p = ReadYaml(Slurp("full.yaml"));
  ASSERT_TRUE(p.has_value()) << p.error();
  EXPECT_EQ(Validate(*p), std::vector<std::string>{});
  EXPECT_EQ(WriteJson(*p), Slurp("full.json"));

  // The written form reads back to the same form.
  auto again = ReadJson(WriteJson(*p));
  ASSERT_TRUE(again.has_value()) << again.error();
  // The second trip starts from JSON, so this also shows that ReadJson keeps what WriteJson wrote.
  EXPECT_EQ(WriteJson(*again), WriteJson(*p));

  // An empty list is left out: the JSON of a profile with no endpoints has
  // no such member.
  auto empty = ReadYaml("endpoints: []\n");
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(WriteJson(*empty), "{}");

  // Bytes that are not UTF-8 become U+FFFD, one per byte.
  auto bad = ReadYaml("service_name: \"a\xff\xe2\x82z\"\n");
  ASSERT_TRUE(bad.has_value()) << bad.error();
  // The bytes E2 82 begin a three-byte sequence that z breaks off. They count one by one, so with
  // FF before them there are three replacements, not two.
  EXPECT_EQ(WriteJson(*bad), "{\n    \"service_name\": \"a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz\"\n}");
}

// An alias stands for what its anchor names, in validation and in the
// written form alike, wherever it is used.
TEST(ProfileWrite, AliasesStandForWhatTheyName) {
  auto p = ReadYaml(
      "service_name: &n svc\n"
      "space_name: *n\n"
      "endpoints:\n"
      "  - &e {public_dns: d, target_urls: [&t {url: \"https://h.example\"}]}\n"
      "  - *e\n"
      "  - {public_dns: *n, target_urls: [*t, null]}\n");
  ASSERT_TRUE(p.has_value()) << p.error();
  // The service name, the space name and the endpoints are given, the space name through an alias,
  // so four of the seven members are missing.
  std::vector<std::string> want = Required({"Org_name", "Service_provider_project_id", "Deploy_target", "Deploy_region"});
  want.push_back(Line("Profile.Endpoints[2].Target_urls[1]", "Target_urls[1]", "required"));
  EXPECT_EQ(Validate(*p), want);
  // Used twice below, because the alias *e has to be written exactly like the endpoint it names.
  const std::string endpoint =
      "        {\n"
      "            \"public_dns\": \"d\",\n"
      "            \"target_urls\": [\n"
      "                {\n"
      "                    \"url\": \"https://h.example\"\n"
      "                }\n"
      "            ]\n"
      "        }";
  // A null element that validation reports is still written as null, so the elements of the list
  // keep their places.
  EXPECT_EQ(WriteJson(*p),
            "{\n    \"service_name\": \"svc\",\n    \"space_name\": \"svc\",\n    \"endpoints\": [\n" + endpoint + ",\n" +
                endpoint + ",\n"
                "        {\n"
                "            \"public_dns\": \"svc\",\n"
                "            \"target_urls\": [\n"
                "                {\n"
                "                    \"url\": \"https://h.example\"\n"
                "                },\n"
                "                null\n"
                "            ]\n"
                "        }\n    ]\n}");
}

// A value under a key that names no member is not kept, except the parts an
// anchor stands on: an alias may name them later, from anywhere.
TEST(ProfileRead, UnknownKeysKeepOnlyAnchoredParts) {
  // The anchors sit at different depths under x, z and w, which name no member. k stands on a key,
  // so *k gives the text service_name and not v. The endpoint a is kept for its alias, but its own
  // unknown q is not written, while b inside q can still be named.
  auto p = ReadYaml(
      "x: [1, {y: [&u \"https://h.example\", 2]}, &n {public_dns: d}]\n"
      "z: {&k service_name: v}\n"
      "w: [&a {q: [&b v2], public_dns: e}]\n"
      "service_name: *u\n"
      "space_name: *k\n"
      "org_name: *b\n"
      "endpoints: [*n, *a]\n");
  ASSERT_TRUE(p.has_value()) << p.error();
  EXPECT_EQ(WriteJson(*p),
            "{\n    \"service_name\": \"https://h.example\",\n    \"space_name\": \"service_name\",\n"
            "    \"org_name\": \"v2\",\n    \"endpoints\": [\n        {\n            \"public_dns\": \"d\"\n        },\n"
            "        {\n            \"public_dns\": \"e\"\n        }\n    ]\n}");

  // Without anchors such a value costs nothing, however long.
  std::string items = "a";
  for (int i = 0; i < 20000; ++i) items += ",a";
  struct Case {
    const char* name;
    std::expected<Document, std::string> doc;
  } const kCases[] = {
      {"yaml", ReadYaml("x: [" + items + "]\nservice_name: s\nq: {" + items + "}\n")},
      {"json", ReadJson(R"({"x":[")" + items + R"("],"service_name":"s","q":{"a":[0,{"b":1}]}})")},
      {"long key and value", ReadYaml("? " + std::string(70000, 'k') + "\n: " + std::string(70000, 'v') +
                                      "\nservice_name: s\n")},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.doc.has_value()) << c.doc.error();
    // What the document holds has to stay within 64 KiB and 64 bytes. The long key and its value
    // come to 140000 bytes, so keeping either of them would break the limit.
    EXPECT_LE(c.doc->held(), 65536u + 64u);
    EXPECT_EQ(WriteJson(*c.doc), "{\n    \"service_name\": \"s\"\n}");
  }
}

}  // namespace
}  // namespace ob::profile
