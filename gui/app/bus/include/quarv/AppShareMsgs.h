/*
 * Plain data carriers whose type says which event happened and whose public fields say to what it
 * applies. A one-to-one share is followed from invite to close by its session id, while control
 * data and group shares are matched by device id.
 */
#pragma once

// The event messages of the application-sharing family (AppShareApi.h posts
// them): one-to-one shares keyed by a session id, remote control, and group
// shares named by the video device that carries them.

#include <QString>
#include <cstdint>

#include "quarv/BaseStreamQMsg.h"
#include "quarv/UIType.h"

namespace quarv {

// The only one-to-one message here with user ids; the later ones of the session carry just the id,
// so a subscriber has to relate them to what it kept.
class TAppShareImChatInviteMsg : public TQMsg {
  QUARV_QMSG_CLASS(TAppShareImChatInviteMsg)

 public:
  QString SessionID;
  int64_t FromUserID = 0;
  int64_t HostUserID = 0;
};

class TAppShareImChatAcceptedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TAppShareImChatAcceptedMsg)

 public:
  QString SessionID;
};

class TAppShareImChatRefusedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TAppShareImChatRefusedMsg)

 public:
  QString SessionID;
};

class TAppShareImChatClosedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TAppShareImChatClosedMsg)

 public:
  QString SessionID;
};

class TAppShareImControlApplyMsg : public TQMsg {
  QUARV_QMSG_CLASS(TAppShareImControlApplyMsg)

 public:
  QString SessionID;
};

class TAppShareImControlAcceptedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TAppShareImControlAcceptedMsg)

 public:
  QString SessionID;
};

class TAppShareImControlRefusedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TAppShareImControlRefusedMsg)

 public:
  QString SessionID;
};

class TAppShareImControlReleasedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TAppShareImControlReleasedMsg)

 public:
  QString SessionID;
};

// The control bytes are the stream payload, to be read with GetDataSize since they may hold zeros.
class TAppShareRecvControlDataMsg : public TBaseStreamQMsg {
  QUARV_QMSG_CLASS(TAppShareRecvControlDataMsg)

 public:
  QString DeviceID;
};

class TAppShareGroupCreatedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TAppShareGroupCreatedMsg)

 public:
  int GroupType = gtNone;
  int64_t GroupID = 0;
  int64_t HostUserID = 0;
  QString DeviceID;
};

// Names no group or host: match DeviceID with the one from the created message.
class TAppShareGroupDestroyedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TAppShareGroupDestroyedMsg)

 public:
  QString DeviceID;
};

}  // namespace quarv
