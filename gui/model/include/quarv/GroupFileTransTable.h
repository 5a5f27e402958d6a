#pragma once

// Files sent to groups with their transfer state: -1 running, -2 a second
// unfinished state, 2 interrupted, -5 and -6 the receive results 0 and 1;
// other values come from the group file window. SaveDate is Unix time.
//
// GUI thread only.

#include "quarv/BaseUserTable.h"

namespace quarv {

class TGroupFileTransRecord;
class TGroupFileTransRecordList;

class TGroupFileTransTable : public TBaseUserTable {
 public:
  using TBaseUserTable::TBaseUserTable;

  // Gives the record its row's ID; false when the database is closed.
  bool Insert(TGroupFileTransRecord& record);
  void SetTransState(int64_t id, int64_t transState);
  void SetSaveDate(int64_t id, int64_t saveDate);
  void Delete(int64_t id);
  // My rows, newest first (of one second, the later row first).
  void LoadAll(TGroupFileTransRecordList& list);
  // My running (-1) and unfinished (-2) transfers become interrupted (2).
  void MarkInterrupted();
};

}  // namespace quarv
