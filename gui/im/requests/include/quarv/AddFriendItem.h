#pragma once

// A friend request row of the verification messages page and the list that
// owns them (see RequestItem.h).
//
// GUI thread only.

#include "quarv/RequestItem.h"
#include "quarv/UserDBClasses.h"

namespace quarv {

class TAddFriendItem : public TRequestRecordItem<TAddFriendHistoryRecord> {};

class TAddFriendItemList : public TRequestItemList<TAddFriendItem> {
 public:
  // The item of the remote user; null when none.
  TAddFriendItem* FindByRemoteUser(int64_t remoteUserID) const;
};

}  // namespace quarv
