/*
 * Keeps one row per conversation with the message saved last for it. A conversation is identified
 * by owner, group type, group and remote user; Save looks that key up and then inserts or updates,
 * and Delete uses the same key. The owner is part of each lookup and delete, so accounts sharing a
 * database keep separate rows. Without a connection the methods return silently.
 */
#include "quarv/RecentsTable.h"

#include "quarv/ChatData.h"
#include "quarv/HistoriesTable.h"

namespace quarv {

void TRecentsTable::Save(TGroupType groupType, const TChatData& chatData, int readState, int64_t saveDate,
                         int64_t toUserID, int64_t fromUserID, int64_t remoteUserID, int64_t groupID) {
  if (!Connected()) return;
  // Packed by the histories table's own routine, so both tables can share one content format.
  const QByteArray content = THistoriesTable::CompressChatData(chatData);
  // FirstID yields 0 when no row matches, which selects the insert below.
  const int64_t id = FirstID(
      QStringLiteral(
          "select ID from Recents where (OwnerUserID = :OwnerUserID) and (GroupType = :GroupType) and "
          "(GroupID = :GroupID) and (RemoteUserID = :RemoteUserID)"),
      {{"OwnerUserID", MyUserID()},
       {"GroupType", groupType},
       {"GroupID", groupID},
       {"RemoteUserID", remoteUserID}});
  if (id == 0) {
    Run(QStringLiteral(
            "insert into Recents (OwnerUserID, GroupType, GroupID, RemoteUserID, FromUserID, ToUserID, "
            "MsgID, MsgContent, SaveDate, ReadState) values(:OwnerUserID, :GroupType, :GroupID, "
            ":RemoteUserID, :FromUserID, :ToUserID, :MsgID, :MsgContent, :SaveDate, :ReadState)"),
        {{"OwnerUserID", MyUserID()},
         {"GroupType", groupType},
         {"GroupID", groupID},
         {"RemoteUserID", remoteUserID},
         {"FromUserID", fromUserID},
         {"ToUserID", toUserID},
         {"MsgID", chatData.MessageID},
         {"MsgContent", content},
         {"SaveDate", saveDate},
         {"ReadState", readState}});
    return;
  }
  // The key columns are left out because the row was found by them. SaveDate is not compared, so
  // the last call wins even if its message is older.
  Run(QStringLiteral(
          "update Recents set FromUserID = :FromUserID, ToUserID = :ToUserID, MsgID = :MsgID, MsgContent "
          "= :MsgContent, SaveDate = :SaveDate, ReadState = :ReadState where ID = :ID"),
      {{"FromUserID", fromUserID},
       {"ToUserID", toUserID},
       {"MsgID", chatData.MessageID},
       {"MsgContent", content},
       {"SaveDate", saveDate},
       {"ReadState", readState},
       {"ID", id}});
}

void TRecentsTable::Delete(TGroupType groupType, int64_t remoteUserID, int64_t groupID) {
  if (!Connected()) return;
  Run(QStringLiteral(
          "delete from Recents where (OwnerUserID = :OwnerUserID) and (GroupType = :GroupType) and "
          "(GroupID = :GroupID) and RemoteUserID = :RemoteUserID"),
      {{"OwnerUserID", MyUserID()},
       {"GroupType", groupType},
       {"GroupID", groupID},
       {"RemoteUserID", remoteUserID}});
}

// Clears the rows of the current owner only.
void TRecentsTable::DeleteAll() {
  if (!Connected()) return;
  Run(QStringLiteral("delete from Recents where OwnerUserID = :OwnerUserID"), {{"OwnerUserID", MyUserID()}});
}

}  // namespace quarv
