// The chat windows in the real program under Xvfb against the stand-in with
// the demo directory: alice double-clicks bob in her friends tab and his
// chat window shows bob's offline welcome from the history with his name
// in the header, and Escape closes it; alice opens the demo crowd from the
// crowds tab and its member list shows its four members, bob (a
// palvo-driver) online among them; with alice's window for bob open, bob's
// text (from a palvo-driver) shows in it, and the reply alice types and
// sends with Ctrl+Enter reaches bob's driver; bob's crowd text shows in
// alice's crowd window; alice renames the discussion "Release plan" in
// place (a click on its name, the new subject, Enter) and bob's driver hears
// the new subject; bob, its creator, removes her and her discussion window
// closes by itself without a question.

#include <QImage>
#include <QJsonArray>
#include <optional>

#include "GuiSession.h"

namespace e2e {
namespace {

constexpr qint64 kAliceId = 5000000101;
constexpr qint64 kBobId = 5000000102;
constexpr qint64 kLunchClubId = 600;
constexpr qint64 kReleasePlanId = 700;
constexpr int kGroupTypeCrowd = 3;
constexpr int kGroupTypeDiscussion = 5;
const QString kChatForm = QStringLiteral("TIMPrivateChatForm");
const QString kWelcome = QStringLiteral("Welcome to the Palvo demo! \u6b22\u8fce!");

class ChatWindows : public GuiSession {
 protected:
  // The group channels carry the crowd's and the discussion's notices between the clients.
  std::vector<std::string> ServerRoles() const override {
    std::vector<std::string> roles = GuiSession::ServerRoles();
    roles.emplace_back("group");
    return roles;
  }

  // The texts of a chat window's receive area (both presentations publish them).
  static QStringList ViewRows(const QJsonObject& window) {
    QStringList rows = ListRows(window, QStringLiteral("ChatRecvRichView"));
    rows << ListRows(window, QStringLiteral("ChatRecvBalloonView"));
    return rows;
  }
  static QString Label(const QJsonObject& window, const QString& name) {
    return window[QStringLiteral("labels")].toObject()[name].toString();
  }

  // From the friends tab: the first group opened, a double click on bob;
  // his window shows his offline welcome and his name.
  void OpenBobsWindow(QJsonObject& probe, standin::ChildProcess& palvo) {
    const auto groupsListed = [](const QJsonObject& p) {
      return MainListRows(p, QStringLiteral("lbFriends")).size() == 3;
    };
    probe = WaitProbe(groupsListed);
    ASSERT_TRUE(groupsListed(probe)) << Text(probe);
    const QJsonObject main = Window(probe, QStringLiteral("TIMMainForm"));
    const QJsonArray list = main[QStringLiteral("rects")][QStringLiteral("lbFriends")].toArray();
    ASSERT_EQ(list.size(), 4) << Text(main);
    const std::string mainWindow = XWindowOf(main, palvo.Pid());
    ASSERT_TRUE(ActivateWindow(mainWindow, QStringLiteral("TIMMainForm"))) << Text(probe);
    // The first group's row expands it; bob is the row below.
    ASSERT_TRUE(m_x.Click(mainWindow, list[0].toInt() + 60, list[1].toInt() + 15));
    const auto bobListed = [](const QJsonObject& p) {
      const QStringList rows = MainListRows(p, QStringLiteral("lbFriends"));
      return rows.size() == 4 && rows[1].startsWith(QStringLiteral("Bobby"));
    };
    probe = WaitProbe(bobListed);
    ASSERT_TRUE(bobListed(probe)) << Text(probe);
    // Near the top of his row, which grows when selected: on his name.
    ASSERT_TRUE(DoubleClickRow(probe, QStringLiteral("lbFriends"), palvo.Pid(), 30 + 8));

    const auto welcomeShown = [](const QJsonObject& p) {
      const QJsonObject chat = ChatWindow(p, kBobId);
      return !chat.isEmpty() && ViewRows(chat).join(QLatin1Char('\n')).contains(kWelcome) &&
             Label(chat, QStringLiteral("lblNickname")).startsWith(QStringLiteral("Bobby"));
    };
    probe = WaitProbe(welcomeShown);
    ASSERT_TRUE(welcomeShown(probe)) << Text(probe);
  }

  // bob's driver logged in, his groups reported.
  void LogInBob(DriverProcess& bob) {
    ASSERT_TRUE(bob.Started()) << bob.Transcript();
    bob.Command("ImSetServerAddressAndPort 127.0.0.1 " + std::to_string(m_server->Port("signalling")));
    bob.Command("ImLogin bob bob-pw 1 1 ui-bob false");
    ASSERT_TRUE(bob.WaitPrefix("cb Group.OnGroupReportAllEnd 20006")) << bob.Transcript();
  }

  // Double-clicks a list of the main window at a height inside it, on a row's text.
  bool DoubleClickRow(const QJsonObject& probe, const QString& list, pid_t pid, int rowTop) const {
    const QJsonObject main = Window(probe, QStringLiteral("TIMMainForm"));
    const QJsonArray rect = main[QStringLiteral("rects")][list].toArray();
    const std::string window = XWindowOf(main, pid);
    if (rect.size() != 4 || window.empty()) return false;
    if (!ActivateWindow(window, QStringLiteral("TIMMainForm"))) return false;
    return m_x.Xdotool({"mousemove", "--sync", "--window", window, std::to_string(rect[0].toInt() + 80),
                        std::to_string(rect[1].toInt() + rowTop)}) &&
           m_x.Xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
  }
};

TEST_F(ChatWindows, DoubleClickOnBobShowsHisWelcomeAndEscapeCloses) {
  QJsonObject probe;
  standin::ChildProcess& palvo = StartAlice(probe);
  ASSERT_TRUE(MainWindowShown(probe)) << Text(probe);
  ASSERT_NO_FATAL_FAILURE(OpenBobsWindow(probe, palvo));
  const QJsonObject chat = ChatWindow(probe, kBobId);
  const std::string chatWindow = XWindowOf(chat, palvo.Pid());
  ASSERT_FALSE(chatWindow.empty()) << Text(chat);
  EXPECT_TRUE(Screenshot(chatWindow, "PrivateChat-Bob"));

  ASSERT_TRUE(ActivateWindow(chatWindow, kChatForm)) << Text(probe);
  ASSERT_TRUE(m_x.Key({"Escape"}));
  const auto closed = [](const QJsonObject& p) { return ChatWindow(p, kBobId).isEmpty(); };
  probe = WaitProbe(closed);
  EXPECT_TRUE(closed(probe)) << Text(probe);
  EXPECT_EQ(Terminate(palvo), 0);
}

TEST_F(ChatWindows, BobsTextShowsInAlicesWindowAndHerReplyReachesHim) {
  DriverProcess bob("bob");
  ASSERT_NO_FATAL_FAILURE(LogInBob(bob));

  QJsonObject probe;
  standin::ChildProcess& palvo = StartAlice(probe);
  ASSERT_TRUE(MainWindowShown(probe)) << Text(probe);
  ASSERT_NO_FATAL_FAILURE(OpenBobsWindow(probe, palvo));

  // A plain text from bob's driver shows as a text in her open window.
  const QString hello = QStringLiteral("Are we still going to the lake?");
  bob.Command("ChatSendTextMessage 0 0 " + std::to_string(kAliceId) + " bob-1 \"" + hello.toStdString() +
              "\"");
  const auto helloShown = [&hello](const QJsonObject& p) {
    return ViewRows(ChatWindow(p, kBobId)).join(QLatin1Char('\n')).contains(hello);
  };
  probe = WaitProbe(helloShown);
  ASSERT_TRUE(helloShown(probe)) << Text(probe) << bob.Transcript();

  // Her reply, typed and sent by the send key (Ctrl+Enter by default).
  const std::string chatWindow = XWindowOf(ChatWindow(probe, kBobId), palvo.Pid());
  ASSERT_TRUE(ActivateWindow(chatWindow, kChatForm)) << Text(probe);
  const std::string reply = "Yes, at six";
  ASSERT_TRUE(m_x.Type(reply));
  ASSERT_TRUE(m_x.Key({"ctrl+Return"}));
  const auto got = bob.WaitLine([&reply](const std::string& line) {
    return line.rfind("cb Chat.OnChatRecvTextMessage 20601 ", 0) == 0 &&
           line.find(reply) != std::string::npos;
  });
  ASSERT_TRUE(got.has_value()) << bob.Transcript();
  const auto replyShown = [&reply](const QJsonObject& p) {
    return ViewRows(ChatWindow(p, kBobId)).join(QLatin1Char('\n')).contains(QString::fromStdString(reply));
  };
  probe = WaitProbe(replyShown);
  EXPECT_TRUE(replyShown(probe)) << Text(probe);
  EXPECT_TRUE(Screenshot(chatWindow, "PrivateChat-Bob-Messages"));
  bob.Quit();
  EXPECT_EQ(Terminate(palvo), 0);
}

TEST_F(ChatWindows, TheDemoCrowdListsItsFourMembersWithBobOnline) {
  DriverProcess bob("bob");
  ASSERT_TRUE(bob.Started()) << bob.Transcript();
  bob.Command("ImSetServerAddressAndPort 127.0.0.1 " + std::to_string(m_server->Port("signalling")));
  bob.Command("ImLogin bob bob-pw 1 1 ui-bob false");

  QJsonObject probe;
  standin::ChildProcess& palvo = StartAlice(probe);
  ASSERT_TRUE(MainWindowShown(probe)) << Text(probe);
  ASSERT_TRUE(ClickChild(Window(probe, QStringLiteral("TIMMainForm")),
                         QStringLiteral("btnCrowdDiscussionTab"), palvo.Pid()));
  const auto crowdListed = [](const QJsonObject& p) {
    return MainListRows(p, QStringLiteral("IMCrowdListBox")).size() == 1;
  };
  probe = WaitProbe(crowdListed);
  ASSERT_TRUE(crowdListed(probe)) << Text(probe);
  ASSERT_TRUE(DoubleClickRow(probe, QStringLiteral("IMCrowdListBox"), palvo.Pid(), 15));

  // The title counts the online members: alice and bob of four.
  const auto membersShown = [](const QJsonObject& p) {
    const QJsonObject chat = ChatWindow(p, 0, kGroupTypeCrowd, kLunchClubId);
    return ListRows(chat, QStringLiteral("lbMembers")).size() == 4 &&
           Label(chat, QStringLiteral("lblCaption")).endsWith(QStringLiteral("(2 / 4)"));
  };
  probe = WaitProbe(membersShown);
  ASSERT_TRUE(membersShown(probe)) << Text(probe);

  // bob's crowd text shows in her crowd window.
  const QString text = QStringLiteral("Noodles at noon?");
  bob.Command("ChatSendTextMessage 3 " + std::to_string(kLunchClubId) + " 0 bob-crowd-1 \"" +
              text.toStdString() + "\"");
  const auto textShown = [&text](const QJsonObject& p) {
    return ViewRows(ChatWindow(p, 0, kGroupTypeCrowd, kLunchClubId)).join(QLatin1Char('\n')).contains(text);
  };
  probe = WaitProbe(textShown);
  ASSERT_TRUE(textShown(probe)) << Text(probe) << bob.Transcript();
  const QJsonObject chat = ChatWindow(probe, 0, kGroupTypeCrowd, kLunchClubId);
  EXPECT_TRUE(Screenshot(XWindowOf(chat, palvo.Pid()), "PrivateChat-LunchClub"));
  bob.Quit();
  EXPECT_EQ(Terminate(palvo), 0);
}

// Pictures between the real program and bob's driver through the file relay
// and an nginx on its store: bob's picture replaces the waiting picture in
// alice's open window once it is downloaded; her reply reaches him and its
// receipt leaves no error mark.
class ChatPictures : public ChatWindows {
 protected:
  std::vector<std::string> ServerRoles() const override {
    std::vector<std::string> roles = ChatWindows::ServerRoles();
    roles.emplace_back("file");
    return roles;
  }
  static QStringList Property(const QJsonObject& window, const QString& name) {
    QStringList values;
    for (const QJsonValue& value : window[QStringLiteral("properties")][name].toArray())
      values << value.toString();
    return values;
  }
};

TEST_F(ChatPictures, BobsPictureReplacesTheWaitingOneAndAlicesReplyLeavesNoMark) {
  if (!standin::NginxProcess::Available()) GTEST_SKIP() << "nginx is not installed";
  ASSERT_TRUE(ServeFileStore());
  DriverProcess bob("bob");
  ASSERT_NO_FATAL_FAILURE(LogInBob(bob));
  QJsonObject probe;
  standin::ChildProcess& palvo = StartAlice(probe);
  ASSERT_TRUE(MainWindowShown(probe)) << Text(probe);
  ASSERT_NO_FATAL_FAILURE(OpenBobsWindow(probe, palvo));

  // A message with a text and a 64 x 48 picture, then the picture's file.
  const std::string guid = "5F2C0C1E-7A3B-4C2D-9E1F-0A1B2C3D4E5F";
  const std::filesystem::path photo = DataFolder().parent_path() / "photo.png";
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  ASSERT_TRUE(image.save(QString::fromStdString(photo.string())));
  const std::string xml =
      "<TChatData IsAutoReply='False' MessageID='bob-photo-1'><FontList><TChatFont Color='0' Name='Sans' "
      "Size='9' Style=''/></FontList><ItemList><TTextChatItem NewLine='True' FontIndex='0' Text='the lake'/>"
      "<TPictureChatItem NewLine='True' AutoResize='True' FileExt='.png' GUID='" +
      guid + "' Height='48' ShowHint='True' Width='64'/></ItemList></TChatData>";
  bob.Command("ChatSendTextMessage 0 0 " + std::to_string(kAliceId) + " bob-photo-1 \"" + xml + "\"");
  bob.Command("ChatSendBinaryMessage 0 0 " + std::to_string(kAliceId) + " 2 " + guid + " \"" +
              photo.string() + "\"");
  const QString arrived = QString::fromStdString(guid) + QStringLiteral(" 64x48");
  const auto pictureShown = [&](const QJsonObject& p) {
    return Property(ChatWindow(p, kBobId), QStringLiteral("Pictures")) == QStringList{arrived};
  };
  probe = WaitProbe(pictureShown);
  ASSERT_TRUE(pictureShown(probe)) << Text(ChatWindow(probe, kBobId)) << bob.Transcript();
  const std::string chatWindow = XWindowOf(ChatWindow(probe, kBobId), palvo.Pid());
  EXPECT_TRUE(Screenshot(chatWindow, "PrivateChat-Bob-Picture"));

  // Her reply; bob's client has it, and the receipt marks nothing.
  ASSERT_TRUE(ActivateWindow(chatWindow, kChatForm)) << Text(probe);
  const std::string reply = "Lovely view";
  ASSERT_TRUE(m_x.Type(reply));
  ASSERT_TRUE(m_x.Key({"ctrl+Return"}));
  const auto got = bob.WaitLine([&reply](const std::string& line) {
    return line.rfind("cb Chat.OnChatRecvTextMessage 20601 ", 0) == 0 &&
           line.find(reply) != std::string::npos;
  });
  ASSERT_TRUE(got.has_value()) << bob.Transcript();
  // The receipt comes back on alice's connection before a few more probe writes.
  const qint64 sequence = Probe()[QStringLiteral("sequence")].toInteger();
  probe = WaitProbe(
      [&](const QJsonObject& p) { return p[QStringLiteral("sequence")].toInteger() >= sequence + 4; });
  EXPECT_TRUE(Property(ChatWindow(probe, kBobId), QStringLiteral("MarkedMessages")).isEmpty())
      << Text(ChatWindow(probe, kBobId));
  bob.Quit();
  EXPECT_EQ(Terminate(palvo), 0);
}

// The snapshot hot key (Ctrl+Alt+A, the default) over alice's chat window
// with bob: a drag with the pointer takes that rectangle of the screen into
// her editor, the send key sends it, and the picture bob's client downloads
// has the rectangle's size.
TEST_F(ChatPictures, ASnapshotByTheHotKeyReachesBobAtTheDraggedSize) {
  if (!standin::NginxProcess::Available()) GTEST_SKIP() << "nginx is not installed";
  ASSERT_TRUE(ServeFileStore());
  DriverProcess bob("bob");
  ASSERT_NO_FATAL_FAILURE(LogInBob(bob));
  QJsonObject probe;
  standin::ChildProcess& palvo = StartAlice(probe);
  ASSERT_TRUE(MainWindowShown(probe)) << Text(probe);
  ASSERT_NO_FATAL_FAILURE(OpenBobsWindow(probe, palvo));
  const std::string chatWindow = XWindowOf(ChatWindow(probe, kBobId), palvo.Pid());
  ASSERT_TRUE(ActivateWindow(chatWindow, kChatForm)) << Text(probe);

  ASSERT_TRUE(m_x.Key({"ctrl+alt+a"}));
  const auto toolShown = [](const QJsonObject& p) {
    return !Window(p, QStringLiteral("TSnapshotForm")).isEmpty();
  };
  probe = WaitProbe(toolShown);
  ASSERT_TRUE(toolShown(probe)) << Text(probe);
  // A drag from (200, 150) to (360, 270) of the screen: 160 x 120. From
  // elsewhere first, so that the start is a motion the tool sees.
  ASSERT_TRUE(m_x.Xdotool({"mousemove", "--sync", "10", "10"}));
  ASSERT_TRUE(m_x.Xdotool({"mousemove", "--sync", "200", "150"}));
  ASSERT_TRUE(m_x.Xdotool({"mousedown", "1"}));
  for (int step = 1; step <= 4; ++step)
    ASSERT_TRUE(m_x.Xdotool(
        {"mousemove", "--sync", std::to_string(200 + 40 * step), std::to_string(150 + 30 * step)}));
  ASSERT_TRUE(m_x.Xdotool({"mouseup", "1"}));
  const auto toolGone = [](const QJsonObject& p) {
    return Window(p, QStringLiteral("TSnapshotForm")).isEmpty();
  };
  probe = WaitProbe(toolGone);
  ASSERT_TRUE(toolGone(probe)) << Text(probe);
  ASSERT_TRUE(ActivateWindow(chatWindow, kChatForm)) << Text(Probe());
  // The paste runs after the tool closed; the send key then sends it (a
  // key before the paste would find the editor empty and only prompt).
  const std::string prefix = "cb Chat.OnChatRecvBinaryMessage 20602 0 0 " + std::to_string(kAliceId) + " " +
                             std::to_string(kBobId) + " ";
  std::optional<std::string> got;
  for (int attempt = 0; attempt < 5 && !got; ++attempt) {
    ASSERT_TRUE(m_x.Key({"ctrl+Return"}));
    got = bob.WaitLine([&](const std::string& line) { return line.rfind(prefix, 0) == 0; },
                       std::chrono::seconds(10));
  }
  ASSERT_TRUE(got.has_value()) << bob.Transcript();
  const std::vector<std::string> fields = Fields(*got);
  ASSERT_EQ(fields.size(), 11u) << *got;
  EXPECT_EQ(fields[8], "2") << *got;  // a picture
  std::string size;
  EXPECT_EQ(m_x.Output({"identify", "-format", "%wx%h", fields[10]}, &size), 0) << fields[10];
  EXPECT_EQ(size, "160x120") << fields[10];
  bob.Quit();
  EXPECT_EQ(Terminate(palvo), 0);
}

// The discussion "Release plan": renamed in place by alice (bob hears the new
// subject), then bob, its creator, removes her: her window closes by itself.
TEST_F(ChatWindows, DiscussionRenamedInPlaceThenItsCreatorRemovesAlice) {
  DriverProcess bob("bob");
  ASSERT_NO_FATAL_FAILURE(LogInBob(bob));

  QJsonObject probe;
  standin::ChildProcess& palvo = StartAlice(probe);
  ASSERT_TRUE(MainWindowShown(probe)) << Text(probe);
  ASSERT_TRUE(ClickChild(Window(probe, QStringLiteral("TIMMainForm")),
                         QStringLiteral("btnCrowdDiscussionTab"), palvo.Pid()));
  probe = WaitProbe([](const QJsonObject& p) {
    return HasChild(Window(p, QStringLiteral("TIMMainForm")), QStringLiteral("btnMyDiscussion"));
  });
  ASSERT_TRUE(ClickChild(Window(probe, QStringLiteral("TIMMainForm")), QStringLiteral("btnMyDiscussion"),
                         palvo.Pid()));
  const auto discussionListed = [](const QJsonObject& p) {
    return MainListRows(p, QStringLiteral("IMDiscussionListBox")) ==
           QStringList{QStringLiteral("Release plan")};
  };
  probe = WaitProbe(discussionListed);
  ASSERT_TRUE(discussionListed(probe)) << Text(probe);
  ASSERT_TRUE(DoubleClickRow(probe, QStringLiteral("IMDiscussionListBox"), palvo.Pid(), 15));
  const auto opened = [](const QJsonObject& p) {
    return Label(ChatWindow(p, 0, kGroupTypeDiscussion, kReleasePlanId), QStringLiteral("lblNickname")) ==
           QStringLiteral("Release plan");
  };
  probe = WaitProbe(opened);
  ASSERT_TRUE(opened(probe)) << Text(probe);

  // A click on the name opens the box over it with the name selected: typing replaces it.
  QJsonObject chat = ChatWindow(probe, 0, kGroupTypeDiscussion, kReleasePlanId);
  const std::string chatWindow = XWindowOf(chat, palvo.Pid());
  ASSERT_TRUE(ActivateWindow(chatWindow, kChatForm)) << Text(probe);
  ASSERT_TRUE(ClickChild(chat, QStringLiteral("lblNickname"), palvo.Pid()));
  const auto editing = [](const QJsonObject& p) {
    return HasChild(ChatWindow(p, 0, kGroupTypeDiscussion, kReleasePlanId), QStringLiteral("edtName"));
  };
  probe = WaitProbe(editing);
  ASSERT_TRUE(editing(probe)) << Text(probe);
  ASSERT_TRUE(m_x.Type("Launch plan"));
  ASSERT_TRUE(m_x.Key({"Return"}));
  const auto renamed = [](const QJsonObject& p) {
    const QJsonObject window = ChatWindow(p, 0, kGroupTypeDiscussion, kReleasePlanId);
    return Label(window, QStringLiteral("lblNickname")) == QStringLiteral("Launch plan") &&
           !HasChild(window, QStringLiteral("edtName"));
  };
  probe = WaitProbe(renamed);
  EXPECT_TRUE(renamed(probe)) << Text(probe);

  const auto heard = bob.WaitLine([](const std::string& line) {
    return line.rfind("cb Group.OnGroupBaseInfoReport 21008 5 700 ", 0) == 0 &&
           line.find("Launch plan") != std::string::npos;
  });
  EXPECT_TRUE(heard.has_value()) << bob.Transcript();
  // Removed by the creator: the window goes without a question.
  bob.Command("GroupKickUser 5 " + std::to_string(kReleasePlanId) + " " + std::to_string(kAliceId));
  const auto closed = [](const QJsonObject& p) {
    return ChatWindow(p, 0, kGroupTypeDiscussion, kReleasePlanId).isEmpty();
  };
  probe = WaitProbe(closed);
  EXPECT_TRUE(closed(probe)) << Text(probe) << bob.Transcript();
  for (const QJsonValue& window : probe[QStringLiteral("windows")].toArray())
    EXPECT_NE(window[QStringLiteral("class")].toString(), QStringLiteral("QMessageBox")) << Text(probe);
  bob.Quit();
  EXPECT_EQ(Terminate(palvo), 0);
}

}  // namespace
}  // namespace e2e
