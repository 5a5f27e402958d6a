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
#include "quarv/SkinObject.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/UserInfo.h"
#include "quarv/VolumeTrackBar.h"
#include "quarv/WindowContext.h"
#include "quarv/WindowMessage.h"

namespace quarv {

namespace {

// Deferred work of kind 1: click the button given as object.
constexpr int kDeferredClick = 1;
constexpr int kBarWidth = 140;

void SetBarQuietly(TVolumeTrackBar* bar, int value) {
  const bool blocked = bar->blockSignals(true);
  bar->setValue(value);
  bar->blockSignals(blocked);
}

}  // namespace

TIMAudioChatFrame::TIMAudioChatFrame(QWidget* owner, TQuarvPersistent* chatObject)
    : TBaseIMChatFrame(owner, chatObject) {
  auto* clientLayout = new QVBoxLayout(pnlFrameClient);
  clientLayout->setContentsMargins(0, 0, 0, 0);
  pnlAudioChat = new TMvsPanel(pnlFrameClient);
  pnlAudioChat->setObjectName(QStringLiteral("pnlAudioChat"));
  clientLayout->addWidget(pnlAudioChat);
  auto* dock = new TDockLayout(pnlAudioChat);

  auto makeAvatarPanel = [this, dock](const QString& name, TControlAlign align) {
    auto* panel = new TMvsPanel(pnlAudioChat);
    panel->setObjectName(name);
    panel->setFixedHeight(kAvatarPanelHeight);
    panel->installEventFilter(this);
    dock->Dock(panel, align);
    return panel;
  };
  pnlRemoteAvatar = makeAvatarPanel(QStringLiteral("pnlRemoteAvatar"), TControlAlign::alTop);
  pnlLocalAvatar = makeAvatarPanel(QStringLiteral("pnlLocalAvatar"), TControlAlign::alBottom);
  auto makeAvatar = [](TMvsPanel* panel, const QString& name) {
    auto* button = new TChatAvatarButton(panel);
    button->setObjectName(name);
    button->resize(kAvatarButtonSize, kAvatarButtonSize);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
  };
  btnRemoteAvatar = makeAvatar(pnlRemoteAvatar, QStringLiteral("btnRemoteAvatar"));
  btnLocalAvatar = makeAvatar(pnlLocalAvatar, QStringLiteral("btnLocalAvatar"));
  btnRemoteAvatar->OnPaint = [this](QPainter& g, const QRect& rect) { PaintRemoteAvatar(g, rect); };
  btnLocalAvatar->OnPaint = [this](QPainter& g, const QRect& rect) { PaintLocalAvatar(g, rect); };
  pnlOpArea = new TMvsPanel(pnlAudioChat);
  pnlOpArea->setObjectName(QStringLiteral("pnlOpArea"));
  pnlOpArea->installEventFilter(this);
  dock->Dock(pnlOpArea, TControlAlign::alClient);

  acMicMute = new QAction(this);
  acMicMute->setObjectName(QStringLiteral("acMicMute"));
  acMicUnmute = new QAction(this);
  acMicUnmute->setObjectName(QStringLiteral("acMicUnmute"));
  acSpkMute = new QAction(this);
  acSpkMute->setObjectName(QStringLiteral("acSpkMute"));
  acSpkUnmute = new QAction(this);
  acSpkUnmute->setObjectName(QStringLiteral("acSpkUnmute"));
  connect(acMicMute, &QAction::triggered, this, [this] { MuteMic(true); });
  connect(acMicUnmute, &QAction::triggered, this, [this] { MuteMic(false); });
  connect(acSpkMute, &QAction::triggered, this, [this] { MuteSpeaker(true); });
  connect(acSpkUnmute, &QAction::triggered, this, [this] { MuteSpeaker(false); });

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
  auto addDeviceRow = [this](QToolButton*& mute, QToolButton*& unmute, TVolumeTrackBar*& bar,
                             const QString& name, QAction* muteAction, QAction* unmuteAction) {
    // The mute button (or its unmute twin) over the volume bar: the column is narrow.
    auto* row = new QWidget(pnlProcessing);
    auto* rowLayout = new QVBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(2);
    auto* buttons = new QHBoxLayout();
    mute = NewToolButton(row, QStringLiteral("btn") + name, muteAction);
    buttons->addWidget(mute);
    unmute = NewToolButton(row, QStringLiteral("btn") + name + QStringLiteral("Unmute"), unmuteAction);
    TPalvofn::CopyButtonLayout(mute, unmute);
    buttons->insertWidget(1, unmute);
    buttons->addStretch(1);
    unmute->hide();
    rowLayout->addLayout(buttons);
    bar = new TVolumeTrackBar(row);
    bar->setObjectName(QStringLiteral("trb") + name + QStringLiteral("MaxVolume"));
    bar->setRange(0, 100);
    bar->setFocusPolicy(Qt::StrongFocus);
    bar->installEventFilter(this);
    rowLayout->addWidget(bar);
    pnlProcessing->layout()->addWidget(row);
  };
  pnlProcessing->layout()->addWidget(lblAudioChating);
  addDeviceRow(btnMic, btnMicUnmute, trbMicMaxVolume, QStringLiteral("Mic"), acMicMute, acMicUnmute);
  addDeviceRow(btnSpk, btnSpkUnmute, trbSpkMaxVolume, QStringLiteral("Spk"), acSpkMute, acSpkUnmute);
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

  tmChatTime.SetInterval(kTimerIntervalMs);
  connect(&tmChatTime, &TGuiTimer::Timeout, this, &TIMAudioChatFrame::UpdateTime);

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
  bus.AddListener(this, &TIMAudioChatFrame::OnServerDisconnected);
  bus.AddListener(this, &TIMAudioChatFrame::OnMicMuteChanged);
  bus.AddListener(this, &TIMAudioChatFrame::OnSpkMuteChanged);
  bus.AddListener(this, &TIMAudioChatFrame::OnMicMaxVolume);
  bus.AddListener(this, &TIMAudioChatFrame::OnSpkMaxVolume);
  bus.AddListener(this, &TIMAudioChatFrame::OnMicLevel);
  bus.AddListener(this, &TIMAudioChatFrame::OnSpkLevel);
  bus.AddListener(this, &TIMAudioChatFrame::OnEnumDevice);
  bus.AddListener(this, &TIMAudioChatFrame::OnUserBaseInfoChanged);
  SetSkinned(true);
}

TIMAudioChatFrame::~TIMAudioChatFrame() {
  WindowCtx().Bus().RemoveListener(this);
  tmChatTime.Stop();
  PalvoIdle().StopLoopSound();
  if (TUser* peer = Peer()) peer->IMUserInfo().InAudioChat = false;
}

TMvsPanel* TIMAudioChatFrame::NewStateBar(const QString& name) {
  auto* bar = new TMvsPanel(pnlOpArea);
  bar->setObjectName(name);
  auto* layout = new QVBoxLayout(bar);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(4);
  bar->setFixedWidth(kBarWidth);
  return bar;
}

QPushButton* TIMAudioChatFrame::NewButton(QWidget* parent, const QString& name) {
  auto* button = new QPushButton(parent);
  button->setObjectName(name);
  button->setFocusPolicy(Qt::StrongFocus);
  button->setAutoDefault(true);
  return button;
}

QToolButton* TIMAudioChatFrame::NewToolButton(QWidget* parent, const QString& name, QAction* action) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setDefaultAction(action);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::TabFocus);
  return button;
}

TUser* TIMAudioChatFrame::Peer() const { return dynamic_cast<TUser*>(ChatObject()); }

bool TIMAudioChatFrame::IsPeer(int64_t userId) const {
  const TUser* peer = Peer();
  return peer != nullptr && peer->GetUserID() == userId;
}

QString TIMAudioChatFrame::ChatStatusName() const {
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

void TIMAudioChatFrame::Translate() {
  lblInviting->setText(QStringLiteral("等待对方接受邀请..."));
  btnCancel->setText(QStringLiteral("取消"));
  lblWaitForAccept->setText(QStringLiteral("对方语音邀请中..."));
  btnAccept->setText(QStringLiteral("接受"));
  btnRefuse->setText(QStringLiteral("拒绝"));
  lblAudioChating->setText(QStringLiteral("正在语音会话"));
  btnClose->setText(QStringLiteral("挂断"));
  acMicMute->setText(QStringLiteral("麦克风静音"));
  acMicUnmute->setText(QStringLiteral("恢复麦克风"));
  acSpkMute->setText(QStringLiteral("扬声器静音"));
  acSpkUnmute->setText(QStringLiteral("恢复扬声器"));
  trbMicMaxVolume->setAccessibleName(QStringLiteral("麦克风音量"));
  trbSpkMaxVolume->setAccessibleName(QStringLiteral("扬声器音量"));
  TBaseIMChatFrame::Translate();
  for (QLabel* label : {lblInviting, lblWaitForAccept, lblWaitForChat, lblAudioChating}) {
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
  }
  CentreBars();
}

void TIMAudioChatFrame::SetChatStatus(TRequestStatus status) {
  if (status == m_status) return;
  m_status = status;
  if (status != TRequestStatus::rseWaitForYesNo) PalvoIdle().StopLoopSound();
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
    bar->resize(kBarWidth, layout->hasHeightForWidth() ? layout->totalHeightForWidth(kBarWidth)
                                                       : layout->totalSizeHint().height());
    QRect place(QPoint(), bar->size());
    place.moveCenter(pnlOpArea->rect().center());
    bar->move(place.topLeft());
  }
}

bool TIMAudioChatFrame::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) {
    if (watched == pnlOpArea) CentreBars();
    auto centre = [](QWidget* panel, QWidget* button) {
      QRect place(QPoint(), button->size());
      place.moveCenter(panel->rect().center());
      button->move(place.topLeft());
    };
    if (watched == pnlRemoteAvatar) centre(pnlRemoteAvatar, btnRemoteAvatar);
    if (watched == pnlLocalAvatar) centre(pnlLocalAvatar, btnLocalAvatar);
  }
  if (watched == trbMicMaxVolume || watched == trbSpkMaxVolume) {
    const bool mouseUp = event->type() == QEvent::MouseButtonRelease &&
                         static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    const bool keyUp = event->type() == QEvent::KeyRelease &&
                       !static_cast<QKeyEvent*>(event)->isAutoRepeat() &&
                       TVolumeTrackBar::IsStepKey(static_cast<QKeyEvent*>(event)->key());
    if (mouseUp || keyUp) {
      // The bar takes the release first, then the value is sent.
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

bool TIMAudioChatFrame::event(QEvent* event) {
  if (const TWindowMessageEvent* message = TWindowMessageEvent::From(event)) {
    if (message->Message() == kWmMarkOnline) {
      if (TUser* peer = Peer()) WindowCtx().MarkUserOnline(peer);
      return true;
    }
    if (message->Message() == kWmDeferred && message->WParam() == kDeferredClick) {
      RunDeferred(reinterpret_cast<QObject*>(message->LParam()));
      return true;
    }
  }
  return TBaseIMChatFrame::event(event);
}

// ---- the user's answers ----

void TIMAudioChatFrame::btnAcceptClick() {
  TUser* peer = Peer();
  if (peer == nullptr || m_status != TRequestStatus::rseWaitForYesNo) return;
  const auto& settingsOpen = FormOpenersIn(GuiServices()).IsMediaSettingsOpen;
  if (settingsOpen && settingsOpen()) {
    SkinObject().ShowInfo(this, AppStr().CannotAudioChatWhenMediaSettings);
    return;
  }
  PalvoIdle().StopLoopSound();
  WindowCtx().CmdSenders().Audio().AcceptChat(m_sessionId, peer->GetUserID());
  SetChatStatus(TRequestStatus::rseWaitForChat);
  lblWaitForChat->setText(ImStr().MeAcceptandWaitForCreateAudioChat);
  CentreBars();
  ClearInviteReminders();
}

void TIMAudioChatFrame::btnRefuseClick() {
  PalvoIdle().StopLoopSound();
  TPalvofn::PostDeferred(this, kDeferredClick, reinterpret_cast<intptr_t>(btnRefuse));
}

void TIMAudioChatFrame::btnCancelClick() {
  TPalvofn::PostDeferred(this, kDeferredClick, reinterpret_cast<intptr_t>(btnCancel));
}

void TIMAudioChatFrame::btnCloseClick() {
  TPalvofn::PostDeferred(this, kDeferredClick, reinterpret_cast<intptr_t>(btnClose));
}

void TIMAudioChatFrame::RunDeferred(QObject* button) {
  TUser* peer = Peer();
  if (peer == nullptr || m_closed) return;
  if (button == btnCancel) {
    WindowCtx().CmdSenders().Audio().CancelChat(m_sessionId, peer->GetUserID());
    DoChatClose(csrSelfCancel);
  } else if (button == btnClose) {
    btnClose->setEnabled(false);
    HangUp(csrSelfClose);
  } else if (button == btnRefuse) {
    RefuseChat(csrSelfRefuse);
  }
}

bool TIMAudioChatFrame::CloseFrame(bool silent, bool, TIMChatCloseReason reason) {
  TUser* peer = Peer();
  if (peer == nullptr || m_closed) return true;
  if (!silent &&
      !SkinObject().Confirm(this, WideFormat(ImStr().ConfirmCloseAudioChatFmt, peer->GetDisplayName())))
    return false;
  if (m_status == TRequestStatus::rseWaitForYesNo) {
    RefuseChat(reason);
  } else {
    HangUp(reason);
  }
  return true;
}

void TIMAudioChatFrame::CloseForConflict() {
  TUser* peer = Peer();
  if (peer == nullptr || m_closed) return;
  WindowCtx().CmdSenders().Audio().CloseChat(m_sessionId, peer->GetUserID());
  DoChatClose(csrConflict);
}

void TIMAudioChatFrame::RefuseChat(TIMChatCloseReason reason) {
  TUser* peer = Peer();
  if (peer == nullptr) return;
  WindowCtx().CmdSenders().Audio().RefuseChat(m_sessionId, peer->GetUserID());
  ClearInviteReminders();
  DoChatClose(reason);
}

void TIMAudioChatFrame::HangUp(TIMChatCloseReason reason) {
  TUser* peer = Peer();
  if (peer == nullptr) return;
  WindowCtx().CmdSenders().Audio().CloseChat(m_sessionId, peer->GetUserID());
  DoChatClose(reason);
}

void TIMAudioChatFrame::DoChatClose(TIMChatCloseReason reason) {
  // One end per call: a late message of the peer after mine changes nothing.
  if (m_closed) return;
  m_closed = true;
  tmChatTime.Stop();
  try {
    pnlFrameClient->hide();
    if (OnChatClose) OnChatClose(this, reason);
  } catch (const std::exception& error) {
    const auto& report = GuiServices().HandleException;
    if (report) report(error);
  }
}

void TIMAudioChatFrame::ClearInviteReminders() {
  TUser* peer = Peer();
  if (peer == nullptr) return;
  MsgReminderMgr().RemoveReminders(peer, TAudioImChatInviteMsg::StaticClassInfo());
  MsgReminderMgr().PopReminder(peer, TUIPrivateChatReminderMsg::StaticClassInfo(), true);
  if (TAudioChatReminderForm* toast = TAudioChatReminderForm::FindReminder(peer)) toast->CloseSoon();
}

// ---- devices ----

void TIMAudioChatFrame::MuteMic(bool mute) {
  TUser* peer = Peer();
  TUser* me = WindowCtx().Me();
  if (peer == nullptr || me == nullptr || !me->HasAudioInDevice()) return;
  WindowCtx().CmdSenders().Audio().MuteMic(0, peer->GetUserID(), mute);
}

void TIMAudioChatFrame::MuteSpeaker(bool mute) {
  TUser* peer = Peer();
  TUser* me = WindowCtx().Me();
  if (peer == nullptr || me == nullptr || !me->HasAudioOutDevice()) return;
  WindowCtx().CmdSenders().Audio().MuteSpeaker(0, peer->GetUserID(), mute);
}

void TIMAudioChatFrame::SendMicVolume() {
  if (Peer() == nullptr) return;
  WindowCtx().CmdSenders().Audio().SetMicMaxVolume(trbMicMaxVolume->value());
}

void TIMAudioChatFrame::SendSpeakerVolume() {
  TUser* peer = Peer();
  if (peer == nullptr) return;
  WindowCtx().CmdSenders().Audio().SetSpeakerMaxVolume(0, peer->GetUserID(), trbSpkMaxVolume->value());
}

// ---- the call timer and the avatars ----

QString TIMAudioChatFrame::DurationText(int64_t elapsedMs) {
  const int64_t hours = elapsedMs / 3600000;
  const int64_t s = (elapsedMs / 1000) % 3600;
  if (hours > 0)
    return QStringLiteral("%1:%2:%3")
        .arg(hours)
        .arg(s / 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
  return QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

void TIMAudioChatFrame::UpdateTime() {
  if (m_startTick == 0) return;
  lblTime->setText(DurationText(WindowCtx().TickMs() - m_startTick));
}

void TIMAudioChatFrame::PaintRemoteAvatar(QPainter& g, const QRect& rect) {
  TUser* peer = Peer();
  if (peer == nullptr || m_status == TRequestStatus::rseUnknown) return;
  QRect place(QPoint(), QSize(kAvatarSize, kAvatarSize));
  place.moveCenter(rect.center());
  if (m_status == TRequestStatus::rseProcessing) {
    TPalvofn::DrawAvatarOnCanvas(peer->GetBigAvatar().GetGPImage(), QImage(), false, 0, place, g);
  } else {
    const QImage logo = Pictures().Audio().ChatLogo().GetBitmap().GetGPImage();
    if (!logo.isNull()) {
      QRect logoPlace(QPoint(), logo.size().scaled(place.size(), Qt::KeepAspectRatio));
      logoPlace.moveCenter(rect.center());
      g.setRenderHint(QPainter::SmoothPixmapTransform);
      g.drawImage(logoPlace, logo);
    }
  }
}

void TIMAudioChatFrame::PaintLocalAvatar(QPainter& g, const QRect& rect) {
  TUser* me = WindowCtx().Me();
  if (Peer() == nullptr || me == nullptr) return;
  QRect place(QPoint(), QSize(kAvatarSize, kAvatarSize));
  place.moveCenter(rect.center());
  TPalvofn::DrawAvatarOnCanvas(me->GetBigAvatar().GetGPImage(), QImage(), false, 0, place, g);
}

// ---- the audio bus messages ----

void TIMAudioChatFrame::OnAccepted(TAudioImChatAcceptedMsg& msg) {
  if (!IsPeer(msg.FromUserID) || m_closed) return;
  PostWindowMessage(this, kWmMarkOnline);
  SetChatStatus(TRequestStatus::rseWaitForChat);
  lblWaitForChat->setText(ImStr().RemoteAcceptAndWaitForCreateAudioChat);
  CentreBars();
}

void TIMAudioChatFrame::OnChating(TAudioImChatingMsg& msg) {
  if (!IsPeer(msg.FromUserID) || m_closed) return;
  // 0 stands for "not started", so a call started at tick 0 counts from 1.
  m_startTick = std::max<int64_t>(WindowCtx().TickMs(), 1);
  SetChatStatus(TRequestStatus::rseProcessing);
  lblTime->setText(QString());
  lblTime->show();
  CentreBars();
  tmChatTime.Start();
}

void TIMAudioChatFrame::OnRefused(TAudioImChatRefusedMsg& msg) {
  if (IsPeer(msg.FromUserID)) DoChatClose(csrRemoteRefuse);
}

void TIMAudioChatFrame::OnClosed(TAudioImChatClosedMsg& msg) {
  if (IsPeer(msg.FromUserID)) DoChatClose(csrRemoteClose);
}

void TIMAudioChatFrame::OnServerDisconnected(TImServerDisconnectedMsg&) {
  CloseFrame(true, false, csrMeDisconnect);
}

void TIMAudioChatFrame::OnMicMuteChanged(TAudioMicMuteChangedMsg& msg) {
  if (msg.GroupID != 0 || !IsPeer(msg.UserID)) return;
  btnMic->setVisible(!msg.Muted);
  btnMicUnmute->setVisible(msg.Muted);
  trbMicMaxVolume->setEnabled(!msg.Muted);
}

void TIMAudioChatFrame::OnSpkMuteChanged(TAudioSpkMuteChangedMsg& msg) {
  if (msg.GroupID != 0 || !IsPeer(msg.UserID)) return;
  btnSpk->setVisible(!msg.Muted);
  btnSpkUnmute->setVisible(msg.Muted);
  trbSpkMaxVolume->setEnabled(!msg.Muted);
}

void TIMAudioChatFrame::OnMicMaxVolume(TAudioMicMaxVolumeReportMsg& msg) {
  SetBarQuietly(trbMicMaxVolume, msg.Volume);
}

void TIMAudioChatFrame::OnSpkMaxVolume(TAudioSpkMaxVolumeReportMsg& msg) {
  if (msg.GroupID == 0 && IsPeer(msg.UserID)) SetBarQuietly(trbSpkMaxVolume, msg.Volume);
}

void TIMAudioChatFrame::OnMicLevel(TAudioMicCurrentLevelReportMsg& msg) {
  trbMicMaxVolume->SetLevel(msg.Value);
}

void TIMAudioChatFrame::OnSpkLevel(TAudioSpkCurrentLevelReportMsg& msg) {
  if (IsPeer(msg.UserID)) trbSpkMaxVolume->SetLevel(msg.Value);
}

void TIMAudioChatFrame::OnEnumDevice(TAudioEnumDeviceMsg&) {
  TUser* me = WindowCtx().Me();
  if (me == nullptr) return;
  const bool in = !me->AudioDeviceIn().defaultid.isEmpty();
  const bool out = !me->AudioDeviceOut().defaultid.isEmpty();
  btnMic->setEnabled(in);
  btnMicUnmute->setEnabled(in);
  trbMicMaxVolume->setEnabled(in);
  btnSpk->setEnabled(out);
  btnSpkUnmute->setEnabled(out);
  trbSpkMaxVolume->setEnabled(out);
}

void TIMAudioChatFrame::OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg) {
  if (!msg.InfoTypes.Contains(ubiAvatar) && !msg.InfoTypes.Contains(ubiStatus)) return;
  if (msg.UserID == WindowCtx().MyUserID()) btnLocalAvatar->update();
  if (IsPeer(msg.UserID)) btnRemoteAvatar->update();
}

}  // namespace quarv
