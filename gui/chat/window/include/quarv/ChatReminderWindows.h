#pragma once

// TChatReminderWindows: what the reminder queue asks of the chat windows,
// answered by the chat area. The file kind opens and closes the file
// offer's toast; the audio and video kinds read and close the window's call
// panel of their kind and open and close the invitation's toast; the
// sharing kind opens and closes the remote-assistance toast.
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
