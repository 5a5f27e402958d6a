/*
 * Runs the conference window's screen-share area as a state machine driven by bus messages. The
 * constructor builds every control once and subscribes; after that a share's start and end move
 * the area between its states by showing and hiding those controls. The facts of the share are
 * kept in the shared AppShare object and each member's remote-control state on the user, so a
 * handler writes them first and then calls UpdateActions, which derives the visible buttons from
 * them. Full screen takes the client panel out of the frame and registers it in the conference's
 * list, so entering and leaving must stay paired.
 */
#include "quarv/ConfAppShareFram.h"

#include <QAction>
#include <QColor>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>

#include "quarv/AllDataList.h"
#include "quarv/AppShareMsgs.h"
#include "quarv/AppShareObject.h"
#include "quarv/AppShareToolBarFrm.h"
#include "quarv/AppShareView.h"
#include "quarv/CmdSenders.h"
#include "quarv/ConfCmdSender.h"
#include "quarv/ConfMsgs.h"
#include "quarv/ConfObject.h"
#include "quarv/ConfVideoFram.h"
#include "quarv/ConfVideoFrameList.h"
#include "quarv/ConfWelcomeControl.h"
#include "quarv/MovableCtrls.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/QuarvSystem.h"
#include "quarv/SkinHooks.h"
#include "quarv/State4Picture.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/VideoView.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// The button takes its text and enabled state from the action, but not its visibility, which
// UpdateActions sets. StrongFocus adds focus by click to the Tab focus that a tool button has by
// default.
QToolButton* NewViewBarButton(QWidget* parent, const char* name, QAction* action) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QLatin1String(name));
  button->setDefaultAction(action);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::StrongFocus);
  return button;
}

}  // namespace

TConfAppShareFrame::TConfAppShareFrame(QWidget* owner) : TBaseConfMainFrame(owner) {
  setObjectName(QStringLiteral("ConfAppShareFrame"));
  // The frame owns the actions. They get no text here, because Translate sets it and can run
  // again.
  auto newAction = [this](const char* name) {
    auto* action = new QAction(this);
    action->setObjectName(QLatin1String(name));
    return action;
  };
  acApplyRemoteControl = newAction("acApplyRemoteControl");
  acCancelApplyRemoteControl = newAction("acCancelApplyRemoteControl");
  acReleaseRemoteControl = newAction("acReleaseRemoteControl");
  acEnterFullScreen = newAction("acEnterFullScreen");
  acExitFullScreen = newAction("acExitFullScreen");
  connect(acApplyRemoteControl, &QAction::triggered, this, &TConfAppShareFrame::acApplyRemoteControlExecute);
  connect(acCancelApplyRemoteControl, &QAction::triggered, this,
          &TConfAppShareFrame::acReleaseRemoteControlExecute);
  connect(acReleaseRemoteControl, &QAction::triggered, this,
          &TConfAppShareFrame::acReleaseRemoteControlExecute);
  connect(acEnterFullScreen, &QAction::triggered, this, &TConfAppShareFrame::EnterFullScreen);
  connect(acExitFullScreen, &QAction::triggered, this, &TConfAppShareFrame::LeaveFullScreen);

  pnlFrameClient->setAttribute(Qt::WA_StyledBackground);
  skinseam::Attach(pnlFrameClient, QStringLiteral("CONFAPPSHAREFRAME"));
  // The panel can change size without the frame doing so, as when it leaves the frame for full
  // screen, and resizeEvent alone would then miss it.
  pnlFrameClient->installEventFilter(this);

  // Of the controls on the client panel only this one is not hidden here, which matches the
  // initial state ssNone.
  m_welcome = new TConfWelcomeControl(pnlFrameClient);
  m_welcome->setObjectName(QStringLiteral("AppShareWelcome"));

  imgAppShare = new QLabel(pnlFrameClient);
  imgAppShare->setObjectName(QStringLiteral("imgAppShare"));
  imgAppShare->setAlignment(Qt::AlignCenter);
  imgAppShare->setPixmap(QPixmap(GetLocalizedImageFile(QStringLiteral("AppShare/AppShareLogo.png"))));
  imgAppShare->hide();

  sbxAppShare = new QScrollArea(pnlFrameClient);
  sbxAppShare->setObjectName(QStringLiteral("sbxAppShare"));
  sbxAppShare->setFrameShape(QFrame::NoFrame);
  // The view keeps the size StartViewing gives it instead of being stretched to the box, so a
  // picture larger than the box gets scroll bars.
  sbxAppShare->setWidgetResizable(false);
  // The box itself keeps a smaller picture centred, also across the first show.
  sbxAppShare->setAlignment(Qt::AlignCenter);
  sbxAppShare->hide();

  pnlViewToolBar = new TMvsPanel(pnlFrameClient);
  pnlViewToolBar->setObjectName(QStringLiteral("pnlViewToolBar"));
  pnlViewToolBar->setAttribute(Qt::WA_StyledBackground);
  skinseam::Attach(pnlViewToolBar, QStringLiteral("CONFAPPSHAREVIEWTOOLBAR"));
  auto* bar = new QHBoxLayout(pnlViewToolBar);
  bar->setContentsMargins(4, 2, 4, 2);
  bar->setSpacing(kHintGap);
  // The three control buttons share one place: exactly one shows.
  btnApplyRemoteControl = NewViewBarButton(pnlViewToolBar, "btnApplyRemoteControl", acApplyRemoteControl);
  btnCancelApplyRemoteControl =
      NewViewBarButton(pnlViewToolBar, "btnCancelApplyRemoteControl", acCancelApplyRemoteControl);
  btnReleaseRemoteControl =
      NewViewBarButton(pnlViewToolBar, "btnReleaseRemoteControl", acReleaseRemoteControl);
  lblHint = new QLabel(pnlViewToolBar);
  lblHint->setObjectName(QStringLiteral("lblHint"));
  lblHint->setAlignment(Qt::AlignCenter);
  btnEnterFullScreen = NewViewBarButton(pnlViewToolBar, "btnEnterFullScreen", acEnterFullScreen);
  btnExitFullScreen = NewViewBarButton(pnlViewToolBar, "btnExitFullScreen", acExitFullScreen);
  // The widgets are added in their order on the bar. Only the hint has a stretch factor, so it
  // takes the spare width and the buttons keep their own.
  for (QWidget* widget : std::initializer_list<QWidget*>{btnApplyRemoteControl, btnCancelApplyRemoteControl,
                                                         btnReleaseRemoteControl, lblHint, btnEnterFullScreen,
                                                         btnExitFullScreen})
    bar->addWidget(widget, widget == lblHint ? 1 : 0);
  pnlViewToolBar->hide();

  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener(this, &TConfAppShareFrame::OnGroupCreated);
  bus.AddListener(this, &TConfAppShareFrame::OnGroupDestroyed);
  bus.AddListener(this, &TConfAppShareFrame::OnPermissionGranted);
  bus.AddListener(this, &TConfAppShareFrame::OnMemberExit);
  bus.AddListener(this, &TConfAppShareFrame::OnUserBaseInfoChanged);
  bus.AddListener(this, &TConfAppShareFrame::OnSyncModeReport);
  // Brings the buttons in line with the current state before the first message arrives.
  UpdateActions();
}

// The bus must not call a deleted frame, and the conference's list must not keep a pointer to a
// panel that goes away with it.
TConfAppShareFrame::~TConfAppShareFrame() {
  WindowCtx().Bus().RemoveListener(this);
  if (m_fullScreen) WindowCtx().Conf().FullScreenControls.removeAll(pnlFrameClient);
}

void TConfAppShareFrame::Translate() {
  pnlFrameClient->setAccessibleName(QStringLiteral("屏幕分享"));
  acApplyRemoteControl->setText(QStringLiteral("申请远程控制"));
  acCancelApplyRemoteControl->setText(QStringLiteral("取消申请远程控制"));
  acReleaseRemoteControl->setText(QStringLiteral("释放远程控制权"));
  acEnterFullScreen->setText(QStringLiteral("全屏显示"));
  acExitFullScreen->setText(QStringLiteral("退出全屏"));
  sbxAppShare->setAccessibleName(QStringLiteral("共享的屏幕"));
  TBaseConfMainFrame::Translate();
  // Copied after the base class's pass, so that the tool tips carry the same final text as the
  // buttons.
  for (QAction* action : {acApplyRemoteControl, acCancelApplyRemoteControl, acReleaseRemoteControl,
                          acEnterFullScreen, acExitFullScreen})
    action->setToolTip(action->text());
}

QString TConfAppShareFrame::HintText() const { return lblHint->text(); }

// ---- layout ----

void TConfAppShareFrame::resizeEvent(QResizeEvent* event) {
  TBaseConfMainFrame::resizeEvent(event);
  PlaceControls();
}

// Only watches: the event goes on to the base class and is never swallowed here.
bool TConfAppShareFrame::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && watched == pnlFrameClient) PlaceControls();
  return TBaseConfMainFrame::eventFilter(watched, event);
}

// The welcome picture, the logo and the scroll box all fill the same rectangle; the state decides
// which of them shows. The tool bar comes last because it lies over them.
void TConfAppShareFrame::PlaceControls() {
  const QRect client = pnlFrameClient->contentsRect();
  m_welcome->setGeometry(client);
  imgAppShare->setGeometry(client);
  sbxAppShare->setGeometry(client);
  CentreViewToolBar();
}

// Puts the bar at the top centre of the panel, at most as wide as the panel. A size hint of 300 in
// a panel 1000 wide gives a width of 380 at x 310; in a panel 350 wide it gives 350 at x 0. The
// layout is activated first, or the hint could still be that of the buttons and text before the
// change.
void TConfAppShareFrame::CentreViewToolBar() {
  pnlViewToolBar->layout()->activate();
  const int width = std::min(pnlViewToolBar->sizeHint().width() + 2 * kBarMargin, pnlFrameClient->width());
  pnlViewToolBar->setGeometry((pnlFrameClient->width() - width) / 2, 0, width,
                              pnlViewToolBar->sizeHint().height());
  if (m_view != nullptr) m_view->setVisible(true);
  if (pnlViewToolBar->isVisible()) pnlViewToolBar->raise();
}

// ---- the share's states ----

void TConfAppShareFrame::OnGroupCreated(TAppShareGroupCreatedMsg& msg) {
  WindowContext& app = WindowCtx();
  const TConf* conf = app.Conf().CurrentConf();
  if (msg.GroupType != gtConf || conf == nullptr || msg.GroupID != conf->ConfID) return;
  TAppShareObject& share = app.AppShare();
  // Recorded before the state changes: UpdateActions reads Sharing on the way into viewing, and
  // the end of the share is recognised by this device ID.
  share.SetSharing(true);
  share.SetDeviceID(msg.DeviceID);
  share.HostUserID = msg.HostUserID;
  const TUser* me = app.Me();
  // The control permission decides the side, not a comparison with HostUserID. Without a user of
  // my own the frame views.
  if (me != nullptr && me->HasControlPermission())
    StartHosting();
  else
    StartViewing(msg.HostUserID, msg.DeviceID);
}

void TConfAppShareFrame::OnGroupDestroyed(TAppShareGroupDestroyedMsg& msg) {
  TAppShareObject& share = WindowCtx().AppShare();
  // The end of another device's share must not stop this one.
  if (msg.DeviceID != share.DeviceID()) return;
  share.SetSharing(false);
  share.SetDeviceID(QString());
  share.HostUserID = 0;
  // Only StartViewing creates the view, so its existence tells which side is to be stopped.
  if (m_view != nullptr)
    StopViewing();
  else
    StopHosting();
}

// The style sheet names the panel by its object name, so the blue, #aad5ff, does not spread to the
// child widgets. It stays until StopHosting sets an empty sheet.
void TConfAppShareFrame::StartHosting() {
  WindowCtx().AppShare().SetSharing(true);
  m_state = ssHosting;
  TAppShareToolBarForm::ShowToolBar(true);
  CentreViewToolBar();
  m_welcome->hide();
  imgAppShare->show();
  // The presenter's own colour, whatever the skin.
  pnlFrameClient->setStyleSheet(QStringLiteral("QWidget#%1 { background: %2; }")
                                    .arg(pnlFrameClient->objectName(), QColor(kHostingColor).name()));
  pnlViewToolBar->hide();
  // Minimises the window around the frame. A frame that is itself the top-level window, as when it
  // has no owner, is left alone.
  if (QWidget* form = window(); form != this && form->isWindow()) form->showMinimized();
  RefreshVideoViews();
}

void TConfAppShareFrame::StopHosting() {
  RefreshVideoViews();
  TAppShareToolBarForm::CloseToolBar();
  WindowCtx().AppShare().SetSharing(false);
  m_state = ssNone;
  imgAppShare->hide();
  pnlFrameClient->setStyleSheet(QString());
  m_welcome->show();
  pnlViewToolBar->hide();
  // Undoes the minimising of StartHosting under the same condition, then repaints at once and asks
  // for a later redraw as well.
  if (QWidget* form = window(); form != this && form->isWindow()) {
    TPalvoFormfn::ShowAndActivate(form);
    form->repaint();
    WindowCtx().SendNewMsg(TUIConfMainFormDelayRedrawMsg::StaticClassInfo());
  }
}

void TConfAppShareFrame::StartViewing(int64_t hostUserId, const QString& deviceId) {
  m_state = ssViewing;
  imgAppShare->hide();
  m_welcome->hide();
  sbxAppShare->setGeometry(pnlFrameClient->contentsRect());
  sbxAppShare->show();
  // The view is made on the way into viewing and deleted by StopViewing. The scroll box owns it,
  // and m_view only follows it, becoming null when it is deleted.
  if (m_view == nullptr) {
    auto* view = new TAppShareView(sbxAppShare);
    view->setObjectName(QStringLiteral("AppShareView"));
    m_view = view;
    sbxAppShare->setWidget(view);
    // Has no size until the picture's size is known. The connection below is made before
    // StartView, so a size reported during the start is not missed; a report of 1920 by 1080 makes
    // the view exactly that large.
    view->resize(0, 0);
    connect(view, &TAppShareView::SrcSizeChange, this, [this] {
      if (m_view != nullptr) m_view->resize(m_view->VideoWidth(), m_view->VideoHeight());
    });
    const TConf* conf = WindowCtx().Conf().CurrentConf();
    view->StartView(gtConf, conf != nullptr ? conf->ConfID : 0, hostUserId, deviceId, view);
  }
  m_view->show();
  // Removes a hint left from an earlier share.
  SetHint(QString());
  // Shown before it is centred, because CentreViewToolBar raises only a visible bar above the
  // scroll box.
  pnlViewToolBar->show();
  CentreViewToolBar();
  pnlViewToolBar->raise();
  btnApplyRemoteControl->setFocus();
  // Each viewing starts without control, so a grant from an earlier share cannot let my input
  // through to the new one.
  SetMyRemoteState(kRemoteNone);
  sbxAppShare->repaint();
  pnlViewToolBar->repaint();
}

void TConfAppShareFrame::StopViewing() {
  // Deleted first: m_view is null from here on, so the calls below that would show the view or
  // switch its input skip it.
  delete m_view.data();
  m_state = ssNone;
  imgAppShare->hide();
  m_welcome->show();
  sbxAppShare->hide();
  // Does nothing outside full screen. Otherwise it brings the panel back into the frame, since the
  // exit button is about to disappear with the bar.
  LeaveFullScreen();
  CentreViewToolBar();
  pnlViewToolBar->hide();
  m_controllerId = 0;
  SetMyRemoteState(kRemoteNone);
}

void TConfAppShareFrame::RefreshVideoViews() {
  const TConfVideoFrameList& frames = ConfVideoFrames();
  for (int i = 0; i < frames.GetCount(); ++i) {
    TVideoView* view = frames.GetItem(i)->VideoView();
    // A view without a video window has nothing to render again. For the others the second toggle
    // undoes the first, so the pair forces a new rendering and leaves the render type as it was.
    if (view == nullptr || !view->HasVideoWindow()) continue;
    view->ToggleRenderType();
    view->ToggleRenderType();
  }
}

// ---- remote control ----

void TConfAppShareFrame::SetMyRemoteState(int state) {
  // Three places have to agree: the state on my user, the view's input switch and the buttons. The
  // view is switched on for 3 only, so an application still waiting, state 2, forwards nothing.
  if (TUser* me = WindowCtx().Me()) me->ConfUserInfo().RemoteControlState = state;
  if (m_view != nullptr) m_view->SetRemoteControl(state == kRemoteGranted);
  UpdateActions();
}

void TConfAppShareFrame::acApplyRemoteControlExecute() {
  WindowCtx().CmdSenders().Conf().ApplyPermission(kPermRemoteControl);
  // Set at once, without waiting for an answer, so that the cancel button replaces the apply
  // button. OnPermissionGranted later needs this state to recognise a cancelled application.
  SetMyRemoteState(kRemoteApplied);
  SetHint(ResApplyRemoteControlSent.Text());
}

void TConfAppShareFrame::acReleaseRemoteControlExecute() {
  // Only sends the request. My state, the hint and the buttons change when the report with status
  // 1 arrives in OnPermissionGranted.
  WindowCtx().CmdSenders().Conf().ReleasePermission(kPermRemoteControl);
}

void TConfAppShareFrame::OnPermissionGranted(TConfPermissionGrantedMsg& msg) {
  WindowContext& app = WindowCtx();
  TUser* user = app.AllUsers().FindUser(msg.UserID);
  if (user == nullptr) return;
  if (msg.PermissionType == kPermRemoteControl) {
    const int status = msg.PermissionStatus;
    const int previous = user->ConfUserInfo().RemoteControlState;
    const bool isMe = user == app.Me();
    if (status == kRemoteNone) {
      if (isMe && previous == kRemoteApplied) SetHint(ResApplyRemoteControlCanceled.Text());
      if (user->GetUserID() == m_controllerId) ControllerGone(user);
    } else if (status == kRemoteGranted) {
      // Remembered for any member, not just for me, so that a later release, exit or loss of
      // connection of the holder can be recognised.
      m_controllerId = user->GetUserID();
      SetHint(WideFormat(ConfStr().RemoteControlGrantedFmt, user->GetDisplayName()));
    }
    user->ConfUserInfo().RemoteControlState = status;
    // The buttons depend on my state alone, so reports about other members leave them as they are.
    if (isMe) {
      UpdateActions();
      for (QToolButton* button :
           {btnApplyRemoteControl, btnCancelApplyRemoteControl, btnReleaseRemoteControl})
        button->update();
    }
  }
  // Derived again from my own state after a report on any known user, so a grant to someone else
  // does not switch on my input.
  if (m_view != nullptr) {
    const TUser* me = app.Me();
    m_view->SetRemoteControl(me != nullptr && me->ConfUserInfo().RemoteControlState == kRemoteGranted);
  }
}

void TConfAppShareFrame::ControllerGone(TUser* user) {
  // With the ID at 0 the same member's exit and offline messages no longer match, so the hint is
  // given once even if several of them arrive.
  m_controllerId = 0;
  SetHint(WideFormat(ConfStr().RemoteControlCanceledFmt, user->GetDisplayName()));
}

void TConfAppShareFrame::OnMemberExit(TConfMemberExitMsg& msg) {
  WindowContext& app = WindowCtx();
  const TConf* conf = app.Conf().CurrentConf();
  // An ID of 0 is ruled out first because m_controllerId is also 0 when nobody holds control, and
  // the two would otherwise match.
  if (conf == nullptr || msg.ConfID != conf->ConfID || msg.UserID == 0 || msg.UserID != m_controllerId)
    return;
  if (TUser* user = app.AllUsers().FindUser(msg.UserID)) ControllerGone(user);
}

void TConfAppShareFrame::OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg) {
  if (msg.UserID == 0 || msg.UserID != m_controllerId) return;
  TUser* user = WindowCtx().AllUsers().FindUser(msg.UserID);
  // Most changes to a user's record have nothing to do with control; only going offline takes it
  // from its holder.
  if (user != nullptr && user->IMStatus() == usOffline) ControllerGone(user);
}

void TConfAppShareFrame::SetHint(const QString& text) {
  lblHint->setText(text);
  lblHint->setToolTip(text);
  // The minimum width is the whole text's, so the layout does not cut it when it divides the bar.
  // The tool tip repeats the text for a panel too narrow for the full bar.
  lblHint->setMinimumWidth(lblHint->fontMetrics().horizontalAdvance(text));
  CentreViewToolBar();
}

// ---- actions and full screen ----

bool TConfAppShareFrame::FullScreenAllowed() const {
  WindowContext& app = WindowCtx();
  const TUser* me = app.Me();
  const TConf* conf = app.Conf().CurrentConf();
  // Every part has to hold. Sharing is cleared before the view is deleted at the share's end, so
  // both full-screen buttons are gone by the time the bar is hidden.
  return (me == nullptr || !me->HasControlPermission()) && m_view != nullptr && app.AppShare().Sharing() &&
         conf != nullptr && conf->SyncMode == smeNone;
}

void TConfAppShareFrame::UpdateActions() {
  const TUser* me = WindowCtx().Me();
  // Without a user of my own the state counts as none. States 1, 2 and 3 each show exactly one
  // control button; any other value would show none of them.
  const int state = me != nullptr ? me->ConfUserInfo().RemoteControlState : kRemoteNone;
  acApplyRemoteControl->setVisible(state == kRemoteNone);
  acCancelApplyRemoteControl->setVisible(state == kRemoteApplied);
  acReleaseRemoteControl->setVisible(state == kRemoteGranted);
  const bool allowed = FullScreenAllowed();
  acEnterFullScreen->setVisible(allowed && !m_fullScreen);
  acExitFullScreen->setVisible(allowed && m_fullScreen);
  // A tool button outside a tool bar does not follow its action's visibility.
  for (QToolButton* button : {btnApplyRemoteControl, btnCancelApplyRemoteControl, btnReleaseRemoteControl,
                              btnEnterFullScreen, btnExitFullScreen})
    button->setVisible(button->defaultAction()->isVisible());
  // A different set of buttons has a different width, so the bar is centred again.
  CentreViewToolBar();
}

void TConfAppShareFrame::EnterFullScreen() {
  // A second call would overwrite the saved state that LeaveFullScreen needs to put the panel
  // back.
  if (m_fullScreen || !FullScreenAllowed()) return;
  const bool barVisible = pnlViewToolBar->isVisible();
  TQuarvVclfn::EnterFullScreen(pnlFrameClient, m_fullScreenState, TQuarvVclfn::MonitorOf(this));
  WindowCtx().Conf().FullScreenControls.append(pnlFrameClient);
  // Set before UpdateActions, which chooses between the enter and exit buttons by this flag.
  m_fullScreen = true;
  PlaceControls();
  if (barVisible) pnlViewToolBar->raise();
  UpdateActions();
  // The enter button, which may have had the focus, is hidden now. The exit button takes the focus
  // so that the keyboard can still leave full screen.
  btnExitFullScreen->setFocus();
}

void TConfAppShareFrame::LeaveFullScreen() {
  // Lets callers ask for the exit without checking first. FullScreenAllowed is not consulted,
  // because at the end of a share it is already false and the panel must still return.
  if (!m_fullScreen) return;
  TQuarvVclfn::LeaveFullScreen(pnlFrameClient, m_fullScreenState);
  WindowCtx().Conf().FullScreenControls.removeAll(pnlFrameClient);
  m_fullScreen = false;
  PlaceControls();
  if (pnlViewToolBar->isVisible()) pnlViewToolBar->raise();
  UpdateActions();
}

void TConfAppShareFrame::OnSyncModeReport(TUIConfBaseInfoSyncModeReportMsg& msg) {
  const TConf* conf = WindowCtx().Conf().CurrentConf();
  // Only a switch to manual synchronisation in the current conference takes full screen away.
  if (conf == nullptr || msg.ConfID != conf->ConfID || msg.SyncMode != smeManualSync) return;
  LeaveFullScreen();
  // Needed in addition to the call inside LeaveFullScreen, which returns early when the panel is
  // not in full screen and would then leave the enter button as it was.
  UpdateActions();
}

}  // namespace quarv
