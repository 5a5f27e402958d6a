// The audio call panel with the real modules (Parlix and Sonvex among
// them) against the stand-in's audio relay, both ends on SDL's disk driver
// with a tone as each microphone, bob a palvo-driver. My panel in the test
// host invites bob; he accepts, both reach the call, and bob's speaker
// levels for my tone rise; hang-up ends the call at bob and its record has
// its end date. Bob's invitation answered with Refuse reaches him as a
// refusal. With the video module (Optrel, a test-pattern camera each) and
// the conference window's video view in the media view factory: my video
// panel's call, accepted by bob, shows bob's camera in its remote view (two
// grabs carry his camera's stamp with an advancing counter) and opens the
// call's "ByVideo" sound session at bob.

#include <QProcess>
#include <QPushButton>
#include <chrono>
#include <fstream>
#include <string>

#include "AudioTestSupport.h"
#include "ChatModulesTest.h"
#include "lumora/LumoraTestHooks.h"
#include "quarv/AudioCmdSender.h"
#include "quarv/CmdSenders.h"
#include "quarv/IMAudioChatFram.h"
#include "quarv/IMVideoChatFram.h"
#include "quarv/MediaViewFactory.h"
#include "quarv/UserDB.h"
#include "quarv/VideoCmdSender.h"
#include "quarv/VideoView.h"
#include "quarv/WindowContext.h"

namespace quarv::chattest {
namespace {

using audioterm::test::TempDir;

const std::string kAliceText = std::to_string(e2e::kAlice);
const std::string kBobText = std::to_string(e2e::kBob);
constexpr double kMyToneHz = 1000;
constexpr double kBobToneHz = 440;
// Long enough for any call set-up; the disk driver gives silence afterwards.
constexpr int kCallToneSeconds = 30;
// A speaker level that says the peer's voice arrives.
constexpr int kHeardSpeakerLevel = 5;

void WriteCallTone(const std::string& path, double hz) {
  const auto samples = audioterm::test::Tone(audioterm::kSampleRate * kCallToneSeconds, 0.25, hz);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(samples.data()),
             static_cast<std::streamsize>(samples.size() * sizeof(samples[0])));
}

class CallModules : public ChatModulesTest {
 protected:
  CallModules() : ChatModulesTest(e2e::kImRoles) {}

  // My microphone reads my tone, my speaker writes a file; the same for bob.
  void Prepare() override {
    WriteCallTone(m_dir.File("alice.in"), kMyToneHz);
    WriteCallTone(m_dir.File("bob.in"), kBobToneHz);
    UseDiskAudio("alice");
  }

  void LoggedIn() override {
    // The shipped configuration names no device: choose the first ones.
    WindowCtx().CmdSenders().Audio().SetDefaultDevice(QStringLiteral("0"), QStringLiteral("0"));
  }

  std::unique_ptr<e2e::DriverProcess> StartBob() override {
    UseDiskAudio("bob");
    auto bob = Ready("bob", e2e::kBob);
    // My own modules may open their devices only now: they read mine again.
    UseDiskAudio("alice");
    bob->Command("AudioSetDefaultDevice 0 0");
    EXPECT_TRUE(bob->WaitPrefix("cb Im.OnImUserStatusReport 20007 " + kAliceText + " 1 1 "))
        << bob->Transcript();
    return bob;
  }

  void UseDiskAudio(const std::string& who) {
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILEIN", m_dir.File(who + ".in").c_str(), 1);
    ::setenv("SDL_DISKAUDIOFILE", m_dir.File(who + ".out").c_str(), 1);
  }

  // A speaker level of mine at bob of at least kHeardSpeakerLevel.
  bool BobHearsMe() {
    const std::string prefix = "cb Audio.OnAudioSpeakerCurrentLevel 20407 " + kAliceText + " ";
    return m_bob
        ->WaitLine([&](const std::string& line) {
          return line.rfind(prefix, 0) == 0 && std::stoi(line.substr(prefix.size())) >= kHeardSpeakerLevel;
        })
        .has_value();
  }

  // The call's row of my user database.
  QString Record(const QString& sessionId, const char* columns) {
    m_app->MyUserDB()->Flush();
    QProcess sqlite;
    sqlite.start(
        qEnvironmentVariable("PALVO_SQLITE3"),
        {m_app->MyUserDB()->FileName(), QStringLiteral("select %1 from ChatMedias where MediaChatID = '%2';")
                                            .arg(QLatin1String(columns), sessionId)});
    if (!sqlite.waitForFinished(60000)) return QStringLiteral("<sqlite3 did not finish>");
    return QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed();
  }

  TempDir m_dir;
};

TEST_F(CallModules, MyCallReachesBobWithMyToneAndHangUpEndsItThere) {
  TIMAudioChatFrame* panel = m_host->StartAudioChat();
  const std::string session = panel->AudioChatID().toStdString();
  ASSERT_TRUE(m_bob->WaitPrefix("cb Audio.OnAudioChatInvite 20401 \"" + session + "\" " + kAliceText))
      << m_bob->Transcript();
  m_bob->Command("AudioAcceptChat " + session + " " + kAliceText);
  ASSERT_TRUE(palvotest::ProcessUntil([&] { return panel->ChatStatus() == TRequestStatus::rseProcessing; }))
      << panel->ChatStatusName().toStdString() << m_bob->Transcript();
  EXPECT_TRUE(m_bob->WaitPrefix("cb Audio.OnAudioChating")) << m_bob->Transcript();
  EXPECT_TRUE(BobHearsMe()) << m_bob->Transcript();
  EXPECT_EQ(Record(panel->AudioChatID(), "MediaState, EndDate is null"), QStringLiteral("1|1"));

  panel->btnClose->click();
  ASSERT_TRUE(palvotest::ProcessUntil([&] { return m_host->AudioPanel() == nullptr; }));
  EXPECT_EQ(m_host->events, QStringList{QStringLiteral("audio closed csrSelfClose")});
  EXPECT_TRUE(m_bob->WaitPrefix("cb Audio.OnAudioChatClosed 20404 \"" + session + "\" " + kAliceText))
      << m_bob->Transcript();
  EXPECT_EQ(Record(QString::fromStdString(session), "EndDate is not null"), QStringLiteral("1"));
}

TEST_F(CallModules, BobsInvitationRefusedReachesHimAsARefusal) {
  m_bob->Command("AudioInviteChat b-1 " + kAliceText);
  ASSERT_TRUE(palvotest::ProcessUntil([&] { return m_host->AudioPanel() != nullptr; }))
      << m_bob->Transcript();
  TIMAudioChatFrame* panel = m_host->AudioPanel();
  EXPECT_EQ(panel->ChatStatus(), TRequestStatus::rseWaitForYesNo);
  panel->btnRefuse->click();
  ASSERT_TRUE(palvotest::ProcessUntil([&] { return m_host->AudioPanel() == nullptr; }));
  EXPECT_EQ(m_host->events, QStringList{QStringLiteral("audio closed csrSelfRefuse")});
  EXPECT_TRUE(m_bob->WaitPrefix("cb Audio.OnAudioChatRefused 20403 \"b-1\" " + kAliceText))
      << m_bob->Transcript();
}

const std::string kAliceCamera = kAliceText + ":Alice camera";
const std::string kBobCamera = kBobText + ":Bob camera";

class CallVideoModules : public ChatModulesTest {
 protected:
  CallVideoModules() : ChatModulesTest(e2e::ImRolesWith({"video"})) {}

  // The relays of the media configuration, the video relay among them, and
  // my test-pattern camera; my views are the conference window's.
  void Prepare() override {
    using standin::json::Array;
    using standin::json::Object;
    const std::pair<const char*, int> types[] = {{"db", 7},         {"imstatus", 8}, {"webmgr", 20},
                                                 {"media", 6},      {"file", 3},     {"audio", 2},
                                                 {"confstatus", 11}};
    Array config;
    for (const auto& [role, type] : types)
      config.push_back(Object{{"type", type}, {"port", server.Port(role)}});
    // Type 1: the video relay, over TCP.
    config.push_back(Object{{"type", 1}, {"port", server.Port("video")}, {"io_type", 1}});
    ASSERT_TRUE(
        server.Command({{"cmd", "set"}, {"role", "signalling"}, {"media_config", std::move(config)}})["ok"]
            .Bool());
    ::setenv("PALVO_SYNTHETIC_CAMERAS", "Alice camera", 1);
    auto views = std::make_shared<TMediaViewFactory>();
    views->CreateVideoView = [](QWidget* parent, int videoType, int64_t groupId,
                                TGroupType groupType) -> TVideoViewIntf* {
      return new TVideoView(parent, groupType, groupId, videoType);
    };
    m_services->Provide<TMediaViewFactory>(views);
  }

  void LoggedIn() override {
    WindowCtx().CmdSenders().Video().SetDefaultDevice(QString::fromStdString(kAliceCamera));
  }

  std::unique_ptr<e2e::DriverProcess> StartBob() override {
    ::setenv("PALVO_SYNTHETIC_CAMERAS", "Bob camera", 1);
    auto bob = Ready("bob", e2e::kBob);
    ::unsetenv("PALVO_SYNTHETIC_CAMERAS");
    bob->Command("VideoSetDefaultDevice \"" + kBobCamera + "\"");
    return bob;
  }

  // The stamp of what the view shows now; none while it shows no stamped picture.
  static std::optional<lumora::testhooks::Stamp> ShownStamp(QWidget& view) {
    const QImage shot = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    return lumora::testhooks::ReadStamp(reinterpret_cast<const std::uint32_t*>(shot.constBits()),
                                        shot.width(), shot.height(), static_cast<int>(shot.bytesPerLine()));
  }
};

TEST_F(CallVideoModules, TheAcceptedCallShowsBobsCameraAndOpensItsSound) {
  // Bob's default camera reaches me with his device report.
  ASSERT_TRUE(palvotest::ProcessUntil([&] {
    return m_bobUser->VideoDeviceIn().defaultid == QString::fromStdString(kBobCamera);
  })) << m_bobUser->VideoDeviceIn().defaultid.toStdString();
  m_host->show();
  TIMVideoChatFrame* panel = m_host->StartVideoChat();
  const std::string session = panel->VideoChatID().toStdString();
  ASSERT_TRUE(m_bob->WaitPrefix("cb Video.OnVideoChatInvite 20503 \"" + session + "\" " + kAliceText))
      << m_bob->Transcript();
  m_bob->Command("VideoAcceptChat " + session + " " + kAliceText + " \"" + kAliceCamera + "\"");
  ASSERT_TRUE(palvotest::ProcessUntil([&] { return !panel->AudioChatID().isEmpty(); }));
  EXPECT_TRUE(m_bob->WaitPrefix(
      "cb Audio.OnAudioChatInvite 20401 \"" + panel->AudioChatID().toStdString() + "\" " + kAliceText,
      std::chrono::seconds(10)))
      << m_bob->Transcript();
  ASSERT_TRUE(palvotest::ProcessUntil([&] { return panel->RemoteVideoView() != nullptr; }))
      << m_bob->Transcript();
  EXPECT_EQ(panel->RemoteVideoView()->DeviceID(), QString::fromStdString(kBobCamera));
  EXPECT_EQ(panel->LocalVideoView()->DeviceID(), QString::fromStdString(kAliceCamera));

  // Two grabs of the remote view: bob's camera, its counter moving.
  const uint16_t tag = lumora::testhooks::StampTag("Bob camera");
  std::optional<lumora::testhooks::Stamp> first;
  ASSERT_TRUE(palvotest::ProcessUntil([&] {
    first = ShownStamp(*panel->RemoteVideoView());
    return first && first->tag == tag;
  })) << m_bob->Transcript();
  std::optional<lumora::testhooks::Stamp> later;
  ASSERT_TRUE(palvotest::ProcessUntil([&] {
    later = ShownStamp(*panel->RemoteVideoView());
    return later && later->tag == tag && later->counter > first->counter;
  }));

  // Full screen keeps the picture.
  panel->EnterFullScreen();
  // Bob's picture fills the monitor: its centre is no longer the black around it.
  EXPECT_TRUE(palvotest::ProcessUntil([&] {
    const QImage shot = panel->RemoteVideoView()->grab().toImage();
    return qGray(shot.pixel(shot.width() / 2, shot.height() / 2)) > 0;
  }));
  panel->ExitFullScreen();

  panel->btnClose->click();
  ASSERT_TRUE(palvotest::ProcessUntil([&] { return m_host->VideoPanel() == nullptr; }));
  EXPECT_TRUE(m_bob->WaitPrefix("cb Video.OnVideoChatClosed 20507 \"" + session + "\" " + kAliceText))
      << m_bob->Transcript();
}

}  // namespace
}  // namespace quarv::chattest
