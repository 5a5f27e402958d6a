// The facade on the real core with a test module (TestCoreModule.cpp): every
// slot of the 17 records reached by an event that a module posts, requests
// reaching a module's typed handler, and the configuration queries answered
// in place.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "CallbackRecorder.h"
#include "facadex/Facadex.h"
#include "hubrix/Hubrix.h"
#include "hubrix/MessageIds.h"
#include "util/ParamXml.h"

namespace facadex::test {
namespace {

std::string CoreDir() {
  const char* dir = std::getenv("FACADEX_TEST_DIR");
  return std::string(dir ? dir : "") + "/core";
}

// A data folder whose log options keep the log inside it.
std::string DataFolder() {
  static const std::string folder = [] {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("facadex-events-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    std::ofstream options(path / "log_options.xml");
    options << "<log_options><level>3</level><folder>" << path.string() << "</folder></log_options>";
    return path.string();
  }();
  return folder;
}

// The core's send export, to reach the test module's event injector.
decltype(&SendCoreMessage) CoreSend() {
  void* core = dlopen((CoreDir() + "/libHubrix.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
  return core ? reinterpret_cast<decltype(&SendCoreMessage)>(dlsym(core, "SendCoreMessage")) : nullptr;
}

// Posts (or sends) an event as a module does.
void Inject(int eventId, const std::string& params, bool send = false) {
  ParamXml inject;
  inject.AddInt(eventId).AddString(params).AddBool(send);
  ASSERT_EQ(CoreSend()(hubrix::msg::test::kInjectEvent, inject.ToString().c_str()), 0);
}

// The items of an event with values that tell positions and kinds apart, and
// the values the callback must receive.
struct Event {
  ParamXml params;
  std::vector<std::string> expected;
  std::string buffers[8];
};

void BuildEvent(const char* items, Event& event) {
  bool passed = true;
  for (int k = 0; items[k] != '\0'; ++k) {
    const char kind = items[k];
    if (kind == '|') {
      passed = false;
      continue;
    }
    std::string value;
    switch (kind) {
      case 'I': {
        const int v = (k % 2 ? -1 : 1) * (2000 + 41 * k);
        event.params.AddInt(v);
        value = "i:" + std::to_string(v);
        break;
      }
      case 'L': {
        const long long v = (k % 2 ? 1 : -1) * (8589934592LL * (k + 1) + 7 * k);
        event.params.AddLongLong(v);
        value = "l:" + std::to_string(v);
        break;
      }
      case 'B':
        event.params.AddBool(k % 2 == 1);
        value = k % 2 == 1 ? "b:1" : "b:0";
        break;
      case 'S': {
        const std::string v = "e" + std::to_string(k) + " <&'\"> \xE2\x82\xAC";
        event.params.AddString(v);
        value = "s:" + v;
        break;
      }
      case 'P': {
        void* v = reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x7F00DEADBEE0ULL + 16 * k));
        event.params.AddPointer(v);
        value = "p:" + HexAddress(v);
        break;
      }
      case 'Y': {
        std::string& buffer = event.buffers[k];
        buffer = std::string("y\0data", 6) + std::to_string(k);
        event.params.AddBytes(buffer.data(), static_cast<int>(buffer.size()));
        value = "y:" + HexBytes(buffer.data(), static_cast<int>(buffer.size()));
        break;
      }
      default:
        ADD_FAILURE() << "unknown item kind " << kind;
    }
    if (passed) event.expected.push_back(value);
  }
}

AllRecords& Records() {
  static AllRecords records;
  return records;
}

class FacadexEvents : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(InitializeFacadex(DataFolder().c_str()));
    ASSERT_NE(CoreSend(), nullptr);
    FillRecords(Records());
    ASSERT_TRUE(RegisterRecords(Records()));
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(DataFolder()); }
};

TEST_F(FacadexEvents, EverySlotGetsItsEventsValues) {
  ASSERT_EQ(CallbackRows().size(), 196u);
  for (const CallbackRow& row : CallbackRows()) {
    SCOPED_TRACE(std::string(row.slot) + " " + std::to_string(row.eventId) + " " + row.items);
    Event event;
    BuildEvent(row.items, event);
    Inject(row.eventId, event.params.ToString());
    std::vector<RecordedCall> calls = Calls().Take(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].slot, row.slot);
    EXPECT_EQ(calls[0].values, event.expected);
    // Posted events reach the GUI on the core's callback thread, never the caller's.
    EXPECT_NE(calls[0].thread, std::this_thread::get_id());
  }
}

TEST_F(FacadexEvents, SentEventsRunOnTheSendersThread) {
  Event event;
  BuildEvent("SIII", event);
  Inject(hubrix::msg::kOnVideoMixerCreated, event.params.ToString(), true);
  std::vector<RecordedCall> calls = Calls().Take(1, std::chrono::milliseconds(0));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].slot, "VideoMixer.OnVideoMixerCreated");
  EXPECT_EQ(calls[0].thread, std::this_thread::get_id());
}

TEST_F(FacadexEvents, RequestsReachTheModulesTypedHandlers) {
  // The account comes back in the login result: its special characters survive both ways.
  const std::string account = "al'ice \"<&>\" \xC3\xA9";
  ImLogin(account.c_str(), "secret", 2, 1, "ui-1", false);
  std::vector<RecordedCall> calls = Calls().Take(2);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].slot, "Im.OnImConnectResult");
  EXPECT_EQ(calls[1].slot, "Im.OnImLogin");
  EXPECT_EQ(calls[1].values,
            (std::vector<std::string>{"l:1001", "i:2", "l:1700000000", "s:" + account, "i:0"}));

  // The chat text travels as a buffer, zero bytes included, and comes back.
  const char text[] = "<t>a\0b</t>";
  ChatSendTextMessage(3, 77, 88, "msg-1", text, static_cast<int>(sizeof(text) - 1));
  calls = Calls().Take(2);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].slot, "Chat.OnChatSendTextMesasgeResult");
  EXPECT_EQ(calls[0].values, (std::vector<std::string>{"i:3", "l:77", "l:1001", "l:88", "s:msg-1", "i:0"}));
  EXPECT_EQ(calls[1].slot, "Chat.OnChatRecvTextMessage");
  EXPECT_EQ(calls[1].values, (std::vector<std::string>{"i:3", "l:77", "l:88", "l:1001", "l:1700000000",
                                                       "s:msg-1", "y:" + HexBytes(text, sizeof(text) - 1)}));
}

TEST_F(FacadexEvents, ConfigurationQueriesAreAnsweredInPlace) {
  EXPECT_TRUE(ImGetHasModule(3));
  EXPECT_FALSE(ImGetHasModule(6));

  char address[255] = {};
  int port = 0;
  ImGetServerAddressAndPort(address, sizeof(address), &port);
  const std::string before = address;
  const int beforePort = port;

  ImSetServerAddressAndPort("10.1.2.3", 9000);
  ImGetServerAddressAndPort(address, sizeof(address), &port);
  EXPECT_STREQ(address, "10.1.2.3");
  EXPECT_EQ(port, 9000);
  // A small buffer gets what fits and its terminating zero.
  char small[4] = {'x', 'x', 'x', 'x'};
  ImGetServerAddressAndPort(small, sizeof(small), &port);
  EXPECT_STREQ(small, "10.");

  ImSetServerAddressAndPort(before.c_str(), beforePort);
  ImGetServerAddressAndPort(address, sizeof(address), &port);
  EXPECT_EQ(address, before);

  char url[1204];
  ImGetForgetPasswordUrl(url, sizeof(url));
  EXPECT_STREQ(url, "http://127.0.0.1/forgetpass");
  ImGetChangePasswordUrl(url, sizeof(url));
  EXPECT_STREQ(url, "http://127.0.0.1/modifypwd");
}

TEST_F(FacadexEvents, RegisteringAgainReplacesTheCallbacks) {
  ImCallbacks im{};
  im.cbSize = sizeof(im);
  im.OnImLogout = &Recorder<&ImCallbacks::OnImLogout>::Call;
  ASSERT_TRUE(ImRegisterCallbacks(&im));
  ASSERT_TRUE(ImRegisterCallbacks(&im));
  Inject(hubrix::msg::kOnImLogout, "<xml><int value='3'></int></xml>");  // reaches the callback once
  Inject(hubrix::msg::kOnImDisconnected, "");  // its slot is null now: reaches nobody
  Inject(hubrix::msg::kOnUpdateDownloadEnd,
         "<xml><int value='9'></int></xml>");  // a sentinel: events arrive in posting order
  std::vector<RecordedCall> calls = Calls().Take(2);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].slot, "Im.OnImLogout");
  EXPECT_EQ(calls[0].values, std::vector<std::string>{"i:3"});
  EXPECT_EQ(calls[1].slot, "Update.OnUpdateDownloadEnd");
  EXPECT_TRUE(Calls().Take(1, std::chrono::milliseconds(50)).empty());
  ASSERT_TRUE(RegisterRecords(Records()));
}

}  // namespace
}  // namespace facadex::test
