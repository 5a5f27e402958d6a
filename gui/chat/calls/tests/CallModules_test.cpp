// The audio call panel with the real modules (Parlix and Sonvex among
// them) against the stand-in's audio relay, both ends on SDL's disk driver
// with a tone as each microphone, bob a palvo-driver. My panel in the test
// host invites bob; he accepts, both reach the call, and bob's speaker
// levels for my tone rise; hang-up ends the call at bob and its record has
// its end date. Bob's invitation answered with Refuse reaches him as a
// refusal.

#include <QProcess>
#include <QPushButton>
#include <chrono>
#include <fstream>
#include <string>

#include "AudioTestSupport.h"
#include "ChatModulesTest.h"
#include "quarv/AudioCmdSender.h"
#include "quarv/CmdSenders.h"
#include "quarv/IMAudioChatFram.h"
#include "quarv/UserDB.h"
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

}  // namespace
}  // namespace quarv::chattest
