/*
 * Checks the file logger from outside: a test writes an options file, hands it to Initialize, logs
 * a few lines and reads the resulting file or captured standard error back. The fixture gives each
 * test its own temporary root and points XDG_DATA_HOME into it, so default paths can be predicted.
 * Most tests use a logger of their own; the macro test has to use the process-wide one, because
 * the macros reach no other. Initialize comes before any check of file contents, and calling it
 * again on the same logger is how a test changes level or folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LogOptions.h"
#include "palvo/Log.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder per test, which is also the data folder ($XDG_DATA_HOME),
// so that nothing is written into the real home.
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so the pattern has to be a writable string
    // and holds the real folder name afterwards.
    std::string pattern = fs::temp_directory_path() / "palvo-log-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
    // The old value is copied before setenv runs, because setenv may invalidate the pointer that
    // getenv returned.
    if (const char* old = std::getenv("XDG_DATA_HOME")) m_oldXdg = old;
    setenv("XDG_DATA_HOME", (m_root / "data").c_str(), 1);
  }
  void TearDown() override {
    // The environment belongs to the whole process, so it is put back for the tests that follow. A
    // variable that was unset is removed again rather than left as an empty string.
    if (m_oldXdg) {
      setenv("XDG_DATA_HOME", m_oldXdg->c_str(), 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
    fs::remove_all(m_root);
  }

  // The temporary stream closes at the end of its statement, so the file is complete before its
  // path is returned. A second call with the default name overwrites the first file.
  std::string WriteOptions(const std::string& body, const std::string& name = "log_options.xml") {
    const std::string path = (m_root / name).string();
    std::ofstream(path) << body;
    return path;
  }

  // Options writing into <root>/logs at the given level, plus extra elements.
  std::string Options(int level, const std::string& extra = "") {
    // The folder written here is absolute, so it wins over any data folder. The extra text must be
    // whole elements, since it lands just before the closing root tag.
    return WriteOptions("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<log_options>\n  <level>" +
                        std::to_string(level) + "</level>\n  <folder>" + (m_root / "logs").string() +
                        "</folder>\n" + extra + "</log_options>\n");
  }

  std::string LogPath() const { return (m_root / "logs" / "palvo.log").string(); }

  static std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<std::string> lines;
    // getline drops the line feed, so the sizes of these lines compare directly with kMaxLine. A
    // missing file gives no lines rather than an error.
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
  }

  static std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }

  // The text after "<time> [pid:tid] L<n> <category> ".
  static std::string TextOf(const std::string& line) {
    static const std::regex head(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[\d+:\d+\] L\d \S+ )");
    std::smatch match;
    // A malformed head returns a marker holding the whole line, so the caller's comparison fails
    // and shows what was written.
    if (!std::regex_search(line, match, head)) return "<no head: " + line + ">";
    return match.suffix();
  }

  fs::path m_root;
  std::optional<std::string> m_oldXdg;
};

TEST_F(LogTest, LineCarriesTimeProcessThreadLevelAndCategory) {
  CLogController log;
  ASSERT_TRUE(log.Initialize(Options(4)));
  EXPECT_EQ(log.GetOutputLevel(), 4);
  EXPECT_EQ(log.GetLogFilePath(), LogPath());
  log.makeLog(3, "NOTIFY", "hello");
  log.makeLog(4, "CALL", "level four");
  log.makeLog(5, "NOTIFY", "too detailed");

  // The logger is still open here, so a line has to be in the file by the time makeLog returns,
  // not just when the logger is destroyed.
  const auto lines = ReadLines(LogPath());
  ASSERT_EQ(lines.size(), 2u);
  const std::regex form(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[(\d+):(\d+)\] L3 NOTIFY hello$)");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(lines[0], match, form)) << lines[0];
  EXPECT_EQ(std::stoi(match[1]), static_cast<int>(getpid()));
  // This holds because makeLog was called on the test's own thread; the line carries the id of the
  // calling thread.
  EXPECT_EQ(std::stoi(match[2]), static_cast<int>(gettid()));
  EXPECT_NE(lines[1].find(" L4 CALL level four"), std::string::npos) << lines[1];

  struct stat st {};
  ASSERT_EQ(stat(LogPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(LogTest, DefaultFolderIsUnderTheDataFolder) {
  CLogController log;
  ASSERT_TRUE(log.Initialize(WriteOptions("<log_options><level>3</level></log_options>")));
  const std::string expected = (m_root / "data" / "Palvo" / "log" / "palvo.log").string();
  EXPECT_EQ(log.GetLogFilePath(), expected);
  log.makeLog(1, "NOTIFY", "x");
  EXPECT_EQ(ReadLines(expected).size(), 1u);

  ASSERT_TRUE(
      log.Initialize(WriteOptions("<log_options><folder>mine</folder><file>a.log</file></log_options>")));
  EXPECT_EQ(log.GetLogFilePath(), (m_root / "data" / "Palvo" / "mine" / "a.log").string());

  // A data folder given by the caller takes the default and relative folders.
  const fs::path client = m_root / "client";
  // The empty root element leaves every option at its default, and the trailing slash must not
  // show up as a double slash in the path.
  ASSERT_TRUE(log.Initialize(WriteOptions("<log_options/>"), client.string() + "/"));
  EXPECT_EQ(log.GetLogFilePath(), (client / "log" / "palvo.log").string());
  ASSERT_TRUE(
      log.Initialize(WriteOptions("<log_options><folder>mine</folder></log_options>"), client.string()));
  EXPECT_EQ(log.GetLogFilePath(), (client / "mine" / "palvo.log").string());
  // Options names an absolute folder, so the client folder passed beside it has no effect.
  ASSERT_TRUE(log.Initialize(Options(3), client.string()));
  EXPECT_EQ(log.GetLogFilePath(), LogPath());
}

TEST_F(LogTest, LinesAreCutTo8191Bytes) {
  CLogController log;
  ASSERT_TRUE(log.Initialize(Options(3)));
  log.makeLog(3, "NOTIFY", std::string(20000, 'x'));
  std::string umlauts;
  // These two bytes are one UTF-8 character, so the text is 20000 bytes long and a cut at an odd
  // offset would split a character.
  for (int i = 0; i < 10000; ++i) umlauts += "\xc3\xa4";
  log.makeLog(3, "NOTIFY", umlauts);
  log.makeLog(3, "NOTIFY", "short");

  const auto lines = ReadLines(LogPath());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].size(), CLogController::kMaxLine);
  EXPECT_LE(lines[1].size(), CLogController::kMaxLine);
  // The head's length varies with the digits of the process and thread ids. With four-digit ids it
  // takes 46 bytes, leaving 8145; only 8144 of them hold whole two-byte characters, so the line
  // ends at 8190. A head one byte longer leaves 8144 and fills all 8191.
  EXPECT_GE(lines[1].size(), CLogController::kMaxLine - 1);
  // Cut between characters, never inside one.
  const std::string text = TextOf(lines[1]);
  EXPECT_EQ(text.size() % 2, 0u);
  EXPECT_EQ(text.substr(text.size() - 2), "\xc3\xa4");
  EXPECT_EQ(TextOf(lines[2]), "short");
}

TEST_F(LogTest, OneCallIsOneLine) {
  CLogController log;
  ASSERT_TRUE(log.Initialize(Options(3)));
  // The literal is split after \x01 because a hex escape takes in every hex digit that follows,
  // and the d would become part of it. The tab is the one control character here that is expected
  // to pass unescaped.
  log.makeLog(3, "NOTIFY",
              "a\nb\r\nc\x01"
              "d\te");
  const auto lines = ReadLines(LogPath());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(TextOf(lines[0]), "a\\nb\\r\\nc\\x01d\te");
}

TEST_F(LogTest, SecretsAreMaskedBeforeWriting) {
  CLogController log;
  // debugSend and debugRecv write at level 5, so a lower output level would drop two of the three
  // lines.
  ASSERT_TRUE(log.Initialize(Options(5)));
  log.makeLog(2, "NOTIFY", R"(<user name="bob" sPassword="s3cr3t"/>)");
  // The header value contains a blank, where an ordinary unquoted value would end. MaskSecrets
  // therefore masks an authorization value up to the carriage return, which covers the scheme and
  // the credentials together.
  log.debugSend("CONNECT h:443 HTTP/1.1\r\nProxy-Authorization: Basic czNjcjN0\r\n\r\n");
  log.debugRecv("<item sippwd='s3cr3t'/>");
  const std::string text = ReadAll(LogPath());
  EXPECT_EQ(text.find("s3cr3t"), std::string::npos) << text;
  EXPECT_EQ(text.find("czNjcjN0"), std::string::npos) << text;
  const auto lines = ReadLines(LogPath());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[1].find(" L5 SEND CONNECT"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find(" L5 RECV <item sippwd='******'/>"), std::string::npos) << lines[2];

  // Traffic lines are detail: below level 5 they are dropped.
  ASSERT_TRUE(log.Initialize(Options(4)));
  log.debugSend("dropped");
  // The second Initialize opened the same file, so a count that stays at three also shows that
  // reopening appends instead of truncating.
  EXPECT_EQ(ReadLines(LogPath()).size(), 3u);
}

TEST_F(LogTest, ConcurrentWritersKeepLinesWhole) {
  CLogController log;
  ASSERT_TRUE(log.Initialize(Options(3)));
  constexpr int kThreads = 8;
  constexpr int kLines = 400;
  // Long enough that a torn write would show.
  const std::string padding(700, '.');
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop changes it while threads run. The
    // rest is captured by reference, which holds because all threads are joined before those
    // variables go out of scope.
    threads.emplace_back([&, t] {
      for (int n = 0; n < kLines; ++n) {
        log.makeLog(3, "NOTIFY", "T" + std::to_string(t) + " N" + std::to_string(n) + " " + padding + "|");
      }
    });
  }
  for (auto& thread : threads) thread.join();

  const auto lines = ReadLines(LogPath());
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
  // Holds the next line number expected from each thread. Lines of different threads may
  // interleave freely, but a lost, repeated or swapped line within one thread breaks its count.
  std::vector<int> next(kThreads, 0);
  const std::regex form(R"(^T(\d+) N(\d+) \.{700}\|$)");
  for (const auto& line : lines) {
    std::smatch match;
    const std::string text = TextOf(line);
    // The closing bar in the pattern proves that the end of the line arrived. The check is fatal
    // because the conversions below need a successful match.
    ASSERT_TRUE(std::regex_match(text, match, form)) << line.substr(0, 120);
    const int t = std::stoi(match[1]);
    // Each thread's lines appear in its own order.
    EXPECT_EQ(std::stoi(match[2]), next[t]++);
  }
}

TEST_F(LogTest, RotatesAtMaximumSize) {
  CLogController log;
  ASSERT_TRUE(log.Initialize(Options(3, "<max_size>1000</max_size><max_files>2</max_files>")));
  // With four-digit ids a line takes about 116 bytes with its line feed, so eight fit into 1000
  // bytes and 60 lines force several rotations, more than the two kept copies can hold. Counting
  // from 1000 keeps every number four digits wide for the substr below.
  for (int n = 0; n < 60; ++n)
    log.makeLog(3, "NOTIFY", "line " + std::to_string(1000 + n) + std::string(60, '-'));

  const std::string base = LogPath();
  EXPECT_TRUE(fs::exists(base + ".1"));
  EXPECT_TRUE(fs::exists(base + ".2"));
  EXPECT_FALSE(fs::exists(base + ".3"));
  int previous = 0;
  // Goes from the oldest copy to the current file, so the numbers must rise across file borders as
  // well as within each file. The oldest lines are gone by then, which is why the first number
  // found is not checked.
  for (const std::string& path : {base + ".2", base + ".1", base}) {
    EXPECT_LE(fs::file_size(path), 1000u) << path;
    for (const auto& line : ReadLines(path)) {
      const int n = std::stoi(TextOf(line).substr(5, 4));
      EXPECT_GT(n, previous) << path;
      previous = n;
    }
  }
  EXPECT_EQ(previous, 1059);  // the newest line is in the current file
}

TEST_F(LogTest, OptionsFileIsRead) {
  palvo::log::LogOptions options;
  std::string error;
  // Each known option is given a value other than its default, so none of the checks below can
  // pass on an option that was skipped. The blanks around the level must be trimmed, and zero
  // rotated copies is a valid setting.
  ASSERT_TRUE(palvo::log::ReadLogOptions(WriteOptions(R"(<?xml version="1.0" encoding="utf-8"?>
<!-- comments are fine -->
<log_options>
  <level> 5 </level>
  <folder>/var/tmp/x</folder>
  <file>client.log</file>
  <max_size>2048</max_size>
  <max_files>0</max_files>
  <stderr>true</stderr>
  <future_option>ignored</future_option>
</log_options>)"),
                                         options, error))
      << error;
  EXPECT_EQ(options.level, 5);
  EXPECT_EQ(options.folder, "/var/tmp/x");
  EXPECT_EQ(options.fileName, "client.log");
  EXPECT_EQ(options.maxSize, 2048u);
  EXPECT_EQ(options.maxFiles, 0);
  EXPECT_TRUE(options.echoToStderr);

  // The shipped file reads cleanly.
  palvo::log::LogOptions shipped;
  // The macro has to expand to a string literal, since it is joined to the file name at compile
  // time.
  EXPECT_TRUE(palvo::log::ReadLogOptions(PALVO_SHIPPED_DATA_DIR "/log_options.xml", shipped, error)) << error;
  EXPECT_TRUE(shipped.folder.empty());
}

TEST_F(LogTest, BadOptionsAreRefused) {
  struct Case {
    const char* body;
    const char* why;
  };
  // Each reason is only a part of the expected message. Level 10 is the first value past the
  // range, and the bare \"..\" contains no slash, so looking for separators alone would let it
  // through.
  const Case cases[] = {
      {"<log_options><level>3</level>", "line 1: no element found"},
      {"<other><level>3</level></other>", "root element"},
      {"<!DOCTYPE log_options [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">]>"
       "<log_options><file>&b;</file></log_options>",
       "document type"},
      {"<log_options><level>abc</level></log_options>", "invalid level"},
      {"<log_options><level>10</level></log_options>", "invalid level"},
      {"<log_options><file>../escape.log</file></log_options>", "invalid file"},
      {"<log_options><file>..</file></log_options>", "invalid file"},
      {"<log_options><max_size>-1</max_size></log_options>", "invalid max_size"},
      {"<log_options><max_files>100</max_files></log_options>", "invalid max_files"},
      {"<log_options><stderr>maybe</stderr></log_options>", "invalid stderr"},
  };
  for (const auto& c : cases) {
    palvo::log::LogOptions options;
    std::string error;
    EXPECT_FALSE(palvo::log::ReadLogOptions(WriteOptions(c.body), options, error)) << c.body;
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
    EXPECT_EQ(options.fileName, "palvo.log");
    // The default level is written down twice, in LogOptions and in CLogController; this fails if
    // the two drift apart.
    EXPECT_EQ(options.level, CLogController::kDefaultLevel);
  }

  // An invalid value keeps its default; the other options still apply.
  CLogController log;
  // False does not mean that there is no log file: the folder was read and the file opened under
  // its default name, and only the rejected value is reported.
  EXPECT_FALSE(log.Initialize(Options(3, "<file>a/b</file><max_files>1</max_files>")));
  EXPECT_EQ(log.GetLogFilePath(), LogPath());
  // The complaint itself is logged.
  EXPECT_NE(ReadAll(LogPath()).find("invalid file 'a/b'"), std::string::npos);
}

TEST_F(LogTest, MissingOptionsKeepDefaults) {
  CLogController log;
  EXPECT_FALSE(log.Initialize((m_root / "absent.xml").string()));
  EXPECT_EQ(log.GetOutputLevel(), CLogController::kDefaultLevel);
  EXPECT_EQ(log.GetLogFilePath(), (m_root / "data" / "Palvo" / "log" / "palvo.log").string());
}

TEST_F(LogTest, BeforeInitializeOnlyErrorsReachStderr) {
  CLogController log;
  EXPECT_EQ(log.GetOutputLevel(), CLogController::kDefaultLevel);
  EXPECT_EQ(log.GetLogFilePath(), "");
  testing::internal::CaptureStderr();
  log.makeLog(2, "NOTIFY", "early error password=s3cr3t");
  // Level 3 is within the default output level, so what drops this line is the stricter limit for
  // standard error before Initialize.
  log.makeLog(3, "NOTIFY", "early notice");
  const std::string captured = testing::internal::GetCapturedStderr();
  EXPECT_NE(captured.find("L2 NOTIFY early error password=******"), std::string::npos) << captured;
  EXPECT_EQ(captured.find("early notice"), std::string::npos) << captured;
}

TEST_F(LogTest, UnopenableFolderFallsBackToStderr) {
  // A regular file stands where a parent folder is needed, so creating the folder fails whatever
  // rights the test runs with.
  std::ofstream(m_root / "file") << "x";
  CLogController log;
  // Capturing starts before Initialize because the complaint about the log file is written during
  // that call.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(log.Initialize(WriteOptions("<log_options><folder>" + (m_root / "file" / "sub").string() +
                                           "</folder></log_options>")));
  log.makeLog(1, "NOTIFY", "still seen");
  const std::string captured = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log.GetLogFilePath(), "");
  EXPECT_NE(captured.find("cannot open a log file"), std::string::npos) << captured;
  EXPECT_NE(captured.find("still seen"), std::string::npos) << captured;
}

TEST_F(LogTest, EchoToStderr) {
  CLogController log;
  ASSERT_TRUE(log.Initialize(Options(3, "<stderr>yes</stderr>")));
  testing::internal::CaptureStderr();
  // Level 3 is too detailed for the standard error fallback, so seeing the line there proves that
  // the echo option works.
  log.makeLog(3, "NOTIFY", "both places");
  const std::string captured = testing::internal::GetCapturedStderr();
  EXPECT_NE(captured.find("L3 NOTIFY both places"), std::string::npos);
  EXPECT_EQ(ReadLines(LogPath()).size(), 1u);
}

TEST_F(LogTest, MacrosWriteThroughTheProcessLogger) {
  CLogController* log = CLogController::getInstance();
  ASSERT_EQ(log, CLogController::getInstance());
  ASSERT_TRUE(log->Initialize(Options(5)));
  // Must stay directly above the PALVO_LOG call: a line inserted between them makes the expected
  // number wrong.
  const int line = __LINE__ + 1;
  PALVO_LOG(3, "value %d pwd=%s", 42, "s3cr3t");
  PALVO_LOG_DETAIL("detail %s", "one");
  PALVO_LOG_ERROR("error %s", "one");
  PALVO_LOG(3, "%s", std::string(10000, 'y').c_str());

  ASSERT_TRUE(log->Initialize(Options(2)));
  PALVO_LOG_DETAIL("detail %s", "two");
  PALVO_LOG_ERROR("error %s", "two");  // needs a level above 2
  // The direct macro has no check of its own and level 2 passes an output level of 2, whereas
  // PALVO_LOG_ERROR wants more than 2 even though it writes at the same level.
  PALVO_LOG(2, "direct");

  const auto lines = ReadLines(LogPath());
  // Four lines come from the first setup and one from the second, both appended to the same file.
  ASSERT_EQ(lines.size(), 5u);
  // The expected text has the bare file name, whatever path __FILE__ carries in the build.
  EXPECT_EQ(TextOf(lines[0]),
            "FILE = LogController_test.cpp LINE = " + std::to_string(line) + " value 42 pwd=******");
  EXPECT_NE(lines[0].find(" L3 NOTIFY "), std::string::npos);
  EXPECT_NE(lines[1].find(" L5 NOTIFY FILE = LogController_test.cpp"), std::string::npos);
  EXPECT_NE(lines[1].find("detail one"), std::string::npos);
  EXPECT_NE(lines[2].find(" L2 NOTIFY "), std::string::npos);
  EXPECT_NE(lines[2].find("error one"), std::string::npos);
  EXPECT_EQ(lines[3].size(), CLogController::kMaxLine);
  EXPECT_NE(lines[4].find("direct"), std::string::npos);
}

}  // namespace
