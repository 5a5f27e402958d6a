#pragma once

// The chat history: one table per conversation, made on first use as a copy
// of the template table "Histories" and named "Histories_<type>_<group>_<user>"
// (always quoted: group ids may be negative). A conversation is (GroupType,
// GroupID, RemoteUserID): a one-to-one chat is (gtNone, 0, the other user),
// a group chat (its type, its id, 0) of a friend group, crowd or
// discussion; conference chat (gtConf) is never stored.
//
// MsgContent is the chat message's XML (TChatData written with its
// declaration) as one zlib stream at level 9.
//
// Inserts and transfer-state updates go to the idle-time queue (PalvoIdle)
// and run later, in the order queued; creating the conversation's table runs
// at once. The known table names are cached per connection and kept up to
// date by EnsureTable.
//
// GUI thread only.

#include <QSet>

#include "quarv/BaseUserTable.h"
#include "quarv/UIType.h"

namespace quarv {

class TChatData;
class THistoryRecordList;

class THistoriesTable : public TBaseUserTable {
 public:
  using TBaseUserTable::TBaseUserTable;

  // Whether the conversation may be stored: a known group type (0, 2, 3, 5),
  // a group chat with a group id and no remote user, a one-to-one chat with
  // a remote user and no group id.
  static bool IsValidConversation(TGroupType groupType, int64_t remoteUserID, int64_t groupID);
  // The conversation's table name; an assertion failure for an invalid one.
  static QString GetTableName(TGroupType groupType, int64_t remoteUserID, int64_t groupID);
  // The chat data as stored: its XML document, zlib-compressed.
  static QByteArray CompressChatData(const TChatData& chatData);
  // Reads a stored (inflated) content into chat data: Local when I sent it,
  // Remote otherwise. False when the content is no chat message.
  static bool LoadChatData(const QByteArray& content, int64_t fromUserID, TChatData& chatData);

  // Creates the conversation's table when it is missing and copies the
  // conversation's rows of the old layout into it.
  void EnsureTable(TGroupType groupType, int64_t remoteUserID, int64_t groupID);

  // Queued to idle time.
  void Insert(TGroupType groupType, const TChatData& chatData, int64_t saveDate, int64_t transState,
              int64_t toUserID, int64_t fromUserID, int64_t remoteUserID, int64_t groupID);
  void UpdateTransState(TGroupType groupType, const QString& msgID, int64_t transState, int64_t remoteUserID,
                        int64_t groupID);

  void DeleteMessage(TGroupType groupType, const QString& msgID, int64_t remoteUserID, int64_t groupID);
  // beforeDate: a local date-time; exactly -1 deletes the whole conversation,
  // any other value the messages saved before it.
  void DeleteConversation(TGroupType groupType, TDateTime beforeDate, int64_t remoteUserID, int64_t groupID);
  int GetCount(TGroupType groupType, int64_t remoteUserID, int64_t groupID);
  // Drops the cached table names (the connection now holds another file).
  void ForgetTableNames() {
    m_namesLoaded = false;
    m_tableNames.clear();
  }
  // Page pageIndex (from 0) of pageSize rows in row order, oldest first.
  void LoadPage(TGroupType groupType, int pageIndex, THistoryRecordList& list, int pageSize,
                int64_t remoteUserID, int64_t groupID);
  // The newest count rows, newest first.
  void LoadLatest(TGroupType groupType, int count, THistoryRecordList& list, int64_t remoteUserID,
                  int64_t groupID);

 private:
  void LoadTableNames();
  void MigrateOldMessages(const QString& table, TGroupType groupType, int64_t remoteUserID, int64_t groupID);
  // The quoted table name, the table made when missing.
  QString Table(TGroupType groupType, int64_t remoteUserID, int64_t groupID);

  bool m_namesLoaded = false;
  QSet<QString> m_tableNames;  // lower case
};

}  // namespace quarv
