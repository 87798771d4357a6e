// Re-indenting service bodies as they stand.
#include "util/reindent.h"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>

#include "util/jsons/jsons.h"

namespace ob {
namespace {

TEST(Reindent, Layout) {
  struct Case {
    const char* name;
    std::string body;
    std::string want;
  } const kCases[] = {
      {"object with empty list", R"({"a":1,"b":[]})", "{\n  \"a\": 1,\n  \"b\": []\n}"},
      {"nested, key order kept", " \r\n{ \"z\" : [ 1 , { \"y\" : { } } ] , \"a\" : null }",
       "{\n"
       "  \"z\": [\n"
       "    1,\n"
       "    {\n"
       "      \"y\": {}\n"
       "    }\n"
       "  ],\n"
       "  \"a\": null\n"
       "}"},
      {"exact texts of strings and numbers",
       R"(["a\u003cb\"\/\n\ud800",1.50E+02,-0,0.10,true,false])",
       "[\n  \"a\\u003cb\\\"\\/\\n\\ud800\",\n  1.50E+02,\n  -0,\n  0.10,\n  true,\n  false\n]"},
      {"white space inside strings kept", R"({"a b":" x  "})", "{\n  \"a b\": \" x  \"\n}"},
      {"bytes beyond ASCII copied", "[\"\xc3\xa9\xff\"]", "[\n  \"\xc3\xa9\xff\"\n]"},
      {"empty containers", " { } ", "{} "},
      {"scalar", "42", "42"},
      {"trailing white space kept", "{\"a\":1}\n\t \n", "{\n  \"a\": 1\n}\n\t \n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Reindent(c.body), c.want);
  }
}

TEST(Reindent, NotExactlyOneValueGivesNothing) {
  const char* const kBodies[] = {
      "",           " \n",        "{",           "{\"a\":1",      "{\"a\"1}",     "{\"a\":1,}",
      "[1,]",       "[1 2]",      "{1:2}",       "{'a':1}",       "nul",          "truex",
      "01",         "1.",         "-",           "1e",            ".5",           "+1",
      "\"a",        "\"\\x\"",    "\"\\u12g4\"", "\"a\tb\"",      "{} {}",        "[]]",
      "No logs",    "[\"\\\"]",
  };
  for (const char* body : kBodies) {
    SCOPED_TRACE(body);
    EXPECT_EQ(Reindent(body), "");
  }
}

TEST(Reindent, DeepNesting) {
  EXPECT_EQ(Reindent(std::string(100000, '[') + std::string(100000, ']')), "");
  EXPECT_EQ(Reindent(std::string(100000, '[')), "");
  std::string ok = Reindent("[[[]]]");
  EXPECT_EQ(ok, "[\n  [\n    []\n  ]\n]");
}

// The layout of `depth` lists, each the only element of the one around it.
std::string NestedLists(std::size_t depth) {
  std::string out = "[";
  for (std::size_t k = 1; k < depth; ++k) out += "\n" + std::string(2 * k, ' ') + "[";
  out += "]";
  for (std::size_t k = depth - 1; k-- > 0;) out += "\n" + std::string(2 * k, ' ') + "]";
  return out;
}

TEST(Reindent, WrittenAsMadeIsTheSameLayout) {
  const std::size_t deep = 3000, beyond = jsons::kMaxDepth + 1;
  struct Case {
    const char* name;
    std::string body;
    std::string want;
  } const kCases[] = {
      {"small object", R"({"a":1,"b":[]})", "{\n  \"a\": 1,\n  \"b\": []\n}"},
      {"trailing white space kept", "[1]\n", "[\n  1\n]\n"},
      {"deep nesting", std::string(deep, '[') + std::string(deep, ']'), NestedLists(deep)},
      {"deep nesting, then a second value", std::string(deep, '[') + std::string(deep, ']') + "[]", ""},
      {"deep nesting, cut at the end", std::string(deep, '[') + std::string(deep - 1, ']'), ""},
      {"a level beyond the limit", std::string(beyond, '[') + std::string(beyond, ']'), ""},
      {"deep objects, bad at the very end",
       [&] {
         std::string s;
         for (std::size_t k = 0; k < 3000; ++k) s += "{\"k\":";
         return s + "1" + std::string(3000, '}') + "x";
       }(),
       ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::ostringstream out;
    WriteReindented(out, c.body);
    EXPECT_EQ(out.str(), c.want);
    EXPECT_EQ(Reindent(c.body), c.want);
  }
}

// A stream that takes `room` bytes and then fails, counting what it was offered.
class FullDisk final : public std::streambuf {
 public:
  explicit FullDisk(std::size_t room) : room_(room) {}
  std::size_t offered = 0;

 protected:
  std::streamsize xsputn(const char*, std::streamsize n) override {
    offered += static_cast<std::size_t>(n);
    if (offered > room_) return 0;
    return n;
  }
  int_type overflow(int_type c) override { return xsputn(nullptr, 1) == 1 ? c : traits_type::eof(); }

 private:
  std::size_t room_;
};

TEST(Reindent, StopsOnceTheStreamFails) {
  // About 200 MB of layout; the first failed write ends it.
  const std::string body = std::string(jsons::kMaxDepth, '[') + std::string(jsons::kMaxDepth, ']');
  FullDisk disk(1 << 20);
  std::ostream out(&disk);
  WriteReindented(out, body);
  EXPECT_FALSE(out.good());
  EXPECT_LT(disk.offered, std::size_t{2} << 20);
}

}  // namespace
}  // namespace ob
