/*
 * Carries SIP and H.323 events to subscribers as plain values. The four call messages share the
 * URI through one base class, so code that only needs the address can work on the base. The
 * volume, mute, level and video window messages hold no URI or other call id, and the two messages
 * at the end identify their call by group, URI and SipH323UserID.
 */
#pragma once

// The event messages of the SIP and H.323 family (SipApi.h posts them).
// Window is the video module's render-surface id, copied through unchanged.

#include <QString>
#include <cstdint>

#include "quarv/QMsg.h"
#include "quarv/UIType.h"

namespace quarv {

// The base of the four call messages.
class TBaseSipImChatMsg : public TQMsg {
  QUARV_QMSG_CLASS(TBaseSipImChatMsg)

 public:
  QString URI;
};

class TSipImChatInviteMsg : public TBaseSipImChatMsg {
  QUARV_QMSG_CLASS(TSipImChatInviteMsg)

 public:
  bool Video = false;
};

class TSipImChatAcceptedMsg : public TBaseSipImChatMsg {
  QUARV_QMSG_CLASS(TSipImChatAcceptedMsg)

 public:
  bool Video = false;
};

class TSipImChatFailureMsg : public TBaseSipImChatMsg {
  QUARV_QMSG_CLASS(TSipImChatFailureMsg)

 public:
  // An int of its own on the failure message only; TSipImChatClosedMsg has just the URI, so a
  // close gives no reason.
  int Error = 0;
};

class TSipImChatClosedMsg : public TBaseSipImChatMsg {
  QUARV_QMSG_CLASS(TSipImChatClosedMsg)
};

class TSipMicMaxVolumeReportMsg : public TQMsg {
  QUARV_QMSG_CLASS(TSipMicMaxVolumeReportMsg)

 public:
  int Volume = 0;
};

class TSipMicMuteChangedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TSipMicMuteChangedMsg)

 public:
  bool Muted = false;
};

class TSipSpkMaxVolumeReportMsg : public TQMsg {
  QUARV_QMSG_CLASS(TSipSpkMaxVolumeReportMsg)

 public:
  int Volume = 0;
};

class TSipSpkMuteChangedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TSipSpkMuteChangedMsg)

 public:
  bool Muted = false;
};

class TSipCurrentLevelMsg : public TQMsg {
  QUARV_QMSG_CLASS(TSipCurrentLevelMsg)

 public:
  int SpkLevel = 0;
  int MicLevel = 0;
};

class TSipLocalVideoHwndMsg : public TQMsg {
  QUARV_QMSG_CLASS(TSipLocalVideoHwndMsg)

 public:
  // A surface id held in an int, not a native window handle, whatever the class name suggests.
  int Window = 0;
};

class TSipRemoteVideoHwndMsg : public TQMsg {
  QUARV_QMSG_CLASS(TSipRemoteVideoHwndMsg)

 public:
  int Window = 0;
};

class TSipInviteSipH323ResultMsg : public TQMsg {
  QUARV_QMSG_CLASS(TSipInviteSipH323ResultMsg)

 public:
  // Kept as int, not TGroupType, because a value from outside may be any integer; compare it with
  // the gt names and allow for none of them matching.
  int GroupType = gtNone;
  int64_t GroupID = 0;
  int SipH323OperType = 0;
  QString CallURI;
  int64_t SipH323UserID = 0;
  int CallStatus = 0;
};

class TSipSipH323DestroyedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TSipSipH323DestroyedMsg)

 public:
  int GroupType = gtNone;
  int64_t GroupID = 0;
  int SipH323OperType = 0;
  // The same kind of address is called CallURI in TSipInviteSipH323ResultMsg, so code that handles
  // both messages must use the right name for each.
  QString URI;
  int64_t SipH323UserID = 0;
};

}  // namespace quarv
