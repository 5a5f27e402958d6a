/*
 * Reports on and closes calls in a chat form, and shows or withdraws invitation notices. A call is
 * found by searching the form's child widgets for its panel type, so the widget tree itself
 * records which calls exist. Notices are routed by kind to the reminder forms, which are later
 * found again by user, or by file id for file offers.
 */
#include "quarv/ChatReminderWindows.h"

#include <QWidget>

#include "quarv/AppShareMsgs.h"
#include "quarv/AppShareReminderFrm.h"
#include "quarv/AudioChatReminderFrm.h"
#include "quarv/FileTransMsgs.h"
#include "quarv/FileTransReminderFrm.h"
#include "quarv/IMAudioChatFram.h"
#include "quarv/IMVideoChatFram.h"
#include "quarv/VideoChatReminderFrm.h"

namespace quarv {

namespace {

// The search is recursive, so a panel nested inside other containers is still found.
template <class T>
T* CallPanelIn(QWidget* chatForm) {
  return chatForm != nullptr ? chatForm->findChild<T*>() : nullptr;
}

template <class T>
TRequestStatus CallStatusIn(QWidget* chatForm) {
  // A null form or absent panel also yields rseUnknown.
  const T* panel = CallPanelIn<T>(chatForm);
  return panel != nullptr ? panel->ChatStatus() : TRequestStatus::rseUnknown;
}

template <class T>
bool CloseCallIn(QWidget* chatForm) {
  // True means a panel was found and told to close, not that it has already gone.
  T* panel = CallPanelIn<T>(chatForm);
  if (panel == nullptr) return false;
  panel->CloseForConflict();
  return true;
}

}  // namespace

TRequestStatus TChatReminderWindows::AudioStatus(QWidget* chatForm) const {
  return CallStatusIn<TIMAudioChatFrame>(chatForm);
}

TRequestStatus TChatReminderWindows::VideoStatus(QWidget* chatForm) const {
  return CallStatusIn<TIMVideoChatFrame>(chatForm);
}

bool TChatReminderWindows::CloseAudioChat(QWidget* chatForm) {
  return CloseCallIn<TIMAudioChatFrame>(chatForm);
}

bool TChatReminderWindows::CloseVideoChat(QWidget* chatForm) {
  return CloseCallIn<TIMVideoChatFrame>(chatForm);
}

void TChatReminderWindows::ShowInviteNotice(TInviteNoticeKind kind, TUser* user, const TQMsg& event) {
  if (kind == TInviteNoticeKind::Audio) {
    TAudioChatReminderForm::ShowReminder(user);
    return;
  }
  if (kind == TInviteNoticeKind::Video) {
    TVideoChatReminderForm::ShowReminder(user);
    return;
  }
  if (kind == TInviteNoticeKind::AppShare) {
    // The pointer cast gives null for an event of another type, so a mismatched kind shows nothing
    // instead of throwing.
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
  if (kind == TInviteNoticeKind::Video) {
    if (TVideoChatReminderForm* toast = TVideoChatReminderForm::FindReminder(user)) toast->CloseSoon();
    return;
  }
  if (kind == TInviteNoticeKind::AppShare) {
    if (TAppShareReminderForm* toast = TAppShareReminderForm::FindFor(user)) toast->CloseSoon();
    return;
  }
  // Here fileId picks the notice and user is ignored; the other kinds do the reverse.
  if (kind == TInviteNoticeKind::File) TFileTransReminderForm::CloseFor(fileId);
}

}  // namespace quarv
