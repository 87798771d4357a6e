// The writers against the reader: what Dump writes reads back to the same
// document, String writes the same document indented, and both are JSON
// that an independent reader accepts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz/check.h"
#include "util/jsons/jsons.h"
#include "tests/json_reads.h"

namespace {

using ob::fuzz::Check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using ob::jsons::JsonObj;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  JsonObj doc = JsonObj::Empty();
  if (!LoadText(doc, text).empty()) return 0;

  const std::string dump = doc.Dump();
  Check(!dump.empty(), "Dump of a loaded document is empty");
  Check(nlohmann::json::accept(dump), "Dump wrote text that is not JSON");
  JsonObj again = JsonObj::Empty();
  Check(LoadText(again, dump).empty(), "Load refuses what Dump wrote");
  Check(again.Dump() == dump, "Dump(Load(Dump(x))) differs from Dump(x)");

  const std::string indented = IndentedText(doc);
  Check(nlohmann::json::accept(indented), "String wrote text that is not JSON");
  JsonObj from_indented = JsonObj::Empty();
  Check(LoadText(from_indented, indented).empty(), "Load refuses what String wrote");
  Check(from_indented.Dump() == dump, "String and Dump hold different documents");
  return 0;
}
