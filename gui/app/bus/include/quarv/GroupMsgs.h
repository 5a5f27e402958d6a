/*
 * Brings group, membership and server-list events to GUI subscribers as data objects that are
 * filled, posted and then read during delivery. Full lists travel as a stream payload, while a
 * single group or user travels as an XML string or as bare ids. Most classes name their group by
 * GroupType and GroupID; those without a GroupID leave the subscriber to work from GroupXml. The
 * bus frees a posted message after its delivery, so a subscriber that needs one longer clones it
 * or clears NeedFree.
 */
#pragma once

// The event messages of the group family (GroupApi.h posts them). GroupType
// carries a TGroupType (UIType.h) as the integer the facade reported. The
// list reports carry their XML as the payload; the data model parses and
// attaches it once per delivery.

#include <QString>
#include <cstdint>
#include <memory>

#include "quarv/BaseAttachObjectStreamQMsg.h"
#include "quarv/UIType.h"

namespace quarv {

// Has no fields, so it brackets the list reports by order alone. The bus delivers the posts of one
// thread in posting order, so reports posted between this and the end message also arrive between
// them; posting them from different threads would lose that.
class TGroupListReportBeginMsg : public TQMsg {
  QUARV_QMSG_CLASS(TGroupListReportBeginMsg)
};

class TGroupListReportEndMsg : public TQMsg {
  QUARV_QMSG_CLASS(TGroupListReportEndMsg)
};

class TGroupListReportMsg : public TBaseAttachObjectStreamQMsg {
  QUARV_QMSG_CLASS(TGroupListReportMsg)

 public:
  // Held as a plain int, so a value outside TGroupType can arrive here; a switch over it needs a
  // default branch.
  int GroupType = gtNone;
};

class TGroupAddedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TGroupAddedMsg)

 public:
  int GroupType = gtNone;
  int64_t ParentGroupID = 0;
  int64_t GroupID = 0;
  QString GroupXml;
};

class TGroupUserListReportMsg : public TBaseAttachObjectStreamQMsg {
  QUARV_QMSG_CLASS(TGroupUserListReportMsg)

 public:
  int GroupType = gtNone;
  int64_t GroupID = 0;
};

class TGroupUserAddedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TGroupUserAddedMsg)

 public:
  int GroupType = gtNone;
  int64_t GroupID = 0;
  QString UserXml;
};

// TFoundationBusLinks also takes this message, and TGroupDestroyedMsg, to the open user selection
// frames, so a change to the fields of either reaches beyond the group views.
class TGroupUserDeletedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TGroupUserDeletedMsg)

 public:
  int GroupType = gtNone;
  int64_t GroupID = 0;
  int64_t UserID = 0;
};

// No GroupID here: the group is described by GroupXml alone, and the inviting side by SrcUserXml.
class TGroupUserInviteMsg : public TQMsg {
  QUARV_QMSG_CLASS(TGroupUserInviteMsg)

 public:
  int GroupType = gtNone;
  QString GroupXml;
  QString SrcUserXml;
  QString Reason;
};

class TGroupBaseInfoReportMsg : public TQMsg {
  QUARV_QMSG_CLASS(TGroupBaseInfoReportMsg)

 public:
  int GroupType = gtNone;
  int64_t GroupID = 0;
  QString GroupXml;
};

class TGroupDestroyedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TGroupDestroyedMsg)

 public:
  int GroupType = gtNone;
  int64_t GroupID = 0;
  bool MoveUserToRoot = false;
};

class TGroupMeBeKickedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TGroupMeBeKickedMsg)

 public:
  int GroupType = gtNone;
  int64_t GroupID = 0;
  int64_t AdminUserID = 0;
};

// One GroupType serves both the source and the destination, so the message cannot describe a move
// between groups of different types.
class TGroupUserMovedToGroupMsg : public TQMsg {
  QUARV_QMSG_CLASS(TGroupUserMovedToGroupMsg)

 public:
  int GroupType = gtNone;
  int64_t SrcGroupID = 0;
  int64_t DstGroupID = 0;
  int64_t UserID = 0;
};

class TGroupUserInviteAcceptedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TGroupUserInviteAcceptedMsg)

 public:
  int GroupType = gtNone;
  int64_t GroupID = 0;
  int64_t UserID = 0;
};

class TGroupUserInviteRefusedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TGroupUserInviteRefusedMsg)

 public:
  int GroupType = gtNone;
  int64_t GroupID = 0;
  int64_t UserID = 0;
  QString Reason;
};

class TGroupJoinFailureMsg : public TQMsg {
  QUARV_QMSG_CLASS(TGroupJoinFailureMsg)

 public:
  int GroupType = gtNone;
  int64_t GroupID = 0;
  int ErrorNo = 0;
};

class TGroupApplyJoinMsg : public TQMsg {
  QUARV_QMSG_CLASS(TGroupApplyJoinMsg)

 public:
  int GroupType = gtNone;
  int64_t GroupID = 0;
  QString UserXml;
  QString Reason;
};

class TGroupApplyAcceptedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TGroupApplyAcceptedMsg)

 public:
  int GroupType = gtNone;
  QString GroupXml;
};

class TGroupApplyRefusedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TGroupApplyRefusedMsg)

 public:
  int GroupType = gtNone;
  QString GroupXml;
  QString Reason;
};

class TGroupCreateResultMsg : public TQMsg {
  QUARV_QMSG_CLASS(TGroupCreateResultMsg)

 public:
  int GroupType = gtNone;
  int64_t GroupID = 0;
  QString GroupXml;
  int CreateResult = 0;
};

class TGroupSearchGroupReportMsg : public TBaseStreamQMsg {
  QUARV_QMSG_CLASS(TGroupSearchGroupReportMsg)

 public:
  int GroupType = gtNone;
};

// GroupList starts null, and the subscriber that parses the payload fills it for the later ones.
// As it is not published, CloneMsg does not carry it over: a clone starts with a null list and its
// holder has to parse the payload again.
class TServerGroupListReportMsg : public TBaseStreamQMsg {
  QUARV_QMSG_CLASS(TServerGroupListReportMsg)

 public:
  int ServerID = 0;
  QString ServerXml;
  int GroupType = gtNone;
  // The group list parsed from the payload by the first subscriber that
  // needs it (not published); freed with the message.
  std::unique_ptr<TQuarvObjectList> GroupList;
};

class TServerDeletedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TServerDeletedMsg)

 public:
  int ServerID = 0;
};

// Not a subclass of TServerDeletedMsg and carries no ServerID; code that tracks servers must
// subscribe to both classes, or it misses the removal of all at once.
class TServerAllDeletedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TServerAllDeletedMsg)
};

}  // namespace quarv
