/*
 * Stores the SIP call history of the logged-in user, one row per call, in the SipHistories table.
 * A call is written through Save, which inserts or updates, and is removed by its row ID or in
 * bulk by direction and by whether it was connected. Without a database connection nothing is read
 * or written.
 */
#include "quarv/SipHistoriesTable.h"

#include "quarv/SipHistoryRecord.h"

namespace quarv {

// FirstID gives 0 when no row matches. Owner, direction and ID must match together, so a fresh
// record whose ID is still 0 goes to the insert.
void TSipHistoriesTable::Save(TSipHistoryRecord& record) {
  if (!Connected()) return;
  const int64_t id =
      FirstID(QStringLiteral("select * from SipHistories where OwnerUserID = :OwnerUserID and Direction "
                             "= :Direction and ID = :ID"),
              {{"OwnerUserID", record.OwnerUserID}, {"Direction", record.Direction}, {"ID", record.ID}});
  if (id == 0) {
    Run(QStringLiteral(
            "insert into SipHistories (OwnerUserID, PhoneNumber, LastChatDate, LastChatSec, Connected, "
            "Direction) values(:OwnerUserID, :PhoneNumber, :LastChatDate, :LastChatSec, :Connected, "
            ":Direction)"),
        {{"OwnerUserID", MyUserID()},
         {"PhoneNumber", record.PhoneNumber},
         {"LastChatDate", record.LastChatDate},
         {"LastChatSec", record.LastChatSec},
         {"Connected", record.Connected},
         {"Direction", record.Direction}});
    // The caller's record takes its new row ID here, so that saving the same record again updates
    // this row instead of adding another.
    record.ID = Connection()->GetLastInsertRowID();
    return;
  }
  // The phone number and the owner of a stored call are left as they were inserted.
  Run(QStringLiteral("update SipHistories set Connected = :Connected, Direction = :Direction, LastChatDate = "
                     ":LastChatDate, LastChatSec = :LastChatSec where ID = :ID"),
      {{"Connected", record.Connected},
       {"Direction", record.Direction},
       {"LastChatDate", record.LastChatDate},
       {"LastChatSec", record.LastChatSec},
       {"ID", id}});
}

void TSipHistoriesTable::Delete(int64_t id) {
  QuarvAssert(id != 0, QStringLiteral("TSipHistoriesTable.Delete: no row id"));
  if (!Connected()) return;
  Run(QStringLiteral("delete from SipHistories where ID = :ID"), {{"ID", id}});
}

// Direction 0 stands for dialed calls and 1 for incoming ones; dialed calls go whether or not they
// were connected.
void TSipHistoriesTable::DeleteDialed() {
  if (!Connected()) return;
  Run(QStringLiteral("delete from SipHistories where OwnerUserID = :OwnerUserID and Direction = :Direction"),
      {{"OwnerUserID", MyUserID()}, {"Direction", 0}});
}

void TSipHistoriesTable::DeleteIncoming(bool connected) {
  if (!Connected()) return;
  Run(QStringLiteral(
          "delete from SipHistories where OwnerUserID = :OwnerUserID and Connected = :Connected and "
          "Direction = :Direction"),
      {{"OwnerUserID", MyUserID()}, {"Connected", connected}, {"Direction", 1}});
}

void TSipHistoriesTable::DeleteMissed() { DeleteIncoming(false); }

void TSipHistoriesTable::DeleteAnswered() { DeleteIncoming(true); }

}  // namespace quarv
