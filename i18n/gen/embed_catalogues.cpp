// Build-time tool: gzips each catalogue file and writes a C++ source holding
// the bytes as arrays plus the entry table that EmbeddedAssets() returns, and
// TranslatesNothing(), which names the catalogues that leave every message as
// it is (the English one: its messages are the ids), so that the program need
// not unpack them at start-up.
// Usage: ob_embed_catalogues OUTPUT.cpp CATALOGUE.json...
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "i18n/catalogue.h"

namespace {

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

std::optional<std::vector<unsigned char>> Gzip(const std::string& data) {
  z_stream zs{};
  // 16 + MAX_WBITS writes the gzip wrapper; its time field stays 0, so the
  // output depends on the input alone.
  if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    return std::nullopt;
  std::vector<unsigned char> out(deflateBound(&zs, data.size()) + 32);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  if (rc != Z_STREAM_END) return std::nullopt;
  return out;
}

// Whether every translation the program would read is its id (an empty one
// shows the id too). A catalogue the program cannot read is not such a one:
// the program reads it and reports it as it always did.
bool TranslatesNothing(const std::string& data) {
  const auto catalogue = ob::i18n::ParseCatalogue("", data);
  return catalogue && std::all_of(catalogue->begin(), catalogue->end(),
                                  [](const auto& entry) { return entry.first == entry.second; });
}

// SOURCE_DATE_EPOCH, when set, makes the recorded build time reproducible.
std::int64_t BuildTime() {
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0')
    return std::strtoll(epoch, nullptr, 10);
  return static_cast<std::int64_t>(std::time(nullptr));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUTPUT.cpp CATALOGUE.json...\n", argv[0]);
    return 2;
  }
  const std::int64_t build_time = BuildTime();
  std::ostringstream arrays;
  std::ostringstream table;
  std::ostringstream identity;
  for (int i = 2; i < argc; ++i) {
    const std::string path = argv[i];
    auto data = ReadFile(path);
    if (!data) {
      std::fprintf(stderr, "ob_embed_catalogues: cannot read %s\n", path.c_str());
      return 1;
    }
    auto gz = Gzip(*data);
    if (!gz) {
      std::fprintf(stderr, "ob_embed_catalogues: cannot compress %s\n", path.c_str());
      return 1;
    }
    const std::string name = std::filesystem::path(path).filename().string();
    arrays << "// " << name << "\nconstexpr unsigned char kData" << i - 2 << "[] = {";
    for (std::size_t b = 0; b < gz->size(); ++b) {
      arrays << (b % 16 == 0 ? "\n   " : "") << ' ' << static_cast<unsigned>((*gz)[b]) << ',';
    }
    arrays << "\n};\n\n";
    if (TranslatesNothing(*data)) identity << "std::string_view(\"" << name << "\"), ";
    table << "    {\"" << name << "\", kData" << i - 2 << ", {" << data->size() << "u, 0644, "
          << build_time << "}},\n";
  }

  std::ostringstream source;
  source << "// Generated at build time by ob_embed_catalogues from i18n/catalogues: do not edit.\n"
         << "#include \"i18n/resources.h\"\n\n#include <initializer_list>\n\n"
         << "namespace ob::i18n {\nnamespace {\n\n"
         << arrays.str()
         << "constexpr AssetEntry kEntries[] = {\n" << table.str() << "};\n\n"
         << "}  // namespace\n\n"
         << "std::span<const AssetEntry> EmbeddedAssets() { return kEntries; }\n\n"
         << "bool TranslatesNothing(std::string_view name) {\n"
         << "  for (std::string_view n : std::initializer_list<std::string_view>{" << identity.str() << "}) {\n"
         << "    if (n == name) return true;\n  }\n  return false;\n}\n\n"
         << "}  // namespace ob::i18n\n";

  const std::string out_path = argv[1];
  const std::string tmp_path = out_path + ".tmp";
  {
    std::ofstream out(tmp_path, std::ios::binary | std::ios::trunc);
    out << source.str();
    if (!out.flush()) {
      std::fprintf(stderr, "ob_embed_catalogues: cannot write %s\n", tmp_path.c_str());
      return 1;
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp_path, out_path, ec);
  if (ec) {
    std::fprintf(stderr, "ob_embed_catalogues: cannot write %s: %s\n", out_path.c_str(),
                 ec.message().c_str());
    return 1;
  }
  return 0;
}
