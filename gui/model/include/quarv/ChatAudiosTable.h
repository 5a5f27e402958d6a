#pragma once

// Voice messages of chat messages: transfer state as for pictures
// (TChatGraphicsTable) and whether the user played them (ReadState 0 or 1).
//
// GUI thread only.

#include "quarv/BaseUserTable.h"

namespace quarv {

class TChatAudiosTable : public TBaseUserTable {
 public:
  using TBaseUserTable::TBaseUserTable;

  // Inserts the voice message's row unless the conversation has it already.
  void Save(TGroupType groupType, const QString& audioID, int readState, int64_t saveDate, int64_t transState,
            int64_t audioSeconds, const QString& fileExt, int64_t toUserID, int64_t fromUserID,
            int64_t remoteUserID, int64_t groupID);
  void SetTransState(const QString& audioID, int64_t transState);
  void SetReadState(const QString& audioID, int readState);
  // 0 when the voice message is unknown or the database closed.
  uint8_t GetReadState(const QString& audioID);
  // 1 when my voice message is unknown or the database closed.
  int GetTransState(const QString& audioID);
  // My voice messages still in transfer become interrupted (2).
  void ReplaceTransState();
};

}  // namespace quarv
