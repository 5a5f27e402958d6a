#pragma once

// What the reminder queue asks of the chat windows and of the invitation
// notices (audio, video, sharing, file), which belong to the chat-window
// area: the state of a chat window's audio and video requests, closing
// them, and showing or closing an invitation notice. That area registers an
// implementation in the services object (Provide<IReminderChatWindows>);
// without one no chat window has a pending request and no invitation
// notice opens (the invitation is still queued). Finding a chat window and
// its visibility go through the window openers registry.
//
// GUI thread only.

#include <QString>

class QWidget;

namespace quarv {

class TQMsg;
class TUser;

// A media frame's request state.
enum class TRequestStatus { rseUnknown, rseRequestSent, rseWaitForYesNo, rseWaitForChat, rseProcessing };

// The invitation notices.
enum class TInviteNoticeKind { Audio, Video, AppShare, File };

class IReminderChatWindows {
 public:
  virtual ~IReminderChatWindows() = default;
  virtual TRequestStatus AudioStatus(QWidget* chatForm) const = 0;
  virtual TRequestStatus VideoStatus(QWidget* chatForm) const = 0;
  // Closes the chat of the window's audio (video) frame; false when it has none.
  virtual bool CloseAudioChat(QWidget* chatForm) = 0;
  virtual bool CloseVideoChat(QWidget* chatForm) = 0;
  // The invitation's notice for the user (event: the invitation message).
  virtual void ShowInviteNotice(TInviteNoticeKind kind, TUser* user, const TQMsg& event) = 0;
  // Closes the user's notice of that kind (a file notice: the one of the file id).
  virtual void CloseInviteNotice(TInviteNoticeKind kind, TUser* user, const QString& fileId) = 0;
};

}  // namespace quarv
