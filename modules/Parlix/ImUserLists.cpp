// ImUser's handling of the DB service's answers (190): the group lists and
// member lists of the initial report, the end and offline markers and the
// user search. Runs on the thread that delivers 190.
#include <string>
#include <vector>

#include "ImUser.h"
#include "ProtoPeek.h"
#include "ProtoUtil.h"
#include "UserCmdSerializer.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "mediamessage.pb.h"
#include "palvo/Log.h"
#include "util/ParamXml.h"
#include "xml/Element.h"

namespace {

constexpr int kUnforcedPool = 1;  // not read: posts are not forced

}  // namespace

// Sorts one answer by its message type and hands the matching part to a handler. A group list
// makes OnGetGroupList post member requests, whose answers come back through here to
// OnGetGroupMember, which reports the members and opens their channels. The result is 0 on every
// path, so a caller can't tell a dropped answer from a handled one.
int ImUser::OnRecvDBMediaMsg(hubrix::Bytes data) {
  palvo::proto::ArenaMessage<MDBMediaMessage> arenaMessage;
  // The message is reached through the local arenaMessage, so handlers must copy whatever they
  // keep beyond this call.
  MDBMediaMessage& message = *arenaMessage;
  // A damaged answer is dropped whole: acting on half of it could report a
  // list without its members or open channels for ids never meant.
  if (data.size < 0 || (data.size > 0 && data.data == nullptr)) return 0;
  // The size check above has to come first: a negative size cast to size_t would turn into a huge
  // length.
  const auto parsed = palvo::proto::Parse(data.data, static_cast<std::size_t>(data.size), message);
  if (!parsed) {
    PALVO_LOG_ERROR("ImUser::OnRecvDBMediaMsg dropped a damaged answer: %s", parsed.detail.c_str());
    return 0;
  }
  switch (message.edbmessagetype()) {
    case EDBMSGTYPE_GROUPOPER:
      // This test comes before the ordinary group answers and returns, so an answer with a server
      // part never reaches OnGetGroup or the reports of the own lists.
      if (message.has_mservertoservermsg()) {
        OnServerGroupInfo(message);
        return 0;
      }
      if (message.mgroupopermsg().egroupopertype() == EGROUPOPERTYPE_GET)
        OnGetGroup(message.mgroupopermsg().egrouptype(), message.mgroupopermsg().mgetgroupmsg());
      break;
    case EDBMSGTYPE_FRIENDDESC:
      if (message.mfrienddescmsg().edescmessagefindtype() == EDESCMESSAGEFINDTYPE_BASE)
        ReportUserBaseInfo(message.mfrienddescmsg());
      break;
    case EDBMSGTYPE_SEARCHMEMBER:
      OnSearchMemberResult(message.msearchmembermsg());
      break;
    case EDBMSGTYPE_GETGROUPMEMBER:
      OnGetGroupMember(message.mgroupmembermsg());
      break;
    case EDBMSGTYPE_OFFLINEEND:
      // This marker carries no text. The cast gives the null a text pointer type for the call.
      m_pCore->Post(hubrix::msg::kOnImOfflineEnd, static_cast<const char*>(nullptr), false, kUnforcedPool);
      break;
    case EDBMSGTYPE_MANAGERGROUPS:
      if (message.has_mmanagergroupmsg()) OnDBManagerGroups(message.mmanagergroupmsg());
      break;
    case EDBMSGTYPE_MANAGERFRIENDS:
      if (message.has_mmanagerfriendsmsg()) OnDBManagerFriends(message.mmanagerfriendsmsg());
      break;
    case EDBMSGTYPE_PHONE: {
      const MPhoneOperMessage& phone = message.mphoneopermsg();
      // Both the operation and its inner type must match; other phone answers end here without a
      // report.
      if (phone.ephoneopertype() == EPHONEOPERTYPE_FRIEND &&
          phone.mphonefriendmsg().emgropertype() == EMGROPERTYPE_CREATE)
        OnPhoneFriendCreated(phone.mphonefriendmsg().mphonemsg());
      break;
    }
    default:
      // Other types belong to other modules.
      break;
  }
  return 0;
}

// A list answer goes on to OnGetGroupList for any group type. A single group is reported here, and
// no members are requested for it.
void ImUser::OnGetGroup(int groupType, const MGetGroupMessage& get) {
  if (get.egetgrouptype() == EGETGROUPTYPE_LIST) {
    OnGetGroupList(groupType, get.mgetgrouplistmsg());
  } else if (get.egetgrouptype() == EGETGROUPTYPE_ONE && groupType == EGROUPTYPE_CROWDGROUP) {
    // Only a crowd is ever reported alone.
    const MCrowdGroupMessage& crowd = get.mgetonegroupmsg().mcrowdgroupmsg();
    judo::Element root("crowd");
    CUserCmdSerializer::WriteCrowd(crowd, root);
    const std::string text = root.ToString();
    const std::int64_t groupId = crowd.mgroupbasemsg().ngroupid();
    PALVO_LOG_DETAIL(
        "CLIENT-->UI MSG_UI_GROUP_UPDATEGROUPINFO_RESPONSE EGROUPTYPE_CROWDGROUP nGroupID = %lld, "
        "sCrowdXml = %s",
        static_cast<long long>(groupId), text.c_str());
    // The receiver reads parameters by position: group type, group id, then the crowd's XML.
    ParamXml report;
    report.AddInt(EGROUPTYPE_CROWDGROUP).AddLongLong(groupId).AddString(text);
    m_pCore->Post(hubrix::msg::kOnGroupBaseInfoReport, report.ToString(), false, kUnforcedPool);
  }
}

// Builds one XML tree for the whole list and, in the same pass, posts a member request for each
// group in it. The list itself is reported after the loop, and the discussion list also closes the
// initial report.
void ImUser::OnGetGroupList(int groupType, const MGetGroupListMessage& list) {
  judo::Element root("xml");
  switch (groupType) {
    case EGROUPTYPE_PUBGROUP:
      for (const MGroupMessage& group : list.mpubgroupmsglist()) {
        CUserCmdSerializer::WriteGroupTree(group, root, "pubgroup");
        // The top group's own id is passed as the organisation id and stays the same through the
        // recursion into its subgroups.
        RequestPubGroupMembers(group.mgroupbasemsg().ngroupid(), group);
      }
      m_webManager.OnPublicGroupList(list);
      break;
    case EGROUPTYPE_FRIGROUP:
      for (int j = 0; j < list.mfrigroupmsglist_size(); ++j) {
        const MGroupMessage& group = list.mfrigroupmsglist(j);
        // Only the first group can be the default one, and only if its name is exactly "Default".
        // Otherwise m_nDefaultFriendGroupID keeps its earlier value.
        if (j == 0 && group.mgroupbasemsg().sname() == "Default")
          m_nDefaultFriendGroupID = group.mgroupbasemsg().ngroupid();
        CUserCmdSerializer::WriteGroupTree(group, root, "friendgroup");
        RequestFriendGroupMembers(group);
      }
      break;
    case EGROUPTYPE_CROWDGROUP:
      for (const MCrowdGroupMessage& crowd : list.mcrowdgroupmsglist()) {
        CUserCmdSerializer::WriteCrowd(crowd, *root.AddElement("crowd"));
        RequestCrowdMembers(crowd.mgroupbasemsg().ngroupid());
      }
      break;
    case EGROUPTYPE_DISCUSSION:
      for (const MDiscussionGroupMessage& discussion : list.mdiscussiongroupmsglist()) {
        CUserCmdSerializer::WriteGroupBase(discussion.mgroupbasemsg(), *root.AddElement("discussion"));
        RequestDiscussionMembers(discussion.mgroupbasemsg().ngroupid());
      }
      break;
    // Conference lists return at once and give no report, while an unknown type breaks out and is
    // reported with an empty root.
    case EGROUPTYPE_CONFGROUP:
      return;
    default:
      break;
  }
  // An empty list is reported too, as a bare root element, so the GUI gets an answer for a type
  // without groups.
  ReportGroupList(groupType, root.ToString());
  if (groupType == EGROUPTYPE_DISCUSSION) {
    // The discussions come last: the member report ends and the offline
    // messages follow.
    std::string request;
    // The end request must stay behind the member requests posted by the loop above, as it closes
    // the series they form.
    CUserCmdSerializer::BuildGroupMemberEndRequest(request);
    PostDBMediaRequest(request);
    // The start marker is posted before the offline messages are requested, so it goes out ahead
    // of anything that request brings. Its counterpart, kOnImOfflineEnd, follows when the DB
    // service answers with EDBMSGTYPE_OFFLINEEND.
    m_pCore->Post(hubrix::msg::kOnImOfflineStart, static_cast<const char*>(nullptr), false, kUnforcedPool);
    request.clear();
    CUserCmdSerializer::BuildOfflineNotifyRequest(request);
    PostDBMediaRequest(request);
  }
}

void ImUser::ReportGroupList(int groupType, const std::string& text) {
  PALVO_LOG_DETAIL("Client-->UI MSG_UI_GROUP_GETGROUPINFO_RESPONSE eGroupType = %d, sGroupXml = %s",
                   groupType, text.c_str());
  ParamXml report;
  report.AddInt(groupType).AddString(text);
  m_pCore->Post(hubrix::msg::kOnGroupListReport, report.ToString(), false, kUnforcedPool);
}

// Walks the group tree from the top down and posts one request per node. The top group is asked
// for with group id 0, its subgroups with their own id. For organisation 10 with subgroup 11,
// which holds 12, the requests are (10, 0), (10, 11) and (10, 12).
void ImUser::RequestPubGroupMembers(std::int64_t orgId, const MGroupMessage& group) {
  const std::int64_t groupId = group.mgroupbasemsg().ngroupid();
  std::string request;
  CUserCmdSerializer::BuildPubGroupMembersRequest(orgId, groupId == orgId ? 0 : groupId, request);
  PostDBMediaRequest(request);
  for (const MGroupMessage& sub : group.mgroupmsglist()) RequestPubGroupMembers(orgId, sub);
}

// Friend groups have no organisation id, so each request names just the group's own id. Subgroups
// follow their parent.
void ImUser::RequestFriendGroupMembers(const MGroupMessage& group) {
  std::string request;
  CUserCmdSerializer::BuildFriendGroupMembersRequest(group.mgroupbasemsg().ngroupid(), request);
  PostDBMediaRequest(request);
  for (const MGroupMessage& sub : group.mgroupmsglist()) RequestFriendGroupMembers(sub);
}

void ImUser::RequestCrowdMembers(std::int64_t groupId) {
  std::string request;
  CUserCmdSerializer::BuildCrowdMembersRequest(groupId, request);
  PostDBMediaRequest(request);
}

void ImUser::RequestDiscussionMembers(std::int64_t groupId) {
  std::string request;
  CUserCmdSerializer::BuildDiscussionMembersRequest(groupId, request);
  PostDBMediaRequest(request);
}

// Each case fills the XML tree, the GUI's group type, the group id and the entry count; the shared
// code at the end then reports the list and opens the status channels. Cases that return instead
// of breaking skip that code. With own id 7 and public group members 7, 8 and 0, the XML holds 7
// and 8, but only 8 gets a status channel here.
void ImUser::OnGetGroupMember(const MGetGroupMemberMessage& members) {
  judo::Element root("xml");
  std::vector<std::string> statusIds;
  const std::int64_t ownId = GetUserID();
  int guiType = 0;
  std::int64_t groupId = 0;
  int entries = 0;
  // Every member but the own user gets a status channel.
  auto addMember = [&](const MUserBaseMessage& user) -> judo::Element* {
    judo::Element* element = root.AddElement("user");
    CUserCmdSerializer::WriteUser(user, *element);
    // The own user still gets an XML element; its status channel is opened by the end marker's
    // case below.
    if (user.nuserid() != ownId) statusIds.push_back(std::to_string(user.nuserid()));
    return element;
  };
  switch (members.egetgroupmemberopertype()) {
    case EGETGROUPMEMBEROPERTYPE_PUBGROUP: {
      const MGetPubGroupMemberMessage& pub = members.mgetpubgroupmembermsg();
      guiType = EGROUPTYPE_PUBGROUP;
      // Undoes the mapping of RequestPubGroupMembers: group id 0 stands for the organisation
      // itself, so an answer with group 0 and organisation 10 is reported as group 10.
      groupId = pub.ngroupid() != 0 ? pub.ngroupid() : pub.norgid();
      entries = pub.muserbasemsglist_size();
      for (const MUserBaseMessage& user : pub.muserbasemsglist())
        if (user.nuserid() != 0) addMember(user);
      {
        // The members' notice channels, and the announcement and department
        // chat channels when the own user is one of them.
        std::vector<std::int64_t> noticeIds;
        bool ownMember = false;
        for (const MUserBaseMessage& user : pub.muserbasemsglist()) {
          if (user.nuserid() == 0) continue;
          // Unlike the status ids, the notice ids include the own user.
          noticeIds.push_back(user.nuserid());
          ownMember = ownMember || user.nuserid() == ownId;
        }
        m_webManager.OpenChannelsForIDs(noticeIds);
        if (ownMember) m_webManager.OnSelfInPublicGroup(groupId);
      }
      break;
    }
    case EGETGROUPMEMBEROPERTYPE_FRIENDS: {
      const MGetFriendsGroupMemberMessage& friends = members.mgetfriendsgroupmembermsg();
      guiType = EGROUPTYPE_FRIGROUP;
      groupId = friends.ngroupid();
      // Phone contacts count as entries, so a group holding nothing but telephone numbers is still
      // reported.
      entries = friends.mfrienduserbaseinfolist_size() + friends.mphonemsglist_size();
      for (const MFriendUserBaseInfo& entry : friends.mfrienduserbaseinfolist()) {
        if (entry.muserbasemsg().nuserid() == 0) continue;
        judo::Element* element = addMember(entry.muserbasemsg());
        // The attribute is left out when the answer has no comment field.
        if (entry.has_scomment()) element->PutAttrib("commentname", entry.scomment());
      }
      {
        std::vector<std::int64_t> noticeIds;
        for (const MFriendUserBaseInfo& entry : friends.mfrienduserbaseinfolist())
          if (entry.muserbasemsg().nuserid() != 0) noticeIds.push_back(entry.muserbasemsg().nuserid());
        m_webManager.OpenChannelsForIDs(noticeIds);
      }
      // Phone contacts don't go through addMember, so they get no status channel, and they are not
      // among the notice ids either.
      for (const MPhoneMessage& phone : friends.mphonemsglist())
        CUserCmdSerializer::WritePhoneUser(phone, *root.AddElement("user"));
      break;
    }
    case EGETGROUPMEMBEROPERTYPE_CROWD: {
      const MGetCrowdGroupMemberMessage& crowd = members.mgetcrowdgroupmembermsg();
      guiType = EGROUPTYPE_CROWDGROUP;
      groupId = crowd.ngroupid();
      entries = crowd.mcrowdgroupusermsglist_size();
      for (const MCrowdGroupUserMessage& entry : crowd.mcrowdgroupusermsglist()) {
        if (entry.muserbasemsg().nuserid() == 0) continue;
        judo::Element* element = addMember(entry.muserbasemsg());
        if (entry.has_scomment()) element->PutAttrib("commentname", entry.scomment());
        element->PutAttrib("crowdrole", std::to_string(static_cast<int>(entry.ecrowdrole())));
      }
      // The chat channel depends on the group and not on its members: it is requested even if the
      // list is empty.
      CreateMediaChannel(parlix::kMediaTypeChat, groupId);
      break;
    }
    case EGETGROUPMEMBEROPERTYPE_DISCUSSION: {
      const MGetDiscussionGroupMemberMessage& discussion = members.mgetdiscussiongroupmembermsg();
      guiType = EGROUPTYPE_DISCUSSION;
      groupId = discussion.ngroupid();
      entries = discussion.muserbasemsglist_size();
      for (const MUserBaseMessage& user : discussion.muserbasemsglist())
        if (user.nuserid() != 0) addMember(user);
      CreateMediaChannel(parlix::kMediaTypeChat, groupId);
      break;
    }
    case EGETGROUPMEMBEROPERTYPE_END:
      // The marker has no list to report, so this case returns before the shared code.
      m_pCore->Post(hubrix::msg::kOnGroupReportAllEnd, static_cast<const char*>(nullptr), false,
                    kUnforcedPool);
      CreateMediaChannel(parlix::kMediaTypeIMStatus, ownId);
      return;
    case EGETGROUPMEMBEROPERTYPE_IPCAMERA: {
      // Cameras are written directly and not through addMember, so no status channels are opened
      // for them.
      for (const MUserBaseMessage& user : members.mgetipcameramembermsg().muserbasemsglist())
        CUserCmdSerializer::WriteUser(user, *root.AddElement("user"));
      const std::string text = root.ToString();
      PALVO_LOG_DETAIL("Client-->UI MSG_UI_IPCAMERADEV_USERLIST_RESPONS mXml.toString() = %s", text.c_str());
      ParamXml report;
      report.AddString(text);
      m_pCore->Post(hubrix::msg::kIPCameraUserList, report.ToString(), false, kUnforcedPool);
      m_pCore->Post(hubrix::msg::kGetFriendAvatar, report.ToString(), false, kUnforcedPool);
      return;
    }
    default:
      // Conferences (5) and the begin marker (7) carry nothing for the GUI.
      return;
  }
  // A group without entries brings neither a member report nor an avatar request.
  if (entries > 0) {
    const std::string text = root.ToString();
    PALVO_LOG_DETAIL(
        "Client-->UI MSG_UI_GROUP_GETGROUPUSERINFO_RESPONSE eGroupType = %dnGroupID = %lld, "
        "mXml.toString() = %s",
        guiType, static_cast<long long>(groupId), text.c_str());
    // A login brings one of these per group: handed over as built, the
    // lists are neither written as text nor read back.
    ParamXml report;
    report.AddInt(guiType).AddLongLong(groupId).AddString(text);
    m_pCore->PostList(hubrix::msg::kOnGroupUserListReport, report, false, kUnforcedPool);
    // The avatar message takes the user list alone, without group type and id, so it needs its own
    // parameters.
    ParamXml avatars;
    avatars.AddString(text);
    m_pCore->PostList(hubrix::msg::kGetFriendAvatar, avatars, false, kUnforcedPool);
  }
  // The ids are collected first and opened in one call, after the list has been posted.
  if (!statusIds.empty()) CreateMediaChannels(parlix::kMediaTypeIMStatus, statusIds);
}

// Only posts the request; a null keyword is sent as an empty one. The hits arrive later as an
// EDBMSGTYPE_SEARCHMEMBER answer and are reported by OnSearchMemberResult.
int ImUser::SearchMember(const char* szKeyword, std::int32_t nFromIndex, std::int32_t nCount) {
  std::string request;
  CUserCmdSerializer::BuildSearchMemberRequest(szKeyword ? szKeyword : "", nFromIndex, nCount, request);
  PostDBMediaRequest(request);
  return 0;
}

// A search without hits is reported too, as an empty userlist element, so the GUI learns that it
// has ended. The same text is then posted again for the avatars.
void ImUser::OnSearchMemberResult(const MSearchMemberMessage& result) {
  judo::Element root("userlist");
  for (const MUserBaseMessage& user : result.muserbasemsglist())
    CUserCmdSerializer::WriteUser(user, *root.AddElement("user"));
  ParamXml report;
  report.AddString(root.ToString());
  m_pCore->Post(hubrix::msg::kOnImSearchUsersResult, report.ToString(), false, kUnforcedPool);
  m_pCore->Post(hubrix::msg::kGetFriendAvatar, report.ToString(), false, kUnforcedPool);
}
