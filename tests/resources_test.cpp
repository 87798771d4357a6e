// The embedded store: lookup, decompression errors, and the invariants of
// every catalogue shipped inside the executable.
#include "i18n/resources.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "i18n/i18n.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Gzip(std::string_view data) {
  z_stream zs{};
  EXPECT_EQ(deflateInit2(&zs, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  Bytes out(deflateBound(&zs, data.size()) + 32);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// The source folders of the program (the tests and tools are not part of
// it), found from the catalogues' folder, i18n/catalogues.
std::filesystem::path SourceRoot() { return std::filesystem::path(OB_CATALOGUE_DIR).parent_path().parent_path(); }
const char* const kProgramFolders[] = {"shell", "commands", "profile", "client", "i18n", "util", "platform"};

// The C++ escapes the message texts use, undone.
std::string Unescape(std::string_view literal) {
  std::string out;
  for (std::size_t i = 0; i < literal.size(); ++i) {
    if (literal[i] != '\\' || i + 1 == literal.size()) {
      out += literal[i];
      continue;
    }
    const char c = literal[++i];
    out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
  }
  return out;
}

struct SourceTexts {
  std::vector<std::pair<std::string, std::string>> translated;  // the text of each T("...") and its file
  std::set<std::string> literals;                                // every string literal
};

// Every T("...") and every string literal of the program's sources.
SourceTexts ReadSources() {
  static const std::regex kLiteral(R"re("((?:[^"\\\n]|\\.)*)")re");
  static const std::regex kTranslated(R"re(\bT\("((?:[^"\\\n]|\\.)*)"\))re");
  SourceTexts found;
  for (const char* folder : kProgramFolders) {
    for (const auto& file : std::filesystem::recursive_directory_iterator(SourceRoot() / folder)) {
      const std::string ext = file.path().extension().string();
      if (ext != ".cpp" && ext != ".h") continue;
      std::ifstream in(file.path(), std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const std::string name = file.path().lexically_relative(SourceRoot()).string();
      for (std::sregex_iterator m(text.begin(), text.end(), kTranslated), end; m != end; ++m)
        found.translated.emplace_back(Unescape((*m)[1].str()), name);
      for (std::sregex_iterator m(text.begin(), text.end(), kLiteral), end; m != end; ++m)
        found.literals.insert(Unescape((*m)[1].str()));
    }
  }
  return found;
}

// The message ids, in catalogue order: the English catalogue's.
std::vector<std::string> CatalogueIds() {
  auto bytes = ob::i18n::Asset("en_US.json");
  EXPECT_TRUE(bytes) << bytes.error();
  std::vector<std::string> ids;
  if (!bytes) return ids;
  auto doc = nlohmann::json::parse(*bytes, nullptr, false);
  if (!doc.is_array()) return ids;
  for (const auto& element : doc)
    if (element.is_object() && element.contains("id") && element["id"].is_string()) ids.push_back(element["id"]);
  return ids;
}

// Texts the program passes to T that no catalogue holds, so that they read
// in English in every locale: usage texts (English anyway), two table
// headers and a few run-time messages.
const std::set<std::string> kEnglishEverywhere = {
    "Orbalog events options such as log retention",
    "CommandError: You must specify output file.",
    "Manage Service Providers' settings",
    "No events. \n",
    "SpaceId",
    "Specify Upstream Service log events `FILE`(PATH/filename)",
    "Specify service provider setting `FILE`(PATH/filename)",
    "at account level or not",
    "property",
    "retention",
    "retention days",
    "value",
};

// Every text the program translates has its message (or is one of those
// kept English), and every message is
// a text of the program (given to T where it stands, or through a table or
// a record field that reaches T).
TEST(EmbeddedStore, TheMessagesAreTheTextsTheProgramTranslates) {
  const SourceTexts sources = ReadSources();
  ASSERT_GT(sources.translated.size(), 50u);  // the sources were found
  const std::vector<std::string> ids = CatalogueIds();
  const std::set<std::string> known(ids.begin(), ids.end());
  EXPECT_EQ(known.size(), ids.size()) << "a message id stands twice";
  std::set<std::string> english_used;
  for (const auto& [text, file] : sources.translated) {
    if (kEnglishEverywhere.contains(text)) {
      english_used.insert(text);
      continue;
    }
    EXPECT_TRUE(known.contains(text)) << file << ": T(\"" << text << "\") has no message";
  }
  EXPECT_EQ(english_used, kEnglishEverywhere);
  for (const std::string& text : kEnglishEverywhere) EXPECT_FALSE(known.contains(text)) << text;
  for (const std::string& id : ids) EXPECT_TRUE(sources.literals.contains(id)) << "no text of the program: " << id;
}

// The placeholders of a message in order, e.g. "%s%v".
std::string Placeholders(std::string_view text) {
  std::string found;
  for (std::size_t i = text.find('%'); i != std::string_view::npos && i + 1 < text.size();
       i = text.find('%', i + 1)) {
    if (text[i + 1] == 's' || text[i + 1] == 'v') found += text.substr(i, 2);
  }
  return found;
}

// Literals that must reach the user unchanged in every language.
const char* const kKeptLiterals[] = {
    "CommandError: ", "'cf login'", "'cf target -o ORG'", "'cf target -s SPACE'",
    "env[OB_SERVICE_NAME]", "`FILE`", "`FORMAT`", "[cadf|kong]", "stashwick", "Orbalog", "SSL_CERT_FILE",
    "SSL_CERT_DIR", "OPENSSL_CONF", "OpenSSL",
};

// The folder i18n/catalogues, the table of locales and the store hold the
// same files: a catalogue added without its row in i18n/locales.txt shows
// here (a row without its file already stops the configuring).
TEST(EmbeddedStore, HoldsTheCatalogueOfEveryLocaleAndNoOther) {
  std::vector<std::string> folder;
  for (const auto& file : std::filesystem::directory_iterator(OB_CATALOGUE_DIR)) {
    folder.push_back(file.path().filename().string());
  }
  std::sort(folder.begin(), folder.end());
  ASSERT_FALSE(folder.empty());

  std::vector<std::string> table;
  for (const auto& locale : ob::i18n::SupportedLocales()) table.emplace_back(locale.catalogue);
  std::sort(table.begin(), table.end());
  table.erase(std::unique(table.begin(), table.end()), table.end());
  EXPECT_EQ(table, folder);

  std::vector<std::string> embedded;
  for (const auto& entry : ob::i18n::EmbeddedAssets()) {
    embedded.emplace_back(entry.name);
    EXPECT_EQ(entry.info.mode, 0644u) << entry.name;
  }
  EXPECT_EQ(embedded, folder);  // and in the order of their names
}

TEST(EmbeddedStore, EveryCatalogueKeepsTheMessagesOfTheProgram) {
  const std::vector<std::string> ids = CatalogueIds();
  ASSERT_FALSE(ids.empty());
  for (const auto& entry : ob::i18n::EmbeddedAssets()) {
    SCOPED_TRACE(std::string(entry.name));
    auto bytes = ob::i18n::Asset(entry.name);
    ASSERT_TRUE(bytes) << bytes.error();
    EXPECT_EQ(bytes->size(), entry.info.size);
    auto doc = nlohmann::json::parse(*bytes, nullptr, false);
    ASSERT_TRUE(doc.is_array());
    ASSERT_EQ(doc.size(), ids.size());
    bool translates_nothing = true;
    for (std::size_t i = 0; i < ids.size(); ++i) {
      const auto& element = doc[i];
      SCOPED_TRACE(ids[i]);
      ASSERT_TRUE(element.is_object());
      EXPECT_EQ(element.size(), 3u);
      ASSERT_TRUE(element.value("id", nlohmann::json()).is_string());
      ASSERT_TRUE(element.value("translation", nlohmann::json()).is_string());
      EXPECT_EQ(element.value("modified", nlohmann::json()), false);
      const std::string id = element["id"];
      const std::string text = element["translation"];
      EXPECT_EQ(id, ids[i]);
      EXPECT_FALSE(text.empty());
      EXPECT_EQ(Placeholders(text), Placeholders(id));
      EXPECT_EQ(text.ends_with('\n'), id.ends_with('\n'));
      EXPECT_EQ(text.find('\n'), text.ends_with('\n') ? text.size() - 1 : std::string::npos);
      for (std::string_view literal : kKeptLiterals) {
        if (id.find(literal) != std::string::npos) {
          EXPECT_NE(text.find(literal), std::string::npos) << literal;
        }
      }
      if (entry.name == "en_US.json") {
        EXPECT_EQ(text, id);
      }
      if (text != id) translates_nothing = false;
    }
    // Only a catalogue that changes no message may be skipped at start-up.
    EXPECT_EQ(ob::i18n::TranslatesNothing(entry.name), translates_nothing);
  }
}

TEST(Asset, LooksUpAndReportsErrors) {
  const Bytes ok = Gzip("hello");
  const Bytes bad = {'n', 'o', 't', ' ', 'g', 'z'};
  const ob::i18n::AssetEntry store[] = {
      {"sub/ok.json", ok, {5, 0644, 0}},
      {"bad.json", bad, {5, 0644, 0}},
  };
  struct Case {
    const char* name;
    bool ok;
    const char* want;  // bytes, or the error text
  };
  const Case kCases[] = {
      {"sub/ok.json", true, "hello"},
      {"sub\\ok.json", true, "hello"},
      {"xx.json", false, "Asset xx.json not found"},
      {"sub\\xx.json", false, "Asset sub\\xx.json not found"},
      {"bad.json", false,
       "Asset bad.json can't read by error: Read \"bad.json\": incorrect header check"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto got = ob::i18n::Asset(store, c.name);
    ASSERT_EQ(got.has_value(), c.ok);
    EXPECT_EQ(c.ok ? *got : got.error(), c.want);
  }
}

TEST(Asset, EmbeddedStoreAnswersByName) {
  auto de = ob::i18n::Asset("de.json");
  ASSERT_TRUE(de) << de.error();
  EXPECT_NE(de->find("\"Fehlgeschlagen: %s\""), std::string::npos);
  auto missing = ob::i18n::Asset("xx.json");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Asset xx.json not found");
}

TEST(Decompress, ReportsUnreadableData) {
  const Bytes good = Gzip("some catalogue text");
  Bytes truncated(good.begin(), good.end() - 6);
  Bytes wrong_checksum = good;
  wrong_checksum[wrong_checksum.size() - 8] ^= 0xff;  // the CRC-32 in the trailer
  struct Case {
    const char* what;
    const char* name;
    Bytes data;
    const char* want;
  };
  const Case kCases[] = {
      {"not gzip", "a.json", {'{', '}'}, "Read \"a.json\": incorrect header check"},
      {"empty", "a.json", {}, "Read \"a.json\": unexpected EOF"},
      {"cut short", "a.json", truncated, "Read \"a.json\": unexpected EOF"},
      {"wrong checksum", "a.json", wrong_checksum, "Read \"a.json\": incorrect data check"},
      {"name quoted", "dir\\\"x\".json", {'{', '}'}, "Read \"dir\\\\\\\"x\\\".json\": incorrect header check"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    auto got = ob::i18n::Decompress(c.data, c.name);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), c.want);
  }
  auto round_trip = ob::i18n::Decompress(good, "a.json");
  ASSERT_TRUE(round_trip) << round_trip.error();
  EXPECT_EQ(*round_trip, "some catalogue text");
}

}  // namespace
