/*
 * Describes the two SMS messages: a send result, tied to its request by SessionID and PhoneNumber,
 * and a received text.
 */
#include "quarv/SmsMsgs.h"

namespace quarv {

QUARV_QMSG_INFO(TSmsSendTextResultMsg, TQMsg)
QUARV_QMSG_FIELD(SessionID)
QUARV_QMSG_FIELD(PhoneNumber)
QUARV_QMSG_FIELD(SendResult)
QUARV_QMSG_END(TSmsSendTextResultMsg)

QUARV_QMSG_INFO(TSmsRecvTextMsg, TQMsg)
QUARV_QMSG_FIELD(PhoneNumber)
QUARV_QMSG_FIELD(Text)
QUARV_QMSG_FIELD(TimeUTC)
QUARV_QMSG_END(TSmsRecvTextMsg)

}  // namespace quarv
