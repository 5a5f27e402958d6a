/*
 * Describes the mail messages to the class-info system; the mail report carries its content as a
 * TBaseStreamQMsg payload, the others a single result field.
 */
#include "quarv/EmailMsgs.h"

namespace quarv {

QUARV_QMSG_INFO(TEmailStartDetectResultMsg, TQMsg)
QUARV_QMSG_FIELD(StartResult)
QUARV_QMSG_END(TEmailStartDetectResultMsg)

QUARV_QMSG_INFO(TEmailStopDetectResultMsg, TQMsg)
QUARV_QMSG_FIELD(StopResult)
QUARV_QMSG_END(TEmailStopDetectResultMsg)

QUARV_QMSG_INFO(TEmailMailsReportMsg, TBaseStreamQMsg)
QUARV_QMSG_END(TEmailMailsReportMsg)

QUARV_QMSG_INFO(TEmailTestConnectResultMsg, TQMsg)
QUARV_QMSG_FIELD(TestResult)
QUARV_QMSG_END(TEmailTestConnectResultMsg)

}  // namespace quarv
