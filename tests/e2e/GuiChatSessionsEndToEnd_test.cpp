// The chat window's sessions in the real program under Xvfb against the
// stand-in with the demo directory, bob a palvo-driver with his
// test-pattern camera: bob calls alice, cancels, and calls again; she
// accepts the second call in its toast with the keyboard, and her chat
// window's video tab shows his camera (its stamp read from a grab of the
// large picture); her hang-up puts the call's length in the prompt bar and
// bob's driver prints the close of that call.

#include <QImage>
#include <QJsonArray>
#include <optional>

#include "GuiSession.h"
#include "lumora/LumoraTestHooks.h"

namespace e2e {
namespace {

constexpr qint64 kBobId = 5000000102;
const QString kChatForm = QStringLiteral("TIMPrivateChatForm");
const QString kVideoToast = QStringLiteral("TVideoChatReminderForm");

class ChatSessions : public GuiSession {
 protected:
  std::vector<std::string> ServerRoles() const override {
    std::vector<std::string> roles = GuiSession::ServerRoles();
    roles.push_back("audio");
    roles.push_back("video");
    return roles;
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

}  // namespace
}  // namespace e2e
