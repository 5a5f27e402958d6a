// The facade against the recording core: every request's message id and
// exact parameter text, the configuration queries, the registrations, the
// log, and the library's exports.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "CallbackRecorder.h"
#include "FakeHubrix.h"
#include "RequestCalls.h"
#include "facadex/Facadex.h"
#include "hubrix/MessageIds.h"
#include "palvo/LogController.h"

namespace facadex::test {
namespace {

// An unset variable gives an empty text, because a std::string must not be built from a null
// pointer.
std::string TestDir() {
  const char* dir = std::getenv("FACADEX_TEST_DIR");
  return dir ? dir : "";
}

// The recording core that the facade copy under test loaded.
FakeHubrix& Core() {
  // The lookup runs once, at the first call, and its result is kept for the rest of the process.
  // The facade must therefore have loaded its core before that first call, which SetUp ensures by
  // calling InitializeFacadex first.
  static FakeHubrix* core = [] {
    // RTLD_NOLOAD only returns a library that is already loaded. The test thus reaches the
    // instance the facade talks to and cannot bring in a fresh one whose records would stay empty.
    void* library = dlopen((TestDir() + "/fake/libHubrix.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) return static_cast<FakeHubrix*>(nullptr);
    auto instance = reinterpret_cast<decltype(&FakeHubrixInstance)>(dlsym(library, "FakeHubrixInstance"));
    return instance ? instance() : nullptr;
  }();
  // Nothing can be compared without the core, and a null pointer cannot be returned as a
  // reference, so the whole process ends here.
  if (core == nullptr) std::abort();
  return *core;
}

// The writer's form of a parameter list, written here independently.
std::string Escape(std::string_view text) {
  // The loop reads unsigned bytes so that UTF-8 bytes such as 0xC3 stay above 0x20. As negative
  // chars they would fall into the control byte branch. "Tom & Jerry" becomes "Tom &amp; Jerry".
  std::string out;
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "&quot;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '\'':
        out += "&apos;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '\t':
        out += "&#9;";
        break;
      case '\n':
        out += "&#10;";
        break;
      case '\r':
        out += "&#13;";
        break;
      default:
        if (c < 0x20) {
          // Tab, line feed and carriage return have their own cases above, so this replaces the
          // remaining control bytes, each with the three UTF-8 bytes of U+FFFD.
          out += "\xEF\xBF\xBD";
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

// Values stand between single quotes, which is why Escape must replace the apostrophe. Only the
// value is escaped, so the type must be a plain element name. Item("int", "5") gives <int
// value='5'></int>.
std::string Item(const std::string& type, const std::string& value) {
  return "<" + type + " value='" + Escape(value) + "'></" + type + ">";
}

// The bytes themselves are not in the text, only their count and address, so the buffer must stay
// alive until the message has been handled.
std::string BytesItem(const void* address, int length) {
  return "<bytes length='" + std::to_string(length) + "' value='" + HexAddress(address) + "'></bytes>";
}

std::string List(const std::string& items) { return "<xml>" + items + "</xml>"; }

// Argument values that tell every position and kind apart.
struct Arguments {
  // The pointers in args lead into texts and buffers of the same object, so a copy of it would
  // still point at the original. At most eight kinds fit.
  FxArg args[8] = {};
  std::string texts[8];
  char buffers[8][16] = {};

  // Every field is filled at every position, whatever the kind letter there, so a request that
  // reads the wrong position sends a visibly different value. Position 1 gets the int -1037 and
  // the long -17179869185, which does not fit 32 bits and would show a truncation.
  explicit Arguments(const char* kinds) {
    for (int k = 0; kinds[k] != '\0'; ++k) {
      // Each text carries its position, all five markup characters and a two-byte UTF-8 character,
      // so every string argument also tests the escaping.
      texts[k] = "t" + std::to_string(k) + " <&'\">\xC3\xBC";
      args[k].s = texts[k].c_str();
      args[k].i = (k % 2 ? -1 : 1) * (1000 + 37 * k);
      args[k].l = (k % 2 ? -1 : 1) * (4294967296LL * (k + 3) + k);
      args[k].b = k % 2 == 0;
      std::snprintf(buffers[k], sizeof(buffers[k]), "bin%d", k);
      args[k].p = buffers[k];
      // Five bytes cover "bin" with one digit and the terminating zero.
      args[k].n = 5;
    }
  }

  // Renders the argument from the same args entry that the request is called with, so the expected
  // text cannot drift from the input.
  std::string ItemOf(char kind, int k) const {
    switch (kind) {
      case 'S':
        return Item("string", texts[k]);
      case 'I':
        return Item("int", std::to_string(args[k].i));
      case 'L':
        return Item("longlong", std::to_string(args[k].l));
      case 'B':
        return Item("bool", args[k].b ? "1" : "0");
      case 'Y':
        return BytesItem(args[k].p, args[k].n);
    }
    // A letter without a case fails the test instead of silently leaving an item out of the
    // expected text.
    ADD_FAILURE() << "unknown kind " << kind;
    return {};
  }
};

// A request without parameters passes a null text, not an empty <xml></xml> list, and the two
// compare as different.
std::optional<std::string> Text(const std::string& items) {
  return items.empty() ? std::nullopt : std::optional<std::string>(List(items));
}

class FacadexRequests : public ::testing::Test {
 protected:
  // Runs before every test, so a repeated start has to answer true as well. The two Take calls
  // drop what earlier tests in the process left behind. Queued answers are not cleared, so each
  // test must use up the ones it queues.
  void SetUp() override {
    ASSERT_TRUE(InitializeFacadex("/tmp/palvo-facadex-data/\xC3\xA9"));
    Core().TakeCalls();
    Core().TakeRegistrations();
  }
};

TEST_F(FacadexRequests, EveryRequestSendsItsIdAndExactText) {
  EXPECT_EQ(Core().InitDir(), "/tmp/palvo-facadex-data/\xC3\xA9");
  // Pins the size of the table: adding or removing a request fails here until the number is
  // changed too.
  ASSERT_EQ(kFxRequestCount, 196);
  std::set<std::string> names;
  for (int r = 0; r < kFxRequestCount; ++r) {
    const FxRequest& request = kFxRequests[r];
    SCOPED_TRACE(request.name);
    EXPECT_TRUE(names.insert(request.name).second) << "listed twice";
    Arguments a(request.kinds);
    char out[64] = {};
    int port = -7;
    std::vector<CoreCall> expected;
    switch (request.mode) {
      // Both modes give one message with all the arguments in order. They differ only in the
      // posted flag.
      case FX_POST:
      case FX_SEND: {
        std::string items;
        for (int k = 0; request.kinds[k] != '\0'; ++k) items += a.ItemOf(request.kinds[k], k);
        expected.push_back(CoreCall{request.mode == FX_POST, request.msgId, Text(items), 0});
        break;
      }
      // Two sends with one argument each: the first goes under msgId, the second under msgId2.
      case FX_SEND_EACH:
        expected.push_back(CoreCall{false, request.msgId, Text(a.ItemOf(request.kinds[0], 0)), 0});
        expected.push_back(CoreCall{false, request.msgId2, Text(a.ItemOf(request.kinds[1], 1)), 0});
        break;
      // The caller's buffer replaces the prepared first argument, so the item must name the
      // address of out and length 64. The second send, for the port, has no parameters and is
      // expected only if msgId2 is set.
      case FX_SEND_BUFFER:
        a.args[0].out = out;
        a.args[0].n = sizeof(out);
        a.args[1].port = &port;
        expected.push_back(CoreCall{false, request.msgId, Text(BytesItem(out, sizeof(out))), 0});
        if (request.msgId2 != 0) expected.push_back(CoreCall{false, request.msgId2, std::nullopt, 0});
        break;
    }
    request.call(a.args);
    std::vector<CoreCall> calls = Core().TakeCalls();
    // Stops on a different count, since the loop below indexes both lists by the same i.
    ASSERT_EQ(calls.size(), expected.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
      EXPECT_EQ(calls[i].posted, expected[i].posted);
      EXPECT_EQ(calls[i].msgId, expected[i].msgId);
      EXPECT_EQ(calls[i].text, expected[i].text);
      EXPECT_EQ(calls[i].postFilter, 0);
    }
  }
}

TEST_F(FacadexRequests, WorkedExamples) {
  ConfEnter(42);
  ConfMute();
  AudioInviteChat("Tom & Jerry", 42);
  ImChangeMyStatus(2, nullptr);  // a null text counts as an empty one
  ConfEnter(-1);
  // The smallest value has no positive counterpart in 64 bits, so a conversion that negates first
  // would overflow.
  ConfEnter(LLONG_MIN);
  // A null pointer with length 0 still has to produce a bytes item, or the items after it would
  // move up one position.
  WBoardAddData("wb", 1, "d", nullptr, 0, true);
  AudioSetProperties(true, false, true);
  // The z ends the escape \x01, as it is no hex digit. A letter from a to f there would be read as
  // part of the number.
  ImLogin("a\tb\nc\rd\x01z", "", 0, 0, "", false);
  std::vector<CoreCall> calls = Core().TakeCalls();
  ASSERT_EQ(calls.size(), 9u);
  EXPECT_EQ(calls[0].msgId, hubrix::msg::kConfEnter);
  EXPECT_EQ(calls[0].text, "<xml><longlong value='42'></longlong></xml>");
  EXPECT_EQ(calls[1].msgId, hubrix::msg::kConfMute);
  EXPECT_EQ(calls[1].text, std::nullopt);
  EXPECT_EQ(calls[2].text,
            "<xml><string value='Tom &amp; Jerry'></string><longlong value='42'></longlong></xml>");
  EXPECT_EQ(calls[3].text, "<xml><int value='2'></int><string value=''></string></xml>");
  EXPECT_EQ(calls[4].text, "<xml><longlong value='-1'></longlong></xml>");
  EXPECT_EQ(calls[5].text, "<xml><longlong value='-9223372036854775808'></longlong></xml>");
  EXPECT_EQ(calls[6].text,
            "<xml><string value='wb'></string><int value='1'></int><string value='d'></string>"
            "<bytes length='0' value='0000000000000000'></bytes><bool value='1'></bool></xml>");
  EXPECT_EQ(calls[7].text,
            "<xml><bool value='1'></bool><bool value='0'></bool><bool value='1'></bool></xml>");
  // Line breaks survive as character references; other control bytes cannot be in XML at all.
  EXPECT_EQ(
      calls[8].text,
      "<xml><string value='a&#9;b&#10;c&#13;d\xEF\xBF\xBDz'></string><string value=''></string>"
      "<int value='0'></int><int value='0'></int><string value=''></string><bool value='0'></bool></xml>");
}

TEST_F(FacadexRequests, HasModuleIsTrueOnlyForAPositiveAnswer) {
  // 7 shows that any positive answer counts, not just 1. The answer -1 is also what the fake core
  // gives when nothing is queued.
  const std::pair<int, bool> cases[] = {{1, true}, {7, true}, {0, false}, {-1, false}, {-5, false}};
  for (auto [answer, expected] : cases) {
    Core().QueueAnswer(CoreAnswer{answer, {}});
    EXPECT_EQ(ImGetHasModule(6), expected) << "answer " << answer;
  }
  std::vector<CoreCall> calls = Core().TakeCalls();
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0].text, "<xml><int value='6'></int></xml>");
}

TEST_F(FacadexRequests, QueriesFillTheCallersBuffers) {
  char address[255];
  int port = 0;
  // The query makes two sends and answers are used in order: the first fills the address, the
  // second supplies the port as its result.
  Core().QueueAnswer(CoreAnswer{11, "srv.example"});
  Core().QueueAnswer(CoreAnswer{5060, {}});
  ImGetServerAddressAndPort(address, sizeof(address), &port);
  EXPECT_STREQ(address, "srv.example");
  EXPECT_EQ(port, 5060);

  // Nobody answering the port: no port, not -1.
  Core().QueueAnswer(CoreAnswer{-1, {}});
  Core().QueueAnswer(CoreAnswer{-1, {}});
  ImGetServerAddressAndPort(address, sizeof(address), &port);
  // port still held 5060 from the call before, so 0 proves that the variable was written.
  EXPECT_EQ(port, 0);
  // A caller without a port variable gets the address alone.
  Core().QueueAnswer(CoreAnswer{4, "host"});
  Core().QueueAnswer(CoreAnswer{80, {}});
  ImGetServerAddressAndPort(address, sizeof(address), nullptr);
  EXPECT_STREQ(address, "host");

  char url[1204];
  // The result is 0 here and the text must arrive all the same.
  Core().QueueAnswer(CoreAnswer{0, "http://127.0.0.1/forgetpass"});
  ImGetForgetPasswordUrl(url, sizeof(url));
  EXPECT_STREQ(url, "http://127.0.0.1/forgetpass");
  Core().QueueAnswer(CoreAnswer{0, "http://127.0.0.1/modifypwd"});
  ImGetChangePasswordUrl(url, sizeof(url));
  EXPECT_STREQ(url, "http://127.0.0.1/modifypwd");
  std::vector<CoreCall> calls = Core().TakeCalls();
  // Three address queries with two sends each, plus two URL queries with one, make 8. The port is
  // thus asked for even when the caller passes no variable for it.
  ASSERT_EQ(calls.size(), 8u);
  // calls[6] is the first URL query. Its item names the address of url itself, so the core writes
  // straight into the caller's array.
  EXPECT_EQ(calls[6].text, List(BytesItem(url, sizeof(url))));
}

TEST_F(FacadexRequests, RequestsFromManyThreadsStayWhole) {
  constexpr int kThreads = 4;
  constexpr int kEach = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      // The last argument runs from 0 to 799 without repeats, which makes the text of every call
      // unique.
      for (int i = 0; i < kEach; ++i) ConfGrantPermission(t, i, t * kEach + i);
    });
  }
  // All threads must have ended before the calls are taken, or late ones would be missing from the
  // count.
  for (std::thread& thread : threads) thread.join();
  std::vector<CoreCall> calls = Core().TakeCalls();
  ASSERT_EQ(calls.size(), static_cast<std::size_t>(kThreads * kEach));
  std::set<std::string> texts;
  for (const CoreCall& call : calls) texts.insert(call.text.value_or(""));
  // As many different texts as calls means that none was lost or doubled. The order between
  // threads is left open.
  EXPECT_EQ(texts.size(), calls.size());
  // One sample checked in full: thread 3, round 5 gives 3 * 200 + 5 = 605.
  EXPECT_TRUE(texts.count(List(Item("longlong", "3") + Item("int", "5") + Item("int", "605"))));
}

// Registrations: the fake core keeps what each registration export handed over.

struct FamilyRows {
  // Both lists run in parallel: the same index is the same slot.
  std::vector<int> events;
  std::vector<std::string> names;
};

// Within a family the rows keep the order of CallbackRows, which the registration test relies on.
// The map itself sorts the families by name.
std::map<std::string, FamilyRows> RowsByFamily() {
  std::map<std::string, FamilyRows> families;
  for (const CallbackRow& row : CallbackRows()) {
    FamilyRows& family = families[row.family];
    family.events.push_back(row.eventId);
    std::string slot = row.slot;
    // Keeps what follows the first dot. Without a dot, npos + 1 wraps to 0 and the whole text is
    // kept.
    family.names.push_back(slot.substr(slot.find('.') + 1));
  }
  return families;
}

TEST_F(FacadexRequests, EveryRecordRegistersEverySlotWithItsFamilysContext) {
  AllRecords records;
  FillRecords(records);
  ASSERT_TRUE(RegisterRecords(records));
  std::vector<CoreRegistration> registrations = Core().TakeRegistrations();
  // With equal totals, the running index below stays inside registrations while it walks through
  // the rows.
  ASSERT_EQ(registrations.size(), CallbackRows().size());

  std::map<std::string, FamilyRows> expected = RowsByFamily();
  // Checked first because expected[#F] would quietly add an empty entry for a family it does not
  // know.
  EXPECT_EQ(expected.size(), 17u);
  std::set<void*> contexts;
  std::size_t next = 0;
  // Registered family by family, in the order of the records' registration calls.
#define FACADEX_FAMILY(F)                                                           \
  {                                                                                 \
    SCOPED_TRACE(#F);                                                               \
    const FamilyRows& rows = expected[#F];                                          \
    void* context = registrations[next].context;                                    \
    EXPECT_NE(context, nullptr);                                                    \
    EXPECT_TRUE(contexts.insert(context).second) << "context shared with a family"; \
    for (std::size_t i = 0; i < rows.events.size(); ++i, ++next) {                  \
      EXPECT_EQ(registrations[next].msgId, rows.events[i]);                         \
      EXPECT_EQ(registrations[next].name, rows.names[i]);                           \
      EXPECT_EQ(registrations[next].context, context);                              \
      EXPECT_NE(registrations[next].handler.thunk, nullptr);                        \
    }                                                                               \
  }
// Expands to nothing, so including the list here yields one block per family and ignores the
// single callbacks.
#define FACADEX_CALLBACK(F, Field, Name, Event, Items)
#include "hubrix/Callbacks.def"
#undef FACADEX_FAMILY
#undef FACADEX_CALLBACK
}

TEST_F(FacadexRequests, RefusedRecordsRegisterNothing) {
  AllRecords records;
  FillRecords(records);
  const int real = static_cast<int>(sizeof(ImCallbacks));
  // One slot short, the 32-bit size of the record, nothing.
  for (int size : {real - 8, 4 + 4 * 17, 0, real + 8}) {
    // Only the size changes while the slots stay filled, so the size alone causes the refusal. A
    // larger record is refused like a smaller one.
    records.Im.cbSize = size;
    EXPECT_FALSE(ImRegisterCallbacks(&records.Im)) << size;
  }
  EXPECT_FALSE(GroupRegisterCallbacks(nullptr));
  EXPECT_TRUE(Core().TakeRegistrations().empty());

  // A record without slots is accepted and registers nothing.
  SmsCallbacks empty{};
  // The braces leave every slot null, so the right size is all this record offers.
  empty.cbSize = sizeof(empty);
  EXPECT_TRUE(SmsRegisterCallbacks(&empty));
  EXPECT_TRUE(Core().TakeRegistrations().empty());

  // The slots that are set, and only those.
  VoteCallbacks some{};
  some.cbSize = sizeof(some);
  some.OnVoteDestroyed = records.Vote.OnVoteDestroyed;
  some.OnVoteRecvAnswer = records.Vote.OnVoteRecvAnswer;
  EXPECT_TRUE(VoteRegisterCallbacks(&some));
  std::vector<CoreRegistration> registrations = Core().TakeRegistrations();
  ASSERT_EQ(registrations.size(), 2u);
  EXPECT_EQ(registrations[0].msgId, hubrix::msg::kOnVoteDestroyed);
  EXPECT_EQ(registrations[1].msgId, hubrix::msg::kOnVoteRecvAnswer);
}

TEST_F(FacadexRequests, ChatTellsWhyItRefusesARecord) {
  ChatCallbacks chat{};
  chat.cbSize = 20;
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(ChatRegisterCallbacks(&chat));
  const std::string said = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(said, "sizeof(ChatCallbacks) is " + std::to_string(sizeof(ChatCallbacks)) + " != 20\n");
  // The other families refuse silently.
  VoteCallbacks vote{};
  ::testing::internal::CaptureStdout();
  // Its cbSize is 0, which is a wrong size just like the 20 above.
  EXPECT_FALSE(VoteRegisterCallbacks(&vote));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

// The log: every request is traced at the detail level, never with a secret.
TEST_F(FacadexRequests, SecretsNeverReachTheLog) {
  // The process id in the name keeps test runs at the same time out of each other's folder.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("facadex-log-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  {
    // The inner block closes the stream, so the options are completely written before Initialize
    // reads them.
    std::ofstream options(folder / "log_options.xml");
    options << "<log_options><level>5</level><folder>" << folder.string()
            << "</folder><file>facadex.log</file></log_options>";
  }
  ASSERT_TRUE(CLogController::getInstance()->Initialize((folder / "log_options.xml").string()));

  ImLogin("bob", "Hunter2-login", 1, 2, "ui", false);
  ImUpdateUserPwd("Hunter2-old", "Hunter2-new");
  ImRegisterPhoneUser("555-0100", 471108);
  EmailStartDetect(1, "imap.example", 993, "bob", "Hunter2-mail", true, 60, 10);
  EmailTestConnect(1, "imap.example", 993, "bob", "Hunter2-test", true);
  // This password sits inside an XML text, not in an argument of its own.
  ImChangeMyBaseInfo("<user name=\"bob\" password=\"Hunter2-xml\"/>");
  Core().TakeCalls();

  // The log is read while logging is still set up, so each line must have reached the file by the
  // time its request returns.
  std::ifstream in(folder / "facadex.log");
  std::stringstream log;
  log << in.rdbuf();
  const std::string text = log.str();
  // The positive checks matter as much as the absences below, which an empty log would pass too.
  EXPECT_NE(text.find("ImLogin(bob, ******, 1, 2, ui, 0) posted 10002"), std::string::npos) << text;
  EXPECT_NE(text.find("EmailTestConnect("), std::string::npos);
  // All passwords above share this beginning, so one search covers them.
  EXPECT_EQ(text.find("Hunter2"), std::string::npos) << text;
  EXPECT_EQ(text.find("471108"), std::string::npos) << text;
  std::filesystem::remove_all(folder);
}

// The shipped library exports the API and nothing else.
TEST(FacadexExports, ExactlyTheApi) {
  std::set<std::string> expected = {"InitializeFacadex", "StopFacadex"};
  for (int r = 0; r < kFxRequestCount; ++r) expected.insert(kFxRequests[r].name);
// Adjacent literals are joined: the family Im gives "ImRegisterCallbacks".
#define FACADEX_FAMILY(F) expected.insert(#F "RegisterCallbacks");
#define FACADEX_CALLBACK(F, Field, Name, Event, Items)
#include "hubrix/Callbacks.def"
#undef FACADEX_FAMILY
#undef FACADEX_CALLBACK
  // 2 start and stop calls, 196 requests and 17 registrations make 215. A name listed twice would
  // lower the count, since the set keeps it once.
  ASSERT_EQ(expected.size(), 215u);

  // PALVO_BIN_DIR must be set, because the text is built from it without a null check.
  const std::string library = std::string(std::getenv("PALVO_BIN_DIR")) + "/libFacadex.so";
  FILE* nm = popen(("nm -D --defined-only " + library).c_str(), "r");
  ASSERT_NE(nm, nullptr);
  std::set<std::string> exported;
  char line[512];
  while (std::fgets(line, sizeof(line), nm)) {
    std::istringstream fields(line);
    std::string address, type, name;
    fields >> address >> type >> name;
    // nm marks global functions with T, so exported data or a weak symbol fails here.
    EXPECT_EQ(type, "T") << name;
    exported.insert(name);
  }
  // pclose gives the exit status of the command, so a failed nm does not pass as a short list.
  EXPECT_EQ(pclose(nm), 0);
  EXPECT_EQ(exported, expected);
}

// The shipped libraries look for the libraries they need beside themselves
// only, never in the folder they were built in.
TEST(FacadexExports, ShippedLibrariesSearchOnlyTheirOwnFolder) {
  const std::string bin = std::getenv("PALVO_BIN_DIR");
  for (const char* name : {"libFacadex.so", "libHubrix.so", "Setrix.so", "Uplinx.so", "Parlix.so"}) {
    SCOPED_TRACE(name);
    FILE* readelf = popen(("readelf -d '" + bin + "/" + name + "'").c_str(), "r");
    ASSERT_NE(readelf, nullptr);
    std::vector<std::string> paths;
    char line[1024];
    while (std::fgets(line, sizeof(line), readelf)) {
      const std::string text = line;
      if (text.find("(RUNPATH)") == std::string::npos && text.find("(RPATH)") == std::string::npos) continue;
      const auto open = text.find('[');
      // Takes the text between the brackets, where readelf prints the search path.
      paths.push_back(text.substr(open + 1, text.rfind(']') - open - 1));
    }
    EXPECT_EQ(pclose(readelf), 0);
    // $ORIGIN is the loader's word for the folder of the library itself. A missing entry, a second
    // one or a further folder in the same entry all fail.
    EXPECT_EQ(paths, std::vector<std::string>{"$ORIGIN"});
  }
}

}  // namespace
}  // namespace facadex::test
