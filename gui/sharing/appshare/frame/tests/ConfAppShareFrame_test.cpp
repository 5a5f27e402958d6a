// The conference window's screen-share area: its three states from the
// share reports, the presenter who never views, reports of other shares,
// the remote-control reports and actions of a viewer, full screen, texts,
// skins and screenshots.

#include <QAction>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <algorithm>

#include "AppShareTest.h"
#include "quarv/AppShareView.h"
#include "quarv/ConfAppShareFram.h"
#include "quarv/ConfDataFrames.h"
#include "quarv/ConfWelcomeControl.h"
#include "quarv/CustomDataRegistry.h"
#include "quarv/UIQMsgs.h"
#include "quarv/VideoMsgs.h"

namespace quarv::appsharetest {
namespace {

// Each test gets one frame made through the registry inside a shown 900 by 600 window. Reports go
// out on the app's bus, so this frame also hears those sent while a test builds a further frame of
// its own.
class ConfAppShareFrame : public AppShareTest {
 protected:
  void SetUp() override {
    AppShareTest::SetUp();
    host = std::make_unique<QWidget>();
    host->resize(900, 600);
    frame = static_cast<TConfAppShareFrame*>(CreateConfDataFrame(cdleAppShare, host.get()));
    frame->setGeometry(0, 0, 900, 600);
    host->show();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    // The frame's window goes first, while the app, its conference and the bus are still there;
    // the base then clears them.
    host.reset();
    AppShareTest::TearDown();
  }

  bool WelcomeShown() const { return frame->Welcome()->isVisible(); }
  // Read from my user record, not from the frame, so the tests check what a report left in the
  // shared state.
  int MyRemoteState() const { return me->ConfUserInfo().RemoteControlState; }

  std::unique_ptr<QWidget> host;
  TConfAppShareFrame* frame = nullptr;
};

// SetUp casts without a check, so this test proves the registered maker yields this very class.
TEST_F(ConfAppShareFrame, TheRegistryMakesTheFrame) {
  ASSERT_NE(qobject_cast<TConfAppShareFrame*>(frame), nullptr);
  EXPECT_EQ(frame->ShareState(), TConfAppShareFrame::ssNone);
  EXPECT_TRUE(WelcomeShown());
}

TEST_F(ConfAppShareFrame, ReportsSetTheStatesOfHostAndViewer) {
  struct Case {
    const char* why;
    bool presenter;
    int64_t host;
    int state;
    bool view;
    bool toolBar;
  };
  const Case cases[] = {
      {"a member views", false, kBobId, TConfAppShareFrame::ssViewing, true, false},
      {"the presenter hosts", true, kMyId, TConfAppShareFrame::ssHosting, false, true},
      // The report may name another host: the role decides.
      {"the presenter never views", true, kBobId, TConfAppShareFrame::ssHosting, false, true},
  };
  // The rows share one frame. Each ends its share again, so the next one starts from ssNone and
  // without a tool bar.
  for (const Case& c : cases) {
    // The role has to stand before the share report arrives. In the third row the report names
    // 8302 as host, yet my role alone gives ssHosting and no view request.
    SetPresenter(c.presenter);
    QStringList views;
    const QStringList made = Requests([&] { SendCreated(c.host); });
    for (const QString& line : made)
      if (line.startsWith(QStringLiteral("AppShareStartView("))) views << line;
    EXPECT_EQ(frame->ShareState(), c.state) << c.why;
    EXPECT_EQ(frame->View() != nullptr, c.view) << c.why;
    EXPECT_EQ(views.size(), c.view ? 1 : 0) << c.why;
    // Only the start of the request is compared, up to the device: for the first row
    // "AppShareStartView(4|880301|8302|8301_screencapture". Later arguments are left open.
    if (c.view)
      EXPECT_TRUE(views.first().startsWith(
          QStringLiteral("AppShareStartView(4|%1|%2|%3").arg(kConfId).arg(c.host).arg(kDevice)))
          << views.first().toStdString();
    EXPECT_EQ(TAppShareToolBarForm::Find() != nullptr, c.toolBar) << c.why;
    EXPECT_TRUE(m_app->AppShare().Sharing()) << c.why;
    EXPECT_EQ(m_app->AppShare().DeviceID(), kDevice) << c.why;
    EXPECT_FALSE(WelcomeShown()) << c.why;
    EXPECT_EQ(frame->imgAppShare->isVisible(), c.state == TConfAppShareFrame::ssHosting) << c.why;
    EXPECT_EQ(frame->pnlViewToolBar->isVisible(), c.view) << c.why;

    // The share is over already: the closing tool bar asks for nothing.
    EXPECT_TRUE(RequestsOf(QStringLiteral("AppShareDestroy"),
                           [&] {
                             SendDestroyed();
                             // processEvents outside an event loop leaves deferred deletions
                             // waiting, so they are run by hand. This happens inside the recorded
                             // action, so that a request made while the tool bar is destroyed
                             // would be caught too.
                             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                           })
                    .isEmpty())
        << c.why;
    EXPECT_EQ(frame->ShareState(), TConfAppShareFrame::ssNone) << c.why;
    EXPECT_EQ(frame->View(), nullptr) << c.why;
    EXPECT_EQ(TAppShareToolBarForm::Find(), nullptr) << c.why;
    EXPECT_FALSE(m_app->AppShare().Sharing()) << c.why;
    EXPECT_TRUE(m_app->AppShare().DeviceID().isEmpty()) << c.why;
    EXPECT_TRUE(WelcomeShown()) << c.why;
    EXPECT_FALSE(frame->imgAppShare->isVisible()) << c.why;
  }
}

TEST_F(ConfAppShareFrame, OtherSharesChangeNothing) {
  // Each report is wrong in one point only: the first has the right id but not the conference
  // group type, the second has the right type but id 880302 instead of 880301.
  SendCreated(kBobId, kDevice, gtNone, kConfId);
  SendCreated(kBobId, kDevice, gtConf, kConfId + 1);
  EXPECT_EQ(frame->ShareState(), TConfAppShareFrame::ssNone);
  EXPECT_FALSE(m_app->AppShare().Sharing());

  SendCreated(kBobId);
  // A stale end of another device leaves the running share alone.
  SendDestroyed(QStringLiteral("8302_other"));
  EXPECT_EQ(frame->ShareState(), TConfAppShareFrame::ssViewing);
  EXPECT_NE(frame->View(), nullptr);
  EXPECT_TRUE(m_app->AppShare().Sharing());
}

TEST_F(ConfAppShareFrame, RemoteControlReportsOfAViewer) {
  SendCreated(kBobId);
  ASSERT_NE(frame->View(), nullptr);
  EXPECT_EQ(MyRemoteState(), TConfAppShareFrame::kRemoteNone);
  EXPECT_TRUE(frame->acApplyRemoteControl->isVisible());

  // Comparing the whole list proves that one click makes exactly one request. The 4 is the
  // permission type that SendGranted uses by default.
  EXPECT_EQ(
      RequestsOf(QStringLiteral("ConfApplyPermission"), [&] { frame->acApplyRemoteControl->trigger(); }),
      QStringList{QStringLiteral("ConfApplyPermission(4)")});
  EXPECT_EQ(MyRemoteState(), TConfAppShareFrame::kRemoteApplied);
  EXPECT_EQ(frame->HintText(), QStringLiteral("控制权申请已发送"));
  EXPECT_TRUE(frame->acCancelApplyRemoteControl->isVisible());
  EXPECT_FALSE(frame->acApplyRemoteControl->isVisible());
  // Applying alone must not open the view to input; that waits for the grant.
  EXPECT_FALSE(frame->View()->RemoteControl());

  struct Case {
    const char* why;
    int64_t user;
    int status;
    int myState;
    bool remote;
    QString hint;
  };
  const Case cases[] = {
      {"my application withdrawn", kMyId, 1, 1, false, QStringLiteral("您的控制权申请已取消")},
      {"granted to me", kMyId, 3, 3, true, QStringLiteral("Alice 获得了远程控制权")},
      {"taken from me, the controller", kMyId, 1, 1, false, QStringLiteral("Alice 的远程控制权已被取消")},
      {"granted to Carol", kCarolId, 3, 1, false, QStringLiteral("Carol 获得了远程控制权")},
      {"taken from Carol", kCarolId, 1, 1, false, QStringLiteral("Carol 的远程控制权已被取消")},
  };
  for (const Case& c : cases) {
    SendGranted(c.user, c.status);
    EXPECT_EQ(MyRemoteState(), c.myState) << c.why;
    EXPECT_EQ(frame->View()->RemoteControl(), c.remote) << c.why;
    EXPECT_EQ(frame->HintText(), c.hint) << c.why;
    EXPECT_EQ(frame->acReleaseRemoteControl->isVisible(), c.myState == 3) << c.why;
    // Exactly one of the three buttons on their common place.
    EXPECT_EQ(frame->btnApplyRemoteControl->isVisible(), c.myState == 1) << c.why;
    // My state 1 shows the apply button and 3 the release button. Cancel belongs to the applied
    // state, in which no row ends.
    EXPECT_EQ(frame->btnReleaseRemoteControl->isVisible(), c.myState == 3) << c.why;
    EXPECT_FALSE(frame->btnCancelApplyRemoteControl->isVisible()) << c.why;
  }

  EXPECT_EQ(RequestsOf(QStringLiteral("ConfReleasePermission"),
                       [&] {
                         // The last row left my state at 1, so control is granted again before
                         // there is anything to release.
                         SendGranted(kMyId, 3);
                         frame->acReleaseRemoteControl->trigger();
                       }),
            QStringList{QStringLiteral("ConfReleasePermission(4)")});
}

TEST_F(ConfAppShareFrame, AControllerWhoLeavesOrGoesOfflineIsNamed) {
  SendCreated(kBobId);
  SendGranted(kCarolId, 3);
  // No permission report follows the exit, so the frame itself has to notice that the leaving
  // member was the controller, name her and set the controller back to 0.
  SendMemberExit(kCarolId);
  EXPECT_EQ(frame->HintText(), QStringLiteral("Carol 的远程控制权已被取消"));
  EXPECT_EQ(frame->ControllerID(), 0);

  SendGranted(kDaveId, 3);
  // The new status is written to the user record before the change is announced, so that a
  // listener looking the user up finds Dave offline.
  dave->IMUserInfo().SetStatus(usOffline);
  m_app->SendUserBaseInfoChanged(kDaveId, {});
  EXPECT_EQ(frame->HintText(), QStringLiteral("Dave 的远程控制权已被取消"));
}

TEST_F(ConfAppShareFrame, AShareEndingResetsMyRemoteState) {
  SendCreated(kBobId);
  SendGranted(kMyId, 3);
  SendDestroyed();
  EXPECT_EQ(MyRemoteState(), TConfAppShareFrame::kRemoteNone);
  SendCreated(kBobId);
  EXPECT_TRUE(frame->acApplyRemoteControl->isVisible());
  EXPECT_FALSE(frame->View()->RemoteControl());
}

TEST_F(ConfAppShareFrame, FullScreenOnlyWhenAllowedAndManualSyncLeavesIt) {
  // Called directly, past the action and its visibility, to show that the method itself refuses.
  frame->EnterFullScreen();
  EXPECT_FALSE(frame->FullScreen()) << "no share";
  SetPresenter(true);
  SendCreated(kMyId);
  // Brings the actions up to date by hand, so the visibility checked next belongs to the present
  // state.
  frame->UpdateActions();
  EXPECT_FALSE(frame->acEnterFullScreen->isVisible()) << "the presenter";
  // The hosted share ends before the role is taken away, so the next share finds me as a plain
  // member and opens a view.
  SendDestroyed();
  SetPresenter(false);

  SendCreated(kBobId);
  frame->UpdateActions();
  EXPECT_TRUE(frame->acEnterFullScreen->isVisible());
  frame->acEnterFullScreen->trigger();
  EXPECT_TRUE(frame->FullScreen());
  // Full screen enters the client panel in the conference's list; leaving must take it out again,
  // which is checked below.
  EXPECT_TRUE(m_app->Conf().FullScreenControls.contains(frame->pnlFrameClient));
  EXPECT_TRUE(frame->acExitFullScreen->isVisible());

  // The record changes before the report goes out, so the two agree. The record also stays in
  // manual sync for the last EnterFullScreen, which must be refused though a share is being
  // viewed.
  m_app->Conf().CurrentConf()->SyncMode = smeManualSync;
  TUIConfBaseInfoSyncModeReportMsg sync;
  sync.ConfID = kConfId;
  sync.SyncMode = smeManualSync;
  m_app->Bus().Send(sync);
  EXPECT_FALSE(frame->FullScreen());
  EXPECT_FALSE(m_app->Conf().FullScreenControls.contains(frame->pnlFrameClient));
  EXPECT_FALSE(frame->acEnterFullScreen->isVisible());
  frame->EnterFullScreen();
  EXPECT_FALSE(frame->FullScreen()) << "sync is on";
}

TEST_F(ConfAppShareFrame, TheViewTakesInputOnlyWhenGranted) {
  SendCreated(kBobId);
  TAppShareView* view = frame->View();
  // Only status 3 opens the view: 2 leaves it closed, and 1 after 3 closes it again. The same view
  // object is kept throughout, so the change happens in place.
  for (const auto& [status, remote] : {std::pair{2, false}, {3, true}, {1, false}}) {
    SendGranted(kMyId, status);
    EXPECT_EQ(view->RemoteControl(), remote) << status;
  }
}

TEST_F(ConfAppShareFrame, ThePictureIsCentredFromTheFirstShow) {
  struct Case {
    const char* why;
    QSize picture;
  };
  const Case cases[] = {
      {"smaller than the box", {200, 100}},
      {"wider than the box", {1400, 100}},
  };
  for (const Case& c : cases) {
    // The size report comes before the conference window shows the frame.
    QWidget hidden;
    hidden.resize(900, 600);
    auto* late = static_cast<TConfAppShareFrame*>(CreateConfDataFrame(cdleAppShare, &hidden));
    late->setGeometry(0, 0, 900, 600);
    SendCreated(kBobId);
    ASSERT_NE(late->View(), nullptr) << c.why;
    TVideoRenderSizeReportMsg size;
    // The fixture's frame hears the same share report, so the size report has to carry the id of
    // the view in this late frame to reach the right one.
    size.CustomData = CustomDataRegistry::Instance().IdOf(late->View());
    size.VideoWidth = c.picture.width();
    size.VideoHeight = c.picture.height();
    m_app->Bus().Send(size);
    hidden.show();
    QCoreApplication::processEvents();
    // Reads the viewport afresh at each call, since the window grows between the two checks. A
    // picture larger than the box would get a negative offset, at a width of 900 (900 - 1400) / 2
    // = -250, which is held at 0 so that its left edge stays reachable.
    const auto expected = [&] {
      const QSize port = late->sbxAppShare->viewport()->size();
      return QPoint(std::max(0, (port.width() - c.picture.width()) / 2),
                    std::max(0, (port.height() - c.picture.height()) / 2));
    };
    // The view takes the picture's own size, even at 1400 wide; it is not scaled to the box.
    EXPECT_EQ(late->View()->size(), c.picture) << c.why;
    EXPECT_EQ(late->View()->pos(), expected()) << c.why;
    // A larger window keeps it centred.
    late->setGeometry(0, 0, 1000, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(late->View()->pos(), expected()) << c.why;
    // Ends the share and runs the pending deletions while the late frame still exists, before its
    // window leaves the scope.
    SendDestroyed();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(ConfAppShareFrame, TabReachesTheViewBarButtons) {
  SendCreated(kBobId);
  frame->UpdateActions();
  QCoreApplication::processEvents();
  // StrongFocus accepts focus by Tab as well as by click.
  EXPECT_EQ(frame->btnApplyRemoteControl->focusPolicy(), Qt::StrongFocus);
  EXPECT_EQ(frame->btnEnterFullScreen->focusPolicy(), Qt::StrongFocus);
  EXPECT_TRUE(frame->btnApplyRemoteControl->isVisible());
}

TEST_F(ConfAppShareFrame, TextsAndScreenshots) {
  {
    // The frame is both made and examined inside the scope, so its texts are the English ones. A
    // missing key or a leftover Chinese text is printed when the check fails.
    palvotest::TShippedLanguageScope scope(QStringLiteral("en_us"));
    auto* english = static_cast<TConfAppShareFrame*>(CreateConfDataFrame(cdleAppShare, host.get()));
    EXPECT_TRUE(palvotest::MissingLanguageKeys(english).isEmpty())
        << palvotest::MissingLanguageKeys(english).join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(palvotest::HanTexts(english).isEmpty())
        << palvotest::HanTexts(english).join(QLatin1Char(' ')).toStdString();
    // Removed by hand, or it would stay in the fixture's window and answer the share reports of
    // the screenshots below.
    delete english;
  }
  for (const auto& [name, presenter] :
       {std::pair{"ConfAppShareFrame-hosting", true}, {"ConfAppShareFrame-viewing", false}}) {
    SaveScreenshots(
        QLatin1String(name),
        [&, presenter = presenter]() -> QWidget* {
          // SaveScreenshots calls this once per skin and language. The role comes first, because
          // the share report is judged by it on arrival.
          SetPresenter(presenter);
          auto* window = new QWidget();
          window->resize(800, 500);
          auto* shown = static_cast<TConfAppShareFrame*>(CreateConfDataFrame(cdleAppShare, window));
          shown->setGeometry(0, 0, 800, 500);
          window->show();
          SendCreated(presenter ? kMyId : kBobId);
          // Makes Carol the controller, so the viewer's picture is taken with a remote-control
          // hint set.
          if (!presenter) SendGranted(kCarolId, 3);
          QCoreApplication::processEvents();
          return window;
        },
        [&](QWidget* window) {
          // The share ends while the frame is still there to react. The tool bar of the hosting
          // case is closed separately before the window is deleted.
          SendDestroyed();
          CloseToolBar();
          delete window;
        });
  }
}

}  // namespace
}  // namespace quarv::appsharetest
