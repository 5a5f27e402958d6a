#pragma once

// A crowd invitation or application row of the crowd system messages page
// and the list that owns them (see RequestItem.h).
//
// GUI thread only.

#include "quarv/RequestItem.h"
#include "quarv/UserDBClasses.h"

namespace quarv {

class TJoinCrowdItem : public TRequestItem {
 public:
  int64_t RowID() const override { return Record.ID; }
  int64_t RemoteUserID() const override { return Record.RemoteUserID; }
  int64_t SaveDate() const override { return Record.SaveDate; }

  TJoinCrowdHistoryRecord Record;
};

class TJoinCrowdItemList : public TRequestItemList<TJoinCrowdItem> {
 public:
  // The item of the crowd and remote user (both full 64-bit ids); null when none.
  TJoinCrowdItem* Find(int64_t crowdID, int64_t remoteUserID) const;
};

}  // namespace quarv
