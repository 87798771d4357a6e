// The list streamed out of a large answer against the whole-text reader: the
// first byte sets the size of the pieces the text arrives in, the rest is the
// answer. StreamList succeeds exactly when JsonObj::Load reads the trimmed
// text as an object, and hands out the elements Load finds under the key;
// StreamObject reads the same document as Load; StreamMembers succeeds on
// the same texts and writes each member as Dump writes the member Load keeps;
// StreamRecords succeeds on them too and hands out, of each element, the
// members of the few names asked for that Load finds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "tests/json_reads.h"
#include "tests/stream_list.h"
#include "util/ascii.h"
#include "util/jsons/jsons.h"
#include "util/jsons/stream.h"

namespace {

using ob::fuzz::Check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ob::jsons;
  if (size == 0) return 0;
  const std::size_t piece_size = 1 + data[0] % 16;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::size_t at = 0;
  PieceSource next = [&](std::string& piece) {
    if (at >= text.size()) return false;
    piece.assign(text.substr(at, piece_size));
    at += piece.size();
    return true;
  };
  std::vector<std::string> got;
  const bool ok = StreamList(next, "L", [&] { got.clear(); }, [&](Value v) { got.push_back(DumpValue(v)); });

  const std::string_view whole = ob::TrimSpace(text);
  JsonObj doc = JsonObj::Empty();
  const bool want_ok = !whole.empty() && whole != "null" && LoadText(doc, whole).empty();
  Check(ok == want_ok, ok ? "StreamList took a text that Load refuses"
                          : "StreamList refused a text that Load takes");
  at = 0;
  const std::optional<JsonObj> object = StreamObject(next);
  Check(object.has_value() == ok, "StreamObject and StreamList disagree on the text");
  if (!ok) return 0;
  std::vector<std::string> want;
  for (const Value& v : ListAt(doc, "L")) want.push_back(DumpValue(v));
  Check(got == want, "StreamList handed out other elements than Load finds");
  Check(object->Dump() == doc.Dump(), "StreamObject read another document than Load");

  at = 0;
  std::map<std::string, std::string> members;
  const bool members_ok = StreamMembers(next, [&](std::string k, std::string t) { members[std::move(k)] = std::move(t); });
  Check(members_ok == ok, "StreamMembers and StreamList disagree on the text");
  std::map<std::string, std::string> want_members;
  for (const auto& [k, v] : MembersOf(doc)) want_members[k] = DumpValue(v);
  Check(members == want_members, "StreamMembers wrote other members than Load keeps");

  // Keys of one or two letters, as the fuzzer finds them.
  const std::vector<std::string> fields = {"a", "b", "L", ""};
  at = 0;
  std::vector<std::string> records;
  const bool records_ok = StreamRecords(next, "L", fields, [&] { records.clear(); }, [&](std::vector<Value>& r) {
    std::string line;
    for (const Value& v : r) line += DumpValue(v) + ";";
    records.push_back(line);
  });
  Check(records_ok == ok, "StreamRecords and StreamList disagree on the text");
  std::vector<std::string> want_records;
  for (const Value& v : ListAt(doc, "L")) {
    std::string line;
    for (const std::string& f : fields) {
      const Members* m = v.MembersPtr();
      auto it = m ? m->find(f) : Members::const_iterator();
      line += (m && it != m->end() ? DumpValue(it->second) : std::string("null")) + ";";
    }
    want_records.push_back(line);
  }
  Check(records == want_records, "StreamRecords handed out other members than Load finds");
  return 0;
}
