/*
 * Stores SMS drafts in the SMSDrafts table, inserting a draft that has no row yet and updating one
 * that has. Both methods do nothing while there is no connection.
 */
#include "quarv/SMSDraftsTable.h"

#include "quarv/UserDBClasses.h"

namespace quarv {

void TSMSDraftsTable::Save(TSMSDraftRecord& record) {
  if (!Connected()) return;
  // The lookup takes the owner from the record, not the current user; 0 means there is no such
  // row.
  const int64_t id =
      FirstID(QStringLiteral("select * from SMSDrafts where OwnerUserID = :OwnerUserID and ID = :ID"),
              {{"OwnerUserID", record.OwnerUserID}, {"ID", record.ID}});
  if (id == 0) {
    Run(QStringLiteral(
            "insert into SMSDrafts (OwnerUserID, MsgContent, PhoneNumbers, SaveDate) values(:OwnerUserID, "
            ":MsgContent, :PhoneNumbers, :SaveDate)"),
        {{"OwnerUserID", MyUserID()},
         {"MsgContent", record.MsgContent},
         {"PhoneNumbers", record.GetPhoneNumbers()},
         {"SaveDate", record.SaveDate}});
    // Written back so that the next Save of this record updates the row instead of inserting a
    // second one.
    record.ID = Connection()->GetLastInsertRowID();
    record.OwnerUserID = MyUserID();
    return;
  }
  Run(QStringLiteral(
          "update SMSDrafts set MsgContent = :MsgContent, PhoneNumbers = :PhoneNumbers, SaveDate = "
          ":SaveDate where ID = :ID"),
      {{"MsgContent", record.MsgContent},
       {"PhoneNumbers", record.GetPhoneNumbers()},
       {"SaveDate", record.SaveDate},
       {"ID", id}});
}

void TSMSDraftsTable::Delete(int64_t id) {
  if (!Connected()) return;
  Run(QStringLiteral("delete from SMSDrafts where ID = :ID"), {{"ID", id}});
}

}  // namespace quarv
