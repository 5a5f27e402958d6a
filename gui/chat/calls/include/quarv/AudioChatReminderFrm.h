#pragma once

// TAudioChatReminderForm: the corner notice of an audio call the peer
// invites me to while his chat window is not in front: his name as the
// caption, "invites you to a voice call", the audio logo, and the links
// accept and refuse, which answer through the audio panel of his chat
// window (accept brings the window up). One notice per user; it closes on
// a choice, when the peer withdraws or the call starts, when the user is
// removed and when the connection is lost.
//
// Keyboard: the links take the focus with Tab; Space or Enter follows one.
//
// GUI thread only.

#include "quarv/BaseReminderFrm.h"
#include "quarv/MovableCtrls.h"

class QLabel;

namespace quarv {

class TAudioImChatClosedMsg;
class TAudioImChatingMsg;
class TIMAudioChatFrame;
class TImUserDestroyedMsg;
class TUser;

class TAudioChatReminderForm : public TBaseReminderForm {
  Q_OBJECT
  Q_PROPERTY(QString UserName READ UserName)
  Q_CLASSINFO("ProbeProperties", "UserName")

 public:
  static constexpr int kClientWidth = 240;
  static constexpr int kClientHeight = 110;
  static constexpr int kLinksTop = 80;
  static constexpr int kLogoSize = 30;

  explicit TAudioChatReminderForm(QWidget* owner = nullptr);
  ~TAudioChatReminderForm() override;

  // Nothing for me or when the user has a notice open; else a new one, shown.
  static TAudioChatReminderForm* ShowReminder(TUser* user);
  // The newest open notice of the user, or null.
  static TAudioChatReminderForm* FindReminder(const TUser* user);
  // The audio panel of the user's chat window, or null.
  static TIMAudioChatFrame* AudioPanelOf(TUser* user);

  bool AutoClose() const override { return false; }
  void Translate() override;

  TUser* User() const { return m_user; }
  QString UserName() const;

  void lblAcceptClick();
  void lblRefuseClick();
  void CloseSoon();

  QLabel* imgAudioChatLogo = nullptr;
  TMvsLabel* lblUser = nullptr;
  TMvsLabel* lblAccept = nullptr;
  TMvsLabel* lblRefuse = nullptr;

 protected:
  void DoShow() override;
  void WndMessage(TWindowMessageEvent& message) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetUser(TUser* user);
  // False when the media settings dialog is open (its text shown).
  bool MayAnswer();
  void ClearReminders();
  void AcceptInHost();
  void PlaceLinks();
  void OnClosed(TAudioImChatClosedMsg& msg);
  void OnChating(TAudioImChatingMsg& msg);
  void OnUserDestroyed(TImUserDestroyedMsg& msg);

  TUser* m_user = nullptr;
  bool m_accepted = false;
};

}  // namespace quarv
