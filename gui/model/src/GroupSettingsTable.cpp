/*
 * Keeps message settings per user and group. The table and its group column come from m_table and
 * m_idColumn, so the same statements can serve differently named tables, and the setters share
 * SetValue, which writes one column at a time.
 */
#include "quarv/GroupSettingsTable.h"

namespace quarv {

// On false, with no connection or no stored row, both outputs keep the values the caller gave
// them, so defaults can be set beforehand.
bool TGroupSettingsTable::LoadSettings(uint8_t& msgType, bool& skipPicMsg, int64_t groupID) {
  if (!Connected()) return false;
  auto query =
      OpenQuery(QStringLiteral("select MsgType, SkipPicMsg from %1 where (OwnerUserID = :OwnerUserID) and "
                               "(%2 = :GroupID)")
                    .arg(m_table, m_idColumn),
                {{"OwnerUserID", MyUserID()}, {"GroupID", groupID}});
  if (query->GetEof()) return false;
  msgType = static_cast<uint8_t>(query->FieldByName(QStringLiteral("MsgType"))->GetAsInteger());
  skipPicMsg = query->FieldByName(QStringLiteral("SkipPicMsg"))->GetAsBoolean();
  return true;
}

// Table and column names cannot be bound as parameters and go into the SQL text itself, so column
// must be a fixed name such as the literals below; the value is bound. The callers test the
// connection first.
void TGroupSettingsTable::SetValue(const QString& column, const TSqlArg& value, int64_t groupID) {
  const int64_t id =
      FirstID(QStringLiteral("select ID from %1 where OwnerUserID = :OwnerUserID and %2 = :GroupID")
                  .arg(m_table, m_idColumn),
              {{"OwnerUserID", MyUserID()}, {"GroupID", groupID}});
  // An ID of 0 is taken as no row yet: the first setting inserts one, and later settings update
  // that same row.
  if (id == 0) {
    Run(QStringLiteral("insert into %1 (OwnerUserID, %2, %3) values(:OwnerUserID, :GroupID, :Value)")
            .arg(m_table, m_idColumn, column),
        {{"OwnerUserID", MyUserID()}, {"GroupID", groupID}, {"Value", value}});
  } else {
    Run(QStringLiteral("update %1 set %2 = :Value where ID = :ID").arg(m_table, column),
        {{"Value", value}, {"ID", id}});
  }
}

void TGroupSettingsTable::SetMsgType(uint8_t msgType, int64_t groupID) {
  if (!Connected()) return;
  SetValue(QStringLiteral("MsgType"), int{msgType}, groupID);
}

void TGroupSettingsTable::SetSkipPicMsg(bool skipPicMsg, int64_t groupID) {
  if (!Connected()) return;
  SetValue(QStringLiteral("SkipPicMsg"), skipPicMsg, groupID);
}

void TGroupSettingsTable::Delete(int64_t groupID) {
  if (!Connected()) return;
  Run(QStringLiteral("delete from %1 where (OwnerUserID = :OwnerUserID) and (%2 = :GroupID)")
          .arg(m_table, m_idColumn),
      {{"OwnerUserID", MyUserID()}, {"GroupID", groupID}});
}

}  // namespace quarv
