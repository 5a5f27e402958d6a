// The IM main window offscreen against the real application object and
// facade of the GUI-core test folder: the layout rules, tabs and frames,
// the search box, the signature editor, the menus and actions through
// recording window openers, and what the window does on bus events.

#include <gtest/gtest.h>

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <chrono>
#include <map>
#include <thread>

#include "AppCoreTest.h"
#include "GuiWindowCheck.h"
#include "hubrix/MessageIds.h"
#include "quarv/AppInfo.h"
#include "quarv/AppShareMsgs.h"
#include "quarv/AudioMsgs.h"
#include "quarv/BaseIMMainFrame.h"
#include "quarv/ChatMsgs.h"
#include "quarv/CmdSenders.h"
#include "quarv/Conf.h"
#include "quarv/ConfMsgs.h"
#include "quarv/ConfigClasses.h"
#include "quarv/Crowd.h"
#include "quarv/Discussion.h"
#include "quarv/FileTransMsgs.h"
#include "quarv/FormOpeners.h"
#include "quarv/GroupMsgs.h"
#include "quarv/GuiTimer.h"
#include "quarv/IMMainFrames.h"
#include "quarv/IMMainFrm.h"
#include "quarv/IconButton.h"
#include "quarv/MyConfig.h"
#include "quarv/OnlineReminderFrm.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoUtils.h"
#include "quarv/PubGroup.h"
#include "quarv/QuarvPaths.h"
#include "quarv/QuarvSystem.h"
#include "quarv/SipMsgs.h"
#include "quarv/SkinObject.h"
#include "quarv/SmsMsgs.h"
#include "quarv/User.h"
#include "quarv/UserStatusMenuItem.h"
#include "quarv/VideoMsgs.h"

namespace quarv::appcoretest {
namespace mainwindowtest {

// The id the tests log in with; a message naming it is about me, one naming kBobId is about
// somebody else.
constexpr int64_t kMyId = 5001;
constexpr int64_t kBobId = 5002;

// A tab frame that answers what the window asks and records what it is told.
class TRecordingFrame : public TBaseIMMainFrame {
 public:
  using TBaseIMMainFrame::TBaseIMMainFrame;
  // Tests set the plain field, which notifies nobody; the window learns of it when it next asks
  // the frame.
  bool HasPendingReminder() const override { return pending; }
  // Reports success for every object, so a test reads the located list to see what the window
  // asked for.
  bool LocateObject(TDrawObject* object) override {
    located.push_back(object);
    return true;
  }
  // Hands out the frame's own menu, so a test can tell by its address which frame's menu was
  // opened.
  QMenu* ViewPopupMenu() override { return &menu; }
  void RefreshList() override { ++refreshed; }
  bool pending = false;
  std::vector<TDrawObject*> located;
  int refreshed = 0;
  QMenu menu;
};

// A window standing in for a chat, SMS, phone or conference window.
class TStandIn : public QWidget {
 public:
  // Class names of the messages handed over by the openers' Hand functions; event() below does not
  // fill it.
  std::vector<QString> events;
  std::vector<std::pair<intptr_t, intptr_t>> closes;

 protected:
  // Notes the two parameters of a kWmClose message and still passes the event to QWidget, so
  // recording does not swallow it. The null test is needed because ordinary events come through
  // here as well.
  bool event(QEvent* e) override {
    if (auto* message = TWindowMessageEvent::From(e); message != nullptr && message->Message() == kWmClose)
      closes.emplace_back(message->WParam(), message->LParam());
    return QWidget::event(e);
  }
};

// Sets up an application whose dialogs, menus, started programs and chat windows are replaced by
// recorders. A test fills in further openers, calls Open, sends messages on the bus and then reads
// the recording members.
class MainWindowTest : public AppCoreTest {
 protected:
  // The recorder is shared by the tests of the suite and its lines pile up, which is why Requests
  // counts from m_requestsBefore on.
  static testrec::RecorderLog& Recorder() { return guicore::RecorderOnce("Babbro", guicore::RequestIds()); }
  static void SetUpTestSuite() { Recorder(); }

  // The order matters: the services get their replacements first, then the application logs in,
  // and the request baseline is taken last.
  void SetUp() override {
    AppCoreTest::SetUp();
    InstallMyConfigFactory(*m_services);
    // Gui time stands still until a test calls Advance, so waiting periods can be checked without
    // real waiting.
    m_services->ManualClock = &m_clock;
    // No dialog is shown: the text of a message box is noted and confirmAnswer comes back as the
    // button pressed. Dialogs of other classes get the same answer but leave no entry in boxes.
    m_services->RunDialog = [this](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog)) boxes << box->text();
      return static_cast<int>(confirmAnswer);
    };
    // The menu is noted with its position instead of being run, so no test blocks in a menu loop.
    m_services->RunPopupMenu = [this](QMenu* menu, const QPoint& at) { menus.push_back({menu, at}); };
    // Reports a successful start without starting anything, so the code after a successful start
    // runs too.
    m_services->StartProcess = [this](const QString& program, const QStringList& args, const QString&) {
      started.push_back({program, args});
      return true;
    };
    // The services share these objects with the fixture, so an opener set by a test after Open
    // still reaches the window.
    m_services->Provide<TFormOpeners>(m_openers);
    m_services->Provide<TIMMainFrames>(m_frames);
    for (int i = 0; i < kIMMainTabCount; ++i) {
      // i is captured by value, so each factory keeps its own tab number; tabFrames[3] is the
      // frame made for tab 3 whatever the order of creation.
      m_frames->Tabs[i] = [this, i](QWidget* owner) {
        auto* frame = CreateFrame<TRecordingFrame>(owner);
        frame->setObjectName(QStringLiteral("Frame%1").arg(i));
        tabFrames[i] = frame;
        return frame;
      };
    }
    m_frames->SearchFrame = [this](QWidget* owner) {
      // Held by a QPointer, which turns null when the window destroys the frame; tests use that to
      // tell destroyed from hidden.
      searchFrame = CreateFrame<TRecordingFrame>(owner);
      return searchFrame.data();
    };
    RegisterChatWindows();
    if (UsesOwnBus()) {
      // Stop shuts this bus down, not the process's.
      m_app.reset();
      // The previous application is already gone at this point, so two of them do not exist side
      // by side.
      m_app = std::make_unique<TPalvoApp>(TPalvoApp::TClock{}, &m_ownBus);
      m_app->SetExitFunction([this](int code) { m_exitCodes.push_back(code); });
      // The login is sent as a message on the private bus, with the same id, status and database
      // name as the LogIn call in the other branch.
      TImMeLoginResultMsg login;
      login.UserID = kMyId;
      login.Status = usOnline;
      login.DBID = QStringLiteral("db1");
      m_ownBus.Send(login);
    } else {
      LogIn(kMyId, 1700000000, usOnline, QStringLiteral("db1"));
    }
    // With these modules on, a test varies the feature buttons through my permissions.
    TPalvoAppTestAccess::Modules(*m_app).HasConf = true;
    TPalvoAppTestAccess::Modules(*m_app).HasSMS = true;
    TPalvoAppTestAccess::Modules(*m_app).HasFileTrans = true;
    Me()->BaseInfo().Nickname = QStringLiteral("Alice");
    Me()->BaseInfo().Sign = QStringLiteral("Hello");
    // Taken last, so that requests made by earlier tests or by the login above are not counted.
    m_requestsBefore = Recorder().Lines().size();
  }

  // The window goes first, while the application it uses still exists. Deleting is harmless when
  // there is no window or a test has already deleted a chat form, since the pointer is then null.
  // Deletions queued with deleteLater are carried out before the application is torn down.
  void TearDown() override {
    delete TIMMainForm::Instance();
    for (auto& [object, form] : chatForms) delete form.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AppCoreTest::TearDown();
  }

  // Asked in SetUp and not in a constructor, where the override of the derived fixture would not
  // yet be in force.
  virtual bool UsesOwnBus() const { return false; }
  TUser* Me() { return m_app->Me(); }

  // Opens the window at its minimum size, so that the pixel widths the tests expect hold, and lets
  // pending layout and show events run before returning.
  TIMMainForm* Open() {
    TIMMainForm* form = TIMMainForm::ShowIMMainForm(usOnline, true);
    form->resize(TIMMainForm::kMinWidth, TIMMainForm::kMinHeight);
    QCoreApplication::processEvents();
    return form;
  }

  // Chat windows: created hidden, found by their object, fed events.
  void RegisterChatWindows() {
    m_openers->CreatePrivateChatForm = [this](TDrawObject* object, bool visible) -> QWidget* {
      auto* form = new TStandIn;
      form->setVisible(visible);
      // Keyed by the object the chat is with, so a test can check both that a window was made and
      // for whom.
      chatForms[object] = form;
      return form;
    };
    // The reverse lookup, from window to object; a window that was not made by the opener above
    // gives null.
    m_openers->PrivateChatObject = [this](const QWidget* form) -> TDrawObject* {
      for (auto& [object, chat] : chatForms)
        if (chat == form) return object;
      return nullptr;
    };
    // The cast relies on the window coming from CreatePrivateChatForm above, which creates nothing
    // but TStandIn.
    m_openers->HandChatEvent = [](QWidget* form, TQMsg& event) {
      static_cast<TStandIn*>(form)->events.push_back(event.ClassName());
    };
  }

  template <class T>
  T* NewObject(std::unique_ptr<T> object, TBaseAllDataList& registry) {
    // Insert takes a reference to a pointer to the base class, so the object is first moved into
    // one. The result is then fetched back from the registry by the index Insert returns, and so
    // is the object the application itself will find.
    std::unique_ptr<TQuarvBase> base = std::move(object);
    return static_cast<T*>(registry.GetItem(registry.Insert(base)));
  }

  // Id and nickname are set before the insert, so the registry receives a user that already
  // carries them.
  TUser* NewUser(int64_t id, const QString& nickname) {
    auto user = std::make_unique<TUser>();
    user->SetUserID(id);
    user->BaseInfo().Nickname = nickname;
    return NewObject(std::move(user), m_app->AllUsers());
  }

  // Counts the requests with this id since SetUp. With a baseline of 12 and 15 recorded lines, the
  // lines at index 12, 13 and 14 are looked at. Requests may arrive late, so a test expecting one
  // has to wait before it counts.
  size_t Requests(int id) const {
    size_t count = 0;
    const auto lines = Recorder().Lines();
    for (size_t i = m_requestsBefore; i < lines.size(); ++i) count += lines[i].id == id ? 1 : 0;
    return count;
  }

  // Sends the press alone and delivers it at once. Where a button must be operated by Space, the
  // test has to send the release itself.
  static void Key(QWidget* widget, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
  }

  TQMsgMonitor m_ownBus;
  TManualGuiClock m_clock;
  std::shared_ptr<TFormOpeners> m_openers = std::make_shared<TFormOpeners>();
  std::shared_ptr<TIMMainFrames> m_frames = std::make_shared<TIMMainFrames>();
  // Filled by the factories of SetUp when the window creates its frames, so it is empty before
  // Open.
  std::map<int, QPointer<TRecordingFrame>> tabFrames;
  QPointer<TRecordingFrame> searchFrame;
  std::map<TDrawObject*, QPointer<TStandIn>> chatForms;
  QStringList boxes;
  // The answer given to every dialog; a test sets it to No before the action that asks.
  int confirmAnswer = QMessageBox::Yes;
  std::vector<std::pair<QMenu*, QPoint>> menus;
  std::vector<std::pair<QString, QStringList>> started;
  size_t m_requestsBefore = 0;
};

// The application on a bus of its own, so that its Stop leaves the
// process's bus to the other tests.
class MainWindowStopTest : public MainWindowTest {
 protected:
  // Makes SetUp build the application again on m_ownBus.
  bool UsesOwnBus() const override { return true; }
};

// ---- pure layout rules ----

TEST(MainWindowLayout, TabBarAndFeatureButtonsFollowTheirRules) {
  // width and count go in; lefts and widths are the expected rectangles, one entry for each tab.
  struct TabCase {
    int width;
    int count;
    std::vector<int> lefts;
    std::vector<int> widths;
  };
  // One pixel separates neighbouring tabs and the first tabs take the remainder. For 289 and 5
  // tabs, 289 - 4 = 285 gives 57 each. For 293, 289 / 5 is 57 with 4 left over, so four tabs get
  // 58. For 289 and 4 tabs, 286 / 4 is 71 with 2 left over, which gives 72, 72, 71, 71.
  const TabCase tabs[] = {
      {289, 5, {0, 58, 116, 174, 232}, {57, 57, 57, 57, 57}},
      {290, 5, {0, 59, 117, 175, 233}, {58, 57, 57, 57, 57}},
      {293, 5, {0, 59, 118, 177, 236}, {58, 58, 58, 58, 57}},
      {289, 4, {0, 73, 146, 218}, {72, 72, 71, 71}},
      {100, 1, {0}, {100}},
  };
  for (const TabCase& c : tabs) {
    const auto rects = TIMMainForm::TabBarLayout(c.width, 30, c.count);
    // An ASSERT, because the loop below indexes lefts and widths by the number of rectangles
    // returned.
    ASSERT_EQ(rects.size(), c.lefts.size()) << c.width;
    for (size_t i = 0; i < rects.size(); ++i) {
      EXPECT_EQ(rects[i].left(), c.lefts[i]) << c.width << "/" << c.count << " #" << i;
      EXPECT_EQ(rects[i].width(), c.widths[i]) << c.width << "/" << c.count << " #" << i;
    }
    // QRect::right() is left + width - 1, so adding 1 gives the outer edge: 232 + 57 = 289. The
    // last tab must end exactly at the bar's end, with no gap from rounding.
    EXPECT_EQ(rects.back().right() + 1, c.width);
  }
  // No tabs must give an empty result and not a division by zero.
  EXPECT_TRUE(TIMMainForm::TabBarLayout(289, 30, 0).empty());

  struct BigCase {
    int count;
    int width;
    bool captions;
  };
  // The buttons share 289 - 8 = 281 pixels, rounded down: 281 / 2 = 140, 281 / 3 = 93, 281 / 5 =
  // 56. Unlike on the tab bar, the remainder is not handed out.
  const BigCase big[] = {{1, 281, true}, {2, 140, true}, {3, 93, false}, {5, 56, false}};
  for (const BigCase& c : big) {
    const auto rects = TIMMainForm::BigButtonsLayout(289, 56, c.count);
    ASSERT_EQ(static_cast<int>(rects.size()), c.count);
    for (int k = 0; k < c.count; ++k) {
      // The buttons start at 4 and touch each other; three of them lie at 4, 97 and 190.
      EXPECT_EQ(rects[k].left(), 4 + k * c.width) << c.count;
      EXPECT_EQ(rects[k].width(), c.width) << c.count;
    }
    EXPECT_EQ(TIMMainForm::BigButtonsShowCaptions(c.count), c.captions) << c.count;
  }
  EXPECT_TRUE(TIMMainForm::BigButtonsLayout(289, 56, 0).empty());
}

// ---- tabs, frames, feature buttons ----

TEST_F(MainWindowTest, TabsHostTheRegisteredFramesAndFollowPermissions) {
  // The rights are granted before Open, so the window starts with its five tabs and the later part
  // can take one away.
  Me()->PermissionInfo().CanConf = true;
  Me()->PermissionInfo().CanSip = true;
  Me()->PermissionInfo().CanSMS = true;
  TIMMainForm* form = Open();
  EXPECT_EQ(form->windowTitle(), QStringLiteral("%1 - %2").arg(kMyId).arg(AppStr().AppTitle));
  EXPECT_EQ(form->lblNickname->text(), QStringLiteral("Alice"));
  // All five frames exist as soon as the window is open, although just the selected one is
  // visible.
  ASSERT_EQ(tabFrames.size(), 5u);
  EXPECT_EQ(form->CurrentTab(), 0);
  EXPECT_TRUE(tabFrames[0]->isVisible());
  for (int i = 1; i < 5; ++i) EXPECT_FALSE(tabFrames[i]->isVisible()) << i;
  // Five tabs on the 289-pixel bar, 57 each.
  for (TIconButton* tab : form->TabButtons) EXPECT_EQ(tab->width(), 57) << tab->objectName().toStdString();

  // Keyboard: the tab buttons take the focus and Space selects.
  form->TabButtons[2]->setFocus();
  // Press and release are both built here, since the Key helper sends no release.
  QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
  QKeyEvent spaceUp(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
  QCoreApplication::sendEvent(form->TabButtons[2], &space);
  QCoreApplication::sendEvent(form->TabButtons[2], &spaceUp);
  EXPECT_EQ(form->CurrentTab(), 2);
  EXPECT_TRUE(tabFrames[2]->isVisible());
  EXPECT_FALSE(tabFrames[0]->isVisible());
  EXPECT_TRUE(form->TabButtons[2]->Down());
  EXPECT_FALSE(form->TabButtons[0]->Down());

  // Marks come from the frames of the first three tabs only.
  tabFrames[1]->pending = true;
  tabFrames[4]->pending = true;
  // Setting pending changed nothing on the screen yet; this message is what makes the window ask
  // its frames again.
  TUINewMsgReminderPushedMsg pushed;
  m_app->Bus().Send(pushed);
  EXPECT_TRUE(form->TabButtons[1]->Marked());
  EXPECT_FALSE(form->TabButtons[4]->Marked());

  // The arrow pops the frame's view menu 2 pixels below itself.
  Q_EMIT form->TabButtons[1]->CloseButtonClick();
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0].first, &tabFrames[1]->menu);

  // Losing the conference right while its tab is selected goes back to tab 0.
  form->SelectFrame(3);
  Me()->PermissionInfo().CanConf = false;
  // Changing the right on my user object tells nobody. The message must name my id and the
  // permission type for the window to look at the rights again.
  TUIIMUserBaseInfoChangedMsg changed;
  changed.UserID = kMyId;
  changed.InfoTypes = TUserBaseInfoTypeSet{ubiPermission};
  m_app->Bus().Send(changed);
  EXPECT_EQ(form->CurrentTab(), 0);
  EXPECT_TRUE(form->TabButtons[3]->isHidden());
  // Four tabs now share the 289 pixels, which gives widths of 72 or 71, so 71 is the lower bound
  // for each tab still shown.
  for (int i = 0; i < 5; ++i)
    if (i != 3) {
      EXPECT_GE(form->TabButtons[i]->width(), 71) << i;
    }

  // Two feature buttons left (phone, SMS): captions show.
  EXPECT_TRUE(form->btnCreateConf->isHidden());
  EXPECT_EQ(form->btnPhone->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
  // Two more rights bring the feature buttons above two, the largest count at which captions are
  // shown, so the phone button falls back to its icon.
  Me()->PermissionInfo().CanEmailDetect = true;
  Me()->PermissionInfo().CanFileCab = true;
  m_app->Bus().Send(changed);
  EXPECT_EQ(form->btnPhone->toolButtonStyle(), Qt::ToolButtonIconOnly);
}

// My rights come with my information, after the main window has started the
// e-mail detection, whose reports are dropped without the right: the right
// arriving starts it again, so that the mailbox is read now rather than an
// interval later. Other rights changing leave it running.
TEST_F(MainWindowTest, MyEmailRightArrivingStartsTheDetectionAgain) {
  // The account has to be complete before Open, because opening the window is what sends the first
  // start request.
  TEmailDetectInfo& mail = CurrentMyConfig()->EmailDetectInfo();
  mail.Enabled = true;
  mail.IMAPServer = QStringLiteral("127.0.0.1");
  mail.IMAPPort = 1143;
  mail.Email = QStringLiteral("alice");
  // The right is missing at first, yet the start after Open is still expected: the right affects
  // what is done with the reports, not the first start.
  Me()->PermissionInfo().CanEmailDetect = false;
  // Polls every 5 ms for at most 2000 rounds, about 10 seconds, because requests reach the
  // recorder with a delay. It returns the count actually seen, so a timeout shows up as a wrong
  // number in the caller's check.
  const auto waitRequests = [&](int id, size_t n) {
    for (int tries = 0; tries < 2000 && Requests(id) < n; ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return Requests(id);
  };
  Open();
  EXPECT_EQ(waitRequests(hubrix::msg::kEmailStartDetect, 1), 1u);

  TUIIMUserBaseInfoChangedMsg changed;
  changed.UserID = kMyId;
  changed.InfoTypes = TUserBaseInfoTypeSet{ubiPermission};
  // Set before the message is sent, since the window reads the right while handling it.
  Me()->PermissionInfo().CanEmailDetect = true;
  m_app->Bus().Send(changed);
  EXPECT_EQ(waitRequests(hubrix::msg::kEmailStartDetect, 2), 2u);

  // Another right: no further start. The stop goes after it on the same way.
  Me()->PermissionInfo().CanConf = !Me()->PermissionInfo().CanConf;
  m_app->Bus().Send(changed);
  // The stop serves as a marker: once it has been recorded, a start sent before it would have been
  // recorded as well. The count of 2 below is therefore final, without waiting for something that
  // should not come.
  m_app->CmdSenders().Email().StopDetect();
  EXPECT_EQ(waitRequests(hubrix::msg::kEmailStopDetect, 1), 1u);
  EXPECT_EQ(Requests(hubrix::msg::kEmailStartDetect), 2u);
}

TEST_F(MainWindowTest, ActionsAreEnabledOnlyForRegisteredWindows) {
  TIMMainForm* form = Open();
  // No opener has been registered at this point, so the actions have nothing to open.
  EXPECT_FALSE(form->acMsgMgr->isEnabled());
  EXPECT_FALSE(form->acSystemOptions->isEnabled());
  EXPECT_FALSE(form->btnTitleChangeSkin->isEnabled());
  QStringList opened;
  m_openers->ShowMsgMgr = [&](QScreen*) { opened << QStringLiteral("msgmgr"); };
  m_openers->ShowSystemOptions = [&](QWidget*, TSysOptionsPage page) {
    opened << QStringLiteral("options %1").arg(static_cast<int>(page));
  };
  m_openers->ShowSkinManager = [&](QWidget*) { opened << QStringLiteral("skins"); };
  m_openers->ShowSearch = [&](QScreen*, int page) { opened << QStringLiteral("search %1").arg(page); };
  m_openers->ShowFileCab = [&](QScreen*, int type) { opened << QStringLiteral("filecab %1").arg(type); };
  // The openers were added after the window was made, so the enabled states have to be worked out
  // again.
  form->UpdateActions();
  EXPECT_TRUE(form->acMsgMgr->isEnabled());
  EXPECT_TRUE(form->btnTitleChangeSkin->isEnabled());
  form->acMsgMgr->trigger();
  form->acSysOpSecure->trigger();
  form->btnTitleChangeSkin->click();
  form->btnSearch->click();
  form->btnFileCab->click();
  // The entries carry the page number as well, so opening the right window on the wrong page also
  // fails. The order is that of the clicks above.
  EXPECT_EQ(opened,
            (QStringList{QStringLiteral("msgmgr"), QStringLiteral("options 4"), QStringLiteral("skins"),
                         QStringLiteral("search 1"), QStringLiteral("filecab 1")}));
  // The file cabinet asked for on the bus opens at the page given.
  TUIIMShowFileCabmainFormMsg cab;
  // Differs from the 1 that the button passes, which proves that the page comes from the message.
  cab.FileCabType = 3;
  m_app->Bus().Send(cab);
  EXPECT_EQ(opened.back(), QStringLiteral("filecab 3"));
}

TEST_F(MainWindowTest, MenusOpenFromTheirButtonsWithTheirEntries) {
  TIMMainForm* form = Open();
  // The main menu: above the bottom bar, from its button and from the keyboard.
  form->btnMain->click();
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0].first, form->ppMain);
  // The position is compared with the window's own calculation, and the next check makes sure that
  // this point lies above the bottom bar.
  EXPECT_EQ(menus[0].second, form->MainMenuPosition());
  EXPECT_LT(menus[0].second.y(), form->pnlBottom->mapToGlobal(QPoint(0, 0)).y());
  form->btnMain->setFocus();
  // Press and release together make one activation, which adds the second menu.
  Key(form->btnMain, Qt::Key_Space);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
  QCoreApplication::sendEvent(form->btnMain, &release);
  EXPECT_EQ(menus.size(), 2u);
  // The menu key opens it too; Escape leaves the window open.
  Key(form, Qt::Key_Menu);
  ASSERT_EQ(menus.size(), 3u);
  EXPECT_EQ(menus[2].first, form->ppMain);
  Key(form, Qt::Key_Escape);
  EXPECT_TRUE(form->isVisible());
  // Drops the entry made by the menu key, so the counts below go on from 2.
  menus.resize(2);
  const QList<QAction*> main = form->ppMain->actions();
  EXPECT_TRUE(main.contains(form->acLog));
  EXPECT_TRUE(main.contains(form->acLogout));
  EXPECT_TRUE(main.contains(form->acExitApp));
  EXPECT_TRUE(form->mmHelp->actions().contains(form->acHelpAbout));

  // The status menu: my statuses filled in, the sound switches checked.
  m_app->SetDisableAllSounds(true);
  // Opening the menu is what fills in the statuses and sets the check marks; the sound switch was
  // changed outside the window just before.
  form->btnOnlineStatus->click();
  ASSERT_EQ(menus.size(), 3u);
  EXPECT_EQ(menus[2].first, form->ppStatus);
  EXPECT_TRUE(form->acDisableAllSounds->isChecked());
  // The status list on top, the status in force checked.
  QStringList statusEntries;
  // The menu also holds other actions, such as the sound switch, so the status entries are picked
  // out by class. A checked entry gets a star appended for the comparisons below.
  for (QAction* action : form->ppStatus->actions())
    if (qobject_cast<TUserStatusMenuItem*>(action) != nullptr)
      statusEntries << action->text() + (action->isChecked() ? QStringLiteral(" *") : QString());
  EXPECT_EQ(statusEntries.size(), CurrentMyConfig()->UserStatusInfo().UserStatusList().GetCount());
  EXPECT_EQ(statusEntries.value(0), WideFormat(AppStr().CurrentFmt, ImStr().UserStatusOnLine) + " *");
  // Exactly one entry may carry the star, since one status is in force at a time.
  EXPECT_EQ(statusEntries.filter(QStringLiteral(" *")).size(), 1);
  // Quiet: the flash switch is checked and locked.
  Me()->IMUserInfo().SetStatus(usQuiet);
  // The status was set without a message, so the switch has to be brought up to date when the menu
  // opens.
  form->PopupAvatarMenu();
  EXPECT_EQ(menus.back().first, form->ppAvatar);
  EXPECT_TRUE(form->acDisableTrayIconFlash->isChecked());
  EXPECT_FALSE(form->acDisableTrayIconFlash->isEnabled());
  // Toggling a switch refreshes the status hint.
  Me()->IMUserInfo().SetStatus(usOnline);
  // The sounds were disabled above, so this one toggle must enable them again.
  form->acDisableAllSounds->trigger();
  EXPECT_FALSE(m_app->DisableAllSounds());
  EXPECT_TRUE(form->btnOnlineStatus->toolTip().contains(AppStr().OpenBtnCaption));

  // A status text added through the editor is kept and saved.
  m_openers->EditUserStatus = [](QWidget*, const QString&, int& status, QString& text) {
    // Plays a user who accepts the editor: the two reference parameters carry the input back and
    // true means that it was confirmed.
    status = usAway;
    text = QStringLiteral("At lunch");
    return true;
  };
  form->UpdateActions();
  ASSERT_TRUE(form->acAddUserStatusInfo->isEnabled());
  // Taken before the action runs. With n statuses before, the count must become n + 1 and the new
  // entry is found at index n.
  const int statuses = CurrentMyConfig()->UserStatusInfo().UserStatusList().GetCount();
  form->acAddUserStatusInfo->trigger();
  TUserStatusList& list = CurrentMyConfig()->UserStatusInfo().UserStatusList();
  ASSERT_EQ(list.GetCount(), statuses + 1);
  EXPECT_EQ(list.GetItem(statuses)->Desc(), QStringLiteral("At lunch"));
  EXPECT_EQ(list.GetItem(statuses)->Status, usAway);

  // Log out asks first; No keeps the session.
  confirmAnswer = QMessageBox::No;
  form->acLogout->trigger();
  // Neither a new program nor an exit may be recorded, as either would mean that the session had
  // ended despite the No.
  EXPECT_TRUE(started.empty());
  EXPECT_TRUE(m_exitCodes.empty());

  // A lost connection: the hint says so first, until I am back.
  TImServerDisconnectedMsg lost;
  m_app->Bus().Send(lost);
  EXPECT_TRUE(
      form->btnOnlineStatus->toolTip().startsWith(form->ResConnectionLost.Text() + QLatin1Char('\n')));
  // The menu is opened again so that its entries are made for the lost connection; none of the
  // statuses can be chosen then.
  form->btnOnlineStatus->click();
  for (QAction* action : form->ppStatus->actions())
    if (qobject_cast<TUserStatusMenuItem*>(action) != nullptr) EXPECT_FALSE(action->isEnabled());
}

// ---- search ----

TEST_F(MainWindowTest, SearchBoxHidesTheTabsAndLocatesWhatWasChosen) {
  TIMMainForm* form = Open();
  // The recording frame filters nothing, so the crowd needs no name that matches the typed text.
  auto crowd = std::make_unique<TCrowd>();
  crowd->SetCrowdID(77);
  TCrowd* builders = NewObject(std::move(crowd), m_app->AllCrowds());

  // Setting the text is enough: the search frame must exist and hold the filter straight away,
  // without Enter.
  form->edtSearch->setText(QStringLiteral("bu"));
  ASSERT_NE(searchFrame, nullptr);
  // The typed text reaches the search frame through its filter.
  EXPECT_EQ(searchFrame->FilterText(), QStringLiteral("bu"));
  EXPECT_TRUE(form->pnlFrameButtons->isHidden());
  EXPECT_TRUE(form->pnlMainFrames->isHidden());
  EXPECT_FALSE(form->btnClear->isHidden());
  // Enter applies again; the one frame takes the new text.
  form->edtSearch->setText(QStringLiteral("bui"));
  Key(form->edtSearch, Qt::Key_Return);
  EXPECT_EQ(searchFrame->FilterText(), QStringLiteral("bui"));

  // Choosing a crowd selects its tab, locates it and keeps the text.
  Q_EMIT searchFrame->QueryLocation(builders, false);
  // Null as soon as the signal returns, so the frame was destroyed and not just hidden. Later code
  // must not use searchFrame until new text has been typed.
  EXPECT_EQ(searchFrame, nullptr);
  EXPECT_EQ(form->CurrentTab(), 2);
  // The comparison with a list of one also catches an object located twice.
  EXPECT_EQ(tabFrames[2]->located, std::vector<TDrawObject*>{builders});
  EXPECT_FALSE(form->pnlFrameButtons->isHidden());
  EXPECT_EQ(form->edtSearch->text(), QStringLiteral("bui"));

  // Escape empties the box and brings the frames back.
  form->edtSearch->setText(QStringLiteral("x"));
  EXPECT_TRUE(form->pnlMainFrames->isHidden());
  Key(form->edtSearch, Qt::Key_Escape);
  EXPECT_TRUE(form->edtSearch->text().isEmpty());
  EXPECT_FALSE(form->pnlMainFrames->isHidden());
  EXPECT_TRUE(form->btnClear->isHidden());
  // Leaving the search with Escape destroys the second search frame too.
  EXPECT_EQ(searchFrame, nullptr);
}

// ---- signature ----

TEST_F(MainWindowTest, SignatureEditorCommitsOnlyAChangeAndCancelsWithEscape) {
  TIMMainForm* form = Open();
  // typed is put into the editor, key ends the editing, and sent is the number of requests that
  // must follow.
  struct Case {
    const char* name;
    QString typed;
    int key;
    size_t sent;
  };
  // The order matters: every case expects the editor to open with Hello, so the one case that
  // really changes the signature has to come last.
  const Case cases[] = {
      {"unchanged Enter", QStringLiteral("Hello"), Qt::Key_Return, 0},
      {"changed Escape", QStringLiteral("Bye"), Qt::Key_Escape, 0},
      {"changed Enter", QStringLiteral("Bye"), Qt::Key_Return, 1},
  };
  for (const Case& c : cases) {
    // The cases share one recording, so each compares against the count at its own start.
    const size_t before = Requests(hubrix::msg::kImChangeMyBaseInfo);
    form->btnSign->click();
    ASSERT_FALSE(form->edtSign->isHidden()) << c.name;
    EXPECT_TRUE(form->btnSign->isHidden()) << c.name;
    EXPECT_EQ(form->edtSign->text(), QStringLiteral("Hello")) << c.name;
    form->edtSign->setText(c.typed);
    Key(form->edtSign, c.key);
    EXPECT_TRUE(form->edtSign->isHidden()) << c.name;
    EXPECT_FALSE(form->btnSign->isHidden()) << c.name;
    // A request arrives with a delay, so the case that expects one waits for it before counting.
    if (c.sent > 0) {
      const auto line = Recorder().WaitFor(
          [&](const testrec::Line& l) { return l.id == hubrix::msg::kImChangeMyBaseInfo; });
      ASSERT_TRUE(line.has_value()) << c.name;
      EXPECT_NE(line->text.find("sign=\"Bye\""), std::string::npos) << line->text;
    }
    EXPECT_EQ(Requests(hubrix::msg::kImChangeMyBaseInfo) - before, c.sent) << c.name;
  }
  // The committed text shows up on the button at once, here as its tooltip.
  EXPECT_EQ(form->btnSign->toolTip(), QStringLiteral("Bye"));
  EXPECT_EQ(form->edtSign->maxLength(), TIMMainForm::kMaxSignLength);
}

// ---- bus events ----

TEST_F(MainWindowTest, ChatEventsReachAHiddenChatWindowOfTheirDestination) {
  Open();
  // The objects are created after the window is open, so it has to look them up when a message
  // arrives.
  TUser* bob = NewUser(kBobId, QStringLiteral("Bob"));
  auto crowd = std::make_unique<TCrowd>();
  crowd->SetCrowdID(300);
  TCrowd* builders = NewObject(std::move(crowd), m_app->AllCrowds());
  auto discussion = std::make_unique<TDiscussion>();
  discussion->SetDiscussionID(500);
  TDiscussion* talk = NewObject(std::move(discussion), m_app->AllDiscussions());
  // A public group three levels below my top group.
  TPubGroup* parent = nullptr;
  TPubGroup* deepest = nullptr;
  // Builds a chain: 100 goes into my top list, 110 below 100 and 111 below 110. After each round
  // parent is the group just made, and deepest ends up as 111. A search that looks at my top list
  // alone would not find it.
  for (int64_t id : {100, 110, 111}) {
    auto group = std::make_unique<TPubGroup>();
    group->ID = id;
    TPubGroup* made = NewObject(std::move(group), m_app->AllPubGroups());
    if (parent == nullptr) {
      m_app->MyPubGroups().Add(made);
    } else {
      parent->RefSubGroupList().Add(made);
    }
    parent = deepest = made;
  }

  // A null destination means that the message must not open a window.
  struct Case {
    const char* name;
    int64_t from;
    int groupType;
    int64_t groupId;
    TDrawObject* destination;
  };
  // The failing cases differ from a working one in a single point: type 4 uses the id of the
  // existing crowd, 301 uses the crowd type with an unknown id, and the last one is a private
  // message whose sender is me.
  const Case cases[] = {
      {"private", kBobId, 0, 0, bob},
      {"public group", kBobId, 1, 111, deepest},
      {"crowd", kBobId, 3, 300, builders},
      {"discussion", kBobId, 5, 500, talk},
      {"unknown group type", kBobId, 4, 300, nullptr},
      {"unknown crowd", kBobId, 3, 301, nullptr},
      {"from me", kMyId, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    // Forgets the previous window, which has been deleted by then, so the size check counts the
    // windows of this case alone.
    chatForms.clear();
    TChatRecvTextMessageMsg text;
    text.FromUserID = c.from;
    text.GroupType = c.groupType;
    text.GroupID = c.groupId;
    m_app->Bus().Send(text);
    if (c.destination == nullptr) {
      EXPECT_TRUE(chatForms.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(chatForms.size(), 1u) << c.name;
    TStandIn* form = chatForms.begin()->second;
    EXPECT_EQ(chatForms.begin()->first, c.destination) << c.name;
    // The message creates the window without showing it; it is not for the main window to bring
    // the chat forward.
    EXPECT_FALSE(form->isVisible()) << c.name;
    EXPECT_EQ(form->events, std::vector<QString>{QStringLiteral("TChatRecvTextMessageMsg")}) << c.name;
    // A second message finds the window and is left to it.
    m_app->Bus().Send(text);
    EXPECT_EQ(chatForms.size(), 1u) << c.name;
    EXPECT_EQ(form->events.size(), 1u) << c.name;
    // Four of the cases come from Bob, and the next part expects to create his window anew, so no
    // chat window may be left over.
    delete form;
  }

  // Invitations go to the sender's window.
  chatForms.clear();
  // An invitation carries no group here; its sender alone decides on the window.
  TVideoImChatInviteMsg video;
  video.FromUserID = kBobId;
  m_app->Bus().Send(video);
  ASSERT_EQ(chatForms.size(), 1u);
  EXPECT_EQ(chatForms.begin()->first, bob);
  EXPECT_EQ(chatForms.begin()->second->events, std::vector<QString>{QStringLiteral("TVideoImChatInviteMsg")});
  TFileTransIMFileInviteMsg file;
  file.FromUserID = kBobId;
  m_app->Bus().Send(file);
  // Bob's window already exists, so the file invitation is left to it and the count stays at 1.
  EXPECT_EQ(chatForms.begin()->second->events.size(), 1u);
  // An invitation from someone unknown opens nothing.
  delete chatForms.begin()->second.data();
  chatForms.clear();
  TAudioImChatInviteMsg audio;
  // No user with this id has been registered, so there is no object to open a chat for.
  audio.FromUserID = 9999;
  m_app->Bus().Send(audio);
  EXPECT_TRUE(chatForms.empty());
}

// The reminder manager as the window's creation finds it: its listener of
// chat texts drops a blocked sender's messages.
class TBlockingReminders : public IReminderManager {
 public:
  // Subscribes once however often it is called; a second listener would handle each message twice.
  void EnsureSubscribed() override {
    if (m_subscribed) return;
    m_subscribed = true;
    WindowCtx().Bus().AddListener<TChatRecvTextMessageMsg>(&m_owner, [this](TChatRecvTextMessageMsg& msg) {
      // A message marked as handled here must not make the main window open a chat, which works
      // only if this listener runs first.
      if (msg.FromUserID == blocked) msg.Handled = true;
    });
  }
  // Zero matches none of the users in these tests, so nothing is dropped until a test sets an id.
  int64_t blocked = 0;

 private:
  QObject m_owner;
  bool m_subscribed = false;
};

TEST_F(MainWindowTest, TheReminderManagerListensBeforeTheWindow) {
  auto reminders = std::make_shared<TBlockingReminders>();
  reminders->blocked = kBobId;
  // Has to be provided before Open, because the window's creation is the moment at which the
  // manager subscribes.
  m_services->Provide<IReminderManager>(reminders);
  Open();
  TUser* bob = NewUser(kBobId, QStringLiteral("Bob"));
  // The counterpart to Bob: her message must get through, which shows that the blocking and not a
  // general failure kept Bob's window from opening.
  TUser* carol = NewUser(kBobId + 1, QStringLiteral("Carol"));
  for (TUser* sender : {bob, carol}) {
    TChatRecvTextMessageMsg text;
    text.FromUserID = sender->GetUserID();
    m_app->Bus().Send(text);
  }
  ASSERT_EQ(chatForms.size(), 1u);
  EXPECT_EQ(chatForms.begin()->first, carol);
}

TEST_F(MainWindowTest, FailedConferenceEntriesTellWhyAndCleanUp) {
  TIMMainForm* form = Open();
  auto conf = std::make_unique<TConf>();
  conf->ConfID = 8801;
  conf->Subject = QStringLiteral("Weekly");
  // The registry of all conferences gives the subject for the texts; my own list is filled
  // separately in each round.
  TConf* weekly = NewObject(std::move(conf), m_app->AllConfs());
  auto confWindow = std::make_unique<TStandIn>();
  // A conference window counts as open during the whole test, so each failure has something to
  // close.
  m_openers->FindConfMainForm = [&]() -> QWidget* { return confWindow.get(); };
  std::vector<int64_t> infoClosed;
  m_openers->CloseConfInfoForm = [&](int64_t id) { infoClosed.push_back(id); };

  struct Case {
    int result;
    int64_t confId;
    QString text;
  };
  // A conference that is known appears as subject and id, while 42 is unknown and appears as the
  // bare number. Result 7 has no text of its own in the window and takes the general error text,
  // without a conference.
  const Case cases[] = {
      {200, 8801, WideFormat(form->ResConfNotExistsFmt.Text(), QStringLiteral(" [Weekly(8801)] "))},
      {201, 8801,
       WideFormat(form->ResPasswordErrorJoinConfFailureFmt.Text(), QStringLiteral(" [Weekly(8801)] "))},
      {202, 42, WideFormat(form->ResConferenceLockedCannotJoinFmt.Text(), QStringLiteral(" [42] "))},
      {7, 0, TPalvofn::GetErrorText(7)},
  };
  for (const Case& c : cases) {
    // The case with result 200 removes the conference from my list, so the list is put back before
    // each round.
    m_app->MyConfs().Clear();
    m_app->MyConfs().Add(weekly);
    boxes.clear();
    confWindow->closes.clear();
    TConfMeEnterResultMsg result;
    result.ConfID = c.confId;
    result.EnterResult = c.result;
    m_app->Bus().Send(result);
    // The box and the closing come after Send has returned, so the test processes events until
    // both have been seen.
    ASSERT_TRUE(ProcessUntil([&] { return !boxes.isEmpty() && !confWindow->closes.empty(); })) << c.result;
    EXPECT_EQ(boxes, QStringList{c.text}) << c.result;
    EXPECT_EQ(confWindow->closes, (std::vector<std::pair<intptr_t, intptr_t>>{{100, 100}})) << c.result;
    // Both sides are conditions: the conference must be missing from my list after result 200 and
    // still be there after the others.
    EXPECT_EQ(m_app->MyConfs().IndexOfID(8801) < 0, c.result == 200) << c.result;
  }
  // Neither record is cleared between the rounds, so a single entry here and a single refresh
  // below mean that one of the four cases did this clean-up.
  EXPECT_EQ(infoClosed, std::vector<int64_t>{8801});
  EXPECT_EQ(tabFrames[3]->refreshed, 1);
  // Outside guest mode a failed entry neither starts the program again nor ends it.
  EXPECT_TRUE(started.empty());
  EXPECT_TRUE(m_exitCodes.empty());
}

TEST_F(MainWindowStopTest, AGuestsFailedEntryStartsTheGuestJoinAgain) {
  Open();
  // Set after Open and before the message; the guest mode is what turns result 201, a plain
  // message box in the test above, into a restart.
  m_app->SetGuestMode(1);
  TConfMeEnterResultMsg guest;
  guest.ConfID = 8801;
  guest.EnterResult = 201;
  m_app->Bus().Send(guest);
  // The box comes first and the restart follows it, so the test waits for the start as the later
  // event.
  ASSERT_TRUE(ProcessUntil([&] { return !started.empty(); }));
  EXPECT_EQ(boxes.size(), 1);
  // The first argument selects what the newly started program does.
  EXPECT_EQ(started[0].second.value(0), QStringLiteral("GuestJoinConf"));
  EXPECT_EQ(m_exitCodes, std::vector<int>{0});
}

TEST_F(MainWindowTest, ConferenceEnteredOpensTheConferenceWindow) {
  Open();
  std::vector<std::tuple<int64_t, QString, int64_t>> created;
  TStandIn confWindow;
  // Notes what it is given and returns the window without showing it, so the visibility checked
  // below comes from the main window.
  m_openers->CreateConfMainForm = [&](QScreen*, int64_t id, const QString& xml, int64_t time) -> QWidget* {
    created.emplace_back(id, xml, time);
    return &confWindow;
  };
  TConfMeEnterResultMsg entered;
  entered.ConfID = 8802;
  entered.ConfXml = QStringLiteral("<conf/>");
  entered.TimeUTC = 1700000100;
  m_app->Bus().Send(entered);
  ASSERT_EQ(created.size(), 1u);
  // Id, XML and time must pass from the message to the opener unchanged.
  EXPECT_EQ(created[0], std::make_tuple(int64_t{8802}, QStringLiteral("<conf/>"), int64_t{1700000100}));
  EXPECT_TRUE(confWindow.isVisible());
  // With the window open the caption is refreshed instead.
  int refreshed = 0;
  m_openers->FindConfMainForm = [&]() -> QWidget* { return &confWindow; };
  m_openers->RefreshConfCaption = [&](QWidget*) { ++refreshed; };
  // The very same message again: what differs is that an open window can now be found, so the
  // caption is refreshed and created stays at 1.
  m_app->Bus().Send(entered);
  EXPECT_EQ(created.size(), 1u);
  EXPECT_EQ(refreshed, 1);
}

TEST_F(MainWindowStopTest, ForcedLogoutStartsTheNoticeAndEnds) {
  Open();
  // The blank and the ampersand need encoding in a URL; the check on args[3] below depends on this
  // name.
  Me()->BaseInfo().AccountName = QStringLiteral("al ice&x");
  // Switched on first, so that the final check can see the forced logout switching it off.
  AppInfo().AutoLoginEnabled = true;
  // Another user's deletion changes nothing.
  TImUserDestroyedMsg other;
  other.UserID = kBobId;
  m_app->Bus().Send(other);
  EXPECT_TRUE(started.empty());

  TImMeLogoutMsg logout;
  // Reason 3 must come out as error text 10003 in the arguments.
  logout.Reason = 3;
  m_app->Bus().Send(logout);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].first, paths::ProgramFile());
  const QStringList args = started[0].second;
  // An ASSERT, as the four arguments are read by index below.
  ASSERT_EQ(args.size(), 4);
  EXPECT_EQ(args[0], QStringLiteral("LoginAgain"));
  EXPECT_EQ(args[1], SkinObject().SkinName());
  EXPECT_EQ(args[2], TPalvofn::GetErrorText(10003));
  // The expected value comes from the same function the window would use, so the separate check
  // for a blank is what tests the encoding.
  EXPECT_EQ(args[3], TPalvofn::GetChangePasswordUrl());
  EXPECT_FALSE(args[3].contains(QLatin1Char(' ')));
  EXPECT_FALSE(AppInfo().AutoLoginEnabled);
  EXPECT_EQ(m_exitCodes, std::vector<int>{0});
}

TEST_F(MainWindowStopTest, DeletedAccountStartsTheDeletedNotice) {
  Open();
  // The counterpart to the forced logout: here the setting must still be on at the end.
  AppInfo().AutoLoginEnabled = true;
  TImUserDestroyedMsg mine;
  mine.UserID = kMyId;
  m_app->Bus().Send(mine);
  ASSERT_EQ(started.size(), 1u);
  // Two arguments suffice, since this notice takes neither a text nor a URL.
  EXPECT_EQ(started[0].second, (QStringList{QStringLiteral("UserDeleted"), SkinObject().SkinName()}));
  EXPECT_TRUE(AppInfo().AutoLoginEnabled);
  EXPECT_EQ(m_exitCodes, std::vector<int>{0});
}

TEST_F(MainWindowTest, QuietModeIsExplainedOnceWhenChosenFromTheMenu) {
  Open();
  // Does what a confirmed status change does: it sets the status, then announces it. The notice is
  // posted and not shown inside Send, so the posted events are delivered before the boxes are
  // counted.
  const auto statusChanged = [&](TUserStatusEnum status) {
    Me()->IMUserInfo().SetStatus(status);
    TUIIMUserBaseInfoChangedMsg changed;
    changed.UserID = kMyId;
    changed.InfoTypes = TUserBaseInfoTypeSet{ubiStatus};
    m_app->Bus().Send(changed);
    QCoreApplication::sendPostedEvents();
  };
  // Quiet set elsewhere: nothing.
  statusChanged(usQuiet);
  EXPECT_TRUE(boxes.isEmpty());
  // Chosen from the menu: once, when the server confirms.
  m_app->SetQuietNoticePending(true);
  // The pending flag is now set, so the same change that was silent before brings up the box.
  statusChanged(usQuiet);
  EXPECT_EQ(boxes.size(), 1);
  // Going online and back to quiet shows no second box, because the first one used up the pending
  // flag.
  statusChanged(usOnline);
  statusChanged(usQuiet);
  EXPECT_EQ(boxes.size(), 1);
  EXPECT_FALSE(m_app->QuietNoticePending());
}

TEST_F(MainWindowTest, SmsAndPhoneInvitationsReachTheirClosedWindows) {
  Open();
  TUser* bob = NewUser(kBobId, QStringLiteral("Bob"));
  // An incoming text is matched to a user by this number.
  bob->BaseInfo().Mobile = QStringLiteral("13600000000");
  TStandIn sms;
  TStandIn phone;
  // Null means that no such window is open. The openers capture both variables by reference, so
  // assigning one later opens that window as far as the main window can tell.
  QWidget* openSms = nullptr;
  QWidget* openPhone = nullptr;
  std::vector<std::tuple<int, QString, bool>> smsOpened;
  int phoneOpened = 0;
  m_openers->FindSMSForm = [&] { return openSms; };
  m_openers->ShowSMS = [&](QScreen*, int page, const QString& number, bool show) -> QWidget* {
    // show is recorded too, since the window has to be asked for hidden.
    smsOpened.emplace_back(page, number, show);
    return &sms;
  };
  m_openers->HandSMSEvent = [&](QWidget* form, TQMsg& event) {
    static_cast<TStandIn*>(form)->events.push_back(event.ClassName());
  };
  m_openers->FindPhoneForm = [&] { return openPhone; };
  m_openers->ShowPhone = [&](TUser*, const QString&) -> QWidget* {
    ++phoneOpened;
    return &phone;
  };
  // A copy of the same function; it works for both windows because both are TStandIn.
  m_openers->HandPhoneEvent = m_openers->HandSMSEvent;

  // The number belongs to no user, so the message opens nothing.
  TSmsRecvTextMsg stranger;
  stranger.PhoneNumber = QStringLiteral("13999999999");
  m_app->Bus().Send(stranger);
  EXPECT_TRUE(smsOpened.empty());
  TSmsRecvTextMsg fromBob;
  fromBob.PhoneNumber = QStringLiteral("13600000000");
  m_app->Bus().Send(fromBob);
  TSmsSendTextResultMsg result;
  m_app->Bus().Send(result);
  EXPECT_TRUE(result.Handled);
  // The received text asks for page 1 with the sender's number, the send result for page 0 without
  // a number. Both ask for a hidden window.
  EXPECT_EQ(smsOpened, (std::vector<std::tuple<int, QString, bool>>{{1, QStringLiteral("13600000000"), false},
                                                                    {0, QString(), false}}));
  EXPECT_EQ(sms.events, (std::vector<QString>{QStringLiteral("TSmsRecvTextMsg"),
                                              QStringLiteral("TSmsSendTextResultMsg")}));
  // An open SMS window listens for itself.
  openSms = &sms;
  // Handing the message over here as well would give an open window the same text twice, so the
  // count must stay at 2.
  m_app->Bus().Send(fromBob);
  EXPECT_EQ(sms.events.size(), 2u);

  TSipImChatInviteMsg invite;
  m_app->Bus().Send(invite);
  EXPECT_EQ(phoneOpened, 1);
  EXPECT_EQ(phone.events, std::vector<QString>{QStringLiteral("TSipImChatInviteMsg")});
  // From here on a phone window can be found, so the second invitation opens no other.
  openPhone = &phone;
  m_app->Bus().Send(invite);
  EXPECT_EQ(phoneOpened, 1);
}

TEST_F(MainWindowTest, NewMailDotAndOnlineNoticeQuietTime) {
  TIMMainForm* form = Open();
  // This message sets the mark for new mail, and the one about the opened mail page clears it.
  TUIIMRecvNewMailMsg mail;
  m_app->Bus().Send(mail);
  EXPECT_TRUE(form->NewMail());
  TUIIMNewMailReminderUrlOpenedMsg opened;
  m_app->Bus().Send(opened);
  EXPECT_FALSE(form->NewMail());

  // Online notices wait 3000 ms after the group list ends.
  CurrentMyConfig()->UserReminderInfo().OnlineReminderType = ortReminderAll;
  TUser* bob = NewUser(kBobId, QStringLiteral("Bob"));
  // Counts the visible notice windows among all top-level windows, since the main window gives no
  // access to them.
  const auto notices = [] {
    int n = 0;
    for (QWidget* window : QApplication::topLevelWidgets())
      n += qobject_cast<TOnlineReminderForm*>(window) != nullptr && window->isVisible() ? 1 : 0;
    return n;
  };
  // Passing through offline makes each call a real change to online, even when Bob is online
  // already from the call before.
  const auto bobComesOnline = [&] {
    bob->IMUserInfo().SetStatus(usOffline);
    bob->IMUserInfo().SetStatus(usOnline);
    TUIIMUserBaseInfoChangedMsg changed;
    changed.UserID = kBobId;
    changed.InfoTypes = TUserBaseInfoTypeSet{ubiStatus};
    m_app->Bus().Send(changed);
  };
  // The probe's report of the quiet time agrees with the notices.
  const auto quiet = [form] { return form->property("OnlineNoticesQuiet").toBool(); };
  // Zero means that the group list has not ended yet, and until then notices stay quiet however
  // much time passes.
  EXPECT_EQ(form->GroupListEndTime(), 0);
  EXPECT_TRUE(quiet());
  bobComesOnline();
  EXPECT_EQ(notices(), 0);
  // The clock starts at 0, so the list ends at 500. After 2000 more, 2000 of the 3000 ms have
  // passed and it is still quiet; after another 2000 the distance is 4000 and Bob's notice
  // appears.
  m_clock.Advance(500);
  TGroupListReportEndMsg end;
  m_app->Bus().Send(end);
  EXPECT_EQ(form->GroupListEndTime(), 500);
  m_clock.Advance(2000);
  EXPECT_TRUE(quiet());
  bobComesOnline();
  EXPECT_EQ(notices(), 0);
  m_clock.Advance(2000);
  EXPECT_FALSE(quiet());
  bobComesOnline();
  EXPECT_EQ(notices(), 1);
  // topLevelWidgets returns a list of its own, so deleting while walking through it is fine. A
  // notice left behind would be counted by later checks of this kind.
  for (QWidget* window : QApplication::topLevelWidgets())
    if (qobject_cast<TOnlineReminderForm*>(window) != nullptr) delete window;
}

// ---- translation and screenshots ----

TEST_F(MainWindowTest, HasItsLanguageEntriesAndScreenshots) {
  // With these rights the tabs and feature buttons that depend on them appear in the pictures and
  // are covered by the text checks.
  Me()->PermissionInfo().CanConf = true;
  Me()->PermissionInfo().CanSip = true;
  Me()->PermissionInfo().CanSMS = true;
  Me()->PermissionInfo().CanEmailDetect = true;
  SkinObject().SetSkinName(TSkinObject::DefaultSkinName());
  TIMMainForm* form = Open();
  {
    // The language holds for this block; leaving it brings back the previous one, on which the
    // checks after the block rely.
    palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
    // The shared text tables read the language in force again.
    ResetStringTables();
    // Texts already on the window do not follow the language by themselves, so they are set again,
    // after the tables have been reset.
    form->Translate();
    // Comparing the joined names with an empty string makes a failure print the entries that are
    // missing.
    EXPECT_EQ(palvotest::MissingLanguageKeys(form).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(palvotest::HanTexts(form).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(form->acExitApp->text(), QStringLiteral("Exit"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(form, QStringLiteral("IMMainForm")));
    for (QMenu* menu : {form->ppMain, form->ppStatus}) {
      // The menus are normally filled on opening from their buttons, which is bypassed here. popup
      // returns at once, so the events have to run before the picture is taken, and the menu is
      // hidden before the next one opens.
      form->PrepareMenus();
      menu->popup(form->mapToGlobal(QPoint(10, 10)));
      QCoreApplication::processEvents();
      EXPECT_TRUE(palvotest::SaveWindowScreenshot(menu, QStringLiteral("IMMainForm-") + menu->objectName()));
      menu->hide();
    }
  }
  // The tables still hold the English texts, so they are reset before the window takes its texts
  // from them again.
  ResetStringTables();
  form->Translate();
  EXPECT_EQ(form->btnCreateConf->text(), QStringLiteral("创建会议"));

  // A change of skin repaints the top panel in the new skin.
  const auto topColour = [&] {
    // Samples one pixel at half the width and 4 pixels above the lower edge, from a fresh
    // rendering of the panel.
    return form->pnlTop->grab().toImage().pixelColor(form->pnlTop->width() / 2, form->pnlTop->height() - 4);
  };
  const QColor lightTop = topColour();
  SkinObject().SetSkinName(TSkinObject::LoginSkinName());
  QCoreApplication::processEvents();
  const QColor darkTop = topColour();
  // Lightness runs from 0 to 255. The gap between the two bounds proves a clear change from light
  // to dark without fixing exact colours.
  EXPECT_GT(lightTop.lightness(), 160) << lightTop.name().toStdString();
  EXPECT_LT(darkTop.lightness(), 100) << darkTop.name().toStdString();
  EXPECT_TRUE(palvotest::SaveWindowScreenshot(form, QStringLiteral("IMMainForm-LoginSkin")));

  // In each skin a user can choose, in both languages.
  for (const QString& skin : TSkinObject::GetChoosableSkinNames()) {
    SkinObject().SetSkinName(skin);
    // The directory is read after the new name has been set, so it belongs to the new skin.
    m_app->SetSkinPath(SkinObject().GetSkinDirectory());
    for (const QString& code : {QStringLiteral("en_us"), QStringLiteral("zh_cn")}) {
      // Created anew in each round and ended with it, so one language is put back before the next
      // is set. Skin and code are both part of the picture's name, so no picture overwrites
      // another.
      palvotest::TShippedLanguageScope language(code);
      ResetStringTables();
      form->Translate();
      QCoreApplication::processEvents();
      EXPECT_TRUE(palvotest::SaveWindowScreenshot(form, QStringLiteral("IMMainForm-%1-%2").arg(skin, code)));
    }
  }
  // The skin and the text tables outlive this test, so both are put back for the tests that
  // follow.
  ResetStringTables();
  form->Translate();
  SkinObject().SetSkinName(TSkinObject::DefaultSkinName());
}

}  // namespace mainwindowtest
}  // namespace quarv::appcoretest
