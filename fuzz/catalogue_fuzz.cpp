// The embedded store's reading: the input as the gzip bytes of an entry,
// looked up by name and decompressed.
#include <cstddef>
#include <cstdint>
#include <span>

#include "i18n/resources.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ob::i18n::AssetEntry entry{"de.json", std::span<const unsigned char>(data, size), {}};
  const ob::i18n::AssetEntry store[] = {entry};
  (void)ob::i18n::Asset(store, "de.json");
  (void)ob::i18n::Asset(store, "missing.json");
  return 0;
}
