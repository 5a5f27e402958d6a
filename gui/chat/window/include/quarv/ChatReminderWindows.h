#pragma once

// TChatReminderWindows: what the reminder queue asks of the chat windows,
// answered by the chat area. The file kind opens and closes the file
// offer's toast; the audio kind reads and closes the window's audio panel
// and opens and closes the invitation's toast; the sharing kind opens and
// closes the remote-assistance toast. The video kind has no frame in the
// chat window yet, so its requests are unknown and its notices open
// nothing.
//
// GUI thread only.

#include "quarv/ReminderChatWindows.h"

namespace quarv {

class TChatReminderWindows : public IReminderChatWindows {
 public:
  TRequestStatus AudioStatus(QWidget* chatForm) const override;
  TRequestStatus VideoStatus(QWidget* chatForm) const override;
  bool CloseAudioChat(QWidget* chatForm) override;
  bool CloseVideoChat(QWidget* chatForm) override;
  void ShowInviteNotice(TInviteNoticeKind kind, TUser* user, const TQMsg& event) override;
  void CloseInviteNotice(TInviteNoticeKind kind, TUser* user, const QString& fileId) override;
};

}  // namespace quarv
