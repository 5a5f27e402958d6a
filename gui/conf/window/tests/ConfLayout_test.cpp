// The conference window's layouts: what each main layout and data-area kind
// shows where, full screen and its exit, the host's layout and sync-mode
// reports with the follow-host rules.

#include <QToolButton>

#include "ConfTest.h"
#include "quarv/ConfVideoHugeFram.h"
#include "quarv/ConfVideoListFram.h"
#include "quarv/UIQMsgs.h"

namespace quarv::conftest {
namespace {

class ConfLayoutTest : public ConfTest {
 protected:
  // "<panel>" for each visible panel of the middle area, the side panels and
  // the data-area frames, then where the data area and the video list sit.
  static QString Arrangement(TConfMainForm* form) {
    QStringList shown;
    const std::pair<const char*, QWidget*> panels[] = {
        {"users", form->pnlUserList},      {"chat", form->pnlChat},
        {"data", form->pnlDataOp},         {"huge", form->pnlVideoHuge},
        {"list", form->pnlVideoList},      {"showlist", form->pnlShowVideoList},
        {"exit", form->pnlExitFullScreen}, {"splitter", form->splittChat},
    };
    // In full screen the middle area covers the side panels.
    for (const auto& [name, panel] : panels)
      if (panel->isVisibleTo(form) && (!form->FullScreen() || form->pnlMid->isAncestorOf(panel)))
        shown << QLatin1String(name);
    const char* const kinds[] = {"wboard", "doc", "vote", "appshare"};
    for (int kind = 0; kind < 4; ++kind)
      if (form->pnlDataOp->isVisibleTo(form) && form->DataFrame(kind)->isVisibleTo(form->pnlDataOp))
        shown << QLatin1String(kinds[kind]);
    return shown.join(QLatin1Char(' '));
  }
};

TEST_F(ConfLayoutTest, EachLayoutPlacesThePanels) {
  TConfMainForm* form = OpenWindow();
  CloseQuestions();
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect whole = QGuiApplication::primaryScreen()->geometry();
  struct Case {
    int layout;
    QString shown;
    bool full;
    int tileMode;
    bool listClient;  // the video list fills the middle area
  };
  const Case cases[] = {
      {LayoutValue(cmleStandard), QStringLiteral("chat huge list splitter"), false, 0, false},
      {LayoutValue(cmleStandard, cdleWBoard, false, true, false, false), QStringLiteral("huge showlist"),
       false, 0, false},
      {LayoutValue(cmleStandardFullScreen), QStringLiteral("huge list exit"), true, 0, false},
      // From standard full screen to video-tile full screen: still full screen.
      {LayoutValue(cmleVideoTileFullScreen), QStringLiteral("list exit"), true, 1, true},
      {LayoutValue(cmleVideoTile), QStringLiteral("chat list splitter"), false, 1, true},
      {LayoutValue(cmleDataOp, cdleWBoard), QStringLiteral("chat data list splitter wboard"), false, 0,
       false},
      {LayoutValue(cmleDataOp, cdleDocShare), QStringLiteral("chat data list splitter doc"), false, 0, false},
      {LayoutValue(cmleDataOp, cdleVote), QStringLiteral("chat data list splitter vote"), false, 0, false},
      {LayoutValue(cmleDataOp, cdleAppShare, false, true, true, false),
       QStringLiteral("chat data showlist splitter appshare"), false, 0, false},
      {LayoutValue(cmleDataOpFullScreen, cdleAppShare), QStringLiteral("data list exit appshare"), true, 0,
       false},
      {LayoutValue(cmleStandard), QStringLiteral("chat huge list splitter"), false, 0, false},
  };
  // Alice is the chair: the member list shows where the layout asks for it.
  Conf()->ChairUserID = kMyId;
  const QSize minimum = form->minimumSize();
  for (const Case& c : cases) {
    SetLayout(c.layout);
    const QString where = QStringLiteral("layout %1").arg(c.layout, 0, 16);
    const QString expected = c.full ? c.shown : QStringLiteral("users ") + c.shown;
    EXPECT_EQ(Arrangement(form), expected) << where.toStdString();
    EXPECT_EQ(form->FullScreen(), c.full) << where.toStdString();
    EXPECT_EQ(form->pnlMid->parentWidget(), c.full ? static_cast<QWidget*>(form) : form->pnlClient);
    EXPECT_EQ(form->geometry(), c.full ? whole : available) << where.toStdString();
    EXPECT_EQ(m_app->Conf().VideoTileMode, c.tileMode) << where.toStdString();
    EXPECT_EQ(form->pnlDataOp->parentWidget(), form->pnlMid);
    EXPECT_EQ(form->pnlVideoList->parentWidget(), form->pnlMid);
    EXPECT_EQ(form->DropTarget(), c.full ? static_cast<QWidget*>(form->pnlMid) : form);
    if (c.full) EXPECT_EQ(form->pnlMid->geometry(), form->rect());
    // Under a full-screen middle area the window's own panels are hidden, so
    // a repaint paints the middle area alone; the minimum size never moves
    // (a new one is a new size hint for the window manager).
    EXPECT_EQ(form->pnlConfMainBg->isVisibleTo(form), !c.full) << where.toStdString();
    EXPECT_EQ(form->minimumSize(), minimum) << where.toStdString();
    if (c.shown.contains(QStringLiteral("list")) && !c.shown.contains(QStringLiteral("showlist")))
      EXPECT_EQ(form->pnlVideoList->height() == TConfMainForm::kStripHeight, !c.listClient)
          << where.toStdString();
  }
}

// Esc and the exit action leave full screen with the panels the group
// brings back; other layouts are left as they are.
TEST_F(ConfLayoutTest, LeavingFullScreenBringsThePanelsBack) {
  TConfMainForm* form = OpenWindow();
  CloseQuestions();
  struct Case {
    int from;
    TConfMainLayoutEnum to;
    bool videoList;
  };
  const Case cases[] = {
      {LayoutValue(cmleStandardFullScreen, cdleWBoard, false, false, false, false), cmleStandard, true},
      {LayoutValue(cmleVideoTileFullScreen, cdleWBoard, false, false, false, false), cmleVideoTile, false},
      {LayoutValue(cmleDataOpFullScreen, cdleWBoard, false, false, false, false), cmleDataOp, true},
      {LayoutValue(cmleVideoTile, cdleWBoard, false, false, false, false), cmleVideoTile, false},
  };
  for (const Case& c : cases) {
    SetLayout(c.from);
    const bool wasFull = form->FullScreen();
    QTest::keyClick(form, Qt::Key_Escape);
    if (!wasFull) form->acExitFullScreen->trigger();
    QCoreApplication::processEvents();
    const TConfLayout& layout = Conf()->Layout();
    EXPECT_EQ(layout.MainLayout, c.to);
    EXPECT_FALSE(form->FullScreen());
    EXPECT_EQ(layout.ShowUserList, wasFull);
    EXPECT_EQ(layout.ShowChat, wasFull);
    EXPECT_EQ(layout.ShowVideoList, c.videoList);
    EXPECT_EQ(form->geometry(), QGuiApplication::primaryScreen()->availableGeometry());
  }
}

// The host's layout reaches a member who follows the host and is no
// presenter; in manual sync mode it is taken whole.
TEST_F(ConfLayoutTest, TheHostsLayoutReachesTheMembersByTheFollowRules) {
  OpenWindow();
  CloseQuestions();
  struct Case {
    int mine;
    int host;
    TSyncModeEnum sync;
    bool follow;
    bool presenter;
    int expected;
  };
  const int standardFull = LayoutValue(cmleStandardFullScreen);
  const Case cases[] = {
      // Same group: my full-screen choice stays.
      {standardFull, LayoutValue(cmleStandard), smeNone, true, false, standardFull},
      // Another group: its non-full-screen layout, with the host's data page.
      {standardFull, LayoutValue(cmleDataOpFullScreen, cdleVote), smeNone, true, false,
       LayoutValue(cmleDataOp, cdleVote)},
      {standardFull, LayoutValue(cmleDataOp, cdleVote), smeNone, false, false, standardFull},
      {standardFull, LayoutValue(cmleDataOp, cdleVote), smeNone, true, true, standardFull},
      // Manual sync: every field, double screen included.
      {standardFull, LayoutValue(cmleVideoTile, cdleAppShare, true, false, true, false), smeManualSync, false,
       false, LayoutValue(cmleVideoTile, cdleAppShare, true, false, true, false)},
  };
  for (const Case& c : cases) {
    Conf()->SyncMode = c.sync;
    SetLayout(c.mine);
    m_app->Conf().UIProps().SetFollowHost(c.follow);
    m_app->Me()->ConfUserInfo().ControlState = c.presenter ? 3 : 1;
    TUIConfBaseInfoLayoutReportMsg report;
    report.ConfID = kConfId;
    report.Layout = c.host;
    m_app->Bus().Send(report);
    EXPECT_EQ(m_app->Conf().HostInfo().Layout().GetLayoutValue(), c.host);
    EXPECT_EQ(Conf()->Layout().GetLayoutValue(), c.expected) << std::hex << c.host;
  }
  // Another conference's report changes nothing.
  const int before = Conf()->Layout().GetLayoutValue();
  TUIConfBaseInfoLayoutReportMsg other;
  other.ConfID = kConfId + 1;
  other.Layout = LayoutValue(cmleDataOp);
  m_app->Bus().Send(other);
  EXPECT_EQ(Conf()->Layout().GetLayoutValue(), before);
}

// While the chair synchronises, a member gets no exit button in full
// screen; the chair keeps it.
TEST_F(ConfLayoutTest, SyncModeHidesTheExitButtonFromMembers) {
  TConfMainForm* form = OpenWindow(LayoutValue(cmleStandardFullScreen));
  CloseQuestions();
  ASSERT_TRUE(form->pnlExitFullScreen->isVisible());
  for (const auto& [chair, shown] : {std::pair{kBobId, false}, std::pair{kMyId, true}}) {
    Conf()->ChairUserID = chair;
    for (int mode : {1, 0}) {
      TUIConfBaseInfoSyncModeReportMsg report;
      report.ConfID = kConfId;
      report.SyncMode = mode;
      m_app->Bus().Send(report);
      EXPECT_EQ(Conf()->SyncMode, mode == 1 ? smeManualSync : smeNone);
      EXPECT_EQ(form->pnlExitFullScreen->isVisible(), mode == 0 || shown) << chair << " " << mode;
    }
  }
}

// The show-video-list button brings the strip back for the chair or
// without sync; a member under sync keeps the layout.
TEST_F(ConfLayoutTest, TheShowVideoListButtonObeysTheSyncMode) {
  TConfMainForm* form = OpenWindow(LayoutValue(cmleStandard, cdleWBoard, false, true, true, false));
  CloseQuestions();
  ASSERT_TRUE(form->pnlShowVideoList->isVisible());
  Conf()->SyncMode = smeManualSync;
  form->btnShowVideoList->click();
  EXPECT_FALSE(Conf()->Layout().ShowVideoList);
  Conf()->SyncMode = smeNone;
  form->btnShowVideoList->click();
  QCoreApplication::processEvents();
  EXPECT_TRUE(Conf()->Layout().ShowVideoList);
  EXPECT_TRUE(form->pnlVideoList->isVisible());
  EXPECT_FALSE(form->pnlShowVideoList->isVisible());
}

}  // namespace
}  // namespace quarv::conftest
