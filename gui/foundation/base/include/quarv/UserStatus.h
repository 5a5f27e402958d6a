#pragma once

// A user's online status as the whole GUI passes it (menus, rows, the
// status overlays): a user counts as online unless offline or hidden.

#include "quarv/QuarvRtti.h"

namespace quarv {

QUARV_ENUM(TUserStatusEnum, usOffline, usOnline, usAway, usBuzy, usQuiet, usHidden)

inline bool IsOnlineStatus(TUserStatusEnum status) { return status != usOffline && status != usHidden; }

}  // namespace quarv
