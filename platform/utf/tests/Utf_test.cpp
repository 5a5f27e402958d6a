// The one UTF-8 and UTF-16 conversion: well-formed text both ways at the
// edges of each length, and what ill-formed input of either side becomes.

#include "utf/Utf.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

TEST(Utf16Conversion, WellFormedTextRoundTrips) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"", u""},
      {"a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80", u"a\u00E4\u20AC\U0001F600"},  // a ä € 😀
      {"\x7F", u"\x7F"},
      {"\xC2\x80", u"\u0080"},
      {"\xDF\xBF", u"\u07FF"},
      {"\xE0\xA0\x80", u"\u0800"},
      {"\xED\x9F\xBF", u"\uD7FF"},
      {"\xEE\x80\x80", u"\uE000"},
      {"\xEF\xBF\xBF", u"\uFFFF"},
      {"\xF0\x90\x80\x80", u"\U00010000"},  // the first surrogate pair
      {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},  // the last
      {"\xE6\x91\x84\xE5\x83\x8F\xE5\xA4\xB4", u"\u6444\u50CF\u5934"},
      {"a\0b"s, u"a\0b"s},  // NUL is a character like any other
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf::Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(utf::Utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
  }
}

TEST(Utf16Conversion, IllFormedUtf8BecomesReplacementCharacters) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
    const char* why;
  };
  const Case cases[] = {
      {"\xFF", u"\uFFFD", "never a lead byte"},
      {"\x80", u"\uFFFD", "a continuation byte alone"},
      {"a\xE2\x82", u"a\uFFFD", "cut short at the end: one for the whole start"},
      {"\xE2\x82x", u"\uFFFDx", "cut short by an ASCII byte, which is read afresh"},
      {"\xF0\x9F\x98\xF0\x9F\x98\x80", u"\uFFFD\U0001F600", "cut short by the lead of a whole character"},
      {"\xE2\x28\xA1", u"\uFFFD(\uFFFD", "a wrong second byte"},
      {"\xC0\xAF", u"\uFFFD\uFFFD", "an overlong slash"},
      {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD", "an overlong three-byte form"},
      {"\xF0\x80\x80\xAF", u"\uFFFD\uFFFD\uFFFD\uFFFD", "an overlong four-byte form"},
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", "an encoded high surrogate"},
      {"\xED\xBF\xBF", u"\uFFFD\uFFFD\uFFFD", "an encoded low surrogate"},
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", "above U+10FFFF"},
      {"\xF5\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", "a lead byte beyond the range"},
  };
  for (const Case& c : cases) EXPECT_EQ(utf::Utf8ToUtf16(c.utf8), c.utf16) << c.why;
}

TEST(Utf16Conversion, LoneSurrogatesBecomeReplacementCharacters) {
  struct Case {
    std::u16string utf16;
    std::string utf8;
    const char* why;
  };
  const Case cases[] = {
      {{0xD800}, "\xEF\xBF\xBD", "a high surrogate at the end"},
      {{0xD83D, u'x'}, "\xEF\xBF\xBDx", "a high surrogate before a character"},
      {{0xDC00}, "\xEF\xBF\xBD", "a low surrogate alone"},
      {{0xDE00, 0xD83D}, "\xEF\xBF\xBD\xEF\xBF\xBD", "a pair the wrong way round"},
      {{0xD83D, 0xD83D, 0xDE00}, "\xEF\xBF\xBD\xF0\x9F\x98\x80", "a high surrogate before a whole pair"},
  };
  for (const Case& c : cases) EXPECT_EQ(utf::Utf16ToUtf8(c.utf16), c.utf8) << c.why;
}

}  // namespace
