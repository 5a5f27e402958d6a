/*
 * Connects the application to the facade's SMS functions. SmsSendText logs a request and forwards
 * it, while two handlers turn callbacks into posted messages. Sending returns nothing, so the
 * outcome is seen only as a TSmsSendTextResultMsg, and for that RegisterCallbacks must have run
 * first.
 */
#include "quarv/SmsApi.h"

#include <memory>

#include "ApiLogText.h"
#include "facadex/Facadex.h"
#include "quarv/QMsgMonitor.h"
#include "quarv/SmsMsgs.h"

namespace quarv {

using apilog::TApiLogText;

namespace {

void OnSmsSendTextResult(long long nSessionID, const char* szMobilePhone, bool nResult) {
  auto msg = std::make_unique<TSmsSendTextResultMsg>();
  msg->SessionID = nSessionID;
  msg->PhoneNumber = ApiCText(szMobilePhone);
  // The flag is stored as a number, and the log shows the same form: true becomes 1 and false
  // becomes 0.
  msg->SendResult = nResult ? 1 : 0;
  MsgMonitor().LogRecv(TApiLogText("OnSmsSendTextResult")
                           .Int("nSessionID", nSessionID)
                           .Str("szMobilePhone", msg->PhoneNumber)
                           .Int("nResult", nResult ? 1 : 0)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

void OnSmsRecvText(const char* szMobilePhone, const char* szText, long long nTime) {
  auto msg = std::make_unique<TSmsRecvTextMsg>();
  msg->PhoneNumber = ApiCText(szMobilePhone);
  msg->Text = ApiCText(szText);
  // The time is stored as received, so any conversion for display is left to the receiver.
  msg->TimeUTC = nTime;
  MsgMonitor().LogRecv(TApiLogText("OnSmsRecvText")
                           .Str("szMobilePhone", msg->PhoneNumber)
                           .Str("szText", msg->Text)
                           .Int("nTime", nTime)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

}  // namespace

bool TSmsApi::RegisterCallbacks() {
  SmsCallbacks callbacks{};
  callbacks.cbSize = sizeof(SmsCallbacks);
  MsgMonitor().LogSend(TApiLogText("SmsRegisterCallbacks").Int("callbacks.cbSize", callbacks.cbSize).Text());
  callbacks.OnSmsSendTextResult = &OnSmsSendTextResult;
  callbacks.OnSmsRecvText = &OnSmsRecvText;
  // The record is a local variable, so its address is valid only until this method returns.
  const bool registered = ::SmsRegisterCallbacks(&callbacks);
  Q_ASSERT_X(registered, "TSmsApi::RegisterCallbacks", "the facade refused the SMS callback record");
  return registered;
}

// One sessionId covers the whole phonesXml argument, which is forwarded without being parsed here.
void TSmsApi::SmsSendText(int64_t sessionId, const QString& phonesXml, const QString& text) {
  MsgMonitor().LogSend(TApiLogText("SmsSendText")
                           .Int("nSessionID", sessionId)
                           .Str("szPhonesXml", phonesXml)
                           .Str("szText", text)
                           .Text());
  ::SmsSendText(sessionId, ApiWideToUtf8(phonesXml).constData(), ApiWideToUtf8(text).constData());
}

}  // namespace quarv
