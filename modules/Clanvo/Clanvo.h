#pragma once

// Clanvo: the group module. Crowds (group type 3) and discussion groups
// (group type 5): the GUI's group requests, the database service's answers
// (190), the group records that peers forward through the IM module (109)
// and the group envelopes of the signalling server (102). Each is handed to
// the group object of the group type it carries (CDissGroupOper,
// CCrowdGroupOper, made in that order); other group types are not ours and
// are dropped.
//
// A forwarded record (109) is acted on only when it is addressed to this
// user and its sending client is the user that the operation names as
// acting: otherwise any peer could make this client send group operations
// under its name. Records that do not parse are dropped whole.
//
// Threads: the requests, 109 and 102 on core pool 0; 190 on the DB relay's
// receiving thread (it is sent synchronously). The handler table is built
// before any handler is registered and never changes afterwards.

#include <cstdint>
#include <map>
#include <memory>

#include "BaseController.h"
#include "BaseGroupOper.h"
#include "HandlerTable.h"
#include "hubrix/BusArgs.h"

class QuarvMessage;

class CClanvo : public BaseController {
 public:
  CClanvo();
  ~CClanvo() override;

  using BaseController::Initialize;
  using BaseController::Uninitialize;
  bool RegisterMessages() override;
  // Shut-down thread: handlers removed, every channel ended.
  void OnUninitialize() override;

  // GUI requests (pool 0).
  int CreateGroup(std::int32_t nGroupType, const char* szGroupXml, const char* szUsersXml);
  int DelGroup(std::int32_t nGroupType, std::int64_t nGroupID);
  int InviteJoinGroup(std::int32_t nGroupType, const char* szGroupXml, const char* szUsersXml,
                      const char* szReason);
  int DelGroupUser(std::int32_t nGroupType, std::int64_t nGroupID, std::int64_t nUserID);
  int LeaveGroup(std::int32_t nGroupType, std::int64_t nGroupID);
  int ModifyGroupInfo(std::int32_t nGroupType, std::int64_t nGroupID, const char* szGroupXml);
  int AcceptInviteJoinGroup(std::int32_t nGroupType, std::int64_t nGroupID, std::int64_t nDstUserID);
  int RefuseInviteJoinGroup(std::int32_t nGroupType, std::int64_t nGroupID, std::int64_t nDstUserID,
                            const char* szReason);
  int ApplyJoinGroup(std::int32_t nGroupType, std::int64_t nGroupID, const char* szReason);
  int AcceptApplyJoinGroup(std::int32_t nGroupType, std::int64_t nGroupID, std::int64_t nUserID);
  int SearchGroup(std::int32_t nGroupType, const char* szKeyword, std::int32_t nFromIndex,
                  std::int32_t nCount);
  int RefuseApplyJoinGroup(std::int32_t nGroupType, std::int64_t nGroupID, std::int64_t nUserID,
                           const char* szReason);
  // The DB relay's thread.
  int OnRecvDBMediaMsg(hubrix::Bytes data);
  // Pool 0.
  int OnRecvIMStatusMessage(hubrix::Bytes data);
  int OnRecvMessage(const QuarvMessage* envelope);

  // The object of a group type, or null.
  CBaseGroupOper* Find(int groupType) const;

 private:
  void LogDropped(const char* what);

  // Group type -> object; filled before the handlers are registered.
  std::map<int, std::unique_ptr<CBaseGroupOper>> m_opers;
  palvo::util::RateLimitedLog m_dropLog{std::chrono::seconds(1)};
  Fundara::HandlerTable m_handlers;
};
