#pragma once

// The event messages of the chat family (ChatApi.h posts them). Group type
// (a TGroupType as the facade's integer) and id name the conversation as
// the facade reports it; times are UTC Unix seconds; a received text block
// is the stream payload.

#include <QString>
#include <cstdint>

#include "quarv/BaseStreamQMsg.h"
#include "quarv/UIType.h"

namespace quarv {

class TChatRecvTextMessageMsg : public TBaseStreamQMsg {
  QUARV_QMSG_CLASS(TChatRecvTextMessageMsg)

 public:
  int GroupType = gtNone;
  int64_t GroupID = 0;
  int64_t FromUserID = 0;
  int64_t ToUserID = 0;
  int64_t TimeUTC = 0;
  QString TextID;
};

class TChatRecvBinaryMessageMsg : public TQMsg {
  QUARV_QMSG_CLASS(TChatRecvBinaryMessageMsg)

 public:
  int GroupType = gtNone;
  int64_t GroupID = 0;
  int64_t FromUserID = 0;
  int64_t ToUserID = 0;
  int64_t TimeUTC = 0;
  int BinaryType = 0;
  QString BinaryID;
  QString FileName;
};

class TChatSendTextMessageResultMsg : public TQMsg {
  QUARV_QMSG_CLASS(TChatSendTextMessageResultMsg)

 public:
  int GroupType = gtNone;
  int64_t GroupID = 0;
  int64_t FromUserID = 0;
  int64_t ToUserID = 0;
  QString TextID;
  int SendResult = 0;
};

class TChatSendBinaryMessageResultMsg : public TQMsg {
  QUARV_QMSG_CLASS(TChatSendBinaryMessageResultMsg)

 public:
  int GroupType = gtNone;
  int64_t GroupID = 0;
  int64_t FromUserID = 0;
  int64_t ToUserID = 0;
  int BinaryType = 0;
  QString BinaryID;
  int SendResult = 0;
};

class TChatMonitorRecvBinaryResultMsg : public TQMsg {
  QUARV_QMSG_CLASS(TChatMonitorRecvBinaryResultMsg)

 public:
  int BinaryType = 0;
  QString BinaryID;
  int DownloadResult = 0;
};

}  // namespace quarv
