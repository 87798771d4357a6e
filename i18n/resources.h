// The embedded store: the message catalogues, gzip-compressed at build time
// and compiled into the executable, looked up by entry name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace ob::i18n {

// What the store records about each file. Nothing in the program reads it;
// it is kept so that an entry describes itself like a file would.
struct AssetInfo {
  std::size_t size = 0;       // uncompressed bytes
  std::uint32_t mode = 0644;  // never a directory
  std::int64_t mod_time = 0;  // always 0: the bytes depend on the catalogue alone
};

struct AssetEntry {
  std::string_view name;              // e.g. "de.json"
  std::span<const unsigned char> gz;  // the file in gzip format
  AssetInfo info;
};

// The entries compiled into this executable (generated at build time).
std::span<const AssetEntry> EmbeddedAssets();

// Whether the embedded catalogue `name` leaves every message as it is (each
// translation is its id or empty), as found when it was embedded; such a
// catalogue is not unpacked at run time.
[[nodiscard]] bool TranslatesNothing(std::string_view name);

// The decompressed bytes of the embedded entry `name`; backslashes in the
// name count as "/". Errors: "Asset %s not found",
// "Asset %s can't read by error: %v" (name as passed).
[[nodiscard]] std::expected<std::string, std::string> Asset(std::string_view name);

// The same lookup in another store (tests use small ones).
[[nodiscard]] std::expected<std::string, std::string> Asset(std::span<const AssetEntry> store,
                                                            std::string_view name);

// Reads a whole gzip stream. Error: "Read %q: %v" with `name` and the cause.
[[nodiscard]] std::expected<std::string, std::string> Decompress(
    std::span<const unsigned char> gz, std::string_view name, std::size_t size_hint = 0);

}  // namespace ob::i18n
