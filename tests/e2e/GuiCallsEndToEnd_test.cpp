// The call toasts in the real program under Xvfb against the stand-in with
// the demo directory and bob a palvo-driver: bob's audio and his video
// invitations each show alice one toast with his name; his cancels close
// them, the audio one first. His remote-assistance requests show their
// toast with the host's or the viewer's text.

#include <QJsonArray>

#include "GuiSession.h"

namespace e2e {
namespace {

// 5000000101 is above 4294967295, the largest unsigned 32-bit value, so the ids need a 64-bit type
// here and in Case::host below.
constexpr qint64 kAliceId = 5000000101;
constexpr qint64 kBobId = 5000000102;
const QString kAudioToast = QStringLiteral("TAudioChatReminderForm");
const QString kVideoToast = QStringLiteral("TVideoChatReminderForm");

class CallToasts : public GuiSession {
 protected:
  // Appends to the base fixture's roles instead of replacing them, so whatever GuiSession asks for
  // stays in the list.
  std::vector<std::string> ServerRoles() const override {
    std::vector<std::string> roles = GuiSession::ServerRoles();
    roles.push_back("audio");
    roles.push_back("video");
    return roles;
  }
  // The open toasts of the class.
  static int Toasts(const QJsonObject& probe, const QString& className) {
    // Each comparison adds 0 or 1. A probe without a "windows" array yields an empty one, so the
    // count is then 0.
    int count = 0;
    for (const QJsonValue& window : probe[QStringLiteral("windows")].toArray())
      count += window[QStringLiteral("class")].toString() == className;
    return count;
  }
  // Title and UserName must both start with the name; text after it is accepted. An empty object,
  // as for a toast that is not open, gives empty strings and so false, which lets this serve as a
  // wait condition.
  static bool ShowsBob(const QJsonObject& toast) {
    return toast[QStringLiteral("title")].toString().startsWith(QStringLiteral("Bobby")) &&
           toast[QStringLiteral("properties")].toObject()[QStringLiteral("UserName")].toString().startsWith(
               QStringLiteral("Bobby"));
  }
};

TEST_F(CallToasts, BobsAudioAndVideoInvitationsShowOneToastEachAndHisCancelsCloseThem) {
  DriverProcess bob("bob");
  ASSERT_TRUE(bob.Started()) << bob.Transcript();
  bob.Command("ImSetServerAddressAndPort 127.0.0.1 " + std::to_string(m_server->Port("signalling")));
  bob.Command("ImLogin bob bob-pw 1 1 ui-bob false");
  ASSERT_TRUE(bob.WaitPrefix("cb Group.OnGroupReportAllEnd")) << bob.Transcript();

  QJsonObject probe;
  standin::ChildProcess& palvo = StartAlice(probe);
  ASSERT_TRUE(MainWindowShown(probe)) << Text(probe);
  // Bob invites only after his driver has reported alice's status, so the invitations do not race
  // her login. The trailing space ends the id, so a longer number with the same leading digits
  // cannot match.
  ASSERT_TRUE(bob.WaitPrefix("cb Im.OnImUserStatusReport 20007 " + std::to_string(kAliceId) + " "))
      << bob.Transcript();

  const std::string alice = std::to_string(kAliceId);
  bob.Command("AudioInviteChat e2e-audio-1 " + alice);
  // The quotes keep "5000000102:Bob camera" together as one argument despite its space. The cancel
  // below repeats the same session, user and camera text.
  bob.Command("VideoInviteChat e2e-video-1 " + alice + " \"" + std::to_string(kBobId) + ":Bob camera\"");
  // Named because it is used twice: WaitProbe polls with it, then the assertion tests the returned
  // probe, so a wait that ended without a match fails with the probe's text.
  const auto bothShown = [](const QJsonObject& p) {
    return ShowsBob(Window(p, kAudioToast)) && ShowsBob(Window(p, kVideoToast));
  };
  probe = WaitProbe(bothShown);
  ASSERT_TRUE(bothShown(probe)) << Text(probe) << bob.Transcript();
  // The condition above holds with two toasts of one class as well; the exact count is what
  // catches a duplicate.
  EXPECT_EQ(Toasts(probe, kAudioToast), 1) << Text(probe);
  EXPECT_EQ(Toasts(probe, kVideoToast), 1) << Text(probe);
  // Both toasts carry his name as their title: one at a time for the pictures.
  EXPECT_TRUE(Screenshot(XWindowOf(Window(probe, kAudioToast), palvo.Pid()), "AudioChatReminderForm"));
  bob.Command("AudioCancelChat e2e-audio-1 " + alice);
  // Requires the video toast to be still open, so an audio cancel that closed both toasts would
  // fail here.
  const auto audioClosed = [](const QJsonObject& p) {
    return Window(p, kAudioToast).isEmpty() && !Window(p, kVideoToast).isEmpty();
  };
  probe = WaitProbe(audioClosed);
  ASSERT_TRUE(audioClosed(probe)) << Text(probe) << bob.Transcript();
  EXPECT_TRUE(Screenshot(XWindowOf(Window(probe, kVideoToast), palvo.Pid()), "VideoChatReminderForm"));
  bob.Command("VideoCancelChat e2e-video-1 " + alice + " \"" + std::to_string(kBobId) + ":Bob camera\"");
  const auto videoClosed = [](const QJsonObject& p) { return Window(p, kVideoToast).isEmpty(); };
  probe = WaitProbe(videoClosed);
  EXPECT_TRUE(videoClosed(probe)) << Text(probe) << bob.Transcript();
  bob.Quit();
  EXPECT_EQ(Terminate(palvo), 0);
}

// Remote assistance: bob asking to control alice's computer shows the host's
// text in the toast, his invitation to watch his computer the viewer's; each
// cancel closes its toast.
class RemoteAssistanceToasts : public CallToasts {};

TEST_F(RemoteAssistanceToasts, HostAndViewerTextsAndBobsCancelClosesEach) {
  DriverProcess bob("bob");
  ASSERT_TRUE(bob.Started()) << bob.Transcript();
  bob.Command("ImSetServerAddressAndPort 127.0.0.1 " + std::to_string(m_server->Port("signalling")));
  bob.Command("ImLogin bob bob-pw 1 1 ui-bob false");
  ASSERT_TRUE(bob.WaitPrefix("cb Group.OnGroupReportAllEnd")) << bob.Transcript();
  QJsonObject probe;
  standin::ChildProcess& palvo = StartAlice(probe);
  ASSERT_TRUE(MainWindowShown(probe)) << Text(probe);
  ASSERT_TRUE(bob.WaitPrefix("cb Im.OnImUserStatusReport 20007 " + std::to_string(kAliceId) + " "))
      << bob.Transcript();

  const QString toastClass = QStringLiteral("TAppShareReminderForm");
  const std::string alice = std::to_string(kAliceId);
  // The host id picks the expected wording: with alice as host (5000000101) the toast asks to
  // control her computer, with bob as host (5000000102) it invites her to connect to his.
  struct Case {
    const char* session;
    qint64 host;
    const char* text;
    const char* screenshot;
  } cases[] = {
      {"{e2e-share-host}", kAliceId, "asks to connect to your computer and control it",
       "AppShareReminder-Host"},
      {"{e2e-share-view}", kBobId, "invites you to connect to their computer", "AppShareReminder-View"},
  };
  for (const Case& c : cases) {
    // Both rounds run the same assertions, so the session name in the failure message tells which
    // case broke.
    SCOPED_TRACE(c.session);
    bob.Command("AppShareInviteChat " + std::string(c.session) + " " + alice + " " + std::to_string(c.host) +
                " 0");
    // Matches the case's own text as well as the name, so a toast with the other role's wording
    // does not count as shown.
    const auto shown = [&](const QJsonObject& p) {
      const QJsonObject toast = Window(p, toastClass);
      const QJsonObject properties = toast[QStringLiteral("properties")].toObject();
      return properties[QStringLiteral("UserName")].toString().startsWith(QStringLiteral("Bobby")) &&
             properties[QStringLiteral("Text")].toString().contains(QString::fromLatin1(c.text));
    };
    probe = WaitProbe(shown);
    ASSERT_TRUE(shown(probe)) << Text(probe) << bob.Transcript();
    EXPECT_EQ(Toasts(probe, toastClass), 1) << Text(probe);
    EXPECT_TRUE(Screenshot(XWindowOf(Window(probe, toastClass), palvo.Pid()), c.screenshot));
    bob.Command("AppShareCancelChat " + std::string(c.session));
    const auto closed = [&](const QJsonObject& p) { return Window(p, toastClass).isEmpty(); };
    probe = WaitProbe(closed);
    // Fatal because the next round looks up the same window class and expects exactly one toast;
    // one left open would spoil its result.
    ASSERT_TRUE(closed(probe)) << Text(probe) << bob.Transcript();
  }
  bob.Quit();
  EXPECT_EQ(Terminate(palvo), 0);
}

}  // namespace
}  // namespace e2e
