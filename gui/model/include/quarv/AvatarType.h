#pragma once

// Whether an avatar is the user's own picture or one of the shipped ones.

#include "quarv/QuarvRtti.h"

namespace quarv {

QUARV_ENUM(TAvatarTypeEnum, ateCustom, ateSystem)

}  // namespace quarv
