// palvo-driver: its text forms, and a script run against the facade on the
// real core with the facade's test module.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "ScriptLine.h"

namespace palvo::driver {
namespace {

// Gives a null token the text <null>, so that the bare word null and the quoted "null" compare as
// different arguments; a plain list of strings also prints readably when a comparison fails.
std::vector<std::string> Texts(const std::vector<Token>& tokens) {
  std::vector<std::string> texts;
  for (const Token& token : tokens) texts.push_back(token.null ? "<null>" : token.text);
  return texts;
}

TEST(DriverScriptLine, SplitsArguments) {
  struct Case {
    const char* line;
    std::vector<std::string> expected;
  };
  // The escape case gives its expected string an explicit length of 10 because it holds a zero
  // byte, where a plain C string would end. Its last escape, \xfF, also shows that hex digits of
  // either case are taken.
  const Case cases[] = {
      {"ImLogin bob secret 1 2 ui 0", {"ImLogin", "bob", "secret", "1", "2", "ui", "0"}},
      {"  a\t b  ", {"a", "b"}},
      {R"(x "two words" "" null "null")", {"x", "two words", "", "<null>", "null"}},
      {R"("q\"b\\s\n\r\t\x00\xfF")", {std::string("q\"b\\s\n\r\t\0\xFF", 10)}},
      {"", {}},
  };
  for (const Case& c : cases) {
    std::string error;
    auto tokens = SplitLine(c.line, error);
    ASSERT_TRUE(tokens) << c.line << ": " << error;
    EXPECT_EQ(Texts(*tokens), c.expected) << c.line;
  }
  // In order: a quote never closed, an unknown escape, \x with one digit before the closing quote,
  // \x with no hex digits, and a backslash with nothing after it.
  for (const char* bad : {R"(a "open)", R"("\q")", R"("\x4")", R"("\xZZ")", R"("trailing\)"}) {
    std::string error;
    EXPECT_FALSE(SplitLine(bad, error)) << bad;
    EXPECT_FALSE(error.empty());
  }
}

TEST(DriverScriptLine, QuotedValuesReadBackAsTheyWere) {
  std::string every;
  // All 256 byte values, the zero byte, quote, backslash and line breaks included, so that no byte
  // can be lost on the way through Quote and SplitLine.
  for (int c = 0; c < 256; ++c) every += static_cast<char>(c);
  const std::string quoted = Quote(every);
  // The driver prints one event per line, so a raw line break in a quoted value would split the
  // event in two.
  EXPECT_EQ(quoted.find('\n'), std::string::npos);
  std::string error;
  auto tokens = SplitLine(quoted, error);
  ASSERT_TRUE(tokens) << error;
  ASSERT_EQ(tokens->size(), 1u);
  EXPECT_EQ((*tokens)[0].text, every);
  // The round trip alone would also accept needless escapes; this pins the form itself. Quotes are
  // escaped, while the two UTF-8 bytes C3 A9 stay as they are.
  EXPECT_EQ(Quote("a \"b\" \xC3\xA9"), "\"a \\\"b\\\" \xC3\xA9\"");
}

TEST(DriverScriptLine, NumbersAndBools) {
  EXPECT_EQ(ParseInteger("-2147483648", INT32_MIN, INT32_MAX), INT32_MIN);
  EXPECT_FALSE(ParseInteger("2147483648", INT32_MIN, INT32_MAX));
  EXPECT_EQ(ParseInteger("-9223372036854775808", INT64_MIN, INT64_MAX), INT64_MIN);
  // One past the largest 64-bit value must be refused, neither wrapped round nor cut to the limit.
  EXPECT_FALSE(ParseInteger("9223372036854775808", INT64_MIN, INT64_MAX));
  // A lenient parser would read "1x" and " 1" as 1, which lies within 0 to 100, so it is the form
  // of the text that must be refused here and not the range.
  for (const char* bad : {"", "1x", " 1", "0x10", "--1"}) EXPECT_FALSE(ParseInteger(bad, 0, 100)) << bad;
  EXPECT_EQ(ParseBool("true"), true);
  // Comparing with false asks for an optional that holds false; nullopt would not be equal to it.
  // A refused text, as "yes" below, is the empty optional instead.
  EXPECT_EQ(ParseBool("0"), false);
  EXPECT_FALSE(ParseBool("yes"));
}

// An exitCode of -1 means that the driver could not be started or did not end by a normal exit.
struct RunResult {
  std::vector<std::string> lines;
  int exitCode = -1;
};

// Runs palvo-driver on the facade copy beside the test core.
// environment: more "NAME='value' " settings for the child.
RunResult RunDriver(const std::string& arguments, const std::string& environment = {}) {
  const std::string bin = std::getenv("PALVO_BIN_DIR");
  const std::string core = std::getenv("FACADEX_TEST_CORE_DIR");
  // The shell runs this line: environment goes in front as settings for the child alone, and
  // arguments is pasted in unquoted, so that callers can add a redirection such as < file but must
  // quote their own paths.
  const std::string command =
      environment + "LD_LIBRARY_PATH='" + core + "' '" + bin + "/palvo-driver' " + arguments;
  RunResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char line[4096];
  // Each read takes at most 4095 characters, so a longer output line would become several entries.
  // The loop ends when the child closes its output.
  while (std::fgets(line, sizeof(line), pipe)) {
    std::string text = line;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    result.lines.push_back(text);
  }
  const int status = pclose(pipe);
  // pclose returns a wait status and not the exit code: on Linux an exit with 1 arrives as 256,
  // from which WEXITSTATUS takes the 1.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Gives each test a fresh folder with a data folder inside it, and removes both afterwards. The
// process id in the name keeps test programs running side by side apart; tests within one process
// follow each other and can reuse the name.
class DriverRun : public ::testing::Test {
 protected:
  void SetUp() override {
    m_folder = std::filesystem::temp_directory_path() / ("palvo-driver-" + std::to_string(::getpid()));
    std::filesystem::create_directories(m_folder / "data");
    std::ofstream options(m_folder / "data" / "log_options.xml");
    options << "<log_options><folder>" << m_folder.string() << "</folder></log_options>";
  }
  void TearDown() override { std::filesystem::remove_all(m_folder); }

  // Writes the script and returns the arguments that run it. The temporary stream closes at the
  // end of its statement, so the file is complete before the driver opens it; a second call in one
  // test replaces the script.
  std::string Script(const std::string& text) {
    const std::filesystem::path path = m_folder / "script.txt";
    std::ofstream(path) << text;
    return "--data '" + (m_folder / "data").string() + "' '" + path.string() + "'";
  }

  std::filesystem::path m_folder;
};

TEST_F(DriverRun, ScriptAgainstTheCore) {
  // Callbacks come from other threads, so the waits after the requests keep their lines in a fixed
  // place among the ret and echo lines. The raw string leaves \x00 and \xe9 for the driver to
  // decode, not the compiler.
  RunResult run = RunDriver(Script(R"(# a user logs in, chats and logs out
ImLogin "bob \"the\" builder" secret 1 2 ui-1 0
wait Im.OnImConnectResult
wait Im.OnImLogin
ImGetHasModule 4
ImGetHasModule 6
ImSetServerAddressAndPort 10.0.0.9 9001
ImGetServerAddressAndPort
ImGetChangePasswordUrl 8
ChatSendTextMessage 3 77 88 msg-1 "<t>hi\x00\xC3\xA9</t>"
wait Chat.OnChatRecvTextMessage
ImLogin "caf\xe9 \xff" secret 1 2 ui-1 0
wait Im.OnImLogin
ImLogout
wait Im.OnImLogout
echo done
)"));
  const std::vector<std::string> expected = {
      "init 1",
      "registered 17",
      "cb Im.OnImConnectResult 20012 0",
      "cb Im.OnImLogin 20003 1001 1 1700000000 \"bob \\\"the\\\" builder\" 0",
      "ret ImGetHasModule 1",
      "ret ImGetHasModule 0",
      "ret ImGetServerAddressAndPort \"10.0.0.9\" 9001",
      "ret ImGetChangePasswordUrl \"http://\"",
      "cb Chat.OnChatSendTextMesasgeResult 20603 3 77 1001 88 \"msg-1\" 0",
      "cb Chat.OnChatRecvTextMessage 20601 3 77 88 1001 1700000000 \"msg-1\" \"<t>hi\\x00\xC3\xA9</t>\"",
      // A text that is not UTF-8 arrives repaired, not dropped.
      "cb Im.OnImConnectResult 20012 0",
      "cb Im.OnImLogin 20003 1001 1 1700000000 \"caf\xEF\xBF\xBD \xEF\xBF\xBD\" 0",
      "cb Im.OnImLogout 20004 6",
      "echo done",
  };
  EXPECT_EQ(run.lines, expected);
  EXPECT_EQ(run.exitCode, 0);
}

TEST_F(DriverRun, BadCommandsAndTimeOutsAreReportedAndFailTheRun) {
  RunResult run = RunDriver(Script(R"(ConfEnter twelve
ConfEnter 1 2
NoSuchRequest
sleep
wait Im.OnImLogin 20
ImLogin "open
echo still running
quit
echo not run
)"));
  // Errors carry the script's line number, counted from 1, and each one lets the next command run.
  // The text after quit leaves no line at all.
  const std::vector<std::string> expected = {
      "init 1",
      "registered 17",
      "error 1 ConfEnter: bad argument 1: twelve",
      "error 2 ConfEnter takes 1 arguments (L)",
      "error 3 unknown command: NoSuchRequest",
      "error 4 usage: sleep <ms>",
      "error 5 timeout waiting for Im.OnImLogin",
      "error 6 unclosed quote",
      "echo still running",
  };
  EXPECT_EQ(run.lines, expected);
  EXPECT_EQ(run.exitCode, 1);
}

// The test views and surfaces of the video module's end-to-end tests; the
// surfaces themselves come with the video module (tests/e2e/ImVideo_test.cpp).
TEST_F(DriverRun, ViewAndSurfaceCommands) {
  // Ids are taken in decimal and hex: 0x3D0900 is 4000000, so both surface commands print the same
  // line. 0x7 names the view that the first command made, which is why it answers 0.
  RunResult run = RunDriver(Script(R"(view 7
view 0x7
view 0
surface 4000000
surface 0x00000000003D0900
view seven
surface
)"));
  const std::vector<std::string> expected = {
      "init 1",
      "registered 17",
      "ret view 1",
      "ret view 0",
      "ret view 0",
      "surface 4000000 none",
      "surface 4000000 none",
      "error 6 bad id: seven",
      "error 7 usage: surface <id>",
  };
  EXPECT_EQ(run.lines, expected);
  EXPECT_EQ(run.exitCode, 1);
}

TEST_F(DriverRun, ReadsStandardInput) {
  std::ofstream(m_folder / "stdin.txt") << "echo from stdin\n";
  // With no script named the driver reads standard input, and reaching its end without a quit
  // still counts as success.
  RunResult run = RunDriver("--data '" + (m_folder / "data").string() + "' < '" +
                            (m_folder / "stdin.txt").string() + "'");
  EXPECT_EQ(run.lines, (std::vector<std::string>{"init 1", "registered 17", "echo from stdin"}));
  EXPECT_EQ(run.exitCode, 0);
}

// Two clients with data folders of their own write two logs, each in its
// folder and each line headed by its own process id; nothing goes to the
// default data folder.
TEST_F(DriverRun, ClientsWithTheirOwnDataFoldersWriteTheirOwnLogs) {
  const std::filesystem::path home = m_folder / "xdg";
  std::filesystem::create_directories(home);
  // Points the default data folder at a place under the test's own folder, so that anything
  // written there by mistake would show up as home/Palvo.
  const std::string env = "XDG_DATA_HOME='" + home.string() + "' ";
  std::vector<std::filesystem::path> logs;
  for (const char* name : {"first", "second"}) {
    const std::filesystem::path data = m_folder / name;
    std::filesystem::create_directories(data);
    // Unlike the fixture's options, these name no folder, so the log goes to log/palvo.log under
    // the data folder.
    std::ofstream(data / "log_options.xml") << "<log_options><level>5</level></log_options>";
    const RunResult run = RunDriver("--data '" + data.string() + "' < /dev/null", env);
    EXPECT_EQ(run.exitCode, 0);
    logs.push_back(data / "log" / "palvo.log");
  }
  std::set<std::string> pids;
  for (const auto& log : logs) {
    std::ifstream in(log);
    std::set<std::string> own;
    for (std::string line; std::getline(in, line);) {
      // A line's head holds " [", the process id and a colon: from " [1234:" the substr below
      // takes 1234. When " [" is missing, the search for the colon starts at npos and fails too,
      // so one assertion covers both.
      const auto open = line.find(" [");
      const auto colon = line.find(':', open);
      ASSERT_NE(colon, std::string::npos) << line;
      own.insert(line.substr(open + 2, colon - open - 2));
    }
    // More than one id would mean that another process wrote into this log; none would mean that
    // the log is missing or empty.
    ASSERT_EQ(own.size(), 1u) << log;
    pids.insert(*own.begin());
  }
  EXPECT_EQ(pids.size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(home / "Palvo"));
}

}  // namespace
}  // namespace palvo::driver
