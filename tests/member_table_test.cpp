// The helpers behind the event and session tables and confirmations: the
// member table's value text, the cells taken from the service's entries and
// the one-word answer.
#include <gtest/gtest.h>

#include <sstream>

#include "commands/cells.h"
#include "commands/confirm.h"
#include "commands/answer_tables.h"
#include "tests/member_table_oracle.h"
#include "util/jsons/jsons.h"
#include "tests/json_reads.h"

namespace ob {
namespace {

using oracle::MemberTable;
using oracle::MemberText;
using oracle::ParseAnswer;

// Returns a general value rather than an object, since the cell helpers below also take entries
// that are a list, a text or null.
jsons::Value Parse(const char* text) { return jsons::NewJsonObj({text}); }

// The trim takes each quote at an end, not one pair. The JSON of say "hi" ends in a backslash and
// two quotes; both quotes go and the backslash stays, which is why that row looks cut short.
TEST(MemberText, CompactJsonWithoutSurroundingQuotes) {
  struct Case {
    const char* name;
    const char* member;  // JSON text of the member's value
    const char* want;
  } const kCases[] = {
      {"text", R"("abc")", "abc"},
      {"empty text", R"("")", ""},
      {"escapes kept", R"("a\"b\\c\nd")", R"(a\"b\\c\nd)"},
      {"html characters escaped", R"("<a&b>")", R"(\u003ca\u0026b\u003e)"},
      {"trailing quote loses its quote, keeps the backslash", R"("say \"hi\"")", R"(say \"hi\)"},
      {"only a quote", R"("\"")", R"(\)"},
      {"whole number", "42", "42"},
      {"large number in exponent form", "2500000", "2.5e+06"},
      {"small number in exponent form", "0.00001", "1e-05"},
      {"literals", "[true,false,null]", "[true,false,null]"},
      {"null", "null", "null"},
      {"nested object in key order", R"({"b":1,"a":["x",{"d":2,"c":3}]})", R"({"a":["x",{"c":3,"d":2}],"b":1})"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The member's text is spliced into an object so that it passes through the parser first:
    // 2500000 becomes {"m":2500000}, is read as a number and comes back as 2.5e+06.
    jsons::JsonObj obj = jsons::NewJsonObj({std::string(R"({"m":)") + c.member + "}"});
    // A case whose JSON does not parse has no member m; stopping here keeps GetAt from being asked
    // for it.
    ASSERT_TRUE(HasAt(obj, "m"));
    EXPECT_EQ(MemberText(GetAt(obj, "m")), c.want);
  }
}

TEST(MemberTable, OneRowPerMemberUnderTheGivenHeaders) {
  std::ostringstream out;
  // The members are given as id, events but must print in key order, events first. Columns are as
  // wide as their widest cell plus a blank on either side: 2.5e+06 has 7 characters, so its rule
  // has 9 dashes.
  MemberTable(jsons::NewJsonObj({R"({"id":"s-1","events":2500000})"}), "Name", "Wert").Print(out);
  EXPECT_EQ(out.str(),
            "+--------+---------+\n"
            "| Name   | Wert    |\n"
            "+--------+---------+\n"
            "| events | 2.5e+06 |\n"
            "| id     | s-1     |\n"
            "+--------+---------+\n");

  std::ostringstream empty;
  // With no members the header still prints, followed by both closing rules, and the headers alone
  // set the widths.
  MemberTable(jsons::JsonObj(), "Name", "Value").Print(empty);
  EXPECT_EQ(empty.str(),
            "+------+-------+\n"
            "| Name | Value |\n"
            "+------+-------+\n"
            "+------+-------+\n");
}

// A member of another type gives an empty cell, not a converted one: Text holds "5", yet
// NumberCell leaves it blank. TruncatedCell drops the fraction and prints plain digits, and a
// value outside the 64-bit range stops at the nearest limit, because casting such a double to an
// integer is undefined in C++.
TEST(Cells, TakeMembersOfTheirOwnTypeOnly) {
  jsons::Value entry = Parse(
      R"({"Date":"2016-01-01","Count":1234567,"Size":1234567.9,"Neg":-2.7,
          "Huge":1e300,"Tiny":-1e300,"Days":365,"Text":"5","Num":5})");
  // The list holds the very name asked for, so a lookup that took elements for keys would show up.
  jsons::Value list_entry = jsons::List{"Date"};
  struct Case {
    const char* name;
    std::string got, want;
  } const kCases[] = {
      {"text", TextCell(entry, "Date"), "2016-01-01"},
      {"text from a number", TextCell(entry, "Num"), ""},
      {"missing text", TextCell(entry, "Searchable"), ""},
      {"number in exponent form", NumberCell(entry, "Count"), "1.234567e+06"},
      {"whole number plain", NumberCell(entry, "Days"), "365"},
      {"number from a text", NumberCell(entry, "Text"), ""},
      {"truncated", TruncatedCell(entry, "Size"), "1234567"},
      {"truncated towards zero", TruncatedCell(entry, "Neg"), "-2"},
      {"beyond the 64-bit range", TruncatedCell(entry, "Huge"), "9223372036854775807"},
      {"below the 64-bit range", TruncatedCell(entry, "Tiny"), "-9223372036854775808"},
      {"truncated from a text", TruncatedCell(entry, "Text"), ""},
      {"entry that is a list", TextCell(list_entry, "Date"), ""},
      {"entry that is a text", NumberCell(jsons::Value("Count"), "Count"), ""},
      {"entry that is null", TruncatedCell(jsons::Value(), "Size"), ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.want);
  }
}

// Leading blanks are skipped but a line break is not, so an empty first line is an answer of its
// own and the yes below it must not count. Reading stops after four characters, enough to tell yes
// from a longer word: yesyesyesyes gives yesy, which does not confirm.
TEST(ReadAnswerWord, FirstWordOfTheFirstLine) {
  struct Case {
    const char* name;
    const char* input;
    const char* want;
    bool confirmed;
  } const kCases[] = {
      {"end of input", "", "", false},
      {"empty line", "\nyes\n", "", false},
      {"blank line", " \t\r\nyes\n", "", false},
      {"blanks before the word", " \t y\n", "y", true},
      {"lower-cased", "YeS\n", "yes", true},
      {"more words", "y more words\n", "y", true},
      {"tab ends the word", "yes\tno", "yes", true},
      {"carriage return ends the word", "Y\r\n", "y", true},
      {"no line break", "yes", "yes", true},
      {"prefix of yes", "ye\n", "ye", false},
      {"longer word", "yeah\n", "yeah", false},
      {"long word read no further", "yesyesyesyes\n", "yesy", false},
      {"no", "n\n", "n", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.input);
    EXPECT_EQ(ReadAnswerWord(in), c.want);
    // Confirmed reads the word from the stream itself, so it needs fresh input; the first stream
    // has already been consumed.
    std::istringstream again(c.input);
    EXPECT_EQ(Confirmed(again), c.confirmed);
  }
}

}  // namespace
}  // namespace ob

namespace ob {
namespace {

// The member table read as the answer arrives prints exactly what the table
// of the whole answer as a document prints, however the text is cut.
TEST(StreamedMemberTable, PrintsWhatTheDocumentTablePrints) {
  // The enclosing object adds a level: 9999 lists nest 10000 deep, and the 10000 lists of the next
  // text nest 10001 deep.
  const std::string deep = std::string(9999, '[') + std::string(9999, ']');
  const std::string too_deep = std::string(10000, '[') + std::string(10000, ']');
  // Longer than the parser is handed, and than a cell kept inside its row.
  const std::string pad(70 << 10, 'x');
  // No expected tables are written out; the document table supplies them. Some texts go wrong only
  // at the end, such as {"a":1} x, where a complete member arrives before the fault and yet no row
  // may appear. Others send keys out of order or twice, so rows can't simply be printed as they
  // arrive.
  const std::string answers[] = {
      R"({"id":"s-1","status":"active","events":1234567,"range":{"start":"x"}})",
      R"({"b":{"z":1,"a":[1,2.5,-0,1e300,{"y":null,"x":true}]},"a":"<&>\u2028\n"})",
      R"({"k":1,"k":{"again":2},"j":{"d":1,"d":2}})",
      R"({"big":18446744073709551615,"neg":-9223372036854775808,"tiny":1e-320})",
      R"({"inf":1e999,"ok":1})",
      R"({"q":"\"quoted\"","e":"","u":"\ud83d\ude00 caf\u00e9"})",
      "{\"bad utf8\":\"\xff\xfe\",\"ok\":1}",
      "  \n{\"spaced\":true}\n\v",
      R"({"empty":{},"list":[],"nested":[[],[{}]]})",
      "{\"deep\":" + deep + "}",
      "{\"deep\":" + too_deep + "}",
      "", "null", "[1,2]", R"("text")", R"({"a":1} x)", R"({"a":1)", "{\"a\":\"\0\"}",
      R"({"long":")" + pad + R"(","short":1})",
      R"({"escaped":"<)" + pad + R"(\u00e9 \"quoted\""})",
      R"({")" + pad + R"(":[")" + pad + R"(",{"k":")" + pad + R"("}]})",
      R"({"open":")" + pad,
  };
  for (const std::string& text : answers) {
    SCOPED_TRACE(text.substr(0, 80));
    std::ostringstream want;
    MemberTable(ParseAnswer(text), "Name", "Value").Print(want);
    // Pieces of one byte split each escape and multi-byte character, pieces of three cut at other
    // places, and the last size hands over the text whole.
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, text.size() + 1}) {
      std::size_t at = 0;
      // Fills p and returns true until the text is used up. Seven bytes in threes give pieces of
      // 3, 3 and 1, after which at is 9 and the next call returns false. For an empty answer the
      // first call already does.
      auto next = [&](std::string& p) {
        if (at >= text.size()) return false;
        p = text.substr(at, piece);
        at += piece;
        return true;
      };
      std::ostringstream got;
      StreamedMemberTable(next, "Name", "Value").Print(got);
      EXPECT_EQ(got.str(), want.str()) << "pieces of " << piece;
    }
  }
}

}  // namespace
}  // namespace ob
