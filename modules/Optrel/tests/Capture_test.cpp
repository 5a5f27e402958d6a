// Capture requests and playout references on the real engine, with a
// test-pattern camera and the core's recording fake: request sequences as
// tables (two views on one camera, a receiver and a preview in either
// order, a close never opened, a view that holds the capture without
// showing it, a media id and a "[to_mobile]" id of one device), each step
// with the engine calls it makes, the events it posts and the capture
// entries left; each capture failure with its event and the undo steps; a
// mobile receiver's stream at 320 x 240, counted for the view's bit rate.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FakeCore.h"
#include "LoadedBus.h"
#include "Optrel.h"
#include "OptrelTestLog.h"
#include "PtyLine.h"
#include "RecordingEngine.h"
#include "TestMedia.h"
#include "TestSupport.h"
#include "VideoNetSupport.h"
#include "hubrix/MessageIds.h"
#include "lumora/LumoraTestHooks.h"
#include "util/ParamXml.h"
#include "vidsurface/VidSurface.h"

namespace capturetest {

namespace msg = hubrix::msg;
namespace hooks = lumora::testhooks;
using optrel::ManualReportClock;
using optrel::VideoTask;

constexpr std::int64_t kOwn = 1001;
const std::string kDevice = "1001:A";

// The items of an event's parameters, strings and numbers, joined by "|".
std::string JoinedItems(const std::string& params) {
  const palvo::ParamXmlResult parsed = palvo::ParseParamXml(params.c_str(), true);
  std::string line;
  for (const hubrix::Arg& item : parsed.args.items())
    line += (line.empty() ? "" : "|") +
            (item.kind == hubrix::ItemKind::String ? std::string(item.text) : std::to_string(item.number));
  return line;
}

class OptrelCapture : public optrel::test::LoggedSuite {
 protected:
  void SetUp() override {
    setenv("PALVO_SYNTHETIC_CAMERAS", "A", 1);
    // A work folder of the test's own, without title texts.
    core.workDir = s_dir->File("work") + "/";
    std::filesystem::create_directories(core.workDir);
    std::filesystem::remove(core.workDir + "VidText.cfg");
    hooks::UseManualClock();
    optrel->SetReportClockForTest(&clock);
    optrel->SetDocumentsFolderForTest(s_dir->File("documents"));
    optrel->SetEngineWrapForTest([this](COptrel::EngineInterfaces& interfaces) { engine->Wrap(interfaces); });
    ASSERT_TRUE(optrel->Initialize(&core));
    const QuarvMessage login = testbus::SuccessfulLogin(kOwn);
    optrel->OnRecvMessageLogin(&login);
    Flush();
    engine->Take();
  }
  void TearDown() override {
    optrel->Uninitialize();
    hooks::ClearFailures();
    hooks::UseRealClock();
    unsetenv("PALVO_SYNTHETIC_CAMERAS");
  }

  // Waits until every task pushed so far has run.
  void Flush() {
    VideoTask nothing;
    nothing.type = -1;
    optrel->Thread().PushAndWait(nothing);
  }

  // One request of a step: "show <view>", "hold <view>" (133 without
  // showing), "hide <view>" (134), "send <id>" and "stop <id>" (124, 125
  // for the media id kDevice + id).
  void Request(const std::string& step) {
    std::istringstream words(step);
    std::string verb, what;
    words >> verb >> what;
    if (verb == "show" || verb == "hold") {
      optrel->SetVideoHwnd(kOwn, kDevice.c_str(), std::stoi(what), verb == "show");
    } else if (verb == "hide") {
      optrel->CloseVideoHwnd(kOwn, kDevice.c_str(), std::stoi(what));
    } else if (verb == "send") {
      optrel->StartSendVideoData((kDevice + what).c_str());
    } else if (verb == "stop") {
      optrel->StopSendVideoData((kDevice + what).c_str());
    } else {
      FAIL() << "unknown step " << step;
    }
  }

  // The events posted since the last call, one line each: 20508 with the
  // device id, the view and the render surface (named as the engine's
  // calls name it, 0 for none); 20514, 20525 and 20522 with their values.
  std::vector<std::string> TakeEvents() {
    std::vector<std::string> lines;
    const auto messages = core.Messages();
    for (std::size_t i = m_seen; i < messages.size(); ++i) {
      const auto& m = messages[i];
      if (m.msgId != msg::kOnVideoWindowSet && m.msgId != msg::kOnVideoRenderTypeReport &&
          m.msgId != msg::kOnVideoSizeReport && m.msgId != msg::kOnVideoCaptureError)
        continue;
      const palvo::ParamXmlResult parsed = palvo::ParseParamXml(m.params.c_str(), true);
      std::string line = std::to_string(m.msgId);
      for (const hubrix::Arg& item : parsed.args.items()) {
        line += ' ';
        if (item.kind == hubrix::ItemKind::String) {
          line += item.text;
        } else if (item.kind == hubrix::ItemKind::Pointer) {
          const auto id = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(item.address));
          // The third item of 20508 is a surface; every other pointer a view.
          const bool surface = m.msgId == msg::kOnVideoWindowSet && &item == &parsed.args.items().back();
          line += surface ? (id == 0 ? "0" : engine->Surface(id)) : "v" + std::to_string(id);
        } else {
          line += std::to_string(item.number);
        }
      }
      lines.push_back(line);
    }
    m_seen = messages.size();
    return lines;
  }

  std::vector<fundara_test::FakeCore::Message> Posted(int msgId) {
    std::vector<fundara_test::FakeCore::Message> found;
    for (const auto& m : core.Messages())
      if (m.msgId == msgId) found.push_back(m);
    return found;
  }

  // The capture entries: "<device> p<playouts> s<sends>[ sending]".
  std::string Entries() {
    std::string text;
    for (int channel : optrel->Captures().Channels()) {
      const auto entry = optrel->Captures().Get(channel);
      if (!entry) continue;
      if (!text.empty()) text += "; ";
      text += engine->Channel(channel) + " " + entry->deviceId + " p" + std::to_string(entry->playoutRefs) +
              " s" + std::to_string(entry->sendRefs) + (entry->send == optrel::kSending ? " sending" : "");
    }
    return text;
  }

  ManualReportClock clock;
  fundara_test::FakeCore core;
  std::unique_ptr<optrel::test::RecordingEngine> engine = std::make_unique<optrel::test::RecordingEngine>();
  std::unique_ptr<COptrel> optrel = std::make_unique<COptrel>();
  std::size_t m_seen = 0;
};

// What a view that is no host shows a camera with: a new playout or one
// more window, laid out at the unattached surface's 320 x 240.
const std::vector<std::string> kCapture = {"CreateLocalChannel c1", "SetVideoDevice c1 A",
                                           "ConstructDeviceCapturing c1 320x240@15",
                                           "StartDeviceCapturing c1"};
const std::vector<std::string> kStop = {"StopDeviceCapturing c1", "DestructDeviceCapturing c1",
                                        "DeleteChannel c1"};
const std::vector<std::string> kSend = {"SetExternalTransport c1", "SetSendCodec c1 256k", "StartSend c1"};

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST_F(OptrelCapture, ReferencesDecideWhenCaptureSendingAndPreviewsRun) {
  struct Step {
    std::string request;
    std::vector<std::string> calls;
    std::vector<std::string> events;
    std::string entries;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  const std::string opened = "20508 " + kDevice + " v";
  const Case cases[] = {
      {"two views on one camera: the first builds the preview, the last takes it down with the capture",
       {{"show 1",
         Join({kCapture,
               {"ConstructLocalPlayout c1", "StartLocalPlayout c1 s1", "SetLocalWindowRect c1 s1 320x240"}}),
         {opened + "1 s1", "20514 v1 0", "20525 v1 320 240"},
         "c1 1001:A p1 s0"},
        {"show 2",
         {"AddLocalPlayoutWindow c1 s2", "SetLocalWindowRect c1 s2 320x240"},
         {opened + "2 s2", "20514 v2 0", "20525 v2 320 240"},
         "c1 1001:A p2 s0"},
        {"hide 1", {"StopSend c1", "RemoveLocalPlayoutWindow c1 s1"}, {}, "c1 1001:A p1 s0"},
        {"hide 2",
         Join({{"StopSend c1", "RemoveLocalPlayoutWindow c1 s2", "DestructLocalPlayout c1"}, kStop}),
         {},
         ""}}},
      {"a receiver joins a preview: sending starts and outlives the preview",
       {{"show 1",
         Join({kCapture,
               {"ConstructLocalPlayout c1", "StartLocalPlayout c1 s1", "SetLocalWindowRect c1 s1 320x240"}}),
         {opened + "1 s1", "20514 v1 0", "20525 v1 320 240"},
         "c1 1001:A p1 s0"},
        {"send #2", kSend, {}, "c1 1001:A p1 s1 sending"},
        {"hide 1",
         {"RemoveLocalPlayoutWindow c1 s1", "DestructLocalPlayout c1"},
         {},
         "c1 1001:A p0 s1 sending"},
        {"stop #2", Join({{"StopSend c1"}, kStop}), {}, ""}}},
      {"a preview joins a receiver: the stream is not started again",
       {{"send #2", Join({kCapture, kSend}), {}, "c1 1001:A p0 s1 sending"},
        {"show 1",
         {"ConstructLocalPlayout c1", "StartLocalPlayout c1 s1", "SetLocalWindowRect c1 s1 320x240"},
         {opened + "1 s1", "20514 v1 0", "20525 v1 320 240"},
         "c1 1001:A p1 s1 sending"},
        {"stop #2", {"StopSend c1"}, {}, "c1 1001:A p1 s0"},
        {"hide 1",
         Join({{"StopSend c1", "RemoveLocalPlayoutWindow c1 s1", "DestructLocalPlayout c1"}, kStop}),
         {},
         ""}}},
      {"closes of what was never opened change nothing", {{"hide 5", {}, {}, ""}, {"stop #9", {}, {}, ""}}},
      {"a view that holds the capture shows nothing and posts nothing",
       {{"hold 3", kCapture, {}, "c1 1001:A p0 s0"}, {"hide 3", Join({{"StopSend c1"}, kStop}), {}, ""}}},
      {"a media id and a mobile id of one device share the capture and its one stream",
       {{"send #2", Join({kCapture, kSend}), {}, "c1 1001:A p0 s1 sending"},
        {"send [to_mobile]#3", {}, {}, "c1 1001:A p0 s2 sending"},
        {"stop #2", {}, {}, "c1 1001:A p0 s1 sending"},
        {"stop [to_mobile]#3", Join({{"StopSend c1 mobile"}, kStop}), {}, ""}}},
      {"a mobile receiver first: the stream is 320 x 240",
       {{"send [to_mobile]#3",
         Join({kCapture, {"SetExternalTransport c1", "SetSendCodec c1 256k 320x240", "StartSend c1 mobile"}}),
         {},
         "c1 1001:A p0 s1 sending"},
        {"stop [to_mobile]#3", Join({{"StopSend c1 mobile"}, kStop}), {}, ""}}},
      {"a second send of one media id counts, and only its last stop stops",
       {{"send #2", Join({kCapture, kSend}), {}, "c1 1001:A p0 s1 sending"},
        {"send #2", {}, {}, "c1 1001:A p0 s1 sending"},
        {"stop #2", {}, {}, "c1 1001:A p0 s1 sending"},
        {"stop #2", Join({{"StopSend c1"}, kStop}), {}, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const Step& step : c.steps) {
      SCOPED_TRACE(step.request);
      Request(step.request);
      Flush();
      EXPECT_EQ(engine->Take(), step.calls);
      EXPECT_EQ(TakeEvents(), step.events);
      EXPECT_EQ(Entries(), step.entries);
    }
    // Each case on an engine and a module of its own.
    TearDown();
    engine = std::make_unique<optrel::test::RecordingEngine>();
    optrel = std::make_unique<COptrel>();
    m_seen = core.Messages().size();
    SetUp();
    TakeEvents();
  }
}

TEST_F(OptrelCapture, EachCaptureFailureReportsItsCodeAndUndoesWhatWasBuilt) {
  struct Case {
    const char* operation;
    int code;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"Lumo_CreateLocalChannel", 1, {"CreateLocalChannel -1"}},
      {"Lumo_SetVideoDevice", 2, {"CreateLocalChannel c1", "SetVideoDevice c1 A -1", "DeleteChannel c1"}},
      {"Lumo_ConstructDeviceCapturing",
       3,
       {"CreateLocalChannel c1", "SetVideoDevice c1 A", "ConstructDeviceCapturing c1 320x240@15 -1",
        "DeleteChannel c1"}},
      {"Lumo_StartDeviceCapturing",
       4,
       {"CreateLocalChannel c1", "SetVideoDevice c1 A", "ConstructDeviceCapturing c1 320x240@15",
        "StartDeviceCapturing c1 -1", "DestructDeviceCapturing c1", "DeleteChannel c1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    engine->ResetNames();
    hooks::FailNextCall(c.operation);
    Request("show 4");
    Flush();
    EXPECT_EQ(engine->Take(), c.calls);
    // The view learns of it with no render surface; the one made for it is gone.
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"20522 " + kDevice + " " + std::to_string(c.code),
                                                      "20508 " + kDevice + " v4 0"}));
    EXPECT_EQ(Entries(), "");
    EXPECT_EQ(optrel->Renders().Window(4), 0u);
    // The open stays counted, so that its close balances it and a new
    // open starts afresh.
    Request("hide 4");
    Flush();
    EXPECT_EQ(engine->Take(), std::vector<std::string>{});
    EXPECT_FALSE(optrel->Renders().Get(4).has_value());
    Request("hold 4");
    Flush();
    EXPECT_EQ(engine->Take().size(), 4u) << "the next open captures";
    Request("hide 4");
    Flush();
    engine->Take();
    TakeEvents();
  }
}

// The remote side's tasks on their own, as the receive path pushes them: a
// view registered as a live remote target (task 23), its remote playout
// made for the first packet's format (task 6) and taken down with the view
// (task 7); a view closed meanwhile gets nothing built.
TEST_F(OptrelCapture, RemotePlayoutsLiveWithTheirViews) {
  const std::string remote = "1002:B";
  const std::string mediaId = remote + "#1001";
  const auto push = [&](int type, int view, std::uint32_t format = 0) {
    VideoTask task;
    task.type = type;
    task.window = static_cast<std::uint32_t>(view);
    task.num1 = static_cast<int>(format);
    task.num3 = -1;
    task.text = type == optrel::kTaskReportVideoWindowSet ? remote : mediaId;
    optrel->Thread().PushAndWait(task);
  };
  const std::uint32_t small = LumoFormatWord(320, 240, kLumoCodecH264);
  push(optrel::kTaskReportVideoWindowSet, 8);
  EXPECT_EQ(engine->Take(), std::vector<std::string>{});
  EXPECT_EQ(TakeEvents(), std::vector<std::string>{"20508 " + remote + " v8 s1"});

  push(optrel::kTaskAddRemote, 8, small);
  EXPECT_EQ(engine->Take(),
            (std::vector<std::string>{"CreateRemoteChannel c1", "ConstructRemotePlayout c1 320x240",
                                      "StartRemotePlayout c1 s1", "SetRemoteWindowRect c1 320x240"}));
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"20514 v8 0", "20525 v8 320 240"}));
  push(optrel::kTaskAddRemote, 8, LumoFormatWord(640, 480, kLumoCodecH264));
  EXPECT_EQ(engine->Take(), std::vector<std::string>{}) << "the view has its remote channel";

  const LumoWindow surface = optrel->Renders().Window(8);
  push(optrel::kTaskRemoveRemoteView, 8);
  EXPECT_EQ(engine->Take(), (std::vector<std::string>{"StopRemotePlayout c1", "DestructRemotePlayout c1",
                                                      "DeleteRemoteChannel c1"}));
  EXPECT_FALSE(vidsurface::SurfaceExists(surface));
  EXPECT_FALSE(optrel->Renders().Get(8).has_value());

  // View 8 is no longer live: what is built for it goes again.
  push(optrel::kTaskAddRemote, 8, small);
  EXPECT_EQ(engine->Take(),
            (std::vector<std::string>{"CreateRemoteChannel c2", "ConstructRemotePlayout c2 320x240",
                                      "DestructRemotePlayout c2", "DeleteRemoteChannel c2"}));
  EXPECT_EQ(optrel->Renders().Window(8), 0u);

  // A playout that cannot be built leaves no channel behind.
  push(optrel::kTaskReportVideoWindowSet, 9);
  hooks::FailNextCall("Lumo_ConstructRemotePlayout");
  push(optrel::kTaskAddRemote, 9, small);
  EXPECT_EQ(engine->Take(),
            (std::vector<std::string>{"CreateRemoteChannel c3", "ConstructRemotePlayout c3 320x240 -1",
                                      "DeleteRemoteChannel c3"}));
  EXPECT_EQ(optrel->Renders().RemoteChannel(9), -1);
  EXPECT_EQ(TakeEvents(), std::vector<std::string>{"20508 " + remote + " v9 s2"});
}

// A mobile receiver's connection is recorded under the device id with
// "[to_mobile]"; it takes the device's packets, at 320 x 240 although the
// camera captures 640 x 480. The view that holds the channel counts their
// payloads for its bit rate.
TEST_F(OptrelCapture, AMobileReceiverGetsTheStreamAt320x240) {
  optrel->Settings()->SaveCaptureSettings("A", 640, 480, 15, 256, 1);
  optrel::test::FrameListener mobile;
  const std::string mobileDevice = kDevice + optrel::kToMobileSuffix;
  const std::string mediaId = mobileDevice + "#9";
  ASSERT_TRUE(optrel->createMediaChannelLocked(mediaId, "127.0.0.1", mobile.Port(), false, true));
  optrel->Connections().AddMediaID(mobileDevice, mediaId);
  ASSERT_TRUE(fundara_test::Eventually([&] {
    const auto counters = optrel->PaceloCounters(mediaId);
    CMediaProxy* proxy = nullptr;
    std::unique_ptr<CMutexProxy> hold(optrel->LockMediaProxy(mediaId, proxy));
    return counters && proxy && proxy->IsConnected();
  }));

  Request("hold 6");
  Request("send [to_mobile]#9");
  Flush();
  ASSERT_GE(optrel->Captures().Find(kDevice), 0);
  hooks::AdvanceClock(std::chrono::seconds(1));
  ASSERT_TRUE(hooks::WaitForCaptures(std::chrono::seconds(60)));
  ASSERT_TRUE(mobile.WaitFrames(1));
  for (const std::string& frame : mobile.Frames()) {
    const VideoPacket header = optrel::test::HeaderOf(frame);
    ASSERT_EQ(static_cast<int>(frame.size()), kVideoPacketHeaderSize + header.dl);
    EXPECT_EQ(LumoFormatWidth(static_cast<std::uint32_t>(header.fmt)), 320);
    EXPECT_EQ(LumoFormatHeight(static_cast<std::uint32_t>(header.fmt)), 240);
  }
  EXPECT_GT(optrel->Stats().SampleCount(6), 0u);
}

// ---- Capture parameters, size lists and filters ----

TEST(OptrelSizeList, ListsTheOfferedSizesAndSelectsTheStoredOne) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> sizes;
    int width, height;
    std::string xml;
  };
  const std::string two = "<sizelist><size h='240' w='320'/><size h='480' w='640'/></sizelist>";
  const Case cases[] = {
      {"the stored size is the first listed",
       {{320, 240}, {640, 480}},
       320,
       240,
       "<xml bps='256' devid='1001:A' fps='15' selectedindex='0'>" + two + "</xml>"},
      {"the stored size is the second",
       {{320, 240}, {640, 480}},
       640,
       480,
       "<xml bps='256' devid='1001:A' fps='15' selectedindex='1'>" + two + "</xml>"},
      {"a stored size not offered",
       {{320, 240}, {640, 480}},
       800,
       600,
       "<xml bps='256' devid='1001:A' fps='15' selectedindex='0'>" + two + "</xml>"},
      {"the last of two equal sizes",
       {{320, 240}, {320, 240}},
       320,
       240,
       "<xml bps='256' devid='1001:A' fps='15' selectedindex='1'><sizelist><size h='240' w='320'/>"
       "<size h='240' w='320'/></sizelist></xml>"},
      {"nothing offered",
       {},
       320,
       240,
       "<xml bps='256' devid='1001:A' fps='15' selectedindex='0'><sizelist/></xml>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    optrel::CaptureSettings settings;
    settings.width = c.width;
    settings.height = c.height;
    EXPECT_EQ(optrel::BuildSizeListXml(kDevice, c.sizes, settings), c.xml);
  }
}

// The test-pattern camera offers 160 x 120 to 1280 x 720: 20509 lists the
// sizes from 320 wide on, with the stored rate and bit rate.
TEST_F(OptrelCapture, TheSizeListOfACameraLeavesOutNarrowSizes) {
  optrel->Settings()->SaveCaptureSettings("A", 640, 480, 25, 512, 1);
  EXPECT_EQ(optrel->GetDevSizeFormats(kDevice.c_str()), 0);
  Flush();
  const auto posted = Posted(msg::kOnVideoSizeFormats);
  ASSERT_EQ(posted.size(), 1u);
  const palvo::ParamXmlResult parsed = palvo::ParseParamXml(posted[0].params.c_str(), true);
  ASSERT_EQ(parsed.args.items().size(), 1u);
  EXPECT_EQ(std::string(parsed.args.items()[0].text),
            "<xml bps='512' devid='1001:A' fps='25' selectedindex='1'><sizelist><size h='240' w='320'/>"
            "<size h='480' w='640'/><size h='720' w='1280'/></sizelist></xml>");
}

// 10513 while two views show the camera and a receiver takes it: the views
// and the sending move to a new channel of the new size, the receiver's
// packets carry it, and each view hears of it before the device list.
TEST_F(OptrelCapture, NewCaptureParametersMoveTheViewsAndTheSendingToANewChannel) {
  optrel::test::FrameListener receiver;
  const std::string mediaId = kDevice + "#9";
  ASSERT_TRUE(optrel->createMediaChannelLocked(mediaId, "127.0.0.1", receiver.Port(), false, true));
  optrel->Connections().AddMediaID(kDevice, mediaId);
  ASSERT_TRUE(fundara_test::Eventually([&] {
    CMediaProxy* proxy = nullptr;
    std::unique_ptr<CMutexProxy> hold(optrel->LockMediaProxy(mediaId, proxy));
    return proxy && proxy->IsConnected();
  }));
  Request("show 1");
  Request("show 2");
  Request("send #9");
  Flush();
  engine->Take();
  TakeEvents();

  // Width 0: logged, answered, nothing touched.
  EXPECT_EQ(optrel->SetCapParam(kDevice.c_str(), 0, 480, 25, 512), 0);
  EXPECT_EQ(engine->Take(), std::vector<std::string>{});
  EXPECT_EQ(TakeEvents(), std::vector<std::string>{});
  EXPECT_EQ(Entries(), "c1 1001:A p2 s1 sending");
  EXPECT_NE(optrel::test::ReadLog().find("SetCapParam   Invalid w=0 h=480 for dev 1001:A"),
            std::string::npos);

  const std::size_t lists = Posted(msg::kOnVideoEnumDevices).size();
  EXPECT_EQ(optrel->SetCapParam(kDevice.c_str(), 640, 480, 25, 512), 0);
  EXPECT_EQ(
      engine->Take(),
      Join({{"StopSend c1", "RemoveLocalPlayoutWindow c1 s1", "RemoveLocalPlayoutWindow c1 s2",
             "DestructLocalPlayout c1"},
            kStop,
            {"CreateLocalChannel c2", "SetVideoDevice c2 A", "ConstructDeviceCapturing c2 640x480@25",
             "StartDeviceCapturing c2", "SetExternalTransport c2", "SetSendCodec c2 512k", "StartSend c2",
             "ConstructLocalPlayout c2", "StartLocalPlayout c2 s1", "SetLocalWindowRect c2 s1 320x240",
             "AddLocalPlayoutWindow c2 s2", "SetLocalWindowRect c2 s2 320x240"}}));
  EXPECT_EQ(TakeEvents(),
            (std::vector<std::string>{"20514 v1 0", "20525 v1 640 480", "20514 v2 0", "20525 v2 640 480"}));
  Flush();
  const auto messages = core.Messages();
  const auto size = std::find_if(messages.rbegin(), messages.rend(),
                                 [](const auto& m) { return m.msgId == msg::kOnVideoSizeReport; });
  const auto list = std::find_if(messages.rbegin(), messages.rend(),
                                 [](const auto& m) { return m.msgId == msg::kOnVideoEnumDevices; });
  ASSERT_EQ(Posted(msg::kOnVideoEnumDevices).size(), lists + 1);
  EXPECT_LT(list - messages.rbegin(), size - messages.rbegin()) << "20501 comes last";
  EXPECT_NE(list->params.find("w=&apos;640&apos;"), std::string::npos);
  EXPECT_EQ(Entries(), "c2 1001:A p2 s1 sending");
  const optrel::CaptureSettings stored = optrel->Settings()->GetCaptureSettings("A");
  EXPECT_EQ((std::vector<int>{stored.width, stored.height, stored.frameRate, stored.bitRate}),
            (std::vector<int>{640, 480, 25, 512}));

  // The receiver's packets from the new channel say 640 x 480.
  const std::int64_t before = receiver.FrameCount();
  hooks::AdvanceClock(std::chrono::seconds(1));
  ASSERT_TRUE(hooks::WaitForCaptures(std::chrono::seconds(60)));
  ASSERT_TRUE(receiver.WaitFrames(before + 1));
  const std::vector<std::string> frames = receiver.Frames();
  const VideoPacket last = optrel::test::HeaderOf(frames.back());
  EXPECT_EQ(LumoFormatWidth(static_cast<std::uint32_t>(last.fmt)), 640);
  EXPECT_EQ(LumoFormatHeight(static_cast<std::uint32_t>(last.fmt)), 480);
}

// Each engine step of the new capture failing: the request still returns,
// the views that showed the camera stay hidden without a capture, and
// nothing is reported.
TEST_F(OptrelCapture, AFailedNewCaptureLeavesTheViewsHidden) {
  const char* operations[] = {"Lumo_CreateLocalChannel", "Lumo_ConstructDeviceCapturing",
                              "Lumo_StartDeviceCapturing"};
  for (const char* operation : operations) {
    SCOPED_TRACE(operation);
    ASSERT_TRUE(vidsurface::RegisterHost(1));
    Request("show 1");
    Flush();
    const LumoWindow window = optrel->Renders().Window(1);
    ASSERT_TRUE(vidsurface::IsVisible(window));
    TakeEvents();
    hooks::FailNextCall(operation);
    const std::size_t lists = Posted(msg::kOnVideoEnumDevices).size();
    EXPECT_EQ(optrel->SetCapParam(kDevice.c_str(), 640, 480, 25, 512), 0);
    Flush();
    EXPECT_FALSE(vidsurface::IsVisible(window));
    EXPECT_EQ(optrel->Renders().Get(1)->captureChannel, -1);
    EXPECT_EQ(Entries(), "");
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{});
    EXPECT_EQ(Posted(msg::kOnVideoEnumDevices).size(), lists);
    Request("hide 1");
    Flush();
    EXPECT_TRUE(vidsurface::UnregisterHost(1));
    engine->Take();
  }
}

// A camera nobody captures is not started by new parameters: they are
// stored for its next capture.
TEST_F(OptrelCapture, NewParametersOfAnIdleCameraWaitForItsNextCapture) {
  EXPECT_EQ(optrel->SetCapParam(kDevice.c_str(), 640, 480, 25, 512), 0);
  EXPECT_EQ(engine->Take(), std::vector<std::string>{});
  EXPECT_EQ(Entries(), "");
  Request("hold 3");
  Flush();
  EXPECT_EQ(engine->Take(),
            (std::vector<std::string>{"CreateLocalChannel c1", "SetVideoDevice c1 A",
                                      "ConstructDeviceCapturing c1 640x480@25", "StartDeviceCapturing c1"}));
}

// 10542 switches a filter on the channel a view shows and stores it; a
// name the engine does not know, or a view without a capture, changes
// nothing (the store keeps them across restarts: the settings suite).
TEST_F(OptrelCapture, FiltersAreSwitchedByNameAndStored) {
  const auto filters = [&] {
    std::string text;
    for (const auto& [name, enable] : optrel->Settings()->GetCaptureSettings("A").filters)
      text += name + "=" + std::to_string(enable) + ";";
    return text;
  };
  const std::string fresh = filters();
  Request("show 1");
  Flush();
  optrel->setPreprocess(1, "Mirror filter", 1);
  optrel->setPreprocess(7, "Mirror Filter", 1);
  Flush();
  EXPECT_EQ(filters(), fresh) << "a name of another case and a view without a capture";
  optrel->setPreprocess(1, "Mirror Filter", 1);
  optrel->setPreprocess(1, "DeInterLaceSmooth Filter", 0);
  Flush();
  EXPECT_EQ(filters(), "DeInterLaceSmooth Filter=0;Mirror Filter=1;");

  // On the running camera: the preview turns upside down and back.
  const LumoWindow window = optrel->Renders().Window(1);
  const auto stamped = [&] {
    hooks::AdvanceClock(std::chrono::milliseconds(200));
    EXPECT_TRUE(hooks::WaitForCaptures(std::chrono::seconds(60)));
    const vidsurface::Frame frame = vidsurface::LatestFrame(window);
    return frame.buffer && hooks::ReadStamp(*frame.buffer).has_value();
  };
  optrel->setPreprocess(1, "Mirror Filter", 0);
  Flush();
  EXPECT_TRUE(stamped());
  optrel->setPreprocess(1, "UpDown Filter", 1);
  Flush();
  EXPECT_FALSE(stamped());
  // New capture parameters keep the filters on.
  EXPECT_EQ(optrel->SetCapParam(kDevice.c_str(), 640, 480, 15, 256), 0);
  Flush();
  EXPECT_FALSE(stamped());
  optrel->setPreprocess(1, "UpDown Filter", 0);
  Flush();
  EXPECT_TRUE(stamped());
}

// ---- The media-file source ----

// A media file played as the device "9999": listed while it plays, its
// duration on start and its position once a second, a seek in seconds, a
// second file that takes over the preview, a file that does not open, and
// a stop that detaches the views.
TEST_F(OptrelCapture, AMediaFilePlaysAsACameraAndHandsItsPreviewToTheNext) {
  const std::string first = s_dir->File("long.avi");
  const std::string second = s_dir->File("short.avi");
  ASSERT_EQ(mediolo::test::MakeNumberedFile(first, 160, 120, 120, 1, 440), "");
  ASSERT_EQ(mediolo::test::MakeNumberedFile(second, 160, 120, 3, 5, 440), "");
  const std::string fileDevice = "1001:9999";
  const auto last = [&](int msgId) {
    const auto posted = Posted(msgId);
    return posted.empty() ? std::string() : posted.back().params;
  };
  const auto seconds = [&](int msgId) {
    const auto posted = Posted(msgId);
    if (posted.empty()) return std::int64_t{-1};
    return palvo::ParseParamXml(posted.back().params.c_str(), true).args.items()[0].number;
  };

  EXPECT_EQ(optrel->FileSrcStart(first.c_str()), 0);
  Flush();
  EXPECT_EQ(seconds(msg::kOnFileSrcDuration), 120);
  EXPECT_NE(last(msg::kOnVideoEnumDevices).find("id=&apos;" + fileDevice + "&apos;"), std::string::npos);
  char one[1] = {'x'};
  optrel->FileSrcGetName(hubrix::Bytes{reinterpret_cast<std::uint8_t*>(one), 1});
  EXPECT_EQ(one[0], '\0') << "a 1-byte buffer gets the terminator only";
  char whole[512] = {};
  optrel->FileSrcGetName(hubrix::Bytes{reinterpret_cast<std::uint8_t*>(whole), sizeof whole});
  EXPECT_EQ(std::string(whole), first);

  optrel->SetVideoHwnd(kOwn, fileDevice.c_str(), 1, true);
  Flush();
  const int firstChannel = optrel->FileSource()->Channel();
  EXPECT_EQ(optrel->Renders().Get(1)->captureChannel, firstChannel);
  engine->Take();

  // The position once a second, in seconds; a seek to 90 s.
  const auto report = [&] {
    const std::uint64_t reports = optrel->Thread().Reports();
    clock.Advance(optrel::VideoThread::kReportPeriodMs + 1);
    ASSERT_TRUE(fundara_test::Eventually([&] { return optrel->Thread().Reports() > reports; }));
  };
  hooks::AdvanceClock(std::chrono::seconds(2));
  ASSERT_TRUE(hooks::WaitForCaptures(std::chrono::seconds(60)));
  report();
  EXPECT_GE(seconds(msg::kOnFileSrcPosition), 1);
  EXPECT_LE(seconds(msg::kOnFileSrcPosition), 2);
  // Capture parameters are a camera's: the file plays on as it is.
  EXPECT_EQ(optrel->SetCapParam(fileDevice.c_str(), 640, 480, 25, 512), 0);
  EXPECT_EQ(optrel->FileSource()->Channel(), firstChannel);
  EXPECT_EQ(optrel->Renders().Get(1)->captureChannel, firstChannel);
  // A position beyond what the engine's units hold is the file's end.
  EXPECT_EQ(optrel->FileSrcSeek(std::numeric_limits<std::int64_t>::max()), 0);
  EXPECT_EQ(optrel->FileSrcSeek(-5), 0);
  EXPECT_EQ(optrel->FileSrcSeek(90), 0);
  EXPECT_NE(optrel::test::ReadLog().find(" callFileSrcSeek 900000000"), std::string::npos);
  hooks::AdvanceClock(std::chrono::seconds(1));
  ASSERT_TRUE(hooks::WaitForCaptures(std::chrono::seconds(60)));
  report();
  EXPECT_GE(seconds(msg::kOnFileSrcPosition), 90);
  EXPECT_LE(seconds(msg::kOnFileSrcPosition), 91);
  EXPECT_EQ(optrel->FileSrcPause(), 0);
  EXPECT_EQ(optrel->FileSrcResume(), 0);
  EXPECT_EQ(optrel->FileSrcMicMix(1), 0);

  // A second file: the preview moves to it.
  EXPECT_EQ(optrel->FileSrcStart(second.c_str()), 0);
  Flush();
  const int secondChannel = optrel->FileSource()->Channel();
  ASSERT_GE(secondChannel, 0);
  EXPECT_EQ(seconds(msg::kOnFileSrcDuration), 3);
  EXPECT_EQ(optrel->Renders().Get(1)->captureChannel, secondChannel);
  const std::string surface = engine->Surface(optrel->Renders().Window(1));
  const std::vector<std::string> calls = engine->Take();
  const std::vector<std::string> moved = {
      "ConstructLocalPlayout " + engine->Channel(secondChannel),
      "StartLocalPlayout " + engine->Channel(secondChannel) + " " + surface};
  EXPECT_TRUE(std::search(calls.begin(), calls.end(), moved.begin(), moved.end()) != calls.end())
      << ::testing::PrintToString(calls);
  EXPECT_EQ(Entries(), engine->Channel(secondChannel) + " " + fileDevice + " p1 s0 sending");

  // A file that does not open: the old one stops, the list comes, no duration.
  const std::size_t durations = Posted(msg::kOnFileSrcDuration).size();
  const std::size_t lists = Posted(msg::kOnVideoEnumDevices).size();
  EXPECT_EQ(optrel->FileSrcStart(s_dir->File("missing.avi").c_str()), 0);
  Flush();
  EXPECT_FALSE(optrel->FileSource()->IsRunning());
  EXPECT_EQ(Posted(msg::kOnFileSrcDuration).size(), durations);
  EXPECT_EQ(Posted(msg::kOnVideoEnumDevices).size(), lists + 1);
  EXPECT_EQ(last(msg::kOnVideoEnumDevices).find(fileDevice), std::string::npos);
  EXPECT_EQ(optrel->Renders().Get(1)->captureChannel, -1);

  // After a stop the views are detached from the channel that stopped.
  EXPECT_EQ(optrel->FileSrcStart(second.c_str()), 0);
  Flush();
  optrel->SetVideoHwnd(kOwn, fileDevice.c_str(), 2, true);
  Flush();
  EXPECT_GE(optrel->Renders().Get(2)->captureChannel, 0);
  EXPECT_EQ(optrel->FileSrcStop(), 0);
  Flush();
  EXPECT_FALSE(optrel->FileSource()->IsRunning());
  EXPECT_EQ(optrel->Renders().Get(2)->captureChannel, -1);
  EXPECT_EQ(Entries(), "");
  EXPECT_EQ(last(msg::kOnVideoEnumDevices).find(fileDevice), std::string::npos);
  optrel->CloseVideoHwnd(kOwn, fileDevice.c_str(), 1);
  optrel->CloseVideoHwnd(kOwn, fileDevice.c_str(), 2);
  Flush();
}

// ---- Title texts ----

TEST_F(OptrelCapture, TitleTextRequestsStoreShowAndReport) {
  const std::string file = core.workDir + "VidText.cfg";
  const std::string captionXml = optrel::StyleToXml(optrel::DefaultStyle(1));
  const auto reports = [&] {
    std::vector<std::string> lines;
    for (const auto& m : Posted(msg::kOnVideoTextSettingsReport)) lines.push_back(JoinedItems(m.params));
    return lines;
  };

  // Without a capture channel nothing is stored or shown.
  optrel->EnableText(kDevice.c_str(), 1, "Hello", captionXml.c_str());
  EXPECT_FALSE(optrel::IsEnabled(optrel->Titles()->GetOverlay("A", 1).style));
  EXPECT_FALSE(std::filesystem::exists(file));

  Request("show 1");
  Flush();
  optrel->EnableText(kDevice.c_str(), 1, "Hello\r\nWorld", captionXml.c_str());
  EXPECT_TRUE(optrel::IsEnabled(optrel->Titles()->GetOverlay("A", 1).style));
  EXPECT_TRUE(std::filesystem::exists(file));
  optrel->GetTextSettings(kDevice.c_str(), 1);
  EXPECT_EQ(reports().back(), kDevice + "|1|Hello&#x0D;&#x0A;World|1|" + captionXml);

  // A banner shown with its own style, then hidden: the style stays.
  optrel->EnableText(kDevice.c_str(), 0, "News", "<xml y='50'/>");
  optrel->DisableText(kDevice.c_str(), 0);
  EXPECT_EQ(optrel->Titles()->GetOverlay("A", 0).style.y, "50");
  EXPECT_FALSE(optrel::IsEnabled(optrel->Titles()->GetOverlay("A", 0).style));

  // 10524 of the enabled caption: reported, shown again in the default style.
  optrel->EnableText(kDevice.c_str(), 1, "Hello\r\nWorld", "<xml y='70'/>");
  optrel->GetTextDefaultSettings(kDevice.c_str(), 1);
  EXPECT_EQ(reports().back(), kDevice + "|1|Hello\r\nWorld|1|" + captionXml);
  optrel::OverlayStyle enabledDefault = optrel::DefaultStyle(1);
  enabledDefault.enabled = "1";
  EXPECT_EQ(optrel->Titles()->GetOverlay("A", 1).style, enabledDefault);

  // 10524 of the disabled banner without a capture channel only reports.
  Request("hide 1");
  Flush();
  optrel->GetTextDefaultSettings(kDevice.c_str(), 0);
  EXPECT_EQ(reports().back(), kDevice + "|0|News|0|" + optrel::StyleToXml(optrel::DefaultStyle(0)));
  EXPECT_EQ(optrel->Titles()->GetOverlay("A", 0).style.y, "50");

  // What was saved is there after a restart.
  optrel->Uninitialize();
  optrel = std::make_unique<COptrel>();
  engine = std::make_unique<optrel::test::RecordingEngine>();
  ASSERT_TRUE(optrel->Initialize(&core));
  EXPECT_EQ(optrel->Titles()->GetOverlay("A", 1).text, "Hello\r\nWorld");
  EXPECT_EQ(optrel->Titles()->GetOverlay("A", 0).style.y, "50");
}

// A caption on the test-pattern camera: drawn into the picture the view
// shows (saved under <build>/screenshots/video/), shown again when the
// capture starts anew or gets new parameters, while a banner that was
// hidden stays hidden.
TEST_F(OptrelCapture, AStoredCaptionReturnsWithEachNewCapture) {
  // The caption's background 0x00d17b0a is RGB(10, 123, 209); the banner's
  // 0x000000ff red. Colours come back through 4:2:0 within a few steps. A
  // band fills most of its rows; the test pattern never has one colour
  // across a whole row.
  struct Colour {
    int r, g, b;
  };
  constexpr Colour kCaptionColour{10, 123, 209};
  constexpr Colour kBannerColour{255, 0, 0};
  constexpr double kCaptionRow = 0.10;
  constexpr double kBannerRow = 0.97;
  const auto banded = [&](double row, Colour colour) {
    hooks::AdvanceClock(std::chrono::milliseconds(200));
    EXPECT_TRUE(hooks::WaitForCaptures(std::chrono::seconds(60)));
    const vidsurface::Frame frame = vidsurface::LatestFrame(optrel->Renders().Window(1));
    if (!frame.buffer) return false;
    const int y = static_cast<int>(row * (frame.buffer->Height() - 1));
    int matching = 0;
    for (int x = 0; x < frame.buffer->Width(); ++x) {
      const std::uint32_t rgb = frame.buffer->Pixels()[y * frame.buffer->Stride() / 4 + x];
      matching += std::abs(static_cast<int>((rgb >> 16) & 0xff) - colour.r) < 12 &&
                  std::abs(static_cast<int>((rgb >> 8) & 0xff) - colour.g) < 12 &&
                  std::abs(static_cast<int>(rgb & 0xff) - colour.b) < 12;
    }
    return matching * 2 > frame.buffer->Width();
  };
  Request("show 1");
  Flush();
  EXPECT_FALSE(banded(kCaptionRow, kCaptionColour));
  const std::string caption = optrel::StyleToXml(optrel::DefaultStyle(1));
  const std::string banner = optrel::StyleToXml(optrel::DefaultStyle(0));
  optrel->EnableText(kDevice.c_str(), 1, "Palvo\r\ncaption", caption.c_str());
  optrel->EnableText(kDevice.c_str(), 0, "A banner", banner.c_str());
  EXPECT_TRUE(banded(kCaptionRow, kCaptionColour));
  EXPECT_TRUE(banded(kBannerRow, kBannerColour));
  const char* bin = std::getenv("PALVO_BIN_DIR");
  const std::filesystem::path folder =
      std::filesystem::path(bin ? bin : ".") / ".." / "screenshots" / "video";
  std::filesystem::create_directories(folder);
  optrel->WindowSnapshot(1, (folder / "optrel-caption.bmp").string().c_str());
  EXPECT_TRUE(std::filesystem::exists(folder / "optrel-caption.bmp"));
  optrel->DisableText(kDevice.c_str(), 0);
  EXPECT_FALSE(banded(kBannerRow, kBannerColour));

  // The capture stops and starts again.
  Request("hide 1");
  Request("show 1");
  Flush();
  EXPECT_TRUE(banded(kCaptionRow, kCaptionColour));
  EXPECT_FALSE(banded(kBannerRow, kBannerColour));
  // New parameters build a new channel.
  optrel->SetCapParam(kDevice.c_str(), 640, 480, 15, 256);
  Flush();
  EXPECT_TRUE(banded(kCaptionRow, kCaptionColour));
  EXPECT_EQ(optrel->Titles()->GetHeight("A"), 480);
  Request("hide 1");
  Flush();
}

// ---- Camera controls ----

// The own camera A on a pseudo-terminal's COM1 with the shipped tables.
class OptrelCamCtrl : public OptrelCapture {
 protected:
  void SetUp() override {
    optrel->SetCamCtrlForTest(std::string(std::getenv("PALVO_SOURCE_DIR")) + "/data/", line.Pattern());
    OptrelCapture::SetUp();
  }
  // The items of each post of msgId since the last call, joined by "|".
  std::vector<std::string> Take(int msgId) {
    std::vector<std::string> lines;
    const auto posted = Posted(msgId);
    for (std::size_t i = m_taken[msgId]; i < posted.size(); ++i)
      lines.push_back(JoinedItems(posted[i].params));
    m_taken[msgId] = posted.size();
    return lines;
  }
  using Lines = std::vector<std::string>;
  static constexpr int kResult = msg::kOnVideoCamCtrlSetTypeResult;
  static constexpr int kPresets = msg::kOnVideoCamCtrlPresetsReport;

  optrel::test::PtyLine line;
  std::map<int, std::size_t> m_taken;
};

const std::vector<std::uint8_t> kD70UpFast = {0x81, 0x01, 0x06, 0x01, 0x18, 0x17, 0x03, 0x01, 0xFF};

TEST_F(OptrelCamCtrl, AssignedCameraTakesCommandsAndPresets) {
  const std::size_t lists = Posted(msg::kOnVideoEnumDevices).size();
  optrel->SetCamCtrlType(kDevice.c_str(), 2, 1);
  EXPECT_EQ(Take(kResult), Lines{"1|0"});
  Flush();
  ASSERT_EQ(Posted(msg::kOnVideoEnumDevices).size(), lists + 1);
  const std::string list = Posted(msg::kOnVideoEnumDevices).back().params;
  EXPECT_NE(list.find("camtype"), std::string::npos);

  optrel->SendCamCmd(kDevice.c_str(), 6, 0);
  EXPECT_EQ(line.Read(kD70UpFast.size()), kD70UpFast);
  // A command the model has not got fails on the device's port.
  optrel->SendCamCmd(kDevice.c_str(), 21, 0);
  EXPECT_EQ(Take(kResult), Lines{"1|2"});

  // A preset is named, stored by the camera and reported; one outside 1
  // to 6 sends nothing and fails.
  optrel->SetCamPreset(kDevice.c_str(), 2, "Door");
  EXPECT_EQ(line.Read(7), (std::vector<std::uint8_t>{0x81, 0x01, 0x04, 0x3F, 0x01, 0x01, 0xFF}));
  const Lines presets = Take(kPresets);
  ASSERT_EQ(presets.size(), 1u);
  EXPECT_NE(presets[0].find(kDevice + "|<xml><position name='' num='1'/><position name='Door' num='2'/>"),
            std::string::npos)
      << presets[0];
  optrel->SetCamPreset(kDevice.c_str(), 7, "Far");
  EXPECT_EQ(Take(kResult), Lines{"1|2"});
  EXPECT_TRUE(Take(kPresets).empty());
  optrel->SendCamCmd(kDevice.c_str(), 16, 0);
  EXPECT_EQ(Take(kResult), Lines{"1|2"});
  optrel->SendCamCmd(kDevice.c_str(), 6, 0);
  EXPECT_EQ(line.Read(kD70UpFast.size()), kD70UpFast);
  EXPECT_NE(optrel::test::ReadLog().find("Cam Preset Number error (7)"), std::string::npos);

  optrel->GetCamCtrlCmds(2);
  EXPECT_EQ(Take(msg::kOnVideoCamCtrlCommandsReport), Lines{"2|6,7,8,9,11,12,1,15,16"});
}

TEST_F(OptrelCamCtrl, AssignmentEdgeCases) {
  optrel->SetCamCtrlType(kDevice.c_str(), 2, 1);
  EXPECT_EQ(Take(kResult), Lines{"1|0"});
  // Another model on the device's own port.
  optrel->SetCamCtrlType(kDevice.c_str(), 3, 1);
  EXPECT_EQ(Take(kResult), Lines{"1|0"});
  // A port that another device holds: refused, the old port stays open.
  optrel->Settings()->AssignCamera("B", 2, 2);
  optrel->SetCamCtrlType(kDevice.c_str(), 2, 2);
  EXPECT_EQ(Take(kResult), Lines{"2|1"});
  EXPECT_EQ(optrel->Settings()->GetCaptureSettings("A").camType, 3);
  EXPECT_EQ(optrel->Settings()->GetCaptureSettings("A").comm, 1);
  EXPECT_TRUE(optrel->CamControls()->Table(3)->IsPortOpen(1));
  // A port that does not open: the old assignment is back and open.
  optrel->SetCamCtrlType(kDevice.c_str(), 2, 3);
  EXPECT_EQ(Take(kResult), Lines{"3|2"});
  EXPECT_EQ(optrel->Settings()->GetCaptureSettings("A").comm, 1);
  EXPECT_TRUE(optrel->CamControls()->Table(3)->IsPortOpen(1));
  // Type 0 and port 0 clear the assignment and close the port.
  optrel->SetCamCtrlType(kDevice.c_str(), 0, 0);
  EXPECT_EQ(Take(kResult), Lines{"0|0"});
  EXPECT_FALSE(optrel->CamControls()->Table(3)->IsPortOpen(1));
  EXPECT_EQ(optrel->Settings()->GetCaptureSettings("A").camType, 0);
  EXPECT_NE(optrel::test::ReadLog().find("CommOpen failed   camType: 2, COM3"), std::string::npos);

  // Presets: another member's device gives no report; a Pelco-D camera
  // none of positions.
  optrel->GetCamCtrl("2002:A");
  EXPECT_TRUE(Take(kPresets).empty());
  optrel->SetCamCtrlType(kDevice.c_str(), 4, 1);
  optrel->GetCamCtrl(kDevice.c_str());
  EXPECT_EQ(Take(kPresets), Lines{kDevice + "|<xml/>"});
}

TEST_F(OptrelCamCtrl, AnotherMembersCommandsNeedTheOwnersPermission) {
  optrel->SetCamCtrlType(kDevice.c_str(), 2, 1);
  const std::string upFast = optrel::PtzCommandXml(6, 0);
  optrel->PtzCmdFromOther(kDevice, upFast);
  // Commands that must not move it: a device of someone else, XML that
  // does not parse or lacks a number.
  optrel->EnableRemotePtz(kDevice.c_str(), 1);
  EXPECT_EQ(Take(kPresets).size(), 1u);
  optrel->PtzCmdFromOther("2002:A", upFast);
  for (const char* bad : {"<xml ptzcmd='6'", "<xml ptzcmd='6'/>", "<xml ptzcmd='-6' param1='0'/>", "junk"})
    optrel->PtzCmdFromOther(kDevice, bad);
  optrel->PtzCmdFromOther(kDevice, upFast);
  // The first bytes to arrive are those of the allowed command.
  EXPECT_EQ(line.Read(kD70UpFast.size()), kD70UpFast);
  const std::string log = optrel::test::ReadLog();
  EXPECT_NE(log.find("PtzCmdFromOther   1001 gets other's DevID 2002:A"), std::string::npos);
  EXPECT_NE(log.find("PtzCmdFromOther error: IncompleteParse"), std::string::npos);
  EXPECT_EQ(optrel::PtzCommandXml(6, 3), "<xml param1='3' ptzcmd='6'/>");
}

}  // namespace capturetest
