#pragma once

// The recent conversations: one row per conversation with its last message
// (compressed as in the history). Read through TRecentRecordList::LoadAll.
//
// GUI thread only.

#include "quarv/BaseUserTable.h"

namespace quarv {

class TChatData;

class TRecentsTable : public TBaseUserTable {
 public:
  using TBaseUserTable::TBaseUserTable;

  // Inserts the conversation's row or replaces its message and read state.
  void Save(TGroupType groupType, const TChatData& chatData, int readState, int64_t saveDate,
            int64_t toUserID, int64_t fromUserID, int64_t remoteUserID, int64_t groupID);
  void Delete(TGroupType groupType, int64_t remoteUserID, int64_t groupID);
  void DeleteAll();
};

}  // namespace quarv
