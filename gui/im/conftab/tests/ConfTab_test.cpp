// The conferences tab and the conference information dialog offscreen
// against the real application object of the GUI-core test folder: the
// list's order and events, entering, deleting, the menus and their
// actions, the dialog's fields and members, keys, translation and skins.
// Requests are read from Babbro's recorder copy.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>

#include "AppCoreTest.h"
#include "GuiWindowCheck.h"
#include "QtTestLoop.h"
#include "quarv/AllDataList.h"
#include "quarv/Conf.h"
#include "quarv/ConfInfoFrm.h"
#include "quarv/ConfMsgs.h"
#include "quarv/ConfObject.h"
#include "quarv/FormOpeners.h"
#include "quarv/GroupMsgs.h"
#include "quarv/IMConfListBox.h"
#include "quarv/IMConfListFrame.h"
#include "quarv/IMMainFrames.h"
#include "quarv/IMWindows.h"
#include "quarv/ImMsgs.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoConsts.h"
#include "quarv/QuarvSystem.h"
#include "quarv/SkinObject.h"
#include "quarv/User.h"

namespace quarv::appcoretest {
namespace conftabtest {

// The logged-in user. Conferences created by this id count as mine and are destroyed on delete;
// Bob's are left.
constexpr int64_t kMyId = 7001;
constexpr int64_t kBobId = 7002;
// A fixed clock for the login; start times are written as offsets from it, so the expected order
// does not depend on the day.
constexpr int64_t kNow = 1700000000;

// Runs the tab with its surroundings replaced by notes: message boxes land in boxes, requested
// popup menus in menus and calls to create a conference in created. Tests compare these lists and
// the requests sent.
class ConfTabTest : public AppCoreTest {
 protected:
  static testrec::RecorderLog& Recorder() { return guicore::RecorderOnce("Babbro", guicore::RequestIds()); }
  // Touches the recorder once before the first test of the suite.
  static void SetUpTestSuite() { Recorder(); }

  void SetUp() override {
    AppCoreTest::SetUp();
    InstallMyConfigFactory(*m_services);
    // Answers dialogs at once instead of running a modal loop, which would block the test.
    m_services->RunDialog = [this](QDialog& dialog) {
      auto* box = qobject_cast<QMessageBox*>(&dialog);
      // Dialogs other than message boxes are rejected and leave no trace in boxes.
      if (box == nullptr) return static_cast<int>(QDialog::Rejected);
      boxes << box->text();
      const QMessageBox::StandardButton answer = answerYes ? QMessageBox::Yes : QMessageBox::No;
      // An information box may lack the wanted button; the answer is then given by the return
      // value alone.
      if (QAbstractButton* button = box->button(answer)) button->click();
      return static_cast<int>(answer);
    };
    // Menus are noted but not shown, so aboutToShow is not emitted. Tests that check action states
    // therefore call UpdateActions themselves.
    m_services->RunPopupMenu = [this](QMenu* menu, const QPoint&) { menus.push_back(menu); };
    m_services->Provide<TFormOpeners>(m_openers);
    RegisterConferenceFrame(*m_services);
    // Notes the past conference's subject and the caption, such as "Beta:" plus the caption, with
    // "-" for a call without a past conference.
    m_openers->ShowCreateConf = [this](TPubGroup*, TConf* past, const QList<TUser*>&,
                                       const QString& caption) {
      created << QStringLiteral("%1:%2").arg(past != nullptr ? past->Subject : QStringLiteral("-"), caption);
    };
    LogIn(kMyId, kNow, usOnline, QStringLiteral("db1"));
    // Must follow LogIn, which provides the user returned by Me().
    m_app->Me()->BaseInfo().Nickname = QStringLiteral("Alice");
    TPalvoAppTestAccess::Modules(*m_app).HasConf = true;
  }

  void TearDown() override {
    // Guarded pointers, because deleting one window may take another in the list with it; a
    // cleared entry then deletes nothing.
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets())
      if (qobject_cast<TConfInfoForm*>(window) != nullptr) windows << window;
    for (const QPointer<QWidget>& window : windows) delete window.data();
    // Null if the test has already deleted the frame, which makes this a no-op.
    delete m_frame;
    // Objects waiting in deleteLater must go while the application object still exists, so this
    // comes before the base TearDown.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AppCoreTest::TearDown();
  }

  // "<request>:<item>|<item>..." of each conference request made during the
  // action; what the application asks by itself meanwhile (user
  // information after a login) is not the tab's.
  static QStringList Requests(const std::function<void()>& action) {
    QStringList out;
    for (const testrec::Line& line : RequestsDuring(Recorder(), action)) {
      QString text;
      // Leaving and destroying a conference travel as the general group requests, with the group
      // type as first item.
      for (const char* name : {"ConfEnter", "ConfEnumMembers", "GroupDestroy", "GroupLeave"})
        if (hubrix::catalogue::IdOf(name) == line.id) text = QLatin1String(name);
      // No name matched, so the line is not one of the four requests the tab is tested for.
      if (text.isEmpty()) continue;
      // The first item follows a colon, the later ones a bar: GroupDestroy with the items 4 and 33
      // becomes "GroupDestroy:4|33".
      for (std::size_t i = 0; i < line.items.size(); ++i)
        text += (i == 0 ? QStringLiteral(":") : QStringLiteral("|")) + QString::fromStdString(line.Str(i));
      out << text;
    }
    return out;
  }

  // A conference document of the server: start in Unix seconds.
  static QString ConfXml(int64_t id, const QString& subject, int64_t start, int64_t creator) {
    // The subject enters the attribute unescaped, so callers must keep to text without quotes,
    // ampersands or angle brackets.
    return QStringLiteral("<conf id='%1' subject='%2' starttime='%3' createuserid='%4'/>")
        .arg(id)
        .arg(subject)
        .arg(start)
        .arg(creator);
  }
  // Sends the two messages in the server's order: the begin message empties the rows, the report
  // fills them. It may also run before OpenFrame, whose constructor then shows what is already in
  // my list.
  void Report(const QStringList& confs) {
    TGroupListReportBeginMsg begin;
    m_app->Bus().Send(begin);
    const QByteArray payload =
        (QStringLiteral("<conflist>") + confs.join(QString()) + QStringLiteral("</conflist>")).toUtf8();
    TGroupListReportMsg report;
    report.GroupType = gtConf;
    report.SetData(payload.constData(), payload.size());
    m_app->Bus().Send(report);
  }
  // Returns the registry's shared object, or null for an unknown id, whether or not the conference
  // is in my list.
  TConf* Conf(int64_t id) { return m_app->AllConfs().FindConf(id); }

  // Builds the frame through the registered tab factory, as the main window would get it. It has
  // no parent, so the fixture must delete it.
  TIMConfListFrame* OpenFrame() {
    m_frame =
        static_cast<TIMConfListFrame*>(IMMainFramesIn(*m_services).Tab(TIMMainTab::Conferences)(nullptr));
    // Tall enough to leave empty space under three rows, which the menu test clicks at y = 380.
    m_frame->resize(280, 400);
    m_frame->show();
    // Lets the show and layout events run before a test asks for row rectangles.
    QCoreApplication::processEvents();
    return m_frame;
  }
  TIMConfListBox& List() { return *m_frame->ListBox(); }
  QStringList Rows() { return List().RowTexts(); }

  // Sends to the viewport, where a scroll area receives its mouse events.
  void Mouse(QEvent::Type type, const QPoint& pos, Qt::MouseButton button = Qt::LeftButton) {
    QWidget* viewport = List().viewport();
    // The held buttons are empty for a release, where the button is already up, and for a move,
    // which is meant as hovering and not as dragging.
    QMouseEvent event(type, QPointF(pos), QPointF(viewport->mapToGlobal(pos)), button,
                      type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::NoButton : button,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &event);
  }
  void Click(const QPoint& pos, Qt::MouseButton button = Qt::LeftButton) {
    Mouse(QEvent::MouseButtonPress, pos, button);
    Mouse(QEvent::MouseButtonRelease, pos, button);
  }
  // Goes straight to the list box, not to the viewport, and sends only the press.
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(&List(), &press);
  }
  // Paints the list so that rows store their button rectangles.
  void Paint() { (void)List().viewport()->grab(); }

  // Three conferences: Bob's "Budget" newest, my "alpha" and Bob's "Beta"
  // started at the same time.
  void ReportThree() {
    // Sent in an order that differs from the expected one, so a correct list proves the sort.
    // Budget starts 60 seconds later and leads; at equal times "alpha" precedes "Beta", which a
    // case-sensitive comparison would turn round.
    Report({ConfXml(31, QStringLiteral("Beta"), kNow, kBobId),
            ConfXml(32, QStringLiteral("Budget"), kNow + 60, kBobId),
            ConfXml(33, QStringLiteral("alpha"), kNow, kMyId)});
  }

  // The services share this object, so a test may replace one of its functions after SetUp and the
  // tab will call the new one.
  std::shared_ptr<TFormOpeners> m_openers = std::make_shared<TFormOpeners>();
  QPointer<TIMConfListFrame> m_frame;
  // Read anew for each box, so a test can change its answer between two steps.
  bool answerYes = true;
  QStringList boxes;
  QStringList created;
  std::vector<QMenu*> menus;
};

// ---- my list ----

TEST_F(ConfTabTest, ListKeepsNewestFirstWithTiesBySubjectAndFollowsTheEvents) {
  // Opened before the report, so the rows arrive through the bus listener and not through the
  // constructor.
  OpenFrame();
  ReportThree();
  EXPECT_EQ(Rows(), (QStringList{QStringLiteral("Budget"), QStringLiteral("alpha"), QStringLiteral("Beta")}));

  // Messages are passed as named objects, because the listeners take them by non-const reference.
  const auto send = [&](auto&& msg) { m_app->Bus().Send(msg); };
  struct Case {
    const char* what;
    std::function<void()> event;
    QStringList rows;
  };
  // The cases build on one another: each starts from the rows the one before left, so their order
  // cannot be changed.
  const Case cases[] = {
      {"a second invitation adds no row",
       [&] {
         TGroupUserInviteMsg invite;
         invite.GroupType = gtConf;
         // The same id leads to the conference already registered, which AddConf finds in the
         // list.
         invite.GroupXml = ConfXml(31, QStringLiteral("Beta"), kNow, kBobId);
         send(invite);
       },
       {QStringLiteral("Budget"), QStringLiteral("alpha"), QStringLiteral("Beta")}},
      {"an invitation of another group type is not mine",
       [&] {
         TGroupUserInviteMsg invite;
         invite.GroupType = gtCrowd;
         // With this start time it would stand at the top if the group type were not checked.
         invite.GroupXml = ConfXml(40, QStringLiteral("Crowd"), kNow + 500, kBobId);
         send(invite);
       },
       {QStringLiteral("Budget"), QStringLiteral("alpha"), QStringLiteral("Beta")}},
      {"a notification adds and sorts",
       [&] {
         TConfNotifyMsg notify;
         notify.ConfXml = ConfXml(34, QStringLiteral("Review"), kNow + 120, kBobId);
         send(notify);
         // The second copy must not add another row. Review starts 120 seconds after kNow and so
         // goes above Budget with its 60.
         send(notify);
       },
       {QStringLiteral("Review"), QStringLiteral("Budget"), QStringLiteral("alpha"), QStringLiteral("Beta")}},
      {"the entered conference is added",
       [&] {
         // Only registers the conference; it has no row until the successful entry is reported.
         m_app->AllConfs().GetOrCreateFromXml(ConfXml(35, QStringLiteral("Ad hoc"), kNow - 60, kBobId));
         // Needed before the message, since the listener adds the current conference and does not
         // look up the message's id.
         m_app->Conf().SetConf(Conf(35));
         TConfMeEnterResultMsg entered;
         entered.ConfID = 35;
         send(entered);
       },
       {QStringLiteral("Review"), QStringLiteral("Budget"), QStringLiteral("alpha"), QStringLiteral("Beta"),
        QStringLiteral("Ad hoc")}},
      {"a destroyed conference goes",
       [&] {
         TGroupDestroyedMsg destroyed;
         destroyed.GroupType = gtConf;
         destroyed.GroupID = 32;
         send(destroyed);
       },
       {QStringLiteral("Review"), QStringLiteral("alpha"), QStringLiteral("Beta"), QStringLiteral("Ad hoc")}},
      {"a conference of a deleted server goes",
       [&] {
         // Being kicked takes the same way out of the list as a destruction.
         TGroupMeBeKickedMsg kicked;
         kicked.GroupType = gtConf;
         kicked.GroupID = 34;
         send(kicked);
       },
       {QStringLiteral("alpha"), QStringLiteral("Beta"), QStringLiteral("Ad hoc")}},
  };
  for (const Case& c : cases) {
    c.event();
    EXPECT_EQ(Rows(), c.rows) << c.what;
  }
  // Leaves no current conference behind for the teardown.
  m_app->Conf().SetConf(nullptr);
}

TEST_F(ConfTabTest, LocateSelectsOnlyMyConferences) {
  Report({ConfXml(31, QStringLiteral("Beta"), kNow, kBobId)});
  // Known to the registry but in none of my lists' reports, which is the case LocateConf must
  // refuse.
  TConf* other = m_app->AllConfs().GetOrCreateFromXml(ConfXml(50, QStringLiteral("Elsewhere"), kNow, kBobId));
  OpenFrame();
  EXPECT_FALSE(m_frame->LocateObject(other));
  // A refused object leaves the selection empty.
  EXPECT_EQ(List().GetSelectedConf(), nullptr);
  EXPECT_TRUE(m_frame->LocateObject(Conf(31)));
  EXPECT_EQ(List().GetSelectedConf(), Conf(31));
}

// ---- entering ----

TEST_F(ConfTabTest, MenuEntersWithoutQuestionDoubleClickAndEnterAskFirst) {
  ReportThree();
  OpenFrame();
  // Row 1 is "alpha". Selecting it may make the row taller but does not move its top, so this
  // point still hits it in the double clicks below.
  const QPoint alphaRow = List().GetRowRect(1).center();
  Click(alphaRow);
  ASSERT_EQ(List().GetSelectedConf(), Conf(33));

  // The menu's action runs through the row actions and not through EnterSelectedConf(true), hence
  // no question.
  EXPECT_EQ(Requests([&] { m_frame->acEnterConf->trigger(); }), QStringList{QStringLiteral("ConfEnter:33")});
  EXPECT_TRUE(boxes.isEmpty());

  // Declining the question of a double click sends nothing.
  answerYes = false;
  EXPECT_EQ(Requests([&] {
              Mouse(QEvent::MouseButtonDblClick, alphaRow);
              // The double click only queues the entry; the question comes up while these events
              // are processed.
              QCoreApplication::processEvents();
            }),
            QStringList{});
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes.first().contains(QStringLiteral("alpha")));

  answerYes = true;
  EXPECT_EQ(Requests([&] {
              Mouse(QEvent::MouseButtonDblClick, alphaRow);
              QCoreApplication::processEvents();
            }),
            QStringList{QStringLiteral("ConfEnter:33")});
  // Enter on the keyboard acts as the double click.
  List().setFocus();
  // From "alpha" in row 1 up to "Budget" in row 0.
  Key(Qt::Key_Up);
  EXPECT_EQ(List().GetSelectedConf(), Conf(32));
  // No events need processing here, because activation by key is not queued.
  EXPECT_EQ(Requests([&] { Key(Qt::Key_Return); }), QStringList{QStringLiteral("ConfEnter:32")});
  // One box for the declined double click, one for the accepted one and one for the Return key.
  EXPECT_EQ(boxes.size(), 3);
}

TEST_F(ConfTabTest, JoinButtonShowsOnTheHotBigRowAndEntersWithoutQuestion) {
  ReportThree();
  OpenFrame();
  Paint();
  // Small rows: the hot row shows no button until it is selected (60 pixels).
  const QRect budget = List().GetRowRect(0);
  Mouse(QEvent::MouseMove, QPoint(budget.right() - 4, budget.center().y()));
  Paint();
  // An empty rectangle means that the last painting drew no button in this row.
  EXPECT_EQ(List().RowHits().Of(Conf(32)).Button(ubeJoinConf), QRect());

  // Set directly on the options and not through the action, so nothing is written to the
  // configuration.
  List().DrawOptions().SetAvatarSize(aseBig);
  List().Resize();
  // The rectangle was measured with small rows, but row 0 keeps its top, so a point 4 pixels below
  // it is still inside.
  Mouse(QEvent::MouseMove, QPoint(budget.right() - 4, budget.top() + 4));
  Paint();
  // Read only after painting, which is when a row stores where its button lies.
  const QRect join = List().RowHits().Of(Conf(32)).Button(ubeJoinConf);
  ASSERT_FALSE(join.isEmpty());
  Mouse(QEvent::MouseMove, join.center());
  EXPECT_TRUE(List().ButtonHot());

  // A right click on the button opens no menu; a left click enters at once.
  Click(join.center(), Qt::RightButton);
  EXPECT_TRUE(menus.empty());
  // The request must appear without processing further events, so the button enters directly and
  // not through the queue.
  EXPECT_EQ(Requests([&] { Click(join.center()); }), QStringList{QStringLiteral("ConfEnter:32")});
  EXPECT_TRUE(boxes.isEmpty());

  // Away from the row, its button is forgotten.
  const QRect beta = List().GetRowRect(2);
  Mouse(QEvent::MouseMove, QPoint(beta.right() - 4, beta.top() + 4));
  // The stored rectangles change only with the next painting.
  Paint();
  EXPECT_EQ(List().RowHits().Of(Conf(32)).Button(ubeJoinConf), QRect());
}

// ---- deleting ----

TEST_F(ConfTabTest, DeleteDissolvesMineLeavesOthersAndRefusesTheCurrent) {
  ReportThree();
  // Makes Bob's "Beta" the conference being attended, for the last case.
  m_app->Conf().SetConf(Conf(31));
  OpenFrame();
  struct Case {
    int64_t conf;
    bool yes;
    QStringList requests;
    const char* box;
  };
  // Mine is destroyed and Bob's is left, with 4 as the group type in front of the id. Conference
  // 32 can be used twice because its row stays after the first request.
  const Case cases[] = {
      {33, true, {QStringLiteral("GroupDestroy:4|33")}, "alpha"},
      {32, true, {QStringLiteral("GroupLeave:4|32")}, "Budget"},
      {32, false, {}, "Budget"},
      {31, true, {}, "Beta"},
  };
  for (const Case& c : cases) {
    // Emptied so that the check below counts the boxes of this case alone.
    boxes.clear();
    answerYes = c.yes;
    // Still succeeds for conferences already asked to go, since the command does not touch my
    // list.
    ASSERT_TRUE(m_frame->LocateConf(Conf(c.conf)));
    EXPECT_EQ(Requests([&] { m_frame->acDeleteConf->trigger(); }), c.requests) << c.conf;
    ASSERT_EQ(boxes.size(), 1) << c.conf;
    EXPECT_TRUE(boxes.first().contains(QLatin1String(c.box))) << c.conf;
  }
  // Only the information box for the current conference, no question.
  EXPECT_EQ(boxes.first(), WideFormat(m_frame->ResCannotDelInConfFmt.Text(), QStringLiteral("Beta")));
  // Rows go only when the server reports the destruction.
  EXPECT_EQ(List().RowCount(), 3);
  m_app->Conf().SetConf(nullptr);
}

TEST_F(ConfTabTest, DeleteAllKeepsTheCurrentAndRemovesTheOthersAtOnce) {
  ReportThree();
  // My own "alpha" is the one in the middle of the sorted list, so the loop must step over it and
  // carry on.
  m_app->Conf().SetConf(Conf(33));
  OpenFrame();
  // Selects a conference that is about to be removed, so the selection must be dropped with it.
  m_frame->LocateConf(Conf(32));
  const QStringList requests = Requests([&] { m_frame->acDeleteAll->trigger(); });
  // The list is walked from its end: Beta (31) is left, alpha (33) is kept as current, then Budget
  // (32) is left.
  EXPECT_EQ(requests, (QStringList{QStringLiteral("GroupLeave:4|31"), QStringLiteral("GroupLeave:4|32")}));
  EXPECT_EQ(Rows(), QStringList{QStringLiteral("alpha")});
  // The question comes first; the notice about the current conference follows when the loop
  // reaches it.
  EXPECT_EQ(boxes, (QStringList{m_frame->ResConfirmDeleteAllConf.Text(),
                                WideFormat(m_frame->ResCannotDelInConfFmt.Text(), QStringLiteral("alpha"))}));
  EXPECT_EQ(List().GetSelectedConf(), nullptr);

  // Without a current conference everything goes; declining keeps all.
  m_app->Conf().SetConf(nullptr);
  answerYes = false;
  EXPECT_EQ(Requests([&] { m_frame->acDeleteAll->trigger(); }), QStringList{});
  answerYes = true;
  // The remaining conference is mine, so it is destroyed and not left.
  EXPECT_EQ(Requests([&] { m_frame->acDeleteAll->trigger(); }),
            QStringList{QStringLiteral("GroupDestroy:4|33")});
  EXPECT_EQ(List().RowCount(), 0);
}

// ---- menus, actions and settings ----

TEST_F(ConfTabTest, TheMenuKeyWithoutACurrentRowAsksAtTheTop) {
  OpenFrame();
  List().setFocus();
  // An empty list offers its view menu to the key; a right press on it
  // moves the window and opens none.
  Key(Qt::Key_Menu);
  Click(QPoint(10, 10), Qt::RightButton);
  // One entry only: the key asked for the view menu, the right click added nothing.
  EXPECT_EQ(menus, std::vector<QMenu*>{m_frame->ppView});
  // With rows but none current the key asks at the top row.
  ReportThree();
  // The begin message of the report cleared the selection, so rows exist without a current one.
  ASSERT_EQ(List().ItemIndex(), -1);
  Key(Qt::Key_Menu);
  // The top row holds a conference, so the second menu is the one for a conference.
  EXPECT_EQ(menus, (std::vector<QMenu*>{m_frame->ppView, m_frame->ppConfList}));
}

TEST_F(ConfTabTest, MenusAndActionsFollowTheRowTheSelectionAndTheConnection) {
  ReportThree();
  OpenFrame();
  // Presses reach the list's users (the recorded-video manager) with their button.
  QStringList presses;
  QObject::connect(&List(), &TIMConfListBox::MouseDown, m_frame.data(),
                   [&](Qt::MouseButton button, const QPoint&) { presses << QString::number(button); });
  const QPoint budget = List().GetRowRect(0).center();
  // A right click selects the row under it before its menu is asked for.
  Click(budget, Qt::RightButton);
  EXPECT_EQ(List().GetSelectedConf(), Conf(32));
  // Three rows reach down to 120 pixels at most (60 for a selected one, 30 for the others), so y =
  // 380 is empty space. The click there clears the selection and gets the view menu.
  Click(QPoint(10, 380), Qt::RightButton);
  EXPECT_EQ(List().GetSelectedConf(), nullptr);
  // The menu key opens the selected row's menu.
  List().setFocus();
  Key(Qt::Key_Down);
  Key(Qt::Key_Menu);
  EXPECT_EQ(menus, (std::vector<QMenu*>{m_frame->ppConfList, m_frame->ppView, m_frame->ppConfList}));
  // Two right clicks were reported; opening the menu by key is no press.
  EXPECT_EQ(presses, (QStringList{QString::number(Qt::RightButton), QString::number(Qt::RightButton)}));

  struct Case {
    bool selected;
    bool online;
    bool rowVisible;
    bool rowEnabled;
    bool createEnabled;
  };
  // The offline case must stay last, because the connection is not restored afterwards.
  const Case cases[] = {
      {true, true, true, true, true},
      {false, true, false, false, true},
      {true, false, true, false, false},
  };
  for (const Case& c : cases) {
    if (!c.online) {
      TImServerDisconnectedMsg lost;
      m_app->Bus().Send(lost);
    }
    if (c.selected)
      m_frame->LocateConf(Conf(31));
    else
      List().DrawOptions().SetSelected(nullptr);
    // Called by hand, as the noted menus are not shown and so do not trigger it.
    m_frame->UpdateActions();
    for (QAction* action :
         {m_frame->acEnterConf, m_frame->acAgainConf, m_frame->acViewConfInfo, m_frame->acDeleteConf}) {
      EXPECT_EQ(action->isVisible(), c.rowVisible) << action->objectName().toStdString();
      EXPECT_EQ(action->isEnabled(), c.rowEnabled) << action->objectName().toStdString();
    }
    EXPECT_EQ(m_frame->acCreateConf->isEnabled(), c.createEnabled);
    // Depends on my list, which still holds three conferences after the connection is lost; only
    // the enabled state follows the connection.
    EXPECT_TRUE(m_frame->acDeleteAll->isVisible());
    EXPECT_EQ(m_frame->acDeleteAll->isEnabled(), c.online);
  }
}

TEST_F(ConfTabTest, AgainCreateAndInfoGoThroughTheOpeners) {
  ReportThree();
  OpenFrame();
  QList<TConf*> shown;
  // Replaces the opener that shows the real dialog, so only the passed conference is noted.
  m_openers->ShowConfInfo = [&](QScreen*, TConf* conf) { shown << conf; };
  m_frame->LocateConf(Conf(31));
  m_frame->acAgainConf->trigger();
  m_frame->acCreateConf->trigger();
  m_frame->acViewConfInfo->trigger();
  // The first entry carries the selected conference as the past one; the second has none, though
  // "Beta" is still selected.
  EXPECT_EQ(created, (QStringList{QStringLiteral("Beta:") + m_frame->acAgainConf->text(),
                                  QStringLiteral("-:") + m_frame->acCreateConf->text()}));
  EXPECT_EQ(shown, QList<TConf*>{Conf(31)});
}

TEST_F(ConfTabTest, IconSizesSetRowHeightsAndAreSaved) {
  ReportThree();
  OpenFrame();
  // "Beta" is row 2, so below that row is the selected one and row 0 stands for the others.
  m_frame->LocateConf(Conf(31));
  struct Case {
    QAction* action;
    int selectedHeight;
    int otherHeight;
    bool selBigEnabled;
  };
  // The cases build on one another. Big icons make both rows 60 high. Small ones give 30, but the
  // selected row keeps 60 while enlarging is on. The last action switches that off, which leaves
  // 30 for both.
  const Case cases[] = {
      {m_frame->acViewAvatarBig, 60, 60, false},
      {m_frame->acViewAvatarSmall, 60, 30, true},
      {m_frame->acViewAvatarSelBig, 30, 30, true},
  };
  for (const Case& c : cases) {
    c.action->trigger();
    m_frame->UpdateActions();
    EXPECT_EQ(List().GetRowRect(2).height(), c.selectedHeight) << c.action->objectName().toStdString();
    EXPECT_EQ(List().GetRowRect(0).height(), c.otherHeight) << c.action->objectName().toStdString();
    EXPECT_EQ(m_frame->acViewAvatarSelBig->isEnabled(), c.selBigEnabled);
  }
  const TIMConfListFrameInfo& saved = CurrentMyConfig()->IMConfListFrameInfo();
  EXPECT_EQ(saved.AvatarSize, aseSmall);
  EXPECT_FALSE(saved.AvatarSelBig);
  // A new frame starts with the saved options.
  delete m_frame;
  OpenFrame();
  EXPECT_FALSE(List().DrawOptions().AvatarSelBig());
}

// ---- the information dialog ----

TEST_F(ConfTabTest, InfoDialogOpensOncePerConferenceListsMembersAndClosesWhenDestroyed) {
  Report({ConfXml(123456789, QStringLiteral("Quarterly review"), kNow, kBobId),
          ConfXml(31, QStringLiteral("Beta"), kNow, kMyId)});
  // Relies on the report having registered the creator of its conferences as a user.
  m_app->AllUsers().FindUser(kBobId)->BaseInfo().Nickname = QStringLiteral("Bob");
  TConf* review = Conf(123456789);
  TConfInfoForm* form = nullptr;
  // Opening the dialog asks the server once for the members.
  EXPECT_EQ(Requests([&] {
              m_openers->ShowConfInfo(nullptr, review);
              form = TConfInfoForm::FindForConf(review);
            }),
            QStringList{QStringLiteral("ConfEnumMembers:123456789")});
  ASSERT_NE(form, nullptr);
  // The nine digits are shown in groups of four and five.
  EXPECT_EQ(form->edtConfID->text(), QStringLiteral("1234 56789"));
  EXPECT_EQ(form->lblSubject->text(), QStringLiteral("Quarterly review"));
  EXPECT_EQ(form->lblCreator->text(), QStringLiteral("Bob"));
  EXPECT_FALSE(form->btnCancel->isVisible());
  EXPECT_TRUE(form->edtConfID->isReadOnly());
  EXPECT_TRUE(form->memMembers->isReadOnly());

  // Again for the same conference: the same window, nothing asked again.
  EXPECT_EQ(Requests([&] { m_openers->ShowConfInfo(nullptr, review); }), QStringList{});
  m_openers->ShowConfInfo(nullptr, Conf(31));
  TConfInfoForm* beta = TConfInfoForm::FindForConf(Conf(31));
  ASSERT_NE(beta, nullptr);
  // One dialog per conference: another conference gets its own window.
  EXPECT_NE(beta, form);

  const auto reportMembers = [&](int type, int64_t group, const QByteArray& users) {
    TGroupUserListReportMsg report;
    report.GroupType = type;
    report.GroupID = group;
    report.SetData(users.constData(), users.size());
    m_app->Bus().Send(report);
  };
  const QByteArray users =
      "<userlist><user id='7003' nickname='Zed'/><user id='7002'/><user id='7001'/></userlist>";
  // Another group type with the same id must not fill the member list; type 4, sent next, is the
  // conference type.
  reportMembers(3, 123456789, users);
  EXPECT_EQ(form->memMembers->toPlainText(), QString());
  reportMembers(4, 123456789, users);
  // The members keep the order of the report. Zed's name comes from the report, while the entries
  // without a nickname show the names already known for Bob and Alice.
  EXPECT_EQ(form->memMembers->toPlainText(), QStringLiteral("Zed, Bob, Alice"));
  // A member not known before has been added to the user registry.
  EXPECT_NE(m_app->AllUsers().FindUser(7003), nullptr);
  // The report names the other conference, so this dialog stays empty.
  EXPECT_EQ(beta->memMembers->toPlainText(), QString());

  // Destroyed: that dialog closes by itself, the other stays; the main
  // window's closing entry closes the other.
  const QPointer<QWidget> gone = form;
  TGroupDestroyedMsg destroyed;
  destroyed.GroupType = gtConf;
  destroyed.GroupID = 123456789;
  m_app->Bus().Send(destroyed);
  EXPECT_TRUE(palvotest::ProcessUntil([&] {
    // Processing events alone does not deliver deferred deletes posted at this loop level, so they
    // are sent explicitly on each round.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return gone.isNull();
  }));
  ASSERT_EQ(TConfInfoForm::FindForConf(Conf(31)), beta);
  const QPointer<QWidget> other = beta;
  m_openers->CloseConfInfoForm(31);
  EXPECT_TRUE(palvotest::ProcessUntil([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return other.isNull();
  }));

  // Escape closes the dialog from the keyboard.
  m_openers->ShowConfInfo(nullptr, Conf(31));
  const QPointer<QWidget> byKey = TConfInfoForm::FindForConf(Conf(31));
  ASSERT_FALSE(byKey.isNull());
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // Sent to the focused child as a real key would be; if the child ignores it, Qt passes it up to
  // the dialog. Without a focused child the dialog gets it directly.
  QCoreApplication::sendEvent(byKey->focusWidget() != nullptr ? byKey->focusWidget() : byKey.data(), &escape);
  EXPECT_TRUE(palvotest::ProcessUntil([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return byKey.isNull();
  }));
}

// ---- translation, skin and screenshots ----

TEST_F(ConfTabTest, HasItsLanguageEntriesAndScreenshots) {
  // Fixes the skin so that the screenshots do not depend on an earlier test.
  SkinObject().SetSkinName(TSkinObject::DefaultSkinName());
  m_app->AllUsers().FindUser(kMyId)->BaseInfo().Nickname = QStringLiteral("Alice");
  {
    palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
    // Needed after the change of language, as the string tables may already hold texts of the
    // previous one.
    ResetStringTables();
    // One hour ahead, now and one day back, so the rows keep this order after the sort.
    Report({ConfXml(12345678, QStringLiteral("Weekly planning"), kNow + 3600, kMyId),
            ConfXml(123456, QStringLiteral("Release review"), kNow, kBobId),
            ConfXml(7, QStringLiteral("Design talk"), kNow - 86400, kBobId)});
    m_app->AllUsers().FindUser(kBobId)->BaseInfo().Nickname = QStringLiteral("Bob");
    OpenFrame();
    m_frame->LocateConf(Conf(123456));
    // The keys are joined into one text, so that a failure prints the ones that are missing.
    EXPECT_EQ(palvotest::MissingLanguageKeys(m_frame).join(QLatin1Char('\n')).toStdString(), "");
    // The built-in texts are Chinese, so a Han character left over shows a text that was not
    // translated.
    EXPECT_EQ(palvotest::HanTexts(m_frame).join(QLatin1Char('\n')).toStdString(), "");
    for (QMenu* menu : {m_frame->ppConfList, m_frame->ppView, m_frame->pmIcon})
      EXPECT_EQ(palvotest::HanTexts(menu).join(QLatin1Char('\n')).toStdString(), "")
          << menu->objectName().toStdString();
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(m_frame, QStringLiteral("ConfListFrame")));

    m_openers->ShowConfInfo(nullptr, Conf(12345678));
    TConfInfoForm* form = TConfInfoForm::FindForConf(Conf(12345678));
    ASSERT_NE(form, nullptr);
    // The entries have no nicknames, so the dialog shows the names set above.
    const QByteArray users = "<userlist><user id='7001'/><user id='7002'/></userlist>";
    TGroupUserListReportMsg report;
    report.GroupType = gtConf;
    report.GroupID = 12345678;
    report.SetData(users.constData(), users.size());
    m_app->Bus().Send(report);
    QCoreApplication::processEvents();
    EXPECT_EQ(palvotest::MissingLanguageKeys(form).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(palvotest::HanTexts(form).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(form->focusWidget(), form->btnOk);
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(form, QStringLiteral("ConfInfoForm")));
    // Both windows go while English is still in force; the frame opened later is built afresh in
    // the default language.
    delete form;
    delete m_frame;
  }
  // Runs after the language scope has ended, so the tables are filled again with the default
  // texts.
  ResetStringTables();
  // The default language, and a change of skin repaints the tab.
  OpenFrame();
  EXPECT_EQ(m_frame->acDeleteAll->text(), QStringLiteral("删除所有会议"));
  SkinObject().SetSkinName(TSkinObject::LoginSkinName());
  // Lets the repaint caused by the new skin happen before the picture is taken.
  QCoreApplication::processEvents();
  EXPECT_TRUE(palvotest::SaveWindowScreenshot(m_frame, QStringLiteral("ConfListFrame-LoginSkin")));
  // The skin object is shared, so the default is put back for later tests.
  SkinObject().SetSkinName(TSkinObject::DefaultSkinName());
}

}  // namespace conftabtest
}  // namespace quarv::appcoretest
