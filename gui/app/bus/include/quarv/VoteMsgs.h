#pragma once

// The event messages of the vote family (VoteApi.h posts them). The questions
// of a vote are an opaque block, copied by its length with any zero bytes;
// the answers are an XML stream payload.

#include <QString>
#include <cstdint>

#include "quarv/BaseStreamQMsg.h"

namespace quarv {

class TVoteCreatedMsg : public TBaseStreamQMsg {
  QUARV_QMSG_CLASS(TVoteCreatedMsg)

 public:
  QString VoteID;
  QString VoteTitle;
  int Status = 0;
  int TotalUserCount = 0;
};

class TVoteDestroyedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TVoteDestroyedMsg)

 public:
  QString VoteID;
};

class TVoteContentChangedMsg : public TBaseStreamQMsg {
  QUARV_QMSG_CLASS(TVoteContentChangedMsg)

 public:
  QString VoteID;
  QString VoteTitle;
};

class TVoteStatusChangedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TVoteStatusChangedMsg)

 public:
  QString VoteID;
  int Status = 0;
};

class TVoteTotalUserCountChangedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TVoteTotalUserCountChangedMsg)

 public:
  QString VoteID;
  int TotalUserCount = 0;
};

class TVoteRecvAnswerMsg : public TBaseStreamQMsg {
  QUARV_QMSG_CLASS(TVoteRecvAnswerMsg)

 public:
  QString VoteID;
  int64_t UserID = 0;
};

}  // namespace quarv
