#pragma once

// The binding of the facade's SMS family (the frame is described in ImApi.h).

#include <QString>
#include <cstdint>

namespace quarv {

class TSmsApi {
 public:
  TSmsApi() = delete;

  static bool RegisterCallbacks();

  static void SmsSendText(int64_t sessionId, const QString& phonesXml, const QString& text);
};

}  // namespace quarv
