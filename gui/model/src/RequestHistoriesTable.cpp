/*
 * Deletes, loads and updates stored requests for tables that share one layout. The table name and
 * the name of the state column are members and are put into the SQL text, because identifiers
 * cannot be bound as parameters; the values themselves are bound.
 */
#include "quarv/RequestHistoriesTable.h"

#include "quarv/UserDBClasses.h"

namespace quarv {

// The result tells whether there was a connection, not whether a row with this ID existed.
bool TRequestHistoriesTable::Delete(int64_t id) {
  if (!Connected()) return false;
  Run(QStringLiteral("delete from %1 where ID = :ID").arg(m_table), {{"ID", id}});
  return true;
}

void TRequestHistoriesTable::LoadRows(TBaseRecordList& list) {
  // Cleared before the connection test, so without a connection the caller gets an empty list and
  // not stale rows.
  list.Clear();
  if (!Connected()) return;
  TDBParams params;
  params.ParamByName(QStringLiteral("OwnerUserID"))->SetAsInt64(MyUserID());
  list.LoadFromSQL(
      Connection(),
      QStringLiteral("select * from %1 where OwnerUserID = :OwnerUserID order by SaveDate desc").arg(m_table),
      &params);
}

// Row supplies the ID and the old texts, so it must stand on the record to change. A reason whose
// flag is false is written back with its old value; the user IDs and the state are written in both
// cases.
void TRequestHistoriesTable::UpdateRequest(TDBQuery& row, int64_t fromUserID, int64_t toUserID, int state,
                                           const QString& applyReason, bool applyReasonFlag,
                                           const QString& refuseReason, bool refuseReasonFlag,
                                           int64_t saveDate, bool saveDateFlag) {
  const int64_t id = FieldAsInt64(row.FieldByName(QStringLiteral("ID")));
  const QString apply =
      applyReasonFlag ? applyReason : FieldAsString(row.FieldByName(QStringLiteral("ApplyReason")));
  const QString refuse =
      refuseReasonFlag ? refuseReason : FieldAsString(row.FieldByName(QStringLiteral("RefuseReason")));
  // Ends with a space, so either a further assignment or the where clause can follow directly.
  const QString head =
      QStringLiteral(
          "update %1 set FromUserID = :FromUserID, ToUserID = :ToUserID, %2 = :State, ApplyReason = "
          ":ApplyReason, RefuseReason = :RefuseReason ")
          .arg(m_table, m_stateColumn);
  // The date has no old value read from the row; without its flag the column is left out of the
  // statement.
  if (saveDateFlag) {
    Run(head + QStringLiteral(", SaveDate = :SaveDate where ID = :ID"), {{"FromUserID", fromUserID},
                                                                         {"ToUserID", toUserID},
                                                                         {"State", state},
                                                                         {"ApplyReason", apply},
                                                                         {"RefuseReason", refuse},
                                                                         {"SaveDate", saveDate},
                                                                         {"ID", id}});
  } else {
    Run(head + QStringLiteral("where ID = :ID"), {{"FromUserID", fromUserID},
                                                  {"ToUserID", toUserID},
                                                  {"State", state},
                                                  {"ApplyReason", apply},
                                                  {"RefuseReason", refuse},
                                                  {"ID", id}});
  }
}

}  // namespace quarv
