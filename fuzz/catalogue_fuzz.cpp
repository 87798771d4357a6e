// The embedded store and the catalogue reader: the input as the gzip bytes
// of an entry, looked up by name and decompressed, and the input (or what it
// decompresses to) read as a catalogue. What an entry gives back compresses
// and decompresses to the same bytes; a catalogue that is read holds exactly
// the entries of the document with a translation, sorted by id, the first of
// an id ahead of later ones.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz/check.h"
#include "i18n/catalogue.h"
#include "i18n/resources.h"

namespace {

using ob::fuzz::Check;

// `bytes` as a gzip stream, by zlib's own one-call compressor.
std::string Gzip(const std::string& bytes) {
  z_stream zs{};
  Check(deflateInit2(&zs, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK,
        "zlib does not start");
  std::string out(deflateBound(&zs, bytes.size()), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  zs.avail_in = static_cast<uInt>(bytes.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  Check(deflate(&zs, Z_FINISH) == Z_STREAM_END, "zlib does not compress");
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

std::span<const unsigned char> Bytes(std::string_view s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

// The document's entries that a lookup can find: objects whose "id" and
// "translation" are texts, the translation not empty. Checked only for a
// document the reader took.
void CheckCatalogue(const std::string& text) {
  auto catalogue = ob::i18n::ParseCatalogue("de.json", text);
  if (!catalogue) {
    Check(catalogue.error().starts_with("de.json is not a message catalogue"), "a refusal in another form");
    return;
  }
  const auto doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  Check(doc.is_array(), "a catalogue read from what is not a list");
  // Each id's translations, in the document's order and in the catalogue's.
  std::map<std::string, std::vector<std::string>> want, got;
  for (const auto& element : doc) {
    Check(element.is_object() && element.contains("id") && element["id"].is_string() &&
              element.contains("translation") && element["translation"].is_string(),
          "a catalogue read from a list with an entry that is not one");
    const std::string& translation = element["translation"].get_ref<const std::string&>();
    if (!translation.empty()) want[element["id"].get_ref<const std::string&>()].push_back(translation);
  }
  for (std::size_t i = 0; i < catalogue->size(); ++i) {
    Check(i == 0 || (*catalogue)[i - 1].first <= (*catalogue)[i].first, "entries not sorted by id");
    got[(*catalogue)[i].first].push_back((*catalogue)[i].second);
  }
  // So the first of an id, the one a lookup finds, is the document's first.
  Check(got == want, "the catalogue holds other entries than the document, or in another order");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const ob::i18n::AssetEntry store[] = {{"de.json", Bytes(input), {}}};
  auto missing = ob::i18n::Asset(store, "missing.json");
  Check(!missing && missing.error() == "Asset missing.json not found", "a name not in the store was found");

  auto bytes = ob::i18n::Asset(store, "de.json");
  if (!bytes) {
    Check(bytes.error().starts_with("Asset de.json can't read by error: "), "a failure in another form");
  } else {
    const std::string again = Gzip(*bytes);
    const ob::i18n::AssetEntry round[] = {{"de.json", Bytes(again), {}}};
    auto back = ob::i18n::Asset(round, "de.json");
    Check(back && *back == *bytes, "what an entry gives back does not come back through gzip");
    CheckCatalogue(*bytes);
  }
  CheckCatalogue(std::string(input));
  return 0;
}
