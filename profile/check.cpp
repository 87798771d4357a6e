// Validation of a profile: each member's rules in order, the first failing
// rule reported once per member, lines in document order.
#include <initializer_list>
#include <string>

#include "profile/record_view.h"
#include "profile/rules.h"

namespace ob::profile {

namespace {

enum class Rule { Required, Uuid, Url, Uri, DeployTarget };

class Checker {
 public:
  Checker(const Document& doc, const std::function<void(std::string_view)>& emit) : doc(doc), emit_(emit) {}

  const Document& doc;

  // `at` is the path of the record holding the member, e.g.
  // "Profile.Endpoints[0]".
  void Text(const std::string& at, std::string_view field, std::uint32_t value, std::initializer_list<Rule> rules) {
    std::string_view v = TextOf(doc, value);
    for (Rule r : rules) {
      if (!Passes(r, v)) return Fail(at + "." + std::string(field), field, Tag(r));
    }
  }

  // A required list of records: absent fails; a null element fails
  // "required" under its index; every other element is checked by `each`.
  template <Record R, class F>
  void RequiredList(const std::string& at, std::string_view field, std::uint32_t list, F each) {
    std::string path = at + "." + std::string(field);
    if (!Present(doc, list)) return Fail(path, field, "required");
    std::size_t i = 0;
    for (std::uint32_t e = list + 1; e < doc.next(list); e = doc.next(e), ++i) {
      std::string index = "[" + std::to_string(i) + "]";
      const std::uint32_t element = doc.resolve(e);
      if (!Present(doc, element)) {
        Fail(path + index, std::string(field) + index, "required");
      } else {
        each(path + index, RecordView<R>(doc, element));
      }
    }
  }

  // An optional list of records: null elements are skipped.
  template <Record R, class F>
  void OptionalList(const std::string& at, std::string_view field, std::uint32_t list, F each) {
    if (!Present(doc, list)) return;
    std::string path = at + "." + std::string(field);
    std::size_t i = 0;
    for (std::uint32_t e = list + 1; e < doc.next(list); e = doc.next(e), ++i) {
      const std::uint32_t element = doc.resolve(e);
      if (Present(doc, element)) each(path + "[" + std::to_string(i) + "]", RecordView<R>(doc, element));
    }
  }

 private:
  static bool Passes(Rule r, std::string_view v) {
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
    line_.assign("Key: '").append(path).append("' Error:Field validation for '").append(field);
    line_.append("' failed on the '").append(tag).append("' tag");
    emit_(line_);
  }

  const std::function<void(std::string_view)>& emit_;
  std::string line_;
};

// The user's UAA settings, the transformers (and the header and data
// replacements inside them) and the rate limit carry no rules: their members
// are passed on to the service as written. A rate limit of zero stands for
// no limit, so no value the reader accepts can fail.
void CheckEndpoint(Checker& c, const std::string& at, const RecordView<Endpoint>& e) {
  c.Text(at, "Public_dns", e["public_dns"], {Rule::Required});
  c.RequiredList<TargetUrl>(at, "Target_urls", e["target_urls"], [&](const std::string& p, const auto& t) {
    c.Text(p, "Url", t["url"], {Rule::Required, Rule::Url});
  });
  if (std::uint32_t n = e["distribution_forwarder"]; Present(c.doc, n)) {
    RecordView<DistributionForwarder> f(c.doc, n);
    std::string p = at + ".Distribution_forwarder";
    c.Text(p, "Vellum_db_url", f["vellum_db_url"], {Rule::Required, Rule::Url});
    c.Text(p, "Vellum_token", f["vellum_token"], {Rule::Required});
    c.Text(p, "Openstack_url", f["openstack_url"], {Rule::Required, Rule::Url});
  }
  if (std::uint32_t n = e["cert_map"]; Present(c.doc, n)) {
    RecordView<CertMap> m(c.doc, n);
    std::string p = at + ".Cert_map";
    c.Text(p, "Certcrt", m["certcrt"], {Rule::Required});
    c.Text(p, "Certkey", m["certkey"], {Rule::Required});
  }
}

// The user fields and the secrets (their substitutions included) carry no
// rules either.
void CheckCadfRule(Checker& c, const std::string& at, const RecordView<CadfRule>& r) {
  c.Text(at, "Rule", r["rule"], {Rule::Required});
  c.Text(at, "Resource", r["resource"], {Rule::Required});
  c.Text(at, "Value", r["value"], {Rule::Required});
  c.Text(at, "Sample_uri", r["sample_uri"], {Rule::Required, Rule::Uri});
}

}  // namespace

void Validate(const Document& doc, const std::function<void(std::string_view)>& line) {
  Checker c(doc, line);
  const RecordView<Profile> p(doc, 0);
  const std::string at = "Profile";
  c.Text(at, "Service_name", p["service_name"], {Rule::Required});
  c.Text(at, "Space_name", p["space_name"], {Rule::Required});
  c.Text(at, "Org_name", p["org_name"], {Rule::Required});
  c.Text(at, "Service_provider_project_id", p["service_provider_project_id"], {Rule::Required, Rule::Uuid});
  c.Text(at, "Deploy_target", p["deploy_target"], {Rule::Required, Rule::DeployTarget});
  c.Text(at, "Deploy_region", p["deploy_region"], {Rule::Required});
  c.RequiredList<Endpoint>(at, "Endpoints", p["endpoints"],
                           [&](const std::string& path, const auto& e) { CheckEndpoint(c, path, e); });
  c.OptionalList<CadfRule>(at, "Cadf_rules", p["cadf_rules"],
                           [&](const std::string& path, const auto& r) { CheckCadfRule(c, path, r); });
}

std::vector<std::string> Validate(const Document& doc) {
  std::vector<std::string> lines;
  Validate(doc, [&](std::string_view l) { lines.emplace_back(l); });
  return lines;
}

}  // namespace ob::profile
