#pragma once

// Sent and received SMS with one send result per number ("number=result"
// lines). A conversation is the text of its numbers, one per line (CR LF),
// trimmed. Read through TSMSHistoryRecordList::LoadByPhoneNumbers.
//
// GUI thread only.

#include "quarv/BaseUserTable.h"

namespace quarv {

class TSMSHistoryRecord;

class TSMSHistoriesTable : public TBaseUserTable {
 public:
  using TBaseUserTable::TBaseUserTable;

  // The record must be new (ID 0); it takes its row's ID.
  void Insert(TSMSHistoryRecord& record);
  // Fills the record from the row; nothing when there is none.
  void Load(TSMSHistoryRecord& record, int64_t id);
  // Replaces the number's result line (names compared without case) or
  // appends "number=result"; resultText gets the stored text (empty when the
  // SMS is unknown or the database closed).
  void SetNumberResult(const QString& phoneNumber, QString& resultText, int result, int64_t id);
  void Delete(int64_t id);
};

}  // namespace quarv
