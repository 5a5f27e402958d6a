#pragma once

// The per-contact chat-window setting CloseChatAfterSend.
//
// GUI thread only.

#include "quarv/BaseUserTable.h"

namespace quarv {

class TUsersTable : public TBaseUserTable {
 public:
  using TBaseUserTable::TBaseUserTable;

  // False when the contact has no row.
  bool GetCloseChatAfterSend(int64_t userID);
  void SetCloseChatAfterSend(bool value, int64_t userID);
};

}  // namespace quarv
