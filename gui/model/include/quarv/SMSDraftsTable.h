#pragma once

// SMS drafts. Read through TSMSDraftRecordList::LoadAll.
//
// GUI thread only.

#include "quarv/BaseUserTable.h"

namespace quarv {

class TSMSDraftRecord;

class TSMSDraftsTable : public TBaseUserTable {
 public:
  using TBaseUserTable::TBaseUserTable;

  // A new draft is inserted and takes its row's ID; a stored one is updated.
  void Save(TSMSDraftRecord& record);
  void Delete(int64_t id);
};

}  // namespace quarv
