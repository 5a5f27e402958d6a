/*
 * Forwards mail detection and connection test requests to TEmailApi, keeping no settings or state
 * between calls.
 */
#include "quarv/EmailSender.h"

#include "quarv/EmailApi.h"

namespace quarv {

// Takes the same six connection values as TestConnect, followed by two neighbouring ints, interval
// and maximum count, which the compiler cannot tell apart if swapped.
void TEmailSender::StartDetect(int mailServerType, const QString& serverUrl, int port,
                               const QString& userName, const QString& password, bool useSSL,
                               int intervalSeconds, int maxCount) {
  TEmailApi::EmailStartDetect(mailServerType, serverUrl, port, userName, password, useSSL, intervalSeconds,
                              maxCount);
}
void TEmailSender::StopDetect() { TEmailApi::EmailStopDetect(); }
void TEmailSender::TestConnect(int mailServerType, const QString& serverUrl, int port,
                               const QString& userName, const QString& password, bool useSSL) {
  TEmailApi::EmailTestConnect(mailServerType, serverUrl, port, userName, password, useSSL);
}

}  // namespace quarv
