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
  if (!doc.Load(parts[0]).empty()) {
    Check(doc.Dump() == before, "a failed Load changed the object");
    return 0;
  }
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const std::string_view path = parts[i];
    (void)doc.Get(path);
    (void)doc.Has(path);
    (void)doc.GetString(path);
    (void)doc.GetBool(path);
    (void)doc.GetNumber(path);
    (void)doc.GetJsonObj(path);
    (void)doc.GetSlice(path);

    // A fresh value each time: storing a part of the document inside itself
    // would make a cycle, which no caller does.
    Value fresh = i % 2 ? Value(std::string(path)) : Value(List{Value(1.5), Value(nullptr)});
    const std::string want = DumpValue(fresh);
    if (doc.Set(path, fresh).second) {
      auto [got, found] = Get(Value(doc), path);
      Check(found, "Set succeeded but Get finds nothing");
      Check(DumpValue(got) == want, "Get finds another value than Set stored");
    }
    (void)doc.Put(path, Value(static_cast<std::int64_t>(i)));
  }
  (void)doc.Dump();
  (void)doc.String();
  return 0;
}
