// Table: widths in terminal columns, default cell texts, the five kinds of lines.
#include "util/table.h"
#include "tests/json_reads.h"

#include <gtest/gtest.h>

#include <sstream>

namespace ob {
namespace {

// Renders the whole table into a string, so that a test compares borders, padding and line ends
// byte for byte.
std::string Printed(const Table& t) {
  std::ostringstream out;
  t.Print(out);
  return out.str();
}

// Rows are keyed by column name: a key that names no column, such as "other", prints nothing, and
// a column whose key is missing or null prints blanks. Without rows the closing border still
// follows the header's, and without columns each line shrinks to its first character.
TEST(Table, Layouts) {
  struct Case {
    const char* name;
    std::vector<std::string> fields;
    std::vector<TableRow> rows;
    std::string want;
  } const kCases[] = {
      {"one row",
       {"Id", "Name"},
       {{{"Id", 7}, {"Name", "abc"}}},
       "+----+------+\n"
       "| Id | Name |\n"
       "+----+------+\n"
       "| 7  | abc  |\n"
       "+----+------+\n"},
      {"no rows",
       {"Date", "Count"},
       {},
       "+------+-------+\n"
       "| Date | Count |\n"
       "+------+-------+\n"
       "+------+-------+\n"},
      {"missing keys and null give empty cells",
       {"A", "B"},
       {{{"other", 1}}, {{"A", nullptr}, {"B", "x"}}},
       "+---+---+\n"
       "| A | B |\n"
       "+---+---+\n"
       "|   |   |\n"
       "|   | x |\n"
       "+---+---+\n"},
      {"later long cell widens earlier rows and header",
       {"K", "V"},
       {{{"K", "a"}, {"V", 1}}, {{"K", "longer"}, {"V", 2}}},
       "+--------+---+\n"
       "| K      | V |\n"
       "+--------+---+\n"
       "| a      | 1 |\n"
       "| longer | 2 |\n"
       "+--------+---+\n"},
      // Widths count terminal columns: "é" one, each of the CJK characters
      // two, the combining accent after "Cafe" none.
      {"Japanese, Korean, Chinese and combining text",
       {"Name", "値"},
       {{{"Name", "日本語"}, {"値", "x"}},
        {{"Name", "한국어"}, {"値", "中文字"}},
        {{"Name", "Cafe\u0301"}, {"値", "éé"}}},
       "+--------+--------+\n"
       "| Name   | 値     |\n"
       "+--------+--------+\n"
       "| 日本語 | x      |\n"
       "| 한국어 | 中文字 |\n"
       "| Cafe\u0301   | éé     |\n"
       "+--------+--------+\n"},
      // A translated header wider than its cells sets the column's width.
      {"header the widest text of its column",
       {"名前", "値"},
       {{{"名前", "ab"}, {"値", "x"}}},
       "+------+----+\n"
       "| 名前 | 値 |\n"
       "+------+----+\n"
       "| ab   | x  |\n"
       "+------+----+\n"},
      {"float and whole 2500000",
       {"Size", "Count"},
       {{{"Size", 2500000.0}, {"Count", std::int64_t{2500000}}}},
       "+---------+---------+\n"
       "| Size    | Count   |\n"
       "+---------+---------+\n"
       "| 2.5e+06 | 2500000 |\n"
       "+---------+---------+\n"},
      {"no columns",
       {},
       {{{"A", 1}}},
       "+\n|\n+\n+\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Table t = NewTable(c.fields);
    // Every row goes in before the table is printed, because a later cell can widen lines above
    // it: "longer" makes column K six wide, so its border is eight dashes, one more for the space
    // on each side.
    for (const auto& r : c.rows) t.AddRow(r);
    EXPECT_EQ(Printed(t), c.want);
  }
}

// Malformed UTF-8 counts one column for each byte, so the cut-off sequence gives 2 and the encoded
// surrogate 3. In the last case the stray byte and "A" take one column each and the CJK character
// two, which makes 4. A tab counts as one and is not expanded.
TEST(DisplayWidth, CountsTerminalColumns) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t want;
  } const kCases[] = {
      {"empty", "", 0},
      {"ASCII, controls included", "ab\tc", 4},
      {"Latin with one-column accents", "été", 3},
      {"Japanese", "セッション", 10},
      {"Korean", "세션", 4},
      {"Chinese", "會話", 4},
      {"fullwidth forms", "ＡＢ", 4},
      {"combining marks", "e\u0301\u0323", 1},
      {"zero-width space and joiner", "a\u200bb\u200d", 2},
      {"invalid lead bytes", "\xff\xfe", 2},
      {"cut-off sequence", "\xe6\x97", 2},
      {"overlong form", "\xc0\xaf", 2},
      {"encoded surrogate", "\xed\xa0\x80", 3},
      {"mixed", "\xff" "A日", 4},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DisplayWidth(c.text), c.want);
  }
}

// A keyed row can hold just one value for X, so both X columns show it and both take its width,
// even with another column between them.
TEST(Table, SameNameColumnsShareWidthAndCell) {
  Table apart = NewTable({"X", "Y", "X"});
  apart.AddRow({{"X", "wide"}, {"Y", 1}});
  EXPECT_EQ(Printed(apart),
            "+------+---+------+\n"
            "| X    | Y | X    |\n"
            "+------+---+------+\n"
            "| wide | 1 | wide |\n"
            "+------+---+------+\n");

  // Given as one text per column, the first of a name is the cell.
  Table cells = NewTable({"X", "Y", "X"});
  std::vector<std::string> row = {"wide", "1", "other"};
  cells.AddRow(row);
  // This form of AddRow takes the caller's vector and leaves its length at three with every text
  // empty, including "other", which is never printed.
  EXPECT_EQ(row, std::vector<std::string>(3));
  EXPECT_EQ(Printed(cells), Printed(apart));

  Table t = NewTable({"X", "X"});
  t.AddRow({{"X", "wide"}});
  EXPECT_EQ(Printed(t),
            "+------+------+\n"
            "| X    | X    |\n"
            "+------+------+\n"
            "| wide | wide |\n"
            "+------+------+\n");
}

// A cell from 64 KiB up is moved into the table whole rather than copied
// into its row, and a line is printed in parts: neither shows in the output.
TEST(Table, LongCellsPrintLikeShortOnes) {
  // 70 << 10 is 71680 bytes, above the 64 KiB (65536) from which a cell is moved.
  const std::string text(70 << 10, 'x');
  // The border has two dashes more than the text, for the space on each side. After a one-letter
  // cell, size - 1 padding spaces and the closing space add up to exactly `blank`.
  const std::string dash(text.size() + 2, '-'), blank(text.size(), ' ');
  Table t = NewTable({"K", "V", "K"});
  t.AddRow({{"K", "a"}, {"V", 1}});
  t.AddRow({{"K", text}, {"V", 2}});
  // With no K in this row, both K cells are empty but must still be padded to the full width set
  // by the long row.
  t.AddRow({{"V", 3}});
  EXPECT_EQ(Printed(t), "+" + dash + "+---+" + dash + "+\n" +
                            "| K" + blank + "| V | K" + blank + "|\n" +
                            "+" + dash + "+---+" + dash + "+\n" +
                            "| a" + blank + "| 1 | a" + blank + "|\n" +
                            "| " + text + " | 2 | " + text + " |\n" +
                            "|  " + blank + "| 3 |  " + blank + "|\n" +
                            "+" + dash + "+---+" + dash + "+\n");
}

// The object's keys print in sorted order, a before b, though the JSON text gives b first. Texts
// stay unquoted inside containers too, and a nested null reads <nil>, unlike a null table cell,
// which prints blank.
TEST(DefaultText, Forms) {
  using jsons::List;
  using jsons::NewJsonObj;
  using jsons::Value;
  struct Case {
    const char* name;
    Value value;
    const char* want;
  } const kCases[] = {
      {"text unquoted", "a \"b\"", "a \"b\""},
      {"whole", -12, "-12"},
      {"float plain", 0.5, "0.5"},
      {"float exponent", 1e-5, "1e-05"},
      {"booleans", List{true, false}, "[true false]"},
      {"list with null", List{1, nullptr, "x"}, "[1 <nil> x]"},
      {"object", NewJsonObj({R"({"b":[1,{"c":null}],"a":"t"})"}), "map[a:t b:[1 map[c:<nil>]]]"},
      {"empty containers", List{List{}, jsons::JsonObj::Empty()}, "[[] map[]]"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DefaultText(c.value), c.want);
  }
}

TEST(DefaultText, DeepAndCyclicValues) {
  jsons::Value deep = jsons::List{};
  // The first list and 100000 wrappings make 100001 lists, each adding "[" and "]", hence 200002
  // characters. Nesting this deep can exhaust the stack of code that recurses once per level.
  for (int i = 0; i < 100000; ++i) deep = jsons::List{deep};
  EXPECT_EQ(DefaultText(deep).size(), 2u * 100001);

  jsons::JsonObj a = jsons::NewJsonObj();
  a.Set("self", a);
  EXPECT_EQ(DefaultText(a), "map[self:<cycle>]");
  // Takes the object out of itself again, so the cycle is gone before `a` leaves scope.
  a.Set("self", nullptr);
}

}  // namespace
}  // namespace ob
