/*
 * Builds and runs the panel of a one-to-one video call: an invitation column with its two answers,
 * and a call area with two pictures above a status bar. The constructor makes the fixed widgets,
 * and ShowStatus then shows the ones that fit the current TRequestStatus. Bus messages from the
 * peer drive the call: an acceptance opens a separate sound session, the start message opens the
 * video views, and a refusal or close ends the chat. The methods that place, swap and enlarge the
 * pictures share m_bigVideo, m_videosStarted, m_smallVisible, m_border and m_fullScreen, so a
 * change to one of these affects them together.
 */
#include "quarv/IMVideoChatFram.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "quarv/AudioCmdSender.h"
#include "quarv/AudioMsgs.h"
#include "quarv/CmdSenders.h"
#include "quarv/FadexDevice.h"
#include "quarv/GuiServices.h"
#include "quarv/IMChatUserInfoFram.h"
#include "quarv/ImMsgs.h"
#include "quarv/MediaViewFactory.h"
#include "quarv/MovableCtrls.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoPictures.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvSystem.h"
#include "quarv/SkinHooks.h"
#include "quarv/UIQMsgs.h"
#include "quarv/UIType.h"
#include "quarv/User.h"
#include "quarv/UserInfo.h"
#include "quarv/VideoChatReminderFrm.h"
#include "quarv/VideoCmdSender.h"
#include "quarv/VideoMsgs.h"
#include "quarv/VideoViewIntf.h"
#include "quarv/VolumeTrackBar.h"
#include "quarv/WindowContext.h"
#include "quarv/WindowMessage.h"

namespace quarv {

namespace {

// The drop-down arrow of the settings button sits this far from its right edge.
constexpr int kVideoArrowRight = 6;
// Used on all four sides of a bar made by NewBar.
constexpr int kVideoBarMargin = 4;

// The settings button: its menu's arrow painted at the right.
class TVideoSettingButton : public QToolButton {
 public:
  using QToolButton::QToolButton;

 protected:
  // The base class paints first, so the arrow lies on top of the button's face. On a button of 60
  // by 20 with an arrow of 8 by 5 the arrow starts at x = 60 - 6 - 8 = 46 and y = (20 - 5) / 2 =
  // 7; the integer division drops the half pixel.
  void paintEvent(QPaintEvent* event) override {
    QToolButton::paintEvent(event);
    // The picture is fetched at each paint and not kept, so a changed picture shows at the next
    // repaint.
    const QImage arrow = Pictures().App().DropDownArrow().GetBitmap().GetGPImage();
    if (arrow.isNull()) return;
    QPainter g(this);
    g.drawImage(QPoint(width() - kVideoArrowRight - arrow.width(), (height() - arrow.height()) / 2), arrow);
  }
};

}  // namespace

// The order matters: widgets and actions first, then ShowStatus and UpdateSmallVideoActions, which
// dereference them, and the bus listeners near the end, so that no message finds a half-built
// panel.
TIMVideoChatFrame::TIMVideoChatFrame(QWidget* owner, TQuarvPersistent* chatObject)
    : TBaseCallFrame(owner, chatObject) {
  auto* clientLayout = new QVBoxLayout(pnlFrameClient);
  clientLayout->setContentsMargins(0, 0, 0, 0);
  clientLayout->setSpacing(0);

  // The column of an invitation waiting for my answer.
  pnlVideoChat = new TMvsPanel(pnlFrameClient);
  pnlVideoChat->setObjectName(QStringLiteral("pnlVideoChat"));
  auto* column = new QVBoxLayout(pnlVideoChat);
  column->setContentsMargins(0, 0, 0, 0);
  // The painter captures nothing and looks the logo up whenever it is called.
  NewAvatarPanels(pnlVideoChat, kAvatarPanelHeight, [](QPainter& g, const QRect& rect) {
    DrawLogo(g, rect, Pictures().Video().ChatLogo().GetBitmap().GetGPImage());
  });
  pnlWaitForYesNoParent = new TMvsPanel(pnlVideoChat);
  pnlWaitForYesNoParent->setObjectName(QStringLiteral("pnlWaitForYesNoParent"));
  auto* centre = new QVBoxLayout(pnlWaitForYesNoParent);
  pnlWaitForYesNo = new TMvsPanel(pnlWaitForYesNoParent);
  pnlWaitForYesNo->setObjectName(QStringLiteral("pnlWaitForYesNo"));
  auto* answers = new QVBoxLayout(pnlWaitForYesNo);
  answers->setContentsMargins(2, 2, 2, 2);
  lblWaitForAccept = new QLabel(pnlWaitForYesNo);
  lblWaitForAccept->setObjectName(QStringLiteral("lblWaitForAccept"));
  btnAccept = NewButton(pnlWaitForYesNo, QStringLiteral("btnAccept"));
  btnRefuse = NewButton(pnlWaitForYesNo, QStringLiteral("btnRefuse"));
  auto* buttons = new QHBoxLayout();
  buttons->addWidget(btnAccept);
  buttons->addWidget(btnRefuse);
  answers->addWidget(lblWaitForAccept);
  answers->addLayout(buttons);
  // Equal stretches above and below keep the question and its buttons in the vertical middle
  // between the two avatars.
  centre->addStretch(1);
  centre->addWidget(pnlWaitForYesNo);
  centre->addStretch(1);
  column->addWidget(pnlRemoteAvatar);
  column->addWidget(pnlWaitForYesNoParent, 1);
  column->addWidget(pnlLocalAvatar);
  clientLayout->addWidget(pnlVideoChat, 1);

  // The call area: the pictures in their frame, one bar below.
  pnlVideoMain = new TMvsPanel(pnlFrameClient);
  pnlVideoMain->setObjectName(QStringLiteral("pnlVideoMain"));
  // The height is fixed while the area sits in the side panel; EnterFullScreen lifts the limit and
  // ExitFullScreen sets it again.
  pnlVideoMain->setFixedHeight(kMainHeight);
  // The area must be able to take the focus: EnterFullScreen gives it the keyboard, and the filter
  // installed next looks for Escape there.
  pnlVideoMain->setFocusPolicy(Qt::StrongFocus);
  pnlVideoMain->installEventFilter(this);
  auto* mainLayout = new QVBoxLayout(pnlVideoMain);
  mainLayout->setContentsMargins(0, 0, 0, 0);
  mainLayout->setSpacing(0);
  pnlVideoFrameBk = new TMvsPanel(pnlVideoMain);
  pnlVideoFrameBk->setObjectName(QStringLiteral("pnlVideoFrameBk"));
  skinseam::Attach(pnlVideoFrameBk, QStringLiteral("VIDEOCHATFRAME"));
  // The filter's resize branch calls PlaceFrameParts, because the background and the two pictures
  // have no layout to place them.
  pnlVideoFrameBk->installEventFilter(this);
  imgVideoFrameBk = new QLabel(pnlVideoFrameBk);
  imgVideoFrameBk->setObjectName(QStringLiteral("imgVideoFrameBk"));
  imgVideoFrameBk->setScaledContents(true);
  imgVideoFrameBk->setPixmap(QPixmap::fromImage(Pictures().Video().FrameBg().GetBitmap().GetGPImage()));
  // The picture panels start hidden and stay out of any layout; StartVideos shows them once there
  // is something to open.
  auto makeVideo = [this](const QString& name) {
    auto* panel = new TMvsPanel(pnlVideoFrameBk);
    panel->setObjectName(name);
    panel->hide();
    return panel;
  };
  pnlRemoteVideo = makeVideo(QStringLiteral("pnlRemoteVideo"));
  pnlLocalVideo = makeVideo(QStringLiteral("pnlLocalVideo"));
  // PlaceFrameParts moves the small picture but never sizes it, so its size has to be set here.
  pnlLocalVideo->resize(kSmallWidth, kSmallHeight);
  // The peer's picture starts as the big one. SmallVideo derives the other from this pointer, so
  // the two roles cannot fall on the same panel.
  m_bigVideo = pnlRemoteVideo;
  mainLayout->addWidget(pnlVideoFrameBk, 1);
  clientLayout->addWidget(pnlVideoMain);
  // With the invitation column hidden, this spacer takes the spare height and the fixed-height
  // call area stays at the top.
  clientLayout->addStretch(0);

  // NewBar appends to the parent's layout, so the bars lie below the picture frame in the order of
  // these calls. ShowStatus shows at most one of them.
  pnlRequestSent = NewBar(pnlVideoMain, QStringLiteral("pnlRequestSent"));
  lblInviting = new QLabel(pnlRequestSent);
  lblInviting->setObjectName(QStringLiteral("lblInviting"));
  btnCancel = NewButton(pnlRequestSent, QStringLiteral("btnCancel"));
  pnlRequestSent->layout()->addWidget(lblInviting);
  static_cast<QBoxLayout*>(pnlRequestSent->layout())->addStretch(1);
  pnlRequestSent->layout()->addWidget(btnCancel);

  pnlWaitForChat = NewBar(pnlVideoMain, QStringLiteral("pnlWaitForChat"));
  lblWaitForChat = new QLabel(pnlWaitForChat);
  lblWaitForChat->setObjectName(QStringLiteral("lblWaitForChat"));
  lblWaitForChat->setWordWrap(true);
  pnlWaitForChat->layout()->addWidget(lblWaitForChat);

  acSwitchRemoteAndLocal = NewAction("acSwitchRemoteAndLocal");
  acShowSmallVideo = NewAction("acShowSmallVideo");
  acHideSmallVideo = NewAction("acHideSmallVideo");
  acEnterFullScreen = NewAction("acEnterFullScreen");
  acExitFullScreen = NewAction("acExitFullScreen");
  connect(acSwitchRemoteAndLocal, &QAction::triggered, this, &TIMVideoChatFrame::SwitchRemoteAndLocal);
  // Show and hide share one slot that flips the flag; UpdateSmallVideoActions leaves just one of
  // the two visible.
  connect(acShowSmallVideo, &QAction::triggered, this, &TIMVideoChatFrame::ToggleSmallVideo);
  connect(acHideSmallVideo, &QAction::triggered, this, &TIMVideoChatFrame::ToggleSmallVideo);
  connect(acEnterFullScreen, &QAction::triggered, this, &TIMVideoChatFrame::EnterFullScreen);
  connect(acExitFullScreen, &QAction::triggered, this, &TIMVideoChatFrame::ExitFullScreen);
  ppVideoChat = new QMenu(this);
  ppVideoChat->setObjectName(QStringLiteral("ppVideoChat"));
  ppVideoChat->addAction(acHideSmallVideo);
  ppVideoChat->addAction(acShowSmallVideo);
  ppVideoChat->addAction(acEnterFullScreen);

  // The running call's bar: the timer and the sound on top, the picture's
  // commands and hang-up below.
  pnlProcessing = NewBar(pnlVideoMain, QStringLiteral("pnlProcessing"));
  skinseam::Attach(pnlProcessing, QStringLiteral("VIDEOCHATBAR"));
  auto* rows = new QVBoxLayout();
  rows->setSpacing(2);
  auto* sound = new QHBoxLayout();
  lblTime = new QLabel(QStringLiteral("00:00:00"), pnlProcessing);
  lblTime->setObjectName(QStringLiteral("lblTime"));
  lblTime->hide();
  sound->addWidget(lblTime);
  sound->addWidget(NewDeviceRow(pnlProcessing, true, false), 1);
  sound->addWidget(NewDeviceRow(pnlProcessing, false, false), 1);
  auto* commands = new QHBoxLayout();
  // A button with a default action takes its text, tooltip and enabled state from it, so Translate
  // and UpdateSmallVideoActions need to touch only the action. The settings button passes null
  // because it opens a menu and is wired by hand.
  auto newCommand = [](QToolButton* button, const char* name, QAction* action) {
    button->setObjectName(QLatin1String(name));
    if (action != nullptr) button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
  };
  btnSwitch = newCommand(new QToolButton(pnlProcessing), "btnSwitch", acSwitchRemoteAndLocal);
  btnSetting = newCommand(new TVideoSettingButton(pnlProcessing), "btnSetting", nullptr);
  // The minimum is 6 * 2 + 12 = 24 pixels; the button has no text, so its contents alone would not
  // reserve room for the painted arrow.
  btnSetting->setMinimumWidth(kVideoArrowRight * 2 + 12);
  connect(btnSetting, &QToolButton::clicked, this, &TIMVideoChatFrame::ShowSettingMenu);
  btnExitFullScreen = newCommand(new QToolButton(pnlProcessing), "btnExitFullScreen", acExitFullScreen);
  // Shown by EnterFullScreen, which hides the settings button in exchange.
  btnExitFullScreen->hide();
  pnlClose = new TMvsPanel(pnlProcessing);
  pnlClose->setObjectName(QStringLiteral("pnlClose"));
  auto* closeLayout = new QHBoxLayout(pnlClose);
  closeLayout->setContentsMargins(0, 0, 0, 0);
  btnClose = NewButton(pnlClose, QStringLiteral("btnClose"));
  closeLayout->addWidget(btnClose);
  commands->addWidget(btnSwitch);
  commands->addWidget(btnExitFullScreen);
  commands->addWidget(btnSetting);
  commands->addStretch(1);
  commands->addWidget(pnlClose);
  rows->addLayout(sound);
  rows->addLayout(commands);
  static_cast<QBoxLayout*>(pnlProcessing->layout())->addLayout(rows, 1);

  connect(btnAccept, &QPushButton::clicked, this, &TIMVideoChatFrame::btnAcceptClick);
  connect(btnRefuse, &QPushButton::clicked, this, &TIMVideoChatFrame::btnRefuseClick);
  connect(btnCancel, &QPushButton::clicked, this, &TIMVideoChatFrame::btnCancelClick);
  connect(btnClose, &QPushButton::clicked, this, &TIMVideoChatFrame::btnCloseClick);

  ShowStatus(ChatStatus());
  UpdateSmallVideoActions();

  // The flag on the user lives as long as this panel: set here, cleared in the destructor.
  if (TUser* peer = Peer()) peer->IMUserInfo().InVideoChat = true;

  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener(this, &TIMVideoChatFrame::OnAccepted);
  bus.AddListener(this, &TIMVideoChatFrame::OnChating);
  bus.AddListener(this, &TIMVideoChatFrame::OnRefused);
  bus.AddListener(this, &TIMVideoChatFrame::OnClosed);
  SetSkinned(true);
}

// The listener is removed first, so no bus message reaches the panel while its widgets are being
// deleted.
TIMVideoChatFrame::~TIMVideoChatFrame() {
  WindowCtx().Bus().RemoveListener(this);
  // A full-screen call area is a window of its own: it goes with the panel.
  if (m_fullScreen) delete pnlVideoMain;
  if (TUser* peer = Peer()) peer->IMUserInfo().InVideoChat = false;
}

// The parent must already have a box layout, since the cast is unchecked. The returned bar has a
// horizontal layout of its own, which the callers fill through bar->layout().
TMvsPanel* TIMVideoChatFrame::NewBar(QWidget* parent, const QString& name) {
  auto* bar = new TMvsPanel(parent);
  bar->setObjectName(name);
  auto* layout = new QHBoxLayout(bar);
  layout->setContentsMargins(kVideoBarMargin, kVideoBarMargin, kVideoBarMargin, kVideoBarMargin);
  static_cast<QBoxLayout*>(parent->layout())->addWidget(bar);
  return bar;
}

QAction* TIMVideoChatFrame::NewAction(const char* name) {
  auto* action = new QAction(this);
  action->setObjectName(QLatin1String(name));
  return action;
}

// The answer depends on the status, so a caller that has changed the status needs to ask again.
int TIMVideoChatFrame::GetPreferredWidth() const {
  return ChatStatus() == TRequestStatus::rseWaitForYesNo ? kYesNoWidth : kCallWidth;
}

// The texts are set in the source language before the base class's Translate runs. What depends on
// the final text comes after that call: the accessible name of the settings button copies its
// tooltip.
void TIMVideoChatFrame::Translate() {
  lblWaitForAccept->setText(QStringLiteral("对方视频邀请中..."));
  btnAccept->setText(QStringLiteral("接受"));
  btnRefuse->setText(QStringLiteral("拒绝"));
  lblInviting->setText(QStringLiteral("等待对方接受邀请..."));
  btnCancel->setText(QStringLiteral("取消"));
  btnClose->setText(QStringLiteral("挂断"));
  btnSetting->setToolTip(QStringLiteral("视频窗口设置"));
  // The tooltip repeats the text, so an action explains itself even where its button is too narrow
  // for the words.
  auto both = [](QAction* action, const QString& text) {
    action->setText(text);
    action->setToolTip(text);
  };
  both(acSwitchRemoteAndLocal, QStringLiteral("切换自已/对方画面"));
  both(acShowSmallVideo, QStringLiteral("显示小窗口"));
  both(acHideSmallVideo, QStringLiteral("隐藏小窗口"));
  both(acEnterFullScreen, QStringLiteral("全屏显示"));
  both(acExitFullScreen, QStringLiteral("退出全屏"));
  TranslateDevices();
  TBaseCallFrame::Translate();
  btnSetting->setAccessibleName(btnSetting->toolTip());
  for (QLabel* label : {lblWaitForAccept, lblWaitForChat}) {
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
  }
}

// The invitation column and the call area exclude each other. A status without a bar of its own,
// such as rseUnknown, leaves the call area with its pictures and no bar.
void TIMVideoChatFrame::ShowStatus(TRequestStatus status) {
  pnlVideoChat->setVisible(status == TRequestStatus::rseWaitForYesNo);
  pnlVideoMain->setVisible(status != TRequestStatus::rseWaitForYesNo);
  pnlRequestSent->setVisible(status == TRequestStatus::rseRequestSent);
  pnlWaitForChat->setVisible(status == TRequestStatus::rseWaitForChat);
  pnlProcessing->setVisible(status == TRequestStatus::rseProcessing);
  // The avatar is neither shown nor hidden here, so its repaint has to be asked for.
  btnRemoteAvatar->update();
}

// ---- the pictures ----

QWidget* TIMVideoChatFrame::SmallVideo() const {
  // Before StartVideos there is no small picture. Callers either test for null or have already
  // checked m_videosStarted.
  if (!m_videosStarted) return nullptr;
  return m_bigVideo == pnlRemoteVideo ? pnlLocalVideo : pnlRemoteVideo;
}

// Lays out by hand what lies in the picture frame. The small picture keeps its size and goes to
// the lower right: in a frame 300 wide, with a small picture 80 wide, a border of 2 and a gap of
// 5, its x would be 300 - 80 - 2 - 5 = 213. Before the videos start only the background is placed.
void TIMVideoChatFrame::PlaceFrameParts() {
  const QRect inside = pnlVideoFrameBk->rect().adjusted(m_border, m_border, -m_border, -m_border);
  imgVideoFrameBk->setGeometry(inside);
  if (!m_videosStarted) return;
  m_bigVideo->setGeometry(inside);
  QWidget* small = SmallVideo();
  small->move(pnlVideoFrameBk->width() - small->width() - m_border - kSmallGap,
              pnlVideoFrameBk->height() - small->height() - m_border - kSmallGap);
}

// Call it once per panel: it gives the panel a layout, and a widget can hold only one. StartVideos
// keeps to this by testing the view pointers. The filter goes on the view itself because double
// clicks land there and not on the panel beneath.
TVideoViewIntf* TIMVideoChatFrame::OpenView(TMvsPanel* panel, const QString& deviceId, int64_t userId) {
  TVideoViewIntf* view = TMediaViewFactory::NewVideoView(panel, kVideoType, 0, gtNone);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view);
  view->installEventFilter(this);
  view->OpenVideo(deviceId, kVideoType, userId);
  view->show();
  return view;
}

void TIMVideoChatFrame::StartVideos() {
  TUser* peer = Peer();
  TUser* me = WindowCtx().Me();
  // Without both users there are no ids to open the views with, so nothing is hidden or marked as
  // started.
  if (peer == nullptr || me == nullptr) return;
  imgVideoFrameBk->hide();
  btnLocalAvatar->hide();
  btnRemoteAvatar->hide();
  // The flag has to be set before PlaceFrameParts and SmallVideo, which treat the pictures as
  // absent without it. Placing comes before opening, so the views are created in panels that
  // already have their size.
  m_videosStarted = true;
  PlaceFrameParts();
  // A view is made the first time and reused later: CloseVideos stops a view but keeps it, so a
  // second start only opens the device again.
  if (m_remoteView == nullptr) {
    m_remoteView = OpenView(pnlRemoteVideo, m_remoteDeviceId, peer->GetUserID());
  } else {
    m_remoteView->OpenVideo(m_remoteDeviceId, kVideoType, peer->GetUserID());
  }
  if (m_localView == nullptr) {
    m_localView = OpenView(pnlLocalVideo, me->VideoDeviceIn().defaultid, me->GetUserID());
  } else {
    m_localView->OpenVideo(me->VideoDeviceIn().defaultid, kVideoType, me->GetUserID());
  }
  TPalvofn::BeginUpdate(this);
  m_bigVideo->show();
  m_bigVideo->update();
  // The small picture may have been switched off before the start. It is raised because the big
  // panel fills the frame and could otherwise cover it.
  SmallVideo()->setVisible(m_smallVisible);
  SmallVideo()->update();
  SmallVideo()->raise();
  TPalvofn::EndUpdate();
  UpdateSmallVideoActions();
}

// Works at any stage, since views that were never opened are null. The view objects and
// m_videosStarted stay as they are.
void TIMVideoChatFrame::CloseVideos() {
  if (m_remoteView != nullptr) m_remoteView->CloseVideo();
  if (m_localView != nullptr) m_localView->CloseVideo();
}

void TIMVideoChatFrame::EnterFullScreen() {
  // The second test also guards the code below, where SmallVideo would be null.
  if (m_fullScreen || !m_videosStarted) return;
  TPalvofn::BeginUpdate(this);
  // Set before the area grows, because the resize makes eventFilter call PlaceFrameParts, which
  // reads the border.
  m_border = 0;
  QWidget* small = SmallVideo();
  // Doubled about its lower right corner.
  const bool smallShown = small->isVisible();
  small->hide();
  // With the small picture at (200, 150) and 80 by 60 in size, this gives (120, 90) and 160 by
  // 120. The lower right corner stays at (280, 210).
  small->setGeometry(small->x() - small->width(), small->y() - small->height(), small->width() * 2,
                     small->height() * 2);
  small->setVisible(smallShown);
  // The fixed height of the side panel would keep the area from covering its monitor.
  pnlVideoMain->setMinimumHeight(0);
  pnlVideoMain->setMaximumHeight(QWIDGETSIZE_MAX);
  TQuarvVclfn::EnterFullScreen(pnlVideoMain, m_fullScreenState, TQuarvVclfn::MonitorOf(window()));
  btnExitFullScreen->show();
  btnSetting->hide();
  m_fullScreen = true;
  TPalvofn::EndUpdate();
  for (QWidget* part :
       std::initializer_list<QWidget*>{trbMicMaxVolume, trbSpkMaxVolume, pnlClose, pnlProcessing})
    part->update();
  pnlVideoMain->activateWindow();
  pnlVideoMain->setFocus();
}

// Undoes EnterFullScreen. The small picture is halved first, because PlaceFrameParts only moves
// it: (120, 90) at 160 by 120 becomes (200, 150) at 80 by 60. The border is restored before the
// area shrinks, so the placing on resize already uses it.
void TIMVideoChatFrame::ExitFullScreen() {
  if (!m_fullScreen) return;
  m_border = kFrameBorder;
  QWidget* small = SmallVideo();
  small->setGeometry(small->x() + small->width() / 2, small->y() + small->height() / 2, small->width() / 2,
                     small->height() / 2);
  TQuarvVclfn::LeaveFullScreen(pnlVideoMain, m_fullScreenState);
  pnlVideoMain->setFixedHeight(kMainHeight);
  btnExitFullScreen->hide();
  btnSetting->show();
  m_fullScreen = false;
  PlaceFrameParts();
  for (QWidget* part :
       std::initializer_list<QWidget*>{trbMicMaxVolume, trbSpkMaxVolume, pnlClose, pnlProcessing})
    part->update();
  TPalvofn::RedrawWindowNow(TPalvofn::GetTopParent(this));
}

// Goes through the actions and not the methods, so a double click takes the same path as the menu
// and the button.
void TIMVideoChatFrame::ToggleFullScreen() {
  if (m_fullScreen) {
    acExitFullScreen->trigger();
  } else {
    acEnterFullScreen->trigger();
  }
}

void TIMVideoChatFrame::SwitchRemoteAndLocal() {
  QWidget* small = SmallVideo();
  // Nothing to swap before the videos start or while the small picture is hidden.
  if (small == nullptr || !small->isVisible()) return;
  // In full screen the call area is a separate window, so holding back the updates of this panel
  // would not cover it.
  TPalvofn::BeginUpdate(m_fullScreen ? static_cast<QWidget*>(pnlVideoFrameBk) : this);
  TMvsPanel* big = m_bigVideo;
  // Saved before the small panel is enlarged. Size and place belong to the role and not to the
  // panel, so the old big one takes over these bounds, doubled ones included, and ExitFullScreen
  // can halve whichever panel is small.
  const QRect smallBounds = small->geometry();
  big->hide();
  // The cast holds because SmallVideo returns one of the two TMvsPanel picture panels.
  m_bigVideo = static_cast<TMvsPanel*>(small);
  m_bigVideo->setGeometry(pnlVideoFrameBk->rect().adjusted(m_border, m_border, -m_border, -m_border));
  big->setGeometry(smallBounds);
  big->show();
  big->raise();
  TPalvofn::EndUpdate();
}

// The choice is remembered even when no video runs yet; StartVideos applies it.
void TIMVideoChatFrame::ToggleSmallVideo() {
  m_smallVisible = !m_smallVisible;
  if (QWidget* small = SmallVideo()) small->setVisible(m_smallVisible);
  UpdateSmallVideoActions();
}

void TIMVideoChatFrame::UpdateSmallVideoActions() {
  acShowSmallVideo->setVisible(!m_smallVisible);
  acHideSmallVideo->setVisible(m_smallVisible);
  // Swapping needs a visible small picture, as SwitchRemoteAndLocal also checks.
  acSwitchRemoteAndLocal->setEnabled(m_smallVisible);
}

void TIMVideoChatFrame::ShowSettingMenu() {
  UpdateSmallVideoActions();
  const QPoint at = btnSetting->mapToGlobal(QPoint(0, btnSetting->height()));
  // A host that supplies RunPopupMenu runs the menu itself; without one, popup opens it and
  // returns at once. Either way it opens at the button's lower left corner.
  if (const auto& run = GuiServices().RunPopupMenu) {
    run(ppVideoChat, at);
  } else {
    ppVideoChat->popup(at);
  }
}

bool TIMVideoChatFrame::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // The event is not consumed, so the panel still handles its own resize.
  if (type == QEvent::Resize && watched == pnlVideoFrameBk) PlaceFrameParts();
  // The view pointers are null until StartVideos, so without the null test a null watched object
  // would match them.
  if (type == QEvent::MouseButtonDblClick && watched != nullptr &&
      (watched == m_remoteView || watched == m_localView)) {
    ToggleFullScreen();
    return true;
  }
  // Key presses that a child widget ignores climb to its parent, so Escape also arrives here from
  // a control in the bar that does not use it. Outside full screen it is left to the base class.
  if (type == QEvent::KeyPress && watched == pnlVideoMain && m_fullScreen &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    acExitFullScreen->trigger();
    return true;
  }
  return TBaseCallFrame::eventFilter(watched, event);
}

// ---- the requests and texts of a video call ----

void TIMVideoChatFrame::SendAccept() {
  WindowCtx().CmdSenders().Video().AcceptChat(m_videoChatId, Peer()->GetUserID(), m_remoteDeviceId);
}

void TIMVideoChatFrame::SendRefuse() {
  WindowCtx().CmdSenders().Video().RefuseChat(m_videoChatId, Peer()->GetUserID(), m_remoteDeviceId);
}

void TIMVideoChatFrame::SendCancel() {
  WindowCtx().CmdSenders().Video().CancelChat(m_videoChatId, Peer()->GetUserID(), m_remoteDeviceId);
}

// The views are closed before the requests go out. Picture and sound are separate sessions with
// separate ids, so ending the call takes two close requests.
void TIMVideoChatFrame::SendHangUp() {
  CloseVideos();
  WindowCtx().CmdSenders().Video().CloseChat(m_videoChatId, Peer()->GetUserID(), m_remoteDeviceId);
  // The invited side never opened the sound itself: its close goes with an empty session id.
  WindowCtx().CmdSenders().Audio().CloseChat(m_audioChatId, Peer()->GetUserID());
}

// Closes the video session alone; unlike SendHangUp it touches neither the views nor the sound
// session.
void TIMVideoChatFrame::SendConflictClose() {
  WindowCtx().CmdSenders().Video().CloseChat(m_videoChatId, Peer()->GetUserID(), m_remoteDeviceId);
}

QString TIMVideoChatFrame::ConfirmCloseText() const {
  return WideFormat(ImStr().ConfirmCloseVideoChatFmt, Peer()->GetDisplayName());
}

QString TIMVideoChatFrame::CannotAnswerText() const { return AppStr().CannotVideoChatWhenMediaSettings; }

QString TIMVideoChatFrame::MeAcceptedText() const { return ImStr().MeAcceptAndWaitForCreateVideoChat; }

const TClassInfo& TIMVideoChatFrame::InviteClass() const { return TVideoImChatInviteMsg::StaticClassInfo(); }

void TIMVideoChatFrame::CloseInviteToast() {
  // The same invitation can also be on screen as a toast; if there is none for this peer, nothing
  // happens.
  if (TVideoChatReminderForm* toast = TVideoChatReminderForm::FindReminder(Peer())) toast->CloseSoon();
}

// ---- the video bus messages ----

void TIMVideoChatFrame::OnAccepted(TVideoImChatAcceptedMsg& msg) {
  // Messages count by sender and not by session id. After the end of the chat they are ignored.
  if (!IsPeer(msg.FromUserID) || IsClosed()) return;
  SetChatStatus(TRequestStatus::rseProcessing);
  // Posted, so the handler runs later from the event loop and not inside this bus message.
  PostWindowMessage(this, kWmMarkOnline);
  // The call's sound is a session of its own, opened by the inviting side.
  m_audioChatId = MakeMediaSessionId(kMediaSessionVideo);
  WindowCtx().CmdSenders().Audio().InviteChat(m_audioChatId, msg.FromUserID);
}

// Marks the real start of the call: the clock and the videos begin here, not at the acceptance.
void TIMVideoChatFrame::OnChating(TVideoImChatingMsg& msg) {
  if (!IsPeer(msg.FromUserID) || IsClosed()) return;
  StartClock();
  pnlRequestSent->hide();
  // ShowStatus hides the column around this question but not the question itself.
  pnlWaitForYesNo->hide();
  pnlWaitForChat->hide();
  imgVideoFrameBk->hide();
  SetChatStatus(TRequestStatus::rseProcessing);
  StartVideos();
  pnlVideoFrameBk->update();
}

void TIMVideoChatFrame::OnRefused(TVideoImChatRefusedMsg& msg) {
  if (IsPeer(msg.FromUserID)) DoChatClose(csrRemoteRefuse);
}

void TIMVideoChatFrame::OnClosed(TVideoImChatClosedMsg& msg) {
  if (!IsPeer(msg.FromUserID) || IsClosed()) return;
  // The peer has already ended the session, so only the local views are closed and no request is
  // sent from here.
  CloseVideos();
  DoChatClose(csrRemoteClose);
}

}  // namespace quarv
