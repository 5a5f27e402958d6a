#pragma once

// The local message settings of a crowd or a discussion: MsgType (one byte
// kept as an integer) and SkipPicMsg (0 or 1), one row per group, made on
// the first change of either. TCrowdsTable and TDiscussionsTable name the
// table and its id column.
//
// GUI thread only.

#include "quarv/BaseUserTable.h"

namespace quarv {

class TGroupSettingsTable : public TBaseUserTable {
 public:
  // False, the outputs untouched, when the group has no row.
  bool LoadSettings(uint8_t& msgType, bool& skipPicMsg, int64_t groupID);
  void SetMsgType(uint8_t msgType, int64_t groupID);
  void SetSkipPicMsg(bool skipPicMsg, int64_t groupID);
  void Delete(int64_t groupID);

 protected:
  TGroupSettingsTable(TDBConnection* connection, const char* table, const char* idColumn)
      : TBaseUserTable(connection), m_table(QLatin1String(table)), m_idColumn(QLatin1String(idColumn)) {}

 private:
  void SetValue(const QString& column, const TSqlArg& value, int64_t groupID);

  const QString m_table;     // a literal of the subclass
  const QString m_idColumn;  // likewise
};

}  // namespace quarv
