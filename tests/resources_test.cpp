// The embedded store: lookup, decompression errors, and the invariants of
// every catalogue shipped inside the executable.
#include "i18n/resources.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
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

// The message ids, in catalogue order: what the program passes to T.
const char* const kIds[] = {
    "Thanks for using Corvane-Orbalog plugin!",
    "Corvane Orbalog Management",
    "Cannot continue. Is your API endpoint set?",
    "Not logged in. Use 'cf login' to log in.",
    "No org targeted, use 'cf target -o ORG'",
    "No space targeted, use 'cf target -s SPACE'",
    "View Orbalog events status",
    "start date, in format 2006-01-02",
    "end date, in format 2006-01-02",
    "Delete Orbalog events",
    "Return gzip event stream in format json",
    "output file",
    "gzip compressed stream",
    "Download Orbalog logs to local",
    "Manage Upstream Service profiles",
    "Validate Service Profile Schema and generate json file",
    "Specify service provider profile `FILE`(PATH/filename)",
    "Register upstream service",
    "Delete upstream service",
    "List the registered upstream service",
    "Show details of registered upstream service",
    "Failed: %s",
    "Manage Upstream Service Log Events",
    "Send Upstream Service Log Events",
    "CommandError: You must provide service log events file.",
    "Parsing your log file (%s) error",
    "Manage Upstream Service registration",
    "Specify Upstream Service registration `FILE`(PATH/filename)",
    "CommandError: You must provide an Upstream Service name via env[OB_SERVICE_NAME]",
    "CommandError: You must provide service registration file.",
    "Parsing your registration file (%s) error",
    "Manage sessions",
    "Create a new session",
    "Delete one session",
    "List active sessions and their IDs",
    "show the status of a single session",
    "CommandError: You must specify start time.",
    "CommandError: You must specify end time.",
    "CommandError: You must specify session ID.",
    "Space",
    "Username",
    "Create-time",
    "Access-time",
    "Manage Upstream Service token",
    "Create a new token for Upstream Service",
    "List the tokens of Upstream Service",
    "Delete one token of Upstream Service",
    "CommandError: You must specify token Id.",
    "Send serialized events to stashwick through Orbalog",
    "Specify Upstream Service events `FORMAT` [cadf|kong]",
    "Specify Upstream Service events `FILE`(PATH/filename)",
    "CommandError: You must provide events format.",
    "CommandError: Wrong events format, you must specify cadf or kong format.",
    "CommandError: You must provide service events file.",
    "Parsing your log events file (%s) error",
    "CommandError: You must provide service profile file.",
    "Parsing your profile file (%s) error",
    "Success",
    "CommandError: You must provide id or name of registered service.",
    "Deleted successfully",
    "Id",
    "Name",
    "Request_host",
    "Upstream_url",
    "Created_at",
    "Value",
    "Create a new setting for Service Provider",
    "CommandError: You must provide service provider settings file.",
    "Parsing your settings file (%s) error",
    "Error: (%s) is not a valid file name.",
    "Validation passed to: %s.json\n",
    "Validatiton passed!",
    "Err: %v",
    "The service's answer is larger than %s MiB; it was not read.",
    "The service sent the data from byte %s, but the file already holds %s bytes; the file was left unchanged.",
    "the service sent more than the %s bytes it stated; only those were written",
    "the connection ended after %s of %s bytes; run the same command again to continue",
    "The service sent a range that does not add up (%s); the file was left unchanged.",
    "The service did not say from which byte it sent the data, but the file already holds %s bytes; the file was left unchanged.",
    "; the %s bytes received were kept, run the same command again to continue",
    "the answer ended at byte %s of %s; run the same command again to continue",
    "The file %s already holds data, and a compressed stream cannot continue it; name a new file, or remove this one first.",
    "Another download or stream is using %s; the file was left unchanged.",
    "[%s further bytes not shown]",
    "[more than %s further bytes not shown]",
    "%s is not a regular file; it was not read.",
    "%s is larger than %s MiB; it was not read.",
    "SSL_CERT_FILE: %s is not a regular file; it is ignored.",
    "SSL_CERT_DIR: %s is not a regular file; the folder %s is ignored.",
    "OPENSSL_CONF: %s is not a regular file; no OpenSSL configuration is read.",
    "OB_OUTPUT=%s is not an output format; use json, or table (the default).",
    "CF_TRACE: %s could not be opened for writing; no trace is written.",
};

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
  const std::vector<std::string> ids(std::begin(kIds), std::end(kIds));
  ASSERT_EQ(ids.size(), 92u);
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
