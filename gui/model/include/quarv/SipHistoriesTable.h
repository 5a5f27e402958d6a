#pragma once

// The phone window's calls: Direction 0 dialled, 1 incoming; Connected 0 or
// 1. Read through TSipHistoryRecordList::LoadAll.
//
// GUI thread only.

#include "quarv/BaseUserTable.h"

namespace quarv {

class TSipHistoryRecord;

class TSipHistoriesTable : public TBaseUserTable {
 public:
  using TBaseUserTable::TBaseUserTable;

  // Updates the row of the record's ID and Direction, else inserts one and
  // gives the record its ID.
  void Save(TSipHistoryRecord& record);
  // id must not be 0 (assertion failure).
  void Delete(int64_t id);
  void DeleteDialed();
  void DeleteMissed();
  void DeleteAnswered();

 private:
  void DeleteIncoming(bool connected);
};

}  // namespace quarv
