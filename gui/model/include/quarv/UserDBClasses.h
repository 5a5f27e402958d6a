#pragma once

// One record class per kind of row of the user database, and one list class
// per record class. A record's published properties carry the names of its
// table's columns: a row is read generically by matching property names to
// result columns (NULLs and unmatched columns leave the property), so a new
// column needs only a property of the same name. The call history's record,
// TSipHistoryRecord, lives with the phone list box that shows it.
//
// Plain values; one thread at a time (the GUI thread in the program).

#include <QByteArray>
#include <QStringList>
#include <cstdint>

#include "quarv/AuthType.h"
#include "quarv/PalvoDBClasses.h"
#include "quarv/QuarvPersistent.h"
#include "quarv/SipHistoryRecord.h"

namespace quarv {

QUARV_ENUM(TAddFriendState, afsWait, afsAccepted, afsRefused)
QUARV_ENUM(TJoinCrowdState, jcsWait, jcsAccepted, jcsRefused)
QUARV_ENUM(TReadStateEnum, rseUnread, rseHasRead)

// Fills any object's published properties from the query's current row.
void LoadRecordFromQuery(TRttiObject& record, TSQLiteQuery& query);

class TBaseRecord : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  int64_t ID = 0;
  int64_t OwnerUserID = 0;

  virtual void LoadFromQuery(TSQLiteQuery& query) { LoadRecordFromQuery(*this, query); }
};

// An owning list of records of one class.
class TBaseRecordList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  // Clears the list, then one record per row from the first, in row order.
  void LoadFromQuery(TSQLiteQuery& query);
  // Clears the list; with an open connection runs the SQL with the given
  // values bound by name and loads the rows. A closed connection leaves the
  // list empty; an engine error raises ESQLiteException.
  void LoadFromSQL(TSQLiteConnection* connection, const QString& sql, const TDBParams* params = nullptr);
};

// A record list of one record class, with its typed GetItem.
template <class Record>
class TRecordList : public TBaseRecordList {
 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString&) const override { return New<Record>(); }
  Record* GetItem(int index) const { return static_cast<Record*>(TQuarvObjectList::GetItem(index)); }
};

// A chat message of a conversation's table. Content: the chat message XML,
// inflated from the stored zlib stream.
class THistoryRecord : public TBaseRecord {
  QUARV_RTTI_CLASS()

 public:
  int64_t FromUserID = 0;
  int64_t GroupID = 0;
  int64_t GroupType = 0;
  QString MsgID;
  int64_t SaveDate = 0;  // Unix time
  int64_t ToUserID = 0;
  int64_t TransState = 0;
  QByteArray Content;

  // Raises EZlibError for a corrupt stored content.
  void LoadFromQuery(TSQLiteQuery& query) override;
};

// The last message of a conversation; rows of the old layout (RecentType,
// RecentID, DstUserID, LastChatDate) are converted on reading.
class TRecentRecord : public TBaseRecord {
  QUARV_RTTI_CLASS()

 public:
  int64_t FromUserID = 0;
  int64_t GroupID = 0;
  int64_t GroupType = 0;
  QString MsgID;
  TReadStateEnum ReadState = rseUnread;
  int64_t RemoteUserID = 0;
  int64_t SaveDate = 0;  // Unix time
  int64_t ToUserID = 0;
  QByteArray Content;

  void LoadFromQuery(TSQLiteQuery& query) override;
};

// The phone numbers of an SMS record: one per line, read as their text
// joined with CR LF and trimmed.
class TPhoneNumbersRecord : public TBaseRecord {
  QUARV_RTTI_CLASS()

 public:
  QStringList Numbers;
  QString GetPhoneNumbers() const;
  void SetPhoneNumbers(const QString& text);
  void Assign(const TRttiObject* source) override;
};

class TSMSHistoryRecord : public TPhoneNumbersRecord {
  QUARV_RTTI_CLASS()

 public:
  int64_t Direction = 0;
  QString MsgContent;
  TDateTime MsgDate = 0;
  // One line per number: the number, "=" and its send result.
  QStringList SendResults;

  QString GetSendResult() const;
  void SetSendResult(const QString& text);
  // The content, an empty line, then the date "yyyy-MM-dd hh:mm:ss".
  QString GetDisplayText() const;
  // Every number, in order, has the result "1" and there are as many results as numbers.
  bool IsAllSent() const;
  void UpdateSendResult(const QString& text) { SetSendResult(text); }
  void LoadFromQuery(TSQLiteQuery& query) override;
  void Assign(const TRttiObject* source) override;

 private:
  mutable int m_allSent = -1;  // -1: to be computed on the next read
};

class TSMSDraftRecord : public TPhoneNumbersRecord {
  QUARV_RTTI_CLASS()

 public:
  QString MsgContent;
  TDateTime SaveDate = 0;
};

class TSMSRecentRecord : public TPhoneNumbersRecord {
  QUARV_RTTI_CLASS()

 public:
  int64_t HistoryID = 0;
};

class TSysNoticeRecord : public TBaseRecord {
  QUARV_RTTI_CLASS()

 public:
  int64_t IssueTime = 0;
  int64_t NoticeID = 0;
  QString NoticeTitle;
  int64_t NoticeType = 0;
  QString NoticeURL;
  TDateTime SaveDate = 0;
};

class TConfSipCallHistoryRecord : public TBaseRecord {
  QUARV_RTTI_CLASS()

 public:
  QString DisplayName;
  QString PhoneNumber;
  TDateTime SaveDate = 0;
  int64_t SipH323CallType = 0;
};

class TAddFriendHistoryRecord : public TBaseRecord {
  QUARV_RTTI_CLASS()

 public:
  TAddFriendState AddState = afsWait;
  QString ApplyReason;
  int64_t FromUserID = 0;
  TAuthTypeEnum OwnerAuthType = ateAllowAll;
  TReadStateEnum ReadState = rseUnread;
  QString RefuseReason;
  int64_t RemoteUserID = 0;
  QString RemoteUserNickname;
  int64_t SaveDate = 0;  // Unix time
  int64_t ToUserID = 0;
};

class TJoinCrowdHistoryRecord : public TBaseRecord {
  QUARV_RTTI_CLASS()

 public:
  QString ApplyReason;
  TAuthTypeEnum CrowdAuthType = ateAllowAll;
  int64_t CrowdID = 0;
  QString CrowdXml;
  int64_t FromUserID = 0;
  TJoinCrowdState JoinState = jcsWait;
  TReadStateEnum ReadState = rseUnread;
  QString RefuseReason;
  int64_t RemoteUserID = 0;
  QString RemoteUserNickname;
  int64_t SaveDate = 0;  // Unix time
  int64_t ToUserID = 0;
};

class TGroupFileTransRecord : public TBaseRecord {
  QUARV_RTTI_CLASS()

 public:
  int64_t FileBytes = 0;
  QString FileID;
  QString FileName;
  int64_t GroupID = 0;
  QString GroupName;
  int64_t GroupType = 0;
  int64_t SaveDate = 0;  // Unix time
  int64_t ToUserID = 0;
  QString ToUserNickName;
  int64_t TransState = 0;
};

// The lists. LoadAll bind my user id (the services object's MyUserId) as
// :OwnerUserID.
class THistoryRecordList : public TRecordList<THistoryRecord> {
  QUARV_RTTI_CLASS()
};

class TRecentRecordList : public TRecordList<TRecentRecord> {
  QUARV_RTTI_CLASS()

 public:
  void LoadAll(TSQLiteConnection* connection);
};

class TSipHistoryRecordList : public TRecordList<TSipHistoryRecord> {
  QUARV_RTTI_CLASS()

 public:
  void LoadAll(TSQLiteConnection* connection);
};

class TSMSHistoryRecordList : public TRecordList<TSMSHistoryRecord> {
  QUARV_RTTI_CLASS()

 public:
  void LoadByPhoneNumbers(TSQLiteConnection* connection, const QStringList& numbers);
};

class TSMSDraftRecordList : public TRecordList<TSMSDraftRecord> {
  QUARV_RTTI_CLASS()

 public:
  void LoadAll(TSQLiteConnection* connection);
};

class TSMSRecentRecordList : public TRecordList<TSMSRecentRecord> {
  QUARV_RTTI_CLASS()

 public:
  void LoadAll(TSQLiteConnection* connection);
};

class TSysNoticeRecordList : public TRecordList<TSysNoticeRecord> {
  QUARV_RTTI_CLASS()

 public:
  void LoadAll(TSQLiteConnection* connection);
};

class TConfSipCallHistoryRecordList : public TRecordList<TConfSipCallHistoryRecord> {
  QUARV_RTTI_CLASS()

 public:
  void LoadAll(TSQLiteConnection* connection);
};

class TAddFriendHistoryRecordList : public TRecordList<TAddFriendHistoryRecord> {
  QUARV_RTTI_CLASS()
};

class TJoinCrowdHistoryRecordList : public TRecordList<TJoinCrowdHistoryRecord> {
  QUARV_RTTI_CLASS()
};

class TGroupFileTransRecordList : public TRecordList<TGroupFileTransRecord> {
  QUARV_RTTI_CLASS()

 public:
  // Compared with regard to case; -1 when none.
  int IndexOfFileID(const QString& fileID) const;
  TGroupFileTransRecord* FindByFileID(const QString& fileID) const;
  // Any record with TransState -1.
  bool HasRunningTransfer() const;
};

}  // namespace quarv
