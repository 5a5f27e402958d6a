// The phone windows in the real program under Xvfb against the stand-in with
// the demo directory: "call mobile" on bob's user card opens the dialer
// calling his number; hanging up by keyboard returns it to idle (nothing
// answers: the hang-up limit ends the call) and the dialled list still
// shows the call after the program starts again. A phone contact renamed in
// its dialog from the friends tab reaches the server's database.

#include <QJsonArray>

#include "GuiSession.h"
#include "mediamessage.pb.h"

namespace e2e {
namespace {

constexpr qint64 kAliceId = 5000000101;
const QString kBobsMobile = QStringLiteral("13800000002");
const QString kDialer = QStringLiteral("TPhoneMainForm");
// The dialer's hang-up limit is 5 s: ten times that for a loaded machine.
constexpr std::chrono::milliseconds kIdlePatience{50000};

class GuiPhone : public GuiSession {
 protected:
  static QJsonObject Dialer(const QJsonObject& probe) {
    return Window(probe, kDialer)[QStringLiteral("properties")].toObject();
  }
  static bool Dialled(const QJsonObject& probe, const QString& number) {
    for (const QJsonValue& dialled : Dialer(probe)[QStringLiteral("DialedNumbers")].toArray())
      if (dialled.toString() == number) return true;
    return false;
  }
  static QStringList FriendRows(const QJsonObject& probe) {
    return MainListRows(probe, QStringLiteral("lbFriends"));
  }
  // The first group of the friends list expanded by a click on its row, and
  // the main window's X window; the friends list's place in the window goes
  // to list (x, y, width, height).
  std::string ExpandFriendGroup(QJsonObject& probe, pid_t pid, int row, QJsonArray& list) {
    const QJsonObject main = Window(probe, QStringLiteral("TIMMainForm"));
    list = main[QStringLiteral("rects")][QStringLiteral("lbFriends")].toArray();
    const std::string window = XWindowOf(main, pid);
    if (list.size() != 4 || window.empty() || !ActivateWindow(window, QStringLiteral("TIMMainForm")))
      return {};
    // Collapsed groups are 30-pixel rows.
    const int rowsBefore = static_cast<int>(FriendRows(probe).size());
    if (!m_x.Click(window, list[0].toInt() + 60, list[1].toInt() + 30 * row + 15)) return {};
    probe = WaitProbe([&](const QJsonObject& p) { return FriendRows(p).size() > rowsBefore; });
    return window;
  }
  // The phone-friend updates alice's database connections carried, by name.
  QStringList PhoneFriendUpdates() const {
    QStringList names;
    for (const standin::ConnectionInfo& c : m_server->Connections("db")) {
      if (c.userId != kAliceId) continue;
      for (const standin::ReceivedFrame& frame : m_server->Received(c.id)) {
        MDBMediaMessage message;
        if (!message.ParsePartialFromString(frame.data) || message.edbmessagetype() != EDBMSGTYPE_PHONE)
          continue;
        const MPhoneOperMessage& oper = message.mphoneopermsg();
        if (oper.ephoneopertype() == EPHONEOPERTYPE_FRIEND &&
            oper.mphonefriendmsg().emgropertype() == EMGROPERTYPE_UPDATE)
          names << QString::fromStdString(oper.mphonefriendmsg().mphonemsg().snickname());
      }
    }
    return names;
  }
};

class PhoneCallFromTheUserCard : public GuiPhone {};
class PhoneContactRename : public GuiPhone {};

TEST_F(PhoneCallFromTheUserCard, CallsBobsMobileHangsUpByKeyboardAndKeepsTheCallListed) {
  QJsonObject probe;
  standin::ChildProcess& palvo = StartAlice(probe);
  ASSERT_TRUE(MainWindowShown(probe)) << Text(probe);
  probe = WaitProbe([](const QJsonObject& p) { return FriendRows(p).size() == 3; });
  ASSERT_EQ(FriendRows(probe).size(), 3) << Text(probe);
  QJsonArray list;
  const std::string main = ExpandFriendGroup(probe, palvo.Pid(), 0, list);
  ASSERT_FALSE(main.empty()) << Text(probe);
  ASSERT_TRUE(FriendRows(probe).value(1).startsWith(QStringLiteral("Bobby"))) << Text(probe);

  // His card, by the pointer resting on his avatar (as the hover case does:
  // onto his name first, so that the list has seen the pointer off an avatar).
  const int avatarX = list[0].toInt() + 2 + 4 + 8 + 10;
  const int avatarY = list[1].toInt() + 30 + 15;
  ASSERT_TRUE(m_x.Xdotool(
      {"mousemove", "--sync", "--window", main, std::to_string(avatarX + 40), std::to_string(avatarY)}));
  probe = WaitProbe([](const QJsonObject& p) {
    return ListHint(Window(p, QStringLiteral("TIMMainForm")), QStringLiteral("lbFriends"))
        .startsWith(QStringLiteral("Bobby"));
  });
  ASSERT_TRUE(m_x.Xdotool(
      {"mousemove", "--sync", "--window", main, std::to_string(avatarX), std::to_string(avatarY)}));
  const auto cardShown = [](const QJsonObject& p) {
    return HasChild(Window(p, QStringLiteral("TUserCardPopupForm")), QStringLiteral("btnSipCallMobile"));
  };
  probe = WaitProbe(cardShown);
  ASSERT_TRUE(cardShown(probe)) << Text(probe);
  ASSERT_TRUE(ClickChild(Window(probe, QStringLiteral("TUserCardPopupForm")),
                         QStringLiteral("btnSipCallMobile"), palvo.Pid()));

  // The dialer calls his mobile with his name in the call view.
  const auto calling = [](const QJsonObject& p) {
    const QJsonObject dialer = Dialer(p);
    return dialer[QStringLiteral("State")].toInt() == 1 &&
           dialer[QStringLiteral("CallURI")].toString().contains(kBobsMobile) &&
           dialer[QStringLiteral("CallName")].toString().contains(QStringLiteral("Bob"));
  };
  probe = WaitProbe(calling);
  ASSERT_TRUE(calling(probe)) << Text(probe);
  const std::string dialer = XWindowOf(Window(probe, kDialer), palvo.Pid());
  ASSERT_FALSE(dialer.empty()) << Text(probe);
  ASSERT_TRUE(ActivateWindow(dialer, kDialer)) << Text(Probe());
  EXPECT_TRUE(Screenshot(dialer, "Phone-Calling"));

  // "挂断" by keyboard; the hang-up limit ends the unanswered call.
  ASSERT_TRUE(PressUntilFocus(probe, kDialer, QStringLiteral("btnCloseChat"))) << Text(probe);
  ASSERT_TRUE(m_x.Key({"space"}));
  const auto idleWithTheCall = [](const QJsonObject& p) {
    return !Window(p, kDialer).isEmpty() && Dialer(p)[QStringLiteral("State")].toInt() == 0 &&
           Dialled(p, kBobsMobile);
  };
  probe = WaitProbe(idleWithTheCall, kIdlePatience);
  ASSERT_TRUE(idleWithTheCall(probe)) << Text(probe);
  EXPECT_EQ(Terminate(palvo), 0);

  // After a new start the phone button's dialer lists the call.
  standin::ChildProcess& again = StartAlice(probe);
  ASSERT_TRUE(MainWindowShown(probe)) << Text(probe);
  const auto phoneButton = [](const QJsonObject& p) {
    return HasChild(Window(p, QStringLiteral("TIMMainForm")), QStringLiteral("btnPhone"));
  };
  probe = WaitProbe(phoneButton);
  const std::string mainAgain = XWindowOf(Window(probe, QStringLiteral("TIMMainForm")), again.Pid());
  ASSERT_TRUE(ActivateWindow(mainAgain, QStringLiteral("TIMMainForm"))) << Text(probe);
  ASSERT_TRUE(PressUntilFocus(probe, QStringLiteral("TIMMainForm"), QStringLiteral("btnPhone")))
      << Text(probe);
  ASSERT_TRUE(m_x.Key({"space"}));
  const auto listed = [](const QJsonObject& p) {
    return Dialer(p)[QStringLiteral("State")].toInt() == 0 && Dialled(p, kBobsMobile);
  };
  probe = WaitProbe(listed);
  ASSERT_TRUE(listed(probe)) << Text(probe);
  EXPECT_EQ(Terminate(again), 0);
}

TEST_F(PhoneContactRename, TheNewNameFromTheFriendsTabReachesTheDatabase) {
  QJsonObject probe;
  standin::ChildProcess& palvo = StartAlice(probe);
  ASSERT_TRUE(MainWindowShown(probe)) << Text(probe);
  probe = WaitProbe([](const QJsonObject& p) { return FriendRows(p).size() == 3; });
  ASSERT_EQ(FriendRows(probe).size(), 3) << Text(probe);
  // "Family", the third group, holds the phone contact Mum.
  QJsonArray list;
  const std::string main = ExpandFriendGroup(probe, palvo.Pid(), 2, list);
  ASSERT_FALSE(main.empty()) << Text(probe);
  ASSERT_TRUE(FriendRows(probe).value(3).startsWith(QStringLiteral("Mum"))) << Text(probe);

  // Her row's menu, "查看资料".
  ASSERT_TRUE(m_x.Click(main, list[0].toInt() + 100, list[1].toInt() + 90 + 15));
  ASSERT_TRUE(m_x.Xdotool({"click", "3"}));
  probe = WaitProbe([](const QJsonObject& p) { return !MenuEntries(p, QStringLiteral("ppUser")).isEmpty(); });
  ASSERT_FALSE(MenuEntries(probe, QStringLiteral("ppUser")).isEmpty()) << Text(probe);
  ASSERT_TRUE(HighlightMenuEntry(probe, QStringLiteral("ppUser"), QStringLiteral("acUserPersonalInfo")))
      << Text(probe);
  ASSERT_TRUE(m_x.Key({"Return"}));
  const QString form = QStringLiteral("TAddPhoneFriendForm");
  probe = WaitProbe(
      [&](const QJsonObject& p) { return HasChild(Window(p, form), QStringLiteral("edtUsername")); });
  const QJsonObject dialog = Window(probe, form);
  ASSERT_TRUE(HasChild(dialog, QStringLiteral("edtUsername"))) << Text(probe);
  const std::string window = XWindowOf(dialog, palvo.Pid());
  ASSERT_TRUE(ActivateWindow(window, form)) << Text(Probe());
  EXPECT_TRUE(Screenshot(window, "Phone-ContactDialog"));

  ASSERT_TRUE(PressUntilFocus(probe, form, QStringLiteral("edtUsername"))) << Text(probe);
  ASSERT_TRUE(PressAndWait(probe, {"ctrl+a"}) && TypeAndWait(probe, "Mum at home")) << Text(probe);
  ASSERT_TRUE(PressUntilFocus(probe, form, QStringLiteral("btnOk"))) << Text(probe);
  ASSERT_TRUE(m_x.Key({"space"}));
  probe = WaitProbe([&](const QJsonObject& p) { return Window(p, form).isEmpty(); });
  EXPECT_TRUE(Window(probe, form).isEmpty()) << Text(probe);
  EXPECT_TRUE(m_server->WaitConnections("db", [&](const auto&) {
    return PhoneFriendUpdates().contains(QStringLiteral("Mum at home"));
  })) << PhoneFriendUpdates().join(QLatin1Char(',')).toStdString();
  // The list shows the new name as well.
  probe = WaitProbe(
      [](const QJsonObject& p) { return FriendRows(p).value(3).startsWith(QStringLiteral("Mum at home")); });
  EXPECT_TRUE(FriendRows(probe).value(3).startsWith(QStringLiteral("Mum at home"))) << Text(probe);
  EXPECT_EQ(Terminate(palvo), 0);
}

}  // namespace
}  // namespace e2e
