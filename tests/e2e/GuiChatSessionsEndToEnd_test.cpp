// The chat window's sessions in the real program under Xvfb against the
// stand-in with the demo directory, bob a palvo-driver with his
// test-pattern camera: bob calls alice, cancels, and calls again; she
// accepts the second call in its toast with the keyboard, and her chat
// window's video tab shows his camera (its stamp read from a grab of the
// large picture); her hang-up puts the call's length in the prompt bar and
// bob's driver prints the close of that call. Bob's audio call accepted in
// its toast and hung up by her; his file offer accepted in its toast lands
// in her receive folder with his bytes.

#include <QImage>
#include <QJsonArray>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "GuiSession.h"
#include "lumora/LumoraTestHooks.h"

namespace e2e {
namespace {

constexpr qint64 kBobId = 5000000102;
const QString kChatForm = QStringLiteral("TIMPrivateChatForm");
const QString kVideoToast = QStringLiteral("TVideoChatReminderForm");
const QString kAudioToast = QStringLiteral("TAudioChatReminderForm");
const QString kFileToast = QStringLiteral("TFileTransReminderForm");

class ChatSessions : public GuiSession {
 protected:
  std::vector<std::string> ServerRoles() const override {
    std::vector<std::string> roles = GuiSession::ServerRoles();
    roles.push_back("audio");
    roles.push_back("video");
    roles.push_back("file");
    return roles;
  }
  // Bob's driver logged in and alice's main window shown.
  standin::ChildProcess& StartBoth(DriverProcess& bob, QJsonObject& probe) {
    EXPECT_TRUE(bob.Started()) << bob.Transcript();
    bob.Command("ImSetServerAddressAndPort 127.0.0.1 " + std::to_string(m_server->Port("signalling")));
    bob.Command("ImLogin bob bob-pw 1 1 ui-bob false");
    EXPECT_TRUE(bob.WaitPrefix("cb Group.OnGroupReportAllEnd")) << bob.Transcript();
    standin::ChildProcess& palvo = StartAlice(probe);
    EXPECT_TRUE(MainWindowShown(probe)) << Text(probe);
    return palvo;
  }
  // Return on bob's toast of that class: its Accept.
  bool AcceptToast(QJsonObject& probe, const QString& toastClass, pid_t pid) {
    const auto shown = [&](const QJsonObject& p) {
      return Window(p, toastClass)[QStringLiteral("title")].toString().startsWith(QStringLiteral("Bobby"));
    };
    probe = WaitProbe(shown);
    if (!shown(probe)) return false;
    return ActivateWindow(XWindowOf(Window(probe, toastClass), pid), toastClass) && m_x.Key({"Return"});
  }
  static QByteArray Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return QByteArray::fromStdString(std::string(std::istreambuf_iterator<char>(in), {}));
  }
  static QJsonArray Rect(const QJsonObject& window, const QString& name) {
    return window[QStringLiteral("rects")].toObject()[name].toArray();
  }
  // The stamp in the top left of the call's large picture (her own small
  // picture lies at its bottom right), from a grab of her chat window.
  std::optional<lumora::testhooks::Stamp> RemoteStamp(const QJsonObject& chat,
                                                      const std::string& window) const {
    const QJsonArray rect = Rect(chat, QStringLiteral("pnlRemoteVideo"));
    if (rect.size() != 4) return std::nullopt;
    const std::string file = (Root() / "remote.png").string();
    if (!m_x.Screenshot(window, file)) return std::nullopt;
    QImage grab(QString::fromStdString(file));
    if (grab.isNull()) return std::nullopt;
    const QImage picture = grab.copy(rect[0].toInt(), rect[1].toInt(), rect[2].toInt(), rect[3].toInt())
                               .convertToFormat(QImage::Format_ARGB32);
    return lumora::testhooks::ReadStamp(reinterpret_cast<const std::uint32_t*>(picture.constBits()),
                                        picture.width(), picture.height(),
                                        static_cast<int>(picture.bytesPerLine()));
  }
};

TEST_F(ChatSessions, BobsSecondVideoCallAcceptedInTheToastShowsHisCameraAndHerHangUpItsLength) {
  setenv("PALVO_SYNTHETIC_CAMERAS", "bob camera", 1);
  DriverProcess bob("bob");
  unsetenv("PALVO_SYNTHETIC_CAMERAS");
  ASSERT_TRUE(bob.Started()) << bob.Transcript();
  bob.Command("ImSetServerAddressAndPort 127.0.0.1 " + std::to_string(m_server->Port("signalling")));
  bob.Command("ImLogin bob bob-pw 1 1 ui-bob false");
  ASSERT_TRUE(bob.WaitPrefix("cb Group.OnGroupReportAllEnd")) << bob.Transcript();
  QJsonObject probe;
  standin::ChildProcess& palvo = StartAlice(probe);
  ASSERT_TRUE(MainWindowShown(probe)) << Text(probe);
  const auto ringing = [](const QJsonObject& p) {
    return Window(p, kVideoToast)[QStringLiteral("title")].toString().startsWith(QStringLiteral("Bobby"));
  };

  // A call bob cancels while it rings: its invitation is not the one she answers.
  const std::string camera = " 5000000101 \"5000000101:alice camera\"";
  bob.Command("VideoInviteChat e2e-call-1" + camera);
  probe = WaitProbe(ringing);
  ASSERT_TRUE(ringing(probe)) << Text(probe) << bob.Transcript();
  bob.Command("VideoCancelChat e2e-call-1" + camera);
  probe = WaitProbe([&](const QJsonObject& p) { return !ringing(p); });
  ASSERT_FALSE(ringing(probe)) << Text(probe);

  bob.Command("VideoInviteChat e2e-call-2" + camera);
  probe = WaitProbe(ringing);
  ASSERT_TRUE(ringing(probe)) << Text(probe) << bob.Transcript();
  ASSERT_TRUE(ActivateWindow(XWindowOf(Window(probe, kVideoToast), palvo.Pid()), kVideoToast));
  ASSERT_TRUE(m_x.Key({"Return"}));
  const auto running = [](const QJsonObject& p) {
    return Rect(ChatWindow(p, kBobId), QStringLiteral("pnlRemoteVideo")).size() == 4;
  };
  probe = WaitProbe(running);
  ASSERT_TRUE(running(probe)) << Text(probe);
  ASSERT_TRUE(bob.WaitPrefix("cb Video.OnVideoChating 20506 \"e2e-call-2\" 5000000101")) << bob.Transcript();

  // His camera's stamp shows and counts up in her large picture.
  const QJsonObject chat = ChatWindow(probe, kBobId);
  const std::string window = XWindowOf(chat, palvo.Pid());
  ASSERT_FALSE(window.empty());
  const std::uint16_t bobTag = lumora::testhooks::StampTag("bob camera");
  std::optional<lumora::testhooks::Stamp> first;
  std::optional<lumora::testhooks::Stamp> later;
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < deadline && !(later && later->counter > first->counter)) {
    const auto stamp = RemoteStamp(ChatWindow(Probe(), kBobId), window);
    if (stamp && stamp->tag == bobTag) (first ? later : first) = stamp;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  ASSERT_TRUE(first.has_value()) << "no stamp of bob's camera in her call";
  ASSERT_TRUE(later && later->counter > first->counter) << "his pictures do not come";
  EXPECT_TRUE(Screenshot(window, "PrivateChatForm-VideoCall"));

  // Her hang-up: the length in the prompt bar, the close at bob's.
  ASSERT_TRUE(ClickChild(ChatWindow(Probe(), kBobId), QStringLiteral("btnClose"), palvo.Pid()));
  const auto ended = [](const QJsonObject& p) {
    const QJsonObject w = ChatWindow(p, kBobId);
    return !HasChild(w, QStringLiteral("pnlRemoteVideo")) &&
           w[QStringLiteral("labels")].toObject()[QStringLiteral("lblPrompt")].toString().contains(
               QStringLiteral("Call length"));
  };
  probe = WaitProbe(ended);
  EXPECT_TRUE(ended(probe)) << Text(probe);
  EXPECT_TRUE(bob.WaitPrefix("cb Video.OnVideoChatClosed 20507 \"e2e-call-2\" 5000000101"))
      << bob.Transcript();
  bob.Quit();
  EXPECT_EQ(Terminate(palvo), 0);
}

TEST_F(ChatSessions, BobsAudioCallAcceptedInTheToastAndHungUpByHer) {
  DriverProcess bob("bob");
  QJsonObject probe;
  standin::ChildProcess& palvo = StartBoth(bob, probe);
  ASSERT_FALSE(HasFailure());
  bob.Command("AudioInviteChat e2e-audio-1 5000000101");
  ASSERT_TRUE(AcceptToast(probe, kAudioToast, palvo.Pid())) << Text(probe) << bob.Transcript();
  ASSERT_TRUE(bob.WaitPrefix("cb Audio.OnAudioChating 20405 \"e2e-audio-1\" 5000000101")) << bob.Transcript();
  // The call's clock past its first second: the panel's bar has settled.
  const auto running = [](const QJsonObject& p) {
    const QJsonObject chat = ChatWindow(p, kBobId);
    const QString time = chat[QStringLiteral("labels")].toObject()[QStringLiteral("lblTime")].toString();
    return HasChild(chat, QStringLiteral("lblTime")) && !time.isEmpty() && time != QStringLiteral("00:00") &&
           Rect(chat, QStringLiteral("btnClose")).size() == 4;
  };
  probe = WaitProbe(running);
  ASSERT_TRUE(running(probe)) << Text(probe);

  ASSERT_TRUE(ClickChild(ChatWindow(probe, kBobId), QStringLiteral("btnClose"), palvo.Pid()));
  const auto ended = [](const QJsonObject& p) {
    const QJsonObject w = ChatWindow(p, kBobId);
    return !HasChild(w, QStringLiteral("pnlAudioChat")) &&
           w[QStringLiteral("labels")].toObject()[QStringLiteral("lblPrompt")].toString().contains(
               QStringLiteral("Call length"));
  };
  probe = WaitProbe(ended);
  EXPECT_TRUE(ended(probe)) << Text(probe);
  EXPECT_TRUE(bob.WaitPrefix("cb Audio.OnAudioChatClosed 20404 \"e2e-audio-1\" 5000000101"))
      << bob.Transcript();
  bob.Quit();
  EXPECT_EQ(Terminate(palvo), 0);
}

TEST_F(ChatSessions, BobsFileAcceptedInTheToastArrivesInHerReceiveFolderEqual) {
  DriverProcess bob("bob");
  QJsonObject probe;
  standin::ChildProcess& palvo = StartBoth(bob, probe);
  ASSERT_FALSE(HasFailure());
  const std::filesystem::path offered = Root() / "bob-files" / "Lake trip.bin";
  std::filesystem::create_directories(offered.parent_path());
  QByteArray bytes;
  for (int i = 0; i < 70000; ++i) bytes.append(static_cast<char>(i * 7 % 251));
  std::ofstream(offered, std::ios::binary).write(bytes.constData(), bytes.size());
  bob.Command("FileTransInviteImFile 5000000101 \"<file id='e2e-file-1' name='" + offered.string() +
              "'/>\" 1");
  ASSERT_TRUE(AcceptToast(probe, kFileToast, palvo.Pid())) << Text(probe) << bob.Transcript();

  // The finished notice in her chat with bob, and her copy under FileRecv.
  std::filesystem::path received;
  const auto arrived = [&](const QJsonObject& p) {
    bool notice = false;
    for (const QJsonValue& list : ChatWindow(p, kBobId)[QStringLiteral("lists")].toArray())
      for (const QJsonValue& row : list[QStringLiteral("rows")].toArray())
        notice = notice || row.toString().contains(QStringLiteral("Lake trip.bin"));
    if (!notice) return false;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Root(), error))
      if (entry.path().filename() == "Lake trip.bin" && entry.path().parent_path().filename() == "FileRecv")
        received = entry.path();
    return !received.empty() && Bytes(received) == bytes;
  };
  probe = WaitProbe(arrived);
  EXPECT_TRUE(arrived(probe)) << Text(probe) << bob.Transcript() << " received: " << received;
  bob.Quit();
  EXPECT_EQ(Terminate(palvo), 0);
}

}  // namespace
}  // namespace e2e
