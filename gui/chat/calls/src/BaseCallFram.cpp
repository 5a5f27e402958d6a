#include "quarv/BaseCallFram.h"

#include <QAction>
#include <QBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <exception>

#include "quarv/AudioCmdSender.h"
#include "quarv/AudioMsgs.h"
#include "quarv/ChatCallAudio.h"
#include "quarv/CmdSenders.h"
#include "quarv/FadexDevice.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/IMChatUserInfoFram.h"
#include "quarv/ImMsgs.h"
#include "quarv/MovableCtrls.h"
#include "quarv/MsgReminderMgr.h"
#include "quarv/PalvoIdle.h"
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
constexpr int kCallDeferredClick = 1;

void SetBarQuietly(TVolumeTrackBar* bar, int value) {
  const bool blocked = bar->blockSignals(true);
  bar->setValue(value);
  bar->blockSignals(blocked);
}

}  // namespace

TBaseCallFrame::TBaseCallFrame(QWidget* owner, TQuarvPersistent* chatObject)
    : TBaseIMChatFrame(owner, chatObject) {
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

  tmChatTime.SetInterval(kTimerIntervalMs);
  connect(&tmChatTime, &TGuiTimer::Timeout, this, &TBaseCallFrame::UpdateTime);

  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener(this, &TBaseCallFrame::OnServerDisconnected);
  bus.AddListener(this, &TBaseCallFrame::OnMicMuteChanged);
  bus.AddListener(this, &TBaseCallFrame::OnSpkMuteChanged);
  bus.AddListener(this, &TBaseCallFrame::OnMicMaxVolume);
  bus.AddListener(this, &TBaseCallFrame::OnSpkMaxVolume);
  bus.AddListener(this, &TBaseCallFrame::OnMicLevel);
  bus.AddListener(this, &TBaseCallFrame::OnSpkLevel);
  bus.AddListener(this, &TBaseCallFrame::OnEnumDevice);
  bus.AddListener(this, &TBaseCallFrame::OnUserBaseInfoChanged);
}

TBaseCallFrame::~TBaseCallFrame() {
  WindowCtx().Bus().RemoveListener(this);
  tmChatTime.Stop();
  PalvoIdle().StopLoopSound();
}

QPushButton* TBaseCallFrame::NewButton(QWidget* parent, const QString& name) {
  auto* button = new QPushButton(parent);
  button->setObjectName(name);
  button->setFocusPolicy(Qt::StrongFocus);
  button->setAutoDefault(true);
  return button;
}

void TBaseCallFrame::NewAvatarPanels(QWidget* parent, int height,
                                     std::function<void(QPainter& g, const QRect& rect)> paintRemote) {
  auto make = [this, parent, height](const QString& panelName, const QString& buttonName,
                                     TChatAvatarButton*& button) {
    auto* panel = new TMvsPanel(parent);
    panel->setObjectName(panelName);
    panel->setFixedHeight(height);
    panel->installEventFilter(this);
    button = new TChatAvatarButton(panel);
    button->setObjectName(buttonName);
    button->resize(kAvatarButtonSize, kAvatarButtonSize);
    button->setFocusPolicy(Qt::NoFocus);
    return panel;
  };
  pnlRemoteAvatar =
      make(QStringLiteral("pnlRemoteAvatar"), QStringLiteral("btnRemoteAvatar"), btnRemoteAvatar);
  pnlLocalAvatar = make(QStringLiteral("pnlLocalAvatar"), QStringLiteral("btnLocalAvatar"), btnLocalAvatar);
  btnRemoteAvatar->OnPaint = std::move(paintRemote);
  btnLocalAvatar->OnPaint = [this](QPainter& g, const QRect& rect) {
    if (Peer() != nullptr) DrawAvatar(g, rect, WindowCtx().Me());
  };
}

QWidget* TBaseCallFrame::NewDeviceRow(QWidget* parent, bool microphone, bool stacked) {
  const QString name = microphone ? QStringLiteral("Mic") : QStringLiteral("Spk");
  auto* row = new QWidget(parent);
  auto* rowLayout = new QBoxLayout(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, row);
  rowLayout->setContentsMargins(0, 0, 0, 0);
  rowLayout->setSpacing(2);
  auto newToolButton = [row](const QString& buttonName, QAction* action) {
    auto* button = new QToolButton(row);
    button->setObjectName(buttonName);
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
  };
  QToolButton* mute = newToolButton(QStringLiteral("btn") + name, microphone ? acMicMute : acSpkMute);
  QToolButton* unmute = newToolButton(QStringLiteral("btn") + name + QStringLiteral("Unmute"),
                                      microphone ? acMicUnmute : acSpkUnmute);
  TPalvofn::CopyButtonLayout(mute, unmute);
  unmute->hide();
  auto* buttons = new QHBoxLayout();
  buttons->addWidget(mute);
  buttons->addWidget(unmute);
  if (stacked) buttons->addStretch(1);
  rowLayout->addLayout(buttons);
  auto* bar = new TVolumeTrackBar(row);
  bar->setObjectName(QStringLiteral("trb") + name + QStringLiteral("MaxVolume"));
  bar->setRange(0, 100);
  bar->setFocusPolicy(Qt::StrongFocus);
  bar->installEventFilter(this);
  rowLayout->addWidget(bar, 1);
  (microphone ? btnMic : btnSpk) = mute;
  (microphone ? btnMicUnmute : btnSpkUnmute) = unmute;
  (microphone ? trbMicMaxVolume : trbSpkMaxVolume) = bar;
  return row;
}

void TBaseCallFrame::TranslateDevices() {
  acMicMute->setText(QStringLiteral("麦克风静音"));
  acMicUnmute->setText(QStringLiteral("恢复麦克风"));
  acSpkMute->setText(QStringLiteral("扬声器静音"));
  acSpkUnmute->setText(QStringLiteral("恢复扬声器"));
  trbMicMaxVolume->setAccessibleName(QStringLiteral("麦克风音量"));
  trbSpkMaxVolume->setAccessibleName(QStringLiteral("扬声器音量"));
}

TUser* TBaseCallFrame::Peer() const { return dynamic_cast<TUser*>(ChatObject()); }

bool TBaseCallFrame::IsPeer(int64_t userId) const {
  const TUser* peer = Peer();
  return peer != nullptr && peer->GetUserID() == userId;
}

QString TBaseCallFrame::ChatStatusName() const {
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

void TBaseCallFrame::SetChatStatus(TRequestStatus status) {
  if (status == m_status) return;
  m_status = status;
  // The host lays its side area out again before the parts change.
  if (OnStatusChange) OnStatusChange(this);
  if (status != TRequestStatus::rseWaitForYesNo) PalvoIdle().StopLoopSound();
  ShowStatus(status);
}

bool TBaseCallFrame::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && watched != nullptr &&
      (watched == pnlRemoteAvatar || watched == pnlLocalAvatar)) {
    auto* panel = static_cast<QWidget*>(watched);
    QWidget* button = watched == pnlRemoteAvatar ? static_cast<QWidget*>(btnRemoteAvatar) : btnLocalAvatar;
    QRect place(QPoint(), button->size());
    place.moveCenter(panel->rect().center());
    button->move(place.topLeft());
  }
  if (watched != nullptr && (watched == trbMicMaxVolume || watched == trbSpkMaxVolume)) {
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

bool TBaseCallFrame::event(QEvent* event) {
  if (const TWindowMessageEvent* message = TWindowMessageEvent::From(event)) {
    if (message->Message() == kWmMarkOnline) {
      if (TUser* peer = Peer()) WindowCtx().MarkUserOnline(peer);
      return true;
    }
    if (message->Message() == kWmDeferred && message->WParam() == kCallDeferredClick) {
      RunDeferred(reinterpret_cast<QObject*>(message->LParam()));
      return true;
    }
  }
  return TBaseIMChatFrame::event(event);
}

// ---- the user's answers ----

bool TBaseCallFrame::MayAnswer() {
  const auto& settingsOpen = FormOpenersIn(GuiServices()).IsMediaSettingsOpen;
  if (!settingsOpen || !settingsOpen()) return true;
  SkinObject().ShowInfo(this, CannotAnswerText());
  return false;
}

void TBaseCallFrame::btnAcceptClick() {
  if (Peer() == nullptr || m_status != TRequestStatus::rseWaitForYesNo || !MayAnswer()) return;
  PalvoIdle().StopLoopSound();
  SendAccept();
  SetChatStatus(TRequestStatus::rseWaitForChat);
  lblWaitForChat->setText(MeAcceptedText());
  ShowStatus(m_status);
  ClearInviteReminders();
}

void TBaseCallFrame::btnRefuseClick() {
  PalvoIdle().StopLoopSound();
  TPalvofn::PostDeferred(this, kCallDeferredClick, reinterpret_cast<intptr_t>(btnRefuse));
}

void TBaseCallFrame::btnCancelClick() {
  TPalvofn::PostDeferred(this, kCallDeferredClick, reinterpret_cast<intptr_t>(btnCancel));
}

void TBaseCallFrame::btnCloseClick() {
  TPalvofn::PostDeferred(this, kCallDeferredClick, reinterpret_cast<intptr_t>(btnClose));
}

void TBaseCallFrame::RunDeferred(QObject* button) {
  if (Peer() == nullptr || m_closed) return;
  if (button == btnCancel) {
    SendCancel();
    DoChatClose(csrSelfCancel);
  } else if (button == btnClose) {
    btnClose->setEnabled(false);
    HangUp(csrSelfClose);
  } else if (button == btnRefuse) {
    RefuseChat(csrSelfRefuse);
  }
}

bool TBaseCallFrame::CloseFrame(bool silent, bool, TIMChatCloseReason reason) {
  if (Peer() == nullptr || m_closed) return true;
  if (!silent && !SkinObject().Confirm(this, ConfirmCloseText())) return false;
  if (m_status == TRequestStatus::rseWaitForYesNo) {
    RefuseChat(reason);
  } else {
    HangUp(reason);
  }
  return true;
}

void TBaseCallFrame::CloseForConflict() {
  if (Peer() == nullptr || m_closed) return;
  SendConflictClose();
  DoChatClose(csrConflict);
}

void TBaseCallFrame::RefuseChat(TIMChatCloseReason reason) {
  if (Peer() == nullptr) return;
  SendRefuse();
  ClearInviteReminders();
  DoChatClose(reason);
}

void TBaseCallFrame::HangUp(TIMChatCloseReason reason) {
  if (Peer() == nullptr) return;
  SendHangUp();
  DoChatClose(reason);
}

void TBaseCallFrame::DoChatClose(TIMChatCloseReason reason) {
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

void TBaseCallFrame::ClearInviteReminders() {
  TUser* peer = Peer();
  if (peer == nullptr) return;
  MsgReminderMgr().RemoveReminders(peer, InviteClass());
  MsgReminderMgr().PopReminder(peer, TUIPrivateChatReminderMsg::StaticClassInfo(), true);
  CloseInviteToast();
}

// ---- devices ----

void TBaseCallFrame::MuteMic(bool mute) { MuteCallMic(Peer(), mute); }

void TBaseCallFrame::MuteSpeaker(bool mute) { MuteCallSpeaker(Peer(), mute); }

void TBaseCallFrame::SendMicVolume() { SendCallMicVolume(Peer(), trbMicMaxVolume->value()); }

void TBaseCallFrame::SendSpeakerVolume() { SendCallSpeakerVolume(Peer(), trbSpkMaxVolume->value()); }

// ---- the call timer and the pictures ----

QString TBaseCallFrame::DurationText(int64_t elapsedMs) {
  const int64_t hours = elapsedMs / 3600000;
  const int64_t s = (elapsedMs / 1000) % 3600;
  if (hours > 0)
    return QStringLiteral("%1:%2:%3")
        .arg(hours)
        .arg(s / 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
  return QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

void TBaseCallFrame::StartClock() {
  // 0 stands for "not started", so a call started at tick 0 counts from 1.
  m_startTick = std::max<int64_t>(WindowCtx().TickMs(), 1);
  lblTime->setText(QString());
  lblTime->show();
  tmChatTime.Start();
}

void TBaseCallFrame::UpdateTime() {
  if (m_startTick == 0) return;
  lblTime->setText(DurationText(WindowCtx().TickMs() - m_startTick));
}

void TBaseCallFrame::DrawLogo(QPainter& g, const QRect& rect, const QImage& logo) {
  if (logo.isNull()) return;
  QRect place(QPoint(), logo.size().scaled(QSize(kAvatarSize, kAvatarSize), Qt::KeepAspectRatio));
  place.moveCenter(rect.center());
  g.setRenderHint(QPainter::SmoothPixmapTransform);
  g.drawImage(place, logo);
}

void TBaseCallFrame::DrawAvatar(QPainter& g, const QRect& rect, TUser* user) {
  if (user == nullptr) return;
  QRect place(QPoint(), QSize(kAvatarSize, kAvatarSize));
  place.moveCenter(rect.center());
  TPalvofn::DrawAvatarOnCanvas(user->GetBigAvatar().GetGPImage(), QImage(), false, 0, place, g);
}

// ---- the bus messages both calls follow ----

void TBaseCallFrame::OnServerDisconnected(TImServerDisconnectedMsg&) {
  CloseFrame(true, false, csrMeDisconnect);
}

void TBaseCallFrame::OnMicMuteChanged(TAudioMicMuteChangedMsg& msg) {
  if (msg.GroupID != 0 || !IsPeer(msg.UserID)) return;
  btnMic->setVisible(!msg.Muted);
  btnMicUnmute->setVisible(msg.Muted);
  trbMicMaxVolume->setEnabled(!msg.Muted);
}

void TBaseCallFrame::OnSpkMuteChanged(TAudioSpkMuteChangedMsg& msg) {
  if (msg.GroupID != 0 || !IsPeer(msg.UserID)) return;
  btnSpk->setVisible(!msg.Muted);
  btnSpkUnmute->setVisible(msg.Muted);
  trbSpkMaxVolume->setEnabled(!msg.Muted);
}

void TBaseCallFrame::OnMicMaxVolume(TAudioMicMaxVolumeReportMsg& msg) {
  SetBarQuietly(trbMicMaxVolume, msg.Volume);
}

void TBaseCallFrame::OnSpkMaxVolume(TAudioSpkMaxVolumeReportMsg& msg) {
  if (msg.GroupID == 0 && IsPeer(msg.UserID)) SetBarQuietly(trbSpkMaxVolume, msg.Volume);
}

void TBaseCallFrame::OnMicLevel(TAudioMicCurrentLevelReportMsg& msg) { trbMicMaxVolume->SetLevel(msg.Value); }

void TBaseCallFrame::OnSpkLevel(TAudioSpkCurrentLevelReportMsg& msg) {
  if (IsPeer(msg.UserID)) trbSpkMaxVolume->SetLevel(msg.Value);
}

void TBaseCallFrame::OnEnumDevice(TAudioEnumDeviceMsg&) {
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

void TBaseCallFrame::OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg) {
  if (!msg.InfoTypes.Contains(ubiAvatar) && !msg.InfoTypes.Contains(ubiStatus)) return;
  if (msg.UserID == WindowCtx().MyUserID() && btnLocalAvatar != nullptr) btnLocalAvatar->update();
  if (IsPeer(msg.UserID) && btnRemoteAvatar != nullptr) btnRemoteAvatar->update();
}

}  // namespace quarv
