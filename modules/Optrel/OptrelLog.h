#pragma once

// The video module's trace: lines written per packet or once a second, below
// the detail level, so that only a log set to 6 or more holds them.

#include "palvo/Log.h"

namespace optrel {

inline constexpr int kTraceLevel = 6;

}  // namespace optrel

#define OPTREL_TRACE(...)                                                         \
  do {                                                                            \
    if (CLogController::getInstance()->GetOutputLevel() >= ::optrel::kTraceLevel) \
      PALVO_LOG(::optrel::kTraceLevel, __VA_ARGS__);                              \
  } while (0)
