#pragma once

// TIMVideoChatFrame: the side panel of a one-to-one chat that carries one
// video call with the chat's user: my invitation while it waits (Cancel),
// his invitation in a narrow column (his logo, my avatar, Accept, Refuse),
// the wait while the connection is made, and the call with his picture, my
// own in a small window in the lower right corner, microphone and speaker
// mute and volume, the call timer, swap, hide and show of the small window,
// full screen and hang-up.
//
// The host sets OnChatClose, OnStatusChange, VideoChatID, then ChatStatus
// and RemoteDeviceID. The sound of the call is an audio session of its own:
// the inviting side opens it ("ByVideo") when the peer accepts, the invited
// side's window accepts it by itself, so AudioChatID stays empty there and
// hang-up closes the audio with an empty session id. The views come from
// the media view factory; the panel only opens and closes them.
//
// Keyboard: Accept, Refuse, Cancel and hang-up are buttons in the Tab order;
// the volume bars move with the arrow keys and send on key release; Escape
// leaves full screen.
//
// GUI thread only.

#include <QString>

#include "quarv/BaseCallFram.h"
#include "quarv/QuarvVclfn.h"

class QMenu;

namespace quarv {

class TMvsPanel;
class TVideoImChatAcceptedMsg;
class TVideoImChatClosedMsg;
class TVideoImChatRefusedMsg;
class TVideoImChatingMsg;
class TVideoViewIntf;

class TIMVideoChatFrame : public TBaseCallFrame {
  Q_OBJECT
  Q_PROPERTY(QString VideoChatID READ VideoChatID)
  Q_CLASSINFO("ProbeProperties", "ChatStatusName,VideoChatID")

 public:
  // Wide enough for the answers alone, and for the call's pictures.
  static constexpr int kYesNoWidth = 153;
  static constexpr int kCallWidth = 490;
  static constexpr int kMainHeight = 395;
  static constexpr int kFrameBorder = 6;
  // The small window's gap to the frame's lower right corner.
  static constexpr int kSmallGap = 8;
  static constexpr int kSmallWidth = 122;
  static constexpr int kSmallHeight = 92;
  static constexpr int kAvatarPanelHeight = 142;
  // My own camera's kind of view.
  static constexpr int kVideoType = 1;

  // chatObject: the peer (a TUser; not owned).
  TIMVideoChatFrame(QWidget* owner, TQuarvPersistent* chatObject);
  ~TIMVideoChatFrame() override;

  QString VideoChatID() const { return m_videoChatId; }
  void SetVideoChatID(const QString& sessionId) { m_videoChatId = sessionId; }
  QString RemoteDeviceID() const { return m_remoteDeviceId; }
  void SetRemoteDeviceID(const QString& deviceId) { m_remoteDeviceId = deviceId; }
  QString AudioChatID() const { return m_audioChatId; }
  bool IsFullScreen() const { return m_fullScreen; }
  bool SmallVideoVisible() const { return m_smallVisible; }

  int GetPreferredWidth() const override;
  void Translate() override;

  TVideoViewIntf* RemoteVideoView() const { return m_remoteView; }
  TVideoViewIntf* LocalVideoView() const { return m_localView; }
  // The small window: whichever video panel is not the big one; null before the call.
  QWidget* SmallVideo() const;

  void EnterFullScreen();
  void ExitFullScreen();
  void ToggleFullScreen();
  void SwitchRemoteAndLocal();
  void ToggleSmallVideo();
  void UpdateSmallVideoActions();

  TMvsPanel* pnlVideoChat = nullptr;
  TMvsPanel* pnlWaitForYesNoParent = nullptr;
  TMvsPanel* pnlWaitForYesNo = nullptr;
  QLabel* lblWaitForAccept = nullptr;
  TMvsPanel* pnlVideoMain = nullptr;
  TMvsPanel* pnlVideoFrameBk = nullptr;
  QLabel* imgVideoFrameBk = nullptr;
  TMvsPanel* pnlRemoteVideo = nullptr;
  TMvsPanel* pnlLocalVideo = nullptr;
  TMvsPanel* pnlRequestSent = nullptr;
  QLabel* lblInviting = nullptr;
  TMvsPanel* pnlWaitForChat = nullptr;
  TMvsPanel* pnlProcessing = nullptr;
  QToolButton* btnSwitch = nullptr;
  QToolButton* btnSetting = nullptr;
  QToolButton* btnExitFullScreen = nullptr;
  TMvsPanel* pnlClose = nullptr;
  QMenu* ppVideoChat = nullptr;
  QAction* acSwitchRemoteAndLocal = nullptr;
  QAction* acShowSmallVideo = nullptr;
  QAction* acHideSmallVideo = nullptr;
  QAction* acEnterFullScreen = nullptr;
  QAction* acExitFullScreen = nullptr;

 protected:
  void SendAccept() override;
  void SendRefuse() override;
  void SendCancel() override;
  void SendHangUp() override;
  void SendConflictClose() override;
  QString ConfirmCloseText() const override;
  QString CannotAnswerText() const override;
  QString MeAcceptedText() const override;
  const TClassInfo& InviteClass() const override;
  void CloseInviteToast() override;
  void ShowStatus(TRequestStatus status) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TMvsPanel* NewBar(QWidget* parent, const QString& name);
  QAction* NewAction(const char* name);
  void PlaceFrameParts();
  void StartVideos();
  void CloseVideos();
  TVideoViewIntf* OpenView(TMvsPanel* panel, const QString& deviceId, int64_t userId);
  void ShowSettingMenu();
  void PaintFrame(QWidget* frame);

  void OnAccepted(TVideoImChatAcceptedMsg& msg);
  void OnChating(TVideoImChatingMsg& msg);
  void OnRefused(TVideoImChatRefusedMsg& msg);
  void OnClosed(TVideoImChatClosedMsg& msg);

  QString m_videoChatId;
  QString m_remoteDeviceId;
  QString m_audioChatId;
  TVideoViewIntf* m_remoteView = nullptr;
  TVideoViewIntf* m_localView = nullptr;
  // The client-aligned video panel; the other is the small window.
  TMvsPanel* m_bigVideo = nullptr;
  int m_border = kFrameBorder;
  bool m_fullScreen = false;
  bool m_smallVisible = true;
  bool m_videosStarted = false;
  TFullScreenState m_fullScreenState;
};

}  // namespace quarv
