#pragma once

// Pictures of chat messages and their transfer state: -1 in transfer, 0
// received, 2 interrupted (still -1 at a login or a loss of the server),
// any other value a send result. One row per picture (GraphicID, the
// picture item's GUID) and conversation.
//
// GUI thread only.

#include "quarv/BaseUserTable.h"

namespace quarv {

class TChatGraphicsTable : public TBaseUserTable {
 public:
  using TBaseUserTable::TBaseUserTable;

  // Inserts the picture's row unless the conversation has it already.
  void Save(TGroupType groupType, const QString& graphicID, int64_t saveDate, int64_t transState,
            const QString& fileExt, int64_t toUserID, int64_t fromUserID, int64_t remoteUserID,
            int64_t groupID);
  void SetTransState(const QString& graphicID, int64_t transState);
  // My pictures still in transfer become interrupted (2).
  void ReplaceTransState();
};

}  // namespace quarv
