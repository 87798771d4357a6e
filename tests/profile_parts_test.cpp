// The YAML reader's parts on their own: the document's storage, the
// UTF-16/UTF-32 conversion, the alias meter and the anchor table.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "profile/alias_meter.h"
#include "profile/anchor_table.h"
#include "profile/dialects.h"
#include "profile/encoding.h"

namespace ob::profile {
namespace {

using namespace std::string_view_literals;
using Kind = Document::Kind;

// Every node reads back as it was added, also after nodes are taken back
// (one at a time and two in a row) and others added in their place.
TEST(ProfileStorage, NodesReadBackAsAdded) {
  struct Want {
    Kind kind;
    int line;
    std::string text;  // texts and numbers
  };
  Document doc(kYamlDialect);
  std::vector<Want> want;
  auto text = [&](Kind k, int line, std::string t) {
    doc.add_text(k, line, std::string_view(t));
    want.push_back({k, line, std::move(t)});
  };
  auto node = [&](Kind k, int line, std::uint32_t value = 0) {
    doc.add(k, line, value);
    want.push_back({k, line, k == Kind::Bool ? (value != 0 ? "true" : "false") : ""});
  };
  const std::uint32_t map = doc.add(Kind::Map, 1);
  want.push_back({Kind::Map, 1, ""});
  text(Kind::Text, 1, "");
  text(Kind::Text, 1, std::string("\0z", 2));
  text(Kind::Number, 1, "123");
  text(Kind::Text, 2, "four");
  text(Kind::Number, 2, "1234567");
  node(Kind::Bool, 2, 1);
  node(Kind::Null, 0);  // not known, between known lines
  text(Kind::Text, 3, "abc");
  node(Kind::Bool, 1, 0);  // a line before the last
  text(Kind::Text, 300000, "x");
  node(Kind::Null, 1 << 28);  // too large to keep: not known
  doc.add_text(Kind::Text, 300001, std::string(70000, 'L'));
  want.push_back({Kind::Text, 300001, std::string(70000, 'L')});
  // Taken back, with what they held: a short text on a line of its own,
  // then a stored text and a null, two in a row.
  const std::size_t held = doc.held();
  doc.add_text(Kind::Text, 400000, "y"sv);
  doc.pop();
  EXPECT_EQ(doc.held(), held);
  doc.add_text(Kind::Text, 500000, "stored"sv);
  doc.add(Kind::Null, 500001);
  doc.pop();
  doc.pop();
  EXPECT_EQ(doc.held(), held);
  text(Kind::Text, 300002, "after");
  node(Kind::Alias, 300003, map);
  text(Kind::Text, 300003, "ab");
  // An alias too far from what it names for the node's own bits.
  const std::uint32_t far = doc.add(Kind::Alias, 300003, 0xFFFFFFF0u);
  want.push_back({Kind::Alias, 300003, ""});
  doc.close(map);

  ASSERT_EQ(doc.size(), want.size());
  EXPECT_EQ(doc.next(map), doc.size());
  for (std::uint32_t i = 0; i < doc.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(doc.kind(i), want[i].kind);
    EXPECT_EQ(doc.line(i), want[i].line == (1 << 28) ? 0 : want[i].line);
    if (want[i].kind == Kind::Text || want[i].kind == Kind::Number || want[i].kind == Kind::Bool) {
      EXPECT_EQ(doc.text(i), want[i].text);
    }
  }
  EXPECT_EQ(doc.resolve(doc.size() - 3), map);
  EXPECT_EQ(doc.resolve(far), 0xFFFFFFF0u);

  // A list of one-letter items on one line costs four bytes an item.
  Document list(kYamlDialect);
  const std::uint32_t l = list.add(Kind::List, 1);
  for (int i = 0; i < 10000; ++i) list.add_text(Kind::Text, 1, "a"sv);
  list.close(l);
  EXPECT_LE(list.held(), 4u * 10001 + 8);
}

TEST(ProfileEncoding, ConvertsWideTexts) {
  struct Case {
    const char* name;
    std::string_view text;
    std::string_view want;
  } const kCases[] = {
      {"UTF-8 as it is", "a: \xFF"sv, "a: \xFF"sv},
      {"UTF-16LE mark dropped", "\xFF\xFE" "a\0:\0"sv, "a:"sv},
      {"UTF-16BE without mark", "\0a\0:"sv, "a:"sv},
      {"UTF-32LE mark dropped", "\xFF\xFE\0\0" "a\0\0\0"sv, "a"sv},
      {"UTF-32BE without mark", "\0\0\0a\0\0\0b"sv, "ab"sv},
      {"surrogate pair", "\xFE\xFF\xD8\x3D\xDE\x00"sv, "\xF0\x9F\x98\x80"sv},
      {"lone high surrogate", "\xFE\xFF\xD8\x3D\0a"sv, "\xEF\xBF\xBD" "a"sv},
      {"lone low surrogate", "\xFE\xFF\xDE\x00\0a"sv, "\xEF\xBF\xBD" "a"sv},
      {"beyond U+10FFFF", "\0\0\xFE\xFF\0\x11\0\0"sv, "\xEF\xBF\xBD"sv},
      {"trailing partial unit", "\xFF\xFE" "a\0b"sv, "a\xEF\xBF\xBD"sv},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string storage;
    EXPECT_EQ(AsUtf8(c.text, storage), c.want);
  }
}

TEST(ProfileAliasMeter, CountsNodesAndTextBytesThroughAliases) {
  Document doc(kYamlDialect);
  const std::uint32_t list = doc.add(Document::Kind::List, 1);
  doc.add_text(Document::Kind::Text, 1, std::string_view("abcd"));  // 1 node + 4 bytes
  doc.add(Document::Kind::Null, 1);               // 1 node
  doc.close(list);                                // the list itself: 1 node
  const std::uint32_t outer = doc.add(Document::Kind::List, 2);
  doc.add(Document::Kind::Alias, 2, list);  // counted as what it names
  doc.add(Document::Kind::Alias, 2, list);
  doc.close(outer);

  EXPECT_EQ(ExpandedUnits(doc, list, 1000), 7u);
  EXPECT_EQ(ExpandedUnits(doc, outer, 1000), 15u);
  EXPECT_LE(ExpandedUnits(doc, outer, 3), 15u);  // stops early past the limit
  EXPECT_GT(ExpandedUnits(doc, outer, 3), 3u);

  // A text of size 0 may add 65536 units: an alias that would pass it is
  // refused and charges nothing, so a smaller one still fits.
  AliasMeter meter(0);
  std::uint32_t big = doc.add(Document::Kind::List, 3);
  doc.add_text(Document::Kind::Text, 3, std::string_view(std::string(65530, 'x')));
  doc.close(big);
  EXPECT_TRUE(meter.Charge(doc, big));  // 65532
  EXPECT_FALSE(meter.Charge(doc, list));  // 7 more would pass 65536
  EXPECT_TRUE(meter.Charge(doc, doc.add(Document::Kind::Null, 4)));
  EXPECT_TRUE(meter.Charge(doc, doc.add(Document::Kind::Null, 4)));
  EXPECT_TRUE(meter.Charge(doc, doc.add(Document::Kind::Null, 4)));
  EXPECT_TRUE(meter.Charge(doc, doc.add(Document::Kind::Null, 4)));
  EXPECT_FALSE(meter.Charge(doc, doc.add(Document::Kind::Null, 4)));
}

TEST(ProfileAnchorTable, FindsEveryNameAsTheTableGrows) {
  constexpr std::uint32_t kMissing = 0xFFFFFFFF;
  AnchorTable anchors;
  EXPECT_EQ(anchors.Get("a", kMissing), kMissing);
  for (std::uint32_t i = 0; i < 5000; ++i) anchors.Set("anchor" + std::to_string(i), i);
  anchors.Set("anchor7", 70000);  // a later anchor takes the name over
  anchors.Set("", 1);             // any byte string is a name
  for (std::uint32_t i = 0; i < 5000; ++i) {
    if (i == 7) continue;
    ASSERT_EQ(anchors.Get("anchor" + std::to_string(i), kMissing), i);
  }
  EXPECT_EQ(anchors.Get("anchor7", kMissing), 70000u);
  EXPECT_EQ(anchors.Get("", kMissing), 1u);
  EXPECT_EQ(anchors.Get("anchor5000", kMissing), kMissing);
  EXPECT_EQ(anchors.Get("anchor", kMissing), kMissing);
}

}  // namespace
}  // namespace ob::profile
