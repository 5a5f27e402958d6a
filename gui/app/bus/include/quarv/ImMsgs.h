/*
 * Turns instant-messaging callbacks into data objects for the GUI: connection and login, user
 * status and details, offline data, notices and account requests. Each event has its own class,
 * and the bus matches that class exactly, so a subscriber lists every one it wants. Status, reason
 * and result codes are plain integers whose meaning is not defined here.
 */
#pragma once

// The event messages of the instant-messaging family: one per callback of
// the facade's IM record (ImApi.h posts them), fields named after the
// callback's parameters. TImTestConnectServerResultMsg is raised by no
// callback.

#include <QString>
#include <cstdint>

#include "quarv/BaseStreamQMsg.h"

namespace quarv {

class TImConnectServerResultMsg : public TQMsg {
  QUARV_QMSG_CLASS(TImConnectServerResultMsg)

 public:
  int ConnectResult = 0;
};

class TImServerDisconnectedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TImServerDisconnectedMsg)
};

class TImMeLoginResultMsg : public TQMsg {
  QUARV_QMSG_CLASS(TImMeLoginResultMsg)

 public:
  int64_t UserID = 0;
  int Status = 0;
  int64_t ServerTimeUTC = 0;
  QString DBID;
  // Starts at 0, as the other result fields here do, so the poster has to write it: a message left
  // unset looks the same as one that reports 0.
  int LoginResult = 0;
};

class TImMeLogoutMsg : public TQMsg {
  QUARV_QMSG_CLASS(TImMeLogoutMsg)

 public:
  int Reason = 0;
};

class TImUserStatusReportMsg : public TQMsg {
  QUARV_QMSG_CLASS(TImUserStatusReportMsg)

 public:
  int64_t UserID = 0;
  int UEType = 0;
  int NewStatus = 0;
  QString StatusDesc;
};

class TImUserBaseInfoReportMsg : public TQMsg {
  QUARV_QMSG_CLASS(TImUserBaseInfoReportMsg)

 public:
  int64_t UserID = 0;
  QString UserXml;
};

// Adds no field of its own; the users found travel in the stream payload of the base class.
class TImSearchUsersResultMsg : public TBaseStreamQMsg {
  QUARV_QMSG_CLASS(TImSearchUsersResultMsg)
};

// The class name, spelled exactly so, is also its key in the message class registry and the XML
// element name that CreateFromXml looks up. Renaming the class changes both.
class TImModiftyFriendMemoNameResultMsg : public TQMsg {
  QUARV_QMSG_CLASS(TImModiftyFriendMemoNameResultMsg)

 public:
  int64_t UserID = 0;
  QString NewMemoName;
};

class TImUserAvatarReportMsg : public TQMsg {
  QUARV_QMSG_CLASS(TImUserAvatarReportMsg)

 public:
  int AvatarType = 0;
  int64_t UserID = 0;
  QString AvatarName;
};

// Carries nothing to pair it with its end message; a subscriber relies on the order of delivery,
// which follows the order of posting within one thread.
class TImOfflineDataReportBeginMsg : public TQMsg {
  QUARV_QMSG_CLASS(TImOfflineDataReportBeginMsg)
};

class TImOfflineDataReportEndMsg : public TQMsg {
  QUARV_QMSG_CLASS(TImOfflineDataReportEndMsg)
};

class TImCreatePhoneFriendResultMsg : public TQMsg {
  QUARV_QMSG_CLASS(TImCreatePhoneFriendResultMsg)

 public:
  QString PhoneFriendXml;
  int CreateResult = 0;
};

class TImSysNoticeReportMsg : public TQMsg {
  QUARV_QMSG_CLASS(TImSysNoticeReportMsg)

 public:
  int64_t NoticeID = 0;
  int NoticeType = 0;
  QString NoticeTitle;
  QString NoticeURL;
  int64_t IssueTime = 0;
};

class TImUserDestroyedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TImUserDestroyedMsg)

 public:
  int64_t UserID = 0;
};

class TImCreateValidateCodeResultMsg : public TQMsg {
  QUARV_QMSG_CLASS(TImCreateValidateCodeResultMsg)

 public:
  int CreateResult = 0;
};

class TImRegisterPhoneUserResultMsg : public TQMsg {
  QUARV_QMSG_CLASS(TImRegisterPhoneUserResultMsg)

 public:
  int RegisterResult = 0;
};

class TImUpdateUserPwdResultMsg : public TQMsg {
  QUARV_QMSG_CLASS(TImUpdateUserPwdResultMsg)

 public:
  int UpdateResult = 0;
};

// Separate from TImConnectServerResultMsg, so a subscriber to the real connection's result is not
// called for a test.
class TImTestConnectServerResultMsg : public TQMsg {
  QUARV_QMSG_CLASS(TImTestConnectServerResultMsg)

 public:
  int TestResult = 0;
};

}  // namespace quarv
