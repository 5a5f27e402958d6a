#pragma once

// The logged-in user's local database: chat histories (one table per
// conversation), recent conversations, chat pictures and voice messages,
// calls, friend and crowd requests, group and contact settings, SMS, phone
// calls, notices and group file transfers. One SQLite file per user
// ("UserDB.db9" in the user's folder); a guest's database is the engine's
// private temporary one (empty file name) and leaves no file.
//
// TUserDB owns the connection and one table object per table, and records
// what arrives on the GUI bus: received chat messages with their pictures
// and voice items, binaries and send results, one-to-one calls, friend and
// crowd requests and their answers, group file receive results. It checks
// what the network reports before it touches a table: a conversation the
// history cannot name, a payload that is no chat message, a sender of id 0
// are dropped with a warning; an engine error is logged and never stops the
// delivery of a message to the subscribers after it. A received message
// from a user the registry does not know yet is stored: the user is created
// and asked for.
//
// History inserts wait in the idle-time queue (PalvoIdle), which also
// flushes them once the oldest is 200 ms old or 100 wait, busy loop or
// not; Flush runs them at once, and destruction flushes before the
// connection closes, so a received message is never lost when the program
// ends and a killed program loses at most the last of those moments.
//
// GUI thread only.

#include <QObject>
#include <QString>
#include <memory>

#include "quarv/AddFriendHistoriesTable.h"
#include "quarv/ChatAudiosTable.h"
#include "quarv/ChatGraphicsTable.h"
#include "quarv/ChatMediasTable.h"
#include "quarv/ConfSipCallHistoriesTable.h"
#include "quarv/CrowdsTable.h"
#include "quarv/DiscussionsTable.h"
#include "quarv/GroupFileTransTable.h"
#include "quarv/HistoriesTable.h"
#include "quarv/JoinCrowdHisitoriesTable.h"
#include "quarv/ModelContext.h"
#include "quarv/PalvoDBClasses.h"
#include "quarv/RecentsTable.h"
#include "quarv/SMSDraftsTable.h"
#include "quarv/SMSHistoriesTable.h"
#include "quarv/SMSRecentsTable.h"
#include "quarv/SipHistoriesTable.h"
#include "quarv/SysNoticesTable.h"
#include "quarv/UIType.h"
#include "quarv/UsersTable.h"

namespace quarv {

class TGroupFileTransRecordList;
class TAudioImChatInviteMsg;
class TChatRecvBinaryMessageMsg;
class TChatRecvTextMessageMsg;
class TChatSendBinaryMessageResultMsg;
class TChatSendTextMessageResultMsg;
class TGroupApplyJoinMsg;
class TGroupBaseInfoReportMsg;
class TGroupJoinFailureMsg;
class TGroupUserAddedMsg;
class TGroupUserInviteMsg;
class TUIIMFileRecvResultMsg;
class TVideoImChatInviteMsg;
class TUserDBGroupSettings;

class TUserDB : public QObject {
  Q_OBJECT

 public:
  // Opens the file (empty: the guest's temporary database). A database that
  // cannot be opened leaves every operation doing nothing.
  explicit TUserDB(const QString& fileName);
  // Unsubscribes, flushes the idle queue, detaches it and closes.
  ~TUserDB() override;

  TDBConnection& Connection() { return *m_connection; }
  bool Connected() const { return m_connection->Connected(); }
  const QString& FileName() const { return m_fileName; }
  // Runs every queued history statement now, in one transaction.
  void Flush();
  // Puts a complete database file (an imported history) in place of this
  // one: flushes, closes, renames newFile over the file and opens it again.
  // False with the reason, and the old database open again, when the
  // rename fails; a guest's temporary database cannot be replaced.
  bool ReplaceFile(const QString& newFile, QString* error = nullptr);

  // The group file transfers the application loaded at login (not owned;
  // null: receive results change nothing).
  void SetGroupFileTransRecords(TGroupFileTransRecordList* records) { m_groupFileTransRecords = records; }
  // The crowd and discussion settings store on the Crowds and Discussions tables.
  TGroupSettingsStore& GroupSettings();

  TSMSDraftsTable& SMSDraftsTable() { return *m_smsDrafts; }
  TSipHistoriesTable& SipHistoriesTable() { return *m_sipHistories; }
  TCrowdsTable& CrowdsTable() { return *m_crowds; }
  TDiscussionsTable& DiscussionsTable() { return *m_discussions; }
  THistoriesTable& HistoriesTable() { return *m_histories; }
  TRecentsTable& RecentsTable() { return *m_recents; }
  TUsersTable& UsersTable() { return *m_users; }
  TSMSRecentsTable& SMSRecentsTable() { return *m_smsRecents; }
  TSMSHistoriesTable& SMSHistoriesTable() { return *m_smsHistories; }
  TSysNoticesTable& SysNoticesTable() { return *m_sysNotices; }
  TConfSipCallHistoriesTable& ConfSipCallHistoriesTable() { return *m_confSipCallHistories; }
  TAddFriendHistoriesTable& AddFriendHistoriesTable() { return *m_addFriendHistories; }
  TJoinCrowdHisitoriesTable& JoinCrowdHistoriesTable() { return *m_joinCrowdHistories; }
  TChatGraphicsTable& ChatGraphicsTable() { return *m_chatGraphics; }
  TChatAudiosTable& ChatAudiosTable() { return *m_chatAudios; }
  TChatMediasTable& ChatMediasTable() { return *m_chatMedias; }
  TGroupFileTransTable& GroupFileTransTable() { return *m_groupFileTrans; }

 private:
  void SubscribeBusMsgs();
  // Subscribes a handler whose engine errors are logged, not raised.
  template <class T, class F>
  void Listen(F handler);
  void Ignore(const TClassInfo& msgClass);

  void OnGroupGone(TGroupType groupType, int64_t groupID);
  void OnGroupUserInvite(TGroupUserInviteMsg& msg);
  void OnGroupUserInviteAnswered(TGroupType groupType, int64_t groupID, int64_t userID, bool accepted,
                                 const QString& reason);
  void OnGroupUserAdded(TGroupUserAddedMsg& msg);
  void OnGroupApplyJoin(TGroupApplyJoinMsg& msg);
  void OnGroupApplyAnswered(TGroupType groupType, const QString& groupXml, bool accepted,
                            const QString& reason);
  void OnGroupBaseInfoReport(TGroupBaseInfoReportMsg& msg);
  void OnGroupJoinFailure(TGroupJoinFailureMsg& msg);
  void OnChatRecvTextMessage(TChatRecvTextMessageMsg& msg);
  void OnChatRecvBinaryMessage(TChatRecvBinaryMessageMsg& msg);
  void OnChatSendBinaryMessageResult(TChatSendBinaryMessageResultMsg& msg);
  void OnChatSendTextMessageResult(TChatSendTextMessageResultMsg& msg);
  void OnVideoImChatInvite(TVideoImChatInviteMsg& msg);
  void OnAudioImChatInvite(TAudioImChatInviteMsg& msg);
  void OnUIIMFileRecvResult(TUIIMFileRecvResultMsg& msg);
  void SetBinaryTransState(int binaryType, const QString& binaryID, int64_t transState);
  void Warn(const QString& method, const QString& text) const;

  QString m_fileName;
  // The connection outlives the tables made on it.
  std::unique_ptr<TDBConnection> m_connection;
  std::unique_ptr<TSMSDraftsTable> m_smsDrafts;
  std::unique_ptr<TSipHistoriesTable> m_sipHistories;
  std::unique_ptr<TCrowdsTable> m_crowds;
  std::unique_ptr<TDiscussionsTable> m_discussions;
  std::unique_ptr<THistoriesTable> m_histories;
  std::unique_ptr<TRecentsTable> m_recents;
  std::unique_ptr<TUsersTable> m_users;
  std::unique_ptr<TSMSRecentsTable> m_smsRecents;
  std::unique_ptr<TSMSHistoriesTable> m_smsHistories;
  std::unique_ptr<TSysNoticesTable> m_sysNotices;
  std::unique_ptr<TConfSipCallHistoriesTable> m_confSipCallHistories;
  std::unique_ptr<TAddFriendHistoriesTable> m_addFriendHistories;
  std::unique_ptr<TJoinCrowdHisitoriesTable> m_joinCrowdHistories;
  std::unique_ptr<TChatGraphicsTable> m_chatGraphics;
  std::unique_ptr<TChatAudiosTable> m_chatAudios;
  std::unique_ptr<TChatMediasTable> m_chatMedias;
  std::unique_ptr<TGroupFileTransTable> m_groupFileTrans;
  std::unique_ptr<TUserDBGroupSettings> m_groupSettings;
  TGroupFileTransRecordList* m_groupFileTransRecords = nullptr;
};

}  // namespace quarv
