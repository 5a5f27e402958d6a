/*
 * Acts as the database service: it admits a connection, pushes the user's groups and conference
 * notices, and then answers requests. OnData demands a route-table apply first and passes later
 * requests to Answer, which picks a handler by message type. Handlers read and change the shared
 * Directory, so a change made over one connection shows in later answers on others. Offline files
 * and held end markers wait in the role itself, for AnswerOffline and ReleaseOfflineEnd. Switches
 * set by Configure make chosen operations refuse or wait.
 */
#include "DbRole.h"

#include <algorithm>
#include <cctype>
#include <ctime>

#include "ProtoUtil.h"
#include "Roles.h"
#include "SmsRole.h"
#include "util/MediaRules.h"

namespace standin {

namespace dbrole {

// Partial serialization lets a message go out even when a required field is unset.
void Send(Server& server, Connection& c, const MDBMediaMessage& answer) {
  server.SendLocked(c, 1, answer.SerializePartialAsString());
}

std::string Lower(std::string text) {
  // The lambda takes unsigned char because tolower is undefined for negative values, which
  // non-ASCII bytes have where char is signed.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return text;
}

}  // namespace dbrole

using dbrole::Lower;
using dbrole::Send;

namespace {

void WriteGroup(const PubGroup& in, MGroupMessage& out) {
  out.mutable_mgroupbasemsg()->set_ngroupid(in.id);
  out.mutable_mgroupbasemsg()->set_sname(in.name);
  // Recursion copies the tree at any depth and ends at a group without subgroups.
  for (const PubGroup& sub : in.groups) WriteGroup(sub, *out.add_mgroupmsglist());
}

}  // namespace

void DbRole::OnData(Server& server, Connection& c, int kind, const char* data, int length) {
  RecordFrame(c, kind, data, length);
  MDBMediaMessage request;
  const bool parsed = static_cast<bool>(palvo::proto::Parse(data, static_cast<std::size_t>(length), request));
  // A wrong kind closes the connection whether or not the payload could be parsed.
  if (kind != 1) {
    server.CloseLocked(c);
    return;
  }
  if (c.state == 0) {
    // The route-table apply comes first and names a user who is logged in,
    // or the connection is refused.
    if (!parsed || !request.has_mroutertablemsg() ||
        request.mroutertablemsg().eroutertype() != EROUTERTYPE_APPLY ||
        m_directory->Sessions().count(request.mroutertablemsg().nuserid()) == 0) {
      server.CloseLocked(c);
      return;
    }
  }
  // Once admitted, a connection survives an unreadable frame, which is just dropped. Before that,
  // the check above closes it.
  if (!parsed) return;
  if (request.has_mroutertablemsg()) {
    const MRouterTableMessage& table = request.mroutertablemsg();
    // Later applies and releases speak for the same user.
    if (c.state == 1 && table.has_nuserid() && table.nuserid() != c.userId) {
      server.CloseLocked(c);
      return;
    }
    // Runs for the first apply too, so its ids are registered before the reports go out.
    for (const std::string& id : table.smediaidlist()) {
      if (table.eroutertype() == EROUTERTYPE_APPLY) c.mediaIds.insert(id);
      if (table.eroutertype() == EROUTERTYPE_RELEASE) c.mediaIds.erase(id);
    }
    // Only the change from state 0 triggers the reports; later applies just add ids. userId is set
    // first because SendGroupReport looks the user up by it.
    if (table.eroutertype() == EROUTERTYPE_APPLY && c.state == 0) {
      c.state = 1;
      c.userId = table.nuserid();
      SendGroupReport(server, c);
      SendConfNotices(server, c);
    }
    return;
  }
  // The heartbeat goes back byte for byte, unless the switch is off.
  if (request.edbmessagetype() == EDBMSGTYPE_HEARTBEAT) {
    if (m_answerHeartbeats) server.SendLocked(c, 1, std::string_view(data, static_cast<std::size_t>(length)));
    return;
  }
  // A request the database does not know gets no answer.
  Answer(server, c, request);
}

void DbRole::SendGroupReport(Server& server, Connection& c) {
  // Configured reports replace the whole generated sequence and are sent as they stand, in their
  // order.
  if (!m_groupReport.empty()) {
    for (const std::string& report : m_groupReport) server.SendLocked(c, 1, report);
    return;
  }
  // A session may belong to a user the Directory has no account for; such a user gets no generated
  // report.
  if (!m_directory->FindUser(c.userId)) return;
  // The discussion list comes last: the client asks for END after it.
  for (EGROUPTYPE type : {EGROUPTYPE_PUBGROUP, EGROUPTYPE_FRIGROUP, EGROUPTYPE_CROWDGROUP})
    SendGroupList(server, c, type);
  SendConfList(server, c);
  SendGroupList(server, c, EGROUPTYPE_DISCUSSION);
}

// Builds one answer with the whole list of one type. It serves both the report after the first
// apply and a client's own list request, so the two have the same form.
void DbRole::SendGroupList(Server& server, Connection& c, EGROUPTYPE type) {
  MDBMediaMessage answer;
  answer.set_edbmessagetype(EDBMSGTYPE_GROUPOPER);
  MGroupOperMessage* oper = answer.mutable_mgroupopermsg();
  oper->set_egroupopertype(EGROUPOPERTYPE_GET);
  oper->set_egrouptype(type);
  oper->mutable_mgetgroupmsg()->set_egetgrouptype(EGETGROUPTYPE_LIST);
  MGetGroupListMessage* list = oper->mutable_mgetgroupmsg()->mutable_mgetgrouplistmsg();
  switch (type) {
    case EGROUPTYPE_PUBGROUP:
      // Public groups go to every user with their nested subgroups, while the cases below pick
      // what belongs to this user.
      for (const PubGroup& group : m_directory->PublicGroups())
        WriteGroup(group, *list->add_mpubgroupmsglist());
      break;
    case EGROUPTYPE_FRIGROUP:
      for (const FriendGroup& group : m_directory->FriendGroups(c.userId)) {
        MGroupMessage* out = list->add_mfrigroupmsglist();
        out->mutable_mgroupbasemsg()->set_ngroupid(group.id);
        out->mutable_mgroupbasemsg()->set_sname(group.name);
      }
      break;
    case EGROUPTYPE_CROWDGROUP:
      for (const TeamGroup& crowd : m_directory->Crowds()) {
        // Crowds the user is not in are left out, as are discussions below.
        if (crowd.HasMember(c.userId)) WriteCrowd(crowd, *list->add_mcrowdgroupmsglist());
      }
      break;
    case EGROUPTYPE_DISCUSSION:
      for (const TeamGroup& discussion : m_directory->Discussions()) {
        if (discussion.HasMember(c.userId))
          WriteGroupBase(discussion, *list->add_mdiscussiongroupmsglist()->mutable_mgroupbasemsg());
      }
      break;
    // Another type still gets an answer, with an empty list, so the client is not left waiting.
    default:
      break;
  }
  Send(server, c, answer);
}

// Returns true when the request is of a kind handled here, even if the handler sends nothing, as
// for an avatar change. False means the kind is unknown or is a group operation other than the
// ones below. OnData treats both alike.
bool DbRole::Answer(Server& server, Connection& c, const MDBMediaMessage& request) {
  switch (request.edbmessagetype()) {
    case EDBMSGTYPE_GETGROUPMEMBER:
      // Conference members have a handler of their own; the other member kinds share
      // AnswerMembers.
      if (request.mgroupmembermsg().egetgroupmemberopertype() == EGETGROUPMEMBEROPERTYPE_CONF)
        AnswerConfMembers(server, c, request.mgroupmembermsg().mgetconfgroupmembermsg());
      else
        AnswerMembers(server, c, request.mgroupmembermsg());
      return true;
    case EDBMSGTYPE_CONFDB:
      OnConfRecord(server, c, request.mconfdbmsg());
      return true;
    case EDBMSGTYPE_OFFLINENOTIFY:
      AnswerOffline(server, c);
      return true;
    case EDBMSGTYPE_FRIENDDESC:
      AnswerFriendDesc(server, c, request.mfrienddescmsg());
      return true;
    case EDBMSGTYPE_SEARCHMEMBER:
      AnswerSearch(server, c, request.msearchmembermsg());
      return true;
    case EDBMSGTYPE_GROUPOPER: {
      const MGroupOperMessage& oper = request.mgroupopermsg();
      // Manager and file operations branch off first. Of what remains, only a GET for a LIST is
      // answered.
      if (oper.egroupopertype() == EGROUPOPERTYPE_MANAGER) {
        AnswerGroupManager(server, c, oper);
        return true;
      }
      if (oper.egroupopertype() == EGROUPOPERTYPE_FILE) {
        AnswerGroupFile(server, c, oper);
        return true;
      }
      if (oper.egroupopertype() != EGROUPOPERTYPE_GET ||
          oper.mgetgroupmsg().egetgrouptype() != EGETGROUPTYPE_LIST)
        return false;
      SendGroupList(server, c, oper.egrouptype());
      return true;
    }
    case EDBMSGTYPE_MANAGERGROUPS:
      AnswerManageGroups(server, c, request.mmanagergroupmsg());
      return true;
    case EDBMSGTYPE_MANAGERFRIENDS:
      AnswerManageFriends(server, c, request.mmanagerfriendsmsg());
      return true;
    case EDBMSGTYPE_PHONE:
      AnswerPhone(server, c, request.mphoneopermsg());
      return true;
    case EDBMSGTYPE_OFFLINEFILE:
      KeepOfflineFile(server, c, request.mofflinefilemsg());
      return true;
    // Nothing is sent back. The new avatar shows in later answers, since these copy the account's
    // record.
    case EDBMSGTYPE_SETAVATAR:
      // Only the sender's own avatar changes.
      if (Account* self = m_directory->FindUser(c.userId))
        *self->record.mutable_mavatardescmsg() = request.mavatardescmsg();
      return true;
    case EDBMSGTYPE_PERSONALSPACEDOC:
      AnswerPersonalSpace(server, c, request.mpersonalspacedocmsg());
      return true;
    // The answer is built by m_fileBoxes from the request, the bound user and the refusal switch.
    case EDBMSGTYPE_FILEBOX: {
      MDBMediaMessage answer;
      answer.set_edbmessagetype(EDBMSGTYPE_FILEBOX);
      *answer.mutable_mfileboxmsg() = m_fileBoxes.Answer(request.mfileboxmsg(), c.userId, m_refuseFileBox);
      Send(server, c, answer);
      return true;
    }
    default:
      return false;
  }
}

// An unknown user still gives a record, with just the id filled in, so a member list keeps an
// entry for each id.
MUserBaseMessage DbRole::Record(std::int64_t user) {
  if (const Account* account = m_directory->FindUser(user)) return account->record;
  MUserBaseMessage record;
  record.set_nuserid(user);
  return record;
}

// The answer repeats the kind and the group id asked for, so the client can match it to its
// request. An unknown group gives an answer with no members.
void DbRole::AnswerMembers(Server& server, Connection& c, const MGetGroupMemberMessage& request) {
  MDBMediaMessage answer;
  answer.set_edbmessagetype(EDBMSGTYPE_GETGROUPMEMBER);
  MGetGroupMemberMessage* out = answer.mutable_mgroupmembermsg();
  out->set_egetgroupmemberopertype(request.egetgroupmemberopertype());
  switch (request.egetgroupmemberopertype()) {
    case EGETGROUPMEMBEROPERTYPE_PUBGROUP: {
      const MGetPubGroupMemberMessage& asked = request.mgetpubgroupmembermsg();
      MGetPubGroupMemberMessage* members = out->mutable_mgetpubgroupmembermsg();
      members->set_norgid(asked.norgid());
      members->set_ngroupid(asked.ngroupid());
      // The group id wins and the organisation id stands in when it is 0: norgid 5 with ngroupid 0
      // looks up 5, and with ngroupid 9 it looks up 9.
      const PubGroup* group =
          m_directory->FindPublicGroup(asked.ngroupid() != 0 ? asked.ngroupid() : asked.norgid());
      if (group)
        for (std::int64_t user : group->members) *members->add_muserbasemsglist() = Record(user);
      break;
    }
    case EGETGROUPMEMBEROPERTYPE_FRIENDS: {
      const std::int64_t id = request.mgetfriendsgroupmembermsg().ngroupid();
      MGetFriendsGroupMemberMessage* members = out->mutable_mgetfriendsgroupmembermsg();
      members->set_ngroupid(id);
      // The search covers the asker's own groups, so the id of another user's friend group finds
      // nothing.
      for (const FriendGroup& group : m_directory->FriendGroups(c.userId)) {
        if (group.id != id) continue;
        for (const FriendEntry& f : group.friends) {
          MFriendUserBaseInfo* entry = members->add_mfrienduserbaseinfolist();
          *entry->mutable_muserbasemsg() = Record(f.id);
          entry->set_scomment(f.comment);
        }
        // Phone contacts are no accounts, so they travel in a list of their own with the details
        // stored in the group.
        for (const PhoneEntry& p : group.phones) {
          MPhoneMessage* phone = members->add_mphonemsglist();
          phone->set_nuserid(p.id);
          phone->set_snickname(p.nickname);
          phone->set_stel(p.tel);
          phone->set_smobile(p.mobile);
          phone->set_ngroupid(group.id);
        }
      }
      break;
    }
    case EGETGROUPMEMBEROPERTYPE_CROWD: {
      const std::int64_t id = request.mgetcrowdgroupmembermsg().ngroupid();
      MGetCrowdGroupMemberMessage* members = out->mutable_mgetcrowdgroupmembermsg();
      members->set_ngroupid(id);
      for (const TeamGroup& crowd : m_directory->Crowds()) {
        if (crowd.id != id) continue;
        for (std::int64_t user : crowd.members) {
          MCrowdGroupUserMessage* entry = members->add_mcrowdgroupusermsglist();
          *entry->mutable_muserbasemsg() = Record(user);
          // The role is derived here by comparing with the creator's id; the member list itself
          // holds bare ids.
          entry->set_ecrowdrole(user == crowd.creator ? ECROWDROLE_CREATEOR : ECROWDROLE_NORMAL);
        }
      }
      break;
    }
    case EGETGROUPMEMBEROPERTYPE_DISCUSSION: {
      const std::int64_t id = request.mgetdiscussiongroupmembermsg().ngroupid();
      MGetDiscussionGroupMemberMessage* members = out->mutable_mgetdiscussiongroupmembermsg();
      members->set_ngroupid(id);
      for (const TeamGroup& discussion : m_directory->Discussions()) {
        if (discussion.id != id) continue;
        // Discussion members carry no role, so the plain records are enough.
        for (std::int64_t user : discussion.members) *members->add_muserbasemsglist() = Record(user);
      }
      break;
    }
    default:
      // END and the kinds the dataset has no members for answer empty.
      break;
  }
  Send(server, c, answer);
}

// Sends what waited for the user in a fixed order: chats, friend records, files, the marker that
// ends the chats, and last OFFLINEEND for the whole.
void DbRole::AnswerOffline(Server& server, Connection& c) {
  for (const OfflineChat& chat : m_directory->TakeOffline(c.userId)) {
    std::string info = chat.chatInfo;
    // A chat that already has its serialized form is passed on as it is; one with text alone is
    // built here.
    if (info.empty()) {
      // A text of the dataset becomes a one-to-one text message.
      MChatTransMessage text;
      text.set_smediaid(palvo::util::MakeChatMediaID(0, chat.from, c.userId));
      text.set_echatdatatype(CHATDATATYPE_TEXT);
      text.set_egrouptype(EGROUPTYPE_NULL);
      text.set_nsrcuserid(chat.from);
      text.set_ndstuserid(c.userId);
      text.set_ngroupid(0);
      text.set_sdata(chat.text);
      // The length counts bytes, not characters: "é" in UTF-8 counts as 2.
      text.set_ndatalen(static_cast<std::int32_t>(chat.text.size()));
      text.set_ntime(static_cast<std::int64_t>(std::time(nullptr)));
      // The counter runs on across calls and users, so no two texts built here share a sequence
      // id.
      text.set_sseqid("offline-" + std::to_string(++m_offlineTexts));
      info = text.SerializePartialAsString();
    }
    MDBMediaMessage answer;
    answer.set_edbmessagetype(EDBMSGTYPE_OFFLINECHAT);
    MOffLineChatMessage* out = answer.mutable_mofflinechatmsg();
    out->set_nsrcuserid(chat.from);
    out->set_ndstuserid(c.userId);
    out->set_schatinfo(info);
    out->set_nchatinfolen(static_cast<std::int32_t>(info.size()));
    Send(server, c, answer);
  }
  for (const std::string& record : m_directory->TakeOfflineFriends(c.userId)) {
    MDBMediaMessage kept;
    kept.set_edbmessagetype(EDBMSGTYPE_MANAGERFRIENDS);
    // A stored record that cannot be parsed is skipped and the rest still go out.
    if (kept.mutable_mmanagerfriendsmsg()->ParsePartialFromString(record)) Send(server, c, kept);
  }
  if (auto files = m_offlineFiles.find(c.userId); files != m_offlineFiles.end()) {
    for (const MOffLineFileMessage& file : files->second) {
      MDBMediaMessage notice;
      notice.set_edbmessagetype(EDBMSGTYPE_OFFLINEFILE);
      *notice.mutable_mofflinefilemsg() = file;
      Send(server, c, notice);
    }
    // The files are forgotten once sent, so a second request does not bring them again.
    m_offlineFiles.erase(files);
  }
  // Holding delays the chat marker alone; OFFLINEEND below still goes out now. The connection's id
  // is kept and not its address, because the connection may close before the release.
  if (m_holdOfflineEnd) {
    m_offlineEndWaiting.push_back(c.id);
  } else {
    SendOfflineChatEnd(server, c);
  }
  MDBMediaMessage end;
  end.set_edbmessagetype(EDBMSGTYPE_OFFLINEEND);
  Send(server, c, end);
}

// The marker has the same message type as an offline chat but no sender or content; the flag tells
// them apart.
void DbRole::SendOfflineChatEnd(Server& server, Connection& c) {
  MDBMediaMessage marker;
  marker.set_edbmessagetype(EDBMSGTYPE_OFFLINECHAT);
  marker.mutable_mofflinechatmsg()->set_ndstuserid(c.userId);
  marker.mutable_mofflinechatmsg()->set_bofflineend(true);
  Send(server, c, marker);
}

int DbRole::ReleaseOfflineEnd(Server& server) {
  int sent = 0;
  const std::vector<int> waiting = std::move(m_offlineEndWaiting);
  // A moved-from vector has an unspecified content, so it is emptied explicitly before new ids are
  // queued.
  m_offlineEndWaiting.clear();
  // Walking the open connections leaves out those that closed while waiting. It also sends one
  // marker to a connection that was queued twice, and the count returned follows the markers sent.
  for (Connection* open : server.OpenConnectionsLocked(Name())) {
    if (std::find(waiting.begin(), waiting.end(), open->id) == waiting.end()) continue;
    SendOfflineChatEnd(server, *open);
    ++sent;
  }
  return sent;
}

void DbRole::KeepOfflineFile(Server& server, Connection& c, const MOffLineFileMessage& request) {
  const std::int64_t to = request.ndstuserid();
  // A file addressed to nobody or to the sender is dropped without an answer.
  if (to == 0 || to == c.userId) return;
  MDBMediaMessage notice;
  notice.set_edbmessagetype(EDBMSGTYPE_OFFLINEFILE);
  MOffLineFileMessage* file = notice.mutable_mofflinefilemsg();
  *file = request;
  file->set_nsrcuserid(c.userId);  // the server vouches for the sender
  bool delivered = false;
  // Every admitted connection of the receiver gets the notice, so a user with two connections gets
  // it on both.
  for (Connection* other : server.OpenConnectionsLocked(Name())) {
    if (other->state != 1 || other->userId != to) continue;
    Send(server, *other, notice);
    delivered = true;
  }
  // Kept just when no connection took it; AnswerOffline hands it over later.
  if (!delivered) m_offlineFiles[to].push_back(*file);
}

// Covers three requests: reading a user's record, which is the one that gets an answer, changing
// the comment on a friend, and changing the sender's own profile.
void DbRole::AnswerFriendDesc(Server& server, Connection& c, const MFriendDescMessage& request) {
  if (request.edescmsgtype() == EDESCMESSAGETYPE_TYPE_GET) {
    MDBMediaMessage answer;
    answer.set_edbmessagetype(EDBMSGTYPE_FRIENDDESC);
    MFriendDescMessage* out = answer.mutable_mfrienddescmsg();
    out->set_edescmsgtype(EDESCMESSAGETYPE_TYPE_GET);
    out->set_edescmessagefindtype(EDESCMESSAGEFINDTYPE_BASE);
    *out->mutable_muserbasemsg() = Record(request.muserbasemsg().nuserid());
    Send(server, c, answer);
    return;
  }
  if (request.edescmessagefindtype() == EDESCMESSAGEFINDTYPE_COMMENT) {
    const MModifyCommentMessage& comment = request.mmodifycommentmsg();
    // The comment changes in each of the sender's groups that lists this friend. It belongs to the
    // sender's list, so the friend's own record stays as it is.
    for (FriendGroup& group : m_directory->FriendGroups(c.userId))
      for (FriendEntry& f : group.friends)
        if (f.id == comment.ndstuserid()) f.comment = comment.scomment();
    return;
  }
  // Only the sender's own profile changes; its id and secrets stay the server's.
  Account* self = m_directory->FindUser(c.userId);
  if (!self) return;
  // The protected fields are cleared on a copy because MergeFrom takes over just the fields that
  // are set. A request with a new nickname and a password therefore changes the nickname, and
  // fields it does not name keep their stored values.
  MUserBaseMessage change = request.muserbasemsg();
  change.clear_nuserid();
  change.clear_spassword();
  change.clear_saccount();
  change.clear_musersipmsg();
  self->record.MergeFrom(change);
}

// Finds users whose account or nickname contains the text, regardless of ASCII case, and returns
// one page of them in the Directory's order.
void DbRole::AnswerSearch(Server& server, Connection& c, const MSearchMemberMessage& request) {
  MDBMediaMessage answer;
  answer.set_edbmessagetype(EDBMSGTYPE_SEARCHMEMBER);
  MSearchMemberMessage* out = answer.mutable_msearchmembermsg();
  out->set_sunsharpname(request.sunsharpname());
  out->set_nstartnum(request.nstartnum());
  out->set_nsearchnum(request.nsearchnum());
  // Lowered once here, as the loop compares it with each user. An empty text is found in every
  // name and so lists all users.
  const std::string text = Lower(request.sunsharpname());
  int index = 0;
  for (const Account& user : m_directory->Users()) {
    if (Lower(user.account).find(text) == std::string::npos &&
        Lower(user.record.snickname()).find(text) == std::string::npos)
      continue;
    // index counts matches and not users. With nstartnum 20 and nsearchnum 10, matches 0 to 19 are
    // passed over and the 21st to the 30th are returned.
    if (index++ < request.nstartnum()) continue;
    // Tested before adding, so a page size of 0 returns no users.
    if (out->muserbasemsglist_size() >= request.nsearchnum()) break;
    *out->add_muserbasemsglist() = user.record;
  }
  Send(server, c, answer);
}

void DbRole::AnswerManageGroups(Server& server, Connection& c, const MManagerGroupMessage& request) {
  // A reference into the Directory, so the changes below last beyond this request.
  std::vector<FriendGroup>& groups = m_directory->FriendGroups(c.userId);
  auto find = [&](std::int64_t id) {
    return std::find_if(groups.begin(), groups.end(), [&](const FriendGroup& g) { return g.id == id; });
  };
  MDBMediaMessage answer;
  answer.set_edbmessagetype(EDBMSGTYPE_MANAGERGROUPS);
  // The answer starts as a copy of the request, and just the fields the server decides are
  // replaced.
  MManagerGroupMessage* out = answer.mutable_mmanagergroupmsg();
  *out = request;
  if (m_failGroupOps) {
    // No group (for a move, no friend) in the answer is the refusal.
    out->set_ngroupid(0);
    out->set_nmoveuserid(0);
    Send(server, c, answer);
    return;
  }
  switch (request.emgropertype()) {
    case EMGROPERTYPE_CREATE:
      // The new id goes back in the answer, for the client to name the group by in later requests.
      groups.push_back(FriendGroup{m_directory->NextId(), request.sgroupname(), {}, {}});
      out->set_ngroupid(groups.back().id);
      break;
    case EMGROPERTYPE_MODIFY:
      // An id the user has no group for changes nothing.
      if (auto it = find(request.ngroupid()); it != groups.end()) it->name = request.sgroupname();
      break;
    case EMGROPERTYPE_DESTROY:
      if (auto it = find(request.ngroupid()); it != groups.end()) {
        // Its friends stay friends, in the first group that is left.
        std::vector<FriendEntry> orphans = std::move(it->friends);
        // The friends were moved out first because erase destroys the group. If it was the only
        // one, no group is left to take them and they go with it.
        groups.erase(it);
        if (!groups.empty())
          groups.front().friends.insert(groups.front().friends.end(), orphans.begin(), orphans.end());
      }
      break;
    case EMGROPERTYPE_MOVE: {
      // The comment is looked up before the move and handed to AddFriend, so that it goes along
      // with the friend. If several groups list the friend, the last comment found counts.
      std::string comment;
      for (const FriendGroup& g : groups)
        for (const FriendEntry& f : g.friends)
          if (f.id == request.nmoveuserid()) comment = f.comment;
      m_directory->AddFriend(c.userId, request.ngroupid(), request.nmoveuserid(), comment);
      break;
    }
    default:
      break;
  }
  Send(server, c, answer);
}

// Handles both halves of making friends. A request without binviteresult is an invitation from the
// inviter; one with it is the invitee's answer. In both, src is the inviter and dst the invitee.
void DbRole::AnswerManageFriends(Server& server, Connection& c, const MManagerFriendsMessage& request) {
  const std::int64_t src = request.msrcuserbasemsg().nuserid();
  const std::int64_t dst = request.mdstuserbasemsg().nuserid();
  // A deletion takes the friendship off both users' lists and is not answered.
  if (request.emgropertype() == EMGROPERTYPE_DEL) {
    m_directory->RemoveFriend(src, dst);
    m_directory->RemoveFriend(dst, src);
    return;
  }
  if (request.emgropertype() != EMGROPERTYPE_ADD) return;
  if (!request.has_binviteresult()) {
    // An invitation is accepted from the inviter's own connection alone.
    if (src != c.userId) return;
    // The invitee as the server knows them, with their authentication type.
    MDBMediaMessage answer;
    answer.set_edbmessagetype(EDBMSGTYPE_MANAGERFRIENDS);
    MManagerFriendsMessage* out = answer.mutable_mmanagerfriendsmsg();
    *out = request;
    *out->mutable_mdstuserbasemsg() = Record(dst);
    Send(server, c, answer);
    // An invitee who requires no authentication goes on the inviter's list at once. The invitee's
    // own list is filled below, when their accepting answer arrives.
    if (out->mdstuserbasemsg().eauthtype() == EAUTHTYPE_NOAUTH)
      m_directory->AddFriend(src, request.nsrcgroupid(), dst, request.ssrccomment());
    return;
  }
  // An answer counts only from the invitee; the inviter's copy of a handled
  // answer is not answered, or both clients would go round for ever.
  if (dst != c.userId) return;
  // Accepting puts each user on the other's list, in the group and with the comment given for that
  // side. A refusal changes no list.
  if (request.binviteresult()) {
    m_directory->AddFriend(dst, request.ndstgroupid(), src, request.sdstcomment());
    m_directory->AddFriend(src, request.nsrcgroupid(), dst, request.ssrccomment());
  }
  // For an invitee without authentication the handling ends here. Otherwise the answer, acceptance
  // or refusal, is returned on the connection it came from.
  if (request.mdstuserbasemsg().eauthtype() == EAUTHTYPE_NOAUTH) return;
  MDBMediaMessage answer;
  answer.set_edbmessagetype(EDBMSGTYPE_MANAGERFRIENDS);
  *answer.mutable_mmanagerfriendsmsg() = request;
  Send(server, c, answer);
}

// Keeps phone contacts, which are stored inside the user's friend groups. Creating one is answered
// with its new id; updates and deletions are carried out silently.
void DbRole::AnswerPhone(Server& server, Connection& c, const MPhoneOperMessage& request) {
  if (request.ephoneopertype() != EPHONEOPERTYPE_FRIEND) return;
  const MPhoneFriendMessage& asked = request.mphonefriendmsg();
  const MPhoneMessage& phone = asked.mphonemsg();
  std::vector<FriendGroup>& groups = m_directory->FriendGroups(c.userId);
  // Walks the phone contacts of all the user's groups, since an update or deletion names the
  // contact and not its group. act returns true for an entry that is to be removed.
  auto forEachPhone = [&](auto&& act) {
    for (FriendGroup& g : groups) {
      auto& list = g.phones;
      list.erase(std::remove_if(list.begin(), list.end(), [&](PhoneEntry& p) { return act(p); }), list.end());
    }
  };
  switch (asked.emgropertype()) {
    case EMGROPERTYPE_CREATE: {
      MDBMediaMessage answer;
      answer.set_edbmessagetype(EDBMSGTYPE_PHONE);
      *answer.mutable_mphoneopermsg() = request;
      MPhoneMessage* stored = answer.mutable_mphoneopermsg()->mutable_mphonefriendmsg()->mutable_mphonemsg();
      if (m_failPhoneFriends) {
        // An id of 0 tells the client that the contact was not stored.
        stored->set_nuserid(0);
      } else {
        // A contact has to live in a group, so a user who has none gets one first. This also makes
        // groups.begin() below a valid fallback.
        if (groups.empty()) groups.push_back(FriendGroup{m_directory->NextId(), "Default", {}, {}});
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const FriendGroup& g) { return g.id == phone.ngroupid(); });
        // A group id the user does not have puts the contact in the first group.
        if (group == groups.end()) group = groups.begin();
        // The id is written into the answer and then stored from there, so both agree. The client
        // names the contact by it in updates and deletions.
        stored->set_nuserid(m_directory->NextId());
        group->phones.push_back({stored->nuserid(), phone.snickname(), phone.stel(), phone.smobile()});
      }
      Send(server, c, answer);
      break;
    }
    case EMGROPERTYPE_UPDATE:
      forEachPhone([&](PhoneEntry& p) {
        // The entry is replaced whole but keeps its id, so a field left empty in the request
        // becomes empty in the store.
        if (p.id == phone.nuserid()) p = PhoneEntry{p.id, phone.snickname(), phone.stel(), phone.smobile()};
        // False for every entry: an update removes none.
        return false;
      });
      break;
    case EMGROPERTYPE_DESTROY:
      forEachPhone([&](PhoneEntry& p) { return p.id == phone.nuserid(); });
      break;
    default:
      break;
  }
}

// Changes just the settings the request names with a value of the right type. The switches take
// effect as they are read, so an error in a list further down does not undo them.
bool DbRole::Configure(const json::Value& request, std::string& error) {
  if (request["answer_heartbeats"].IsBool()) m_answerHeartbeats = request["answer_heartbeats"].Bool();
  if (request["fail_group_ops"].IsBool()) m_failGroupOps = request["fail_group_ops"].Bool();
  if (request["fail_phone_friends"].IsBool()) m_failPhoneFriends = request["fail_phone_friends"].Bool();
  if (request["hold_offline_end"].IsBool()) m_holdOfflineEnd = request["hold_offline_end"].Bool();
  if (request["refuse_filebox"].IsBool()) m_refuseFileBox = request["refuse_filebox"].Bool();
  if (request["deliver_to_others"].IsBool()) m_deliverToOthers = request["deliver_to_others"].Bool();
  if (request["conf_server_part"].IsBool()) m_confServerPart = request["conf_server_part"].Bool();
  if (request["refuse_group_ops"].IsArray()) {
    // Collected aside and moved in once every number has passed, so a bad entry leaves the earlier
    // set in force. An empty array lifts all refusals.
    std::set<int> refused;
    for (const json::Value& op : request["refuse_group_ops"].Items()) {
      // The type is tested first, so Int is called on numbers alone.
      if (!op.IsNumber() || !EGROUPMANAGERTYPE_IsValid(static_cast<int>(op.Int()))) {
        error = "refuse_group_ops takes group-manager operation numbers 1 to 12";
        return false;
      }
      refused.insert(static_cast<int>(op.Int()));
    }
    m_refusedGroupOps = std::move(refused);
  }
  // These are the reports that SendGroupReport sends in place of the generated lists.
  if (!json::ReadHexList(request, "group_report", m_groupReport, error)) return false;
  return true;
}

// Prepares a relayed SMS record for a test to push. It fills payload on success alone; on failure
// error is set and payload stays as it was.
bool DbRole::BuildInjected(const json::Value& request, std::string& payload, std::string& error) {
  // Tested before the entries are read, so a request without a receiver is refused with this
  // message whatever else it holds.
  if (!request["user_id"].IsNumber()) {
    error = "a relayed SMS goes to a user: user_id";
    return false;
  }
  MDBMediaMessage record;
  record.set_edbmessagetype(EDBMSGTYPE_SMS);
  if (!ReadSmsEntries(request, *record.mutable_msmsmsg(), error)) return false;
  payload = record.SerializePartialAsString();
  return true;
}

}  // namespace standin
