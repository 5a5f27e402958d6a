#pragma once

// SMS conversations: one row per number text with the ID of its newest SMS.
// Read through TSMSRecentRecordList::LoadAll.
//
// GUI thread only.

#include <QStringList>

#include "quarv/BaseUserTable.h"

namespace quarv {

class TSMSRecentRecord;

class TSMSRecentsTable : public TBaseUserTable {
 public:
  using TBaseUserTable::TBaseUserTable;

  // The record needs a HistoryID and a number (assertion failures); it
  // takes the ID of the conversation's row.
  void Save(TSMSRecentRecord& record);
  // The conversation's row and all its messages.
  void DeleteConversation(const QStringList& phoneNumbers);
};

}  // namespace quarv
