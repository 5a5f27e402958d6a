#pragma once

// TBaseCallFrame: what the audio and the video call panels share. It keeps
// the call's state and fires OnStatusChange on each change (before the
// panel re-shows its bars), stops the looping invitation sound outside the
// wait for my answer, and ends the call once: OnChatClose fires with the
// reason and the host frees the panel from it. Refuse, Cancel and hang-up
// run deferred (the window message 2041 of a queued call), so the host may
// free the panel from the end event of its own click. It carries the call
// controls both panels show: microphone and speaker mute buttons with their
// unmute twins, the volume bars (sent on mouse and key release only) with
// their levels, the call timer on the application's 64-bit tick.
//
// The panels say what their requests are (Send*), which texts they show,
// which invitation and toast they clear; the peer is the chat object, a
// TUser, and messages count as the peer's by user id.
//
// GUI thread only.

#include <QString>
#include <cstdint>
#include <functional>

#include "quarv/BaseIMChatFram.h"
#include "quarv/GuiTimer.h"
#include "quarv/ReminderChatWindows.h"

class QAction;
class QLabel;
class QPainter;
class QPushButton;
class QToolButton;

namespace quarv {

class TAudioEnumDeviceMsg;
class TAudioMicCurrentLevelReportMsg;
class TAudioMicMaxVolumeReportMsg;
class TAudioMicMuteChangedMsg;
class TAudioSpkCurrentLevelReportMsg;
class TAudioSpkMaxVolumeReportMsg;
class TAudioSpkMuteChangedMsg;
class TChatAvatarButton;
class TClassInfo;
class TImServerDisconnectedMsg;
class TMvsPanel;
class TUIIMUserBaseInfoChangedMsg;
class TUser;
class TVolumeTrackBar;

class TBaseCallFrame : public TBaseIMChatFrame {
  Q_OBJECT
  Q_PROPERTY(QString ChatStatusName READ ChatStatusName)

 public:
  static constexpr int kTimerIntervalMs = 200;
  // The panel marks the peer online on this message to itself.
  static constexpr int kWmMarkOnline = 2038;
  static constexpr int kAvatarSize = 116;
  static constexpr int kAvatarButtonSize = 134;

  // chatObject: the peer (a TUser; not owned).
  TBaseCallFrame(QWidget* owner, TQuarvPersistent* chatObject);
  ~TBaseCallFrame() override;

  TUser* Peer() const;

  TRequestStatus ChatStatus() const { return m_status; }
  void SetChatStatus(TRequestStatus status);
  QString ChatStatusName() const;
  // The services object's tick when the call started; 0 before.
  int64_t ChatStartTick() const { return m_startTick; }
  TIMChatCloseEvent OnChatClose;
  std::function<void(TBaseCallFrame* sender)> OnStatusChange;

  // Unless silent, asks first (false on No); then refuses a waiting
  // invitation and hangs up in every other state.
  bool CloseFrame(bool silent, bool byUser, TIMChatCloseReason reason) override;
  void PeerWentOffline() override { CloseFrame(true, false, csrRemoteClose); }
  // A crossed invitation: my pending call ends as a conflict.
  void CloseForConflict();

  // The call timer's text for an elapsed time.
  static QString DurationText(int64_t elapsedMs);

  virtual void btnAcceptClick();
  void btnRefuseClick();
  void btnCancelClick();
  void btnCloseClick();

  // The peer's picture above, mine below (NewAvatarPanels).
  TMvsPanel* pnlRemoteAvatar = nullptr;
  TMvsPanel* pnlLocalAvatar = nullptr;
  TChatAvatarButton* btnRemoteAvatar = nullptr;
  TChatAvatarButton* btnLocalAvatar = nullptr;
  // Made by the panels in their own places.
  QPushButton* btnAccept = nullptr;
  QPushButton* btnRefuse = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnClose = nullptr;
  QLabel* lblWaitForChat = nullptr;
  QLabel* lblTime = nullptr;
  // Made by NewDeviceRow.
  QToolButton* btnMic = nullptr;
  QToolButton* btnMicUnmute = nullptr;
  TVolumeTrackBar* trbMicMaxVolume = nullptr;
  QToolButton* btnSpk = nullptr;
  QToolButton* btnSpkUnmute = nullptr;
  TVolumeTrackBar* trbSpkMaxVolume = nullptr;
  QAction* acMicMute = nullptr;
  QAction* acMicUnmute = nullptr;
  QAction* acSpkMute = nullptr;
  QAction* acSpkUnmute = nullptr;
  TGuiTimer tmChatTime;

 protected:
  // The requests of each answer; the call's end follows them.
  virtual void SendAccept() = 0;
  virtual void SendRefuse() = 0;
  virtual void SendCancel() = 0;
  virtual void SendHangUp() = 0;
  virtual void SendConflictClose() { SendHangUp(); }
  virtual QString ConfirmCloseText() const = 0;
  virtual QString CannotAnswerText() const = 0;
  virtual QString MeAcceptedText() const = 0;
  virtual const TClassInfo& InviteClass() const = 0;
  virtual void CloseInviteToast() = 0;
  // Re-shows the panel's parts for the state just set.
  virtual void ShowStatus(TRequestStatus status) = 0;

  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

  static QPushButton* NewButton(QWidget* parent, const QString& name);
  // The two avatar panels of the height, children of parent, each with its
  // button centred; mine paints my avatar, the peer's paints with paintRemote.
  void NewAvatarPanels(QWidget* parent, int height,
                       std::function<void(QPainter& g, const QRect& rect)> paintRemote);
  // A device's mute button with its unmute twin and its volume bar, in a
  // row of their own: stacked (buttons over the bar) or side by side.
  QWidget* NewDeviceRow(QWidget* parent, bool microphone, bool stacked);
  // The device controls' texts, before the translator's.
  void TranslateDevices();
  bool IsPeer(int64_t userId) const;
  bool IsClosed() const { return m_closed; }
  // False when the media settings dialog is open (its text shown).
  bool MayAnswer();
  void StartClock();
  void RefuseChat(TIMChatCloseReason reason);
  void HangUp(TIMChatCloseReason reason);
  void DoChatClose(TIMChatCloseReason reason);
  void ClearInviteReminders();
  static void DrawLogo(QPainter& g, const QRect& rect, const QImage& logo);
  static void DrawAvatar(QPainter& g, const QRect& rect, TUser* user);

 private:
  void RunDeferred(QObject* button);
  void MuteMic(bool mute);
  void MuteSpeaker(bool mute);
  void SendMicVolume();
  void SendSpeakerVolume();
  void UpdateTime();

  void OnServerDisconnected(TImServerDisconnectedMsg& msg);
  void OnMicMuteChanged(TAudioMicMuteChangedMsg& msg);
  void OnSpkMuteChanged(TAudioSpkMuteChangedMsg& msg);
  void OnMicMaxVolume(TAudioMicMaxVolumeReportMsg& msg);
  void OnSpkMaxVolume(TAudioSpkMaxVolumeReportMsg& msg);
  void OnMicLevel(TAudioMicCurrentLevelReportMsg& msg);
  void OnSpkLevel(TAudioSpkCurrentLevelReportMsg& msg);
  void OnEnumDevice(TAudioEnumDeviceMsg& msg);
  void OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg);

  TRequestStatus m_status = TRequestStatus::rseRequestSent;
  int64_t m_startTick = 0;
  bool m_closed = false;
};

}  // namespace quarv
