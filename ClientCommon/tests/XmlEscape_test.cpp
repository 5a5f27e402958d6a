/*
 * Table-driven tests that fix the exact text of the escaping and unescaping functions. The escape
 * tests run each input through both XmlEscape and XmlEscapeAppend, so the two must agree. The
 * unescape tests pass a pointer, a length and a flag that decides whether the output is replaced
 * or extended. The two directions are not full inverses: unescaping leaves numeric references
 * alone, so only text without control bytes makes the round trip.
 */
#include "xml/XmlEscape.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

struct EscapeCase {
  std::string in;
  std::string out;
};

TEST(XmlEscape, Table) {
  const std::string kFffd = "\xEF\xBF\xBD";
  // The s suffix on some inputs makes a std::string of the literal's full length. Without it
  // "a\0b" would end at the NUL and test only "a".
  const EscapeCase cases[] = {
      {"", ""},
      {"plain text 123", "plain text 123"},
      {"\"", "&quot;"},
      {"&", "&amp;"},
      {"'", "&apos;"},
      {"<", "&lt;"},
      {">", "&gt;"},
      {"'\"<&", "&apos;&quot;&lt;&amp;"},
      {"a\tb", "a&#9;b"},
      {"a\nb", "a&#10;b"},
      {"a\rb", "a&#13;b"},
      {"\r\n", "&#13;&#10;"},
      // Control bytes XML cannot carry become U+FFFD, NUL included.
      {"a\0b"s, "a" + kFffd + "b"},
      {"\x01\x08\x0B\x0C\x1F"s, kFffd + kFffd + kFffd + kFffd + kFffd},
      // DEL and everything from 0x80 pass through.
      {"\x7F", "\x7F"},
      {"gr\xC3\xBC\xC3\x9F \xE4\xBD\xA0\xE5\xA5\xBD", "gr\xC3\xBC\xC3\x9F \xE4\xBD\xA0\xE5\xA5\xBD"},
      {"\xFF\xFE", "\xFF\xFE"},
      {"x&amp;y", "x&amp;amp;y"},
  };
  for (const EscapeCase& c : cases) {
    EXPECT_EQ(XmlEscape(c.in), c.out) << "input: " << c.in;
    // A non-empty start shows that the append form keeps what the string already holds.
    std::string appended = "pre";
    XmlEscapeAppend(appended, c.in);
    EXPECT_EQ(appended, "pre" + c.out);
  }
}

TEST(XmlEscape, EveryByteBelowSpaceIsEscaped) {
  for (int c = 0; c < 0x20; ++c) {
    // The count-and-character constructor gives a string of length 1 even for c = 0, so NUL is
    // really tested.
    std::string out = XmlEscape(std::string(1, static_cast<char>(c)));
    EXPECT_NE(out, std::string(1, static_cast<char>(c))) << c;
    for (char o : out) EXPECT_GE(static_cast<unsigned char>(o), 0x20) << c;
  }
}

TEST(XmlUnescape, Table) {
  const EscapeCase cases[] = {
      {"", ""},
      {"&amp;&quot;&apos;&lt;&gt;", "&\"'<>"},
      {"a&lt;b&gt;c", "a<b>c"},
      // One pass: a replacement is not looked at again.
      {"&amp;lt;", "&lt;"},
      // Other names, upper case and numeric references stay.
      {"&nbsp;", "&nbsp;"},
      {"&AMP;&Lt;", "&AMP;&Lt;"},
      {"&#60;&#x3C;&#10;", "&#60;&#x3C;&#10;"},
      {"a&", "a&"},
      {"&lt", "&lt"},
      {"&&amp;", "&&"},
      {"\xE4\xBD\xA0&amp;\xE5\xA5\xBD", "\xE4\xBD\xA0&\xE5\xA5\xBD"},
  };
  for (const EscapeCase& c : cases) {
    // With false as the last argument the old text must vanish, also for the empty input.
    std::string out = "old contents";
    XmlUnescape(out, c.in.data(), c.in.size(), false);
    EXPECT_EQ(out, c.out) << "input: " << c.in;
  }
}

TEST(XmlUnescape, StopsAtTheGivenLength) {
  const char text[] = "&lt;&amp;";
  std::string out;
  XmlUnescape(out, text, 3, false);  // "&lt" without its semicolon
  EXPECT_EQ(out, "&lt");
  XmlUnescape(out, text, 4, false);
  EXPECT_EQ(out, "<");
}

TEST(XmlUnescape, AppendKeepsContents) {
  std::string out = "x=";
  XmlUnescape(out, "1&lt;2", 6, true);
  EXPECT_EQ(out, "x=1<2");
  XmlUnescape(out, "", 0, true);
  EXPECT_EQ(out, "x=1<2");
  XmlUnescape(out, "", 0, false);
  EXPECT_EQ(out, "");
}

// The text holds all five named characters but no tab or line break, since those become numeric
// references that XmlUnescape does not turn back.
TEST(XmlEscape, UnescapeUndoesEscapeForTheFiveCharacters) {
  const std::string text = "if (a < b && c > \"d\") return 'e';";
  std::string escaped = XmlEscape(text);
  std::string back;
  XmlUnescape(back, escaped.data(), escaped.size(), false);
  EXPECT_EQ(back, text);
}

}  // namespace
