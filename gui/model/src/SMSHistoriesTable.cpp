/*
 * Stores SMS messages in the SMSHistories table and keeps, in one text column, the send results as
 * number=result lines. Insert gives a record its ID, by which Load, SetNumberResult and Delete
 * find the row later. Without a connection the table is left alone.
 */
#include "quarv/SMSHistoriesTable.h"

#include "quarv/UserDBClasses.h"

namespace quarv {

void TSMSHistoriesTable::Insert(TSMSHistoryRecord& record) {
  QuarvAssert(record.ID == 0, QStringLiteral("TSMSHistoriesTable.Insert: the SMS is stored already"));
  if (!Connected()) return;
  Run(QStringLiteral("insert into SMSHistories (OwnerUserID, PhoneNumbers, MsgDate, MsgContent, Direction, "
                     "SendResult) values(:OwnerUserID, :PhoneNumbers, :MsgDate, :MsgContent, :Direction, "
                     ":SendResult)"),
      {{"OwnerUserID", MyUserID()},
       {"PhoneNumbers", record.GetPhoneNumbers()},
       {"MsgDate", record.MsgDate},
       {"MsgContent", record.MsgContent},
       {"Direction", record.Direction},
       {"SendResult", record.GetSendResult()}});
  record.ID = Connection()->GetLastInsertRowID();
  record.OwnerUserID = MyUserID();
}

void TSMSHistoriesTable::Load(TSMSHistoryRecord& record, int64_t id) {
  if (!Connected()) return;
  auto query = OpenQuery(QStringLiteral("select * from SMSHistories where ID = :ID"), {{"ID", id}});
  // An unknown ID leaves the record as it was.
  if (!query->GetEof()) record.LoadFromQuery(*query);
}

void TSMSHistoriesTable::SetNumberResult(const QString& phoneNumber, QString& resultText, int result,
                                         int64_t id) {
  resultText.clear();
  if (!Connected()) return;
  TSMSHistoryRecord stored;
  {
    // The block lets go of the query before the update below runs on the same table.
    auto query =
        OpenQuery(QStringLiteral("select SendResult from SMSHistories where ID = :ID"), {{"ID", id}});
    if (query->GetEof()) return;
    stored.SetSendResult(FieldAsString(query->FieldByName(QStringLiteral("SendResult"))));
  }
  QStringList lines = stored.SendResults;
  bool found = false;
  for (QString& line : lines) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    const QString name = eq >= 0 ? line.left(eq) : line;
    if (name.compare(phoneNumber, Qt::CaseInsensitive) != 0) continue;
    line = name + QLatin1Char('=') + QString::number(result);
    found = true;
    break;
  }
  if (!found) lines.append(QStringLiteral("%1=%2").arg(phoneNumber).arg(result));
  resultText = lines.join(QLatin1String("\r\n")).trimmed();
  Run(QStringLiteral("update SMSHistories set SendResult = :SendResult where ID = :ID"),
      {{"SendResult", resultText}, {"ID", id}});
}

void TSMSHistoriesTable::Delete(int64_t id) {
  if (!Connected()) return;
  Run(QStringLiteral("delete from SMSHistories where ID = :ID"), {{"ID", id}});
}

}  // namespace quarv
