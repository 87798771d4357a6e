// Lookup and gzip decompression of the embedded store's entries.
#include "i18n/resources.h"

#include <zlib.h>

#include <algorithm>

#include "util/format.h"

namespace ob::i18n {

std::expected<std::string, std::string> Decompress(std::span<const unsigned char> gz,
                                                   std::string_view name, std::size_t size_hint) {
  auto fail = [&](std::string_view cause) {
    return std::unexpected(Fill("Read %q: %v", {name, cause}));
  };
  z_stream zs{};
  // 16 + MAX_WBITS: accept the gzip wrapper only, so raw or zlib data is refused.
  if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK) return fail("cannot start decompression");
  zs.next_in = const_cast<Bytef*>(gz.data());  // zlib's API is not const-correct
  zs.avail_in = static_cast<uInt>(gz.size());

  std::string out;
  out.reserve(size_hint > 0 ? size_hint : gz.size() * 4);
  char buffer[16384];
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    zs.next_out = reinterpret_cast<Bytef*>(buffer);
    zs.avail_out = sizeof buffer;
    rc = inflate(&zs, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - zs.avail_out);
    if (rc == Z_STREAM_END) break;
    if (rc == Z_BUF_ERROR || (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0)) {
      // All input consumed and the stream has not ended: it was cut short.
      inflateEnd(&zs);
      return fail("unexpected EOF");
    }
    if (rc != Z_OK) {
      std::string cause = zs.msg != nullptr ? zs.msg : "invalid gzip data";
      inflateEnd(&zs);
      return fail(cause);
    }
  }
  inflateEnd(&zs);
  return out;
}

std::expected<std::string, std::string> Asset(std::span<const AssetEntry> store,
                                              std::string_view name) {
  std::string canonical(name);
  std::replace(canonical.begin(), canonical.end(), '\\', '/');
  auto it = std::find_if(store.begin(), store.end(),
                         [&](const AssetEntry& e) { return e.name == canonical; });
  if (it == store.end()) return std::unexpected(Fill("Asset %s not found", {name}));
  auto bytes = Decompress(it->gz, it->name, it->info.size);
  if (!bytes) return std::unexpected(Fill("Asset %s can't read by error: %v", {name, bytes.error()}));
  return bytes;
}

std::expected<std::string, std::string> Asset(std::string_view name) {
  return Asset(EmbeddedAssets(), name);
}

}  // namespace ob::i18n
