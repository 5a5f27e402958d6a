/*
 * Runs one screen-sharing chat with a partner, from invitation to end, with the user as host or as
 * viewer. The constructor builds the panels for every phase and joins the message bus, and
 * m_status decides which part is in use. Button clicks send commands to the partner; the partner's
 * answers and the sharing group arrive as bus messages, and OnGroupCreated starts the session as
 * host or viewer. Clicks that end the chat are posted and run later through event(). Every end
 * goes through EndChat, which works once, and the destructor gives back the shared sharing state.
 */
#include "quarv/IMAppShareChatFram.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QMovie>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "quarv/AppShareCmdSender.h"
#include "quarv/AppShareMsgs.h"
#include "quarv/AppShareObject.h"
#include "quarv/AppShareReminderFrm.h"
#include "quarv/AppShareView.h"
#include "quarv/AudioCmdSender.h"
#include "quarv/AudioMsgs.h"
#include "quarv/ChatCallAudio.h"
#include "quarv/CmdSenders.h"
#include "quarv/FadexDevice.h"
#include "quarv/GuiServices.h"
#include "quarv/IMAppShareControlYesNoFrm.h"
#include "quarv/IMAudioChatFram.h"
#include "quarv/ImMsgs.h"
#include "quarv/MovableCtrls.h"
#include "quarv/MsgReminderMgr.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PalvoIdle.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvSystem.h"
#include "quarv/ReminderMsgs.h"
#include "quarv/SkinHooks.h"
#include "quarv/SkinObject.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/UserInfo.h"
#include "quarv/VolumeTrackBar.h"
#include "quarv/WindowContext.h"
#include "quarv/WindowMessage.h"

namespace quarv {

namespace {

// Deferred work: kind 1 clicks the button given as object, kind 3 runs
// the control prompt.
constexpr int kShareDeferredClick = 1;
// Kind 3 carries no object, so its posted parameter is 0. Both kinds travel as kWmDeferred
// messages to the frame itself and are told apart in event().
constexpr int kShareDeferredPrompt = 3;
// The partner's endpoint is the PC client.
constexpr int kSharePcEndpoint = 1;
constexpr int kSharePictureSide = 120;
constexpr int kShareBarMinWidth = 90;

// Shows a reported volume without the bar emitting signals as if the user had moved it. The
// earlier blocking state is restored instead of being set to false, so a bar that was already
// blocked stays blocked.
void SetShareBarQuietly(TVolumeTrackBar* bar, int value) {
  const bool blocked = bar->blockSignals(true);
  bar->setValue(value);
  bar->blockSignals(blocked);
}

// Prefixes the picture folder and lets the form helper pick the localized file: "InviteAsHost.gif"
// is looked up as "AppShare/InviteAsHost.gif".
QString SharePictureFile(const char* name) {
  return TPalvofn::GetLocalizedImageFile(QStringLiteral("AppShare/") + QLatin1String(name));
}

}  // namespace

// The host is fixed here by hostUserId and is independent of who sent the invitation: an inviter
// can be host or viewer, and so can the invited side. IsHost and m_inviter together therefore give
// four cases, which ShowInvitation tells apart.
TIMAppShareChatFrame::TIMAppShareChatFrame(QWidget* owner, TQuarvPersistent* chatObject,
                                           const QString& sessionId, bool inviter, int64_t hostUserId)
    : TBaseIMChatFrame(owner, chatObject),
      m_sessionId(sessionId),
      m_inviter(inviter),
      m_hostUserId(hostUserId) {
  auto* clientLayout = new QVBoxLayout(pnlFrameClient);
  clientLayout->setContentsMargins(0, 0, 0, 0);
  clientLayout->setSpacing(0);

  acMicMute = new QAction(this);
  acMicMute->setObjectName(QStringLiteral("acMicMute"));
  acMicUnmute = new QAction(this);
  acMicUnmute->setObjectName(QStringLiteral("acMicUnmute"));
  acSpkMute = new QAction(this);
  acSpkMute->setObjectName(QStringLiteral("acSpkMute"));
  acSpkUnmute = new QAction(this);
  acSpkUnmute->setObjectName(QStringLiteral("acSpkUnmute"));
  acEnterFullScreen = new QAction(this);
  acEnterFullScreen->setObjectName(QStringLiteral("acEnterFullScreen"));
  acExitFullScreen = new QAction(this);
  acExitFullScreen->setObjectName(QStringLiteral("acExitFullScreen"));
  acRefuseControl = new QAction(this);
  acRefuseControl->setObjectName(QStringLiteral("acRefuseControl"));
  acRefuseControl->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Escape));
  acRefuseControl->setShortcutContext(Qt::WindowShortcut);
  // An action's shortcut works only once the action belongs to a widget; it appears on no button,
  // so without this Shift+Esc would do nothing.
  addAction(acRefuseControl);
  connect(acMicMute, &QAction::triggered, this, [this] { MuteMic(true); });
  connect(acMicUnmute, &QAction::triggered, this, [this] { MuteMic(false); });
  connect(acSpkMute, &QAction::triggered, this, [this] { MuteSpeaker(true); });
  connect(acSpkUnmute, &QAction::triggered, this, [this] { MuteSpeaker(false); });
  connect(acEnterFullScreen, &QAction::triggered, this, &TIMAppShareChatFrame::EnterFullScreen);
  connect(acExitFullScreen, &QAction::triggered, this, &TIMAppShareChatFrame::LeaveFullScreen);
  // Unticking the box by code does not emit clicked, so the handler is called by hand; otherwise
  // the box would look cleared while the partner kept control. A box that is already clear sends
  // no second refusal.
  connect(acRefuseControl, &QAction::triggered, this, [this] {
    if (!IsHost() || !cbAllowControl->isChecked()) return;
    cbAllowControl->setChecked(false);
    cbAllowControlClick();
  });

  // The order matters: the host panel goes into the layout made by BuildInvitation, and the audio
  // panel is created inside the host panel. ShowInvitation must come after them because it fills
  // their labels.
  BuildInvitation();
  BuildHost();
  BuildAudios();
  BuildViewer();
  clientLayout->addWidget(pnlAppShareChat);
  clientLayout->addWidget(pnlAppShareMain);
  pnlAppShareMain->hide();
  ShowInvitation();

  // The interval is set but the timer stays idle until StartHost or StartViewer starts it, so no
  // duration runs while an invitation is pending.
  tmChatTime.SetInterval(kTimerIntervalMs);
  connect(&tmChatTime, &TGuiTimer::Timeout, this, &TIMAppShareChatFrame::UpdateTime);

  // Sharing counts as active from the moment the frame exists, including while the invitation is
  // unanswered. The destructor clears it again.
  WindowCtx().AppShare().SetSharing(true);
  TQMsgMonitor& bus = WindowCtx().Bus();
  // Listeners are added after all widgets exist, since the handlers use buttons, bars and labels
  // without null checks.
  bus.AddListener(this, &TIMAppShareChatFrame::OnAccepted);
  bus.AddListener(this, &TIMAppShareChatFrame::OnRefused);
  bus.AddListener(this, &TIMAppShareChatFrame::OnClosed);
  bus.AddListener(this, &TIMAppShareChatFrame::OnControlApply);
  bus.AddListener(this, &TIMAppShareChatFrame::OnControlReleased);
  bus.AddListener(this, &TIMAppShareChatFrame::OnControlAccepted);
  bus.AddListener(this, &TIMAppShareChatFrame::OnControlRefused);
  bus.AddListener(this, &TIMAppShareChatFrame::OnGroupCreated);
  bus.AddListener(this, &TIMAppShareChatFrame::OnGroupDestroyed);
  bus.AddListener(this, &TIMAppShareChatFrame::OnServerDisconnected);
  bus.AddListener(this, &TIMAppShareChatFrame::OnMicMuteChanged);
  bus.AddListener(this, &TIMAppShareChatFrame::OnSpkMuteChanged);
  bus.AddListener(this, &TIMAppShareChatFrame::OnMicMaxVolume);
  bus.AddListener(this, &TIMAppShareChatFrame::OnSpkMaxVolume);
  bus.AddListener(this, &TIMAppShareChatFrame::OnMicLevel);
  bus.AddListener(this, &TIMAppShareChatFrame::OnSpkLevel);
  bus.AddListener(this, &TIMAppShareChatFrame::OnEnumDevice);
  bus.AddListener(this, &TIMAppShareChatFrame::OnUserBaseInfoChanged);
  SetSkinned(true);
}

// Leaving the bus comes first, so that no message reaches a frame that is partly torn down. Full
// screen is left next, which brings the picture panel back before the widgets are destroyed.
TIMAppShareChatFrame::~TIMAppShareChatFrame() {
  WindowCtx().Bus().RemoveListener(this);
  tmChatTime.Stop();
  PalvoIdle().StopLoopSound();
  // A control question still open for this partner has lost its chat. It is closed by a posted
  // message, so its own event loop can unwind normally.
  if (TIMAppShareControlYesNoForm* prompt = TIMAppShareControlYesNoForm::FindFor(Partner()))
    PostWindowMessage(prompt, kWmClose);
  if (m_fullScreen) LeaveFullScreen();
  // The scroll area owns the view and would delete it later with the other children. Deleting it
  // here ends it while this frame, which was handed to StartView and receives its size signal, is
  // still whole.
  delete m_view;
  TAppShareObject& share = WindowCtx().AppShare();
  // The grant is withdrawn before sharing is switched off, also when the frame is destroyed
  // without having passed through EndChat.
  share.SetControlGranted(false);
  share.SetSharing(false);
}

// ---- building ----

QPushButton* TIMAppShareChatFrame::NewButton(QWidget* parent, const QString& name) {
  auto* button = new QPushButton(parent);
  button->setObjectName(name);
  button->setFocusPolicy(Qt::StrongFocus);
  button->setAutoDefault(true);
  return button;
}

// A link is a flat push button, so it keeps keyboard focus and clicked handling. Auto-default is
// switched off again so that Enter in a dialog does not pick a link as its default button.
QPushButton* TIMAppShareChatFrame::NewLink(QWidget* parent, const QString& name) {
  QPushButton* link = NewButton(parent, name);
  link->setFlat(true);
  link->setAutoDefault(false);
  link->setCursor(Qt::PointingHandCursor);
  // The skin gives the link its colour, red 1, green 146, blue 215 in the light skin.
  skinseam::Attach(link, QStringLiteral("IMAPPSHARELINK"));
  return link;
}

// The button takes text and triggering from its action, which is why Translate sets texts on the
// actions and not on these buttons. Focus comes by Tab alone, so a mouse click does not take the
// keyboard away from the focused widget.
QToolButton* TIMAppShareChatFrame::NewToolButton(QWidget* parent, const QString& name, QAction* action) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setDefaultAction(action);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::TabFocus);
  return button;
}

// Builds both invitation variants, the sender's with Cancel and the receiver's with Accept and
// Refuse. ShowInvitation later shows the one that fits m_inviter, so both sets of widgets exist in
// every frame.
void TIMAppShareChatFrame::BuildInvitation() {
  pnlAppShareChat = new TMvsPanel(pnlFrameClient);
  pnlAppShareChat->setObjectName(QStringLiteral("pnlAppShareChat"));
  skinseam::Attach(pnlAppShareChat, QStringLiteral("IMAPPSHARECHATFRAME"));
  auto* layout = new QVBoxLayout(pnlAppShareChat);
  layout->setContentsMargins(6, 12, 6, 6);
  layout->setSpacing(8);
  imgAppShare = new QLabel(pnlAppShareChat);
  imgAppShare->setObjectName(QStringLiteral("imgAppShare"));
  imgAppShare->setAlignment(Qt::AlignCenter);
  imgAppShare->setMinimumHeight(kSharePictureSide);
  layout->addWidget(imgAppShare);

  pnlSender = new TMvsPanel(pnlAppShareChat);
  pnlSender->setObjectName(QStringLiteral("pnlSender"));
  auto* sender = new QVBoxLayout(pnlSender);
  sender->setContentsMargins(0, 0, 0, 0);
  lblInviteChatSent = new QLabel(pnlSender);
  lblInviteChatSent->setObjectName(QStringLiteral("lblInviteChatSent"));
  lblInviteChatSent->setWordWrap(true);
  btnCancel = NewButton(pnlSender, QStringLiteral("btnCancel"));
  sender->addWidget(lblInviteChatSent);
  sender->addWidget(btnCancel, 0, Qt::AlignHCenter);
  layout->addWidget(pnlSender);

  pnlWaitForYesNo = new TMvsPanel(pnlAppShareChat);
  pnlWaitForYesNo->setObjectName(QStringLiteral("pnlWaitForYesNo"));
  auto* wait = new QVBoxLayout(pnlWaitForYesNo);
  wait->setContentsMargins(0, 0, 0, 0);
  lblWaitForAccept = new QLabel(pnlWaitForYesNo);
  lblWaitForAccept->setObjectName(QStringLiteral("lblWaitForAccept"));
  lblWaitForAccept->setWordWrap(true);
  btnAccept = NewButton(pnlWaitForYesNo, QStringLiteral("btnAccept"));
  btnRefuse = NewButton(pnlWaitForYesNo, QStringLiteral("btnRefuse"));
  // One above the other: the side column is narrow.
  wait->addWidget(lblWaitForAccept);
  wait->addWidget(btnAccept, 0, Qt::AlignHCenter);
  wait->addWidget(btnRefuse, 0, Qt::AlignHCenter);
  layout->addWidget(pnlWaitForYesNo);

  connect(btnAccept, &QPushButton::clicked, this, &TIMAppShareChatFrame::btnAcceptClick);
  connect(btnRefuse, &QPushButton::clicked, this, &TIMAppShareChatFrame::btnRefuseClick);
  connect(btnCancel, &QPushButton::clicked, this, &TIMAppShareChatFrame::btnCancelClick);
}

void TIMAppShareChatFrame::BuildHost() {
  pnlHostProcessing = new TMvsPanel(pnlAppShareChat);
  pnlHostProcessing->setObjectName(QStringLiteral("pnlHostProcessing"));
  auto* layout = new QVBoxLayout(pnlHostProcessing);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  // The box's text wraps in a label beside it: the side column is narrow.
  auto* allow = new QHBoxLayout();
  allow->setSpacing(4);
  cbAllowControl = new QCheckBox(pnlHostProcessing);
  cbAllowControl->setObjectName(QStringLiteral("cbAllowControl"));
  // Control is offered by default, but a ticked box grants nothing yet: StartHost turns it into a
  // grant when the session begins.
  cbAllowControl->setChecked(true);
  cbAllowControl->setFocusPolicy(Qt::StrongFocus);
  lblAllowControl = new QLabel(pnlHostProcessing);
  lblAllowControl->setObjectName(QStringLiteral("lblAllowControl"));
  lblAllowControl->setWordWrap(true);
  lblAllowControl->setBuddy(cbAllowControl);
  // A buddy label only forwards its mnemonic key. The filter makes a left click on the text act
  // like a click on the box.
  lblAllowControl->installEventFilter(this);
  allow->addWidget(cbAllowControl, 0, Qt::AlignTop);
  allow->addWidget(lblAllowControl, 1);
  lblControlHint = new QLabel(pnlHostProcessing);
  lblControlHint->setObjectName(QStringLiteral("lblControlHint"));
  lblControlHint->setWordWrap(true);
  btnCloseHost = NewButton(pnlHostProcessing, QStringLiteral("btnCloseHost"));
  layout->addLayout(allow);
  layout->addWidget(lblControlHint);
  layout->addStretch(1);
  layout->addWidget(btnCloseHost, 0, Qt::AlignHCenter);
  // The cast relies on BuildInvitation having given this panel a QVBoxLayout. Stretch 1 lets the
  // host part take the free height of the column.
  static_cast<QVBoxLayout*>(pnlAppShareChat->layout())->addWidget(pnlHostProcessing, 1);
  pnlHostProcessing->hide();
  connect(cbAllowControl, &QCheckBox::clicked, this, &TIMAppShareChatFrame::cbAllowControlClick);
  connect(btnCloseHost, &QPushButton::clicked, this, &TIMAppShareChatFrame::btnCloseHostClick);
}

// Builds one set of audio controls that serves both roles. It starts in the host panel, and
// StartViewer moves the same widgets into the viewer's bar, so handlers need not know where they
// are.
void TIMAppShareChatFrame::BuildAudios() {
  pnlAudios = new TMvsPanel(pnlHostProcessing);
  pnlAudios->setObjectName(QStringLiteral("pnlAudios"));
  auto* grid = new QGridLayout(pnlAudios);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(2);
  // Fills one device's mute button, unmute twin and volume bar through references to the members.
  // The name builds the object names: "Mic" gives btnMic, btnMicUnmute and trbMicMaxVolume. The
  // bar goes through the event filter, which sends the volume when the user lets go.
  auto addRow = [this](QToolButton*& mute, QToolButton*& unmute, TVolumeTrackBar*& bar, const QString& name,
                       QAction* muteAction, QAction* unmuteAction) {
    mute = NewToolButton(pnlAudios, QStringLiteral("btn") + name, muteAction);
    unmute = NewToolButton(pnlAudios, QStringLiteral("btn") + name + QStringLiteral("Unmute"), unmuteAction);
    TPalvofn::CopyButtonLayout(mute, unmute);
    unmute->hide();
    bar = new TVolumeTrackBar(pnlAudios);
    bar->setObjectName(QStringLiteral("trb") + name + QStringLiteral("MaxVolume"));
    bar->setRange(0, 100);
    bar->setFocusPolicy(Qt::StrongFocus);
    bar->installEventFilter(this);
    bar->setMinimumWidth(kShareBarMinWidth);
  };
  addRow(btnMic, btnMicUnmute, trbMicMaxVolume, QStringLiteral("Mic"), acMicMute, acMicUnmute);
  addRow(btnSpk, btnSpkUnmute, trbSpkMaxVolume, QStringLiteral("Spk"), acSpkMute, acSpkUnmute);
  lblTime = new QLabel(pnlAudios);
  lblTime->setObjectName(QStringLiteral("lblTime"));
  lblTime->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
  ArrangeAudios(false);
  // The host layout holds the box row at 0, the hint at 1, the stretch at 2 and the button at 3.
  // Inserting at 2 puts the audio panel under the hint and above the stretch, so the button stays
  // at the bottom.
  static_cast<QVBoxLayout*>(pnlHostProcessing->layout())->insertWidget(2, pnlAudios);
}

// Lays the same seven widgets out again for the side column or the tool bar. All are taken out of
// the grid first, because a widget must not keep its old cell next to the new one. The widgets
// must already exist, so BuildAudios calls this last.
void TIMAppShareChatFrame::ArrangeAudios(bool inRow) {
  auto* grid = static_cast<QGridLayout*>(pnlAudios->layout());
  for (QWidget* w : {static_cast<QWidget*>(btnMic), static_cast<QWidget*>(btnMicUnmute),
                     static_cast<QWidget*>(trbMicMaxVolume), static_cast<QWidget*>(btnSpk),
                     static_cast<QWidget*>(btnSpkUnmute), static_cast<QWidget*>(trbSpkMaxVolume),
                     static_cast<QWidget*>(lblTime)})
    grid->removeWidget(w);
  // The unmute twins over their buttons; in the side column each bar under
  // its button, in the viewer's tool bar all in one row.
  const auto place = [&](int index, QWidget* button, QWidget* twin, QWidget* bar) {
    // In the column, the speaker has index 1: its buttons go to row 2 and its bar to row 3,
    // leaving row 4 for the time. In the row, its buttons go to column 2 and its bar to column 3,
    // leaving column 4 for the time.
    const int row = inRow ? 0 : index * 2;
    const int column = inRow ? index * 2 : 0;
    grid->addWidget(button, row, column, Qt::AlignLeft);
    grid->addWidget(twin, row, column, Qt::AlignLeft);
    grid->addWidget(bar, inRow ? row : row + 1, inRow ? column + 1 : column);
  };
  place(0, btnMic, btnMicUnmute, trbMicMaxVolume);
  place(1, btnSpk, btnSpkUnmute, trbSpkMaxVolume);
  if (inRow) {
    grid->addWidget(lblTime, 0, 4);
  } else {
    grid->addWidget(lblTime, 4, 0);
  }
}

void TIMAppShareChatFrame::BuildViewer() {
  pnlAppShareMain = new TMvsPanel(pnlFrameClient);
  pnlAppShareMain->setObjectName(QStringLiteral("pnlAppShareMain"));
  // The filter watches this panel's resizes, since in full screen no layout keeps the tool bar
  // centred.
  pnlAppShareMain->installEventFilter(this);
  auto* layout = new QVBoxLayout(pnlAppShareMain);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  pnlProcessing = new TMvsPanel(pnlAppShareMain);
  pnlProcessing->setObjectName(QStringLiteral("pnlProcessing"));
  skinseam::Attach(pnlProcessing, QStringLiteral("IMAPPSHAREVIEWBAR"));
  auto* rows = new QVBoxLayout(pnlProcessing);
  rows->setContentsMargins(4, 2, 4, 2);
  rows->setSpacing(2);
  auto* bar = new QHBoxLayout();
  // Stays empty until StartViewer puts the audio panel here; a host never fills it.
  m_audioRow = new QHBoxLayout();
  rows->addLayout(bar);
  rows->addLayout(m_audioRow);
  lblControl = NewLink(pnlProcessing, QStringLiteral("lblControl"));
  lblQuality = NewLink(pnlProcessing, QStringLiteral("lblQuality"));
  btnEnterFullScreen = NewToolButton(pnlProcessing, QStringLiteral("btnEnterFullScreen"), acEnterFullScreen);
  btnLeaveFullScreen = NewToolButton(pnlProcessing, QStringLiteral("btnLeaveFullScreen"), acExitFullScreen);
  TPalvofn::CopyButtonLayout(btnEnterFullScreen, btnLeaveFullScreen);
  btnLeaveFullScreen->hide();
  btnCloseView = NewButton(pnlProcessing, QStringLiteral("btnCloseView"));
  bar->addWidget(lblControl);
  bar->addWidget(lblQuality);
  bar->addStretch(1);
  bar->addWidget(btnEnterFullScreen);
  bar->addWidget(btnLeaveFullScreen);
  bar->addWidget(btnCloseView);
  layout->addWidget(pnlProcessing);
  sbxAppShare = new QScrollArea(pnlAppShareMain);
  sbxAppShare->setObjectName(QStringLiteral("sbxAppShare"));
  // The view keeps the size it is given and is not stretched to the box, so a shared screen larger
  // than the box gets scroll bars.
  sbxAppShare->setWidgetResizable(false);
  // The box itself keeps a smaller picture centred, also across the first show.
  sbxAppShare->setAlignment(Qt::AlignCenter);
  sbxAppShare->setFrameShape(QFrame::NoFrame);
  // The ground round a picture smaller than the box.
  skinseam::Attach(sbxAppShare, QStringLiteral("IMAPPSHAREVIEWBOX"));
  layout->addWidget(sbxAppShare, 1);
  ppQuality = new QMenu(this);
  ppQuality->setObjectName(QStringLiteral("ppQuality"));
  // Translate addresses these actions by position, 0 for low, 1 for standard and 2 for high, so a
  // new level or another order must be matched there.
  for (const char* name : {"acQualityLow", "acQualityStandard", "acQualityHigh"})
    ppQuality->addAction(QString())->setObjectName(QLatin1String(name));
  connect(lblControl, &QPushButton::clicked, this, &TIMAppShareChatFrame::lblControlClick);
  connect(lblQuality, &QPushButton::clicked, this, [this] {
    // The levels are offered; the chat session applies none of them.
    const auto& run = GuiServices().RunPopupMenu;
    const QPoint at = lblQuality->mapToGlobal(QPoint(0, lblQuality->height()));
    // A menu runner installed by the application takes precedence; without one the menu opens by
    // itself, just below the link.
    if (run) {
      run(ppQuality, at);
    } else {
      ppQuality->popup(at);
    }
  });
  connect(btnCloseView, &QPushButton::clicked, this, &TIMAppShareChatFrame::btnCloseViewClick);
}

// Sets every text of the frame and may run again at any phase, so it ends by rebuilding the texts
// that depend on state: the invitation, the control link and the visible actions.
void TIMAppShareChatFrame::Translate() {
  btnCancel->setText(QStringLiteral("取消"));
  btnAccept->setText(QStringLiteral("接受"));
  btnRefuse->setText(QStringLiteral("拒绝"));
  btnCloseHost->setText(QStringLiteral("断开"));
  btnCloseView->setText(QStringLiteral("断开"));
  lblAllowControl->setText(QStringLiteral("允许对方控制您的计算机"));
  lblControlHint->setText(QStringLiteral("同时按下\"Shift\"键和\"ESC\"键可以停止受控"));
  lblQuality->setText(QStringLiteral("显示质量:标准"));
  acMicMute->setText(QStringLiteral("麦克风静音"));
  acMicUnmute->setText(QStringLiteral("恢复麦克风"));
  acSpkMute->setText(QStringLiteral("扬声器静音"));
  acSpkUnmute->setText(QStringLiteral("恢复扬声器"));
  acEnterFullScreen->setText(QStringLiteral("全屏显示"));
  acExitFullScreen->setText(QStringLiteral("退出全屏"));
  acRefuseControl->setText(QStringLiteral("停止受控"));
  trbMicMaxVolume->setAccessibleName(QStringLiteral("麦克风音量"));
  trbSpkMaxVolume->setAccessibleName(QStringLiteral("扬声器音量"));
  sbxAppShare->setAccessibleName(QStringLiteral("共享的屏幕"));
  const QList<QAction*> levels = ppQuality->actions();
  levels[0]->setText(QStringLiteral("低画质(网络或计算机较差时建议使用)"));
  levels[1]->setText(QStringLiteral("标准画质(画质与响应速度均为中等,推荐使用)"));
  levels[2]->setText(QStringLiteral("高画质(要求高速网络连接)"));
  TBaseIMChatFrame::Translate();
  // The box has no text of its own, so a screen reader gets the text of the label beside it. This
  // must follow the label's setText to pick up the new wording.
  cbAllowControl->setAccessibleName(lblAllowControl->text());
  ShowInvitation();
  if (m_view != nullptr) {
    // The link names the next step: release while the view has remote control, apply otherwise,
    // also when no view exists yet.
    lblControl->setText(m_view->RemoteControl() ? ResReleaseControl.Text() : ResApplyControl.Text());
  } else {
    lblControl->setText(ResApplyControl.Text());
  }
  UpdateActions();
}

// Picks panel, sentence and picture from two questions, who invited and who hosts. An inviter who
// hosts gets InviteAsHost.gif, an invited viewer gets RecvInviteAsView.gif. While the session is
// processing, both answer panels are hidden. A missing partner gives an empty name and no failure.
void TIMAppShareChatFrame::ShowInvitation() {
  TUser* partner = Partner();
  const QString name = partner != nullptr ? partner->GetDisplayName() : QString();
  pnlSender->setVisible(m_inviter && m_status != TRequestStatus::rseProcessing);
  pnlWaitForYesNo->setVisible(!m_inviter && m_status != TRequestStatus::rseProcessing);
  QString picture;
  if (m_inviter) {
    lblInviteChatSent->setText(
        WideFormat(IsHost() ? ResInviteAsHostSentFmt.Text() : ResInviteAsViewSentFmt.Text(), name));
    picture = SharePictureFile(IsHost() ? "InviteAsHost.gif" : "InviteAsView.gif");
  } else {
    lblWaitForAccept->setText(WideFormat(
        IsHost() ? ImStr().AppShareMeAsHostReminderMsgFmt : ImStr().AppShareMeAsViewReminderMsgFmt, name));
    picture = SharePictureFile(IsHost() ? "RecvInviteAsHost.gif" : "RecvInviteAsView.gif");
  }
  // The same picture is left running, so a repeated call, for instance from Translate, does not
  // restart the animation from its first frame.
  if (imgAppShare->movie() == nullptr || imgAppShare->movie()->fileName() != picture) {
    auto* movie = new QMovie(picture, QByteArray(), imgAppShare);
    // The label still refers to the old movie until setMovie below, so the movie is deleted later
    // through the event loop and not on the spot.
    if (QMovie* old = imgAppShare->movie()) old->deleteLater();
    imgAppShare->setMovie(movie);
    movie->start();
  }
}

// ---- state ----

TUser* TIMAppShareChatFrame::Partner() const { return dynamic_cast<TUser*>(ChatObject()); }

TAppShareView* TIMAppShareChatFrame::View() const { return m_view.data(); }

bool TIMAppShareChatFrame::IsHost() const { return m_hostUserId == WindowCtx().MyUserID(); }

bool TIMAppShareChatFrame::IsPartner(int64_t userId) const {
  const TUser* partner = Partner();
  return partner != nullptr && partner->GetUserID() == userId;
}

// A viewer asks for the wide layout only once the session is processing. A host, and a viewer with
// a pending invitation, keep the narrow side column.
int TIMAppShareChatFrame::GetPreferredWidth() const {
  return !IsHost() && m_status == TRequestStatus::rseProcessing ? kViewerPreferredWidth : kPreferredWidth;
}

QString TIMAppShareChatFrame::ChatStatusName() const {
  switch (m_status) {
    case TRequestStatus::rseUnknown:
      return QStringLiteral("rseUnknown");
    case TRequestStatus::rseRequestSent:
      return QStringLiteral("rseRequestSent");
    case TRequestStatus::rseWaitForYesNo:
      return QStringLiteral("rseWaitForYesNo");
    case TRequestStatus::rseWaitForChat:
      return QStringLiteral("rseWaitForChat");
    case TRequestStatus::rseProcessing:
      return QStringLiteral("rseProcessing");
  }
  return QString();
}

// An unchanged status returns early, so OnStatusChange fires once per real change. The inviter
// reaches rseProcessing in OnAccepted, and the same status set later by StartHost or StartViewer
// is ignored. The invitation sound stops as soon as the state is anything but waiting for the
// user's answer.
void TIMAppShareChatFrame::SetChatStatus(TRequestStatus status) {
  if (status == m_status) return;
  m_status = status;
  if (status != TRequestStatus::rseWaitForYesNo) PalvoIdle().StopLoopSound();
  UpdateActions();
  if (OnStatusChange) OnStatusChange();
}

// Derives visibility and enabled state from m_fullScreen, the mute flags, the device state of the
// buttons and the role. Call it after changing any of these. In each button pair exactly one twin
// is left unhidden.
void TIMAppShareChatFrame::UpdateActions() {
  acEnterFullScreen->setVisible(!m_fullScreen);
  acExitFullScreen->setVisible(m_fullScreen);
  btnEnterFullScreen->setVisible(!m_fullScreen);
  btnLeaveFullScreen->setVisible(m_fullScreen);
  btnMic->setVisible(!m_micMuted);
  btnMicUnmute->setVisible(m_micMuted);
  // The bar follows the button's enabled state, which OnEnumDevice sets from the available
  // devices: a muted or missing microphone both lock the bar.
  trbMicMaxVolume->setEnabled(!m_micMuted && btnMic->isEnabled());
  btnSpk->setVisible(!m_spkMuted);
  btnSpkUnmute->setVisible(m_spkMuted);
  trbSpkMaxVolume->setEnabled(!m_spkMuted && btnSpk->isEnabled());
  acRefuseControl->setEnabled(IsHost() && m_status == TRequestStatus::rseProcessing);
}

// Receives the messages the frame posts to itself. WParam selects the kind of deferred work, and
// LParam carries the button for kind 1. Other messages and kinds go on to the base class.
bool TIMAppShareChatFrame::event(QEvent* event) {
  if (const TWindowMessageEvent* message = TWindowMessageEvent::From(event)) {
    if (message->Message() == kWmMarkOnline) {
      if (TUser* partner = Partner()) WindowCtx().MarkUserOnline(partner);
      return true;
    }
    if (message->Message() == kWmDeferred && message->WParam() == kShareDeferredClick) {
      RunDeferred(reinterpret_cast<QObject*>(message->LParam()));
      return true;
    }
    if (message->Message() == kWmDeferred && message->WParam() == kShareDeferredPrompt) {
      RunControlPrompt();
      return true;
    }
  }
  return TBaseIMChatFrame::event(event);
}

bool TIMAppShareChatFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lblAllowControl && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    // click() toggles the box and emits clicked, so cbAllowControlClick runs just as it does for a
    // click on the box itself.
    cbAllowControl->click();
    return true;
  }
  if (event->type() == QEvent::Resize) {
    // Outside full screen the panel's layout places the bar, so a resize needs no help there.
    if (watched == pnlAppShareMain && m_fullScreen) PlaceFullScreenBar();
  }
  if (watched == trbMicMaxVolume || watched == trbSpkMaxVolume) {
    const bool mouseUp = event->type() == QEvent::MouseButtonRelease &&
                         static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    // Holding a step key produces auto-repeated releases, which are skipped. Holding it while the
    // bar goes from 50 to 60 sends one command with 60 at the final release, not one for each
    // step.
    const bool keyUp = event->type() == QEvent::KeyRelease &&
                       !static_cast<QKeyEvent*>(event)->isAutoRepeat() &&
                       TVolumeTrackBar::IsStepKey(static_cast<QKeyEvent*>(event)->key());
    if (mouseUp || keyUp) {
      // The base filter sees the event first and its answer is kept, so sending the volume does
      // not change whether the bar still receives the release.
      const bool handled = TBaseIMChatFrame::eventFilter(watched, event);
      if (watched == trbMicMaxVolume) {
        SendMicVolume();
      } else {
        SendSpeakerVolume();
      }
      return handled;
    }
  }
  return TBaseIMChatFrame::eventFilter(watched, event);
}

// ---- the user's answers ----

void TIMAppShareChatFrame::btnAcceptClick() {
  TUser* partner = Partner();
  if (partner == nullptr || m_ended || m_status != TRequestStatus::rseWaitForYesNo) return;
  // An open conference window blocks the acceptance. The return comes before any change, so the
  // invitation stays open and can still be accepted or refused later.
  if (TPalvoFormfn::FindConfMainForm() != nullptr) {
    SkinObject().ShowInfo(this, ImStr().CannotNewAppShareWhenInConf);
    return;
  }
  PalvoIdle().StopLoopSound();
  WindowCtx().CmdSenders().AppShare().AcceptChat(m_sessionId, this);
  SetChatStatus(TRequestStatus::rseWaitForChat);
  btnAccept->hide();
  btnRefuse->hide();
  ClearInviteReminders();
}

// The sound stops at once, while the refusal itself is posted. Ending the chat calls the owner's
// OnChatClose, and posting lets the button finish handling its click before that happens. The
// cancel and close buttons are posted for the same reason.
void TIMAppShareChatFrame::btnRefuseClick() {
  PalvoIdle().StopLoopSound();
  TPalvofn::PostDeferred(this, kShareDeferredClick, reinterpret_cast<intptr_t>(btnRefuse));
}

void TIMAppShareChatFrame::btnCancelClick() {
  TPalvofn::PostDeferred(this, kShareDeferredClick, reinterpret_cast<intptr_t>(btnCancel));
}

void TIMAppShareChatFrame::btnCloseHostClick() {
  TPalvofn::PostDeferred(this, kShareDeferredClick, reinterpret_cast<intptr_t>(btnCloseHost));
}

void TIMAppShareChatFrame::btnCloseViewClick() {
  TPalvofn::PostDeferred(this, kShareDeferredClick, reinterpret_cast<intptr_t>(btnCloseView));
}

// Does the posted work of the four ending buttons. The state is checked again because the chat may
// have ended between the click and this call; two queued clicks thus end it once. The pointer is
// compared with the frame's own buttons to choose the command and the close reason.
void TIMAppShareChatFrame::RunDeferred(QObject* button) {
  if (Partner() == nullptr || m_ended) return;
  if (auto* pressed = qobject_cast<QPushButton*>(button)) pressed->setEnabled(false);
  if (button == btnCancel) {
    WindowCtx().CmdSenders().AppShare().CancelChat(m_sessionId);
    EndChat(csrSelfCancel);
  } else if (button == btnCloseHost || button == btnCloseView) {
    Close(csrSelfClose);
  } else if (button == btnRefuse) {
    Refuse(csrSelfRefuse);
  }
}

// Returns whether the caller may go on closing: false only when the user declines the question.
// With no partner or an ended chat there is nothing to send and the answer is true. An invitation
// still waiting for an answer is refused, any other state is closed.
bool TIMAppShareChatFrame::CloseFrame(bool silent, bool, TIMChatCloseReason reason) {
  TUser* partner = Partner();
  if (partner == nullptr || m_ended) return true;
  if (!silent &&
      !SkinObject().Confirm(this, WideFormat(ImStr().ConfirmCloseAppShareChatFmt, partner->GetDisplayName())))
    return false;
  if (m_status == TRequestStatus::rseWaitForYesNo) {
    Refuse(reason);
  } else {
    Close(reason);
  }
  return true;
}

void TIMAppShareChatFrame::Refuse(TIMChatCloseReason reason) {
  if (Partner() == nullptr) return;
  WindowCtx().CmdSenders().AppShare().RefuseChat(m_sessionId);
  ClearInviteReminders();
  EndChat(reason);
}

// Closes the sharing chat and the voice chat that goes with it, as each has its own session id,
// and then ends the frame's part.
void TIMAppShareChatFrame::Close(TIMChatCloseReason reason) {
  TUser* partner = Partner();
  if (partner == nullptr) return;
  WindowCtx().CmdSenders().AppShare().CloseChat(m_sessionId);
  WindowCtx().CmdSenders().Audio().CloseChat(m_voiceSessionId, partner->GetUserID());
  EndChat(reason);
}

void TIMAppShareChatFrame::EndChat(TIMChatCloseReason reason) {
  // One end per session: a late message of the partner changes nothing.
  if (m_ended) return;
  // Set before OnChatClose runs, so that anything the callback triggers finds the chat already
  // ended and does not end it again.
  m_ended = true;
  tmChatTime.Stop();
  // The host stops replaying at once, not when the window frees the frame.
  WindowCtx().AppShare().SetControlGranted(false);
  try {
    pnlFrameClient->hide();
    if (OnChatClose) OnChatClose(this, reason);
  } catch (const std::exception& error) {
    // An exception from the owner's callback stops here and goes to the application's handler if
    // one is installed. The chat counts as ended either way.
    const auto& report = GuiServices().HandleException;
    if (report) report(error);
  }
}

// Once the invitation is answered, its traces elsewhere must go too: the queued invitation
// messages, the private chat reminder and the small reminder window, if one is open for this
// partner.
void TIMAppShareChatFrame::ClearInviteReminders() {
  TUser* partner = Partner();
  if (partner == nullptr) return;
  MsgReminderMgr().RemoveReminders(partner, TAppShareImChatInviteMsg::StaticClassInfo());
  MsgReminderMgr().PopReminder(partner, TUIPrivateChatReminderMsg::StaticClassInfo(), true);
  if (TAppShareReminderForm* toast = TAppShareReminderForm::FindFor(partner)) toast->CloseSoon();
}

// ---- the running session ----

void TIMAppShareChatFrame::StartHost() {
  SetChatStatus(TRequestStatus::rseProcessing);
  pnlSender->hide();
  pnlWaitForYesNo->hide();
  pnlHostProcessing->show();
  static_cast<QVBoxLayout*>(pnlHostProcessing->layout())->insertWidget(2, pnlAudios);
  pnlAudios->show();
  lblControlHint->setVisible(cbAllowControl->isChecked());
  // The host's grant follows the box, checked when the session starts.
  WindowCtx().AppShare().SetControlGranted(cbAllowControl->isChecked());
  // UpdateTime reads a start tick of 0 as not started, so a tick of 0 is stored as 1, at the cost
  // of one millisecond.
  m_startTick = std::max<int64_t>(WindowCtx().TickMs(), 1);
  UpdateTime();
  tmChatTime.Start();
  // Needed even though SetChatStatus updates the actions, because that call returns early for an
  // inviter whose status was already rseProcessing.
  UpdateActions();
}

// Opens the picture and turns the frame into the viewer's layout. The host and device ids are read
// from the shared object, so OnGroupCreated must have stored them first.
void TIMAppShareChatFrame::StartViewer() {
  const TAppShareObject& share = WindowCtx().AppShare();
  // The view is created once; a later group message for this frame reuses it and does not call
  // StartView again.
  if (m_view == nullptr) {
    m_view = new TAppShareView(sbxAppShare);
    sbxAppShare->setWidget(m_view);
    // The view starts empty and takes the size of the source once that is known. A 1920 by 1080
    // screen then scrolls in a smaller box, while a 640 by 480 one is centred in a larger box.
    m_view->resize(0, 0);
    m_view->show();
    // Connected before StartView, so a size reported while the view is starting is not missed.
    connect(m_view, &TAppShareView::SrcSizeChange, this,
            [this] { m_view->resize(m_view->VideoWidth(), m_view->VideoHeight()); });
    m_view->StartView(gtNone, 0, share.HostUserID, share.DeviceID(), this);
  }
  // The viewer starts in the controlling state, which is why the link below offers to release
  // control and not to apply for it.
  m_view->SetRemoteControl(true);
  SetChatStatus(TRequestStatus::rseProcessing);
  pnlAppShareChat->hide();
  pnlAppShareMain->show();
  // Adding the panel to this layout gives it a new parent, and Qt hides a widget whose parent
  // changes; hence the explicit show() below.
  m_audioRow->addWidget(pnlAudios);
  ArrangeAudios(true);
  pnlAudios->show();
  lblControl->setText(ResReleaseControl.Text());
  lblControl->setEnabled(true);
  m_startTick = std::max<int64_t>(WindowCtx().TickMs(), 1);
  UpdateTime();
  tmChatTime.Start();
  UpdateActions();
}

// Giving up control takes effect here at once, without waiting for an answer. Asking for it needs
// the host's consent, so the view stays without control until OnControlAccepted.
void TIMAppShareChatFrame::lblControlClick() {
  if (m_view == nullptr || m_ended) return;
  TAppShareCmdSender& sender = WindowCtx().CmdSenders().AppShare();
  if (m_view->RemoteControl()) {
    sender.ReleaseControl(m_sessionId);
    lblControl->setText(ResApplyControl.Text());
    m_view->SetRemoteControl(false);
  } else {
    sender.ApplyControl(m_sessionId);
    lblControl->setText(ResApplyControlSent.Text());
    // The link stays disabled while the application is open, so clicks cannot send it twice.
    // OnControlAccepted and OnControlRefused enable it again.
    lblControl->setEnabled(false);
  }
}

// Sends the state of the box to the partner and applies it to the local grant. It is reached from
// a click, from Shift+Esc and from the control prompt, which all set the box first.
void TIMAppShareChatFrame::cbAllowControlClick() {
  if (!IsHost() || m_ended) return;
  TAppShareCmdSender& sender = WindowCtx().CmdSenders().AppShare();
  const bool allowed = cbAllowControl->isChecked();
  if (allowed) {
    sender.AcceptControl(m_sessionId);
  } else {
    sender.RefuseControl(m_sessionId);
  }
  // A ticked box alone grants nothing before the session is processing: ticked with rseWaitForChat
  // gives false, and StartHost reads the box again later.
  WindowCtx().AppShare().SetControlGranted(allowed && m_status == TRequestStatus::rseProcessing);
  lblControlHint->setVisible(allowed);
  if (OnAcceptRefuseControl) OnAcceptRefuseControl();
}

// Changes the box without signals and without telling the partner. A caller that wants the answer
// sent calls cbAllowControlClick afterwards, as RunControlPrompt does; OnControlReleased needs no
// answer and leaves it out.
void TIMAppShareChatFrame::SetAllowControlQuietly(bool checked) {
  const bool blocked = cbAllowControl->blockSignals(true);
  cbAllowControl->setChecked(checked);
  cbAllowControl->blockSignals(blocked);
}

// Asks the host whether the partner may take control and treats the answer like a click on the
// box: yes ticks it and accepts, no clears it and refuses. A request that comes while a question
// is open is dropped, so there is one prompt per partner at a time.
void TIMAppShareChatFrame::RunControlPrompt() {
  TUser* partner = Partner();
  if (partner == nullptr || m_ended || m_controlPromptRunning) return;
  if (TIMAppShareControlYesNoForm::FindFor(partner) != nullptr) return;
  m_controlPromptRunning = true;
  // Execute runs its own event loop, in which the chat may end or the frame may be deleted. The
  // guarded pointer must be tested before any member is touched, and m_ended right after, so that
  // no answer is sent for a finished chat.
  const QPointer<TIMAppShareChatFrame> self = this;
  const bool agreed = TIMAppShareControlYesNoForm::Execute(this, m_sessionId, partner, m_hostUserId);
  if (self == nullptr) return;
  m_controlPromptRunning = false;
  if (m_ended) return;
  SetAllowControlQuietly(agreed);
  cbAllowControlClick();
}

// Needs a running view, so a host or a pending invitation cannot enter. m_fullScreenState keeps
// what LeaveFullScreen needs to put the panel back.
void TIMAppShareChatFrame::EnterFullScreen() {
  if (m_fullScreen || m_view == nullptr) return;
  TQuarvVclfn::EnterFullScreen(pnlAppShareMain, m_fullScreenState, TQuarvVclfn::MonitorOf(this));
  m_fullScreen = true;
  // Taken out of the layout, the bar floats over the picture, and the scroll area gets the whole
  // height of the panel.
  pnlAppShareMain->layout()->removeWidget(pnlProcessing);
  PlaceFullScreenBar();
  UpdateActions();
}

// Centres the bar at the top edge: with a panel 1920 wide and a bar of 600, the left edge would be
// (1920 - 600) / 2 = 660. It is raised because the scroll area would otherwise be able to cover
// it.
void TIMAppShareChatFrame::PlaceFullScreenBar() {
  pnlProcessing->resize(kFullScreenBarWidth, pnlProcessing->sizeHint().height());
  pnlProcessing->move((pnlAppShareMain->width() - kFullScreenBarWidth) / 2, 0);
  pnlProcessing->raise();
  pnlProcessing->update();
}

// Safe to call in normal mode, where it returns at once. The panel is restored first, then the bar
// goes back to index 0 of the layout, above the picture.
void TIMAppShareChatFrame::LeaveFullScreen() {
  if (!m_fullScreen) return;
  TQuarvVclfn::LeaveFullScreen(pnlAppShareMain, m_fullScreenState);
  m_fullScreen = false;
  static_cast<QVBoxLayout*>(pnlAppShareMain->layout())->insertWidget(0, pnlProcessing);
  UpdateActions();
}

// ---- audio ----

void TIMAppShareChatFrame::MuteMic(bool mute) { MuteCallMic(Partner(), mute); }

void TIMAppShareChatFrame::MuteSpeaker(bool mute) { MuteCallSpeaker(Partner(), mute); }

void TIMAppShareChatFrame::SendMicVolume() { SendCallMicVolume(Partner(), trbMicMaxVolume->value()); }

void TIMAppShareChatFrame::SendSpeakerVolume() { SendCallSpeakerVolume(Partner(), trbSpkMaxVolume->value()); }

// Computes the duration from the start tick on each call and does not count timer ticks, so late
// or skipped timeouts cause no drift.
void TIMAppShareChatFrame::UpdateTime() {
  if (m_startTick == 0) return;
  lblTime->setText(TIMAudioChatFrame::DurationText(WindowCtx().TickMs() - m_startTick));
}

// ---- bus messages ----

void TIMAppShareChatFrame::OnAccepted(TAppShareImChatAcceptedMsg& msg) {
  TUser* partner = Partner();
  if (partner == nullptr || !IsMine(msg.SessionID)) return;
  SetChatStatus(TRequestStatus::rseProcessing);
  PostWindowMessage(this, kWmMarkOnline);
  m_voiceSessionId = MakeMediaSessionId(kMediaSessionAppShare);
  WindowCtx().CmdSenders().Audio().InviteChat(m_voiceSessionId, partner->GetUserID());
}

void TIMAppShareChatFrame::OnRefused(TAppShareImChatRefusedMsg& msg) {
  if (Partner() != nullptr && IsMine(msg.SessionID)) EndChat(csrRemoteRefuse);
}

void TIMAppShareChatFrame::OnClosed(TAppShareImChatClosedMsg& msg) {
  if (Partner() != nullptr && IsMine(msg.SessionID)) EndChat(csrRemoteClose);
}

void TIMAppShareChatFrame::OnControlApply(TAppShareImControlApplyMsg& msg) {
  if (!IsMine(msg.SessionID)) return;
  // The prompt is modal: it runs after the bus dispatch.
  TPalvofn::PostDeferred(this, kShareDeferredPrompt, 0);
}

// The partner gave control back. The host clears box, hint and grant but sends nothing, since the
// partner already knows.
void TIMAppShareChatFrame::OnControlReleased(TAppShareImControlReleasedMsg& msg) {
  if (!IsMine(msg.SessionID)) return;
  if (IsHost()) {
    SetAllowControlQuietly(false);
    lblControlHint->hide();
    WindowCtx().AppShare().SetControlGranted(false);
  }
  if (m_view != nullptr) m_view->SetRemoteControl(false);
}

void TIMAppShareChatFrame::OnControlAccepted(TAppShareImControlAcceptedMsg& msg) {
  if (!IsMine(msg.SessionID)) return;
  lblControl->setText(ResReleaseControl.Text());
  lblControl->show();
  lblControl->setEnabled(true);
  if (m_view != nullptr) m_view->SetRemoteControl(true);
}

void TIMAppShareChatFrame::OnControlRefused(TAppShareImControlRefusedMsg& msg) {
  if (!IsMine(msg.SessionID)) return;
  lblControl->setText(ResApplyControl.Text());
  lblControl->show();
  lblControl->setEnabled(true);
  if (m_view != nullptr) m_view->SetRemoteControl(false);
}

// The signal that sharing really runs; both sides of the chat wait for it. Messages that belong to
// a group, or that arrive after the end, are ignored.
void TIMAppShareChatFrame::OnGroupCreated(TAppShareGroupCreatedMsg& msg) {
  if (m_ended || msg.GroupType != gtNone || msg.GroupID != 0) return;
  TAppShareObject& share = WindowCtx().AppShare();
  share.SetSharing(true);
  // The shared object is filled before the role is started, because StartViewer passes these ids
  // straight to StartView.
  share.SetDeviceID(msg.DeviceID);
  share.HostUserID = msg.HostUserID;
  if (msg.HostUserID == WindowCtx().MyUserID()) {
    StartHost();
  } else {
    StartViewer();
  }
}

// Resets the shared object only when the destroyed group is the one it describes. The chat does
// not end here; that takes OnClosed or an action of the user.
void TIMAppShareChatFrame::OnGroupDestroyed(TAppShareGroupDestroyedMsg& msg) {
  TAppShareObject& share = WindowCtx().AppShare();
  if (msg.DeviceID != share.DeviceID()) return;
  share.SetSharing(false);
  share.SetDeviceID(QString());
  share.HostUserID = 0;
}

void TIMAppShareChatFrame::OnServerDisconnected(TImServerDisconnectedMsg&) {
  // Silent, so no confirmation holds up the end when the connection is already lost.
  CloseFrame(true, false, csrMeDisconnect);
}

// The mute flag follows this report and not the click, so the button pair swaps when the change is
// reported. A report for a group call or another user's call must not alter this chat.
void TIMAppShareChatFrame::OnMicMuteChanged(TAudioMicMuteChangedMsg& msg) {
  if (msg.GroupID != 0 || !IsPartner(msg.UserID)) return;
  m_micMuted = msg.Muted;
  UpdateActions();
}

void TIMAppShareChatFrame::OnSpkMuteChanged(TAudioSpkMuteChangedMsg& msg) {
  if (msg.GroupID != 0 || !IsPartner(msg.UserID)) return;
  m_spkMuted = msg.Muted;
  UpdateActions();
}

void TIMAppShareChatFrame::OnMicMaxVolume(TAudioMicMaxVolumeReportMsg& msg) {
  SetShareBarQuietly(trbMicMaxVolume, msg.Volume);
}

void TIMAppShareChatFrame::OnSpkMaxVolume(TAudioSpkMaxVolumeReportMsg& msg) {
  if (msg.GroupID == 0 && IsPartner(msg.UserID)) SetShareBarQuietly(trbSpkMaxVolume, msg.Volume);
}

void TIMAppShareChatFrame::OnMicLevel(TAudioMicCurrentLevelReportMsg& msg) {
  trbMicMaxVolume->SetLevel(msg.Value);
}

void TIMAppShareChatFrame::OnSpkLevel(TAudioSpkCurrentLevelReportMsg& msg) {
  if (IsPartner(msg.UserID)) trbSpkMaxVolume->SetLevel(msg.Value);
}

// An empty default id means there is no usable device of that kind. With an input but no output,
// the microphone controls work and the speaker buttons are disabled; UpdateActions then carries
// this over to the volume bars.
void TIMAppShareChatFrame::OnEnumDevice(TAudioEnumDeviceMsg&) {
  TUser* me = WindowCtx().Me();
  if (me == nullptr) return;
  const bool in = !me->AudioDeviceIn().defaultid.isEmpty();
  const bool out = !me->AudioDeviceOut().defaultid.isEmpty();
  btnMic->setEnabled(in);
  btnMicUnmute->setEnabled(in);
  btnSpk->setEnabled(out);
  btnSpkUnmute->setEnabled(out);
  UpdateActions();
}

// Uses the path of the Cancel button, so the partner is told as usual. Several such messages may
// queue several cancels, but RunDeferred ignores those that come after the first.
void TIMAppShareChatFrame::OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg) {
  TUser* partner = Partner();
  if (partner == nullptr || !IsPartner(msg.UserID) || m_ended) return;
  // Only the PC client can host or view: a pending invitation goes.
  if (partner->UEType() != kSharePcEndpoint && m_status == TRequestStatus::rseRequestSent) btnCancelClick();
}

}  // namespace quarv
