#pragma once

// The GUI's single queue of things the user has not looked at yet: unread
// chat messages, unanswered invitations, friend requests, crowd and
// discussion system messages, received SMS. It listens on the GUI bus
// before any window, decides per event whether to drop it, hand it on, show
// a notice or queue a reminder, and makes the tray icon and the sources'
// avatars flash while anything is queued.
//
// Order on the bus: the application object's listeners run first, then the
// manager's (subscribed once, at the first login), then the per-user
// database's, then the main window's and the chat windows'. A message the
// manager drops is marked Handled, so it is neither stored nor shown.
//
// Invariants: entries keep their arrival order; a private-chat reminder,
// and a user's friend or SMS reminder, exists at most once per source and
// class (a new one replaces the old); crowd and discussion system messages
// accumulate, one entry each. Every entry owns its copy of the event.
// A pop never runs inside another pop; its flag is cleared on every path.
//
// GUI thread only.

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

#include "quarv/IReminderManager.h"
#include "quarv/MsgReminderList.h"
#include "quarv/ReminderChatWindows.h"
#include "quarv/UIType.h"

namespace quarv {

class TAudioImChatClosedMsg;
class TAudioImChatInviteMsg;
class TAppShareImChatInviteMsg;
class TChatRecvBinaryMessageMsg;
class TChatRecvTextMessageMsg;
class TClassInfo;
class TConfNotifyMsg;
class TEmailMailsReportMsg;
class TFileTransGroupFileAddedMsg;
class TGroupAddedMsg;
class TGroupApplyAcceptedMsg;
class TGroupApplyJoinMsg;
class TGroupApplyRefusedMsg;
class TGroupCreateResultMsg;
class TGroupDestroyedMsg;
class TGroupJoinFailureMsg;
class TGroupMeBeKickedMsg;
class TGroupUserAddedMsg;
class TGroupUserDeletedMsg;
class TGroupUserInviteAcceptedMsg;
class TGroupUserInviteMsg;
class TGroupUserInviteRefusedMsg;
class TImSysNoticeReportMsg;
class TSmsRecvTextMsg;
class TDrawObject;
class TFileTransIMFileInviteMsg;
class TGuiTimer;
class TImUserDestroyedMsg;
class TMsgReminder;
class TQMsg;
class TRttiObject;
class TUIQueryReminderCmd;
class TUser;
class TVideoImChatClosedMsg;
class TVideoImChatInviteMsg;

class TMsgReminderMgr : public QObject, public IReminderManager {
  Q_OBJECT

 public:
  // The flash period: the tray icon and the avatars alternate this often.
  static constexpr int kFlashIntervalMs = 500;

  TMsgReminderMgr();
  ~TMsgReminderMgr() override;

  // Subscribes the bus listeners once.
  void EnsureSubscribed() override;
  bool Subscribed() const { return m_subscribed; }

  // Queues a reminder of the source with a copy of the event.
  void PushReminder(TRttiObject* source, const TClassInfo& kind, const TQMsg& event);
  // Hands out the first reminder of the source and class (notify: the
  // listeners of the class open themselves on it).
  void PopReminder(TRttiObject* source, const TClassInfo& kind, bool notify) override;
  // Every reminder of the source whose event is of the event class (gtNone:
  // any group invitation, else only invitations of that group type).
  void RemoveReminders(TRttiObject* source, const TClassInfo& eventClass, TGroupType groupType = gtNone);
  void RemoveFileReminders(TRttiObject* user, const QString& fileId);
  // Every reminder of the source (of that class when given).
  void RemoveAllOf(TRttiObject* source, const TClassInfo* kind = nullptr);
  bool HasReminder(TRttiObject* source, const TClassInfo* kind = nullptr) const;
  TMsgReminder* FirstReminder() const override;
  TMsgReminder* FirstReminderOf(TRttiObject* source) const;

  // The pending entries, in arrival order (popped ones are gone after their pop).
  const TMsgReminderList& Reminders() const { return m_list; }
  bool Flashing() const;
  // Drops every entry without notifications (logout, tests).
  void Clear();

  // The text a popped crowd or discussion reminder shows for its event;
  // empty when it shows none.
  static QString GroupSysMsgText(const TQMsg& event, const TRttiObject* source);

 private:
  void Subscribe();
  void OnVideoInvite(TVideoImChatInviteMsg& msg);
  void OnAudioInvite(TAudioImChatInviteMsg& msg);
  void OnAppShareInvite(TAppShareImChatInviteMsg& msg);
  void OnFileInvite(TFileTransIMFileInviteMsg& msg);
  void OnRecvText(TChatRecvTextMessageMsg& msg);
  void OnRecvBinary(TChatRecvBinaryMessageMsg& msg);
  void OnUserDestroyed(TImUserDestroyedMsg& msg);
  void OnVideoClosed(TVideoImChatClosedMsg& msg);
  void OnAudioClosed(TAudioImChatClosedMsg& msg);
  void OnQueryReminder(TUIQueryReminderCmd& cmd);

  // Friend, crowd, discussion and service notices (MsgReminderNotices.cpp).
  void OnGroupCreateResult(TGroupCreateResultMsg& msg);
  void OnGroupAdded(TGroupAddedMsg& msg);
  void OnGroupMeBeKicked(TGroupMeBeKickedMsg& msg);
  void OnGroupUserInvite(TGroupUserInviteMsg& msg);
  void OnGroupUserInviteAccepted(TGroupUserInviteAcceptedMsg& msg);
  void OnGroupUserInviteRefused(TGroupUserInviteRefusedMsg& msg);
  void OnGroupUserAdded(TGroupUserAddedMsg& msg);
  void OnGroupUserDeleted(TGroupUserDeletedMsg& msg);
  void OnGroupDestroyed(TGroupDestroyedMsg& msg);
  void OnGroupJoinFailure(TGroupJoinFailureMsg& msg);
  void OnGroupApplyJoin(TGroupApplyJoinMsg& msg);
  void OnGroupApplyAccepted(TGroupApplyAcceptedMsg& msg);
  void OnGroupApplyRefused(TGroupApplyRefusedMsg& msg);
  void OnGroupFileAdded(TFileTransGroupFileAddedMsg& msg);
  void OnConfNotify(TConfNotifyMsg& msg);
  void OnSmsRecvText(TSmsRecvTextMsg& msg);
  void OnSysNoticeReport(TImSysNoticeReportMsg& msg);
  void OnEmailMailsReport(TEmailMailsReportMsg& msg);

  void OnFriendRequest(TGroupUserInviteMsg& msg);
  void OnCrowdInvite(TGroupUserInviteMsg& msg);
  void OnConfInvite(TGroupUserInviteMsg& msg);
  // The friend events' end: the user's visible add-friend window is
  // flashed, else a friend reminder is queued.
  void FlashAddFriendOrQueue(TUser* user, const TQMsg& event);
  // Queues a crowd or discussion reminder and plays the system-message sound.
  void PushGroupReminder(TRttiObject* source, const TClassInfo& kind, const TQMsg& event);
  // What a popped crowd or discussion reminder shows: its text, or the
  // crowd answer dialog for an invitation or application.
  void ShowGroupSysMsg(const TQMsg& event, TRttiObject* source);

  // The shared steps of the four invitations.
  void HandleInvite(TInviteNoticeKind kind, TQMsg& msg, int64_t fromUserId);
  // Crossed requests: true when the invitation was handled here.
  bool HandleCrossedRequest(TInviteNoticeKind kind, TQMsg& msg, TUser* user);
  void RefuseInvite(TInviteNoticeKind kind, const TQMsg& msg, TUser* user);
  // Where the conversation is visible: its window is flashed and the event
  // counts as seen.
  bool ConversationSeen(TRttiObject* source) const;
  void CloseInviteNoticeOf(const TQMsg& event, TRttiObject* source);
  void WithdrawInvite(int64_t fromUserId, const TClassInfo& inviteClass, TInviteNoticeKind notice);

  // Deletes the entries that match; how many went.
  template <class Pred>
  int DeleteWhere(Pred pred);
  void SendPoped();
  void UpdateTimer();
  void FlashTick();
  // Flash flags of sources that no entry names any more go back to rest.
  void ResetFlashOfGone(const std::vector<TRttiObject*>& sources);

  TMsgReminderList m_list;
  TGuiTimer* m_flashTimer = nullptr;
  bool m_stopFlash = false;
  bool m_popping = false;
  bool m_subscribed = false;
};

// The process's one manager, created on first use.
TMsgReminderMgr& MsgReminderMgr();

// Sets and reads the flash phase flag of a user, public group, crowd or
// discussion; false for anything else.
bool SourceFlashOn(const TRttiObject* source);
void SetSourceFlashOn(TRttiObject* source, bool on);

}  // namespace quarv
