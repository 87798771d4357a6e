// Control characters in outside text as the plugin's messages show them.
#include "client/escape.h"

#include <gtest/gtest.h>

#include <string>

namespace ob {
namespace {

TEST(Escape, ControlsAreShownNotSent) {
  struct Case {
    const char* name;
    std::string text;
    std::string controls;  // EscapeControls
    std::string service;   // EscapeServiceText
  };
  const Case kCases[] = {
      {"plain text and a backslash", "a\\b c", "a\\b c", "a\\b c"},
      {"C0 controls and DEL", std::string("\x00\x07\x1b[2J\x7f", 7), "\\x00\\x07\\x1b[2J\\x7f",
       "\\x00\\x07\\x1b[2J\\x7f"},
      {"tab, line feed, carriage return", "a\tb\nc\rd", "a\\x09b\\x0ac\\x0dd", "a\tb\nc\\x0dd"},
      // U+0085 (NEL), U+009B (CSI) and U+009F as UTF-8.
      {"C1 controls in UTF-8", "\xc2\x85" "a\xc2\x9b" "2J\xc2\x9f", "\\u0085a\\u009b2J\\u009f",
       "\\u0085a\\u009b2J\\u009f"},
      {"C1 bytes outside UTF-8", "\x85" "a\x9b" "2J\x80", "\\x85a\\x9b2J\\x80", "\\x85a\\x9b2J\\x80"},
      // Their neighbours are printable: U+00A0, U+007E.
      {"next to the C1 range", "\xc2\xa0~", "\xc2\xa0~", "\xc2\xa0~"},
      // 0x82, 0x9c and 0x80 continue well-formed sequences: é, €, 😀.
      {"continuation bytes of other characters", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80",
       "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
      // A cut or overlong sequence: its bytes are taken one by one.
      {"broken sequences", "\xe2\x82" "a\xc0\x85\xff", "\xe2\\x82" "a\xc0\\x85\xff", "\xe2\\x82" "a\xc0\\x85\xff"},
      {"cut at the end", "a\xc2", "a\xc2", "a\xc2"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EscapeControls(c.text), c.controls);
    EXPECT_EQ(EscapeServiceText(c.text), c.service);
  }
}

}  // namespace
}  // namespace ob
