#pragma once

// Commands carried as object XML inside chat links: no bus messages but
// persistent objects whose values, once the link is followed, go to the
// command sender that performs them.

#include <cstdint>

#include "quarv/QuarvPersistent.h"

namespace quarv {

// The chair grants (or takes back) a permission of a conference member.
class TConfChairGrantUserPermissionCmd : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  int PermissionStatus = 0;
  int PermissionType = 0;
  int64_t UserID = 0;
};

}  // namespace quarv
