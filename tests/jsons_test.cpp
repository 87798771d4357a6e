// jsons: path reading and writing, loading, the exact writers, reference
// semantics and very deep documents.
#include "tests/stream_list.h"
#include "util/jsons/jsons.h"
#include "util/jsons/stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "util/ascii.h"
#include "tests/json_reads.h"

namespace ob::jsons {
namespace {

// A document for the path cases: nested objects, a list, a key with a dot,
// a null member and a text that looks like a number.
const char* const kDoc =
    R"({"a":{"b":{"c":1}},"items":[10,20,30,40,50],"a.b":[7,8,9],"x.y":1,)"
    R"("n":null,"s":"5","num":5,"":{"k":"empty key"}})";

// Slashes separate the segments and empty ones are skipped; a dot introduces a list index. In
// "a.b.2" the last dot counts: key "a.b", index 2 of [7,8,9], so 9. In "a.b" the index would be
// "b", which is no number, so nothing is found although the key exists. "items/.1" has no key
// before the dot and indexes the list already reached.
TEST(JsonObjGet, PathSyntax) {
  JsonObj doc = NewJsonObj({kDoc});
  struct Case {
    const char* path;
    // Kept apart from the text "null": path "n" finds a null member, while "missing" finds
    // nothing.
    std::optional<std::string> want;  // compact JSON of the value; none: not found
  } const kCases[] = {
      {"", doc.Dump()},
      {"/", doc.Dump()},
      {"//", doc.Dump()},
      {"a", R"({"b":{"c":1}})"},
      {"/a/", R"({"b":{"c":1}})"},
      {"a//b", R"({"c":1})"},
      {"a/b/c", "1"},
      {"a/b/c/d", std::nullopt},
      {"items.0", "10"},
      {"items.4", "50"},
      {"items.+1", "20"},
      {"items.-1", std::nullopt},
      {"items.x", std::nullopt},
      {"items.5", std::nullopt},
      {"items.", std::nullopt},
      {"items/.1", "20"},
      {"a.b.2", "9"},
      {"a.b", std::nullopt},  // keys with a dot are reached only with an index
      {"x.y", std::nullopt},
      {"num.0", std::nullopt},
      {"n", "null"},
      {"missing", std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    // GetAt gives null both for a stored null and for nothing found, so HasAt has to tell the two
    // apart.
    EXPECT_EQ(HasAt(doc, c.path), c.want.has_value());
    if (c.want) EXPECT_EQ(DumpValue(GetAt(doc, c.path)), *c.want);
    else EXPECT_TRUE(GetAt(doc, c.path).IsNull());
  }
}

TEST(JsonObjGet, TypedReadsGiveEmptyValuesForOtherKinds) {
  JsonObj doc = NewJsonObj({kDoc});
  EXPECT_EQ(NumberAt(doc, "s"), 0);
  EXPECT_EQ(StringAt(doc, "num"), "");
  EXPECT_EQ(NumberAt(doc, "num"), 5);
  // The leading slash makes an empty segment, which is skipped. The lookup is therefore for "k" at
  // the top, not inside the member whose key is empty.
  EXPECT_EQ(StringAt(doc, "/k"), "");
  EXPECT_FALSE(BoolAt(doc, "num"));
  EXPECT_TRUE(ListAt(doc, "a").empty());
  EXPECT_EQ(ListAt(doc, "items").size(), 5u);
  EXPECT_TRUE(IsNullObject(ObjectAt(doc, "items")));
  EXPECT_TRUE(IsNullObject(ObjectAt(doc, "missing")));

  Value v = GetAt(doc, "a");
  // The flag in the pair separates a real value from the empty one given for another kind: b/c is
  // the number 1, so GetBool yields false with the flag false.
  EXPECT_EQ(GetNumber(v, "b/c"), std::make_pair(1.0, true));
  EXPECT_EQ(GetString(v, "b/c"), std::make_pair(std::string(), false));
  EXPECT_EQ(GetBool(v, "b/c"), std::make_pair(false, false));
  EXPECT_FALSE(GetSlice(v, "b").second);
  EXPECT_TRUE(GetMap(v, "b").second);
  // With no key before the dot, the index applies to the value itself, here a bare list.
  EXPECT_EQ(GetString(Value(List{"p", "q"}), ".1"), std::make_pair(std::string("q"), true));
}

// A JsonObj is a handle to its members. Assigning it, or reading a nested object out of it, yields
// another handle to the same members, so code that needs an independent object cannot get one by
// copying.
TEST(JsonObj, CopiesAndNestedObjectsShareMembers) {
  JsonObj doc = NewJsonObj({R"({"inner":{"x":1}})"});
  JsonObj copy = doc;
  copy.Set("added", true);
  EXPECT_TRUE(BoolAt(doc, "added"));

  // The write goes through the handle read from doc, and doc's own text shows it without the
  // object being stored back.
  JsonObj inner = ObjectAt(doc, "inner");
  inner.Set("y", 2);
  EXPECT_EQ(doc.Dump(), R"({"added":true,"inner":{"x":1,"y":2}})");
}

TEST(JsonObj, NullObjectFindsNothingAndStoresNothing) {
  // A default-constructed object is null and has no members to write to, unlike the one from
  // JsonObj::Empty().
  JsonObj none;
  EXPECT_TRUE(IsNullObject(none));
  EXPECT_TRUE(MembersOf(none).empty());
  EXPECT_FALSE(HasAt(none, ""));
  EXPECT_FALSE(none.Set("a", 1).second);
  EXPECT_FALSE(PutAt(none, "a", 1).second);
  // Loading into a null object reports no error and still stores nothing, so an empty error text
  // does not prove that the members arrived.
  EXPECT_EQ(LoadText(none, R"({"a":1})"), "");
  EXPECT_TRUE(MembersOf(none).empty());
  EXPECT_TRUE(Value(none).IsNull());
  EXPECT_EQ(none.Dump(), "null");
}

// In "list element replaced by object", l.0 holds the number 5, which cannot have members. A new
// object takes its place and b is set in it, giving [{"b":2}]; the value returned is null because
// b is new.
TEST(JsonObjSet, Cases) {
  struct Case {
    const char* name;
    const char* doc;
    const char* path;
    Value value;
    bool ok;
    // "null" also where the member is new or the call fails, so the flag has to be read as well.
    const char* old;   // compact JSON of the value returned
    const char* want;  // the document afterwards
  } const kCases[] = {
      {"new member", "{}", "a", 1, true, "null", R"({"a":1})"},
      {"replace member", R"({"a":1})", "a", "x", true, "1", R"({"a":"x"})"},
      {"text replaced by object", R"({"a":"x"})", "a/b", 1, true, "null", R"({"a":{"b":1}})"},
      {"deep path created", "{}", "/p/q/r/", true, true, "null", R"({"p":{"q":{"r":true}}})"},
      {"empty segments change nothing", R"({"a":{}})", "a//b", 2, true, "null", R"({"a":{"b":2}})"},
      {"empty path fails", R"({"a":1})", "//", 2, false, "null", R"({"a":1})"},
      {"list element", R"({"l":[1,2]})", "l.1", "z", true, "2", R"({"l":[1,"z"]})"},
      {"list never grows", R"({"l":[1,2]})", "l.9", 3, false, "null", R"({"l":[1,2]})"},
      {"negative index", R"({"l":[1,2]})", "l.-1", 3, false, "null", R"({"l":[1,2]})"},
      {"object inside list", R"({"l":[{"a":1}]})", "l.0/b", 2, true, "null", R"({"l":[{"a":1,"b":2}]})"},
      {"list element replaced by object", R"({"l":[5]})", "l.0/b", 2, true, "null", R"({"l":[{"b":2}]})"},
      {"dot into object fails", R"({"m":{"k":1}})", "m.k", 2, false, "null", R"({"m":{"k":1}})"},
      // Objects made on the way stay even though the last step fails.
      {"created objects stay", "{}", "p/l.9/x", 1, false, "null", R"({"p":{}})"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Set changes the document in place, so each case loads its own.
    JsonObj doc = NewJsonObj({c.doc});
    auto [old, ok] = doc.Set(c.path, c.value);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(DumpValue(old), c.old);
    EXPECT_EQ(doc.Dump(), c.want);
  }
}

// The appended value is "c" throughout. Where no list exists at the path it is stored bare, as "c"
// and not ["c"], so a first append does not create a list.
TEST(JsonObjPut, AppendsToListsOrStoresTheBareValue) {
  struct Case {
    const char* name;
    const char* doc;
    const char* path;
    bool ok;
    const char* want;
  } const kCases[] = {
      {"append", R"({"tags":["a","b"]})", "tags", true, R"({"tags":["a","b","c"]})"},
      {"missing stores bare value", "{}", "tags", true, R"({"tags":"c"})"},
      {"non-list replaced", R"({"tags":1})", "/tags/", true, R"({"tags":"c"})"},
      {"nested list", R"({"a":{"l":[]}})", "a/l", true, R"({"a":{"l":["c"]}})"},
      {"empty path", "{}", "", false, "{}"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    JsonObj doc = NewJsonObj({c.doc});
    auto [ret, ok] = PutAt(doc, c.path, "c");
    EXPECT_EQ(ok, c.ok);
    // Unlike Set, the value replaced is not handed back: overwriting the number 1 in "non-list
    // replaced" still returns null.
    EXPECT_TRUE(ret.IsNull());
    EXPECT_EQ(doc.Dump(), c.want);
  }
}

TEST(JsonObjLoad, Cases) {
  struct Case {
    const char* name;
    std::string text;
    // Just a part of the message is looked for, which leaves its exact wording free.
    const char* error_part;  // empty: no error
    const char* want;        // the object afterwards, starting from {"old":1}
  } const kCases[] = {
      {"empty text", "", "", R"({"old":1})"},
      {"null", " null ", "", R"({"old":1})"},
      {"members added", "\n {\"a\":1} \t", "", R"({"a":1,"old":1})"},
      {"member replaced whole", R"({"old":{"x":1}})", "", R"({"old":{"x":1}})"},
      {"last duplicate wins", R"({"a":1,"a":2})", "", R"({"a":2,"old":1})"},
      {"list", "[1,2]", "list", R"({"old":1})"},
      {"text", R"("x")", "text", R"({"old":1})"},
      {"number", "5", "number", R"({"old":1})"},
      {"boolean", "true", "boolean", R"({"old":1})"},
      {"not JSON", "{bad", "parse", R"({"old":1})"},
      {"two values", "{} {}", "parse", R"({"old":1})"},
      {"byte order mark", "\xef\xbb\xbf{}", "byte order mark", R"({"old":1})"},
      {"only white space", "  ", "parse", R"({"old":1})"},
      {"invalid UTF-8", "{\"a\":\"x\xff\xe2\x82y\"}", "", "{\"a\":\"x\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbdy\",\"old\":1}"},
      {"invalid UTF-8 in key", "{\"\xc0\xaf\":1}", "", "{\"old\":1,\"\xef\xbf\xbd\xef\xbf\xbd\":1}"},
      {"lone surrogate escapes", R"({"a":"\ud800x\udc00","b":"\ud83d\ude00"})", "",
       "{\"a\":\"\xef\xbf\xbdx\xef\xbf\xbd\",\"b\":\"\xf0\x9f\x98\x80\",\"old\":1}"},
      {"escapes decoded", R"({"a":"\u00e9\/\n"})", "", "{\"a\":\"\xc3\xa9/\\n\",\"old\":1}"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    JsonObj doc = NewJsonObj({R"({"old":1})"});
    std::string err = LoadText(doc, c.text);
    if (*c.error_part) EXPECT_NE(err.find(c.error_part), std::string::npos) << err;
    else EXPECT_EQ(err, "");
    // Compared after failures too: a text that is refused must leave {"old":1} as it was.
    EXPECT_EQ(doc.Dump(), c.want);
  }
}

// Integers in a loaded text are not kept as integers. That is why 1000000 comes back as 1e+06, why
// the 20-digit number is rounded to the nearest double, and how -0 can keep its sign.
TEST(JsonObjLoad, NumbersBecomeFloatingPoint) {
  JsonObj doc = NewJsonObj({R"({"i":3,"big":1000000,"huge":12345678901234567890,"f":0.5,"z":-0,"l":[-0],"e":1e-0})"});
  for (const char* key : {"i", "big", "huge", "f", "z", "e"}) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(GetAt(doc, key).IsFloat());
  }
  EXPECT_EQ(doc.Dump(), R"({"big":1e+06,"e":1,"f":0.5,"huge":1.2345678901234567e+19,"i":3,"l":[-0],"z":-0})");
}

// A text that fails or holds no members still leaves an empty object, not a null one. With two
// texts the later wins for each key: b is 2 after the first and 3 after the second.
TEST(NewJsonObj, MergesTextsAndDropsErrors) {
  for (const char* text : {"", "null", "[1,2]", "not json"}) {
    SCOPED_TRACE(text);
    JsonObj o = NewJsonObj({text});
    EXPECT_FALSE(IsNullObject(o));
    EXPECT_TRUE(MembersOf(o).empty());
  }
  EXPECT_EQ(NewJsonObj({R"({"a":1,"b":2})", R"({"b":3,"c":4})"}).Dump(), R"({"a":1,"b":3,"c":4})");
}

// The C++ type of a number picks its form: a double of a million is written 1e+06, an std::int64_t
// of 2500000 in plain digits. An unsigned value above the signed range is written as a double, so
// its last digits are lost. One number that is not finite makes the whole text empty, as for
// List{1, NAN}.
TEST(Dump, TextEscapesAndNumberForms) {
  struct Case {
    const char* name;
    Value value;
    const char* want;
  } const kCases[] = {
      {"quote backslash slash", "a\"b\\c/d", R"("a\"b\\c/d")"},
      {"line feed, return, tab", "\n\r\t", R"("\n\r\t")"},
      {"other control characters", std::string("\x01\x08\x0c\x1f\x7f", 5), "\"\\u0001\\u0008\\u000c\\u001f\x7f\""},
      {"NUL", std::string("a\0b", 3), R"("a\u0000b")"},
      {"HTML characters", "a<b>&c", R"("a\u003cb\u003e\u0026c")"},
      {"line separators", "\xe2\x80\xa8\xe2\x80\xa9\xe2\x80\xaa", "\"\\u2028\\u2029\xe2\x80\xaa\""},
      {"invalid UTF-8", "a\xff\xed\xa0\x80z", R"("a\ufffd\ufffd\ufffd\ufffdz")"},
      {"valid multibyte", "\xc3\xa9\xf0\x9f\x98\x80", "\"\xc3\xa9\xf0\x9f\x98\x80\""},
      {"float whole", 90.0, "90"},
      {"float million", 1e6, "1e+06"},
      {"float small", 2.5e-5, "2.5e-05"},
      {"float plain small", 0.0001, "0.0001"},
      {"whole number", std::int64_t{2500000}, "2500000"},
      {"negative whole", -3, "-3"},
      {"size", std::size_t{7}, "7"},
      {"unsigned beyond signed range", std::uint64_t{18446744073709551615u}, "1.8446744073709552e+19"},
      {"literals", List{true, false, nullptr}, "[true,false,null]"},
      {"not finite", List{1, NAN}, ""},
      {"infinite", INFINITY, ""},
      {"empty containers", List{List{}, JsonObj::Empty()}, "[[],{}]"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DumpValue(c.value), c.want);
  }
}

// Order is by byte and not by alphabet or insertion: "B" (0x42) comes before "a" (0x61) and "b"
// (0x62), and "é" last because its first byte is 0xc3.
TEST(Dump, KeysInByteOrderAtEveryLevel) {
  JsonObj body = NewJsonObj();
  body.Set("start", "2016-01-01");
  body.Set("end", "2016-01-15");
  body.Set("AtAccountLevel", false);
  // The first of these calls creates "nested"; the later ones find it and add to it.
  body.Set("nested/b", 1);
  body.Set("nested/B", 2);
  body.Set("nested/\xc3\xa9", 3);
  body.Set("nested/a", List{JsonObj(NewJsonObj({R"({"z":1,"y":2})"}))});
  EXPECT_EQ(body.Dump(),
            "{\"AtAccountLevel\":false,\"end\":\"2016-01-15\",\"nested\":{\"B\":2,\"a\":[{\"y\":2,"
            "\"z\":1}],\"b\":1,\"\xc3\xa9\":3},\"start\":\"2016-01-01\"}");
}

TEST(String, IndentedLayout) {
  // Covers an empty object and an empty list inside filled ones: they stay on one line as {} and
  // [], without a line break between the brackets.
  JsonObj doc = NewJsonObj({R"({"b":[1,{"c":null},[]],"a":{},"d":"x<y"})"});
  EXPECT_EQ(IndentedText(doc),
            "{\n"
            "  \"a\": {},\n"
            "  \"b\": [\n"
            "    1,\n"
            "    {\n"
            "      \"c\": null\n"
            "    },\n"
            "    []\n"
            "  ],\n"
            "  \"d\": \"x\\u003cy\"\n"
            "}");
  EXPECT_EQ(IndentedText(NewJsonObj()), "{}");
  JsonObj bad = NewJsonObj();
  // A number that JSON cannot express makes both writers return an empty text, not a partial one.
  bad.Set("n", NAN);
  EXPECT_EQ(IndentedText(bad), "");
  EXPECT_EQ(bad.Dump(), "");
}

// Nested(2, "1") gives "[[1]]"; without the inner text the innermost list is empty.
std::string Nested(std::size_t depth, const char* inner = "") {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

TEST(DeepDocuments, LimitedWhenReadAndSafeEverywhere) {
  JsonObj doc = NewJsonObj();
  std::string err = LoadText(doc, "{\"a\":" + Nested(100000) + "}");
  EXPECT_NE(err.find("deeper than 10000"), std::string::npos) << err;
  EXPECT_TRUE(MembersOf(doc).empty());
  // Two things are wrong with this text, the depth and the missing brackets, and either may be
  // reported first, so the check is just that there is an error.
  err = LoadText(doc, std::string(100000, '['));  // unterminated as well
  EXPECT_FALSE(err.empty());

  // The deepest document that is read is written back unchanged and dropped
  // without recursion.
  std::string deepest = "{\"a\":" + Nested(kMaxDepth - 1, "1") + "}";
  // The enclosing object is a level of its own, so kMaxDepth - 1 lists inside it reach the limit
  // exactly.
  ASSERT_EQ(LoadText(doc, deepest), "");
  EXPECT_EQ(doc.Dump(), deepest);

  // Built by the program, beyond the limit: cannot be written, still dropped.
  Value deep = List{};
  // Each round wraps the value in one more list, with no parser involved, so the reading limit
  // does not apply.
  for (int i = 0; i < 100000; ++i) deep = List{deep};
  JsonObj holder = NewJsonObj();
  holder.Set("d", deep);
  EXPECT_EQ(holder.Dump(), "");
  EXPECT_EQ(IndentedText(holder), "");
}

TEST(DeepDocuments, CycleCannotBeWritten) {
  JsonObj a = NewJsonObj();
  // The handle stored shares a's members, so the object now contains itself. Dump has to give up
  // with an empty text instead of following the loop without end.
  a.Set("self", a);
  EXPECT_EQ(a.Dump(), "");
  a.Set("self", nullptr);  // break the cycle so that the object is released
  EXPECT_EQ(a.Dump(), R"({"self":null})");
}

// Reads `text` handed over in pieces of `size` bytes and returns whether it
// was one object, and the elements of "L" (compact) since the last restart.
std::pair<bool, std::vector<std::string>> Streamed(const std::string& text, std::size_t size) {
  // The position in the text, kept outside the source so that successive calls go on where the
  // last one stopped. The piece size must not be 0, or the source would hand out empty pieces for
  // ever.
  std::size_t at = 0;
  PieceSource next = [&](std::string& piece) {
    if (at >= text.size()) return false;
    piece = text.substr(at, size);
    // Advances by what was really taken, since the last piece may be shorter than the size asked
    // for.
    at += piece.size();
    return true;
  };
  std::vector<std::string> got;
  // The first callback runs when an earlier "L" no longer counts: for {"L":[1],"x":0,"L":[2,3]} it
  // drops the 1 and leaves 2 and 3. Elements are handed out before the rest of the text has been
  // checked, so the list has a meaning only when the result is true.
  bool ok = StreamList(next, "L", [&] { got.clear(); }, [&](Value v) { got.push_back(DumpValue(v)); });
  return {ok, got};
}

// The texts the piece-by-piece readers are tried on: whether each is one
// JSON object, and the elements of "L" (compact) when it is.
struct StreamCase {
  const char* name;
  std::string text;
  bool ok;
  std::vector<std::string> want;  // when ok
};

const std::vector<StreamCase>& StreamCases() {
  // Texts longer than the parser is handed (64 KiB) are decoded apart from it.
  static const std::string pad(70 << 10, 'x');
  // Some expected values need working out. 9007199254740993 is 2^53 + 1, which no double holds, so
  // it reads as ...992. 1e-400 is too small and becomes 0, whereas 1e400 is too large and fails
  // the text. In "deepest readable" the object and kMaxDepth - 1 lists fill the limit; the
  // outermost list is "L" itself, so its one element has kMaxDepth - 2.
  static const std::vector<StreamCase> kCases = {
      {"elements in order, nested key passed over",
       R"({"a":{"L":[9]},"L":[1,"a",{"b":[2],"c":null},[]],"z":[8]})", true,
       {"1", R"("a")", R"({"b":[2],"c":null})", "[]"}},
      {"last repeated key wins", R"({"L":[1],"x":0,"L":[2,3]})", true, {"2", "3"}},
      {"repeated key that is no list", R"({"L":[1],"L":{"0":1}})", true, {}},
      {"repeated member in an element", R"({"L":[{"id":"a","id":"b"}]})", true, {R"({"id":"b"})"}},
      {"no such key", R"({"M":[1]})", true, {}},
      {"white space trimmed, vertical tab and form feed too", "\v\f\n {\"L\":[1]} \t\v\r\f", true, {"1"}},
      {"vertical tab inside", "{\"L\":[1]\v}", false, {}},
      {"form feed between values", "{\"L\":[1]} \f {}", false, {}},
      {"empty", "", false, {}},
      {"only white space", " \v ", false, {}},
      {"null", "null", false, {}},
      {"a list", "[1]", false, {}},
      {"truncated", R"({"L":[1,2)", false, {}},
      {"two values", "{} {}", false, {}},
      {"byte order mark", "\xef\xbb\xbf{}", false, {}},
      {"byte order mark after white space", " \xef\xbb\xbf{}", false, {}},
      {"invalid UTF-8 and lone surrogates repaired",
       "{\"L\":[\"x\xff\xe2\x82y\",\"\\ud800\",\"\\ud83d\\ude00\",\"\xc3\xa9\\\"\"]}", true,
       {"\"x\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbdy\"", "\"\xef\xbf\xbd\"", "\"\xf0\x9f\x98\x80\"", "\"\xc3\xa9\\\"\""}},
      {"negative zero keeps its sign", R"({"L":[-0,1e-0]})", true, {"-0", "1"}},
      {"numbers read to the nearest value",
       R"({"L":[0.1,1234567.5,-2.5E-3,1e22,1e23,123456789012345678,9007199254740993,4.9e-324,1e-400,0e99999]})",
       true,
       {"0.1", "1.2345675e+06", "-0.0025", "1e+22", "1e+23", "1.2345678901234568e+17", "9.007199254740992e+15",
        "5e-324", "0", "0"}},
      {"number too large", R"({"L":[1e400]})", false, {}},
      {"a leading zero", R"({"L":[01]})", false, {}},
      {"no digit before the point", R"({"L":[.5]})", false, {}},
      {"number without fraction digits", R"({"L":[1.]})", false, {}},
      {"number without exponent digits", R"({"L":[1e+]})", false, {}},
      {"a bare minus", R"({"L":[-]})", false, {}},
      {"a plus sign", R"({"L":[+1]})", false, {}},
      {"a word that is no literal", R"({"L":[tru]})", false, {}},
      {"literals", R"({"L":[true,false,null]})", true, {"true", "false", "null"}},
      {"deepest readable", "{\"L\":" + Nested(kMaxDepth - 1, "1") + "}", true, {Nested(kMaxDepth - 2, "1")}},
      {"too deep in the list", "{\"L\":" + Nested(kMaxDepth) + "}", false, {}},
      {"too deep elsewhere", "{\"x\":" + Nested(100000) + ",\"L\":[1]}", false, {}},
      {"long text with every escape", "{\"L\":[\"" + pad + R"(\"\\\/\b\f\n\r\t\u0041\u00e9\ud83d\ude00\u0000"]})", true,
       {"\"" + pad + R"(\"\\/\u0008\u000c\n\r\tA)" "\xc3\xa9\xf0\x9f\x98\x80" R"(\u0000")"}},
      {"long keys and a long text",
       "{\"" + pad + "\":1,\"L\":[{\"" + pad + "\":\"" + pad + "\"}],\"M\":[\"" + pad + "\"]}", true,
       {"{\"" + pad + "\":\"" + pad + "\"}"}},
      {"long text with a control character", "{\"L\":[\"" + pad + "\x01\"]}", false, {}},
      {"long text with an unknown escape", "{\"L\":[\"" + pad + R"(\x"]})", false, {}},
      {"long text with a short \\u escape", "{\"L\":[\"" + pad + R"(\u12"]})", false, {}},
      {"text left open after the object", R"({"L":[1]} "abc)", false, {}},
      {"long text left open after the object", R"({"L":[1]} ")" + pad, false, {}},
  };
  return kCases;
}

TEST(StreamList, Cases) {
  for (const auto& c : StreamCases()) {
    // Pieces of 1 byte break inside each longer token, escape and multibyte character; pieces of 5
    // break at shifting places; the last size hands over the text whole. The + 1 keeps that size
    // above 0 for the empty text.
    for (std::size_t size : {std::size_t{1}, std::size_t{5}, c.text.size() + 1}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(size));
      auto [ok, got] = Streamed(c.text, size);
      EXPECT_EQ(ok, c.ok);
      if (c.ok) {
        EXPECT_EQ(got, c.want);
      }
    }
  }
}

// Of each element only the members asked for, as the element StreamList
// hands out holds them (null for a missing one), on every text.
TEST(StreamRecords, TakesTheMembersStreamListFinds) {
  // The order here is the order of the values in each record, and so of the parts of each line
  // compared.
  const std::vector<std::string> fields = {"id", "b", "c"};
  std::vector<StreamCase> cases = StreamCases();
  // The expected list is left empty because this test takes its expectation from StreamList. In
  // the first element the later "id" wins and the "b" inside "skip" is ignored, so its line is
  // 7;{"c":[1,{"d":2}]};null; and the elements that are no objects give null;null;null;.
  cases.push_back({"members of every kind, nested ones passed over",
                   R"({"L":[{"id":"x","skip":{"a":[{"b":1}]},"b":{"c":[1,{"d":2}]},"id":7},[{"id":1}],"s",{"c":true}]})",
                   true,
                   {}});
  for (const auto& c : cases) {
    for (std::size_t size : {std::size_t{1}, std::size_t{5}, c.text.size() + 1}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(size));
      std::size_t at = 0;
      PieceSource next = [&](std::string& piece) {
        if (at >= c.text.size()) return false;
        piece = c.text.substr(at, size);
        at += piece.size();
        return true;
      };
      std::vector<std::string> want;
      // StreamList reads the same text first and sets the expectation. For an element that is no
      // object GetMap yields a null object, in which each field reads as null.
      const bool want_ok = StreamList(next, "L", [&] { want.clear(); }, [&](Value v) {
        std::string line;
        for (const std::string& f : fields) line += DumpValue(GetAt(GetMap(v, "").first, f)) + ";";
        want.push_back(line);
      });
      // Both readers share one source, so it is wound back to the start before the second reads.
      at = 0;
      std::vector<std::string> got;
      const bool ok = StreamRecords(next, "L", fields, [&] { got.clear(); }, [&](std::vector<Value>& record) {
        std::string line;
        // Takes each value out and leaves null in its slot, so nothing of this record is left in
        // the vector when the reader fills it again.
        for (Value& v : record) line += DumpValue(std::exchange(v, Value())) + ";";
        got.push_back(line);
      });
      EXPECT_EQ(ok, want_ok);
      // Compared for refused texts as well: both readers must have handed out the same elements by
      // the time they stop.
      EXPECT_EQ(got, want);
    }
  }
}

// A long text is decoded in parts that are joined at its end: however long,
// it reads as Load reads it.
TEST(StreamList, VeryLongTextReadWhole) {
  std::string text;
  // The raw string keeps the backslashes, so the parser meets real escapes throughout more than
  // 1048576 bytes. The running number makes a part that is lost, repeated or out of order show in
  // the result.
  for (int i = 0; text.size() < (1 << 20); ++i) text += "line " + std::to_string(i) + R"(\n\u00e9\ud83d\ude00 )";
  const std::string answer = "{\"L\":[\"" + text + "\"]}";
  JsonObj doc = JsonObj::Empty();
  ASSERT_EQ(LoadText(doc, answer), "");
  // Load's reading of the same answer is the reference, written out compactly as Streamed writes
  // its elements.
  const std::vector<std::string> want = {DumpValue(ListAt(doc, "L").at(0))};
  for (std::size_t size : {std::size_t{4096}, answer.size()}) {
    SCOPED_TRACE("pieces of " + std::to_string(size));
    auto [ok, got] = Streamed(answer, size);
    EXPECT_TRUE(ok);
    EXPECT_EQ(got, want);
  }
}

// The whole document read piece by piece is the one Load reads from the
// trimmed text.
TEST(StreamObject, ReadsWhatLoadReads) {
  for (const auto& c : StreamCases()) {
    for (std::size_t size : {std::size_t{1}, std::size_t{5}, c.text.size() + 1}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(size));
      std::size_t at = 0;
      PieceSource next = [&](std::string& piece) {
        if (at >= c.text.size()) return false;
        piece = c.text.substr(at, size);
        at += piece.size();
        return true;
      };
      std::optional<JsonObj> got = StreamObject(next);
      // An assertion, because the object is read below and must exist.
      ASSERT_EQ(got.has_value(), c.ok);
      if (c.ok) {
        JsonObj want = JsonObj::Empty();
        // Vertical tab and form feed are not white space in JSON. The streamed reader accepts them
        // around the object, so the text is trimmed before Load sees it.
        ASSERT_EQ(LoadText(want, TrimSpace(c.text)), "");
        // Whole documents are compared, which also covers the members outside "L" that the list
        // tests pass over.
        EXPECT_EQ(got->Dump(), want.Dump());
      }
    }
  }
}

}  // namespace
}  // namespace ob::jsons
