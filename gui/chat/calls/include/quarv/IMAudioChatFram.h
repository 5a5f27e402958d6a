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

#include "quarv/BaseCallFram.h"

namespace quarv {

class TAudioImChatAcceptedMsg;
class TAudioImChatClosedMsg;
class TAudioImChatRefusedMsg;
class TAudioImChatingMsg;
class TMvsPanel;

class TIMAudioChatFrame : public TBaseCallFrame {
  Q_OBJECT
  Q_PROPERTY(QString AudioChatID READ AudioChatID)
  Q_CLASSINFO("ProbeProperties", "ChatStatusName,AudioChatID")

 public:
  static constexpr int kPreferredWidth = 153;
  static constexpr int kAvatarPanelHeight = 138;

  // chatObject: the peer (a TUser; not owned).
  TIMAudioChatFrame(QWidget* owner, TQuarvPersistent* chatObject);
  ~TIMAudioChatFrame() override;

  QString AudioChatID() const { return m_sessionId; }
  void SetAudioChatID(const QString& sessionId) { m_sessionId = sessionId; }

  int GetPreferredWidth() const override { return kPreferredWidth; }
  void Translate() override;

  TMvsPanel* pnlAudioChat = nullptr;
  TMvsPanel* pnlOpArea = nullptr;
  TMvsPanel* pnlRequestSent = nullptr;
  QLabel* lblInviting = nullptr;
  TMvsPanel* pnlWaitForYesNo = nullptr;
  QLabel* lblWaitForAccept = nullptr;
  TMvsPanel* pnlWaitForChat = nullptr;
  TMvsPanel* pnlProcessing = nullptr;
  QLabel* lblAudioChating = nullptr;

 protected:
  void SendAccept() override;
  void SendRefuse() override;
  void SendCancel() override;
  void SendHangUp() override;
  QString ConfirmCloseText() const override;
  QString CannotAnswerText() const override;
  QString MeAcceptedText() const override;
  const TClassInfo& InviteClass() const override;
  void CloseInviteToast() override;
  void ShowStatus(TRequestStatus status) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TMvsPanel* NewStateBar(const QString& name);
  void CentreBars();
  // Hides the pictures a short column has no room for, mine first.
  void FitAvatars();
  void PaintRemoteAvatar(QPainter& g, const QRect& rect);

  void OnAccepted(TAudioImChatAcceptedMsg& msg);
  void OnChating(TAudioImChatingMsg& msg);
  void OnRefused(TAudioImChatRefusedMsg& msg);
  void OnClosed(TAudioImChatClosedMsg& msg);

  QString m_sessionId;
};

}  // namespace quarv
