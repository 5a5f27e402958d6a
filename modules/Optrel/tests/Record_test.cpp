// Local recording and the RTMP push: the settings XML, the push's rates
// and the records as tables; then the module on the real engine and the
// core's recording fake, each case on an Xvfb server of its own: 10527 and
// 10526, a recording whose MP4 ffprobe reads, a missing folder, the
// engine's status codes as a table (each failure cleaned up by its stop
// task, after which a start records again), and pushes to nginx with the
// rtmp module (free loopback port): the recorded FLV, a port where nothing
// listens, another scheme, no address, and nginx killed during a push.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "AudioTestSupport.h"
#include "FakeCore.h"
#include "LoadedBus.h"
#include "NginxRtmp.h"
#include "Optrel.h"
#include "OptrelTestLog.h"
#include "PoolDrain.h"
#include "TestMedia.h"
#include "TestSupport.h"
#include "XSession.h"
#include "hubrix/MessageIds.h"
#include "util/ParamXml.h"

namespace recordtest {

namespace msg = hubrix::msg;
namespace mt = mediolo::test;
using optrel::RecParams;
using optrel::VideoTask;

constexpr std::int64_t kOwn = 1001;
// How long the recordings run: long enough for a few pictures and sound.
constexpr auto kRecordFor = std::chrono::milliseconds(1500);

std::string JoinedItems(const std::string& params) {
  const palvo::ParamXmlResult parsed = palvo::ParseParamXml(params.c_str(), true);
  std::string line;
  for (const hubrix::Arg& item : parsed.args.items())
    line += (line.empty() ? "" : "|") +
            (item.kind == hubrix::ItemKind::String ? std::string(item.text) : std::to_string(item.number));
  return line;
}

TEST(OptrelRecordSettings, XmlRatesAndRecords) {
  const RecParams stored{25, 12, 5, "/tmp/rec & more", "rtmp://host/live", 1};
  std::string error;
  std::optional<RecParams> read = optrel::ReadRecSettingsXml(optrel::RecSettingsXml(stored).c_str(), error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(*read, stored);

  read = optrel::ReadRecSettingsXml("<xml rectype='3' recfps='15'/>", error);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->recType, 5);
  EXPECT_EQ(read->recFps, 15);
  EXPECT_EQ(read->recBps, 0);
  EXPECT_EQ(read->recPath, "");
  for (const char* bad : {"<xml recfps='15'", "not xml", "<xml><a></xml>"}) {
    SCOPED_TRACE(bad);
    error.clear();
    EXPECT_FALSE(optrel::ReadRecSettingsXml(bad, error));
    EXPECT_FALSE(error.empty());
  }

  struct Rate {
    int recFps, push;
  };
  for (const Rate rate : {Rate{25, 10}, Rate{21, 10}, Rate{20, 8}, Rate{15, 8}, Rate{11, 8}, Rate{10, 6},
                          Rate{6, 6}, Rate{5, 4}, Rate{2, 4}, Rate{1, 2}, Rate{0, 2}}) {
    SCOPED_TRACE(rate.recFps);
    EXPECT_EQ(optrel::RtmpFrameRate(rate.recFps), rate.push);
  }

  RecParams params;
  params.recFps = 15;
  params.recBps = 12;
  const optrel::ScreenDisplayChoice display{1, 1280, 720};
  const ScreenCaptureParams recording = optrel::RecordingRecord(params, display);
  EXPECT_EQ(recording.right, 1280);
  EXPECT_EQ(recording.bottom, 720);
  EXPECT_EQ(recording.bitRate, 12);
  EXPECT_EQ(recording.frameRate, 15);
  EXPECT_EQ(recording.display, 1);
  EXPECT_EQ(recording.width, 0);
  EXPECT_EQ(recording.processId, 0);
  const ScreenCaptureParams push = optrel::PushRecord(params, display);
  EXPECT_EQ(push.bitRate, 384);
  EXPECT_EQ(push.frameRate, 8);
  EXPECT_EQ(push.width, 1280);
  EXPECT_EQ(push.height, 720);
}

class OptrelRecord : public optrel::test::LoggedSuite {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.Ready()) << x.Error();
    if (const char* old = std::getenv("DISPLAY")) m_oldDisplay = old;
    setenv("DISPLAY", x.Display().c_str(), 1);
    core.workDir = s_dir->File("work") + "/";
    std::filesystem::create_directories(core.workDir);
    optrel->SetDocumentsFolderForTest(s_dir->File("documents"));
    ASSERT_TRUE(optrel->Initialize(&core));
    const QuarvMessage login = testbus::SuccessfulLogin(kOwn);
    optrel->OnRecvMessageLogin(&login);
    Flush();
  }
  void TearDown() override {
    optrel->Uninitialize();
    if (m_oldDisplay.empty())
      unsetenv("DISPLAY");
    else
      setenv("DISPLAY", m_oldDisplay.c_str(), 1);
  }

  void Flush() {
    VideoTask nothing;
    nothing.type = -1;
    optrel->Thread().PushAndWait(nothing);
  }
  void Settings(const std::string& folder, int recFps = 10, int recBps = 12) {
    optrel->SetRecSetting(("<xml recpath='" + folder + "' recfps='" + std::to_string(recFps) + "' recbps='" +
                           std::to_string(recBps) + "'/>")
                              .c_str());
  }
  // The recording events and the audio module's mixing since the last
  // call: "20518 1|<folder>", "167", ...
  std::vector<std::string> Take() {
    std::vector<std::string> lines;
    const auto messages = core.Messages();
    for (std::size_t i = m_seen; i < messages.size(); ++i) {
      const auto& m = messages[i];
      if (m.msgId == msg::kOnRecordError || m.msgId == msg::kOnRecordStatusChanged ||
          m.msgId == msg::kOnLocalRecordStopResult || m.msgId == msg::kOnRecordSettingsReport)
        lines.push_back(std::to_string(m.msgId) + " " + JoinedItems(m.params));
      else if (m.msgId == msg::kStartSampleMixAudio || m.msgId == msg::kStopSampleMixAudio)
        lines.push_back(std::to_string(m.msgId));
    }
    m_seen = messages.size();
    return lines;
  }
  std::vector<std::string> Files(const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
    return files;
  }

  palvotest::XSession x{320, 240};
  fundara_test::FakeCore core;
  std::unique_ptr<COptrel> optrel = std::make_unique<COptrel>();
  std::size_t m_seen = 0;
  std::string m_oldDisplay;
};

TEST_F(OptrelRecord, SettingsAreStoredAndReported) {
  optrel->SetRecSetting(
      "<xml recpath='/tmp/palvo-rec' rtmpurl='rtmp://h/live' rectype='3' recfps='15' "
      "recbps='12' recdisplay='1'/>");
  optrel->SetRecSetting("<xml recpath='/elsewhere'");
  // Refused texts are logged with their push address masked: it may carry
  // the stream key.
  const std::string before = optrel::test::ReadLog();
  optrel->SetRecSetting("<xml rtmpurl=\"rtmp://127.0.0.1/live/key\" recfps='5'");
  optrel->SetRecSetting("<xml rtmpurl=\"rtmp://127.0.0.1/live/key\"><a></xml>");
  const std::string logged = optrel::test::ReadLog().substr(before.size());
  EXPECT_NE(logged.find("SetRecSetting error: IncompleteParse in <xml rtmpurl=\"***\" recfps='5'"),
            std::string::npos)
      << logged;
  EXPECT_NE(logged.find("SetRecSetting error: mismatched tag"), std::string::npos) << logged;
  EXPECT_EQ(logged.find("key"), std::string::npos) << logged;
  optrel->SetRecSetting(nullptr);
  optrel->GetRecSetting();
  EXPECT_EQ(Take(),
            std::vector<std::string>{"20516 " + optrel::RecSettingsXml(RecParams{15, 12, 5, "/tmp/palvo-rec",
                                                                                 "rtmp://h/live", 1})});
}

TEST_F(OptrelRecord, ALocalRecordingAndAMissingFolder) {
  mt::TempDir folder;
  // recdisplay 1 with one display: the main display.
  optrel->SetRecSetting(
      ("<xml recpath='" + folder.Path() + "' recfps='10' recbps='12' recdisplay='1'/>").c_str());
  Take();
  optrel->StartRecord();
  Flush();
  EXPECT_TRUE(optrel->RecorderForTest()->Recording());
  std::this_thread::sleep_for(kRecordFor);
  optrel->StopRecord();
  Flush();
  EXPECT_EQ(Take(), (std::vector<std::string>{"167", "20518 1|" + folder.Path(), "20518 0|" + folder.Path(),
                                              "20524 " + folder.Path() + "|1", "168"}));
  const std::vector<std::string> files = Files(folder.Path());
  ASSERT_EQ(files.size(), 1u);
  const auto probe = mt::Probe(files[0]);
  EXPECT_EQ(probe.at("streams.stream.0.codec_name"), "h264");
  EXPECT_EQ(mt::ProbeNumber(probe, "streams.stream.0.width"), 320);
  EXPECT_NEAR(mt::ProbeNumber(probe, "format.duration"), 1.5, 0.5);

  // A second stop only logs; the stop task still puts the mixing back.
  optrel->StopRecord();
  Flush();
  EXPECT_EQ(Take(), std::vector<std::string>{"168"});

  Settings(folder.File("missing"));
  optrel->StartRecord();
  Flush();
  EXPECT_FALSE(optrel->RecorderForTest()->Recording());
  EXPECT_EQ(Take(), (std::vector<std::string>{"167", "20517 2", "168"}));
}

TEST_F(OptrelRecord, EngineStatusCodes) {
  mt::TempDir folder;
  Settings(folder.Path());
  struct Case {
    int code;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {2, {}},
      {0, {"20517 0", "20518 0|", "20524 " + folder.Path() + "|0", "168"}},
      {5, {"20517 3", "20518 0|", "20524 " + folder.Path() + "|0", "168"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    optrel->StartRecord();
    Flush();
    ASSERT_TRUE(optrel->RecorderForTest()->Recording());
    Take();
    // From a thread of its own, as the engine's recording thread reports.
    std::thread engine([&] { optrel->RecorderForTest()->OnRecordingStatus(c.code); });
    engine.join();
    Flush();
    EXPECT_EQ(Take(), c.events);
    EXPECT_EQ(optrel->RecorderForTest()->Recording(), c.events.empty());
    if (c.events.empty()) {
      optrel->StopRecord();
      Flush();
    }
  }
}

TEST_F(OptrelRecord, PushesToNginx) {
  standin::NginxRtmp nginx;
  ASSERT_EQ(nginx.Start(), "");
  optrel->StartSendRTMP(nullptr);
  Flush();
  EXPECT_TRUE(Take().empty());

  const std::string url = nginx.Url("palvo");
  optrel->StartSendRTMP(url.c_str());
  Flush();
  EXPECT_TRUE(optrel->RecorderForTest()->Pushing());
  std::this_thread::sleep_for(kRecordFor);
  optrel->StopSendRTMP();
  Flush();
  EXPECT_EQ(Take(), (std::vector<std::string>{"167", "20518 1|" + url, "20518 0|" + url, "168"}));
  nginx.Stop();
  EXPECT_EQ(mt::Probe(nginx.RecordedFile("palvo")).at("streams.stream.0.codec_name"), "h264");

  struct Refused {
    const char* what;
    std::string url;
  };
  const Refused refused[] = {
      {"nothing listens", "rtmp://127.0.0.1:" + std::to_string(mt::FreePort()) + "/live/x"},
      {"another scheme", "/tmp/palvo-push-file.flv"},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.what);
    optrel->StartSendRTMP(r.url.c_str());
    Flush();
    EXPECT_FALSE(optrel->RecorderForTest()->Pushing());
    EXPECT_EQ(Take(), (std::vector<std::string>{"167", "20517 1", "20518 0|" + r.url, "168"}));
  }
  EXPECT_FALSE(std::filesystem::exists("/tmp/palvo-push-file.flv"));

  // The server goes during a push: the failure path, then a push again.
  standin::NginxRtmp second;
  ASSERT_EQ(second.Start(), "");
  const std::string gone = second.Url("gone");
  optrel->StartSendRTMP(gone.c_str());
  Flush();
  ASSERT_TRUE(optrel->RecorderForTest()->Pushing());
  second.Kill();
  ASSERT_TRUE(fundara_test::Eventually([&] {
    Flush();
    return !optrel->RecorderForTest()->Pushing();
  }));
  EXPECT_EQ(Take(), (std::vector<std::string>{"167", "20518 1|" + gone, "20517 4", "20518 0|",
                                              "20524 " + gone + "|0", "168"}));
}

}  // namespace recordtest

namespace recordtest {

// A suite of its own: SDL keeps the first audio driver a process chose.
// The real audio module on SDL's disk driver, whose microphone is a tone
// file, plays it through the speakers in its device test; its mixed sound
// reaches the recording through 131 from its own thread while recordings
// start and stop: the MP4 holds H.264 and AAC of the length recorded (its
// own time stamps), the sound is not silent, and the events come in order.
TEST(OptrelRecordWithSonvex, RecordsTheScreenWithTheMixedSound) {
  palvotest::XSession x(320, 240);
  ASSERT_TRUE(x.Ready()) << x.Error();
  setenv("DISPLAY", x.Display().c_str(), 1);
  mt::TempDir dir;
  ASSERT_TRUE(audioterm::test::SoxTone(dir.File("mic.raw"), 30, 0.5));
  setenv("SDL_AUDIODRIVER", "disk", 1);
  // No session bus: SDL would keep a connection to it for good.
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  setenv("SDL_DISKAUDIOFILEIN", dir.File("mic.raw").c_str(), 1);
  setenv("SDL_DISKAUDIOFILE", dir.File("speaker.raw").c_str(), 1);
  unsetenv("PALVO_SYNTHETIC_CAMERAS");
  testbus::LoadedBus bus({"Sonvex"}, "");
  ASSERT_TRUE(bus.Start({{msg::kOnRecordStatusChanged, 'r'},
                         {msg::kOnLocalRecordStopResult, 's'},
                         {msg::kOnRecordError, 'i'}}));
  auto optrel = std::make_unique<COptrel>();
  optrel->SetDocumentsFolderForTest((bus.BinDir() / "documents").string());
  ASSERT_TRUE(optrel->Initialize(&bus.Bus()));
  testbus::PostReceivedEnvelope(bus.Bus(), testbus::SuccessfulLogin(kOwn));
  ASSERT_TRUE(fundara_test::Eventually([&] { return optrel->GetUserID() == kOwn; }));
  const auto post = [&](int id, const std::string& params) {
    bus.Bus().Post(id, params, false, hubrix::pool::kCore);
    testbus::Drain(bus.Bus(), hubrix::pool::kCore);
    VideoTask nothing;
    nothing.type = -1;
    optrel->Thread().PushAndWait(nothing);
  };
  const std::string folder = dir.File("records");
  std::filesystem::create_directories(folder);
  post(msg::kRecordSetRecordSettings,
       ParamXml().AddString("<xml recpath='" + folder + "' recfps='10' recbps='12'/>").ToString());

  // Quick starts and stops while the sound arrives, then one of 3 s with
  // the tone in the mix (the device test plays the microphone; a stop's
  // 168 closes the device, so the test starts after the quick ones).
  for (int i = 0; i < 3; ++i) {
    post(msg::kRecordStartLocalRecord, "");
    post(msg::kRecordStopLocalRecord, "");
  }
  for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove(entry.path());
  post(msg::kAudioTestDevice, ParamXml().AddString("0").AddString("0").ToString());
  post(msg::kRecordStartLocalRecord, "");
  std::this_thread::sleep_for(std::chrono::seconds(3));
  post(msg::kRecordStopLocalRecord, "");
  ASSERT_TRUE(bus.Events().WaitCount(msg::kOnLocalRecordStopResult, 4, std::chrono::seconds(60)));
  std::vector<std::string> events;
  for (const testbus::Event& e : bus.Events().Events())
    events.push_back(std::to_string(e.id) + " " + std::to_string(e.value) + " " + e.bytes);
  ASSERT_EQ(events.size(), 12u);
  for (std::size_t i = 0; i < events.size(); i += 3) {
    EXPECT_EQ(events[i], "20518 1 " + folder);
    EXPECT_EQ(events[i + 1], "20518 0 " + folder);
    EXPECT_EQ(events[i + 2], "20524 1 " + folder);
  }
  optrel->Uninitialize();

  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
  ASSERT_EQ(files.size(), 1u);
  const auto probe = mt::Probe(files[0]);
  EXPECT_EQ(probe.at("streams.stream.0.codec_name"), "h264");
  EXPECT_EQ(probe.at("streams.stream.1.codec_name"), "aac");
  EXPECT_NEAR(mt::ProbeNumber(probe, "format.duration"), 3.0, 0.5);
  const mt::RunResult volume =
      mt::Run({"ffmpeg", "-nostdin", "-i", files[0], "-af", "volumedetect", "-f", "null", "-"});
  const std::size_t at = volume.err.find("mean_volume: ");
  ASSERT_NE(at, std::string::npos) << volume.err;
  EXPECT_GT(std::stod(volume.err.substr(at + 13)), -40.0) << "the tone is in the recording";
  unsetenv("SDL_DISKAUDIOFILEIN");
  unsetenv("SDL_DISKAUDIOFILE");
}

}  // namespace recordtest
