/*
 * Draws and works the volume bar from four fields: FMaxVolume, FCurrVolume, FMuted and FDragging.
 * Mouse and keys come in through eventFilter, move the handle or the box and send commands; the
 * audio module's reports come over the bus, pass a check of device kind and, for some, of ids, and
 * are stored by SetCurr, SetMax or SetMutedReport. RefreshBar turns the fields into the picture,
 * and holds still while FDragging is set. The user's volume is stored as it is sent, but FMuted
 * changes only with a report.
 */
#include "quarv/VolumeBarPopupFrm.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>

#include "quarv/AudioCmdSender.h"
#include "quarv/AudioMsgs.h"
#include "quarv/CmdSenders.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/SkinHooks.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// The handle's travel: the bar's height minus the handle's.
constexpr int kTravel = TVolumeBarPopupForm::kBarHeight - TVolumeBarPopupForm::kHandleHeight;
// A bar click puts the handle's centre on the pointer.
constexpr int kHalfHandle = TVolumeBarPopupForm::kHandleHeight / 2;

}  // namespace

TVolumeBarPopupForm::TVolumeBarPopupForm(QWidget* owner, int deviceKind, int64_t groupId)
    : TBasePopupForm(owner), FGroupID(groupId), FDeviceKind(deviceKind) {
  setObjectName(QStringLiteral("VolumeBarPopupForm"));
  setFixedSize(kWidth, kHeight);
  pnlClient = new TMvsPanel(this);
  pnlClient->setObjectName(QStringLiteral("pnlClient"));
  pnlClient->setAttribute(Qt::WA_StyledBackground);
  skinseam::Attach(pnlClient, QStringLiteral("CONFVOLUMEBARBG"));
  pnlClient->setGeometry(0, 0, kWidth, kHeight);
  pnlVolume = new TMvsPanel(pnlClient);
  pnlVolume->setObjectName(QStringLiteral("pnlVolume"));
  pnlVolume->setAttribute(Qt::WA_StyledBackground);
  skinseam::Attach(pnlVolume, QStringLiteral("CONFVOLUMEBARTICK"));
  pnlVolume->setGeometry((kWidth - kBarWidth) / 2, kBarTop, kBarWidth, kBarHeight);
  pnlVolume->installEventFilter(this);
  pnlCurrVolume = new TMvsPanel(pnlVolume);
  pnlCurrVolume->setObjectName(QStringLiteral("pnlCurrVolume"));
  pnlCurrVolume->setAttribute(Qt::WA_StyledBackground);
  skinseam::Attach(pnlCurrVolume, QStringLiteral("CONFVOLUMEBARVOLUME"));
  pnlCurrVolume->setGeometry(kColumnLeft, kBarHeight - kHalfHandle, kColumnWidth, 0);
  btnMaxVolume = new TMvsPanel(pnlVolume);
  btnMaxVolume->setObjectName(QStringLiteral("btnMaxVolume"));
  btnMaxVolume->setAttribute(Qt::WA_StyledBackground);
  btnMaxVolume->setCursor(Qt::SizeVerCursor);
  skinseam::Attach(btnMaxVolume, QStringLiteral("CONFVOLUMEBARBTN"));
  btnMaxVolume->setGeometry(0, kTravel, kHandleWidth, kHandleHeight);
  btnMaxVolume->installEventFilter(this);
  cbMuted = new QCheckBox(pnlClient);
  cbMuted->setObjectName(QStringLiteral("cbMuted"));
  cbMuted->setFocusPolicy(Qt::NoFocus);
  skinseam::Attach(cbMuted, QStringLiteral("CHECKBOX"));
  // Wide enough for the English caption.
  cbMuted->setGeometry(2, 116, kWidth - 4, 20);
  {
    // Nothing is sent while the popup is being made.
    QSignalBlocker quiet(cbMuted);
    FMuted = false;
    RefreshBar();
    TQMsgMonitor& bus = WindowCtx().Bus();
    // Added after the controls are made, since a report handled before the box, the handle and the
    // column exist would reach null pointers.
    bus.AddListener<TAudioMicCurrentLevelReportMsg>(this, &TVolumeBarPopupForm::OnMicLevel);
    bus.AddListener<TAudioSpkCurrentLevelReportMsg>(this, &TVolumeBarPopupForm::OnSpkLevel);
    bus.AddListener<TAudioMicMaxVolumeReportMsg>(this, &TVolumeBarPopupForm::OnMicMax);
    bus.AddListener<TAudioSpkMaxVolumeReportMsg>(this, &TVolumeBarPopupForm::OnSpkMax);
    bus.AddListener<TAudioMicMuteChangedMsg>(this, &TVolumeBarPopupForm::OnMicMute);
    bus.AddListener<TAudioSpkMuteChangedMsg>(this, &TVolumeBarPopupForm::OnSpkMute);
  }
  // clicked rather than toggled: it fires for the mouse and for click() but not for setChecked(),
  // so showing a report cannot send a command.
  connect(cbMuted, &QCheckBox::clicked, this, &TVolumeBarPopupForm::cbMutedClick);
}

TVolumeBarPopupForm::~TVolumeBarPopupForm() { WindowCtx().Bus().RemoveListener(this); }

void TVolumeBarPopupForm::Translate() {
  setWindowTitle(QStringLiteral("音量"));
  cbMuted->setText(QStringLiteral("静音"));
  btnMaxVolume->setAccessibleName(QStringLiteral("音量"));
  TBasePopupForm::Translate();
  // The device's name, whichever popup this is.
  setWindowTitle(FDeviceKind == kSpeaker ? ResSpeaker.Text() : ResMicrophone.Text());
  setAccessibleName(windowTitle());
  cbMuted->setAccessibleName(cbMuted->text());
}

void TVolumeBarPopupForm::Popup(int x, int y, QObject* source, QScreen* monitor) {
  // Level and maximum reports that came while the popup was closed only changed the fields, so
  // they are drawn now.
  RefreshBar();
  TBasePopupForm::Popup(x, y, source, monitor);
}

void TVolumeBarPopupForm::SetMutedBox(bool muted) {
  QSignalBlocker quiet(cbMuted);
  cbMuted->setChecked(muted);
}

void TVolumeBarPopupForm::RefreshBar() {
  // Box and column wait too, not just the handle, until a refresh after the drag.
  if (FDragging) return;
  const int top = kTravel - FMaxVolume;
  if (btnMaxVolume->y() != top) btnMaxVolume->move(0, top);
  // Only what the module reported: a refresh never sends a command.
  if (cbMuted->isChecked() != FMuted) SetMutedBox(FMuted);
  const int height = FMuted ? 0 : FCurrVolume;
  // A level of 30 gives a top of 110 - 30 - 5 = 75 and a foot at 105, so the column's top meets
  // the centre of a handle set to 30. Muted, it has no height, though FCurrVolume keeps the level.
  const QRect column(kColumnLeft, pnlVolume->height() - height - btnMaxVolume->height() / 2, kColumnWidth,
                     height);
  if (pnlCurrVolume->geometry() != column) pnlCurrVolume->setGeometry(column);
}

// Runs after the box has flipped, so isChecked() is the state asked for. FMuted stays as it was:
// without a device nothing is sent, and the next RefreshBar puts the box back.
void TVolumeBarPopupForm::cbMutedClick() {
  const TUser* me = WindowCtx().Me();
  const bool mute = cbMuted->isChecked();
  TAudioCmdSender& audio = WindowCtx().CmdSenders().Audio();
  if (FDeviceKind == kMicrophone) {
    if (me != nullptr && me->HasAudioInDevice()) audio.MuteMic(FGroupID, FUserID, mute);
  } else if (FDeviceKind == kSpeaker) {
    if (me != nullptr && me->HasAudioOutDevice()) audio.MuteSpeaker(FGroupID, FUserID, mute);
  }
}

// A ticked box is cleared as by a click: the unmute goes out.
void TVolumeBarPopupForm::ClearMuteBox() {
  if (!cbMuted->isChecked()) return;
  // cbMutedClick reads the box, so it must be cleared first.
  SetMutedBox(false);
  cbMutedClick();
}

void TVolumeBarPopupForm::SendMaxVolume() {
  TAudioCmdSender& audio = WindowCtx().CmdSenders().Audio();
  if (FDeviceKind == kMicrophone) {
    audio.SetMicMaxVolume(FMaxVolume);
  } else if (FDeviceKind == kSpeaker) {
    audio.SetSpeakerMaxVolume(FGroupID, FUserID, FMaxVolume);
    emit OnMaxVolumeChange(this);
  }
}

// y is the grip point inside the handle, kept for the moves. FDragging is set before the unmute
// goes out, so a report in answer cannot shift the handle.
void TVolumeBarPopupForm::btnMaxVolumeMouseDown(Qt::MouseButton button, int y) {
  if (button != Qt::LeftButton) return;
  FDragStartY = y;
  FDragging = true;
  ClearMuteBox();
}

void TVolumeBarPopupForm::btnMaxVolumeMouseMove(int y) {
  if (!FDragging) return;
  // y is relative to the handle, which moves, hence its own position is added: at 40, gripped at
  // 5, a pointer at 15 gives 15 + 40 - 5 = 50.
  const int top =
      qBound(0, y + btnMaxVolume->y() - FDragStartY, pnlVolume->height() - btnMaxVolume->height());
  btnMaxVolume->move(0, top);
}

void TVolumeBarPopupForm::btnMaxVolumeMouseUp() {
  if (!FDragging) return;
  // Top 40 means 100 - 40 = 60. This holds because the travel is 100 pixels; other bar or handle
  // heights would need a scale here and in RefreshBar.
  FMaxVolume = kMaxVolume - btnMaxVolume->y();
  SendMaxVolume();
  FDragging = false;
}

void TVolumeBarPopupForm::pnlVolumeClick(int y) {
  FDragging = true;
  // With the handle's own top as the grip point, the two cancel in btnMaxVolumeMouseMove and its
  // argument becomes the new top: a click at 30 gives 25, volume 75.
  FDragStartY = btnMaxVolume->y();
  btnMaxVolumeMouseMove(y - kHalfHandle);
  btnMaxVolumeMouseUp();
  FDragging = false;
  ClearMuteBox();
}

bool TVolumeBarPopupForm::HandleKey(int key) {
  int step = 0;
  switch (key) {
    case Qt::Key_Up:
      step = 1;
      break;
    case Qt::Key_Down:
      step = -1;
      break;
    case Qt::Key_PageUp:
      step = kVolumePage;
      break;
    case Qt::Key_PageDown:
      step = -kVolumePage;
      break;
    case Qt::Key_M:
      cbMuted->click();
      return true;
    default:
      return false;
  }
  // Clamped, so Page Up from 95 gives 100; at a limit the unchanged value is still sent.
  FMaxVolume = qBound(0, FMaxVolume + step, kMaxVolume);
  RefreshBar();
  SendMaxVolume();
  return true;
}

bool TVolumeBarPopupForm::eventFilter(QObject* watched, QEvent* event) {
  // Press, move and release on the handle stop here; passed on, the release could reach the bar
  // beneath and count as a click.
  if (watched == btnMaxVolume) {
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        btnMaxVolumeMouseDown(mouse->button(), mouse->position().toPoint().y());
        return true;
      }
      case QEvent::MouseMove:
        btnMaxVolumeMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint().y());
        return true;
      case QEvent::MouseButtonRelease:
        btnMaxVolumeMouseUp();
        return true;
      default:
        break;
    }
  } else if (watched == pnlVolume && event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton) pnlVolumeClick(mouse->position().toPoint().y());
    return true;
  } else if (Shown() && event->type() == QEvent::KeyPress) {
    // Keys are taken whichever widget they were meant for, as long as the popup is open. Escape is
    // not among HandleKey's, so it goes on to the base class.
    if (HandleKey(static_cast<QKeyEvent*>(event)->key())) return true;
  }
  return TBasePopupForm::eventFilter(watched, event);
}

// ---- the audio module's reports ----

void TVolumeBarPopupForm::SetCurr(int value) {
  if (value == FCurrVolume) return;
  FCurrVolume = value;
  emit OnCurrVolumeChange(this);
  if (Shown()) RefreshBar();
}

void TVolumeBarPopupForm::SetMax(int volume) {
  if (volume == FMaxVolume) return;
  FMaxVolume = volume;
  if (Shown()) RefreshBar();
  emit OnMaxVolumeChange(this);
}

void TVolumeBarPopupForm::SetMutedReport(bool muted) {
  if (muted != FMuted) {
    FMuted = muted;
    SetMutedBox(muted);
    emit OnMuteChange(this);
  }
  // Outside the comparison, because a report that repeats the known state must still put back a
  // box the user has just clicked.
  if (Shown()) RefreshBar();
}

void TVolumeBarPopupForm::OnMicLevel(TAudioMicCurrentLevelReportMsg& msg) {
  if (FDeviceKind == kMicrophone) SetCurr(msg.Value);
}

void TVolumeBarPopupForm::OnSpkLevel(TAudioSpkCurrentLevelReportMsg& msg) {
  // FUserID keeps its initial 0, so only levels reported for user 0 are shown.
  if (FDeviceKind == kSpeaker && msg.UserID == FUserID) SetCurr(msg.Value);
}

void TVolumeBarPopupForm::OnMicMax(TAudioMicMaxVolumeReportMsg& msg) {
  if (FDeviceKind == kMicrophone) SetMax(msg.Volume);
}

void TVolumeBarPopupForm::OnSpkMax(TAudioSpkMaxVolumeReportMsg& msg) {
  if (FDeviceKind == kSpeaker && msg.GroupID == FGroupID) SetMax(msg.Volume);
}

void TVolumeBarPopupForm::OnMicMute(TAudioMicMuteChangedMsg& msg) {
  if (FDeviceKind == kMicrophone && msg.GroupID == FGroupID) SetMutedReport(msg.Muted);
}

void TVolumeBarPopupForm::OnSpkMute(TAudioSpkMuteChangedMsg& msg) {
  if (FDeviceKind == kSpeaker && msg.GroupID == FGroupID) SetMutedReport(msg.Muted);
}

}  // namespace quarv
