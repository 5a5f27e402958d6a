#pragma once

// How others may add me as a friend or join a crowd.

#include "quarv/QuarvRtti.h"

namespace quarv {

QUARV_ENUM(TAuthTypeEnum, ateAllowAll, ateNeedCheck, ateDisallowAll)

}  // namespace quarv
