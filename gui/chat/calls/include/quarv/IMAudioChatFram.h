#pragma once

// TIMAudioChatFrame: the side panel of a one-to-one chat that carries one
// audio call with the chat's user: my invitation while it waits (Cancel),
// his invitation (Accept, Refuse), the wait while the connection is made,
// and the call with microphone and speaker mute, volume and level, a call
// timer and hang-up. The peer's avatar sits at the top (the audio logo
// until the call starts), mine at the bottom.
//
// The host sets ChatStatus, OnChatClose and AudioChatID, then shows the
// panel; OnChatClose fires once when the call ends, with the reason, and
// the host frees the panel from it (never inside one of the panel's own
// clicks: the clicks that end the call run deferred). Messages count as the
// peer's by user id; the session id is not compared.
//
// Keyboard: Accept, Refuse, Cancel and hang-up are buttons in the Tab order;
// the volume bars move with the arrow keys and send on key release.
//
// GUI thread only.

#include <QString>
#include <cstdint>

#include "quarv/BaseIMChatFram.h"
#include "quarv/GuiTimer.h"
#include "quarv/ReminderChatWindows.h"

class QAction;
class QLabel;
class QPushButton;
class QToolButton;

namespace quarv {

class TAudioEnumDeviceMsg;
class TAudioImChatAcceptedMsg;
class TAudioImChatClosedMsg;
class TAudioImChatRefusedMsg;
class TAudioImChatingMsg;
class TAudioMicCurrentLevelReportMsg;
class TAudioMicMaxVolumeReportMsg;
class TAudioMicMuteChangedMsg;
class TAudioSpkCurrentLevelReportMsg;
class TAudioSpkMaxVolumeReportMsg;
class TAudioSpkMuteChangedMsg;
class TChatAvatarButton;
class TImServerDisconnectedMsg;
class TMvsPanel;
class TUIIMUserBaseInfoChangedMsg;
class TUser;
class TVolumeTrackBar;

class TIMAudioChatFrame : public TBaseIMChatFrame {
  Q_OBJECT
  Q_PROPERTY(QString ChatStatusName READ ChatStatusName)
  Q_PROPERTY(QString AudioChatID READ AudioChatID)
  Q_CLASSINFO("ProbeProperties", "ChatStatusName,AudioChatID")

 public:
  static constexpr int kPreferredWidth = 153;
  static constexpr int kAvatarPanelHeight = 138;
  static constexpr int kAvatarButtonSize = 134;
  static constexpr int kAvatarSize = 116;
  static constexpr int kTimerIntervalMs = 200;
  // The panel marks the peer online on this message to itself.
  static constexpr int kWmMarkOnline = 2038;

  // chatObject: the peer (a TUser; not owned).
  TIMAudioChatFrame(QWidget* owner, TQuarvPersistent* chatObject);
  ~TIMAudioChatFrame() override;

  TUser* Peer() const;

  TRequestStatus ChatStatus() const { return m_status; }
  void SetChatStatus(TRequestStatus status);
  QString ChatStatusName() const;
  QString AudioChatID() const { return m_sessionId; }
  void SetAudioChatID(const QString& sessionId) { m_sessionId = sessionId; }
  // The services object's tick when the call started; 0 before.
  int64_t ChatStartTick() const { return m_startTick; }
  TIMChatCloseEvent OnChatClose;

  bool CloseFrame(bool silent, bool byUser, TIMChatCloseReason reason) override;
  int GetPreferredWidth() const override { return kPreferredWidth; }
  void PeerWentOffline() override { CloseFrame(true, false, csrRemoteClose); }
  void Translate() override;
  // A crossed invitation: my pending call ends as a conflict.
  void CloseForConflict();

  // The call timer's text for an elapsed time.
  static QString DurationText(int64_t elapsedMs);

  void btnAcceptClick();
  void btnRefuseClick();
  void btnCancelClick();
  void btnCloseClick();

  TMvsPanel* pnlAudioChat = nullptr;
  TMvsPanel* pnlRemoteAvatar = nullptr;
  TMvsPanel* pnlLocalAvatar = nullptr;
  TMvsPanel* pnlOpArea = nullptr;
  TChatAvatarButton* btnRemoteAvatar = nullptr;
  TChatAvatarButton* btnLocalAvatar = nullptr;
  TMvsPanel* pnlRequestSent = nullptr;
  QLabel* lblInviting = nullptr;
  QPushButton* btnCancel = nullptr;
  TMvsPanel* pnlWaitForYesNo = nullptr;
  QLabel* lblWaitForAccept = nullptr;
  QPushButton* btnAccept = nullptr;
  QPushButton* btnRefuse = nullptr;
  TMvsPanel* pnlWaitForChat = nullptr;
  QLabel* lblWaitForChat = nullptr;
  TMvsPanel* pnlProcessing = nullptr;
  QLabel* lblAudioChating = nullptr;
  QToolButton* btnMic = nullptr;
  QToolButton* btnMicUnmute = nullptr;
  TVolumeTrackBar* trbMicMaxVolume = nullptr;
  QToolButton* btnSpk = nullptr;
  QToolButton* btnSpkUnmute = nullptr;
  TVolumeTrackBar* trbSpkMaxVolume = nullptr;
  QLabel* lblTime = nullptr;
  QPushButton* btnClose = nullptr;
  QAction* acMicMute = nullptr;
  QAction* acMicUnmute = nullptr;
  QAction* acSpkMute = nullptr;
  QAction* acSpkUnmute = nullptr;
  TGuiTimer tmChatTime;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TMvsPanel* NewStateBar(const QString& name);
  QPushButton* NewButton(QWidget* parent, const QString& name);
  QToolButton* NewToolButton(QWidget* parent, const QString& name, QAction* action);
  void CentreBars();
  void RunDeferred(QObject* button);
  void RefuseChat(TIMChatCloseReason reason);
  void HangUp(TIMChatCloseReason reason);
  void DoChatClose(TIMChatCloseReason reason);
  void ClearInviteReminders();
  void MuteMic(bool mute);
  void MuteSpeaker(bool mute);
  void SendMicVolume();
  void SendSpeakerVolume();
  void UpdateTime();
  void PaintRemoteAvatar(QPainter& g, const QRect& rect);
  void PaintLocalAvatar(QPainter& g, const QRect& rect);
  bool IsPeer(int64_t userId) const;

  void OnAccepted(TAudioImChatAcceptedMsg& msg);
  void OnChating(TAudioImChatingMsg& msg);
  void OnRefused(TAudioImChatRefusedMsg& msg);
  void OnClosed(TAudioImChatClosedMsg& msg);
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
  QString m_sessionId;
  int64_t m_startTick = 0;
  bool m_closed = false;
};

}  // namespace quarv
