/*
 * Table-driven checks of path splitting, number reading and the two text predicates, calling the
 * functions directly without a configuration file. Parsed steps are flattened into one string, so
 * a single comparison covers names, indexes, order and step count.
 */
#include "ConfigPath.h"

#include <gtest/gtest.h>

#include <climits>

namespace setrix {
namespace {

TEST(ConfigPath, StepsAndIndexes) {
  struct Case {
    const char* path;
    const char* steps;  // name|index per step, indexed ones marked with '#'
  };
  const Case cases[] = {
      {"a/b", "a|0 b|0"},
      {"a//b", "a|0 b|0"},
      {"/a/b/", "a|0 b|0"},
      {"a/b|2", "a|0 b#2"},
      {"a|x/b|-1", "a#0 b#-1"},
      {"a| 7z", "a#7"},
      {"", ""},
      {"//", ""},
  };
  for (const Case& c : cases) {
    std::string got;
    for (const PathStep& s : ParsePath(c.path)) {
      if (!got.empty()) got += ' ';
      // The mark tells an explicit index from the default: "b|0" had none in the path, "b#0" did.
      got += s.name + (s.indexed ? "#" : "|") + std::to_string(s.index);
    }
    EXPECT_EQ(got, c.steps) << c.path;
  }
}

TEST(ConfigPath, DecimalAsPercentD) {
  struct Case {
    const char* text;
    int value;
  };
  // In "- 1" the blank after the sign ends the number before any digit, hence 0.
  for (const Case& c : {Case{"42", 42}, Case{"  -7x", -7}, Case{"+3", 3}, Case{"abc", 0}, Case{"", 0},
                        Case{"99999999999", INT_MAX}, Case{"-99999999999", INT_MIN}, Case{"- 1", 0}}) {
    EXPECT_EQ(ParseDecimal(c.text), c.value) << c.text;
  }
}

TEST(ConfigPath, WritableNamesAndUtf8) {
  for (const char* ok : {"a", "C2SProxy", "_x", "a-b.c1"}) EXPECT_TRUE(IsWritableName(ok)) << ok;
  for (const char* bad : {"", "1a", "a b", "a<b", "-a", "a/b", "\xC3\xA9"})
    EXPECT_FALSE(IsWritableName(bad)) << bad;
  for (const char* ok : {"", "plain", "\xC3\xA9t\xC3\xA9", "\xF0\x9F\x98\x80"})
    EXPECT_TRUE(IsValidUtf8(ok)) << ok;
  // In order: cut short, no continuation byte, overlong "/", surrogate U+D800, U+110000, and a
  // byte that never starts a character.
  for (const char* bad : {"\xC3", "\xC3(", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF"}) {
    EXPECT_FALSE(IsValidUtf8(bad));
  }
}

}  // namespace
}  // namespace setrix
