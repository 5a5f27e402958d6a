#pragma once

// The event messages of the SMS family (SmsApi.h posts them). Times are UTC
// Unix seconds, 64-bit.

#include <QString>
#include <cstdint>

#include "quarv/QMsg.h"

namespace quarv {

class TSmsSendTextResultMsg : public TQMsg {
  QUARV_QMSG_CLASS(TSmsSendTextResultMsg)

 public:
  int64_t SessionID = 0;
  QString PhoneNumber;
  int SendResult = 0;
};

class TSmsRecvTextMsg : public TQMsg {
  QUARV_QMSG_CLASS(TSmsRecvTextMsg)

 public:
  QString PhoneNumber;
  QString Text;
  int64_t TimeUTC = 0;
};

}  // namespace quarv
