// The module object on the core's recording fake, with the real engine and
// the manual report clock: its message table after the bases' handlers,
// pool 10, the once-a-second reports, the NAT address round, the answers of
// the synchronous requests, the requests still to come, and an unload
// while tasks and a synchronous request wait.

#include "Optrel.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "FakeCore.h"
#include "OptrelTestLog.h"
#include "TestMedia.h"
#include "TestSupport.h"
#include "hubrix/MessageIds.h"
#include "palvo/LogController.h"
#include "util/ParamXml.h"

namespace {

namespace msg = hubrix::msg;
using optrel::ManualReportClock;
using optrel::VideoTask;
using optrel::VideoThread;

// The recording core, which can hold the posts of one id until released.
class HoldingCore : public fundara_test::FakeCore {
 public:
  // From here on a Dispatch of msgId blocks its caller until Release; 0 stands for no id held. A
  // test that holds an id must release it before it joins the held thread.
  void Hold(int msgId) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_held = msgId;
  }
  // Lets the held Dispatch go on to the base, which then records the message.
  void Release() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_held = 0;
    }
    m_changed.notify_all();
  }
  // Waits until a post of the held id is being held.
  bool WaitHolding() {
    std::unique_lock<std::mutex> lock(m_mutex);
    // False when no post of the held id arrives within kPatience, so a test fails here instead of
    // hanging.
    return m_changed.wait_for(lock, fundara_test::kPatience, [&] { return m_holding; });
  }
  using FakeCore::Dispatch;
  // Blocks before the base's Dispatch, so a held post is missing from Messages() until Release.
  // The lock's scope ends before the base is called, so m_mutex is not kept while the message is
  // recorded.
  void Dispatch(int msgId, int filter, const char* params, bool forcePool, int poolIndex) override {
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      // The second test keeps a message with id 0 from matching the value that means nothing is
      // held.
      if (msgId == m_held && m_held != 0) {
        m_holding = true;
        m_changed.notify_all();
        // Waiting gives up the mutex, which is what lets Release and WaitHolding take it. There is
        // no time limit here: without Release the thread stays.
        m_changed.wait(lock, [&] { return m_held == 0; });
      }
    }
    FakeCore::Dispatch(msgId, filter, params, forcePool, poolIndex);
  }
  // Copies the recorded messages of one id in the order recorded. The result covers the whole life
  // of the core, so counts add up over a test.
  std::vector<Message> Of(int msgId) {
    std::vector<Message> out;
    for (const Message& m : Messages())
      if (m.msgId == msgId) out.push_back(m);
    return out;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  int m_held = 0;
  // Set by the first held post and not reset by Release, so WaitHolding speaks for one hold per
  // core object.
  bool m_holding = false;
};

// Each test gets its own clock, core and module, already initialized and past the engine's set-up.
// Time for the reports moves when a test calls Report, so no report comes due by itself.
class OptrelModule : public optrel::test::LoggedSuite {
 protected:
  void SetUp() override {
    // The clock and the folder are handed over before Initialize, so the module has them from its
    // start on.
    optrel->SetReportClockForTest(&clock);
    optrel->SetDocumentsFolderForTest(s_dir->File("documents"));
    ASSERT_TRUE(optrel->Initialize(&core));
    // The engine is set up before the video thread's first task runs.
    VideoTask nothing;
    nothing.type = -1;
    optrel->Thread().PushAndWait(nothing);
  }
  // Some tests uninitialize the module themselves, so Uninitialize has to bear a second call.
  void TearDown() override { optrel->Uninitialize(); }

  // One more report pass of the video thread.
  bool Report() {
    // The count is read before the clock moves. Read afterwards, it could already include the new
    // pass, and the wait for a higher one would run out.
    const std::uint64_t before = optrel->Thread().Reports();
    // One millisecond more than the period puts the clock past the due time, not just on it.
    clock.Advance(VideoThread::kReportPeriodMs + 1);
    return fundara_test::Eventually([&] { return optrel->Thread().Reports() > before; });
  }

  // The module holds plain pointers to the clock and the core. Members are destroyed in reverse
  // order, so both must stay declared before optrel to outlive it.
  ManualReportClock clock;
  HoldingCore core;
  std::unique_ptr<COptrel> optrel = std::make_unique<COptrel>();
};

// Compares the registrations row by row, so the order counts as well as the content: a handler
// added to the module needs its row at the same place here.
TEST_F(OptrelModule, RegistersItsTableAfterTheBasesAndRemovesIt) {
  struct Row {
    int id;
    const char* name;
  };
  // The bases' subscriptions, then the module's table in its order.
  const Row expected[] = {
      {msg::kRecvQuarvMessage, "CGlobalController::OnRecvMessageLogin"},
      {msg::kRecvQuarvMessage, "CGlobalController::OnRecvMessageGetMediaConfig"},
      {msg::kOnImDisconnected, "CGlobalController::SignalDisConnect"},
      {msg::kUseProxy, "CMediaController::OnUseProxy"},
      {127, "COptrel::GetDefaultVideoDevices"},
      {122, "COptrel::CreateVideoChannel"},
      {123, "COptrel::SendVideoMixerCtrlMsg"},
      {126, "COptrel::CloseVideoChannel"},
      {124, "COptrel::StartSendVideoData"},
      {125, "COptrel::StopSendVideoData"},
      {133, "COptrel::SetVideoHwnd"},
      {134, "COptrel::CloseVideoHwnd"},
      {10501, "COptrel::GetVideoDev"},
      {10509, "COptrel::SetDefaultVideoDevIndex"},
      {10537, "COptrel::EnableVideoDev"},
      {10510, "COptrel::TestVideoCam"},
      {10511, "COptrel::TestVideoCamClose"},
      {10512, "COptrel::GetDevSizeFormats"},
      {10513, "COptrel::SetCapParam"},
      {129, "COptrel::SetCapParamFromOther"},
      {10515, "COptrel::FileSrcStart"},
      {10516, "COptrel::FileSrcPause"},
      {10517, "COptrel::FileSrcResume"},
      {10518, "COptrel::FileSrcStop"},
      {10519, "COptrel::FileSrcSeek"},
      {10520, "COptrel::FileSrcMicMix"},
      {128, "COptrel::FileSrcGetName"},
      {10521, "COptrel::SetRenderType"},
      {10538, "COptrel::SetDefaultRenderType"},
      {130, "COptrel::GetAddress"},
      {192, "COptrel::OnGetAddress"},
      {10522, "COptrel::EnableText"},
      {10523, "COptrel::DisableText"},
      {10524, "COptrel::GetTextDefaultSettings"},
      {10525, "COptrel::GetTextSettings"},
      {131, "COptrel::OnMixedPCM"},
      {10527, "COptrel::SetRecSetting"},
      {10526, "COptrel::GetRecSetting"},
      {10528, "COptrel::StartRecord"},
      {10529, "COptrel::StopRecord"},
      {136, "COptrel::StartSendRTMP"},
      {137, "COptrel::StopSendRTMP"},
      {10530, "COptrel::SetCamCtrlType"},
      {10531, "COptrel::GetCamCtrl"},
      {10532, "COptrel::GetCamCtrlCmds"},
      {10533, "COptrel::SendCamCmd"},
      {10534, "COptrel::SetCamPreset"},
      {10535, "COptrel::EnableRemotePtz"},
      {132, "COptrel::GetP2PMediaID"},
      {10536, "COptrel::WindowSnapshot"},
      {139, "COptrel::GetScreenCapDevName"},
      {140, "COptrel::CreateScreenCapture"},
      {141, "COptrel::SetScreenCapture"},
      {142, "COptrel::CloseScreenCapture"},
      {143, "COptrel::SetScreenCaptureLevel"},
      {144, "COptrel::SetScreenCapturePID"},
      {10539, "COptrel::SendCtrlMsg"},
      {10542, "COptrel::setPreprocess"},
  };
  const auto registrations = core.Registrations();
  // The sizes must agree before the loop, which uses one index for both lists.
  ASSERT_EQ(registrations.size(), std::size(expected));
  for (std::size_t i = 0; i < registrations.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(registrations[i].msgId, expected[i].id);
    EXPECT_EQ(registrations[i].name, expected[i].name);
    EXPECT_EQ(registrations[i].poolIndex, hubrix::pool::kCore);
    // The first two rows, both on kRecvQuarvMessage, are filtered by BT_IM, the NAT result by 1,
    // and the rest by 0.
    EXPECT_EQ(registrations[i].filter, expected[i].id == msg::kNatAddrResult ? 1 : i < 2 ? BT_IM : 0);
    // A handler gets its object back as a void pointer, so the context must be the address of the
    // very base it was made for. With several bases these addresses can differ within one object,
    // hence the cast to the base before the one to void.
    EXPECT_EQ(registrations[i].context,
              i < 3    ? static_cast<void*>(static_cast<CGlobalController*>(optrel.get()))
              : i == 3 ? static_cast<void*>(static_cast<CMediaController*>(optrel.get()))
                       : static_cast<void*>(optrel.get()));
  }
  EXPECT_EQ(core.Pools(), (std::vector<std::pair<int, int>>{{COptrel::kRatePool, 1}}));

  optrel->Uninitialize();
  EXPECT_TRUE(core.Registrations().empty());
}

TEST_F(OptrelModule, ReportsOnceASecondWhatThereIsToReport) {
  // Nothing to report: nothing is posted, second after second.
  for (int second = 0; second < 3; ++second) ASSERT_TRUE(Report());
  EXPECT_TRUE(core.Of(msg::kOnVideoBitRateReport).empty());
  EXPECT_TRUE(core.Of(msg::kOnFileSrcPosition).empty());

  // A view with traffic: its rate, forced onto pool 10.
  optrel->Stats().AddSample(7, 1000);
  // Two views with samples give two messages from one pass, in the order 7, 9.
  optrel->Stats().AddSample(9, 1000);
  ASSERT_TRUE(Report());
  const auto rates = core.Of(msg::kOnVideoBitRateReport);
  ASSERT_EQ(rates.size(), 2u);
  for (const auto& rate : rates) {
    EXPECT_TRUE(rate.forcePool);
    EXPECT_EQ(rate.poolIndex, COptrel::kRatePool);
    const palvo::ParamXmlResult items = palvo::ParseParamXml(rate.params.c_str(), false);
    ASSERT_TRUE(items.ok());
    ASSERT_EQ(items.args.items().size(), 2u);
    EXPECT_EQ(items.args.items()[0].kind, hubrix::ItemKind::Pointer);
  }
  // The view id travels as a pointer item, so view 7 is read back as the address 7.
  EXPECT_EQ(palvo::ParseParamXml(rates[0].params.c_str(), false).args.items()[0].address,
            reinterpret_cast<void*>(7));

  // A media file playing: its position in whole seconds, not forced.
  const std::string clip = s_dir->File("clip.avi");
  ASSERT_EQ(mediolo::test::MakeNumberedFile(clip, 160, 120, 2, 5, 0), "");
  ASSERT_GE(optrel->FileSource()->FileSrcStart(clip.c_str()), 0);
  ASSERT_TRUE(Report());
  const auto positions = core.Of(msg::kOnFileSrcPosition);
  ASSERT_EQ(positions.size(), 1u);
  EXPECT_FALSE(positions[0].forcePool);
  // The manual clock moved on by more than a second, yet the position is still 0: it follows the
  // playing file, not the report clock.
  EXPECT_EQ(positions[0].params, ParamXml().AddLongLong(0).ToString());
  optrel->FileSource()->FileSrcStop();
}

TEST_F(OptrelModule, AsksForItsNatAddressUntilItListens) {
  // The module really listens on this port in the test, so it has to be a free one.
  const int port = mediolo::test::FreePort();
  const auto asked = [&] { return core.Of(msg::kGetNatAddr).size(); };
  optrel->onGetMediaConfig();
  // Checked without waiting: the request must be posted before onGetMediaConfig returns.
  ASSERT_EQ(asked(), 1u);
  const auto ask = core.Of(msg::kGetNatAddr)[0];
  EXPECT_EQ(ask.params, ParamXml().AddInt(COptrel::kVideoMediaType).ToString());
  EXPECT_TRUE(ask.forcePool);
  EXPECT_EQ(ask.poolIndex, hubrix::pool::kNat);

  optrel->OnGetAddress("203.0.113.7", 40000, "127.0.0.1", port);
  // GetAddress is given no sizes, so both buffers must have the kIPBufferSize it counts on.
  char natIp[CP2PAddress::kIPBufferSize] = {};
  char localIp[CP2PAddress::kIPBufferSize] = {};
  std::int32_t natPort = 0;
  std::int32_t listenPort = 0;
  optrel->GetAddress(natIp, &natPort, localIp, &listenPort);
  EXPECT_STREQ(natIp, "203.0.113.7");
  EXPECT_EQ(natPort, 40000);
  EXPECT_STREQ(localIp, "127.0.0.1");
  EXPECT_EQ(listenPort, port);
  optrel->onGetMediaConfig();
  EXPECT_EQ(asked(), 1u) << "it listens already";

  // The signalling went: the listener stops and the next configuration asks again.
  optrel->onSignalDisConnect();
  optrel->onGetMediaConfig();
  // The count includes the first request: 1 before the disconnect, 2 after it.
  EXPECT_EQ(asked(), 2u);
}

TEST_F(OptrelModule, AnswersTheBuffersOfSynchronousRequests) {
  struct Case {
    const char* what;
    std::function<int(hubrix::Bytes)> call;
    int size;
    std::string text;
  };
  const Case cases[] = {
      {"a media id", [&](hubrix::Bytes b) { return optrel->GetP2PMediaID("12:cam", 34, b); }, 32,
       "12:cam#34"},
      {"a media id cut to the buffer",
       [&](hubrix::Bytes b) { return optrel->GetP2PMediaID("12:cam", 34, b); }, 5, "12:c"},
      {"no device", [&](hubrix::Bytes b) { return optrel->GetP2PMediaID(nullptr, 34, b); }, 32, ""},
      {"no file playing", [&](hubrix::Bytes b) { return optrel->FileSrcGetName(b); }, 32, ""},
      {"a buffer of one byte", [&](hubrix::Bytes b) { return optrel->GetP2PMediaID("12:cam", 34, b); }, 1,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One byte more than the request is told of, all filled with '#', so that a write past the end
    // shows in the last byte.
    std::vector<char> buffer(static_cast<std::size_t>(c.size) + 1, '#');
    // The request writes its answer through the const pointer of Bytes; the buffer is output here,
    // and the return value is 0 even when the text is cut.
    EXPECT_EQ(c.call(hubrix::Bytes{reinterpret_cast<const std::uint8_t*>(buffer.data()), c.size}), 0);
    // Reading up to the terminator checks that there is one. Size 5 leaves room for the four
    // characters "12:c" and the zero, and size 1 for the zero alone.
    EXPECT_EQ(std::string(buffer.data()), c.text);
    EXPECT_EQ(buffer[static_cast<std::size_t>(c.size)], '#') << "nothing written past the buffer";
  }
  std::string deviceId = "untouched";
  EXPECT_EQ(optrel->GetDefaultVideoDevices(&deviceId), 0);
  // Nobody has logged in on this fixture, so the user id before the colon is 0. What follows the
  // colon is left open.
  EXPECT_EQ(deviceId.substr(0, 2), "0:");
}

TEST_F(OptrelModule, TheNoEffectRequestsChangeNothing) {
  // Both counts are taken after SetUp, whose own task would otherwise be mistaken for an effect of
  // the requests.
  const std::size_t sent = core.Messages().size();
  const std::uint64_t tasks = optrel->Thread().TasksRun();
  EXPECT_EQ(optrel->TestVideoCam(1, 2), 0);
  EXPECT_EQ(optrel->TestVideoCamClose(1, 2), 0);
  EXPECT_EQ(optrel->SetScreenCapture(3), 0);
  // The same channel id twice, to cover the repeat as well. Each round makes its own connect
  // record, since the handler takes it over.
  for (int i = 0; i < 2; ++i) {
    // The connect record is the module's once its handler ran.
    EXPECT_EQ(optrel->CreateVideoChannel("0:cam#2", CreateConnectInfo("127.0.0.1", 1, 1)), 0);
  }
  EXPECT_EQ(core.Messages().size(), sent);
  EXPECT_EQ(optrel->Thread().TasksRun(), tasks);
}

// The core holds the video thread in its post of a device list while more
// tasks and a synchronous request wait; the module unloads meanwhile.
TEST_F(OptrelModule, UnloadsWhileTasksAndASynchronousRequestWait) {
  // Must come before the first GetVideoDev, or the list could go out before the hold is in place.
  core.Hold(msg::kOnVideoEnumDevices);
  optrel->GetVideoDev(1);
  ASSERT_TRUE(core.WaitHolding());
  optrel->GetVideoDev(2);
  optrel->GetVideoDev(3);
  // Starts as true so that the false expected below can come from PushAndWait alone.
  bool answered = true;
  std::thread waiter([&] {
    VideoTask task;
    task.type = optrel::kTaskDeviceList;
    task.num1 = msg::kOnVideoEnumDevices;
    answered = optrel->Thread().PushAndWait(task);
  });
  // On a thread of its own, because the unload may have to wait for the video thread, which stays
  // blocked until this thread calls Release.
  std::thread unloader([&] { optrel->Uninitialize(); });
  // Joined before Release: the waiter must come free while the video thread is still held, which
  // shows that the stop woke it. The join also makes reading answered safe without a lock.
  waiter.join();
  EXPECT_FALSE(answered) << "released by the stop, not by the work";
  // Has to precede the join of the unloader; the other way round, both could wait for each other
  // forever.
  core.Release();
  unloader.join();
  // The held list is recorded after Release. The two queued lists and the waiter's would raise the
  // count to as much as 4 if the stop let them run.
  EXPECT_EQ(core.Of(msg::kOnVideoEnumDevices).size(), 1u) << "only the list under way went out";
  EXPECT_TRUE(core.Registrations().empty());
}

}  // namespace
