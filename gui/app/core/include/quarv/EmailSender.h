/*
 * Starts, stops and tries out the watch on a mailbox, with no value returned from any call.
 */
#pragma once

// E-mail arrival detection (see BaseCoreCmdSender.h).

#include <QString>

#include "quarv/BaseCoreCmdSender.h"

namespace quarv {

class TEmailSender : public TBaseCoreCmdSender {
 public:
  using TBaseCoreCmdSender::TBaseCoreCmdSender;

  void StartDetect(int mailServerType, const QString& serverUrl, int port, const QString& userName,
                   const QString& password, bool useSSL, int intervalSeconds, int maxCount);
  void StopDetect();
  // Takes StartDetect's connection arguments in the same order, without the interval and the
  // count.
  void TestConnect(int mailServerType, const QString& serverUrl, int port, const QString& userName,
                   const QString& password, bool useSSL);
};

}  // namespace quarv
