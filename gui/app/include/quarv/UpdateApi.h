#pragma once

// The binding of the facade's update family (the frame is described in
// ImApi.h). The download progress posts without a log line.

#include <QString>
#include <cstdint>

namespace quarv {

class TUpdateApi {
 public:
  TUpdateApi() = delete;

  static bool RegisterCallbacks();

  static void UpdateStartCheck();
  static void UpdateStopCheck();
};

}  // namespace quarv
