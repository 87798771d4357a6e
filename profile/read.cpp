// The two readers of a profile text: the syntax reader keeps what may name a
// record member, then every kept value is checked against its member.
#include <string>

#include "profile/dialects.h"
#include "profile/doc.h"
#include "profile/keys.h"
#include "profile/shape.h"
#include "profile/syntax.h"

namespace ob::profile {

namespace {

bool JsonKeyKept(std::string_view key) { return NamesAMember(kJsonDialect, key); }
bool YamlKeyKept(std::string_view key) { return NamesAMember(kYamlDialect, key); }

std::expected<Document, std::string> Checked(std::expected<Document, std::string> doc) {
  if (!doc) return doc;
  if (std::string error = CheckShape(*doc); !error.empty()) return std::unexpected(std::move(error));
  return doc;
}

}  // namespace

std::expected<Document, std::string> ReadJson(std::string_view text) { return Checked(ParseJsonText(text, JsonKeyKept)); }

std::expected<Document, std::string> ReadYaml(std::string_view text) { return Checked(ParseYamlText(text, YamlKeyKept)); }

Document EmptyProfile() {
  Document doc(kJsonDialect);
  doc.close(doc.add(Document::Kind::Map, 0));
  return doc;
}

}  // namespace ob::profile
