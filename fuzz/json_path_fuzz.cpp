// JsonObj::Load plus path reads and writes. The input is a JSON text, then
// up to four paths, separated by NUL bytes. Whatever a successful Set stores,
// Get at the same path finds again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "util/jsons/jsons.h"
#include "tests/json_reads.h"

namespace {

using ob::fuzz::Check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  while (parts.size() < 5) {
    auto nul = in.find('\0');
    parts.push_back(in.substr(0, nul));
    if (nul == std::string_view::npos) break;
    in.remove_prefix(nul + 1);
  }
  using namespace ob::jsons;
  JsonObj doc = JsonObj::Empty();
  const std::string before = doc.Dump();
  if (!LoadText(doc, parts[0]).empty()) {
    Check(doc.Dump() == before, "a failed Load changed the object");
    return 0;
  }
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const std::string_view path = parts[i];
    (void)GetAt(doc, path);
    (void)HasAt(doc, path);
    (void)StringAt(doc, path);
    (void)BoolAt(doc, path);
    (void)NumberAt(doc, path);
    (void)ObjectAt(doc, path);
    (void)ListAt(doc, path);

    // A fresh value each time: storing a part of the document inside itself
    // would make a cycle, which no caller does.
    Value fresh = i % 2 ? Value(std::string(path)) : Value(List{Value(1.5), Value(nullptr)});
    const std::string want = DumpValue(fresh);
    if (doc.Set(path, fresh).second) {
      auto [got, found] = Get(Value(doc), path);
      Check(found, "Set succeeded but Get finds nothing");
      Check(DumpValue(got) == want, "Get finds another value than Set stored");
    }
    (void)PutAt(doc, path, Value(static_cast<std::int64_t>(i)));
  }
  (void)doc.Dump();
  (void)IndentedText(doc);
  return 0;
}
