/*
 * Stores dialled numbers so that a repeated call refreshes its existing row instead of adding
 * another.
 */
#include "quarv/ConfSipCallHistoriesTable.h"

#include "quarv/UserDBClasses.h"

namespace quarv {

void TConfSipCallHistoriesTable::Save(const QString& phoneNumber, const QString& displayName,
                                      TDateTime saveDate, int64_t sipH323CallType) {
  // Without a connection the call is dropped, and the caller isn't told.
  if (!Connected()) return;
  const int64_t id = FirstID(
      QStringLiteral("select ID from ConfSipCallHistories where (OwnerUserID = :OwnerUserID) "
                     "and (PhoneNumber = :PhoneNumber) and (SipH323CallType = :SipH323CallType)"),
      {{"OwnerUserID", MyUserID()}, {"PhoneNumber", phoneNumber}, {"SipH323CallType", sipH323CallType}});
  // An ID of 0 is taken as no matching row. Owner, number and call type together identify a row,
  // so the same number with another call type gets its own.
  if (id == 0) {
    Run(QStringLiteral(
            "insert into ConfSipCallHistories (OwnerUserID, PhoneNumber, DisplayName, SipH323CallType, "
            "SaveDate) values(:OwnerUserID, :PhoneNumber, :DisplayName, :SipH323CallType, :SaveDate)"),
        {{"OwnerUserID", MyUserID()},
         {"PhoneNumber", phoneNumber},
         {"DisplayName", displayName},
         {"SipH323CallType", sipH323CallType},
         {"SaveDate", saveDate}});
    return;
  }
  // The three identifying columns already match; only the name and date can differ.
  Run(QStringLiteral(
          "update ConfSipCallHistories set DisplayName = :DisplayName, SaveDate = :SaveDate where ID = :ID"),
      {{"DisplayName", displayName}, {"SaveDate", saveDate}, {"ID", id}});
}

void TConfSipCallHistoriesTable::LoadAll(TConfSipCallHistoryRecordList& list) { list.LoadAll(Connection()); }

}  // namespace quarv
