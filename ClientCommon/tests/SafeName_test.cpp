/*
 * Tests three helpers for file names: one reduces a received path to a plain local name or refuses
 * it, one compares names without regard to ASCII case, and one finds an existing file whose path
 * differs only in case. The first two are pure and run on literals; the last works on a temporary
 * folder tree that is built and removed for its test.
 */
#include "util/SafeName.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using palvo::util::EqualsIgnoreCase;
using palvo::util::FindFileIgnoreCase;
using palvo::util::SafeLocalFileName;

TEST(SafeLocalFileName, Table) {
  // The part after the last slash or backslash is judged, so "dir/.." is refused as ".." is. Only
  // the first dot of a longer name is replaced: "..." becomes "_..". Control characters refuse the
  // whole name instead of being dropped.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"report.pdf", "report.pdf"},
      {"dir/report.pdf", "report.pdf"},
      {"C:\\Users\\x\\report.pdf", "report.pdf"},
      {"../../etc/passwd", "passwd"},
      {"..\\..\\x.exe", "x.exe"},
      {"/abs/path/n", "n"},
      {"a/b\\c", "c"},
      {".bashrc", "_bashrc"},
      {"dir/.config", "_config"},
      {"...", "_.."},
      {"..x", "_.x"},
      {"na\xc3\xafve \xe6\x96\x87.txt", "na\xc3\xafve \xe6\x96\x87.txt"},  // UTF-8 stays
      {"a b (1).txt", "a b (1).txt"},
      {"", std::nullopt},
      {".", std::nullopt},
      {"..", std::nullopt},
      {"dir/", std::nullopt},
      {"dir/..", std::nullopt},
      {"x\\.", std::nullopt},
      {"a\nb", std::nullopt},
      {"a\tb", std::nullopt},
      {"a\x7f", std::nullopt},
      {std::string("a\0b", 3), std::nullopt},
      {"a\xc2\x85z", std::nullopt},  // U+0085, a C1 control
      {"a\xc2\xa0z", "a\xc2\xa0z"},  // U+00A0 is not one
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(SafeLocalFileName(in), out) << '"' << in << '"';
}

TEST(EqualsIgnoreCase, AsciiFoldingOnly) {
  EXPECT_TRUE(EqualsIgnoreCase("Default.SKIN", "default.skin"));
  EXPECT_TRUE(EqualsIgnoreCase("", ""));
  EXPECT_FALSE(EqualsIgnoreCase("abc", "abcd"));
  EXPECT_FALSE(EqualsIgnoreCase("a_b", "a-b"));
  // The two differ by 0x20, the same gap as A and a, so folding by that bit alone would wrongly
  // match them.
  EXPECT_FALSE(EqualsIgnoreCase("@", "`"));                // 0x40 and 0x60 are not letters
  EXPECT_FALSE(EqualsIgnoreCase("\xc3\x84", "\xc3\xa4"));  // Ä and ä: only ASCII folds
}

class FindFileIgnoreCaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so it needs a writable string, and
    // m_root can be set only afterwards.
    std::string pattern = fs::temp_directory_path() / "palvo-name-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
    fs::create_directories(m_root / "Skins" / "Blue");
    std::ofstream(m_root / "Skins" / "Blue" / "Main.PNG") << "x";
    std::ofstream(m_root / "Lang.XML") << "x";
    // Three names that differ only in case can exist side by side only on a case-sensitive file
    // system.
    std::ofstream(m_root / "lang.xml") << "x";
    std::ofstream(m_root / "LANG.xml") << "x";
    std::ofstream(m_root / "Read.me") << "x";
  }
  void TearDown() override { fs::remove_all(m_root); }
  fs::path m_root;
};

TEST_F(FindFileIgnoreCaseTest, FindsByFoldedName) {
  const std::string root = m_root.string();
  EXPECT_EQ(FindFileIgnoreCase(root, "read.ME"), root + "/Read.me");
  // A trailing slash on the root is not doubled in the result.
  EXPECT_EQ(FindFileIgnoreCase(root + "/", "READ.ME"), root + "/Read.me");
  EXPECT_EQ(FindFileIgnoreCase(root, "skins/BLUE/main.png"), root + "/Skins/Blue/Main.PNG");
  EXPECT_EQ(FindFileIgnoreCase(root, "skins\\blue\\MAIN.png"), root + "/Skins/Blue/Main.PNG");
  // An exact match wins; otherwise the first in byte order.
  EXPECT_EQ(FindFileIgnoreCase(root, "lang.xml"), root + "/lang.xml");
  // No file is spelled exactly so. Of the three that match, LANG.xml sorts first because A (0x41)
  // comes before a (0x61).
  EXPECT_EQ(FindFileIgnoreCase(root, "Lang.xml"), root + "/LANG.xml");
  EXPECT_EQ(FindFileIgnoreCase(root, "missing"), std::nullopt);
  // Refused although the path would lead to the existing Read.me: a ".." part is not followed.
  EXPECT_EQ(FindFileIgnoreCase(root, "skins/../read.me"), std::nullopt);
  EXPECT_EQ(FindFileIgnoreCase(root, ""), std::nullopt);
  EXPECT_EQ(FindFileIgnoreCase(root + "/nofolder", "x"), std::nullopt);
}

}  // namespace
