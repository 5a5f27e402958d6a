/*
 * Stores the group file transfers of the signed-in user in the GroupFileTrans table. Insert fills
 * in the record's row ID, which the later updates and Delete use to find the row; LoadAll and
 * MarkInterrupted select by owner instead. Without a connection the methods change nothing in the
 * database.
 */
#include "quarv/GroupFileTransTable.h"

#include "quarv/UserDBClasses.h"

namespace quarv {

bool TGroupFileTransTable::Insert(TGroupFileTransRecord& record) {
  if (!Connected()) return false;
  Run(QStringLiteral(
          "insert into GroupFileTrans (OwnerUserID, GroupType, GroupID, GroupName, ToUserID, "
          "ToUserNickname, FileID, FileName, FileBytes, TransState, SaveDate) values(:OwnerUserID, "
          ":GroupType, :GroupID, :GroupName, :ToUserID, :ToUserNickname, :FileID, :FileName, :FileBytes, "
          ":TransState, :SaveDate)"),
      {{"OwnerUserID", MyUserID()},
       {"GroupType", record.GroupType},
       {"GroupID", record.GroupID},
       {"GroupName", record.GroupName},
       {"ToUserID", record.ToUserID},
       {"ToUserNickname", record.ToUserNickName},
       {"FileID", record.FileID},
       {"FileName", record.FileName},
       {"FileBytes", record.FileBytes},
       {"TransState", record.TransState},
       {"SaveDate", record.SaveDate}});
  // Has to be read right after the insert, since another insert on this connection would replace
  // the value.
  record.ID = Connection()->GetLastInsertRowID();
  record.OwnerUserID = MyUserID();
  return true;
}

void TGroupFileTransTable::SetTransState(int64_t id, int64_t transState) {
  if (!Connected()) return;
  Run(QStringLiteral("update GroupFileTrans set TransState = :TransState where ID = :ID"),
      {{"TransState", transState}, {"ID", id}});
}

void TGroupFileTransTable::SetSaveDate(int64_t id, int64_t saveDate) {
  if (!Connected()) return;
  Run(QStringLiteral("update GroupFileTrans set SaveDate = :SaveDate where ID = :ID"),
      {{"SaveDate", saveDate}, {"ID", id}});
}

void TGroupFileTransTable::Delete(int64_t id) {
  if (!Connected()) return;
  Run(QStringLiteral("delete from GroupFileTrans where (ID = :ID)"), {{"ID", id}});
}

// The list is emptied before the connection is tested, so a caller without a connection gets an
// empty list and not old rows.
void TGroupFileTransTable::LoadAll(TGroupFileTransRecordList& list) {
  list.Clear();
  if (!Connected()) return;
  TDBParams params;
  params.ParamByName(QStringLiteral("OwnerUserID"))->SetAsInt64(MyUserID());
  // The ID breaks ties: of two transfers saved at the same time, the one with the higher ID comes
  // first.
  list.LoadFromSQL(
      Connection(),
      QStringLiteral(
          "select * from GroupFileTrans where OwnerUserID = :OwnerUserID order by SaveDate desc, ID desc"),
      &params);
}

// Moves this user's rows from state -2 or -1 to state 2 and leaves all other states alone, so
// running it twice has no further effect.
void TGroupFileTransTable::MarkInterrupted() {
  if (!Connected()) return;
  Run(QStringLiteral(
          "update GroupFileTrans set TransState = :TransState where (OwnerUserID = :OwnerUserID) and "
          "(TransState = :OldTransState1 or TransState = :OldTransState2)"),
      {{"TransState", 2}, {"OwnerUserID", MyUserID()}, {"OldTransState1", -2}, {"OldTransState2", -1}});
}

}  // namespace quarv
