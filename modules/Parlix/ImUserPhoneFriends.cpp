// ImUser's phone friends (contacts that are only a telephone number) and the
// public groups of other servers. The requests run on pool 0, the database
// answers on the DB channel's thread.
#include <string>

#include "FriendEvents.h"
#include "ImUser.h"
#include "UserCmdSerializer.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "palvo/Log.h"
#include "util/ParamXml.h"
#include "xml/Element.h"

namespace {

constexpr int kUnforcedPool = 1;  // not read: posts are not forced

}  // namespace

int ImUser::CreatePhoneFriend(const char* szPhoneFriendXml) {
  const std::string text = szPhoneFriendXml ? szPhoneFriendXml : "";
  std::string request;
  // A text that is no document ends the request (the reader logs it).
  if (CUserCmdSerializer::BuildCreatePhoneFriendRequest(GetUserID(), text, request))
    PostDBMediaRequest(request);
  return 0;
}

int ImUser::UpdatePhoneFriend(std::int64_t nPhoneFriendUserID, const char* szPhoneFriendXml) {
  std::string request;
  if (CUserCmdSerializer::BuildUpdatePhoneFriendRequest(nPhoneFriendUserID, GetUserID(),
                                                        szPhoneFriendXml ? szPhoneFriendXml : "", request))
    PostDBMediaRequest(request);
  return 0;
}

int ImUser::DestroyPhoneFriend(std::int64_t nPhoneFriendUserID) {
  std::string request;
  CUserCmdSerializer::BuildDestroyPhoneFriendRequest(nPhoneFriendUserID, GetUserID(), request);
  PostDBMediaRequest(request);
  // The GUI drops a phone friend as it drops any friend.
  NotifyFriendDeleted(nPhoneFriendUserID);
  return 0;
}

void ImUser::OnPhoneFriendCreated(const MPhoneMessage& phone) {
  judo::Element element("phone");
  CUserCmdSerializer::WritePhone(phone, element);
  const std::string text = element.ToString();
  const int result = phone.nuserid() > 0 ? 1 : 0;
  PALVO_LOG_DETAIL(
      "CLIENT-->UI MSG_UI_SIP_CREATEPHONEFRIEND_RESPONSE PhoneElem.toString() = %s, nResult = %d",
      text.c_str(), result);
  ParamXml report;
  report.AddString(text).AddInt(result);
  m_pCore->Post(hubrix::msg::kOnImPhoneFriendCreateResult, report.ToString(), false, kUnforcedPool);
}

void ImUser::OnServerGroupInfo(const MDBMediaMessage& answer) {
  const MGroupOperMessage& oper = answer.mgroupopermsg();
  if (oper.egrouptype() != EGROUPTYPE_PUBGROUP) return;
  const MGroupMessage& group = oper.mgetgroupmsg().mgetonegroupmsg().mpubgroupmsg();
  judo::Element groups("xml");
  CUserCmdSerializer::WriteGroupTree(group, groups, "pubgroup");
  RequestPubGroupMembers(group.mgroupbasemsg().ngroupid(), group);
  const MServerMessage& server = answer.mservertoservermsg().mservermsg();
  judo::Element serverElement("server");
  CUserCmdSerializer::WriteServer(server, serverElement);
  const std::string serverText = serverElement.ToString();
  const std::string groupsText = groups.ToString();
  const int serverId = server.ndomainid();
  PALVO_LOG_DETAIL(
      "CLIENT-->UI MSG_UI_SERVER_GETGROUPINFO_RESPONSE nDomainID = %d nServerInfo = %s eGroupType = %s "
      "GroupInfo = %s",
      serverId, serverText.c_str(), "EGROUPTYPE_PUBGROUP", groupsText.c_str());
  ParamXml report;
  report.AddInt(serverId).AddString(serverText).AddInt(EGROUPTYPE_PUBGROUP).AddString(groupsText);
  m_pCore->Post(hubrix::msg::kOnServerListReport, report.ToString(), false, kUnforcedPool);
  m_webManager.OpenChannelsForIDs({serverId, GetServerID()});
}
