// Re-indenting service bodies as they stand.
#include "util/reindent.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace ob
