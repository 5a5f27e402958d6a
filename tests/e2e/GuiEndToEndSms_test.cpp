// The real program under Xvfb with the stand-in's SMS server: alice opens
// the SMS window from her main window's SMS button with the keyboard, types
// a number and a text and sends it, which the server receives and accepts,
// and the bubble shows as sent; an SMS the server delivers while no SMS
// window is open flashes the tray, and a click on it opens the
// conversations page at that conversation.

#include <QJsonArray>
#include <algorithm>

#include "GuiSession.h"
#include "mediamessage.pb.h"

namespace e2e {
namespace {

constexpr qint64 kAliceId = 5000000101;

const QString kSmsForm = QStringLiteral("TSMSMainForm");

class GuiSms : public GuiSession {
 protected:
  std::vector<std::string> ServerRoles() const override {
    std::vector<std::string> roles = GuiSession::ServerRoles();
    roles.emplace_back("sms");
    return roles;
  }

  static QJsonValue Property(const QJsonObject& probe, const QString& name) {
    return Window(probe, kSmsForm)[QStringLiteral("properties")][name];
  }
  static QStringList StringList(const QJsonValue& value) {
    QStringList out;
    for (const QJsonValue& item : value.toArray()) out << item.toString();
    return out;
  }

  // The SEND operations the SMS server has received on its connections.
  std::vector<MSendSMSMessage> SentToServer() const {
    std::vector<MSendSMSMessage> sent;
    for (const standin::ConnectionInfo& connection : m_server->Connections("sms")) {
      for (const standin::ReceivedFrame& frame : m_server->Received(connection.id)) {
        MSMSMessage message;
        if (message.ParseFromString(frame.data) && message.esmsopertype() == MSMSOPERTYPE_SEND)
          sent.push_back(message.msendsmsmsg());
      }
    }
    return sent;
  }

  // alice logged in with her SMS channel open on the server.
  standin::ChildProcess& StartAliceWithSms(QJsonObject& probe) {
    standin::ChildProcess& palvo = StartAlice(probe);
    EXPECT_TRUE(m_server->WaitConnections("sms", [](const std::vector<standin::ConnectionInfo>& c) {
      // An earlier session's connection stays listed, closed.
      return std::count_if(c.begin(), c.end(), [](const standin::ConnectionInfo& one) {
               return one.open && one.state == 1 && one.userId == kAliceId;
             }) == 1;
    }));
    return palvo;
  }
};

class SmsSentFromTheMainWindow : public GuiSms {};
class SmsReceivedNotice : public GuiSms {};

TEST_F(SmsSentFromTheMainWindow, ReachesTheServerAndTheBubbleShowsSent) {
  const std::string number = "13912345678";
  const std::string text = "Lunch at noon?";
  QJsonObject probe;
  standin::ChildProcess& palvo = StartAliceWithSms(probe);
  ASSERT_TRUE(MainWindowShown(probe)) << Text(probe);
  // The button shows once the main window's frames are made.
  const auto smsButton = [](const QJsonObject& p) {
    return HasChild(Window(p, QStringLiteral("TIMMainForm")), QStringLiteral("btnSMS"));
  };
  probe = WaitProbe(smsButton);
  ASSERT_TRUE(smsButton(probe)) << Text(probe);
  const QJsonObject main = Window(probe, QStringLiteral("TIMMainForm"));
  ASSERT_TRUE(ActivateWindow(XWindowOf(main, palvo.Pid()), QStringLiteral("TIMMainForm")));
  ASSERT_TRUE(PressUntilFocus(probe, QStringLiteral("TIMMainForm"), QStringLiteral("btnSMS"))) << Text(probe);
  ASSERT_TRUE(m_x.Key({"space"}));
  probe = WaitProbe([](const QJsonObject& p) { return !Window(p, kSmsForm).isEmpty(); });
  ASSERT_FALSE(Window(probe, kSmsForm).isEmpty()) << Text(probe);
  EXPECT_EQ(Property(probe, QStringLiteral("CurrentPage")).toInt(), 0) << Text(probe);
  ASSERT_TRUE(ActivateWindow(XWindowOf(Window(probe, kSmsForm), palvo.Pid()), kSmsForm));

  // The number, its button, the text and the send button.
  ASSERT_TRUE(PressUntilFocus(probe, kSmsForm, QStringLiteral("edtPhoneNumber"))) << Text(probe);
  ASSERT_TRUE(m_x.Type(number));
  ASSERT_TRUE(m_x.Key({"Return"}));
  probe = WaitProbe(
      [](const QJsonObject& p) { return HasChild(Window(p, kSmsForm), QStringLiteral("PhoneButton")); });
  ASSERT_TRUE(HasChild(Window(probe, kSmsForm), QStringLiteral("PhoneButton"))) << Text(probe);
  ASSERT_TRUE(PressUntilFocus(probe, kSmsForm, QStringLiteral("memContent"))) << Text(probe);
  ASSERT_TRUE(TypeAndWait(probe, text)) << Text(probe);
  ASSERT_TRUE(PressUntilFocus(probe, kSmsForm, QStringLiteral("btnSend"))) << Text(probe);
  ASSERT_TRUE(m_x.Key({"space"}));

  // The server has it, to that number with that text.
  ASSERT_TRUE(m_server->WaitConnections("sms", [&](const auto&) { return !SentToServer().empty(); }))
      << Text(Probe());
  const std::vector<MSendSMSMessage> sent = SentToServer();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(std::vector<std::string>(sent[0].nsendtotellist().begin(), sent[0].nsendtotellist().end()),
            std::vector<std::string>{number});
  EXPECT_NE(sent[0].sdata().find(text), std::string::npos) << sent[0].sdata();

  // The window says it went; Enter closes the box.
  probe = WaitProbe([](const QJsonObject& p) { return !Window(p, QStringLiteral("QMessageBox")).isEmpty(); });
  const QJsonObject box = Window(probe, QStringLiteral("QMessageBox"));
  ASSERT_FALSE(box.isEmpty()) << Text(probe);
  ASSERT_TRUE(ActivateWindow(XWindowOf(box, palvo.Pid()), QStringLiteral("QMessageBox")));
  ASSERT_TRUE(m_x.Key({"Return"}));
  probe = WaitProbe([](const QJsonObject& p) { return Window(p, QStringLiteral("QMessageBox")).isEmpty(); });
  ASSERT_TRUE(ActivateWindow(XWindowOf(Window(probe, kSmsForm), palvo.Pid()), kSmsForm));

  // The conversations page by its button, the conversation from the list.
  ASSERT_TRUE(PressUntilFocus(probe, kSmsForm, QStringLiteral("btnNew"))) << Text(probe);
  ASSERT_TRUE(PressUntilFocus(probe, kSmsForm, QStringLiteral("btnHistory"), "Down")) << Text(probe);
  probe =
      WaitProbe([](const QJsonObject& p) { return Property(p, QStringLiteral("CurrentPage")).toInt() == 1; });
  ASSERT_EQ(Property(probe, QStringLiteral("CurrentPage")).toInt(), 1) << Text(probe);
  ASSERT_TRUE(PressUntilFocus(probe, kSmsForm, QStringLiteral("lvRecents"))) << Text(probe);
  probe = WaitProbe(
      [](const QJsonObject& p) { return Property(p, QStringLiteral("ConversationRows")).toInt() == 1; });
  ASSERT_EQ(Property(probe, QStringLiteral("ConversationRows")).toInt(), 1) << Text(probe);
  if (Property(probe, QStringLiteral("CurrentConversationRow")).toInt() != 0) {
    ASSERT_TRUE(m_x.Key({"Down"}));
    probe = WaitProbe([](const QJsonObject& p) {
      return Property(p, QStringLiteral("CurrentConversationRow")).toInt() == 0;
    });
    ASSERT_EQ(Property(probe, QStringLiteral("CurrentConversationRow")).toInt(), 0) << Text(probe);
  }
  ASSERT_TRUE(m_x.Key({"Return"}));
  const QStringList key{QString::fromStdString(number)};
  const auto sentBubble = [&](const QJsonObject& p) {
    return StringList(Property(p, QStringLiteral("OpenConversation"))) == key &&
           StringList(Property(p, QStringLiteral("BubbleStates"))) == QStringList{QStringLiteral("sent")} &&
           ListRows(Window(p, kSmsForm), QStringLiteral("SMSHistoryListBox"))
               .join(QString())
               .contains(QString::fromStdString(text));
  };
  probe = WaitProbe(sentBubble);
  EXPECT_TRUE(sentBubble(probe)) << Text(probe);
  EXPECT_TRUE(Screenshot(XWindowOf(Window(probe, kSmsForm), palvo.Pid()), "SMSMainForm-Sent"));
  EXPECT_EQ(Terminate(palvo), 0);
}

TEST_F(SmsReceivedNotice, OpensTheConversationsPageAtTheSender) {
  const QString number = QStringLiteral("13700001111");
  const QString text = QStringLiteral("Running late, start without me");
  QJsonObject probe;
  standin::ChildProcess& first = StartAliceWithSms(probe);
  ASSERT_TRUE(MainWindowShown(probe)) << Text(probe);
  // Nothing else waits in the tray's queue: a first session took bob's
  // offline text of the demo directory (no chat window here takes it off).
  probe = WaitProbe(TrayFlashing);
  ASSERT_TRUE(TrayFlashing(probe)) << Text(probe);
  EXPECT_EQ(Terminate(first), 0);
  standin::ChildProcess& palvo = StartAliceWithSms(probe);
  ASSERT_TRUE(MainWindowShown(probe)) << Text(probe);
  probe = WaitProbe(LoginBurstOver);
  ASSERT_TRUE(LoginBurstOver(probe)) << Text(probe);
  ASSERT_FALSE(TrayFlashing(probe)) << Text(probe);
  const std::string icon = TrayIconWindow(palvo.Pid());
  ASSERT_FALSE(icon.empty());
  ASSERT_TRUE(Window(probe, kSmsForm).isEmpty()) << Text(probe);

  ASSERT_TRUE(
      m_server
          ->Command({{"cmd", "inject"},
                     {"role", "sms"},
                     {"user_id", static_cast<std::int64_t>(kAliceId)},
                     {"entries", standin::json::Array{standin::json::Object{{"tel", number.toStdString()},
                                                                            {"text", text.toStdString()},
                                                                            {"time", 1700000000}}}}})["ok"]
          .Bool());
  // The notice: the tray flashes with the sender's number, no window shows.
  const auto notice = [&](const QJsonObject& p) {
    return TrayFlashing(p) && Tray(p)[QStringLiteral("hint")].toString() == number;
  };
  probe = WaitProbe(notice);
  ASSERT_TRUE(notice(probe)) << Text(probe);
  EXPECT_TRUE(Window(probe, kSmsForm).isEmpty()) << Text(probe);

  ASSERT_TRUE(m_x.Xdotool({"mousemove", "--window", icon, "8", "8", "click", "1"}));
  const auto opened = [&](const QJsonObject& p) {
    const QJsonObject form = Window(p, kSmsForm);
    return Property(p, QStringLiteral("CurrentPage")).toInt() == 1 &&
           HasChild(form, QStringLiteral("pnlDetail")) &&
           StringList(Property(p, QStringLiteral("OpenConversation"))) == QStringList{number} &&
           StringList(Property(p, QStringLiteral("BubbleStates"))) ==
               QStringList{QStringLiteral("received")} &&
           ListRows(form, QStringLiteral("SMSHistoryListBox")) == QStringList{text};
  };
  probe = WaitProbe(opened);
  EXPECT_TRUE(opened(probe)) << Text(probe);
  // Its header names the sender, though the page was laid out hidden.
  EXPECT_EQ(Window(probe, kSmsForm)[QStringLiteral("labels")][QStringLiteral("lblDstUser")].toString(),
            number)
      << Text(probe);
  EXPECT_TRUE(Screenshot(XWindowOf(Window(probe, kSmsForm), palvo.Pid()), "SMSMainForm-Received"));
  // The notice was taken: the tray's next flash step shows the status again.
  probe = WaitProbe([](const QJsonObject& p) { return !TrayFlashing(p); });
  EXPECT_FALSE(TrayFlashing(probe)) << Text(probe);
  EXPECT_EQ(Terminate(palvo), 0);
}

}  // namespace
}  // namespace e2e
