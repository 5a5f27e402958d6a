#pragma once

// A crowd invitation or application row of the crowd system messages page
// and the list that owns them (see RequestItem.h).
//
// GUI thread only.

#include "quarv/RequestItem.h"
#include "quarv/UserDBClasses.h"

namespace quarv {

class TJoinCrowdItem : public TRequestRecordItem<TJoinCrowdHistoryRecord> {};

class TJoinCrowdItemList : public TRequestItemList<TJoinCrowdItem> {
 public:
  // The item of the crowd and remote user (both full 64-bit ids); null when none.
  TJoinCrowdItem* Find(int64_t crowdID, int64_t remoteUserID) const;
};

}  // namespace quarv
