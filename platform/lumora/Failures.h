#pragma once

// The failures that tests arm (LumoraTestHooks.h: FailNextCall).

namespace lumora {

// True once for each arming of operation: the call then fails.
bool ConsumeFailure(const char* operation);

}  // namespace lumora
