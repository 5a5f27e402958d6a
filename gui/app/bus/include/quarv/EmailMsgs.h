#pragma once

// The event messages of the e-mail family (EmailApi.h posts them). The mails
// report is an XML stream payload.

#include <QString>
#include <cstdint>

#include "quarv/BaseStreamQMsg.h"

namespace quarv {

class TEmailStartDetectResultMsg : public TQMsg {
  QUARV_QMSG_CLASS(TEmailStartDetectResultMsg)

 public:
  int StartResult = 0;
};

class TEmailStopDetectResultMsg : public TQMsg {
  QUARV_QMSG_CLASS(TEmailStopDetectResultMsg)

 public:
  int StopResult = 0;
};

class TEmailMailsReportMsg : public TBaseStreamQMsg {
  QUARV_QMSG_CLASS(TEmailMailsReportMsg)
};

class TEmailTestConnectResultMsg : public TQMsg {
  QUARV_QMSG_CLASS(TEmailTestConnectResultMsg)

 public:
  int TestResult = 0;
};

}  // namespace quarv
