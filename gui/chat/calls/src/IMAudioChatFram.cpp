#include "quarv/IMAudioChatFram.h"

#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "quarv/AudioChatReminderFrm.h"
#include "quarv/AudioCmdSender.h"
#include "quarv/AudioMsgs.h"
#include "quarv/CmdSenders.h"
#include "quarv/DockLayout.h"
#include "quarv/FadexDevice.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/IMChatUserInfoFram.h"
#include "quarv/ImMsgs.h"
#include "quarv/MovableCtrls.h"
#include "quarv/MsgReminderMgr.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoIdle.h"
#include "quarv/PalvoPictures.h"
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

constexpr int kAudioBarWidth = 140;

}  // namespace

TIMAudioChatFrame::TIMAudioChatFrame(QWidget* owner, TQuarvPersistent* chatObject)
    : TBaseCallFrame(owner, chatObject) {
  auto* clientLayout = new QVBoxLayout(pnlFrameClient);
  clientLayout->setContentsMargins(0, 0, 0, 0);
  pnlAudioChat = new TMvsPanel(pnlFrameClient);
  pnlAudioChat->setObjectName(QStringLiteral("pnlAudioChat"));
  clientLayout->addWidget(pnlAudioChat);
  // The calls' paper: the window's user frame lies under this one.
  skinseam::Attach(pnlAudioChat, QStringLiteral("VIDEOCHATFRAME"));
  auto* dock = new TDockLayout(pnlAudioChat);

  NewAvatarPanels(pnlAudioChat, kAvatarPanelHeight,
                  [this](QPainter& g, const QRect& rect) { PaintRemoteAvatar(g, rect); });
  dock->Dock(pnlRemoteAvatar, TControlAlign::alTop);
  dock->Dock(pnlLocalAvatar, TControlAlign::alBottom);
  pnlOpArea = new TMvsPanel(pnlAudioChat);
  pnlOpArea->setObjectName(QStringLiteral("pnlOpArea"));
  pnlOpArea->installEventFilter(this);
  dock->Dock(pnlOpArea, TControlAlign::alClient);

  pnlRequestSent = NewStateBar(QStringLiteral("pnlRequestSent"));
  lblInviting = new QLabel(pnlRequestSent);
  lblInviting->setObjectName(QStringLiteral("lblInviting"));
  btnCancel = NewButton(pnlRequestSent, QStringLiteral("btnCancel"));
  pnlRequestSent->layout()->addWidget(lblInviting);
  pnlRequestSent->layout()->addWidget(btnCancel);

  pnlWaitForYesNo = NewStateBar(QStringLiteral("pnlWaitForYesNo"));
  lblWaitForAccept = new QLabel(pnlWaitForYesNo);
  lblWaitForAccept->setObjectName(QStringLiteral("lblWaitForAccept"));
  btnAccept = NewButton(pnlWaitForYesNo, QStringLiteral("btnAccept"));
  btnRefuse = NewButton(pnlWaitForYesNo, QStringLiteral("btnRefuse"));
  auto* answers = new QHBoxLayout();
  answers->addWidget(btnAccept);
  answers->addWidget(btnRefuse);
  pnlWaitForYesNo->layout()->addWidget(lblWaitForAccept);
  static_cast<QVBoxLayout*>(pnlWaitForYesNo->layout())->addLayout(answers);

  pnlWaitForChat = NewStateBar(QStringLiteral("pnlWaitForChat"));
  lblWaitForChat = new QLabel(pnlWaitForChat);
  lblWaitForChat->setObjectName(QStringLiteral("lblWaitForChat"));
  pnlWaitForChat->layout()->addWidget(lblWaitForChat);

  pnlProcessing = NewStateBar(QStringLiteral("pnlProcessing"));
  lblAudioChating = new QLabel(pnlProcessing);
  lblAudioChating->setObjectName(QStringLiteral("lblAudioChating"));
  pnlProcessing->layout()->addWidget(lblAudioChating);
  // The mute button (or its unmute twin) over the volume bar: the column is narrow.
  pnlProcessing->layout()->addWidget(NewDeviceRow(pnlProcessing, true, true));
  pnlProcessing->layout()->addWidget(NewDeviceRow(pnlProcessing, false, true));
  lblTime = new QLabel(QStringLiteral("00:00:00"), pnlProcessing);
  lblTime->setObjectName(QStringLiteral("lblTime"));
  lblTime->setAlignment(Qt::AlignCenter);
  lblTime->hide();
  btnClose = NewButton(pnlProcessing, QStringLiteral("btnClose"));
  pnlProcessing->layout()->addWidget(lblTime);
  pnlProcessing->layout()->addWidget(btnClose);

  connect(btnAccept, &QPushButton::clicked, this, &TIMAudioChatFrame::btnAcceptClick);
  connect(btnRefuse, &QPushButton::clicked, this, &TIMAudioChatFrame::btnRefuseClick);
  connect(btnCancel, &QPushButton::clicked, this, &TIMAudioChatFrame::btnCancelClick);
  connect(btnClose, &QPushButton::clicked, this, &TIMAudioChatFrame::btnCloseClick);

  pnlRequestSent->show();
  pnlRequestSent->raise();
  pnlWaitForYesNo->hide();
  pnlWaitForChat->hide();
  pnlProcessing->hide();

  if (TUser* peer = Peer()) peer->IMUserInfo().InAudioChat = true;

  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener(this, &TIMAudioChatFrame::OnAccepted);
  bus.AddListener(this, &TIMAudioChatFrame::OnChating);
  bus.AddListener(this, &TIMAudioChatFrame::OnRefused);
  bus.AddListener(this, &TIMAudioChatFrame::OnClosed);
  SetSkinned(true);
}

TIMAudioChatFrame::~TIMAudioChatFrame() {
  if (TUser* peer = Peer()) peer->IMUserInfo().InAudioChat = false;
}

TMvsPanel* TIMAudioChatFrame::NewStateBar(const QString& name) {
  auto* bar = new TMvsPanel(pnlOpArea);
  bar->setObjectName(name);
  auto* layout = new QVBoxLayout(bar);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(4);
  bar->setFixedWidth(kAudioBarWidth);
  return bar;
}

void TIMAudioChatFrame::Translate() {
  lblInviting->setText(QStringLiteral("等待对方接受邀请..."));
  btnCancel->setText(QStringLiteral("取消"));
  lblWaitForAccept->setText(QStringLiteral("对方语音邀请中..."));
  btnAccept->setText(QStringLiteral("接受"));
  btnRefuse->setText(QStringLiteral("拒绝"));
  lblAudioChating->setText(QStringLiteral("正在语音会话"));
  btnClose->setText(QStringLiteral("挂断"));
  TranslateDevices();
  TBaseCallFrame::Translate();
  for (QLabel* label : {lblInviting, lblWaitForAccept, lblWaitForChat, lblAudioChating}) {
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
  }
  CentreBars();
}

void TIMAudioChatFrame::ShowStatus(TRequestStatus status) {
  pnlRequestSent->setVisible(status == TRequestStatus::rseRequestSent);
  pnlWaitForYesNo->setVisible(status == TRequestStatus::rseWaitForYesNo);
  pnlWaitForChat->setVisible(status == TRequestStatus::rseWaitForChat);
  pnlProcessing->setVisible(status == TRequestStatus::rseProcessing);
  CentreBars();
  btnRemoteAvatar->update();
}

void TIMAudioChatFrame::CentreBars() {
  for (TMvsPanel* bar : {pnlRequestSent, pnlWaitForYesNo, pnlWaitForChat, pnlProcessing}) {
    // Wrapped texts need the height for the bar's width, which adjustSize misses.
    QLayout* layout = bar->layout();
    bar->resize(kAudioBarWidth, layout->hasHeightForWidth() ? layout->totalHeightForWidth(kAudioBarWidth)
                                                            : layout->totalSizeHint().height());
    QRect place(QPoint(), bar->size());
    place.moveCenter(pnlOpArea->rect().center());
    bar->move(place.topLeft());
  }
  FitAvatars();
}

// In a short chat window the bar would overflow under the pictures and
// hide the hang-up button: the pictures give way, the bar stays whole.
void TIMAudioChatFrame::FitAvatars() {
  int bar = 0;
  for (TMvsPanel* panel : {pnlRequestSent, pnlWaitForYesNo, pnlWaitForChat, pnlProcessing})
    if (!panel->isHidden()) bar = std::max(bar, panel->height());
  const int height = pnlAudioChat->height();
  pnlLocalAvatar->setVisible(height >= 2 * kAvatarPanelHeight + bar);
  pnlRemoteAvatar->setVisible(height >= kAvatarPanelHeight + bar);
}

bool TIMAudioChatFrame::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && watched == pnlOpArea) CentreBars();
  return TBaseCallFrame::eventFilter(watched, event);
}

// ---- the requests and texts of an audio call ----

void TIMAudioChatFrame::SendAccept() {
  WindowCtx().CmdSenders().Audio().AcceptChat(m_sessionId, Peer()->GetUserID());
}

void TIMAudioChatFrame::SendRefuse() {
  WindowCtx().CmdSenders().Audio().RefuseChat(m_sessionId, Peer()->GetUserID());
}

void TIMAudioChatFrame::SendCancel() {
  WindowCtx().CmdSenders().Audio().CancelChat(m_sessionId, Peer()->GetUserID());
}

void TIMAudioChatFrame::SendHangUp() {
  WindowCtx().CmdSenders().Audio().CloseChat(m_sessionId, Peer()->GetUserID());
}

QString TIMAudioChatFrame::ConfirmCloseText() const {
  return WideFormat(ImStr().ConfirmCloseAudioChatFmt, Peer()->GetDisplayName());
}

QString TIMAudioChatFrame::CannotAnswerText() const { return AppStr().CannotAudioChatWhenMediaSettings; }

QString TIMAudioChatFrame::MeAcceptedText() const { return ImStr().MeAcceptandWaitForCreateAudioChat; }

const TClassInfo& TIMAudioChatFrame::InviteClass() const { return TAudioImChatInviteMsg::StaticClassInfo(); }

void TIMAudioChatFrame::CloseInviteToast() {
  if (TAudioChatReminderForm* toast = TAudioChatReminderForm::FindReminder(Peer())) toast->CloseSoon();
}

void TIMAudioChatFrame::PaintRemoteAvatar(QPainter& g, const QRect& rect) {
  TUser* peer = Peer();
  if (peer == nullptr || ChatStatus() == TRequestStatus::rseUnknown) return;
  if (ChatStatus() == TRequestStatus::rseProcessing) {
    DrawAvatar(g, rect, peer);
  } else {
    DrawLogo(g, rect, Pictures().Audio().ChatLogo().GetBitmap().GetGPImage());
  }
}

// ---- the audio bus messages ----

void TIMAudioChatFrame::OnAccepted(TAudioImChatAcceptedMsg& msg) {
  if (!IsPeer(msg.FromUserID) || IsClosed()) return;
  PostWindowMessage(this, kWmMarkOnline);
  SetChatStatus(TRequestStatus::rseWaitForChat);
  lblWaitForChat->setText(ImStr().RemoteAcceptAndWaitForCreateAudioChat);
  CentreBars();
}

void TIMAudioChatFrame::OnChating(TAudioImChatingMsg& msg) {
  if (!IsPeer(msg.FromUserID) || IsClosed()) return;
  StartClock();
  SetChatStatus(TRequestStatus::rseProcessing);
  CentreBars();
}

void TIMAudioChatFrame::OnRefused(TAudioImChatRefusedMsg& msg) {
  if (IsPeer(msg.FromUserID)) DoChatClose(csrRemoteRefuse);
}

void TIMAudioChatFrame::OnClosed(TAudioImChatClosedMsg& msg) {
  if (IsPeer(msg.FromUserID)) DoChatClose(csrRemoteClose);
}

}  // namespace quarv
