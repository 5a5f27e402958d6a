#include "quarv/ChatReminderWindows.h"

#include "quarv/FileTransMsgs.h"
#include "quarv/FileTransReminderFrm.h"

namespace quarv {

TRequestStatus TChatReminderWindows::AudioStatus(QWidget*) const { return TRequestStatus::rseUnknown; }

TRequestStatus TChatReminderWindows::VideoStatus(QWidget*) const { return TRequestStatus::rseUnknown; }

bool TChatReminderWindows::CloseAudioChat(QWidget*) { return false; }

bool TChatReminderWindows::CloseVideoChat(QWidget*) { return false; }

void TChatReminderWindows::ShowInviteNotice(TInviteNoticeKind kind, TUser* user, const TQMsg& event) {
  if (kind != TInviteNoticeKind::File) return;
  if (const auto* offer = dynamic_cast<const TFileTransIMFileInviteMsg*>(&event))
    TFileTransReminderForm::ShowReminder(user, offer->FileName, offer->FileID);
}

void TChatReminderWindows::CloseInviteNotice(TInviteNoticeKind kind, TUser*, const QString& fileId) {
  if (kind == TInviteNoticeKind::File) TFileTransReminderForm::CloseFor(fileId);
}

}  // namespace quarv
