/*
 * Keeps chat history with one table per conversation, named after its group type, group ID and
 * remote user ID. The methods that read or write rows go through Table, which creates a missing
 * table from the Histories template and brings over old messages before handing back the quoted
 * name. The names of existing tables are cached in lower case, so the database is asked for them
 * only once. New messages and state changes are handed to PalvoIdle(), while deletions and reads
 * run directly.
 */
#include "quarv/HistoriesTable.h"

#include <QBuffer>

#include "quarv/ChatData.h"
#include "quarv/PalvoIdle.h"
#include "quarv/QuarvSysfn.h"
#include "quarv/UserDBClasses.h"
#include "quarv/UserDBUpdater.h"

namespace quarv {

namespace {

const QString kTemplateTable = QStringLiteral("Histories");

// The conversation's values as the statements bind them.
TDBParams ConversationParams(TGroupType groupType, int64_t remoteUserID, int64_t groupID) {
  TDBParams params;
  params.ParamByName(QStringLiteral("OwnerUserID"))->SetAsInt64(TBaseUserTable::MyUserID());
  params.ParamByName(QStringLiteral("GroupType"))->SetAsInt64(groupType);
  params.ParamByName(QStringLiteral("GroupID"))->SetAsInt64(groupID);
  params.ParamByName(QStringLiteral("RemoteUserID"))->SetAsInt64(remoteUserID);
  return params;
}

// Begins with a space because it is appended straight after a table name. Its parameter names have
// to agree with ConversationParams and with the list bound in GetCount.
const char kConversationWhere[] =
    " where (OwnerUserID = :OwnerUserID) and (GroupType = :GroupType) and (GroupID = :GroupID) and "
    "(RemoteUserID = :RemoteUserID)";

}  // namespace

// A conversation has exactly one partner: a single user with group 0, or a group with user 0.
// Other combinations and unknown types are refused, so they never get a table.
bool THistoriesTable::IsValidConversation(TGroupType groupType, int64_t remoteUserID, int64_t groupID) {
  switch (groupType) {
    case gtNone:
      return groupID == 0 && remoteUserID != 0;
    case gtFriendGroup:
    case gtCrowd:
    case gtDiscussion:
      return groupID != 0 && remoteUserID == 0;
    default:
      return false;
  }
}

// The group comes before the user in the name, the reverse of the parameter order. A type with
// value 2 and group 77 gives Histories_2_77_0. Changing the format would cut conversations off
// from their existing tables.
QString THistoriesTable::GetTableName(TGroupType groupType, int64_t remoteUserID, int64_t groupID) {
  QuarvAssert(IsValidConversation(groupType, remoteUserID, groupID),
              QStringLiteral("THistoriesTable.GetTableName: no conversation (%1, %2, %3)")
                  .arg(groupType)
                  .arg(groupID)
                  .arg(remoteUserID));
  return QStringLiteral("Histories_%1_%2_%3").arg(groupType).arg(groupID).arg(remoteUserID);
}

// The XML is compressed before it is stored, so MsgContent is binary and not readable text.
QByteArray THistoriesTable::CompressChatData(const TChatData& chatData) {
  QBuffer xml;
  xml.open(QIODevice::WriteOnly);
  chatData.SaveToXmlStream(xml);
  return TQuarvSysfn::CompressBytes(xml.data());
}

bool THistoriesTable::LoadChatData(const QByteArray& content, int64_t fromUserID, TChatData& chatData) {
  // Only what I sent may carry local-action links.
  const bool ok = chatData.LoadFromReceived(content);
  // The test for 0 keeps a message without a sender from passing as mine when my own ID is 0 as
  // well.
  if (fromUserID != 0 && fromUserID == MyUserID()) chatData.SetOrigin(TChatOrigin::Local);
  return ok;
}

void THistoriesTable::LoadTableNames() {
  QStringList names;
  TUserDBUpdater::GetTableNames(*Connection(), names);
  m_tableNames.clear();
  // SQLite ignores the case of ASCII letters in table names, so the cache holds them in lower case
  // and each lookup has to lower its name too.
  for (const QString& name : names) m_tableNames.insert(name.toLower());
  m_namesLoaded = true;
}

// Does its work once per conversation: after that the cached name ends the call early. A table
// found in the database counts as ready, so old messages are brought over only when the table is
// created here.
void THistoriesTable::EnsureTable(TGroupType groupType, int64_t remoteUserID, int64_t groupID) {
  if (!Connected()) return;
  const QString name = GetTableName(groupType, remoteUserID, groupID);
  if (!m_namesLoaded) LoadTableNames();
  if (m_tableNames.contains(name.toLower())) return;
  // The template must exist, because the new table takes its layout from it.
  QuarvAssert(m_tableNames.contains(kTemplateTable.toLower()),
              QStringLiteral("THistoriesTable.EnsureTable: the database has no table Histories"));
  TUserDBUpdater::CreateTableLike(*Connection(), kTemplateTable, name);
  m_tableNames.insert(name.toLower());
  MigrateOldMessages(name, groupType, remoteUserID, groupID);
}

void THistoriesTable::MigrateOldMessages(const QString& table, TGroupType groupType, int64_t remoteUserID,
                                         int64_t groupID) {
  {
    // The inner block ends the probe query before the statements below write to the database.
    auto probe =
        OpenQuery(QStringLiteral("select * from %1 limit 1 offset 0").arg(QuoteSQLiteName(kTemplateTable)));
    // There is something to bring over only if the template has a row and still has the old
    // DstGroupID and DstUserID columns.
    if (probe->GetEof() || !probe->FindField(QStringLiteral("DstGroupID")) ||
        !probe->FindField(QStringLiteral("DstUserID"))) {
      return;
    }
  }
  const QString quoted = QuoteSQLiteName(table);
  // Copies by column position, so the new table needs the same columns in the same order as the
  // template. Messages with a single user are looked up with group 0, group messages with user 0.
  // The originals stay in Histories.
  Run(QStringLiteral(
          "insert into %1 select * from %2 where DstGroupID = :DstGroupID and DstUserID = :DstUserID")
          .arg(quoted, QuoteSQLiteName(kTemplateTable)),
      {{"DstGroupID", groupType == gtNone ? int64_t{0} : groupID},
       {"DstUserID", groupType == gtNone ? remoteUserID : int64_t{0}}});
  // Needs no condition, since the table was only just created and holds nothing but the copied
  // rows. The old text date becomes Unix seconds, for example 1970-01-02 00:00:00 becomes 86400.
  Run(QStringLiteral(
          "update %1 set GroupType = :GroupType, GroupID = :GroupID, RemoteUserID = :RemoteUserID, "
          "SaveDate = strftime('%s', MsgDate)")
          .arg(quoted),
      {{"GroupType", groupType}, {"GroupID", groupID}, {"RemoteUserID", remoteUserID}});
}

// Even a read creates the table if it is missing, so the caller's select always has something to
// run on. Callers test the connection first, because EnsureTable does nothing without one.
QString THistoriesTable::Table(TGroupType groupType, int64_t remoteUserID, int64_t groupID) {
  EnsureTable(groupType, remoteUserID, groupID);
  return QuoteSQLiteName(GetTableName(groupType, remoteUserID, groupID));
}

void THistoriesTable::Insert(TGroupType groupType, const TChatData& chatData, int64_t saveDate,
                             int64_t transState, int64_t toUserID, int64_t fromUserID, int64_t remoteUserID,
                             int64_t groupID) {
  if (!Connected()) return;
  const QString table = Table(groupType, remoteUserID, groupID);
  // The table is made ready before the statement is handed over, and the message is compressed
  // here, so the stored content is that of this moment even if chatData changes later.
  PalvoIdle().AddQuery(NewQuery(
      QStringLiteral(
          "insert into %1 (OwnerUserID, GroupType, GroupID, RemoteUserID, FromUserID, ToUserID, MsgID, "
          "MsgContent, SaveDate, TransState) values(:OwnerUserID, :GroupType, :GroupID, :RemoteUserID, "
          ":FromUserID, :ToUserID, :MsgID, :MsgContent, :SaveDate, :TransState)")
          .arg(table),
      {{"OwnerUserID", MyUserID()},
       {"GroupType", groupType},
       {"GroupID", groupID},
       {"RemoteUserID", remoteUserID},
       {"FromUserID", fromUserID},
       {"ToUserID", toUserID},
       {"MsgID", chatData.MessageID},
       {"MsgContent", CompressChatData(chatData)},
       {"SaveDate", saveDate},
       {"TransState", transState}}));
}

// Takes the same route as Insert, since the row to change may come from an insert handed over just
// before; running the update directly could find no row yet.
void THistoriesTable::UpdateTransState(TGroupType groupType, const QString& msgID, int64_t transState,
                                       int64_t remoteUserID, int64_t groupID) {
  if (!Connected()) return;
  const QString table = Table(groupType, remoteUserID, groupID);
  PalvoIdle().AddQuery(
      NewQuery(QStringLiteral("update %1 set TransState = :TransState where MsgID = :MsgID").arg(table),
               {{"TransState", transState}, {"MsgID", msgID}}));
}

void THistoriesTable::DeleteMessage(TGroupType groupType, const QString& msgID, int64_t remoteUserID,
                                    int64_t groupID) {
  if (!Connected()) return;
  const QString table = Table(groupType, remoteUserID, groupID);
  Run(QStringLiteral(
          "delete from %1 where OwnerUserID = :OwnerUserID and GroupType = :GroupType and GroupID = "
          ":GroupID and RemoteUserID = :RemoteUserID and MsgID = :MsgID")
          .arg(table),
      {{"OwnerUserID", MyUserID()},
       {"GroupType", groupType},
       {"GroupID", groupID},
       {"RemoteUserID", remoteUserID},
       {"MsgID", msgID}});
}

// Removes rows only; the conversation's table stays and can be filled again.
void THistoriesTable::DeleteConversation(TGroupType groupType, TDateTime beforeDate, int64_t remoteUserID,
                                         int64_t groupID) {
  if (!Connected()) return;
  QString sql =
      QStringLiteral(
          "delete from %1 where OwnerUserID = :OwnerUserID and GroupType = :GroupType and GroupID = "
          ":GroupID and RemoteUserID = :RemoteUserID")
          .arg(Table(groupType, remoteUserID, groupID));
  // A date of -1 means no limit and deletes the whole conversation. Otherwise the local date is
  // converted to the UTC Unix time that SaveDate holds, and a message saved exactly at the limit
  // is kept.
  if (beforeDate != -1)
    sql += QStringLiteral(" and SaveDate < %1").arg(TQuarvSysfn::LocalToUtcUnix(beforeDate));
  Run(sql, {{"OwnerUserID", MyUserID()},
            {"GroupType", groupType},
            {"GroupID", groupID},
            {"RemoteUserID", remoteUserID}});
}

int THistoriesTable::GetCount(TGroupType groupType, int64_t remoteUserID, int64_t groupID) {
  if (!Connected()) return 0;
  auto query =
      OpenQuery(QStringLiteral("select count(*) from %1").arg(Table(groupType, remoteUserID, groupID)) +
                    QLatin1String(kConversationWhere),
                {{"OwnerUserID", MyUserID()},
                 {"GroupType", groupType},
                 {"GroupID", groupID},
                 {"RemoteUserID", remoteUserID}});
  return query->GetEof() ? 0 : query->GetFields().Item(0)->GetAsInteger();
}

// Pages count from 0, so page 3 with 20 rows per page skips 60 rows. The list is emptied first and
// stays empty without a connection.
void THistoriesTable::LoadPage(TGroupType groupType, int pageIndex, THistoryRecordList& list, int pageSize,
                               int64_t remoteUserID, int64_t groupID) {
  list.Clear();
  if (!Connected()) return;
  // The offset is multiplied in 64 bits, because a high page number times the page size could
  // overflow an int.
  const QString sql = QStringLiteral("select * from %1").arg(Table(groupType, remoteUserID, groupID)) +
                      QLatin1String(kConversationWhere) +
                      QStringLiteral(" limit %1 offset %2").arg(pageSize).arg(int64_t{pageIndex} * pageSize);
  const TDBParams params = ConversationParams(groupType, remoteUserID, groupID);
  list.LoadFromSQL(Connection(), sql, &params);
}

// Returns the messages with the highest IDs, newest insert first, so a caller that shows them in
// the order they were stored has to go through the list backwards.
void THistoriesTable::LoadLatest(TGroupType groupType, int count, THistoryRecordList& list,
                                 int64_t remoteUserID, int64_t groupID) {
  list.Clear();
  if (!Connected()) return;
  const QString sql = QStringLiteral("select * from %1").arg(Table(groupType, remoteUserID, groupID)) +
                      QLatin1String(kConversationWhere) +
                      QStringLiteral(" order by ID desc limit %1").arg(count);
  const TDBParams params = ConversationParams(groupType, remoteUserID, groupID);
  list.LoadFromSQL(Connection(), sql, &params);
}

}  // namespace quarv
