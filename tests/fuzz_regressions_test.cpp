// Hostile inputs that once got through, or that every reader of outside data
// must survive: deep nesting, and a NUL byte that hid trailing garbage.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "profile/doc.h"
#include "shell/host/gob.h"
#include "shell/host/gob_wire.h"
#include "tests/gob_source.h"
#include "tests/json_reads.h"
#include "tests/stream_list.h"
#include "util/jsons/jsons.h"
#include "util/jsons/stream.h"
#include "util/reindent.h"

namespace {

using namespace std::string_literals;

// A reader under test: the error text, or empty when the input was accepted.
struct Reader {
  const char* name;
  std::function<std::string(std::string_view)> read;
  // Words of the error that say the nesting is too deep; null for readers
  // that see no nesting in such bytes (gob, which has its own deep value
  // below) or return no text (Reindent).
  const char* nesting = nullptr;
};

std::string JsonLoad(std::string_view text) {
  auto doc = ob::jsons::JsonObj::Empty();
  return LoadText(doc, text);
}

std::string ReindentError(std::string_view text) {
  return ob::Reindent(text).empty() ? "refused" : "";
}

std::string ProfileJson(std::string_view text) {
  auto p = ob::profile::ReadJson(text);
  return p ? "" : p.error();
}

std::string ProfileYaml(std::string_view text) {
  auto p = ob::profile::ReadYaml(text);
  return p ? "" : p.error();
}

std::string GobValue(std::string_view bytes) {
  ob::gob::StringSource src(bytes);
  ob::gob::Decoder dec(src);
  auto v = dec.Decode();
  return v ? "" : v.error();
}

const Reader kReaders[] = {
    {"JsonObj::Load", JsonLoad, "nesting deeper"}, {"Reindent", ReindentError},
    {"profile JSON", ProfileJson, "nests deeper"},  {"profile YAML", ProfileYaml, "nests too deeply"},
    {"gob decoder", GobValue},
};

void ExpectNestingError(const Reader& r, std::string_view text) {
  const std::string error = r.read(text);
  EXPECT_NE(error, "");
  if (r.nesting) {
    EXPECT_NE(error.find(r.nesting), std::string::npos) << error;
  }
}

TEST(FuzzRegressions, DeepNestingIsAnErrorNotACrash) {
  const std::string brackets(100000, '[');
  const std::string objects = [] {
    std::string s;
    for (int i = 0; i < 100000; ++i) s += "{\"a\":";
    return s;
  }();
  for (const Reader& r : kReaders) {
    SCOPED_TRACE(r.name);
    ExpectNestingError(r, brackets);
    ExpectNestingError(r, objects);
  }
  // Closed nesting that is deep but complete: still refused beyond each
  // reader's limit, and the YAML reader also takes block sequences.
  const std::string closed = std::string(100000, '[') + std::string(100000, ']');
  for (const Reader& r : kReaders) {
    SCOPED_TRACE(r.name);
    ExpectNestingError(r, closed);
  }
  std::string block;
  for (int i = 0; i < 5000; ++i) block += std::string(i, ' ') + "-\n";
  ExpectNestingError(kReaders[3], block);

  // Brackets mean nothing to the gob decoder: its nesting is a type that
  // holds itself, type 66 {Next 66}, and a value 100,000 levels deep.
  std::string gob;
  {
    ob::gob::TypeDef node;
    node.fields = {{"Next", 66}};
    std::string body;
    ob::gob::AppendInt(body, -66);
    ASSERT_TRUE(ob::gob::wire::EncodeValue(ob::gob::Types(), ob::gob::wire::kWireType,
                                           ob::gob::wire::ToWire(66, node), body));
    ob::gob::AppendUint(gob, body.size());
    gob += body;
    body.clear();
    ob::gob::AppendInt(body, 66);
    body.append(100000, '\x01');
    body.append(100001, '\x00');
    ob::gob::AppendUint(gob, body.size());
    gob += body;
  }
  EXPECT_EQ(GobValue(gob), "the value is nested too deeply");
}

// The JSON parser takes a NUL byte for the end of its input, so text after
// one was silently dropped and "{...}\0garbage" was read as valid, by the
// document reader, the streamed list reader and the profile reader alike.
TEST(FuzzRegressions, NulByteIsInvalidJson) {
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"after the value", "{\"service_name\":\"x\"}\0{{{"s},
      {"inside a text", "{\"service_name\":\"x\0y\"}"s},
      {"alone", "\0"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = ob::jsons::JsonObj::Empty();
    EXPECT_NE(LoadText(doc, c.text), "");
    EXPECT_TRUE(MembersOf(doc).empty());
    auto p = ob::profile::ReadJson(c.text);
    ASSERT_FALSE(p.has_value());
    EXPECT_NE(p.error().find("NUL"), std::string::npos) << p.error();
    // The streamed readers, with the NUL arriving alone or inside a piece.
    for (std::size_t piece_size : {std::size_t{1}, c.text.size()}) {
      std::size_t at = 0;
      ob::jsons::PieceSource next = [&](std::string& piece) {
        if (at >= c.text.size()) return false;
        piece = c.text.substr(at, piece_size);
        at += piece.size();
        return true;
      };
      EXPECT_FALSE(ob::jsons::StreamList(next, "service_name", [] {}, [](ob::jsons::Value) {}))
          << "pieces of " << piece_size;
      at = 0;
      EXPECT_FALSE(ob::jsons::StreamObject(next).has_value()) << "pieces of " << piece_size;
    }
  }
}

// What an anchor names is held once, so anchors nested inside each other do
// not multiply the document: 400 of them around 200,000 items (a 403 KB
// profile) stay in proportion to the text rather than growing to gigabytes.
TEST(FuzzRegressions, NestedAnchorsAreHeldOnce) {
  auto nested = [](const char* key, int depth, int items) {
    std::string text = std::string(key) + ": ";
    for (int i = depth - 1; i >= 0; --i) text += "&x" + std::to_string(i) + " [";
    for (int i = 0; i < items; ++i) text += i == 0 ? "a" : ",a";
    return text + std::string(static_cast<std::size_t>(depth), ']') + "\n";
  };
  // 497 sequences in the profile mapping: the deepest nesting read.
  for (int depth : {400, 497}) {
    SCOPED_TRACE(depth);
    const std::string ignored = nested("x", depth, 20000);
    auto doc = ob::profile::ReadYaml(ignored);
    ASSERT_TRUE(doc.has_value()) << doc.error();
    EXPECT_LT(doc->held(), 8 * ignored.size() + 65536);
    EXPECT_EQ(ob::profile::Validate(*doc).size(), 7u);

    auto rules = ob::profile::ReadYaml(nested("cadf_rules", depth, 20000));
    ASSERT_FALSE(rules.has_value());
    EXPECT_EQ(rules.error(), R"(yaml: line 1: "cadf_rules[0]" must be a mapping, not a sequence)");
  }
}

}  // namespace
