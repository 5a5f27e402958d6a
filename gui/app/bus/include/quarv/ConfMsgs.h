/*
 * Each class is one conference event, told apart by its type, with public fields for the poster to
 * fill and subscribers to read. Single XML texts travel as QString fields, while the two messages
 * that open synchronised video put their list in the inherited byte payload and add no fields.
 * Numeric fields start at 0, so one left unfilled looks the same as a real 0.
 */
#pragma once

// The event messages of the conference family (ConfApi.h posts them). Ids
// and times are 64-bit; the conference and user XML texts are parsed by the
// subscribers; the synchronised video lists are stream payloads.

#include <QString>
#include <cstdint>

#include "quarv/BaseStreamQMsg.h"

namespace quarv {

class TConfMeEnterResultMsg : public TQMsg {
  QUARV_QMSG_CLASS(TConfMeEnterResultMsg)

 public:
  int64_t ConfID = 0;
  int64_t TimeUTC = 0;
  QString ConfXml;
  int EnterResult = 0;
};

class TConfEnterConfEndMsg : public TQMsg {
  QUARV_QMSG_CLASS(TConfEnterConfEndMsg)

 public:
  int64_t ConfID = 0;
};

class TConfMemberEnterMsg : public TQMsg {
  QUARV_QMSG_CLASS(TConfMemberEnterMsg)

 public:
  int64_t ConfID = 0;
  int64_t UserID = 0;
  int64_t TimeUTC = 0;
  QString UserXml;
};

// Carries no user XML, unlike the enter message, so details of the leaving user must come from
// what was kept under UserID. The ids and the time are all int64_t: a mix-up between them compiles
// silently.
class TConfMemberExitMsg : public TQMsg {
  QUARV_QMSG_CLASS(TConfMemberExitMsg)

 public:
  int64_t ConfID = 0;
  int64_t TimeUTC = 0;
  int64_t UserID = 0;
};

class TConfMeBeKickedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TConfMeBeKickedMsg)

 public:
  int Reason = 0;
};

class TConfNotifyMsg : public TQMsg {
  QUARV_QMSG_CLASS(TConfNotifyMsg)

 public:
  QString ConfXml;
  QString SrcUserXml;
};

class TConfAllSpeakMutedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TConfAllSpeakMutedMsg)
};

// Gives the new chair only; a subscriber that needs the previous one must have remembered it.
class TConfChairChangedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TConfChairChangedMsg)

 public:
  int64_t ConfID = 0;
  int64_t NewChairID = 0;
};

class TConfApplyPermissionMsg : public TQMsg {
  QUARV_QMSG_CLASS(TConfApplyPermissionMsg)

 public:
  int64_t UserID = 0;
  int PermissionType = 0;
};

// Repeats the user and permission type of a request and adds the status, which has to be read: the
// message's arrival alone does not tell it.
class TConfPermissionGrantedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TConfPermissionGrantedMsg)

 public:
  int64_t UserID = 0;
  int PermissionType = 0;
  int PermissionStatus = 0;
};

// Read the list with GetData and GetDataSize together, as the payload has no terminating zero.
class TConfSyncVideoToPCOpenedMsg : public TBaseStreamQMsg {
  QUARV_QMSG_CLASS(TConfSyncVideoToPCOpenedMsg)
};

class TConfSyncVideoPosToPCChangedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TConfSyncVideoPosToPCChangedMsg)

 public:
  int64_t DstUserID = 0;
  QString DeviceID;
  QString PositionXml;
};

// User and device together name the video, as in the position message, where the user is
// DstUserID.
class TConfSyncVideoToPCCanceledMsg : public TQMsg {
  QUARV_QMSG_CLASS(TConfSyncVideoToPCCanceledMsg)

 public:
  int64_t UserID = 0;
  QString DeviceID;
};

class TConfSyncVideoToMobileOpenedMsg : public TBaseStreamQMsg {
  QUARV_QMSG_CLASS(TConfSyncVideoToMobileOpenedMsg)
};

class TConfSyncVideoToMobileCanceledMsg : public TQMsg {
  QUARV_QMSG_CLASS(TConfSyncVideoToMobileCanceledMsg)

 public:
  int64_t UserID = 0;
  QString DeviceID;
};

class TConfServerConnectedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TConfServerConnectedMsg)
};

class TConfServerDisconnectedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TConfServerDisconnectedMsg)
};

}  // namespace quarv
