#include "quarv/ChatReminderWindows.h"

#include <QWidget>

#include "quarv/AppShareMsgs.h"
#include "quarv/AppShareReminderFrm.h"
#include "quarv/AudioChatReminderFrm.h"
#include "quarv/FileTransMsgs.h"
#include "quarv/FileTransReminderFrm.h"
#include "quarv/IMAudioChatFram.h"

namespace quarv {

namespace {

TIMAudioChatFrame* AudioPanelIn(QWidget* chatForm) {
  return chatForm != nullptr ? chatForm->findChild<TIMAudioChatFrame*>() : nullptr;
}

}  // namespace

TRequestStatus TChatReminderWindows::AudioStatus(QWidget* chatForm) const {
  const TIMAudioChatFrame* panel = AudioPanelIn(chatForm);
  return panel != nullptr ? panel->ChatStatus() : TRequestStatus::rseUnknown;
}

TRequestStatus TChatReminderWindows::VideoStatus(QWidget*) const { return TRequestStatus::rseUnknown; }

bool TChatReminderWindows::CloseAudioChat(QWidget* chatForm) {
  TIMAudioChatFrame* panel = AudioPanelIn(chatForm);
  if (panel == nullptr) return false;
  panel->CloseForConflict();
  return true;
}

bool TChatReminderWindows::CloseVideoChat(QWidget*) { return false; }

void TChatReminderWindows::ShowInviteNotice(TInviteNoticeKind kind, TUser* user, const TQMsg& event) {
  if (kind == TInviteNoticeKind::Audio) {
    TAudioChatReminderForm::ShowReminder(user);
    return;
  }
  if (kind == TInviteNoticeKind::AppShare) {
    if (const auto* invite = dynamic_cast<const TAppShareImChatInviteMsg*>(&event))
      TAppShareReminderForm::ShowFor(user, invite->SessionID, invite->HostUserID);
    return;
  }
  if (kind != TInviteNoticeKind::File) return;
  if (const auto* offer = dynamic_cast<const TFileTransIMFileInviteMsg*>(&event))
    TFileTransReminderForm::ShowReminder(user, offer->FileName, offer->FileID);
}

void TChatReminderWindows::CloseInviteNotice(TInviteNoticeKind kind, TUser* user, const QString& fileId) {
  if (kind == TInviteNoticeKind::Audio) {
    if (TAudioChatReminderForm* toast = TAudioChatReminderForm::FindReminder(user)) toast->CloseSoon();
    return;
  }
  if (kind == TInviteNoticeKind::AppShare) {
    if (TAppShareReminderForm* toast = TAppShareReminderForm::FindFor(user)) toast->CloseSoon();
    return;
  }
  if (kind == TInviteNoticeKind::File) TFileTransReminderForm::CloseFor(fileId);
}

}  // namespace quarv
