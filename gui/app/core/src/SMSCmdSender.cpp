/*
 * Sends one text to several phone numbers, packing them into an XML list for a single TSmsApi
 * call.
 */
#include "quarv/SMSCmdSender.h"

#include <memory>

#include "quarv/FadexMisc.h"
#include "quarv/SmsApi.h"

namespace quarv {

void TSMSCmdSender::SendText(const QStringList& phoneNumbers, const QString& text, int64_t sessionId) {
  TFadexMobilePhoneList phones;
  for (const QString& number : phoneNumbers) {
    auto phone = std::make_unique<TFadexMobilePhone>();
    phone->mobileno = number;
    phones.Add(std::move(phone));
  }
  // An empty number list still makes the call.
  TSmsApi::SmsSendText(sessionId, phones.SaveToXmlText(true), text);
}

}  // namespace quarv
