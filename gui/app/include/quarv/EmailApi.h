#pragma once

// The binding of the facade's e-mail family (the frame is described in
// ImApi.h). The password never reaches a log line: it is written as "***",
// whatever it is.

#include <QString>
#include <cstdint>

namespace quarv {

class TEmailApi {
 public:
  TEmailApi() = delete;

  static bool RegisterCallbacks();

  static void EmailStartDetect(int mailServerType, const QString& serverUrl, int port,
                               const QString& userName, const QString& password, bool useSSL,
                               int intervalSeconds, int maxCount);
  static void EmailStopDetect();
  static void EmailTestConnect(int mailServerType, const QString& serverUrl, int port,
                               const QString& userName, const QString& password, bool useSSL);
};

}  // namespace quarv
