#pragma once

// TIMAppShareChatFrame: the side frame of a one-to-one chat that carries
// one remote-assistance session from the invitation to its end: my
// invitation while it waits (Cancel), the partner's (Accept, Refuse), the
// host's panel (the check box that allows control, the hint of Shift+Esc,
// the audio controls, the timer, Disconnect) and the viewer's panel (the
// shared picture in a scroll box at its own size, the control label, the
// display-quality menu, full screen, the audio controls, the timer,
// Disconnect).
//
// The session's host is fixed when it is offered: I host when the host
// user id is mine. Session events count only with the frame's session id;
// the session starts on the first chat share (TAppShareGroupCreatedMsg of
// group type 0 and group id 0). While the frame exists, the process's
// sharing state says a share runs (a second invitation is refused, no
// conference starts); the host's grant follows its check box.
//
// OnChatClose fires once when the session ends, with the reason; the chat
// window frees the frame from it (never inside one of the frame's own
// clicks: the clicks that end the session and the control prompt run
// deferred).
//
// Keyboard: the buttons, the check box and the labels that act are in the
// Tab order; Shift+Esc withdraws control on the host.
//
// GUI thread only.

#include <QPointer>
#include <QString>
#include <cstdint>
#include <memory>

#include "quarv/BaseIMChatFram.h"
#include "quarv/GuiTimer.h"
#include "quarv/PublishedText.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/ReminderChatWindows.h"

class QAction;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace quarv {

class TAppShareGroupCreatedMsg;
class TAppShareGroupDestroyedMsg;
class TAppShareImChatAcceptedMsg;
class TAppShareImChatClosedMsg;
class TAppShareImChatRefusedMsg;
class TAppShareImControlAcceptedMsg;
class TAppShareImControlApplyMsg;
class TAppShareImControlRefusedMsg;
class TAppShareImControlReleasedMsg;
class TAppShareView;
class TAudioEnumDeviceMsg;
class TAudioMicCurrentLevelReportMsg;
class TAudioMicMaxVolumeReportMsg;
class TAudioMicMuteChangedMsg;
class TAudioSpkCurrentLevelReportMsg;
class TAudioSpkMaxVolumeReportMsg;
class TAudioSpkMuteChangedMsg;
class TImServerDisconnectedMsg;
class TMvsPanel;
class TUIIMUserBaseInfoChangedMsg;
class TUser;
class TVolumeTrackBar;

class TIMAppShareChatFrame : public TBaseIMChatFrame {
  Q_OBJECT
  Q_PROPERTY(QString ChatStatusName READ ChatStatusName)
  Q_PROPERTY(bool IsHost READ IsHost)
  Q_PROPERTY(QString SessionID READ SessionID)
  Q_CLASSINFO("ProbeProperties", "ChatStatusName,IsHost,SessionID")

 public:
  static constexpr int kPreferredWidth = 153;
  static constexpr int kViewerPreferredWidth = 490;
  static constexpr int kTimerIntervalMs = 200;
  // The full-screen tool bar's width.
  static constexpr int kFullScreenBarWidth = 500;
  // The frame marks the partner online on this message to itself.
  static constexpr int kWmMarkOnline = 2038;

  // chatObject: the partner (a TUser; not owned); inviter: this side sent
  // the invitation.
  TIMAppShareChatFrame(QWidget* owner, TQuarvPersistent* chatObject, const QString& sessionId, bool inviter,
                       int64_t hostUserId);
  ~TIMAppShareChatFrame() override;

  TUser* Partner() const;
  const QString& SessionID() const { return m_sessionId; }
  int64_t HostUserID() const { return m_hostUserId; }
  bool IsHost() const;
  TAppShareView* View() const;
  const QString& VoiceSessionID() const { return m_voiceSessionId; }

  TRequestStatus ChatStatus() const { return m_status; }
  void SetChatStatus(TRequestStatus status);
  QString ChatStatusName() const;

  TIMChatCloseEvent OnChatClose;
  std::function<void()> OnStatusChange;
  std::function<void()> OnAcceptRefuseControl;

  bool CloseFrame(bool silent, bool byUser, TIMChatCloseReason reason) override;
  int GetPreferredWidth() const override;
  void PeerWentOffline() override { CloseFrame(true, false, csrRemoteClose); }
  void Translate() override;

  void btnAcceptClick();
  void btnRefuseClick();
  void btnCancelClick();
  void btnCloseHostClick();
  void btnCloseViewClick();
  void cbAllowControlClick();
  void lblControlClick();
  void EnterFullScreen();
  void LeaveFullScreen();
  bool InFullScreen() const { return m_fullScreen; }

  QUARV_PUBLISHED_TEXT(ResApplyControl, QStringLiteral("申请控制"));
  QUARV_PUBLISHED_TEXT(ResApplyControlSent, QStringLiteral("已申请控制计算机"));
  QUARV_PUBLISHED_TEXT(ResReleaseControl, QStringLiteral("释放控制"));
  QUARV_PUBLISHED_TEXT(ResInviteAsHostSentFmt, QStringLiteral("您邀请了 %s 使用远程协助,请等待对方回应..."));
  QUARV_PUBLISHED_TEXT(ResInviteAsViewSentFmt,
                       QStringLiteral("您正在请求远程控制 %s 的电脑,请等待对方回应..."));

  // The invitation side.
  TMvsPanel* pnlAppShareChat = nullptr;
  QLabel* imgAppShare = nullptr;
  TMvsPanel* pnlSender = nullptr;
  QLabel* lblInviteChatSent = nullptr;
  QPushButton* btnCancel = nullptr;
  TMvsPanel* pnlWaitForYesNo = nullptr;
  QLabel* lblWaitForAccept = nullptr;
  QPushButton* btnAccept = nullptr;
  QPushButton* btnRefuse = nullptr;
  // The host's panel.
  TMvsPanel* pnlHostProcessing = nullptr;
  QCheckBox* cbAllowControl = nullptr;
  QLabel* lblAllowControl = nullptr;
  QLabel* lblControlHint = nullptr;
  QPushButton* btnCloseHost = nullptr;
  // The audio controls, on the host's panel or the viewer's tool bar.
  TMvsPanel* pnlAudios = nullptr;
  QToolButton* btnMic = nullptr;
  QToolButton* btnMicUnmute = nullptr;
  TVolumeTrackBar* trbMicMaxVolume = nullptr;
  QToolButton* btnSpk = nullptr;
  QToolButton* btnSpkUnmute = nullptr;
  TVolumeTrackBar* trbSpkMaxVolume = nullptr;
  QLabel* lblTime = nullptr;
  // The viewer's panel.
  TMvsPanel* pnlAppShareMain = nullptr;
  TMvsPanel* pnlProcessing = nullptr;
  QPushButton* lblControl = nullptr;
  QPushButton* lblQuality = nullptr;
  QToolButton* btnEnterFullScreen = nullptr;
  QToolButton* btnLeaveFullScreen = nullptr;
  QPushButton* btnCloseView = nullptr;
  QScrollArea* sbxAppShare = nullptr;
  QMenu* ppQuality = nullptr;
  QAction* acRefuseControl = nullptr;
  QAction* acMicMute = nullptr;
  QAction* acMicUnmute = nullptr;
  QAction* acSpkMute = nullptr;
  QAction* acSpkUnmute = nullptr;
  QAction* acEnterFullScreen = nullptr;
  QAction* acExitFullScreen = nullptr;
  TGuiTimer tmChatTime;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPushButton* NewButton(QWidget* parent, const QString& name);
  QPushButton* NewLink(QWidget* parent, const QString& name);
  QToolButton* NewToolButton(QWidget* parent, const QString& name, QAction* action);
  void BuildInvitation();
  void BuildHost();
  void BuildAudios();
  void BuildViewer();
  void ArrangeAudios(bool inRow);
  void ShowInvitation();
  void StartHost();
  void StartViewer();
  void PlaceFullScreenBar();
  void UpdateActions();
  void RunDeferred(QObject* button);
  void RunControlPrompt();
  void Refuse(TIMChatCloseReason reason);
  void Close(TIMChatCloseReason reason);
  void EndChat(TIMChatCloseReason reason);
  void ClearInviteReminders();
  void SetAllowControlQuietly(bool checked);
  void MuteMic(bool mute);
  void MuteSpeaker(bool mute);
  void SendMicVolume();
  void SendSpeakerVolume();
  void UpdateTime();
  bool IsPartner(int64_t userId) const;
  bool IsMine(const QString& sessionId) const { return !m_ended && sessionId == m_sessionId; }

  void OnAccepted(TAppShareImChatAcceptedMsg& msg);
  void OnRefused(TAppShareImChatRefusedMsg& msg);
  void OnClosed(TAppShareImChatClosedMsg& msg);
  void OnControlApply(TAppShareImControlApplyMsg& msg);
  void OnControlReleased(TAppShareImControlReleasedMsg& msg);
  void OnControlAccepted(TAppShareImControlAcceptedMsg& msg);
  void OnControlRefused(TAppShareImControlRefusedMsg& msg);
  void OnGroupCreated(TAppShareGroupCreatedMsg& msg);
  void OnGroupDestroyed(TAppShareGroupDestroyedMsg& msg);
  void OnServerDisconnected(TImServerDisconnectedMsg& msg);
  void OnMicMuteChanged(TAudioMicMuteChangedMsg& msg);
  void OnSpkMuteChanged(TAudioSpkMuteChangedMsg& msg);
  void OnMicMaxVolume(TAudioMicMaxVolumeReportMsg& msg);
  void OnSpkMaxVolume(TAudioSpkMaxVolumeReportMsg& msg);
  void OnMicLevel(TAudioMicCurrentLevelReportMsg& msg);
  void OnSpkLevel(TAudioSpkCurrentLevelReportMsg& msg);
  void OnEnumDevice(TAudioEnumDeviceMsg& msg);
  void OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg);

  QHBoxLayout* m_audioRow = nullptr;  // the viewer's tool bar's second row
  const QString m_sessionId;
  const bool m_inviter;
  const int64_t m_hostUserId;
  TRequestStatus m_status = TRequestStatus::rseUnknown;
  QPointer<TAppShareView> m_view;
  QString m_voiceSessionId;
  int64_t m_startTick = 0;
  bool m_micMuted = false;
  bool m_spkMuted = false;
  bool m_fullScreen = false;
  TFullScreenState m_fullScreenState;
  bool m_controlPromptRunning = false;
  bool m_ended = false;
};

}  // namespace quarv
