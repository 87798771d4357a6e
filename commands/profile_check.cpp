// Validation of a profile: each member's rules in order, the first failing
// rule reported once per member, lines in document order.
#include <initializer_list>
#include <string>

#include "commands/profile_doc.h"
#include "commands/profile_rules.h"

namespace ob::profile {

namespace {

enum class Rule { Required, Uuid, Url, Uri, DeployTarget };

class Checker {
 public:
  std::vector<std::string> lines;

  // `at` is the path of the record holding the member, e.g.
  // "Profile.Endpoints[0]".
  void Text(const std::string& at, std::string_view field, const std::string& v, std::initializer_list<Rule> rules) {
    for (Rule r : rules) {
      if (!Passes(r, v)) return Fail(at + "." + std::string(field), field, Tag(r));
    }
  }

  // A required list of records: absent fails; a null element fails
  // "required" under its index; every other element is checked by `each`.
  template <class T, class F>
  void RequiredList(const std::string& at, std::string_view field, const RecordList<T>& list, F each) {
    std::string path = at + "." + std::string(field);
    if (!list) return Fail(path, field, "required");
    for (std::size_t i = 0; i < list->size(); ++i) {
      std::string index = "[" + std::to_string(i) + "]";
      if (!(*list)[i]) {
        Fail(path + index, std::string(field) + index, "required");
      } else {
        each(path + index, *(*list)[i]);
      }
    }
  }

  // An optional list of records: null elements are skipped.
  template <class T, class F>
  void OptionalList(const std::string& at, std::string_view field, const RecordList<T>& list, F each) {
    if (!list) return;
    std::string path = at + "." + std::string(field);
    for (std::size_t i = 0; i < list->size(); ++i)
      if ((*list)[i]) each(path + "[" + std::to_string(i) + "]", *(*list)[i]);
  }

 private:
  static bool Passes(Rule r, const std::string& v) {
    switch (r) {
      case Rule::Required: return !v.empty();
      case Rule::Uuid: return IsUuid(v);
      case Rule::Url: return IsUrl(v);
      case Rule::Uri: return IsUri(v);
      case Rule::DeployTarget: return v == "dev" || v == "stage1" || v == "product";
    }
    return false;
  }
  static std::string_view Tag(Rule r) {
    switch (r) {
      case Rule::Required: return "required";
      case Rule::Uuid: return "uuid";
      case Rule::Url: return "url";
      case Rule::Uri: return "uri";
      case Rule::DeployTarget: return "eq|eq|eq";  // one "eq" per allowed value
    }
    return "";
  }
  void Fail(const std::string& path, std::string_view field, std::string_view tag) {
    std::string line = "Key: '";
    line.append(path).append("' Error:Field validation for '").append(field);
    line.append("' failed on the '").append(tag).append("' tag");
    lines.push_back(std::move(line));
  }
};

// The user's UAA settings, the transformers (and the header and data
// replacements inside them) and the rate limit carry no rules: their members
// are passed on to the service as written. A rate limit of zero stands for
// no limit, so no value the reader accepts can fail.
void CheckEndpoint(Checker& c, const std::string& at, const Endpoint& e) {
  c.Text(at, "Public_dns", e.Public_dns, {Rule::Required});
  c.RequiredList(at, "Target_urls", e.Target_urls, [&](const std::string& p, const TargetUrl& t) {
    c.Text(p, "Url", t.Url, {Rule::Required, Rule::Url});
  });
  if (const auto& f = e.Distribution_forwarder) {
    std::string p = at + ".Distribution_forwarder";
    c.Text(p, "Vellum_db_url", f->Vellum_db_url, {Rule::Required, Rule::Url});
    c.Text(p, "Vellum_token", f->Vellum_token, {Rule::Required});
    c.Text(p, "Openstack_url", f->Openstack_url, {Rule::Required, Rule::Url});
  }
  if (const auto& m = e.Cert_map) {
    std::string p = at + ".Cert_map";
    c.Text(p, "Certcrt", m->Certcrt, {Rule::Required});
    c.Text(p, "Certkey", m->Certkey, {Rule::Required});
  }
}

// The user fields and the secrets (their substitutions included) carry no
// rules either.
void CheckCadfRule(Checker& c, const std::string& at, const CadfRule& r) {
  c.Text(at, "Rule", r.Rule, {Rule::Required});
  c.Text(at, "Resource", r.Resource, {Rule::Required});
  c.Text(at, "Value", r.Value, {Rule::Required});
  c.Text(at, "Sample_uri", r.Sample_uri, {Rule::Required, Rule::Uri});
}

}  // namespace

std::vector<std::string> Validate(const Profile& p) {
  Checker c;
  const std::string at = "Profile";
  c.Text(at, "Service_name", p.Service_name, {Rule::Required});
  c.Text(at, "Space_name", p.Space_name, {Rule::Required});
  c.Text(at, "Org_name", p.Org_name, {Rule::Required});
  c.Text(at, "Service_provider_project_id", p.Service_provider_project_id, {Rule::Required, Rule::Uuid});
  c.Text(at, "Deploy_target", p.Deploy_target, {Rule::Required, Rule::DeployTarget});
  c.Text(at, "Deploy_region", p.Deploy_region, {Rule::Required});
  c.RequiredList(at, "Endpoints", p.Endpoints,
                 [&](const std::string& path, const Endpoint& e) { CheckEndpoint(c, path, e); });
  c.OptionalList(at, "Cadf_rules", p.Cadf_rules,
                 [&](const std::string& path, const CadfRule& r) { CheckCadfRule(c, path, r); });
  return std::move(c.lines);
}

}  // namespace ob::profile
