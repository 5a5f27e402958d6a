// The crowds and discussions tab offscreen against the real application
// object of the GUI-core test folder: the action states as tables, the
// all-groups check marks, the filter, the mouse and keyboard, the requests
// recorded by Babbro's recorder copy, the bus events of both group types,
// and the tab's language entries, skins and screenshot.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>

#include "AppCoreTest.h"
#include "GuiWindowCheck.h"
#include "WhenShown.h"
#include "quarv/AllDataList.h"
#include "quarv/Crowd.h"
#include "quarv/Discussion.h"
#include "quarv/FormOpeners.h"
#include "quarv/GroupChatCommands.h"
#include "quarv/GroupMsgs.h"
#include "quarv/GuiTimer.h"
#include "quarv/IMCrowdDiscussionFrame.h"
#include "quarv/IMCrowdListBox.h"
#include "quarv/IMCrowdListFrame.h"
#include "quarv/IMDiscussionListBox.h"
#include "quarv/IMDiscussionListFrame.h"
#include "quarv/IMMainFrames.h"
#include "quarv/IMWindows.h"
#include "quarv/ImMsgs.h"
#include "quarv/InputQueryFrm.h"
#include "quarv/MsgReminderMgr.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoConsts.h"
#include "quarv/QuarvSystem.h"
#include "quarv/ReminderMsgs.h"
#include "quarv/SkinObject.h"
#include "quarv/User.h"
#include "quarv/UserDB.h"

namespace quarv::appcoretest {
namespace crowdtabtest {

using palvotest::WhenShown;

// Me, and the other user whom NewCrowd makes the creator unless told otherwise.
constexpr int64_t kMyId = 8001;
constexpr int64_t kOtherId = 8002;

// Logs me in and swaps dialogs, popup menus and windows for recorders, so a test reads boxes,
// menus, opened and chats afterwards. Groups made with NewCrowd or NewDiscussion go into the lists
// without telling an open tab: make them before OpenTab or refresh the list by hand.
class CrowdTabTest : public AppCoreTest {
 protected:
  // Called from SetUpTestSuite, so the recorder is in place before the first login.
  static testrec::RecorderLog& Recorder() { return guicore::RecorderOnce("Babbro", guicore::RequestIds()); }
  static void SetUpTestSuite() { Recorder(); }

  void SetUp() override {
    AppCoreTest::SetUp();
    InstallMyConfigFactory(*m_services);
    m_services->ManualClock = &m_clock;
    // Answers dialogs without a user. The text of a message box is kept and its matching button
    // clicked, if it has one; other dialogs simply return the answer.
    m_services->RunDialog = [this](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
        boxes << box->text();
        if (QAbstractButton* button = box->button(static_cast<QMessageBox::StandardButton>(answer)))
          button->click();
      }
      return static_cast<int>(answer);
    };
    // Menus are noted and not run, so a right click cannot block the test.
    m_services->RunPopupMenu = [this](QMenu* menu, const QPoint&) { menus.push_back(menu); };
    m_services->Provide<TFormOpeners>(m_openers);
    // Returning null means no chat window is made; the call itself is what the tests count.
    m_openers->CreatePrivateChatForm = [this](TDrawObject* object, bool) -> QWidget* {
      chats.push_back(object);
      return nullptr;
    };
    m_openers->ShowSMSToUsers = [this](QScreen*, const QList<TUser*>& users) {
      // Records just the number of receivers: a crowd with me and Bob gives "sms:2".
      opened << QStringLiteral("sms:%1").arg(users.size());
    };
    m_openers->ShowCrowdInfo = [this](TCrowd* crowd, TCrowdInfoPage page) {
      // Crowd id first, then the page, so "info:21:0" is page 0 of crowd 21.
      opened << QStringLiteral("info:%1:%2").arg(crowd->GetCrowdID()).arg(static_cast<int>(page));
    };
    m_openers->ShowNewCrowd = [this](QScreen*) { opened << QStringLiteral("new crowd"); };
    m_openers->ShowNewDiscussion = [this](QScreen*, const QList<TUser*>& preset) {
      opened << QStringLiteral("new discussion:%1").arg(preset.size());
    };
    m_openers->ShowSearch = [this](QScreen*, int page) { opened << QStringLiteral("search:%1").arg(page); };
    // The lines below go through Me(), so the login has to come first.
    LogIn(kMyId, 1700000000, usOnline, QStringLiteral("db1"));
    TPalvoAppTestAccess::Modules(*m_app).HasChat = true;
    Me()->BaseInfo().Nickname = QStringLiteral("Alice");
    Me()->PermissionInfo().CanSMS = true;
    m_other = NewUser(kOtherId, QStringLiteral("Bob"));
  }

  void TearDown() override {
    // The tab goes while the application and its bus still exist, because its frames remove their
    // listeners from that bus when destroyed. Deleting a null pointer is fine when a test never
    // opened the tab.
    delete m_tab.data();
    // Widgets waiting in deleteLater are destroyed now, before the base class takes the
    // application down.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AppCoreTest::TearDown();
  }

  TUser* Me() { return m_app->Me(); }
  TUser* NewUser(int64_t id, const QString& nickname) {
    auto user = std::make_unique<TUser>();
    user->SetUserID(id);
    user->BaseInfo().Nickname = nickname;
    user->BaseInfo().AccountType = 1;
    return Register(std::move(user), m_app->AllUsers());
  }
  // Gives the object to the registry and returns the instance the registry holds at the index from
  // Insert. The static cast holds because a T was just put in.
  template <class T>
  static T* Register(std::unique_ptr<T> object, TBaseAllDataList& registry) {
    std::unique_ptr<TQuarvBase> base = std::move(object);
    return static_cast<T*>(registry.GetItem(registry.Insert(base)));
  }
  // Makes a crowd with me and Bob as members, in that order, and lists it in both the registry and
  // my crowds. Pass kMyId as creator for a crowd of my own.
  TCrowd* NewCrowd(int64_t id, const QString& name, int64_t creator = kOtherId) {
    auto crowd = std::make_unique<TCrowd>();
    crowd->SetCrowdID(id);
    crowd->CrowdName = name;
    crowd->CreateUserID = creator;
    TCrowd* made = Register(std::move(crowd), m_app->AllCrowds());
    made->RefUserList().Add(Me());
    made->RefUserList().Add(m_other);
    // My list is separate from the registry: a crowd removed from here can still be used by the
    // test.
    m_app->MyCrowds().Add(made);
    return made;
  }
  // Always created by Bob, with the same two members as a crowd.
  TDiscussion* NewDiscussion(int64_t id, const QString& subject) {
    auto discussion = std::make_unique<TDiscussion>();
    discussion->SetDiscussionID(id);
    discussion->Subject = subject;
    discussion->CreateUserID = kOtherId;
    TDiscussion* made = Register(std::move(discussion), m_app->AllDiscussions());
    made->RefUserList().Add(Me());
    made->RefUserList().Add(m_other);
    m_app->MyDiscussions().Add(made);
    return made;
  }

  TIMCrowdDiscussionFrame* OpenTab() {
    // m_tab is a QPointer, so it turns null when a test deletes the tab and a second OpenTab can
    // start afresh.
    m_tab = CreateFrame<TIMCrowdDiscussionFrame>(nullptr);
    m_tab->resize(280, 420);
    m_tab->show();
    // Lets the layout settle, so that row rectangles asked for next are the real ones.
    QCoreApplication::processEvents();
    return m_tab;
  }
  TIMCrowdListFrame& Crowds() { return *m_tab->CrowdFrame(); }
  TIMDiscussionListFrame& Discussions() { return *m_tab->DiscussionFrame(); }
  TIMCrowdListBox& CrowdBox() { return *Crowds().lbCrowds; }
  TIMDiscussionListBox& DiscussionBox() { return *Discussions().lbDiscussions; }

  // Mouse events on a list's client area.
  static void Mouse(TIMGroupListBox& box, QEvent::Type type, const QPoint& pos,
                    Qt::MouseButton button = Qt::LeftButton) {
    QWidget* viewport = box.viewport();
    // A release has no button held any more and a move here is a plain hover, so both report no
    // held buttons; a press and a double click report theirs.
    const bool up = type == QEvent::MouseButtonRelease || type == QEvent::MouseMove;
    QMouseEvent event(type, QPointF(pos), QPointF(viewport->mapToGlobal(pos)), button,
                      up ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
    // Delivered to the viewport, where a scroll area gets its mouse input, and handled before the
    // call returns.
    QCoreApplication::sendEvent(viewport, &event);
  }
  static void Key(TIMGroupListBox& box, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Keys go to the box itself, unlike mouse events, and only the press is sent.
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(&box, &press);
  }
  // Paints a list so that rows store their button rectangles.
  static void Paint(TIMGroupListBox& box) { (void)box.viewport()->grab(); }

  template <class T>
  void Send(T& msg) {
    // The tests check results right after this call, so they count on the listeners having run by
    // then.
    m_app->Bus().Send(msg);
  }

  // "<request>:<item>|<item>..." of each group request made during the action.
  static std::vector<std::string> Requests(const std::function<void()>& action) {
    std::vector<std::string> out;
    for (const testrec::Line& line : RequestsDuring(Recorder(), action)) {
      // A request outside the three known names keeps its number as text, so an unexpected one
      // still shows up in the comparison. A leave request with items 3 and 21 becomes
      // "GroupLeave:3|21".
      std::string text = std::to_string(line.id);
      for (const char* name : {"GroupModify", "GroupDestroy", "GroupLeave"})
        if (hubrix::catalogue::IdOf(name) == line.id) text = name;
      // The group document of a modification is long; its kind is enough.
      for (std::size_t i = 0; i < line.items.size() && i < 2; ++i) text += (i == 0 ? ":" : "|") + line.Str(i);
      out.push_back(text);
    }
    return out;
  }

  // The services keep a pointer to this clock, so it must outlive their use of it.
  TManualGuiClock m_clock;
  std::shared_ptr<TFormOpeners> m_openers = std::make_shared<TFormOpeners>();
  QPointer<TIMCrowdDiscussionFrame> m_tab;
  TUser* m_other = nullptr;
  // Read when a dialog runs, so a test can change it between two actions.
  int answer = QMessageBox::Yes;
  QStringList boxes;
  QStringList opened;
  std::vector<TDrawObject*> chats;
  std::vector<QMenu*> menus;
};

// ---- action states ----

TEST_F(CrowdTabTest, CrowdActionsFollowTheCreatorAndTheConnection) {
  // Builders belongs to Bob through the default creator, Mine to me; the actions differ by that
  // alone.
  TCrowd* theirs = NewCrowd(21, QStringLiteral("Builders"));
  TCrowd* mine = NewCrowd(22, QStringLiteral("Mine"), kMyId);
  OpenTab();
  TIMCrowdListFrame& f = Crowds();
  struct Case {
    const char* name;
    TCrowd* selected;
    bool online;
    // view info, leave | modify info, members, dissolve | chat
    bool otherVisible, otherEnabled, mineVisible, mineEnabled, chatEnabled;
  };
  // The offline cases stand last because the disconnect they send is not undone within this test.
  const Case cases[] = {
      {"nothing selected", nullptr, true, false, false, false, false, false},
      {"another's crowd", theirs, true, true, true, false, false, true},
      {"my crowd", mine, true, false, false, true, true, true},
      {"another's crowd offline", theirs, false, true, false, false, false, false},
      {"my crowd offline", mine, false, false, false, true, false, false},
  };
  // Each entry reaches its window; a hidden one runs nothing.
  CrowdBox().Options().SetSelected(theirs);
  for (QAction* action : {f.acCrowdViewInfo, f.acCrowdChat, f.acCrowdSMSSendText, f.acViewSearchCrowd,
                          f.acCrowdNew, f.acCrowdMemberMgr})
    f.Execute(action);
  // Member management was hidden for Bob's crowd and left no entry above; for my own it opens page
  // 1 of crowd 22.
  CrowdBox().Options().SetSelected(mine);
  f.Execute(f.acCrowdMemberMgr);
  EXPECT_EQ(opened,
            (QStringList{QStringLiteral("info:21:0"), QStringLiteral("sms:2"), QStringLiteral("search:2"),
                         QStringLiteral("new crowd"), QStringLiteral("info:22:1")}));
  EXPECT_EQ(chats, std::vector<TDrawObject*>{theirs});
  // Without my SMS permission the SMS action stays greyed.
  Me()->PermissionInfo().CanSMS = false;
  // No menu opens here, so the refresh that normally comes with one is asked for by hand.
  f.UpdateActions();
  EXPECT_TRUE(f.acCrowdChat->isEnabled());
  EXPECT_FALSE(f.acCrowdSMSSendText->isEnabled());
  Me()->PermissionInfo().CanSMS = true;

  for (const Case& c : cases) {
    // A null object clears the selection for the first case.
    CrowdBox().Options().SetSelected(c.selected);
    if (!c.online) {
      TImServerDisconnectedMsg disconnected;
      Send(disconnected);
    }
    f.UpdateActions();
    for (QAction* action : {f.acCrowdViewInfo, f.acCrowdLeave}) {
      EXPECT_EQ(action->isVisible(), c.otherVisible) << c.name << action->objectName().toStdString();
      EXPECT_EQ(action->isEnabled(), c.otherEnabled) << c.name << action->objectName().toStdString();
    }
    // Modifying, managing members and dissolving belong to the creator, so they are hidden, not
    // just greyed, for another's crowd.
    for (QAction* action : {f.acCrowdModifyInfo, f.acCrowdMemberMgr, f.acCrowdDestroy}) {
      EXPECT_EQ(action->isVisible(), c.mineVisible) << c.name << action->objectName().toStdString();
      EXPECT_EQ(action->isEnabled(), c.mineEnabled) << c.name << action->objectName().toStdString();
    }
    // Chat stays visible in each case and is merely greyed without a selection or a connection.
    EXPECT_TRUE(f.acCrowdChat->isVisible()) << c.name;
    EXPECT_EQ(f.acCrowdChat->isEnabled(), c.chatEnabled) << c.name;
    EXPECT_EQ(f.acCrowdSMSSendText->isEnabled(), c.chatEnabled) << c.name;
    EXPECT_EQ(f.acCrowdNew->isEnabled(), c.online) << c.name;
    EXPECT_EQ(f.acViewSearchCrowd->isEnabled(), c.online) << c.name;
  }
}

// Sets a crowd and a discussion to the same message type and compares their picture actions, which
// differ once the type is 1.
TEST_F(CrowdTabTest, SkipPicturesIsGreyedWhileACrowdIsBlockedButNotForADiscussion) {
  TCrowd* crowd = NewCrowd(21, QStringLiteral("Builders"));
  TDiscussion* talk = NewDiscussion(31, QStringLiteral("Talk"));
  OpenTab();
  CrowdBox().Options().SetSelected(crowd);
  DiscussionBox().Options().SetSelected(talk);
  struct Case {
    uint8_t msgType;
    bool skipPic;
    bool crowdSkipEnabled;
  };
  // The second case blocks the crowd while pictures are skipped, so the check mark has to stay on
  // an action that is greyed.
  for (const Case& c : {Case{0, false, true}, Case{1, true, false}}) {
    crowd->SetMsgType(c.msgType);
    crowd->SetSkipPicMsg(c.skipPic);
    // The discussion's picture setting is left alone, so it is still off when the toggling below
    // begins.
    talk->SetMsgType(c.msgType);
    Crowds().UpdateActions();
    Discussions().UpdateActions();
    EXPECT_EQ(Crowds().acCrowdSkipPicMsg->isEnabled(), c.crowdSkipEnabled);
    EXPECT_TRUE(Discussions().acDiscussionSkipPicMsg->isEnabled());
    EXPECT_EQ(Crowds().acCrowdMsgRecv->isChecked(), c.msgType == 0);
    EXPECT_EQ(Crowds().acCrowdMsgSkip->isChecked(), c.msgType == 1);
    EXPECT_EQ(Crowds().acCrowdSkipPicMsg->isChecked(), c.skipPic);
    EXPECT_EQ(Discussions().acDiscussionMsgSkip->isChecked(), c.msgType == 1);
  }
  // A greyed action does not run; the discussion's does, and toggles.
  Crowds().Execute(Crowds().acCrowdSkipPicMsg);
  // Had the greyed action run, it would have toggled the setting from true to false.
  EXPECT_TRUE(crowd->SkipPicMsg());
  Discussions().Execute(Discussions().acDiscussionSkipPicMsg);
  EXPECT_TRUE(talk->SkipPicMsg());
  Discussions().Execute(Discussions().acDiscussionSkipPicMsg);
  EXPECT_FALSE(talk->SkipPicMsg());
  // The settings are the crowd's own row of the user database.
  Crowds().Execute(Crowds().acCrowdMsgRecv);
  // Starts at 9, which is neither message type, so the comparison with 0 cannot pass unless the
  // row was really read.
  uint8_t stored = 9;
  bool storedSkip = false;
  ASSERT_TRUE(m_app->MyUserDB()->CrowdsTable().LoadSettings(stored, storedSkip, 21));
  EXPECT_EQ(stored, 0);
  // Receiving messages again passes -1 for the picture setting, so the earlier true is still
  // stored.
  EXPECT_TRUE(storedSkip);
}

// Checks the marks that speak for all crowds, which are worked out by looking for exceptions in
// the list.
TEST_F(CrowdTabTest, AllCrowdsCheckMarksComeFromTheWholeList) {
  struct Case {
    const char* name;
    std::vector<std::pair<uint8_t, bool>> crowds;  // message type, skip pictures
    bool recv, skip, skipPic;
  };
  // An empty list has no blocked, no received and no picture-showing crowd, so all three marks are
  // set. The mixed list has one of each message type and loses all of them.
  const Case cases[] = {
      {"empty list", {}, true, true, true},
      {"all received", {{0, false}, {0, true}}, true, false, false},
      {"all blocked, all skip pictures", {{1, true}, {1, true}}, false, true, true},
      {"mixed", {{0, true}, {1, false}}, false, false, false},
  };
  // The ids keep rising over the cases, so a later crowd never shares an id with one from an
  // earlier case.
  int64_t id = 100;
  for (const Case& c : cases) {
    m_app->MyCrowds().Clear();
    for (const auto& [msgType, skipPic] : c.crowds) {
      ++id;
      TCrowd* crowd = NewCrowd(id, QStringLiteral("C%1").arg(id));
      crowd->SetMsgType(msgType);
      crowd->SetSkipPicMsg(skipPic);
    }
    // The tab opens with the empty first case. Later crowds are added without a refresh, which is
    // enough here because the marks are read from my crowds and not from the rows.
    if (m_tab.isNull()) OpenTab();
    Crowds().UpdateAllGroupsCheckMarks();
    EXPECT_EQ(Crowds().acAllCrowdMsgRecv->isChecked(), c.recv) << c.name;
    EXPECT_EQ(Crowds().acAllCrowdMsgSkip->isChecked(), c.skip) << c.name;
    EXPECT_EQ(Crowds().acAllCrowdSkipPicMsg->isChecked(), c.skipPic) << c.name;
  }
  // Skipping pictures for all sets, twice over, and never clears.
  for (int i = 0; i < 2; ++i) Crowds().acAllCrowdSkipPicMsg->trigger();
  // The crowds left are those of the mixed case, one with the picture setting on and one with it
  // off. A toggle would have turned the first off; setting leaves both on.
  for (int i = 0; i < m_app->MyCrowds().GetCount(); ++i)
    EXPECT_TRUE(m_app->MyCrowds().GetItem(i)->SkipPicMsg());
  Crowds().acAllCrowdMsgSkip->trigger();
  Crowds().UpdateAllGroupsCheckMarks();
  // Blocking for all turns the mixed list into a uniform one, so exactly one message mark is left.
  EXPECT_TRUE(Crowds().acAllCrowdMsgSkip->isChecked());
  EXPECT_FALSE(Crowds().acAllCrowdMsgRecv->isChecked());
}

// ---- rows, filter, mouse and keyboard ----

TEST_F(CrowdTabTest, FilterSelectsTheFirstMatchAndAMissLeavesTheSelection) {
  // Three names of which two share the letters "un", which the filter uses below.
  NewCrowd(21, QStringLiteral("Builders"));
  TCrowd* lunch = NewCrowd(22, QStringLiteral("Lunch club 午餐群"));
  NewCrowd(23, QStringLiteral("Runners"));
  OpenTab();
  EXPECT_EQ(CrowdBox().RowTexts(),
            (QStringList{QStringLiteral("Builders"), QStringLiteral("Lunch club 午餐群"),
                         QStringLiteral("Runners")}));
  // "un" occurs in Lunch and Runners but not in Builders. Two rows remain and the first of them is
  // selected.
  CrowdBox().SetFilterString(QStringLiteral("un"));
  EXPECT_EQ(CrowdBox().RowTexts(),
            (QStringList{QStringLiteral("Lunch club 午餐群"), QStringLiteral("Runners")}));
  EXPECT_EQ(CrowdBox().SelectedObject(), lunch);
  // With no first row SetFilterString returns before selecting. Lunch is still in the crowd list,
  // so pruning keeps it selected although no row shows it.
  CrowdBox().SetFilterString(QStringLiteral("zzz"));
  EXPECT_EQ(CrowdBox().RowCount(), 0);
  EXPECT_EQ(CrowdBox().SelectedObject(), lunch);
  CrowdBox().SetFilterString(QString());
  EXPECT_EQ(CrowdBox().RowCount(), 3);
}

// A small row is 30 high and a big one 60. With small avatars and the option for the selected row
// on, just that row is big.
TEST_F(CrowdTabTest, RowHeightsFollowTheAvatarSettingsWhichAreSaved) {
  TCrowd* a = NewCrowd(21, QStringLiteral("A"));
  TCrowd* b = NewCrowd(22, QStringLiteral("B"));
  OpenTab();
  // Starts from the small size, so that the height difference can come from the selection alone.
  Crowds().acViewAvatarSmall->trigger();
  CrowdBox().Options().SetAvatarSelBig(true);
  // Asks for the rectangles anew at each call, because every step below moves or resizes rows.
  const auto heights = [&] {
    return std::vector<int>{CrowdBox().GetRowRect(0).height(), CrowdBox().GetRowRect(1).height()};
  };
  Mouse(CrowdBox(), QEvent::MouseButtonPress, CrowdBox().GetRowRect(0).center());
  Mouse(CrowdBox(), QEvent::MouseButtonRelease, CrowdBox().GetRowRect(0).center());
  EXPECT_EQ(CrowdBox().SelectedObject(), a);
  EXPECT_EQ(heights(), (std::vector<int>{60, 30}));
  Mouse(CrowdBox(), QEvent::MouseButtonPress, CrowdBox().GetRowRect(1).center());
  // The press made row 0 shrink from 60 to 30 and row 1 grow, so the rectangle is asked for again
  // before the release.
  Mouse(CrowdBox(), QEvent::MouseButtonRelease, CrowdBox().GetRowRect(1).center());
  EXPECT_EQ(CrowdBox().SelectedObject(), b);
  EXPECT_EQ(heights(), (std::vector<int>{30, 60}));
  // The option was on, so one trigger turns it off, and the selected row falls back to 30.
  Crowds().acViewAvatarSelBig->trigger();
  EXPECT_EQ(heights(), (std::vector<int>{30, 30}));
  // The action saves what it changes, whereas the direct call on the options above did not.
  EXPECT_FALSE(CurrentMyConfig()->IMCrowdFrameInfo().AvatarSelBig);
  Crowds().acViewAvatarBig->trigger();
  EXPECT_EQ(heights(), (std::vector<int>{60, 60}));
  EXPECT_EQ(CurrentMyConfig()->IMCrowdFrameInfo().AvatarSize, aseBig);
  // The discussion page keeps its own settings.
  EXPECT_EQ(CurrentMyConfig()->IMDiscussionFrameInfo().AvatarSize, aseSmall);
  // A new tab starts from the saved settings.
  delete m_tab.data();
  // Init reads the saved settings into the new box, which must show the big size without further
  // clicks.
  OpenTab();
  EXPECT_EQ(CrowdBox().Options().AvatarSize(), aseBig);
  EXPECT_FALSE(CrowdBox().Options().AvatarSelBig());
}

// Row buttons exist after a paint of a hot, big row, so the test alternates mouse moves with
// paints before it clicks.
TEST_F(CrowdTabTest, ADoubleClickOnARowButtonRunsItsActionOnce) {
  TCrowd* crowd = NewCrowd(21, QStringLiteral("Builders"));
  OpenTab();
  // Needed because a small row shows no buttons even when it is hot.
  Crowds().acViewAvatarBig->trigger();
  const QRect row = CrowdBox().GetRowRect(0);
  // Not hot: no button is stored.
  Paint(CrowdBox());
  EXPECT_EQ(CrowdBox().RowHits().Of(crowd).Button(ubeTextChat), QRect());
  // A point near the right edge, on the row but off its buttons; this makes the row hot.
  Mouse(CrowdBox(), QEvent::MouseMove, QPoint(row.right() - 4, row.top() + 4));
  Paint(CrowdBox());
  const QRect chat = CrowdBox().RowHits().Of(crowd).Button(ubeTextChat);
  // Without a rectangle the clicks below would have nothing to aim at, so the test stops here.
  ASSERT_FALSE(chat.isEmpty());
  // The second move lands on a rectangle that now exists, and that is what makes the button hot.
  Mouse(CrowdBox(), QEvent::MouseMove, chat.center());
  EXPECT_TRUE(CrowdBox().ButtonHot());
  EXPECT_EQ(CrowdBox().toolTip(), ImStr().GetDestObjectButtonHint(ubeTextChat));
  // The order Qt uses for a double click: press, release, double click, release. The first press
  // runs the button's action and the double click must add nothing.
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                            QEvent::MouseButtonRelease})
    Mouse(CrowdBox(), type, chat.center());
  // Gives a wrongly queued chat the chance to open before the count is taken.
  QCoreApplication::processEvents();
  EXPECT_EQ(chats, std::vector<TDrawObject*>{crowd});
  // Off the buttons a double click opens the chat once the click is over.
  const QPoint text(row.right() - 4, row.top() + 4);
  // Moves off the button first, because a double click is ignored while a button is hot.
  Mouse(CrowdBox(), QEvent::MouseMove, text);
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                            QEvent::MouseButtonRelease})
    Mouse(CrowdBox(), type, text);
  // Still one: the frame queues the chat, and it runs when events are processed below.
  EXPECT_EQ(chats.size(), 1U);
  QCoreApplication::processEvents();
  EXPECT_EQ(chats.size(), 2U);
  // The SMS button goes to the members; a right click on a button opens no menu.
  const QRect sms = CrowdBox().RowHits().Of(crowd).Button(ubeSMS);
  Mouse(CrowdBox(), QEvent::MouseMove, sms.center());
  Mouse(CrowdBox(), QEvent::MouseButtonPress, sms.center(), Qt::RightButton);
  Mouse(CrowdBox(), QEvent::MouseButtonRelease, sms.center(), Qt::RightButton);
  EXPECT_TRUE(menus.empty());
  Mouse(CrowdBox(), QEvent::MouseButtonPress, sms.center());
  Mouse(CrowdBox(), QEvent::MouseButtonRelease, sms.center());
  // A single entry although the button was pressed twice, since the right press does not run it.
  EXPECT_EQ(opened, QStringList{QStringLiteral("sms:2")});
  // Once the pointer leaves, the buttons are gone.
  QEvent leave(QEvent::Leave);
  // Sent by hand, as no real pointer leaves the widget offscreen.
  QCoreApplication::sendEvent(CrowdBox().viewport(), &leave);
  Paint(CrowdBox());
  // The repaint has stored the row again without buttons, so the old rectangle is gone.
  EXPECT_EQ(CrowdBox().RowHits().Of(crowd).Button(ubeTextChat), QRect());
}

// Follows the popup menus through mouse and keyboard, where the current row decides between the
// row menu and the view menu.
TEST_F(CrowdTabTest, MenusByPointAndTheKeyboard) {
  TCrowd* a = NewCrowd(21, QStringLiteral("A"));
  TCrowd* b = NewCrowd(22, QStringLiteral("B"));
  OpenTab();
  // Right clicks: a row's menu, then the view menu under the rows.
  const QPoint onRow = CrowdBox().GetRowRect(0).center();
  Mouse(CrowdBox(), QEvent::MouseButtonPress, onRow, Qt::RightButton);
  Mouse(CrowdBox(), QEvent::MouseButtonRelease, onRow, Qt::RightButton);
  // Two rows take 120 pixels at most, so y 400 lies under them.
  Mouse(CrowdBox(), QEvent::MouseButtonPress, QPoint(10, 400), Qt::RightButton);
  Mouse(CrowdBox(), QEvent::MouseButtonRelease, QPoint(10, 400), Qt::RightButton);
  EXPECT_EQ(menus, (std::vector<QMenu*>{Crowds().ppCrowd, Crowds().ppView}));
  // A press on empty space clears the selection.
  EXPECT_EQ(CrowdBox().SelectedObject(), nullptr);

  CrowdBox().setFocus();
  // The press on empty space set the current row to -1, so the first Down goes to row 0.
  Key(CrowdBox(), Qt::Key_Down);
  EXPECT_EQ(CrowdBox().SelectedObject(), a);
  Key(CrowdBox(), Qt::Key_Down);
  EXPECT_EQ(CrowdBox().SelectedObject(), b);
  Key(CrowdBox(), Qt::Key_Return);
  // Return opens the chat at once, without processing events, since it is not queued the way a
  // double click is.
  EXPECT_EQ(chats, std::vector<TDrawObject*>{b});
  Key(CrowdBox(), Qt::Key_Menu);
  EXPECT_EQ(menus.back(), Crowds().ppCrowd);
  // Shift+A selects nothing more while multi-select is off.
  Key(CrowdBox(), Qt::Key_A, Qt::ShiftModifier);
  EXPECT_EQ(CrowdBox().Options().Selection().size(), 1);
  // With it on, every row joins the selection.
  CrowdBox().Options().SetCanMultiSelect(true);
  Key(CrowdBox(), Qt::Key_A, Qt::ShiftModifier);
  // The row selected before comes first and the newly added one after it.
  EXPECT_EQ(CrowdBox().Options().Selection(), (QList<TDrawObject*>{b, a}));
  CrowdBox().Options().SetCanMultiSelect(false);
  // Without a current row the key asks under the rows: the view menu.
  CrowdBox().SetItemIndex(-1);
  Key(CrowdBox(), Qt::Key_Menu);
  EXPECT_EQ(menus.back(), Crowds().ppView);

  // An empty discussion list offers its view menu; the tab's arrow shows
  // the shown page's view menu.
  m_tab->ShowPage(1);
  Mouse(DiscussionBox(), QEvent::MouseButtonPress, QPoint(10, 10), Qt::RightButton);
  Mouse(DiscussionBox(), QEvent::MouseButtonRelease, QPoint(10, 10), Qt::RightButton);
  EXPECT_EQ(menus.back(), Discussions().ppView);
  // Emptied so that the next comparison sees the key's menu alone.
  menus.clear();
  Key(DiscussionBox(), Qt::Key_Menu);
  EXPECT_EQ(menus, std::vector<QMenu*>{Discussions().ppView});
  EXPECT_EQ(m_tab->ViewPopupMenu(), Discussions().ppView);
  EXPECT_TRUE(m_tab->btnMyDiscussion->isChecked());
  EXPECT_FALSE(m_tab->btnMyCrowd->isChecked());
  EXPECT_TRUE(Crowds().isHidden());
  // A real click this time, to cover the way from the header button to the page.
  m_tab->btnMyCrowd->click();
  EXPECT_EQ(m_tab->ViewPopupMenu(), Crowds().ppView);
}

// Locating a group switches to its page and selects it there if the list holds it.
TEST_F(CrowdTabTest, LocatingShowsThePageAndSelectsTheGroup) {
  NewCrowd(21, QStringLiteral("A"));
  TCrowd* unlisted = NewCrowd(22, QStringLiteral("Gone"));
  // The crowd stays registered but is no longer one of mine, which is the state after leaving it.
  m_app->MyCrowds().Remove(unlisted);
  TDiscussion* talk = NewDiscussion(31, QStringLiteral("Talk"));
  OpenTab();
  EXPECT_TRUE(m_tab->LocateObject(talk));
  EXPECT_EQ(m_tab->PageIndex(), 1);
  EXPECT_EQ(DiscussionBox().SelectedObject(), talk);
  EXPECT_FALSE(m_tab->LocateObject(unlisted));
  // The page changes to the crowds even though the crowd is not found there.
  EXPECT_EQ(m_tab->PageIndex(), 0);
  EXPECT_EQ(CrowdBox().SelectedObject(), nullptr);
  // A user is neither a crowd nor a discussion, so there is no page to show.
  EXPECT_FALSE(m_tab->LocateObject(m_other));

  // The tab is marked while a listed group's chat waits; a group I left does not count.
  EXPECT_FALSE(m_tab->HasPendingReminder());
  TUIPrivateChatReminderMsg waiting;
  // The reminder exists, but the frames look for reminders through my groups and this crowd is not
  // among them.
  MsgReminderMgr().PushReminder(unlisted, TUIPrivateChatReminderMsg::StaticClassInfo(), waiting);
  EXPECT_FALSE(m_tab->HasPendingReminder());
  MsgReminderMgr().PushReminder(talk, TUIPrivateChatReminderMsg::StaticClassInfo(), waiting);
  EXPECT_TRUE(m_tab->HasPendingReminder());
  // Cleared here so that no reminder for these groups is left behind.
  MsgReminderMgr().Clear();
}

// ---- requests ----

TEST_F(CrowdTabTest, LeaveDissolveAndRenameSendOnlyAfterYesOrAChange) {
  // The server's answer never arrives in this test, so it checks what is sent and that the lists
  // wait.
  TCrowd* theirs = NewCrowd(21, QStringLiteral("Builders"));
  TCrowd* mine = NewCrowd(22, QStringLiteral("Mine"), kMyId);
  TDiscussion* talk = NewDiscussion(31, QStringLiteral("Talk"));
  OpenTab();
  // One row per question: the frame and box to use, the group to select, the action to run, the
  // button to press and the requests that must follow.
  struct Case {
    const char* name;
    TIMGroupListFrame* frame;
    TIMGroupListBox* box;
    TDrawObject* object;
    QAction* action;
    int answer;
    std::vector<std::string> requests;
  };
  const Case cases[] = {
      {"leave, no", &Crowds(), &CrowdBox(), theirs, Crowds().acCrowdLeave, QMessageBox::No, {}},
      {"leave, yes",
       &Crowds(),
       &CrowdBox(),
       theirs,
       Crowds().acCrowdLeave,
       QMessageBox::Yes,
       {"GroupLeave:3|21"}},
      {"dissolve, yes",
       &Crowds(),
       &CrowdBox(),
       mine,
       Crowds().acCrowdDestroy,
       QMessageBox::Yes,
       {"GroupDestroy:3|22"}},
      // Not mine: the action is hidden and sends nothing.
      {"dissolve another's", &Crowds(), &CrowdBox(), theirs, Crowds().acCrowdDestroy, QMessageBox::Yes, {}},
      {"leave discussion, yes",
       &Discussions(),
       &DiscussionBox(),
       talk,
       Discussions().acDiscussionLeave,
       QMessageBox::Yes,
       {"GroupLeave:5|31"}},
  };
  for (const Case& c : cases) {
    answer = c.answer;
    c.box->Options().SetSelected(c.object);
    // Goes through Execute and not trigger, because it is Execute that refuses a hidden action.
    EXPECT_EQ(Requests([&] { c.frame->Execute(c.action); }), c.requests) << c.name;
  }
  // The first box belongs to the "leave, no" case: the question is asked even when nothing is sent
  // afterwards.
  EXPECT_EQ(boxes.first(), WideFormat(ImStr().ConfirmLeaveCrowdFmt, QStringLiteral("Builders")));
  // The list waits for the server's events.
  EXPECT_EQ(CrowdBox().RowCount(), 2);

  DiscussionBox().Options().SetSelected(talk);
  int maxLength = 0;
  // Set up before the action, because the action does not return until the box is closed.
  WhenShown<TInputQueryForm>([&](TInputQueryForm* box) {
    maxLength = box->edtValue->maxLength();
    box->btnOk->click();
  });
  // The box is confirmed with the old subject in it, and an unchanged subject sends nothing.
  EXPECT_EQ(Requests([&] { Discussions().Execute(Discussions().acDiscussionEditSubject); }),
            std::vector<std::string>{})
      << "unchanged";
  EXPECT_EQ(maxLength, TGroupChatCommands::kMaxSubjectLength);

  WhenShown<TInputQueryForm>([&](TInputQueryForm* box) {
    // I am put out of the discussion while the box is open.
    TGroupMeBeKickedMsg kicked;
    kicked.GroupType = gtDiscussion;
    kicked.GroupID = 31;
    // Takes the discussion out of my list while its rename is still waiting for the box.
    Send(kicked);
    box->edtValue->setText(QStringLiteral("Plans"));
    box->btnOk->click();
  });
  EXPECT_EQ(Requests([&] { Discussions().acDiscussionEditSubject->trigger(); }), std::vector<std::string>{})
      << "gone";
  // The new text was confirmed but the group had gone, so neither the server nor the local subject
  // sees it.
  EXPECT_EQ(talk->Subject, QStringLiteral("Talk"));

  TDiscussion* other = NewDiscussion(32, QStringLiteral("Other"));
  // The tab is open already and gets no message about the new discussion, so its rows are
  // refreshed by hand.
  Discussions().RefreshList();
  DiscussionBox().Options().SetSelected(other);
  WhenShown<TInputQueryForm>([&](TInputQueryForm* box) {
    // Blanks at both ends, which the subject must lose before it is used.
    box->edtValue->setText(QStringLiteral("  Release plan "));
    box->btnOk->click();
  });
  EXPECT_EQ(Requests([&] { Discussions().Execute(Discussions().acDiscussionEditSubject); }),
            std::vector<std::string>{"GroupModify:5|32"});
  // The local subject has the new text without waiting for a message from the server.
  EXPECT_EQ(other->Subject, QStringLiteral("Release plan"));
}

// ---- bus events ----

TEST_F(CrowdTabTest, GroupEventsKeepBothListsInStepWithTheServer) {
  // Four crowds that disappear one after another, each through a different message.
  TCrowd* a = NewCrowd(21, QStringLiteral("A"));
  TCrowd* b = NewCrowd(22, QStringLiteral("B"));
  TCrowd* c = NewCrowd(23, QStringLiteral("C"));
  // Created by user 8003, an id used again below when that account is removed.
  TCrowd* byCarl = NewCrowd(24, QStringLiteral("Carl's"), 8003);
  TDiscussion* talk = NewDiscussion(31, QStringLiteral("Talk"));
  a->SetMsgType(1);
  OpenTab();
  CrowdBox().Options().SetSelected(a);
  // Reads the rows at each call, so it shows the list after the latest message.
  const auto rows = [&] { return CrowdBox().RowTexts().join(QLatin1Char(',')); };

  // Another type's event changes nothing here.
  TGroupDestroyedMsg destroyed;
  destroyed.GroupType = gtDiscussion;
  // 21 is the id of a crowd, but the message speaks of a discussion. The crowd page drops it by
  // type, and the discussion page finds no such id.
  destroyed.GroupID = 21;
  Send(destroyed);
  EXPECT_EQ(rows(), QStringLiteral("A,B,C,Carl's"));
  destroyed.GroupType = gtCrowd;
  Send(destroyed);
  EXPECT_EQ(rows(), QStringLiteral("B,C,Carl's"));
  EXPECT_TRUE(a->Destroyed);
  // The destroyed crowd was the selected one, and it must not stay selected.
  EXPECT_EQ(CrowdBox().SelectedObject(), nullptr);

  // Kicked: me out of the members, the crowd out of my list and its settings row gone.
  uint8_t msgType = 0;
  bool skip = false;
  b->SetMsgType(1);
  ASSERT_TRUE(m_app->MyUserDB()->CrowdsTable().LoadSettings(msgType, skip, 22));
  TGroupMeBeKickedMsg kicked;
  kicked.GroupType = gtCrowd;
  kicked.GroupID = 22;
  Send(kicked);
  EXPECT_EQ(rows(), QStringLiteral("C,Carl's"));
  // A negative index means not found.
  EXPECT_LT(b->RefUserList().IndexOf(Me()), 0);
  EXPECT_FALSE(m_app->MyUserDB()->CrowdsTable().LoadSettings(msgType, skip, 22));

  // Another member leaving keeps the crowd; me leaving removes it.
  TGroupUserDeletedMsg deleted;
  deleted.GroupType = gtCrowd;
  deleted.GroupID = 23;
  // Bob leaves first: the member list changes but the crowd stays, as only my own leaving takes it
  // from my list.
  deleted.UserID = kOtherId;
  Send(deleted);
  EXPECT_EQ(rows(), QStringLiteral("C,Carl's"));
  EXPECT_LT(c->RefUserList().IndexOf(m_other), 0);
  deleted.UserID = kMyId;
  Send(deleted);
  EXPECT_EQ(rows(), QStringLiteral("Carl's"));

  // The creator's account removed: his crowd goes.
  TImUserDestroyedMsg gone;
  gone.UserID = 8003;
  Send(gone);
  EXPECT_EQ(CrowdBox().RowCount(), 0);
  EXPECT_LT(byCarl->RefUserList().IndexOf(Me()), 0);

  // An accepted application adds the crowd once.
  TGroupApplyAcceptedMsg accepted;
  accepted.GroupType = gtCrowd;
  accepted.GroupXml = QStringLiteral("<crowd id=\"22\" name=\"B\"/>");
  Send(accepted);
  // Sent twice on purpose; the second finds the crowd listed and must not add a row.
  Send(accepted);
  EXPECT_EQ(rows(), QStringLiteral("B"));

  // A new member joins once.
  b->RefUserList().Remove(m_other);
  TGroupUserInviteAcceptedMsg joined;
  joined.GroupType = gtCrowd;
  joined.GroupID = 22;
  joined.UserID = kOtherId;
  Send(joined);
  Send(joined);
  EXPECT_EQ(b->RefUserList().IndexOf(m_other), b->RefUserList().GetCount() - 1);
  EXPECT_EQ(b->RefUserList().GetCount(), 1);

  // A new report empties both lists until the report of each type.
  TGroupListReportBeginMsg begin;
  // The begin message clears the rows of both pages, as its listener does not look at the group
  // type.
  Send(begin);
  EXPECT_EQ(CrowdBox().RowCount(), 0);
  EXPECT_EQ(DiscussionBox().RowCount(), 0);
  m_app->MyDiscussions().Add(talk);
  TGroupListReportMsg report;
  report.GroupType = gtDiscussion;
  Send(report);
  EXPECT_EQ(DiscussionBox().RowTexts(), QStringList{QStringLiteral("Talk")});
  // The report named discussions, so the crowd page goes on waiting for its own.
  EXPECT_EQ(CrowdBox().RowCount(), 0);
}

// ---- registration, language, skins and screenshot ----

TEST_F(CrowdTabTest, RegisteredTabHasItsLanguageEntriesSkinsAndScreenshot) {
  // A fresh set of services, so the tab can only be there because the line below registered it.
  TGuiServices services;
  RegisterCrowdDiscussionFrame(services);
  // The maker is called next, so the test stops if it is not there.
  ASSERT_TRUE(static_cast<bool>(IMMainFramesIn(services).Tab(TIMMainTab::CrowdDiscussion)));
  {
    // Made without a parent widget, so the pointer here is its only owner and deletes it at the
    // end of the block.
    std::unique_ptr<TBaseIMMainFrame> made(
        IMMainFramesIn(services).Tab(TIMMainTab::CrowdDiscussion)(nullptr));
    EXPECT_NE(dynamic_cast<TIMCrowdDiscussionFrame*>(made.get()), nullptr);
  }
  SkinObject().SetSkinName(TSkinObject::DefaultSkinName());
  m_app->SetSkinPath(SkinObject().GetSkinDirectory());
  TCrowd* lunch = NewCrowd(21, QStringLiteral("Lunch club 午餐群"));
  lunch->SetAnnouncement(QStringLiteral("Fridays at noon"));
  // A blocked crowd of my own, so the screenshot also shows a row in that state.
  NewCrowd(22, QStringLiteral("Builders"), kMyId)->SetMsgType(1);
  NewCrowd(23, QStringLiteral("Runners"));
  NewDiscussion(31, QStringLiteral("Release plan"));
  {
    palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
    // The string tables are filled again while the English scope holds, and the tab is opened
    // after that.
    ResetStringTables();
    OpenTab();
    Crowds().acViewAvatarBig->trigger();
    CrowdBox().Options().SetSelected(lunch);
    for (QWidget* widget : std::initializer_list<QWidget*>{m_tab, &Crowds(), &Discussions()}) {
      // Both lists must come out empty: no text without a language entry, and no Chinese text left
      // in the English tab. Joining them prints the offenders when the check fails.
      EXPECT_EQ(palvotest::MissingLanguageKeys(widget).join(QLatin1Char('\n')).toStdString(), "");
      EXPECT_EQ(palvotest::HanTexts(widget).join(QLatin1Char('\n')).toStdString(), "");
    }
    for (QMenu* menu :
         {Crowds().ppView, Crowds().ppCrowd, Discussions().ppView, Discussions().ppDiscussion}) {
      Crowds().UpdateActions();
      EXPECT_EQ(palvotest::HanTexts(menu).join(QLatin1Char('\n')).toStdString(), "")
          << menu->objectName().toStdString();
    }
    EXPECT_EQ(m_tab->btnMyCrowd->text(), QStringLiteral("My crowds"));
    // The hot row shows its buttons; its hint is the name and the announcement.
    const QRect row = CrowdBox().GetRowRect(0);
    // Makes the row hot, so that the big row draws its buttons for the screenshot.
    Mouse(CrowdBox(), QEvent::MouseMove, QPoint(row.right() - 4, row.top() + 4));
    // The name and the announcement stand on separate lines.
    EXPECT_EQ(CrowdBox().toolTip(), QStringLiteral("Lunch club 午餐群\r\nFridays at noon"));
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(m_tab, QStringLiteral("CrowdDiscussionTab")));
    m_tab->ShowPage(1);
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(m_tab, QStringLiteral("CrowdDiscussionTab-Discussions")));
    // The tab goes before the language scope ends; the checks after it need a new one built with
    // the other language.
    delete m_tab.data();
  }
  // The scope is over, so the tables are reset once more and the next tab gets its Chinese texts.
  ResetStringTables();
  OpenTab();
  EXPECT_EQ(m_tab->btnMyCrowd->text(), QStringLiteral("我的群"));
  EXPECT_EQ(Crowds().acCrowdNew->text(), QStringLiteral("创建一个群..."));
  // A change of skin repaints the tab in the other skin.
  const QImage before = m_tab->grab().toImage();
  SkinObject().SetSkinName(TSkinObject::LoginSkinName());
  // The repaint after a skin change may wait in the event queue, so events are processed before
  // comparing.
  QCoreApplication::processEvents();
  EXPECT_NE(m_tab->grab().toImage(), before);
  EXPECT_TRUE(palvotest::SaveWindowScreenshot(m_tab, QStringLiteral("CrowdDiscussionTab-LoginSkin")));
  // The skin object is shared beyond this fixture, so the default skin is put back for whatever
  // runs next.
  SkinObject().SetSkinName(TSkinObject::DefaultSkinName());
}

}  // namespace crowdtabtest
}  // namespace quarv::appcoretest
