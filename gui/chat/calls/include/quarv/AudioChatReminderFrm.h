#pragma once

// TAudioChatReminderForm: the corner notice of an audio call the peer
// invites me to while his chat window is not in front ("invites you to a
// voice call", the audio logo); it answers through the audio panel of his
// chat window (CallReminderFrm.h says how).
//
// GUI thread only.

#include "quarv/CallReminderFrm.h"

namespace quarv {

class TAudioImChatClosedMsg;
class TAudioImChatingMsg;
class TIMAudioChatFrame;

class TAudioChatReminderForm : public TCallReminderForm {
  Q_OBJECT

 public:
  explicit TAudioChatReminderForm(QWidget* owner = nullptr);
  ~TAudioChatReminderForm() override;

  // Nothing for me or when the user has a notice open; else a new one, shown.
  static TAudioChatReminderForm* ShowReminder(TUser* user);
  // The newest open notice of the user, or null.
  static TAudioChatReminderForm* FindReminder(const TUser* user) {
    return FindFor<TAudioChatReminderForm>(user);
  }
  // The audio panel of the user's chat window, or null.
  static TIMAudioChatFrame* AudioPanelOf(TUser* user);

  void Translate() override;

  QLabel* imgAudioChatLogo = nullptr;

 protected:
  TBaseCallFrame* PanelOf(TUser* user) const override;
  const TClassInfo& InviteClass() const override;
  QString InviteText() const override;
  QString CannotAnswerText() const override;
  QImage Logo() const override;

 private:
  void OnClosed(TAudioImChatClosedMsg& msg);
  void OnChating(TAudioImChatingMsg& msg);
};

}  // namespace quarv
