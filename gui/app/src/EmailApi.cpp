/*
 * Connects the GUI to the facade's e-mail functions for starting and stopping detection and for
 * testing a connection. Requests are logged, converted to UTF-8 and forwarded; results and mail
 * reports come back through registered callbacks, which post them as messages through
 * MsgMonitor(). The request methods return nothing, so callers learn the outcome from those
 * messages. Passwords reach the facade but are replaced by a masked entry in the log.
 */
#include "quarv/EmailApi.h"

#include <memory>

#include "ApiLogText.h"
#include "facadex/Facadex.h"
#include "quarv/EmailMsgs.h"
#include "quarv/QMsgMonitor.h"

namespace quarv {

using apilog::TApiLogText;

namespace {

// Three of the four handlers take a single int, so the result code alone does not say which
// request it answers; that is expressed by the message class.
void OnStartDetectResult(int nResult) {
  auto msg = std::make_unique<TEmailStartDetectResultMsg>();
  msg->StartResult = nResult;
  MsgMonitor().LogRecv(TApiLogText("OnStartDetectResult").Int("nResult", nResult).Text());
  MsgMonitor().Post(std::move(msg));
}

void OnStopDetectResult(int nResult) {
  auto msg = std::make_unique<TEmailStopDetectResultMsg>();
  msg->StopResult = nResult;
  MsgMonitor().LogRecv(TApiLogText("OnStopDetectResult").Int("nResult", nResult).Text());
  MsgMonitor().Post(std::move(msg));
}

void OnEmailReport(const char* szMailsXml) {
  // The length is needed twice, for the message's copy of the data and for the log, so it is
  // worked out once up front.
  const qsizetype size = ApiCTextSize(szMailsXml);
  auto msg = std::make_unique<TEmailMailsReportMsg>();
  msg->SetData(szMailsXml, size);
  // The mail list goes out as the data block, and the parameter list shows just its address.
  MsgMonitor().LogRecv(TApiLogText("OnEmailReport").Ptr("szMailsXml", szMailsXml).Text(), szMailsXml, size);
  MsgMonitor().Post(std::move(msg));
}

void OnTestConnectResult(int nResult) {
  auto msg = std::make_unique<TEmailTestConnectResultMsg>();
  msg->TestResult = nResult;
  MsgMonitor().LogRecv(TApiLogText("OnTestConnectResult").Int("nResult", nResult).Text());
  MsgMonitor().Post(std::move(msg));
}

}  // namespace

bool TEmailApi::RegisterCallbacks() {
  // Value-initialised so that unassigned slots are null.
  EmailCallbacks callbacks{};
  callbacks.cbSize = sizeof(EmailCallbacks);
  MsgMonitor().LogSend(
      TApiLogText("EmailRegisterCallbacks").Int("callbacks.cbSize", callbacks.cbSize).Text());
  // The start, stop and test handlers share the type void(int). Swapping them here would compile
  // and report, for example, a stop as a start.
  callbacks.OnEmailStartDetect = &OnStartDetectResult;
  callbacks.OnEmailStopDetect = &OnStopDetectResult;
  callbacks.OnEmailReport = &OnEmailReport;
  callbacks.OnEmailTestConnectResult = &OnTestConnectResult;
  const bool registered = ::EmailRegisterCallbacks(&callbacks);
  Q_ASSERT_X(registered, "TEmailApi::RegisterCallbacks", "the facade refused the e-mail callback record");
  // Returned as well as asserted, because the assertion is absent when QT_NO_DEBUG is defined.
  return registered;
}

void TEmailApi::EmailStartDetect(int mailServerType, const QString& serverUrl, int port,
                                 const QString& userName, const QString& password, bool useSSL,
                                 int intervalSeconds, int maxCount) {
  // Masked takes only the parameter name, so the password never enters the log text. Keep userName
  // and password in order: both are QString, and a swap would compile and log the password under
  // szUserName.
  MsgMonitor().LogSend(TApiLogText("EmailStartDetect")
                           .Int("nMailServerType", mailServerType)
                           .Str("szServerUrl", serverUrl)
                           .Int("nPort", port)
                           .Str("szUserName", userName)
                           .Masked("szPassword")
                           .Bool("bUseSSL", useSSL)
                           .Int("nIntervalSeconds", intervalSeconds)
                           .Int("nMaxCount", maxCount)
                           .Text());
  ::EmailStartDetect(mailServerType, ApiWideToUtf8(serverUrl).constData(), port,
                     ApiWideToUtf8(userName).constData(), ApiWideToUtf8(password).constData(), useSSL,
                     intervalSeconds, maxCount);
}

void TEmailApi::EmailStopDetect() {
  MsgMonitor().LogSend(TApiLogText("EmailStopDetect").Text());
  ::EmailStopDetect();
}

// Takes the connection settings of EmailStartDetect without the interval and the count. The
// password must be masked here too, since this entry is built separately.
void TEmailApi::EmailTestConnect(int mailServerType, const QString& serverUrl, int port,
                                 const QString& userName, const QString& password, bool useSSL) {
  MsgMonitor().LogSend(TApiLogText("EmailTestConnect")
                           .Int("nMailServerType", mailServerType)
                           .Str("szServerUrl", serverUrl)
                           .Int("nPort", port)
                           .Str("szUserName", userName)
                           .Masked("szPassword")
                           .Bool("bUseSSL", useSSL)
                           .Text());
  ::EmailTestConnect(mailServerType, ApiWideToUtf8(serverUrl).constData(), port,
                     ApiWideToUtf8(userName).constData(), ApiWideToUtf8(password).constData(), useSSL);
}

}  // namespace quarv
