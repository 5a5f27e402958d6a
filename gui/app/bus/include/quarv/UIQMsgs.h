/*
 * Lets forms, frames and objects of the GUI tell each other about changes without holding
 * references to one another. A sender fills the public members and sends the message, and a
 * handler picks it out by class. Many messages have no members at all: they only say that
 * something happened, and the handler has to look up the new state itself. Object pointers in a
 * message are borrowed and are not published, so they serve the handlers of the original message
 * and not a clone.
 */
#pragma once

// The notifications the GUI's own forms, frames and objects exchange on the
// bus. None adds behaviour; each is sent with Send (the sender frees it)
// unless its sender says otherwise. TBaseUIIMQMsg groups the
// instant-messaging ones, TBaseUIConfQMsg the conference ones.

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>

#include "quarv/QMsg.h"

namespace quarv {

// The parts of a user's data that changed (TUIIMUserBaseInfoChangedMsg).
QUARV_ENUM(TUserBaseInfoType, ubiNickname, ubiMemoName, ubiStatus, ubiStatusDesc, ubiAvatar, ubiSign,
           ubiPrivacy, ubiMobile, ubiTelephone, ubiEmail, ubiAddress, ubiHomepage, ubiFax, ubiJob, ubiSex,
           ubiBirthday, ubiPermission)
using TUserBaseInfoTypeSet = TSet<TUserBaseInfoType>;

// The common ancestor of all the notifications here, so a test for this class matches the
// instant-messaging and conference ones too.
class TBaseUIQMsg : public TQMsg {
  QUARV_QMSG_CLASS(TBaseUIQMsg)
};

// Some TUIIM classes below derive from TBaseUIQMsg instead, for example TUIIMRecvNewMailMsg, so a
// test for this base does not match everything with that prefix.
class TBaseUIIMQMsg : public TBaseUIQMsg {
  QUARV_QMSG_CLASS(TBaseUIIMQMsg)
};

// As with the instant-messaging base, the prefix does not decide membership:
// TUIConfEnterNoDisturbModeMsg and TUIConfAppShareCanceledMsg, among others, sit directly under
// TBaseUIQMsg.
class TBaseUIConfQMsg : public TBaseUIQMsg {
  QUARV_QMSG_CLASS(TBaseUIConfQMsg)
};

// The QPointer turns null by itself once the form is destroyed, so a handler that looks at it late
// must check for null, and should compare it with its own owner before it reacts.
class TUIOwnerComponentDestroyingMsg : public TBaseUIQMsg {
  QUARV_QMSG_CLASS(TUIOwnerComponentDestroyingMsg)

 public:
  // The form that closes (not published: a component is no scalar).
  QPointer<QObject> OwnerComponent;
};

class TUISkinChangedMsg : public TBaseUIQMsg {
  QUARV_QMSG_CLASS(TUISkinChangedMsg)
};

class TUIIMFlashOffsetChangedMsg : public TBaseUIIMQMsg {
  QUARV_QMSG_CLASS(TUIIMFlashOffsetChangedMsg)
};

class TUIIMUserBaseInfoChangedMsg : public TBaseUIIMQMsg {
  QUARV_QMSG_CLASS(TUIIMUserBaseInfoChangedMsg)

 public:
  // One message can report several parts at once, for example ubiNickname together with ubiAvatar.
  // A handler therefore tests whether the parts it shows are in the set.
  TUserBaseInfoTypeSet InfoTypes;
  int64_t UserID = 0;
};

class TUIIMSysOptionsChangedMsg : public TBaseUIIMQMsg {
  QUARV_QMSG_CLASS(TUIIMSysOptionsChangedMsg)
};

class TUIIMCrowdInfoChangedMsg : public TBaseUIIMQMsg {
  QUARV_QMSG_CLASS(TUIIMCrowdInfoChangedMsg)

 public:
  // The only detail given: which crowd changed, not what changed in it. A handler compares the id
  // with its own crowd and then reads the data again.
  int64_t CrowdID = 0;
};

class TUIIMDiscussionInfoChangedMsg : public TBaseUIIMQMsg {
  QUARV_QMSG_CLASS(TUIIMDiscussionInfoChangedMsg)

 public:
  int64_t DiscussionID = 0;
};

class TUIIMOpenCrowdShareFrameMsg : public TBaseUIIMQMsg {
  QUARV_QMSG_CLASS(TUIIMOpenCrowdShareFrameMsg)

 public:
  int64_t CrowdID = 0;
};

class TUIIMShowFileCabmainFormMsg : public TBaseUIQMsg {
  QUARV_QMSG_CLASS(TUIIMShowFileCabmainFormMsg)

 public:
  int FileCabType = 0;
};

class TUIIMNewMailReminderUrlOpenedMsg : public TBaseUIQMsg {
  QUARV_QMSG_CLASS(TUIIMNewMailReminderUrlOpenedMsg)
};

class TUIIMHistoryImportedMsg : public TBaseUIQMsg {
  QUARV_QMSG_CLASS(TUIIMHistoryImportedMsg)
};

class TUIIMFileRecvResultMsg : public TBaseUIIMQMsg {
  QUARV_QMSG_CLASS(TUIIMFileRecvResultMsg)

 public:
  QString FileID;
  // Belongs to the transfer named by FileID; a handler with several transfers must match that id
  // before it uses the result.
  int RecvResult = 0;
};

class TUIConfVideoFrameDestroyedMsg : public TBaseUIConfQMsg {
  QUARV_QMSG_CLASS(TUIConfVideoFrameDestroyedMsg)
};

// Derives from TBaseUIQMsg, unlike TUIConfVideoFrameDestroyedMsg above, so handling the conference
// base class does not cover it.
class TUIConfVideoFrameListUnlockedMsg : public TBaseUIQMsg {
  QUARV_QMSG_CLASS(TUIConfVideoFrameListUnlockedMsg)
};

// Names neither the object nor the property, so a handler has to refresh everything it shows that
// could depend on them.
class TUIConfObjectPropsChangedMsg : public TBaseUIConfQMsg {
  QUARV_QMSG_CLASS(TUIConfObjectPropsChangedMsg)
};

class TUIConfLayoutChangedMsg : public TBaseUIConfQMsg {
  QUARV_QMSG_CLASS(TUIConfLayoutChangedMsg)
};

class TUIConfSysInfoLogMsg : public TBaseUIConfQMsg {
  QUARV_QMSG_CLASS(TUIConfSysInfoLogMsg)

 public:
  QString LogText;
  QString ChatDataXml;
};

class TUIConfOpenFileMgrFormMsg : public TBaseUIConfQMsg {
  QUARV_QMSG_CLASS(TUIConfOpenFileMgrFormMsg)
};

class TUIConfMainFormDestroyedMsg : public TBaseUIConfQMsg {
  QUARV_QMSG_CLASS(TUIConfMainFormDestroyedMsg)
};

class TUIConfDataShareChangedMsg : public TBaseUIConfQMsg {
  QUARV_QMSG_CLASS(TUIConfDataShareChangedMsg)
};

class TUIConfLeaveFullScreenMsg : public TBaseUIConfQMsg {
  QUARV_QMSG_CLASS(TUIConfLeaveFullScreenMsg)
};

class TUIConfMainFormDelayRedrawMsg : public TBaseUIConfQMsg {
  QUARV_QMSG_CLASS(TUIConfMainFormDelayRedrawMsg)

 public:
  // One class serves both directions: the flag tells a handler whether the delay is on or off, so
  // it must be read each time.
  bool Active = false;
};

// The first of the conference reports that pair a ConfID with one value. The id lets a handler
// drop a report about a conference other than its own.
class TUIConfBaseInfoLayoutReportMsg : public TBaseUIConfQMsg {
  QUARV_QMSG_CLASS(TUIConfBaseInfoLayoutReportMsg)

 public:
  int64_t ConfID = 0;
  int Layout = 0;
};

class TUIConfBaseInfoSyncModeReportMsg : public TBaseUIConfQMsg {
  QUARV_QMSG_CLASS(TUIConfBaseInfoSyncModeReportMsg)

 public:
  int64_t ConfID = 0;
  int SyncMode = 0;
};

class TUIConfBaseInfoCanOperateReportMsg : public TBaseUIConfQMsg {
  QUARV_QMSG_CLASS(TUIConfBaseInfoCanOperateReportMsg)

 public:
  // Starts as false, so a report whose sender does not set it denies the permission.
  bool CanOperate = false;
  int64_t ConfID = 0;
};

class TUIConfBaseInfoCanInviteReportMsg : public TBaseUIConfQMsg {
  QUARV_QMSG_CLASS(TUIConfBaseInfoCanInviteReportMsg)

 public:
  bool CanInvite = false;
  int64_t ConfID = 0;
};

class TUIConfShowNoDisturbFormMsg : public TBaseUIConfQMsg {
  QUARV_QMSG_CLASS(TUIConfShowNoDisturbFormMsg)
};

class TUIConfAfterSyncVideosMsg : public TBaseUIConfQMsg {
  QUARV_QMSG_CLASS(TUIConfAfterSyncVideosMsg)
};

class TUIConfBaseInfoVoiceActivationReportMsg : public TBaseUIConfQMsg {
  QUARV_QMSG_CLASS(TUIConfBaseInfoVoiceActivationReportMsg)

 public:
  int64_t ConfID = 0;
  bool Active = false;
};

class TUIConfEnterNoDisturbModeMsg : public TBaseUIQMsg {
  QUARV_QMSG_CLASS(TUIConfEnterNoDisturbModeMsg)
};

class TUIConfAppShareCanceledMsg : public TBaseUIQMsg {
  QUARV_QMSG_CLASS(TUIConfAppShareCanceledMsg)
};

// Does not say which reminder was added; like its counterpart TUINewMsgReminderPopedMsg it only
// prompts a handler to look at the pending reminders again.
class TUINewMsgReminderPushedMsg : public TBaseUIQMsg {
  QUARV_QMSG_CLASS(TUINewMsgReminderPushedMsg)
};

class TUINewMsgReminderPopedMsg : public TBaseUIQMsg {
  QUARV_QMSG_CLASS(TUINewMsgReminderPopedMsg)
};

class TUIIMAudioTransStateChangedMsg : public TBaseUIQMsg {
  QUARV_QMSG_CLASS(TUIIMAudioTransStateChangedMsg)

 public:
  QString FileID;
  // Sent along with ReadState in the same message, so a handler gets both values for FileID
  // whichever of them changed.
  int TransState = 0;
  int ReadState = 0;
};

class TUIIMRecvNewMailMsg : public TBaseUIQMsg {
  QUARV_QMSG_CLASS(TUIIMRecvNewMailMsg)
};

class TUIIMNewRecentMsg : public TBaseUIQMsg {
  QUARV_QMSG_CLASS(TUIIMNewRecentMsg)

 public:
  int ReadState = 0;
  int64_t TimeUTC = 0;
  // The chat message and its conversation, owned by the data model (not
  // published: objects are no scalars).
  const TQuarvBase* ChatData = nullptr;
  // Like ChatData it is borrowed from the data model: a handler must not delete it, and needs to
  // allow for null, the value it has until the sender sets it.
  const TRttiObject* DestObject = nullptr;
};

class TUIIMAddFriendHistoryStateChangedMsg : public TBaseUIQMsg {
  QUARV_QMSG_CLASS(TUIIMAddFriendHistoryStateChangedMsg)

 public:
  int64_t RemoteUserID = 0;
};

}  // namespace quarv
