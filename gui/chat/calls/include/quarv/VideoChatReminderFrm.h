#pragma once

// TVideoChatReminderForm: the corner notice of a video call the peer
// invites me to while his chat window is not in front ("invites you to a
// video call", the video logo); it answers through the video panel of his
// chat window (CallReminderFrm.h says how).
//
// GUI thread only.

#include "quarv/CallReminderFrm.h"

namespace quarv {

class TIMVideoChatFrame;
class TVideoImChatClosedMsg;
class TVideoImChatingMsg;

class TVideoChatReminderForm : public TCallReminderForm {
  Q_OBJECT

 public:
  explicit TVideoChatReminderForm(QWidget* owner = nullptr);
  ~TVideoChatReminderForm() override;

  // Nothing for me or when the user has a notice open; else a new one, shown.
  static TVideoChatReminderForm* ShowReminder(TUser* user);
  // The newest open notice of the user, or null.
  static TVideoChatReminderForm* FindReminder(const TUser* user) {
    return FindFor<TVideoChatReminderForm>(user);
  }
  // The video panel of the user's chat window, or null.
  static TIMVideoChatFrame* VideoPanelOf(TUser* user);

  void Translate() override;

  QLabel* imgVideoChatLogo = nullptr;

 protected:
  TBaseCallFrame* PanelOf(TUser* user) const override;
  const TClassInfo& InviteClass() const override;
  QString InviteText() const override;
  QString CannotAnswerText() const override;
  QImage Logo() const override;

 private:
  void OnClosed(TVideoImChatClosedMsg& msg);
  void OnChating(TVideoImChatingMsg& msg);
};

}  // namespace quarv
