// The chat window: the four kinds with their address, side frame, tab,
// header and size; the history it opens with; the hit test; placement on
// two monitors; the action rules; tabs of a test frame; closing; the
// prompt bar on the test clock; the openers.

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include "ChatTest.h"
#include "ChatViewMessages.h"
#include "OffscreenScreens.h"
#include "quarv/ChatMsgs.h"
#include "quarv/ChatRecvBalloonView.h"
#include "quarv/ChatRecvRichView.h"
#include "quarv/ChatRecvView.h"
#include "quarv/ChatWindows.h"
#include "quarv/Crowd.h"
#include "quarv/Discussion.h"
#include "quarv/FormOpeners.h"
#include "quarv/HistoriesTable.h"
#include "quarv/IMChatUserInfoFram.h"
#include "quarv/IMChatUserListFram.h"
#include "quarv/IMPrivateChatFrm.h"
#include "quarv/IconButton.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PubGroup.h"
#include "quarv/UIQMsgs.h"
#include "quarv/UserDB.h"
#include "quarv/UserDBClasses.h"

namespace quarv::chattest {
namespace {

// The tests look at the chat window from outside: an object is registered in the app's lists,
// CreateForm makes its window, and widgets, properties and logged calls are read back. The fixture
// makes Bob and Carol and turns three openers into loggers, while the New helpers add a crowd,
// discussion or department on demand. TTestChatFrame plays a call or file frame whose public
// fields decide its answers and whose log belongs to the test. The hit test, the fitted left edge
// and the action rules are static functions fed with plain values. Queued events and deferred
// deletes are run by hand between steps.
constexpr int64_t kChatGroupId = 9101;

// A side frame that records what the window asks of it.
class TTestChatFrame : public TBaseIMChatFrame {
 public:
  // The log is held by reference, so several frames can write into one list in the order they are
  // asked. The list must be alive whenever a frame is asked to close or told that the peer went
  // offline.
  TTestChatFrame(QWidget* owner, QStringList& log, const QString& name)
      : TBaseIMChatFrame(owner, nullptr), m_name(name), m_log(log) {}
  bool IsBusy() const override { return Busy; }
  bool CloseFrame(bool silent, bool byUser, TIMChatCloseReason reason) override {
    // The two flags print as 0 or 1 and the reason by its enum name, so a close by the user's hand
    // reads "first close 0 1 csrOther". The line is written before the answer is given, so a
    // refused close is logged too.
    m_log << QStringLiteral("%1 close %2 %3 %4")
                 .arg(m_name)
                 .arg(silent)
                 .arg(byUser)
                 .arg(QuarvEnumInfo(reason).Name(reason));
    return Answer;
  }
  int GetPreferredWidth() const override { return Width; }
  void PeerWentOffline() override { m_log << m_name + QStringLiteral(" offline"); }
  // A busy frame stops an unforced close before CloseFrame is called, so the log gains no line.
  // That is how the tests tell busy from refusing.
  bool Busy = false;
  bool Answer = true;
  // The width the side panel is asked to give this frame; a test that changes it calls
  // ArrangeSidePanel afterwards to make it count.
  int Width = 180;

 private:
  QString m_name;
  QStringList& m_log;
};

class IMPrivateChatFormTest : public ChatTest {
 protected:
  void SetUp() override {
    ChatTest::SetUp();
    m_bob = NewUser(kBobId, QStringLiteral("Bob"));
    m_bob->BaseInfo().Sign = QStringLiteral("Out fishing");
    m_carol = NewUser(kCarolId, QStringLiteral("Carol"));
    auto& openers = FormOpenersIn(*m_services);
    // These three openers write to calls instead of opening a window, so a test can read which one
    // a click reached and for whom, as in "add Bob".
    openers.ShowUserInfo = [this](TUser* user) {
      calls << QStringLiteral("info ") + user->BaseInfo().Nickname;
    };
    openers.ShowCrowdInfo = [this](TCrowd* crowd, TCrowdInfoPage) {
      calls << QStringLiteral("crowd ") + crowd->CrowdName;
    };
    openers.ShowAddFriend = [this](TUser* user) {
      calls << QStringLiteral("add ") + user->BaseInfo().Nickname;
    };
    RegisterChatWindows(*m_services);
  }

  void TearDown() override {
    // Tests may leave their windows open, hidden ones included, since this collects them from the
    // top-level widgets. The QPointers guard against a form that goes away while another is being
    // deleted.
    QList<QPointer<TIMPrivateChatForm>> forms;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* form = qobject_cast<TIMPrivateChatForm*>(widget)) forms << form;
    for (const QPointer<TIMPrivateChatForm>& form : forms) delete form.data();
    ChatTest::TearDown();
  }

  template <class T>
  T* Register(std::unique_ptr<T> object, TBaseAllDataList& registry) {
    // The list takes a pointer to the base class, so the object is moved into one first. It is
    // then fetched back by the position Insert returns, and callers use that plain pointer without
    // deleting it.
    std::unique_ptr<TQuarvBase> base = std::move(object);
    return static_cast<T*>(registry.GetItem(registry.Insert(base)));
  }

  // The creator decides whether the crowd counts as mine. A test that needs two crowds in one run
  // must pass different ids, since the default would put the same id into the list twice.
  TCrowd* NewCrowd(int64_t creatorId, int64_t id = kChatGroupId) {
    auto object = std::make_unique<TCrowd>();
    object->SetCrowdID(id);
    TCrowd* crowd = Register(std::move(object), m_app->AllCrowds());
    crowd->CrowdName = QStringLiteral("Anglers");
    crowd->Summary = QStringLiteral("Lakes and rivers");
    crowd->CreateUserID = creatorId;
    for (TUser* user : {m_bob, m_app->Me()}) crowd->RefUserList().Add(user);
    m_app->MyCrowds().Add(crowd);
    return crowd;
  }

  TDiscussion* NewDiscussion() {
    auto object = std::make_unique<TDiscussion>();
    object->SetDiscussionID(kChatGroupId);
    TDiscussion* discussion = Register(std::move(object), m_app->AllDiscussions());
    discussion->Subject = QStringLiteral("Boat trip");
    for (TUser* user : {m_bob, m_carol, m_app->Me()}) discussion->RefUserList().Add(user);
    m_app->MyDiscussions().Add(discussion);
    return discussion;
  }

  TPubGroup* NewDepartment() {
    auto object = std::make_unique<TPubGroup>();
    // Crowd, discussion and department share the number 9101 by default, each in its own list, so
    // the kind has to be told from the object and not from the id.
    object->ID = kChatGroupId;
    TPubGroup* group = Register(std::move(object), m_app->AllPubGroups());
    group->Name = QStringLiteral("Sales");
    group->RefUserList().Add(m_bob);
    group->RefUserList().Add(m_app->Me());
    m_app->MyPubGroups().Add(group);
    return group;
  }

  TIMPrivateChatForm* NewForm(TDrawObject* object) {
    auto* form = CreateForm<TIMPrivateChatForm>(object);
    return form;
  }

  TIMPrivateChatForm* ShownForm(TDrawObject* object) {
    TIMPrivateChatForm* form = NewForm(object);
    form->show();
    QCoreApplication::processEvents();
    return form;
  }

  void StoreHistory(TGroupType groupType, int64_t remoteUserId, int64_t groupId, const QStringList& texts) {
    TUserDB* db = WindowCtx().MyUserDB();
    ASSERT_NE(db, nullptr);
    // The dates start 1000 before kNow and rise by one for each text, so the order of the texts is
    // also their order in time.
    int64_t date = kNow - 1000;
    for (const QString& text : texts) {
      auto data = TextMessage(text);
      // The sender passed here is Bob whatever the conversation, which is why the rows read "Bob:
      // two" and so on.
      db->HistoriesTable().Insert(groupType, *data, ++date, 0, kMyId, kBobId, remoteUserId, groupId);
    }
    // Flushed before returning, so a window opened right afterwards can load these rows.
    db->Flush();
  }

  static QStringList Rows(TIMPrivateChatForm* form) { return form->RecvView()->RichView()->RowTexts(); }

  TUser* m_bob = nullptr;
  TUser* m_carol = nullptr;
  QStringList calls;
};

// The kinds: each window's address, permanent frame, tab, header, size,
// and the first width once only its permanent frame is left.
TEST_F(IMPrivateChatFormTest, KindsGiveAddressFrameTabHeaderAndSize) {
  // One row for each kind of window. The object comes from a function because it has to be made
  // inside the fixture, and it is made only when its row is reached.
  struct Case {
    QString kind;
    std::function<TDrawObject*()> make;
    int groupType;
    // The address uses one of the two ids: a user's window has ToUserID and group id 0, a group's
    // window has the group id and user id 0.
    int64_t groupId;
    int64_t toUserId;
    bool userInfo;
    QStringList tabs;
    QString name;
    QString second;
    // The width on first showing. It differs from the fitted width below: a user's window opens at
    // 543 and comes back from maximising at 383 + 143 + 1 + 4 = 531, a group's goes from 602 to
    // 588.
    int width;
    int fittedWidth;
  };
  const std::vector<Case> cases = {
      {QStringLiteral("user"),
       [this] { return static_cast<TDrawObject*>(m_bob); },
       gtNone,
       0,
       kBobId,
       true,
       {},
       QStringLiteral("Bob"),
       QStringLiteral("Out fishing"),
       543,
       383 + 143 + 1 + 4},
      {QStringLiteral("department"),
       [this] { return static_cast<TDrawObject*>(NewDepartment()); },
       gtPubGroup,
       kChatGroupId,
       0,
       false,
       {},
       QStringLiteral("Sales"),
       QString(),
       602,
       588},
      {QStringLiteral("crowd"),
       [this] { return static_cast<TDrawObject*>(NewCrowd(kBobId)); },
       gtCrowd,
       kChatGroupId,
       0,
       false,
       {QStringLiteral("群信息")},
       QStringLiteral("Anglers"),
       QStringLiteral("Lakes and rivers"),
       602,
       588},
      {QStringLiteral("discussion"),
       [this] { return static_cast<TDrawObject*>(NewDiscussion()); },
       gtDiscussion,
       kChatGroupId,
       0,
       false,
       {},
       QStringLiteral("Boat trip"),
       QString(),
       602,
       588},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind.toStdString());
    TDrawObject* object = c.make();
    TIMPrivateChatForm* form = NewForm(object);
    EXPECT_EQ(form->property("GroupType").toInt(), c.groupType);
    EXPECT_EQ(form->property("GroupID").toLongLong(), c.groupId);
    EXPECT_EQ(form->property("ToUserID").toLongLong(), c.toUserId);
    EXPECT_EQ(form->UserInfoFrame() != nullptr, c.userInfo);
    EXPECT_EQ(form->UserListFrame() != nullptr, !c.userInfo);
    QStringList tabs;
    for (TIconButton* tab : form->Tabs()) {
      tabs << tab->text();
      // Mode 0 marks a permanent tab; the closable tabs in TabsOfSideFrames have mode 1.
      EXPECT_EQ(tab->CloseButtonMode(), 0);
    }
    EXPECT_EQ(tabs, c.tabs);
    // The form has not been shown yet, so isVisible would be false for any tab bar; isVisibleTo
    // tells whether it would appear with the form.
    EXPECT_EQ(form->pnlTabs->isVisibleTo(form), !c.tabs.isEmpty());
    form->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(form->lblNickname->text(), c.name);
    EXPECT_EQ(form->lblSign->text(), c.second);
    EXPECT_EQ(form->windowTitle(), c.name);
    EXPECT_EQ(form->width(), c.width);
    EXPECT_EQ(form->height(), TIMPrivateChatForm::kFormHeight);
    // Maximised and restored again: the restoring is what fits the width to the side panel.
    form->ToggleMaximize();
    form->ToggleMaximize();
    EXPECT_EQ(form->width(), c.fittedWidth);
    EXPECT_EQ(TPalvoFormfn::FindPrivateChatForm(object), form);
    // Deleted within the loop, so no window of an earlier row is open when the next kind is made.
    delete form;
  }
}

// The newest three rows of the conversation, oldest first, then the notice;
// an empty conversation shows nothing; a department's talk is never stored.
TEST_F(IMPrivateChatFormTest, OpensWithTheNewestThreeHistoryRows) {
  // Four rows are stored, one more than the window loads, so "one" has to be left out.
  StoreHistory(
      gtNone, kBobId, 0,
      {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"), QStringLiteral("four")});
  TIMPrivateChatForm* form = NewForm(m_bob);
  EXPECT_EQ(Rows(form), QStringList({QStringLiteral("Bob: two"), QStringLiteral("Bob: three"),
                                     QStringLiteral("Bob: four")}));
  // The rich view's rows above are exactly the three messages; the notice is looked up as the last
  // row of the balloon view.
  EXPECT_EQ(form->RecvView()->BalloonView()->RowTexts().last(), QStringLiteral("以上是历史消息"));
  delete form;

  // Carol's window must stay empty although Bob's rows are in the same database, which shows that
  // history is picked by partner.
  for (TDrawObject* object :
       {static_cast<TDrawObject*>(m_carol), static_cast<TDrawObject*>(NewDepartment())}) {
    TIMPrivateChatForm* empty = NewForm(object);
    EXPECT_TRUE(empty->RecvView()->IsEmpty());
    delete empty;
  }
}

TEST_F(IMPrivateChatFormTest, HitTestAndCursors) {
  // Columns run from 0 to 542 and rows from 0 to 509, so 541 and 508 lie one pixel inside the last
  // ones.
  const QSize size(543, 510);
  struct Case {
    QPoint at;
    bool maximized;
    TChatHitArea area;
    Qt::CursorShape cursor;
  };
  // At x 100 row 30 is the last of the caption and row 31 the first of the client area. In a
  // corner the diagonal areas win over the plain edges. A maximised window has no resize borders:
  // the same corner and edge points count as client area.
  const std::vector<Case> cases = {
      {{2, 2}, false, TChatHitArea::TopLeft, Qt::SizeFDiagCursor},
      {{541, 30}, false, TChatHitArea::Right, Qt::SizeHorCursor},
      {{0, 300}, false, TChatHitArea::Left, Qt::SizeHorCursor},
      {{541, 509}, false, TChatHitArea::BottomRight, Qt::SizeFDiagCursor},
      {{541, 1}, false, TChatHitArea::TopRight, Qt::SizeBDiagCursor},
      {{1, 508}, false, TChatHitArea::BottomLeft, Qt::SizeBDiagCursor},
      {{100, 2}, false, TChatHitArea::Top, Qt::SizeVerCursor},
      {{100, 508}, false, TChatHitArea::Bottom, Qt::SizeVerCursor},
      {{100, 30}, false, TChatHitArea::Caption, Qt::ArrowCursor},
      {{100, 31}, false, TChatHitArea::Client, Qt::ArrowCursor},
      {{2, 2}, true, TChatHitArea::Client, Qt::ArrowCursor},
      {{541, 30}, true, TChatHitArea::Client, Qt::ArrowCursor},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y() << " maximized " << c.maximized);
    EXPECT_EQ(TIMPrivateChatForm::HitTest(size, c.at, c.maximized), c.area);
    // The cursor follows from the area alone, so caption and client both get the arrow.
    EXPECT_EQ(TIMPrivateChatForm::HitCursor(c.area), c.cursor);
  }
}

TEST_F(IMPrivateChatFormTest, FittedLeftKeepsTheWindowOnItsMonitor) {
  const QRect monitor(1000, 0, 800, 600);
  // The monitor covers 1000 to 1800. The window ends at 1100 + 600 = 1700 and may stay where it
  // is.
  EXPECT_EQ(TIMPrivateChatForm::FittedLeft(1100, 600, monitor), 1100);
  // 1500 + 600 = 2100 is past the edge, so the window moves left to 1800 - 600 = 1200.
  EXPECT_EQ(TIMPrivateChatForm::FittedLeft(1500, 600, monitor), 1200);
  // Fitting the right edge would give 1800 - 900 = 900, left of the monitor, so the left edge
  // takes precedence and the window overhangs on the right.
  EXPECT_EQ(TIMPrivateChatForm::FittedLeft(1500, 900, monitor), 1000);
}

// Run as a child on two offscreen monitors: the first window is centred on
// its monitor, the second opens 20 pixels right of and below it, and a
// window that grows past its monitor's right edge moves back inside.
TEST_F(IMPrivateChatFormTest, PlacementOnTwoMonitors) {
  // The test runs twice. The outer run lacks the variable and goes on to start this same test by
  // name in a child process with two monitors; the child finds the variable set, does the checks
  // and returns before it could start another child.
  if (qEnvironmentVariable("PALVO_CHAT_SCREENS") == QLatin1String("1")) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2);
    QScreen* right = screens.at(1);
    TIMPrivateChatForm* first = NewForm(m_bob);
    first->setScreen(right);
    // Put at the monitor's corner before showing, so a centred position afterwards can only come
    // from the showing itself.
    first->move(right->geometry().topLeft());
    first->show();
    QCoreApplication::processEvents();
    const QRect work = right->availableGeometry();
    EXPECT_EQ(first->geometry().center().x(), work.center().x()) << work.x() << " " << first->x();
    // One pixel of play, since a height difference that is odd cannot be halved evenly.
    EXPECT_LE(std::abs(first->geometry().center().y() - work.center().y()), 1);
    TIMPrivateChatForm* second = NewForm(m_carol);
    second->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(second->pos(), first->pos() + QPoint(20, 20));

    TTestChatFrame* wide = nullptr;
    QStringList log;
    // QRect's right() is the last column inside, one less than left plus width, hence the + 1: the
    // window now touches the right edge and any growth would push it over.
    first->move(work.right() - first->width() + 1, work.top());
    wide = new TTestChatFrame(first->pnlFrames, log, QStringLiteral("wide"));
    wide->Width = 300;
    // A frame is added first, then given its tab, and only then is the panel arranged for its
    // width.
    first->AddSideFrame(wide);
    first->ShowTab(QStringLiteral("Wide"), wide, true);
    first->ArrangeSidePanel(false);
    // Both sides are one past the last column. For the monitor at 1280 with width 1024 that is
    // 2304.
    EXPECT_EQ(first->x() + first->width(), right->geometry().x() + right->geometry().width());
    // Narrower than the window: it starts at the monitor's left edge.
    wide->Width = 900;
    first->ArrangeSidePanel(false);
    EXPECT_EQ(first->x(), right->geometry().x());
    return;
  }
  EXPECT_EQ(palvotest::RunOnOffscreenScreens(
                R"([{"name": "left", "x": 0, "y": 0, "width": 1280, "height": 800},
                    {"name": "right", "x": 1280, "y": 0, "width": 1024, "height": 768}])",
                QStringLiteral("PALVO_CHAT_SCREENS"),
                QStringLiteral("IMPrivateChatFormTest.PlacementOnTwoMonitors")),
            "");
}

TEST_F(IMPrivateChatFormTest, ActionRulesAsATable) {
  using S = TChatActionStates;
  // A row prepares the input and judges the resulting states. Fields it does not touch keep the
  // defaults of TChatActionInput.
  struct Case {
    QString name;
    std::function<void(TChatActionInput&)> set;
    std::function<bool(const S&)> check;
  };
  // The base of the user rows: all modules are present and the peer can do everything. The rows
  // below call it first and then change one or two facts, so a failure points at those.
  auto user = [](TChatActionInput& in) {
    in.Kind = gtNone;
    in.HasAudio = in.HasVideo = in.HasFileTrans = true;
    in.PeerUEType = 1;
    in.PeerVideoChat = in.PeerAudioChat = in.PeerSendFile = in.PeerWindowShake = true;
  };
  const std::vector<Case> cases = {
      {"user with everything", user,
       [](const S& s) {
         return s.BigVideoChat.Enabled && s.BigAudioChat.Enabled && s.BigAppShareChat.Enabled &&
                s.BigSendFile.Enabled && s.BigAddFriend.Visible && s.BigCreateDiscussion.Visible &&
                s.ToolDither.Enabled && s.CloseAfterSend.Visible && s.FileSendOfflineFile.Visible &&
                !s.BigCrowdSettings.Visible && !s.BigExitDiscussion.Visible;
       }},
      {"no video module",
       [&](TChatActionInput& in) {
         user(in);
         // A missing module of my own hides the buttons that need it, and application sharing goes
         // along with video while audio stays.
         in.HasVideo = false;
       },
       [](const S& s) {
         return !s.BigVideoChat.Visible && !s.BigAppShareChat.Visible && s.BigAudioChat.Visible;
       }},
      {"a phone peer",
       [&](TChatActionInput& in) {
         user(in);
         // A peer's limit mostly disables instead of hiding: application sharing and the window
         // shake stay visible but cannot be used. The offline file entry is the exception and
         // disappears.
         in.PeerUEType = 2;
         in.PeerWindowShake = false;
       },
       [](const S& s) {
         return s.BigAppShareChat.Visible && !s.BigAppShareChat.Enabled && !s.FileSendOfflineFile.Visible &&
                s.ToolDither.Visible && !s.ToolDither.Enabled;
       }},
      {"an audio call open",
       [&](TChatActionInput& in) {
         user(in);
         // While the call is open, none of the three call buttons can start another one, and the
         // close-after-send entry is hidden.
         in.AudioFrame = true;
       },
       [](const S& s) {
         return s.BigVideoChat.Visible && !s.BigVideoChat.Enabled && !s.BigAudioChat.Enabled &&
                !s.BigAppShareChat.Enabled && !s.CloseAfterSend.Visible;
       }},
      {"sharing or in a conference",
       [&](TChatActionInput& in) {
         user(in);
         // This blocks application sharing alone; a video call may still be started.
         in.InConf = true;
       },
       [](const S& s) { return !s.BigAppShareChat.Enabled && s.BigVideoChat.Enabled; }},
      {"a friend on another server",
       [&](TChatActionInput& in) {
         user(in);
         // Both facts are set together, so this row does not tell which of them hides which
         // button.
         in.PeerIsFriend = true;
         in.PeerInOtherServer = true;
       },
       [](const S& s) { return !s.BigAddFriend.Visible && !s.BigCreateDiscussion.Visible; }},
      {"remote assistance open",
       [&](TChatActionInput& in) {
         user(in);
         in.AppShareFrame = true;
       },
       [](const S& s) { return !s.BigCreateConf.Visible; }},
      {"no conference right",
       [&](TChatActionInput& in) {
         user(in);
         // The discussion and department rows expect the conference button without setting this
         // field, so it has to be true by default.
         in.CanConf = false;
       },
       [](const S& s) { return !s.BigCreateConf.Visible; }},
      {"my crowd",
       [](TChatActionInput& in) {
         in.Kind = gtCrowd;
         // The crowd rows do not call the user base. The creator gets the entries for changing,
         // managing and destroying the crowd in place of viewing and leaving it.
         in.CrowdCreatedByMe = true;
       },
       [](const S& s) {
         return s.BigCrowdShare.Enabled && s.BigCrowdSettings.Visible && s.BigInviteUsers.Visible &&
                s.CrowdModifyInfo.Visible && s.CrowdMemberMgr.Visible && s.CrowdDestroy.Visible &&
                !s.CrowdViewInfo.Visible && !s.CrowdLeave.Visible && !s.BigVideoChat.Visible &&
                !s.ToolDither.Visible;
       }},
      {"another's crowd, files open",
       [](TChatActionInput& in) {
         in.Kind = gtCrowd;
         // The open file frame disables its own button but leaves the menu alone, which here shows
         // the entries of an ordinary member.
         in.CrowdShareFrame = true;
       },
       [](const S& s) {
         return !s.BigCrowdShare.Enabled && !s.BigInviteUsers.Visible && s.CrowdViewInfo.Visible &&
                s.CrowdLeave.Visible && !s.CrowdDestroy.Visible;
       }},
      {"a discussion", [](TChatActionInput& in) { in.Kind = gtDiscussion; },
       [](const S& s) {
         return s.BigInviteUsers.Visible && s.BigExitDiscussion.Visible && !s.BigAddFriend.Visible &&
                !s.CloseAfterSend.Visible && s.BigCreateConf.Visible;
       }},
      {"a department", [](TChatActionInput& in) { in.Kind = gtPubGroup; },
       [](const S& s) {
         return !s.BigInviteUsers.Visible && !s.BigCrowdSettings.Visible && s.BigCreateConf.Visible;
       }},
  };
  for (const Case& c : cases) {
    // A fresh input for each row, so nothing carries over from the one before. The check is a
    // single boolean, and a failure prints the row's name without saying which of its conditions
    // broke.
    TChatActionInput in;
    c.set(in);
    EXPECT_TRUE(c.check(TIMPrivateChatForm::ActionStates(in))) << c.name.toStdString();
  }
}

// The large buttons stand left to right in their order, hidden ones left out.
TEST_F(IMPrivateChatFormTest, LargeButtonsInOrderAndTheCrowdMenuByCreator) {
  TIMPrivateChatForm* form = ShownForm(m_bob);
  QStringList shown;
  // The first button stands one pixel in from the left edge of the bar.
  int x = 1;
  // findChildren does not promise an order by position, so the names are gathered first and sorted
  // by x afterwards. Direct children only, so buttons nested deeper do not count.
  for (QToolButton* button : form->pnlBigToolBar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
    if (button->isHidden()) continue;
    shown << button->objectName();
  }
  std::sort(shown.begin(), shown.end(), [form](const QString& a, const QString& b) {
    return form->findChild<QToolButton*>(a)->x() < form->findChild<QToolButton*>(b)->x();
  });
  EXPECT_EQ(shown, QStringList({QStringLiteral("btnBigAddFriend"), QStringLiteral("btnBigCreateConf"),
                                QStringLiteral("btnBigCreateDiscussion")}));
  // Each button must begin exactly where the one before it ends: the second at 1 plus the first
  // one's width. A hidden button that still took up room would show here as a gap.
  for (const QString& name : shown) {
    auto* button = form->findChild<QToolButton*>(name);
    EXPECT_EQ(button->x(), x) << name.toStdString();
    x += button->width();
  }
  form->btnBigAddFriend->click();
  EXPECT_EQ(calls, QStringList{QStringLiteral("add Bob")});

  for (const int64_t creator : {kMyId, kBobId}) {
    // The creator's id is added to the group id so that the two crowds do not share one.
    TIMPrivateChatForm* crowdForm = NewForm(NewCrowd(creator, kChatGroupId + creator));
    EXPECT_EQ(crowdForm->acCrowdModifyInfo->isVisible(), creator == kMyId);
    EXPECT_EQ(crowdForm->acCrowdMemberMgr->isVisible(), creator == kMyId);
    EXPECT_EQ(crowdForm->acCrowdViewInfo->isVisible(), creator != kMyId);
    // The settings button is there for the creator and for others; just the menu's entries differ.
    EXPECT_FALSE(crowdForm->btnBigCrowdSettings->isHidden());
    delete crowdForm;
  }
}

// A closable tab: selecting, closing (refused keeps it), the last one
// hiding the tab bar, and the widths shared.
TEST_F(IMPrivateChatFormTest, TabsOfSideFrames) {
  TIMPrivateChatForm* form = ShownForm(m_bob);
  // Kept from before the extra frames are added, to compare with the width once they are gone.
  const int width = form->width();
  QStringList log;
  auto* first = new TTestChatFrame(form->pnlFrames, log, QStringLiteral("first"));
  auto* second = new TTestChatFrame(form->pnlFrames, log, QStringLiteral("second"));
  form->AddSideFrame(first);
  form->AddSideFrame(second);
  form->ShowTab(QStringLiteral("First"), first, true);
  form->ShowTab(QStringLiteral("Second"), second, true);
  // Lets the pending layout work run, so that the widths read below are the final ones.
  QCoreApplication::processEvents();
  ASSERT_EQ(form->Tabs().size(), 2);
  EXPECT_TRUE(form->pnlTabs->isVisible());
  // Two tabs share the bar evenly; after one is closed, the other takes the full width.
  EXPECT_EQ(form->Tabs().at(0)->width(), form->pnlTabs->width() / 2);
  EXPECT_FALSE(form->Tabs().at(0)->Down());
  EXPECT_TRUE(form->Tabs().at(1)->Down());
  // Showing a frame that already has a tab selects that tab instead of adding another; the count
  // of two is checked further down.
  form->ShowTab(QStringLiteral("First"), first, true);
  EXPECT_TRUE(form->Tabs().at(0)->Down());
  EXPECT_EQ(form->Tabs().at(0)->CloseButtonMode(), 1);

  // The signal is emitted directly, as the tab's close button would. A refusing frame is asked
  // once and keeps its tab.
  first->Answer = false;
  emit form->Tabs().at(0)->CloseButtonClick();
  EXPECT_EQ(form->Tabs().size(), 2);
  first->Answer = true;
  // Now it would agree but is busy, so it is not even asked.
  first->Busy = true;
  emit form->Tabs().at(0)->CloseButtonClick();
  EXPECT_EQ(form->Tabs().size(), 2);
  first->Busy = false;
  emit form->Tabs().at(0)->CloseButtonClick();
  // Three close clicks but two lines: the refused one and the final one. The busy click in between
  // left no trace.
  EXPECT_EQ(log, QStringList({QStringLiteral("first close 0 1 csrOther"),
                              QStringLiteral("first close 0 1 csrOther")}));
  ASSERT_EQ(form->Tabs().size(), 1);
  // Closing the selected tab selects the one that remains.
  EXPECT_TRUE(form->Tabs().at(0)->Down());
  EXPECT_EQ(form->Tabs().at(0)->width(), form->pnlTabs->width());
  emit form->Tabs().at(0)->CloseButtonClick();
  QCoreApplication::processEvents();
  EXPECT_TRUE(form->Tabs().isEmpty());
  EXPECT_FALSE(form->pnlTabs->isVisible());
  // The chat area keeps its width; the side panel is back to the user information.
  EXPECT_EQ(form->width(), width);
  EXPECT_EQ(form->pnlRightSide->width(), TBaseIMChatFrame::kDefaultPreferredWidth);
}

// Escape closes an empty window at once and asks with text; Shift+Escape
// does nothing; a busy or refusing frame keeps the window; a forced close
// asks nothing.
TEST_F(IMPrivateChatFormTest, ClosingByEscapeFramesAndForce) {
  // The window deletes itself when it closes, so it is watched through a QPointer that turns null
  // at that moment.
  QPointer<TIMPrivateChatForm> form = ShownForm(m_bob);
  QTest::keyClick(form->SendEditor(), Qt::Key_Escape, Qt::ShiftModifier);
  QCoreApplication::processEvents();
  ASSERT_TRUE(form);
  EXPECT_TRUE(form->isVisible());

  form->SendEditor()->AddTextLines(QStringLiteral("unsent"));
  // Logs the question and answers No through the return value, without pressing a button of the
  // box.
  m_services->RunDialog = [this](QDialog& dialog) {
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) boxes << box->text();
    return static_cast<int>(QMessageBox::No);
  };
  QTest::keyClick(form->SendEditor(), Qt::Key_Escape);
  QCoreApplication::processEvents();
  ASSERT_TRUE(form);
  EXPECT_EQ(boxes, QStringList{QStringLiteral("您按下ESC键，确认关闭聊天窗口吗？")});

  QStringList log;
  auto* frame = new TTestChatFrame(form->pnlFrames, log, QStringLiteral("call"));
  form->AddSideFrame(frame);
  form->ShowTab(QStringLiteral("Call"), frame, true);
  frame->Answer = false;
  // With the text gone, Escape asks no question and goes on to the frames, where the refusal keeps
  // the window.
  form->SendEditor()->ClearContent();
  QTest::keyClick(form->SendEditor(), Qt::Key_Escape);
  QCoreApplication::processEvents();
  ASSERT_TRUE(form);
  frame->Busy = true;
  PostWindowMessage(form, kWmClose);
  QCoreApplication::processEvents();
  ASSERT_TRUE(form);
  // One line for two attempts: Escape reached CloseFrame, while the close message stopped at the
  // busy frame.
  EXPECT_EQ(log, QStringList{QStringLiteral("call close 0 1 csrOther")});

  // The forced value goes into both parameters. The frame is still busy and still refusing at this
  // point, yet it is not asked, so the log stays at one line.
  PostWindowMessage(form, kWmClose, TIMPrivateChatForm::kForcedCloseParam,
                    TIMPrivateChatForm::kForcedCloseParam);
  QCoreApplication::processEvents();
  // The window goes through a deferred delete, which processEvents does not carry out at this
  // level. Without this call the QPointer would still be set.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(form);
  EXPECT_EQ(log.size(), 1);

  QPointer<TIMPrivateChatForm> empty = ShownForm(m_carol);
  QTest::keyClick(empty->SendEditor(), Qt::Key_Escape);
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(empty);
  // Still the single box from Bob's window, so closing the empty one asked nothing.
  EXPECT_EQ(boxes.size(), 1);
}

// The peer going offline reaches the session frames, silently; the user
// info frame keeps going, and another user's change reaches nobody.
TEST_F(IMPrivateChatFormTest, PeerGoingOfflineEndsTheSessions) {
  TIMPrivateChatForm* form = ShownForm(m_bob);
  QStringList log;
  auto* frame = new TTestChatFrame(form->pnlFrames, log, QStringLiteral("video"));
  // The frame gets no tab here: being added is enough to be told about the peer.
  form->AddSideFrame(frame);
  m_bob->IMUserInfo().SetStatus(usOnline);
  // The message carries the id and the kind of change but no status, so the new status must be set
  // on the user before this is called.
  auto changed = [](int64_t id) {
    TUIIMUserBaseInfoChangedMsg msg;
    msg.UserID = id;
    msg.InfoTypes = TUserBaseInfoTypeSet{ubiStatus};
    WindowCtx().Bus().Send(msg);
  };
  changed(kBobId);
  EXPECT_TRUE(log.isEmpty());
  m_bob->IMUserInfo().SetStatus(usOffline);
  // Bob is already offline when Carol's change is announced. A window that looked at its peer's
  // status without comparing the message's id would react too early, and the log would not be
  // empty.
  m_carol->IMUserInfo().SetStatus(usOffline);
  changed(kCarolId);
  EXPECT_TRUE(log.isEmpty());
  changed(kBobId);
  // The frame is told through PeerWentOffline and not through CloseFrame, which would have logged
  // a close line.
  EXPECT_EQ(log, QStringList{QStringLiteral("video offline")});
}

// The bar lies across the receive area; it hides at the first ten-second
// step that finds the pointer off it; the hide button hides it at once.
TEST_F(IMPrivateChatFormTest, PromptBarOnTheTestClock) {
  TIMPrivateChatForm* form = ShownForm(m_bob);
  form->ShowPrompt(QStringLiteral("Note"));
  EXPECT_TRUE(form->pnlPrompt->isVisible());
  EXPECT_EQ(form->pnlPrompt->width(), form->pnlRecv->width());
  EXPECT_EQ(form->lblPrompt->text(), QStringLiteral("Note"));
  // One millisecond short of the first ten-second step; the next millisecond reaches it and the
  // bar hides.
  m_clock.Advance(9999);
  EXPECT_TRUE(form->pnlPrompt->isVisible());
  m_clock.Advance(1);
  EXPECT_FALSE(form->pnlPrompt->isVisible());

  form->ShowPrompt(QStringLiteral("Again"));
  // The test has no real pointer, so entering and leaving are sent to the bar as events.
  QEvent enter(QEvent::Enter);
  QCoreApplication::sendEvent(form->pnlPrompt, &enter);
  // The steps at 10 and 20 seconds both find the pointer on the bar and leave it open.
  m_clock.Advance(25000);
  EXPECT_TRUE(form->pnlPrompt->isVisible());
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(form->pnlPrompt, &leave);
  // Leaving does not start a new wait. The pointer left at 25 seconds and the next step falls at
  // 30, so the bar is still open at 29.999 and closed one millisecond later.
  m_clock.Advance(4999);
  EXPECT_TRUE(form->pnlPrompt->isVisible());
  m_clock.Advance(1);
  EXPECT_FALSE(form->pnlPrompt->isVisible());

  form->ShowPrompt(QStringLiteral("Third"));
  form->btnHidePrompt->click();
  EXPECT_FALSE(form->pnlPrompt->isVisible());
}

// The name ends 8 pixels before the form buttons; the avatar opens the
// profile; another kind's click does what its kind does.
TEST_F(IMPrivateChatFormTest, HeaderNamesAndClicks) {
  // Far too long for the header, so the label has to be cut. It is set before the window is made.
  m_bob->BaseInfo().Nickname = QString(200, QLatin1Char('W'));
  TIMPrivateChatForm* form = ShownForm(m_bob);
  // The label and the button panel may have different parents, so both edges are turned into the
  // form's coordinates before they are compared.
  const int nameRight = form->lblNickname->mapTo(form, QPoint(form->lblNickname->width(), 0)).x();
  const int buttonsLeft = form->pnlFormBtns->mapTo(form, QPoint(0, 0)).x();
  EXPECT_LE(nameRight, buttonsLeft - TIMPrivateChatForm::kNameGap);
  // The full name stays readable in the tooltip when the label cannot hold it.
  EXPECT_EQ(form->lblNickname->toolTip(), m_bob->GetDisplayName());
  form->btnAvatar->click();
  TIMPrivateChatForm* crowdForm = ShownForm(NewCrowd(kBobId));
  crowdForm->btnAvatar->click();
  EXPECT_EQ(calls, QStringList({QStringLiteral("info ") + m_bob->BaseInfo().Nickname,
                                QStringLiteral("crowd Anglers")}));
  EXPECT_EQ(crowdForm->btnAvatar->width(), TIMPrivateChatForm::kGroupAvatarSize);
}

// The registered openers: one window per partner, found by its partner;
// the hand-over of an event to a window made hidden; IsChatForm.
TEST_F(IMPrivateChatFormTest, OpenersFindOneWindowPerPartner) {
  TCrowd* crowd = NewCrowd(kBobId);
  TPalvoFormfn::OpenPrivateChat(crowd);
  // The second call must find the window of the first; the count below would be two otherwise.
  TPalvoFormfn::OpenPrivateChat(crowd);
  int count = 0;
  QWidget* found = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (qobject_cast<TIMPrivateChatForm*>(widget)) {
      ++count;
      found = widget;
    }
  }
  EXPECT_EQ(count, 1);
  ASSERT_NE(found, nullptr);
  EXPECT_TRUE(found->isVisible());
  EXPECT_EQ(TPalvoFormfn::FindPrivateChatForm(crowd), found);
  const TFormOpeners& openers = FormOpenersIn(*m_services);
  EXPECT_TRUE(openers.IsChatForm(found));
  // A plain widget checks the other side: it is no chat form and has no chat object.
  QWidget other;
  EXPECT_FALSE(openers.IsChatForm(&other));
  EXPECT_EQ(openers.PrivateChatObject(found), static_cast<TDrawObject*>(crowd));
  EXPECT_EQ(openers.PrivateChatObject(&other), nullptr);

  // With false the window is made but not shown, and it can take events all the same.
  QWidget* hidden = TPalvoFormfn::CreatePrivateChatForm(m_carol, false);
  ASSERT_NE(hidden, nullptr);
  EXPECT_FALSE(hidden->isVisible());
  QStringList handed;
  // The handler is registered for one message class. The options message below goes the same way
  // into the window but must not reach this handler.
  qobject_cast<TIMPrivateChatForm*>(hidden)->SetEventHandler(
      TChatRecvTextMessageMsg::StaticClassInfo(), [&handed](TQMsg& event) { handed << event.ClassName(); });
  TChatRecvTextMessageMsg text;
  TUIIMSysOptionsChangedMsg options;
  openers.HandChatEvent(hidden, text);
  openers.HandChatEvent(hidden, options);
  EXPECT_EQ(handed, QStringList{QStringLiteral("TChatRecvTextMessageMsg")});
}

TEST_F(IMPrivateChatFormTest, EnglishHasEveryTextOfTheWindow) {
  // A user's window and a crowd's window are both needed, since they differ in frames, tabs and
  // menus.
  for (TDrawObject* object : {static_cast<TDrawObject*>(m_bob), static_cast<TDrawObject*>(NewCrowd(kMyId))}) {
    palvotest::TShippedLanguageScope scope(QStringLiteral("en_us"));
    // Drops the texts already loaded, so that the window made next reads them in the language of
    // the scope.
    ResetStringTables();
    TIMPrivateChatForm* form = ShownForm(object);
    EXPECT_EQ(palvotest::MissingLanguageKeys(form), QStringList());
    EXPECT_EQ(palvotest::HanTexts(form), QStringList());
    delete form;
  }
  // The scope has ended with the loop; resetting again keeps English texts from reaching later
  // tests.
  ResetStringTables();
}

// A skin change repaints the window: the header's pixels follow the skin.
TEST_F(IMPrivateChatFormTest, SkinChangeRepaintsTheWindow) {
  TIMPrivateChatForm* form = ShownForm(m_bob);
  // Halfway across and in row 20, which lies within the caption.
  const QPoint probe(form->width() / 2, 20);
  const QRgb before = Picture(form).pixel(probe);
  SetSkin(QStringLiteral("Dark"));
  const QRgb after = Picture(form).pixel(probe);
  EXPECT_NE(before, after);
}

// The editor and both kinds of receive view are paper the senders' own
// colours are written on: white in the light skin, dimmed in the dark one
// but light enough for dark text.
TEST_F(IMPrivateChatFormTest, ChatPaperFollowsTheSkin) {
  TIMPrivateChatForm* form = ShownForm(m_bob);
  for (const QString& skin : {TSkinObject::DefaultSkinName(), QStringLiteral("Dark")}) {
    SCOPED_TRACE(skin.toStdString());
    SetSkin(skin);
    const bool dark = skin == QStringLiteral("Dark");
    QWidget* areas[] = {form->SendEditor()->viewport(), form->RecvView()->RichView()->viewport(),
                        form->RecvView()->BalloonView()->viewport()};
    for (QWidget* area : areas) {
      SCOPED_TRACE(area->parentWidget()->metaObject()->className());
      // A view that is not on show may never have been laid out. At least 40 by 40 pixels keep the
      // sample point, six pixels in from the lower right corner, inside the picture.
      area->resize(std::max(area->width(), 40), std::max(area->height(), 40));
      const QImage picture = area->grab().toImage();
      const QColor ground = picture.pixelColor(picture.width() - 6, picture.height() - 6);
      if (dark) {
        EXPECT_NE(ground.rgb(), QColor(Qt::white).rgb());
        // Together with the next line this asks for a grey from 171 to 229: dimmer than white, yet
        // light enough for dark letters.
        EXPECT_GT(qGray(ground.rgb()), 170);
        EXPECT_LT(qGray(ground.rgb()), 230);
      } else {
        EXPECT_EQ(ground.rgb(), QColor(Qt::white).rgb());
      }
    }
  }
  // The skin is set for the whole program and not for this window, so it is put back for the tests
  // that follow.
  SetSkin(TSkinObject::DefaultSkinName());
}

// The widgets Tab visits from the first one, once round the window.
QList<QWidget*> TabCycle(QWidget* first) {
  QList<QWidget*> cycle;
  first->setFocus(Qt::TabFocusReason);
  // Ends when a widget comes up a second time, when nothing has the focus, or after 60 widgets, so
  // a broken focus chain cannot keep the loop running.
  for (QWidget* at = QApplication::focusWidget(); at != nullptr && !cycle.contains(at) && cycle.size() < 60;
       at = QApplication::focusWidget()) {
    cycle << at;
    QTest::keyClick(at, Qt::Key_Tab);
  }
  return cycle;
}

// Tab goes through the header's buttons, the editor and the send buttons
// in their order; each button's menu opens from the keyboard as from the
// mouse; Alt+F4 closes as the close button does.
TEST_F(IMPrivateChatFormTest, KeyboardTabOrderMenusAndAltF4) {
  QPointer<TIMPrivateChatForm> form = ShownForm(m_bob);
  // Focus moves between widgets only in an active window, so the activation has to be complete
  // before the first Tab.
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form));
  QList<QWidget*> header;
  for (QToolButton* button : form->pnlBigToolBar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
    if (!button->isHidden() && button->isEnabled()) header << button;
  // Sorted by position, because the order of the children need not be the order on screen.
  std::sort(header.begin(), header.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
  ASSERT_FALSE(header.isEmpty());
  const QList<QWidget*> cycle = TabCycle(header.first());
  QStringList names;
  for (QWidget* widget : cycle) names << widget->objectName();
  SCOPED_TRACE(names.join(QLatin1Char(' ')).toStdString());
  QList<QWidget*> wanted = header;
  wanted << form->SendEditor() << form->btnCloseChat << form->btnSendMessage << form->btnSendMenu;
  // The wanted widgets must follow one another in the cycle, but others may stand between them. A
  // widget that is not in the cycle gives -1 and fails.
  int at = -1;
  for (QWidget* widget : wanted) {
    const int found = cycle.indexOf(widget);
    EXPECT_GT(found, at) << widget->objectName().toStdString();
    // Keeps the furthest position after a miss: with 4 reached and the next one missing, the
    // widget after that must still come later than 4.
    at = std::max(at, found);
  }

  // A button's menu, opened by a click and by its key, is shown and closed
  // again; a closed menu leaves the window to be activated anew.
  QStringList shown;
  for (QMenu* menu : form->findChildren<QMenu*>()) {
    // An open menu may run its own event loop and hold up the test, so the menu is closed from
    // within. The close is queued because aboutToShow comes before the menu is on screen; a direct
    // call would be too early.
    QObject::connect(menu, &QMenu::aboutToShow, form, [&shown, menu] {
      shown << menu->objectName();
      QMetaObject::invokeMethod(menu, &QMenu::close, Qt::QueuedConnection);
    });
  }
  auto key = [&form](QWidget* button, Qt::Key k, Qt::KeyboardModifiers modifiers) {
    // A closed pop-up may stay the active window until another one is activated.
    form->activateWindow();
    ASSERT_TRUE(appcoretest::ProcessUntil([&] { return QApplication::activeWindow() == form; }));
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, k, modifiers);
  };
  // Three ways to the send menu: a click, Space and Alt+Down. The snapshot button follows with
  // showMenu and Alt+Down, which makes the five names expected below.
  form->btnSendMenu->click();
  key(form->btnSendMenu, Qt::Key_Space, Qt::NoModifier);
  key(form->btnSendMenu, Qt::Key_Down, Qt::AltModifier);
  form->btnToolSnapshot->showMenu();
  key(form->btnToolSnapshot, Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(shown, QStringList({QStringLiteral("ppSendMenu"), QStringLiteral("ppSendMenu"),
                                QStringLiteral("ppSendMenu"), QStringLiteral("ppSnapshot"),
                                QStringLiteral("ppSnapshot")}));

  // Alt+F4 asks the frames but not about the unsent text, as the close button does.
  QStringList log;
  auto* frame = new TTestChatFrame(form->pnlFrames, log, QStringLiteral("call"));
  form->AddSideFrame(frame);
  form->ShowTab(QStringLiteral("Call"), frame, true);
  // A refusing frame and unsent text together: the refusal has to keep the window, and the text
  // must not raise a question.
  frame->Answer = false;
  form->SendEditor()->AddTextLines(QStringLiteral("unsent"));
  key(form->SendEditor(), Qt::Key_F4, Qt::AltModifier);
  QCoreApplication::processEvents();
  ASSERT_TRUE(form);
  EXPECT_EQ(log, QStringList{QStringLiteral("call close 0 1 csrOther")});
  frame->Answer = true;
  key(form->SendEditor(), Qt::Key_F4, Qt::AltModifier);
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(form);
  // The unsent text was still in the editor when the window closed, and no box came up for it.
  EXPECT_TRUE(boxes.isEmpty());
}

// The crowd's settings menu opens from its button by the keyboard too.
TEST_F(IMPrivateChatFormTest, CrowdSettingsMenuByKeyboard) {
  TIMPrivateChatForm* form = ShownForm(NewCrowd(kMyId));
  int shown = 0;
  QObject::connect(form->ppCrowdSettingsMenu, &QMenu::aboutToShow, form, [&shown, form] {
    ++shown;
    // Queued for the same reason as in the test above: the menu must be open before it can be
    // closed.
    QMetaObject::invokeMethod(form->ppCrowdSettingsMenu, &QMenu::close, Qt::QueuedConnection);
  });
  for (const auto modifiers : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::AltModifier)}) {
    form->activateWindow();
    ASSERT_TRUE(appcoretest::ProcessUntil([&] { return QApplication::activeWindow() == form; }));
    form->btnBigCrowdSettings->setFocus(Qt::TabFocusReason);
    // The first round has no modifier and presses Space, the second presses Alt+Down, so each way
    // opens the menu once.
    QTest::keyClick(form->btnBigCrowdSettings, modifiers ? Qt::Key_Down : Qt::Key_Space, modifiers);
  }
  EXPECT_EQ(shown, 2);
  delete form;
}

TEST_F(IMPrivateChatFormTest, Screenshots) {
  StoreHistory(gtNone, kBobId, 0,
               {QStringLiteral("See you at the lake at six."), QStringLiteral("Bring the boat.")});
  m_bob->IMUserInfo().SetStatus(usOnline);
  // The crowd, discussion and department are made once, outside the lambdas. A lambda called again
  // then opens another window for the same object instead of registering a second one with the
  // same id.
  TCrowd* crowd = NewCrowd(kMyId);
  crowd->SetAnnouncement(QStringLiteral("Meeting at ten."));
  TDiscussion* discussion = NewDiscussion();
  TPubGroup* department = NewDepartment();
  SaveScreenshots(QStringLiteral("private-chat-user"), [this] { return NewForm(m_bob); });
  SaveScreenshots(QStringLiteral("private-chat-crowd"), [crowd, this] { return NewForm(crowd); });
  SaveScreenshots(QStringLiteral("private-chat-discussion"),
                  [discussion, this] { return NewForm(discussion); });
  SaveScreenshots(QStringLiteral("private-chat-department"),
                  [department, this] { return NewForm(department); });
}

}  // namespace
}  // namespace quarv::chattest
