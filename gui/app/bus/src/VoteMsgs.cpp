/*
 * Describes the messages of a vote's life, each listing VoteID so that a handler can find the
 * vote. Creation lists title, status and user count together; later changes arrive as separate
 * messages with just the changed part. Creation, content changes and answers build on
 * TBaseStreamQMsg.
 */
#include "quarv/VoteMsgs.h"

namespace quarv {

QUARV_QMSG_INFO(TVoteCreatedMsg, TBaseStreamQMsg)
QUARV_QMSG_FIELD(VoteID)
QUARV_QMSG_FIELD(VoteTitle)
QUARV_QMSG_FIELD(Status)
QUARV_QMSG_FIELD(TotalUserCount)
QUARV_QMSG_END(TVoteCreatedMsg)

QUARV_QMSG_INFO(TVoteDestroyedMsg, TQMsg)
QUARV_QMSG_FIELD(VoteID)
QUARV_QMSG_END(TVoteDestroyedMsg)

QUARV_QMSG_INFO(TVoteContentChangedMsg, TBaseStreamQMsg)
QUARV_QMSG_FIELD(VoteID)
QUARV_QMSG_FIELD(VoteTitle)
QUARV_QMSG_END(TVoteContentChangedMsg)

QUARV_QMSG_INFO(TVoteStatusChangedMsg, TQMsg)
QUARV_QMSG_FIELD(VoteID)
QUARV_QMSG_FIELD(Status)
QUARV_QMSG_END(TVoteStatusChangedMsg)

QUARV_QMSG_INFO(TVoteTotalUserCountChangedMsg, TQMsg)
QUARV_QMSG_FIELD(VoteID)
QUARV_QMSG_FIELD(TotalUserCount)
QUARV_QMSG_END(TVoteTotalUserCountChangedMsg)

QUARV_QMSG_INFO(TVoteRecvAnswerMsg, TBaseStreamQMsg)
QUARV_QMSG_FIELD(VoteID)
QUARV_QMSG_FIELD(UserID)
QUARV_QMSG_END(TVoteRecvAnswerMsg)

}  // namespace quarv
