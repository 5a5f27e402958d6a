#pragma once

// Numbers called out from conferences, one row per (number, call type).
//
// GUI thread only.

#include "quarv/BaseUserTable.h"

namespace quarv {

class TConfSipCallHistoryRecordList;

class TConfSipCallHistoriesTable : public TBaseUserTable {
 public:
  using TBaseUserTable::TBaseUserTable;

  // Updates the display name and date of my row of that number and call
  // type, else inserts one.
  void Save(const QString& phoneNumber, const QString& displayName, TDateTime saveDate,
            int64_t sipH323CallType);
  // Newest first.
  void LoadAll(TConfSipCallHistoryRecordList& list);
};

}  // namespace quarv
