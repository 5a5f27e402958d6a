/*
 * Keeps one row per owner and list of phone numbers, pointing at the history entry saved last.
 * Save asserts a non-zero HistoryID, so the message has to be stored in the history first.
 * DeleteConversation removes both the recent row and the messages with the same numbers.
 */
#include "quarv/SMSRecentsTable.h"

#include "quarv/UserDBClasses.h"

namespace quarv {

void TSMSRecentsTable::Save(TSMSRecentRecord& record) {
  QuarvAssert(record.HistoryID != 0, QStringLiteral("TSMSRecentsTable.Save: no HistoryID"));
  QuarvAssert(!record.Numbers.isEmpty(), QStringLiteral("TSMSRecentsTable.Save: no phone number"));
  if (!Connected()) return;
  const int64_t id = FirstID(
      QStringLiteral(
          "select * from SMSRecents where OwnerUserID = :OwnerUserID and PhoneNumbers = :PhoneNumbers"),
      {{"OwnerUserID", MyUserID()}, {"PhoneNumbers", record.GetPhoneNumbers()}});
  if (id == 0) {
    Run(QStringLiteral("insert into SMSRecents (OwnerUserID, PhoneNumbers, HistoryID) values(:OwnerUserID, "
                       ":PhoneNumbers, :HistoryID)"),
        {{"OwnerUserID", MyUserID()},
         {"PhoneNumbers", record.GetPhoneNumbers()},
         {"HistoryID", record.HistoryID}});
    record.ID = Connection()->GetLastInsertRowID();
    record.OwnerUserID = MyUserID();
    return;
  }
  // The record takes over the existing row's ID, so it is valid after either branch.
  record.ID = id;
  Run(QStringLiteral("update SMSRecents set HistoryID = :HistoryID where ID = :ID"),
      {{"HistoryID", record.HistoryID}, {"ID", id}});
}

void TSMSRecentsTable::DeleteConversation(const QStringList& phoneNumbers) {
  if (!Connected()) return;
  // The key has to equal the stored text exactly: 111 and 222 are joined by a line break, and the
  // order 222, 111 makes a different key. It serves both deletes.
  const QString key = phoneNumbers.join(QLatin1String("\r\n")).trimmed();
  Run(QStringLiteral(
          "delete from SMSRecents where PhoneNumbers = :PhoneNumbers and OwnerUserID = :OwnerUserID"),
      {{"PhoneNumbers", key}, {"OwnerUserID", MyUserID()}});
  Run(QStringLiteral(
          "delete from SMSHistories where PhoneNumbers = :PhoneNumbers and OwnerUserID = :OwnerUserID"),
      {{"PhoneNumbers", key}, {"OwnerUserID", MyUserID()}});
}

}  // namespace quarv
