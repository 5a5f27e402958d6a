#pragma once

// The per-discussion message settings ("Discussions", by DiscussionID).

#include "quarv/GroupSettingsTable.h"

namespace quarv {

class TDiscussionsTable : public TGroupSettingsTable {
 public:
  explicit TDiscussionsTable(TDBConnection* connection)
      : TGroupSettingsTable(connection, "Discussions", "DiscussionID") {}
};

}  // namespace quarv
