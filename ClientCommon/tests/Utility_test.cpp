/*
 * Pins down the exact results of the utility functions: number, time and text conversion, URL
 * handling, temporary paths and file operations. The pure conversions run over tables of input and
 * expected output, where the edge cases are the point. Tests that depend on process-wide state,
 * such as environment variables, time zone or locale, change it for a short stretch and put it
 * back, since later tests share the process. File tests work in a fresh folder, and permission
 * cases may move to a child process under another account.
 */
#include "util/Utility.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one scope and restores it afterwards.
class ScopedEnv {
 public:
  // A null value removes the variable. The name is kept as a pointer, so it must outlive the
  // object; string literals do.
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    // Copied into a string at once, because changing the environment may invalidate the pointer
    // that getenv returned.
    if (const char* old = std::getenv(name)) m_old = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
    // Makes the C library read TZ again now; otherwise a conversion could go on using the previous
    // zone.
    tzset();
  }
  ~ScopedEnv() {
    // An empty optional means the variable didn't exist, which is kept apart from one that existed
    // with an empty value.
    if (m_old) {
      setenv(m_name, m_old->c_str(), 1);
    } else {
      unsetenv(m_name);
    }
    tzset();
  }

 private:
  const char* m_name;
  std::optional<std::string> m_old;
};

TEST(Uuid, FormAndUniqueness) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    const std::string uuid = CreateUUIDString();
    ASSERT_EQ(uuid.size(), 36u);
    for (std::size_t k = 0; k < uuid.size(); ++k) {
      // The hyphens split the 36 characters into groups of 8, 4, 4, 4 and 12; the other places
      // take lower-case hex digits only.
      if (k == 8 || k == 13 || k == 18 || k == 23) {
        ASSERT_EQ(uuid[k], '-') << uuid;
      } else {
        ASSERT_NE(std::string("0123456789abcdef").find(uuid[k]), std::string::npos) << uuid;
      }
    }
    seen.insert(uuid);
  }
  // A set drops duplicates, so a single repeated value would make it smaller than 1000.
  EXPECT_EQ(seen.size(), 1000u);
}

TEST(NumberText, Formatting) {
  EXPECT_EQ(IntToString(0), "0");
  EXPECT_EQ(IntToString(-5), "-5");
  EXPECT_EQ(IntToString(std::numeric_limits<int>::min()), "-2147483648");
  EXPECT_EQ(Int64ToString(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(Int64ToString(std::numeric_limits<int64_t>::max()), "9223372036854775807");
  // Six significant digits without trailing zeros, as printf's %g gives. The exponent form starts
  // at a million and below 0.0001, which is why 100000 and 0.0001 stay plain while 1e6 and 0.00001
  // don't.
  const std::pair<double, const char*> doubles[] = {
      {0.0, "0"},
      {0.1, "0.1"},
      {1.5, "1.5"},
      {-2.25, "-2.25"},
      {100000, "100000"},
      {1e6, "1e+06"},
      {123456789.0, "1.23457e+08"},
      {1.0 / 3, "0.333333"},
      {0.0001, "0.0001"},
      {0.00001, "1e-05"},
  };
  for (const auto& [value, text] : doubles) EXPECT_EQ(DoubleToString(value), text);
}

TEST(NumberText, IntegerParsing) {
  // Parsing skips leading white space, takes one sign and decimal digits, and stops at the first
  // other character. So "0x10" is 0, read up to the x, and "- 5" is 0 because a space follows the
  // sign.
  const std::pair<const char*, int> ints[] = {
      {"12abc", 12},
      {"abc", 0},
      {"", 0},
      {"  -7", -7},
      {"\t\n42", 42},
      {"+8", 8},
      {"- 5", 0},
      {"0x10", 0},
      {"007", 7},
      {"2147483647", 2147483647},
      {"2147483648", std::numeric_limits<int>::max()},  // saturates
      {"-2147483648", std::numeric_limits<int>::min()},
      {"-2147483649", std::numeric_limits<int>::min()},
      {"99999999999999999999999", std::numeric_limits<int>::max()},
  };
  for (const auto& [text, value] : ints) {
    EXPECT_EQ(StringToInt(text), value) << '"' << text << '"';
    // Same table, same int-sized limits: 2147483648 gives 2147483647 here too, even on platforms
    // where long has 64 bits.
    EXPECT_EQ(StringToLong(text), value) << '"' << text << '"';
  }
  // The value 4294967296 is 2 to the power of 32, so passing it through a 32-bit integer on the
  // way would turn it into 0.
  const std::pair<const char*, int64_t> int64s[] = {
      {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
      {"9223372036854775807", std::numeric_limits<int64_t>::max()},
      {"9223372036854775808", std::numeric_limits<int64_t>::max()},
      {"-99999999999999999999999", std::numeric_limits<int64_t>::min()},
      {" 4294967296 bytes", 4294967296LL},
      {"x1", 0},
  };
  for (const auto& [text, value] : int64s) EXPECT_EQ(StringToInt64(text), value) << text;
}

TEST(NumberText, DoubleAndPointerParsing) {
  const std::pair<const char*, double> doubles[] = {
      {"1.5", 1.5}, {" -2e3x", -2000}, {".5", 0.5}, {"abc", 0}, {"", 0}, {"7", 7},
  };
  for (const auto& [text, value] : doubles) EXPECT_DOUBLE_EQ(StringToDouble(text), value) << text;
  EXPECT_TRUE(std::isinf(StringToDouble("inf")));

  int object = 0;
  char text[32];
  // Sixteen upper-case hex digits without a prefix, padded with zeros. The checks below also
  // accept lower case and a leading 0x, and text that isn't hex gives null.
  std::snprintf(text, sizeof(text), "%016llX",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&object)));
  EXPECT_EQ(StringToPointer(text), &object);
  EXPECT_EQ(StringToPointer("00007F3A1C0012A8"), reinterpret_cast<void*>(uintptr_t{0x7F3A1C0012A8}));
  EXPECT_EQ(StringToPointer("0x00007f3a1c0012a8"), reinterpret_cast<void*>(uintptr_t{0x7F3A1C0012A8}));
  EXPECT_EQ(StringToPointer("0000000000000000"), nullptr);
  EXPECT_EQ(StringToPointer("junk"), nullptr);
}

// A decimal-comma process locale must not change how numbers read. Without
// an installed German locale, a stand-in that defines only the number format
// (a comma for the decimal point, as German has) is compiled into a temporary
// folder: the whole German locale takes localedef seconds, this one
// milliseconds.
TEST(NumberText, DoubleParsingIgnoresProcessLocale) {
  // Copied, because a later setlocale call may overwrite the string it returned.
  const std::string old = std::setlocale(LC_NUMERIC, nullptr);
  std::optional<fs::path> built;
  // Lives outside the block below because LOCPATH must still be set when setlocale looks for the
  // built locale.
  std::optional<ScopedEnv> locpath;
  std::string name = "de_DE.UTF-8";
  int localedef = 0;
  // A successful call has already switched the locale; the call further down then just selects the
  // same name again.
  if (std::setlocale(LC_NUMERIC, name.c_str()) == nullptr) {
    std::string folder = fs::temp_directory_path() / "palvo-locale-XXXXXX";
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    built = folder;
    std::ofstream(folder + "/comma.def") << "LC_NUMERIC\n"
                                            "decimal_point \"<U002C>\"\n"
                                            "thousands_sep \"<U002E>\"\n"
                                            "grouping 3;3\n"
                                            "END LC_NUMERIC\n";
    // localedef complains of the categories left out (and exits 1) but writes
    // the locale; whether setlocale takes it below is what counts.
    name = "de_DE";
    const std::string command = "localedef -c -i '" + folder + "/comma.def' -f ANSI_X3.4-1968 '" + folder +
                                "/" + name + "' >/dev/null 2>&1";
    localedef = std::system(command.c_str());
    locpath.emplace("LOCPATH", folder.c_str());
  }
  const bool set = std::setlocale(LC_NUMERIC, name.c_str()) != nullptr;
  if (set) {
    // Under a decimal comma, strtod stops at the point and gives 1.0. Without this proof the two
    // checks below could pass in a locale that changes nothing.
    EXPECT_EQ(std::strtod("1.5", nullptr), 1.0);  // the locale really reads a comma
    EXPECT_DOUBLE_EQ(StringToDouble("1.5"), 1.5);
    EXPECT_EQ(DoubleToString(1.5), "1.5");
  }
  // Restored before the skip, because GTEST_SKIP returns from the test and would leave the changed
  // locale to the tests that follow.
  std::setlocale(LC_NUMERIC, old.c_str());
  if (built) fs::remove_all(*built);
  if (!set) GTEST_SKIP() << "no German locale, and localedef gave none (status " << localedef << ")";
}

TEST(TimeText, CurrentTimeForm) {
  ScopedEnv tz("TZ", "UTC");
  EXPECT_EQ(palvo::util::FormatTimeText(0), "19700101 00:00");
  EXPECT_EQ(palvo::util::FormatTimeText(1700000000), "20231114 22:13");
  // The minute may turn while the text is being made, so the clock is read on both sides and a
  // match with either reading will do.
  const std::time_t before = std::time(nullptr);
  const std::string now = GetCurrentTimeText();
  const std::time_t after = std::time(nullptr);
  ASSERT_EQ(now.size(), 14u);
  EXPECT_TRUE(now == palvo::util::FormatTimeText(before) || now == palvo::util::FormatTimeText(after)) << now;
}

TEST(TimeText, SecondsTextInUtcAndWithDaylightSaving) {
  {
    ScopedEnv tz("TZ", "UTC");
    EXPECT_EQ(TimeTextToSecondsText("197001010000"), "0");
    // This is 20 seconds less than the 1700000000 formatted above: that moment is 22:13:20, and
    // the text holds no seconds.
    EXPECT_EQ(TimeTextToSecondsText("202311142213"), "1699999980");
    // Anything after the twelfth character is ignored; seconds are 0.
    EXPECT_EQ(TimeTextToSecondsText("20231114221359 junk"), "1699999980");
    // Fewer than twelve characters can't supply date, hour and minute, and the result is the text
    // "-1" rather than an empty string.
    EXPECT_EQ(TimeTextToSecondsText("20231114"), "-1");
    EXPECT_EQ(TimeTextToSecondsText(""), "-1");
  }
  {
    // Central European time: the C library decides whether summer time applies.
    ScopedEnv tz("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_EQ(TimeTextToSecondsText("202401011200"), "1704106800");  // 11:00 UTC
    EXPECT_EQ(TimeTextToSecondsText("202407011200"), "1719828000");  // 10:00 UTC
  }
}

TEST(TextConversion, Utf16RoundTripAndRepair) {
  // One character of each UTF-8 length, 1 to 4 bytes, ten bytes in total. In UTF-16 they take five
  // units, since the last one needs a surrogate pair.
  const std::string utf8 = "a\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80";  // a ä € 😀
  const std::u16string utf16 = u"a\u00e4\u20ac\U0001F600";
  EXPECT_EQ(Utf8ToWide(utf8), utf16);
  EXPECT_EQ(WideToUtf8(utf16), utf8);
  // The "Ansi" side is UTF-8 as well, so these conversions match the UTF-8 ones above.
  EXPECT_EQ(AnsiToWide(utf8), utf16);
  EXPECT_EQ(WideToAnsi(utf16), utf8);
  EXPECT_EQ(AnsiToUtf8(utf8), utf8);
  EXPECT_EQ(Utf8ToAnsi(utf8), utf8);
  EXPECT_EQ(Utf8ToWide(""), u"");
  EXPECT_EQ(WideToUtf8(u""), "");

  // A sequence that began well and was cut short gives one U+FFFD, while bytes that can't continue
  // what came before count singly. In E2 28 A1 the first byte lacks its continuation, the bracket
  // is kept as a character of its own, and A1 stands alone: two replacements around "(".
  const std::pair<std::string, std::u16string> invalid[] = {
      {"\xff", u"\uFFFD"},
      {"a\xe2\x82", u"a\uFFFD"},                          // cut short
      {"\xc0\xaf", u"\uFFFD\uFFFD"},                      // overlong
      {"\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},            // encoded surrogate
      {"\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xe2\x28\xa1", u"\uFFFD(\uFFFD"},
  };
  for (const auto& [in, out] : invalid) EXPECT_EQ(Utf8ToWide(in), out);
  EXPECT_EQ(Utf8ToAnsi("x\xff"), "x\xef\xbf\xbd");
  EXPECT_EQ(WideToUtf8(std::u16string(1, char16_t(0xD800)) + u"x"), "\xef\xbf\xbdx");
  EXPECT_EQ(WideToUtf8(std::u16string(1, char16_t(0xDC00))), "\xef\xbf\xbd");
  // The converted text ends at its first NUL.
  EXPECT_EQ(Utf8ToWide(std::string("ab\0c", 4)), u"ab");
  EXPECT_EQ(WideToUtf8(std::u16string(u"ab\0c", 4)), "ab");
}

TEST(TextConversion, RepairUtf8KeepsValidTextAndReplacesBadSequences) {
  // Unlike the wide conversions, repair keeps an embedded NUL and the text after it. U+FFFE and
  // U+FFFF are well-formed three-byte sequences but count as bad, giving one replacement each. A
  // U+FFFD already in the input is valid text and stays.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {std::string("a\0b\x01", 4), std::string("a\0b\x01", 4)},  // control bytes are valid here
      {"\xc3\xa4\xef\xbf\xbd\xf0\x9f\x98\x80", "\xc3\xa4\xef\xbf\xbd\xf0\x9f\x98\x80"},
      {"caf\xe9", "caf\xef\xbf\xbd"},
      {"a\xe2\x82", "a\xef\xbf\xbd"},
      {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},
      {"\xef\xbf\xbe\xef\xbf\xbf", "\xef\xbf\xbd\xef\xbf\xbd"},  // U+FFFE, U+FFFF
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(RepairUtf8(in), out) << in;
    // Ties the two functions together: text is valid exactly when repair leaves it unchanged. The
    // next check adds that repaired text needs no second repair.
    EXPECT_EQ(IsValidUtf8(in), in == out) << in;
    EXPECT_TRUE(IsValidUtf8(RepairUtf8(in))) << in;
  }
}

TEST(Url, EncodeWholeUrl) {
  // Delimiters such as / ? & and = stay, so the URL keeps its structure, but the percent sign is
  // escaped. Text that is already encoded would therefore be encoded twice: %20 becomes %2520.
  const std::pair<std::string, std::string> cases[] = {
      {"a b/c~", "a%20b/c%7E"},
      {"\xe4", "%E4"},
      {"\xc3\xa4", "%C3%A4"},
      {"%#", "%25%23"},
      {std::string("\x01\x00\x7f", 3), "%01%00%7F"},
      {"AZaz09$-_.+!*'(),&/:;=?@", "AZaz09$-_.+!*'(),&/:;=?@"},
      {"http://h/p?q=a b", "http://h/p?q=a%20b"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(UrlEncode(in), out) << in;
}

TEST(Url, EncodeComponentEscapesReserved) {
  // Only letters, digits and - . _ ~ pass, so a value can't break out of its place in a query. The
  // tilde stays here, while the whole-URL form above turns it into %7E.
  const std::pair<std::string, std::string> cases[] = {
      {"a b&c=d/e?f", "a%20b%26c%3Dd%2Fe%3Ff"},
      {"-._~AZaz09", "-._~AZaz09"},
      {"\xc3\xa4", "%C3%A4"},
      {"+@:;,$!*'()#[]%", "%2B%40%3A%3B%2C%24%21%2A%27%28%29%23%5B%5D%25"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(UrlEncodeComponent(in), out) << in;
}

TEST(Url, SplitHostPort) {
  struct Case {
    const char* url;
    const char* host;
    int port;
  };
  const Case cases[] = {
      {"http://h:8080/x", "h", 8080},
      {"http://h/x", "h", 80},
      {"rtmp://h/live", "h", 80},
      {"https://h/x", "h", 443},
      {"HTTPS://h", "h", 443},
      {"https://h:8443/", "h", 8443},
      {"http://h:abc/", "h", 0},
      {"http://h:", "h", 0},
      {"http://h?x=1:5", "h", 80},
      {"h:3128", "h", 3128},  // no "//": read as host[:port]
      {"proxy.example", "proxy.example", 80},
      {"", "", 80},
      {"http://", "", 80},
  };
  for (const auto& c : cases) {
    // Neither start value is an expected result, so an output the function left untouched fails
    // the comparison.
    std::string host = "unset";
    int port = -1;
    SplitUrlHostPort(c.url, host, port);
    EXPECT_EQ(host, c.host) << c.url;
    EXPECT_EQ(port, c.port) << c.url;
  }
}

TEST(TextHelpers, StripXmlRootAndFileName) {
  EXPECT_EQ(StripXmlRoot("<xml>abc</xml>"), "abc");
  EXPECT_EQ(StripXmlRoot("<xml></xml>"), "");
  EXPECT_EQ(StripXmlRoot("<xml/>"), "");
  EXPECT_EQ(StripXmlRoot(""), "");

  // The cut is made after the last separator of either kind, wherever the other kind stands. A
  // path that ends in a separator has an empty file name.
  const std::pair<const char*, const char*> names[] = {
      {"a/b/c.txt", "c.txt"},
      {"a\\b\\c.txt", "c.txt"},
      {"a/b\\c", "c"},
      {"a\\b/c", "c"},
      {"c.txt", "c.txt"},
      {"dir/", ""},
      {"", ""},
      {"/", ""},
  };
  for (const auto& [path, name] : names) EXPECT_EQ(GetFileNameFromPath(path), name) << path;
}

TEST(TempDirectory, FromTmpdirWithTrailingSlash) {
  {
    ScopedEnv env("TMPDIR", "/x/y");
    EXPECT_EQ(GetTempDirectory(), "/x/y/");
  }
  {
    ScopedEnv env("TMPDIR", "/x/y/");
    EXPECT_EQ(GetTempDirectory(), "/x/y/");
  }
  {
    // An empty variable counts like a missing one; otherwise the result would be "/", the root
    // folder.
    ScopedEnv env("TMPDIR", "");
    EXPECT_EQ(GetTempDirectory(), "/tmp/");
  }
  {
    ScopedEnv env("TMPDIR", nullptr);
    EXPECT_EQ(GetTempDirectory(), "/tmp/");
  }
}

// A fresh folder per test. Permission cases run as an unprivileged user,
// since root ignores permissions.
class FileOps : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = fs::temp_directory_path() / "palvo-util-XXXXXX";
    // mkdtemp replaces the six X in place and creates the folder, so the root is taken from the
    // string only afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(m_root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      // Unlocks a folder before the iterator steps into it, so that the removal below can empty
      // it. Links are passed over because chmod would follow them and change their target.
      if (it->is_directory() && !it->is_symlink()) chmod(it->path().c_str(), 0700);
    }
    fs::remove_all(m_root, ec);
  }

  // The argument must not start with a slash: joining an absolute path would discard the test
  // folder and point outside it.
  std::string Path(const std::string& relative) const { return (m_root / relative).string(); }

  static void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }

  // Runs check and returns its result; as root, runs it in a child process
  // under the "nobody" account after handing the test folder to it.
  int RunUnprivileged(const std::function<int()>& check) {
    if (geteuid() != 0) return check();
    constexpr uid_t kNobody = 65534;
    for (const auto& entry : fs::recursive_directory_iterator(m_root)) {
      // Changes the owner of a link itself and not of its target, which may be missing.
      lchown(entry.path().c_str(), kNobody, kNobody);
    }
    lchown(m_root.c_str(), kNobody, kNobody);
    const pid_t child = fork();
    if (child == 0) {
      // The group goes first, because after giving up root the process may no longer change it.
      if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(100);
      // Leaves without running exit handlers or flushing buffers inherited from the parent, which
      // would repeat the test program's own output and cleanup.
      _exit(check() & 0xFF);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? static_cast<signed char>(WEXITSTATUS(status)) : 101;
  }

  fs::path m_root;
};

TEST_F(FileOps, FileSizeBothForms) {
  // The name holds a two-byte character, so both the UTF-8 and the UTF-16 form have to reach the
  // same file.
  const std::string path = Path("d\xc3\xa4t.bin");
  WriteFile(path, "12345");
  EXPECT_EQ(GetFileSize64(path), 5);
  EXPECT_EQ(GetFileSize64(Utf8ToWide(path)), 5);
  EXPECT_EQ(GetFileSize64(Path("missing")), -1);
  EXPECT_EQ(GetFileSize64(std::string()), -1);
}

TEST_F(FileOps, CreateDirectoriesAlongBothSeparators) {
  // The backslash separates too, although Linux allows it in names: three levels result, not a
  // folder called "b\c" inside a.
  EXPECT_TRUE(CreateDirectories(Path("a/b\\c")));
  EXPECT_TRUE(fs::is_directory(Path("a")));
  EXPECT_TRUE(fs::is_directory(Path("a/b")));
  EXPECT_TRUE(fs::is_directory(Path("a/b/c")));
  EXPECT_TRUE(CreateDirectories(Path("a/b/c")));  // all there already
  EXPECT_TRUE(CreateDirectories(Path("a/b/c/")));
  EXPECT_TRUE(CreateDirectories(Path("x//y/")));
  EXPECT_TRUE(fs::is_directory(Path("x/y")));
  EXPECT_FALSE(CreateDirectories(""));

  // A prefix that exists as a file passes as existing; the next level fails.
  WriteFile(Path("f"), "x");
  EXPECT_TRUE(CreateDirectories(Path("f")));
  EXPECT_FALSE(CreateDirectories(Path("f/g")));
}

TEST_F(FileOps, CreateDirectoriesStopsAtFolderItCannotMake) {
  ASSERT_TRUE(CreateDirectories(Path("locked")));
  // Without write permission nothing can be created inside, not even by the folder's owner.
  chmod(Path("locked").c_str(), 0555);
  const std::string target = Path("locked/a/b");
  EXPECT_EQ(RunUnprivileged([&] { return CreateDirectories(target) ? 1 : 0; }), 0);
  EXPECT_FALSE(fs::exists(Path("locked/a")));
}

TEST_F(FileOps, DeleteDirectoryTreeRemovesEverything) {
  ASSERT_TRUE(CreateDirectories(Path("tree/a/b")));
  ASSERT_TRUE(CreateDirectories(Path("tree/empty")));
  WriteFile(Path("tree/top.txt"), "1");
  WriteFile(Path("tree/a/b/deep.txt"), "2");
  WriteFile(Path("tree/.hidden"), "3");
  // Paths far beyond 260 characters.
  std::string deep = Path("tree");
  // Twelve levels of 61 characters add 732 to the path, while each name of 60 stays below the
  // usual limit of 255 for one name.
  for (int i = 0; i < 12; ++i) deep += "/" + std::string(60, static_cast<char>('a' + i));
  ASSERT_TRUE(CreateDirectories(deep));
  WriteFile(deep + "/f", "4");

  EXPECT_EQ(DeleteDirectoryTree(Path("tree/")), 0);
  EXPECT_FALSE(fs::exists(Path("tree")));

  ASSERT_TRUE(CreateDirectories(Path("other/x")));
  EXPECT_EQ(DeleteDirectoryTree(Path("other")), 0);  // without the trailing slash
  EXPECT_FALSE(fs::exists(Path("other")));

  // A missing path, an empty one and a plain file are all refused with -1, and the file is still
  // there afterwards.
  EXPECT_EQ(DeleteDirectoryTree(Path("missing/")), -1);
  EXPECT_EQ(DeleteDirectoryTree(""), -1);
  WriteFile(Path("plain"), "x");
  EXPECT_EQ(DeleteDirectoryTree(Path("plain")), -1);
  EXPECT_TRUE(fs::exists(Path("plain")));
}

TEST_F(FileOps, DeleteDirectoryTreeNeverFollowsLinks) {
  ASSERT_TRUE(CreateDirectories(Path("outside/sub")));
  WriteFile(Path("outside/keep.txt"), "keep");
  WriteFile(Path("outside/sub/keep2.txt"), "keep");
  ASSERT_TRUE(CreateDirectories(Path("tree")));
  // A link to a folder, one to a file and one to nothing. The links have to go with the tree while
  // the files they lead to remain.
  fs::create_directory_symlink(Path("outside"), Path("tree/dirlink"));
  fs::create_symlink(Path("outside/keep.txt"), Path("tree/filelink"));
  fs::create_symlink(Path("nowhere"), Path("tree/dangling"));

  EXPECT_EQ(DeleteDirectoryTree(Path("tree/")), 0);
  // Asks about the path itself without following it, so that even a leftover link with no target
  // would be noticed.
  EXPECT_FALSE(fs::exists(fs::symlink_status(Path("tree"))));
  EXPECT_TRUE(fs::exists(Path("outside/keep.txt")));
  EXPECT_TRUE(fs::exists(Path("outside/sub/keep2.txt")));

  // A path that is itself a link is refused, with or without a trailing slash.
  fs::create_directory_symlink(Path("outside"), Path("link"));
  // With a trailing slash the system resolves the link to its folder, so a check that doesn't
  // first deal with the slash would see an ordinary directory and empty it.
  EXPECT_EQ(DeleteDirectoryTree(Path("link/")), -1);
  EXPECT_EQ(DeleteDirectoryTree(Path("link")), -1);
  EXPECT_TRUE(fs::exists(Path("outside/keep.txt")));
  EXPECT_TRUE(fs::is_symlink(Path("link")));
}

TEST_F(FileOps, DeleteDirectoryTreeLeavesWhatItCannotDelete) {
  ASSERT_TRUE(CreateDirectories(Path("tree/locked")));
  WriteFile(Path("tree/locked/stuck.txt"), "x");
  WriteFile(Path("tree/gone.txt"), "x");
  ASSERT_TRUE(CreateDirectories(Path("tree/gone/sub")));
  chmod(Path("tree/locked").c_str(), 0555);
  const std::string tree = Path("tree/");
  // One folder that can't be emptied makes the result -1 but doesn't end the work: the siblings
  // are deleted, and only the locked branch and the folders above it stay.
  EXPECT_EQ(RunUnprivileged([&] { return DeleteDirectoryTree(tree); }), -1);
  EXPECT_TRUE(fs::exists(Path("tree/locked/stuck.txt")));
  EXPECT_FALSE(fs::exists(Path("tree/gone.txt")));
  EXPECT_FALSE(fs::exists(Path("tree/gone")));
}

TEST_F(FileOps, DeleteAndRenameFiles) {
  const std::string name = Path("f\xc3\xa4.txt");
  WriteFile(name, "data");
  EXPECT_TRUE(RenameFileUtf8(name, Path("g.txt")));
  EXPECT_FALSE(fs::exists(name));
  EXPECT_EQ(GetFileSize64(Path("g.txt")), 4);

  // The new name exists: nothing is replaced.
  WriteFile(Path("h.txt"), "other!");
  EXPECT_FALSE(RenameFileUtf8(Path("g.txt"), Path("h.txt")));
  // The sizes identify the contents: 4 bytes for "data" and 6 for "other!", so both files are
  // still what they were before the refused rename.
  EXPECT_EQ(GetFileSize64(Path("g.txt")), 4);
  EXPECT_EQ(GetFileSize64(Path("h.txt")), 6);
  EXPECT_FALSE(RenameFileUtf8(Path("missing"), Path("m2")));
  EXPECT_FALSE(RenameFileUtf8("", Path("m3")));

  EXPECT_TRUE(DeleteFileUtf8(Path("g.txt")));
  EXPECT_FALSE(fs::exists(Path("g.txt")));
  // Deleting the same file again reports failure, so a caller can tell a removal from a file that
  // wasn't there.
  EXPECT_FALSE(DeleteFileUtf8(Path("g.txt")));
  ASSERT_TRUE(CreateDirectories(Path("dir")));
  EXPECT_FALSE(DeleteFileUtf8(Path("dir")));  // files only
  EXPECT_TRUE(fs::is_directory(Path("dir")));
  EXPECT_FALSE(DeleteFileUtf8(""));
}

}  // namespace
