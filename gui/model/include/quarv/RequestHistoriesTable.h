#pragma once

// The base of the two request tables (friend requests, crowd requests): one
// row per request partner with the latest request in either direction, its
// state and the two reasons.
//
// GUI thread only.

#include "quarv/BaseUserTable.h"

namespace quarv {

class TBaseRecordList;

class TRequestHistoriesTable : public TBaseUserTable {
 public:
  // The row of that ID; false only when the database is closed.
  bool Delete(int64_t id);

 protected:
  TRequestHistoriesTable(TDBConnection* connection, const char* table, const char* stateColumn)
      : TBaseUserTable(connection),
        m_table(QLatin1String(table)),
        m_stateColumn(QLatin1String(stateColumn)) {}

  // My rows, newest first.
  void LoadRows(TBaseRecordList& list);
  // Updates the request row that `row` (its ID, ApplyReason and
  // RefuseReason) found: each reason only where its flag is set, the date
  // only with its flag.
  void UpdateRequest(TDBQuery& row, int64_t fromUserID, int64_t toUserID, int state,
                     const QString& applyReason, bool applyReasonFlag, const QString& refuseReason,
                     bool refuseReasonFlag, int64_t saveDate, bool saveDateFlag);

 private:
  const QString m_table;        // a literal of the subclass
  const QString m_stateColumn;  // likewise
};

}  // namespace quarv
