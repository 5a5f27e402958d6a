// The database's crowds and discussions: the group-manager operations and
// the crowd files (DbRole.h says what each answers).

#include <algorithm>
#include <ctime>

#include "DbRole.h"

namespace standin {

using dbrole::Lower;
using dbrole::Send;

namespace {

// A crowd holds at most this many members.
constexpr int kMaxCrowdSize = 200;

// Keeps each user at most once in the list and drops id 0, so callers can pass ids straight from a
// request without testing them first.
void AddMember(TeamGroup& team, std::int64_t user) {
  if (user != 0 && !team.HasMember(user)) team.members.push_back(user);
}

// Takes out every copy of the id, which matters for a list read from a dataset, where repeats are
// not filtered. An id that is not in the list changes nothing.
void RemoveMember(TeamGroup& team, std::int64_t user) {
  team.members.erase(std::remove(team.members.begin(), team.members.end(), user), team.members.end());
}

// The answer starts as a full copy of the request. Whatever a handler does not overwrite goes back
// to the client exactly as it was sent, so a handler must clear or set each field that could
// otherwise echo a stale value.
MDBMediaMessage GroupAnswer(const MGroupOperMessage& oper) {
  MDBMediaMessage answer;
  answer.set_edbmessagetype(EDBMSGTYPE_GROUPOPER);
  *answer.mutable_mgroupopermsg() = oper;
  return answer;
}

}  // namespace

// Overwrites the id, name and creator in a record that may already hold the client's own values.
// The nickname is written only when the directory knows the creator.
void DbRole::WriteGroupBase(const TeamGroup& team, MGroupBaseMessage& out) {
  out.set_ngroupid(team.id);
  out.set_sname(team.name);
  MUserBaseMessage* creator = out.mutable_mcreateuserbasemsg();
  creator->set_nuserid(team.creator);
  if (const Account* account = m_directory->FindUser(team.creator))
    creator->set_snickname(account->record.snickname());
}

// Gives the public description of a crowd. Members, pending invitations and applicants are not
// part of it.
void DbRole::WriteCrowd(const TeamGroup& team, MCrowdGroupMessage& out) {
  WriteGroupBase(team, *out.mutable_mgroupbasemsg());
  out.set_eauthtype(static_cast<EAUTHTYPE>(team.authType));
  out.set_nmaxusersize(kMaxCrowdSize);
  out.set_sannouncement(team.announcement);
  out.set_ssummary(team.summary);
}

// Reaches each connection of the user that is in state 1, so a user with two such connections gets
// the message twice, once on each. Without one, nothing is sent and nothing is kept for later.
void DbRole::SendToUser(Server& server, std::int64_t user, const MDBMediaMessage& message) {
  for (Connection* other : server.OpenConnectionsLocked(Name()))
    if (other->state == 1 && other->userId == user) Send(server, *other, message);
}

// Each case checks the request, changes the directory and edits the answer. Leaving the switch
// with break sends the answer to the caller at the end. A return means either that the request is
// dropped without an answer or that the case has already sent its own, so changing one into the
// other loses or doubles a message.
void DbRole::AnswerGroupManager(Server& server, Connection& c, const MGroupOperMessage& request) {
  const int type = request.egrouptype();
  const MGroupManagerMessage& m = request.mgroupmanagermsg();
  // Refusal is set per operation type. Create, destroy, apply and the two invitation replies then
  // answer with result 0, while the other operations stay silent.
  const bool refused = m_refusedGroupOps.count(m.egroupmanagertype()) > 0;
  // The acting user comes from the connection. The ids in the request are only compared with it.
  const std::int64_t me = c.userId;
  MDBMediaMessage answer = GroupAnswer(request);
  // This refers to the record inside the answer, so edits made through it need no copying back.
  // The request stays untouched and can still be read while the answer changes.
  MGroupManagerMessage& out = *answer.mutable_mgroupopermsg()->mutable_mgroupmanagermsg();
  // The group a record names through its crowd or discussion record.
  auto named = [&](const MDiscussionGroupMessage& discussion, const MCrowdGroupMessage& crowd) {
    // Any type other than a discussion reads the crowd record. FindTeam then returns null for
    // types it does not hold, so callers need only test the pointer.
    const std::int64_t id = type == EGROUPTYPE_DISCUSSION ? discussion.mgroupbasemsg().ngroupid()
                                                          : crowd.mgroupbasemsg().ngroupid();
    return m_directory->FindTeam(type, id);
  };
  // The group as the database knows it, in the record of its type.
  auto fill = [&](const TeamGroup& team, auto& record) {
    // The record type is left open because the create and invite results both carry a crowd and a
    // discussion field.
    if (type == EGROUPTYPE_DISCUSSION)
      WriteGroupBase(team, *record.mutable_mdiscussiongroupmsg()->mutable_mgroupbasemsg());
    if (type == EGROUPTYPE_CROWDGROUP) WriteCrowd(team, *record.mutable_mcrowdgroupmsg());
  };

  switch (m.egroupmanagertype()) {
    case EGROUPMANAGERTYPE_CREATE: {
      const MCreateGroupMessage& create = m.mcreategroupmsg();
      // A request in another user's name, or for another kind of group, gets no answer at all.
      if (create.nsrcuserid() != me || !(type == EGROUPTYPE_CROWDGROUP || type == EGROUPTYPE_DISCUSSION))
        return;
      MCreateGroupMessage& result = *out.mutable_mcreategroupmsg();
      if (refused) {
        result.set_bresult(0);
        break;
      }
      TeamGroup team;
      // The id is drawn only after the refusal test, so a refused creation uses none up.
      team.id = m_directory->NextId();
      team.creator = me;
      team.members.push_back(me);
      if (type == EGROUPTYPE_CROWDGROUP) {
        const MCrowdGroupMessage& crowd = create.mcrowdgroupmsg();
        team.name = crowd.mgroupbasemsg().sname();
        // Without a type in the request, the crowd keeps the default of TeamGroup, which needs
        // authentication.
        if (crowd.has_eauthtype()) team.authType = crowd.eauthtype();
        team.announcement = crowd.sannouncement();
        team.summary = crowd.ssummary();
        // Crowd invitees only become pending here and join when they accept. If user 5 creates a
        // crowd and names 5, 6 and 0, the members are {5} and the invitations {6 -> 5}.
        for (std::int64_t invitee : create.ndstuseridlist())
          if (invitee != 0 && invitee != me) team.invited[invitee] = me;
      } else {
        team.name = create.mdiscussiongroupmsg().mgroupbasemsg().sname();
        // Discussion invitees join at once, with no invitation to accept. If user 5 names 5, 6, 6
        // and 0, AddMember leaves the members as 5 and 6.
        for (std::int64_t invitee : create.ndstuseridlist()) AddMember(team, invitee);
      }
      // The answer must be filled before the group is moved into the directory, because the move
      // leaves the local copy without dependable contents.
      fill(team, result);
      result.set_bresult(1);
      m_directory->AddTeam(type, std::move(team));
      break;
    }
    case EGROUPMANAGERTYPE_DESTROY: {
      const TeamGroup* team = m_directory->FindTeam(type, m.mdestroygroupmsg().ngroupid());
      // Only the creator can destroy the group. The null test has to come before the creator is
      // read.
      const bool done = !refused && team && team->creator == me;
      // The team pointer must not be used after this call, since the element it points to is
      // erased. The answer below needs only the flag.
      if (done) m_directory->RemoveTeam(type, m.mdestroygroupmsg().ngroupid());
      out.mutable_mdestroygroupmsg()->set_bresult(done ? 1 : 0);
      break;
    }
    case EGROUPMANAGERTYPE_INVITE: {
      const MInviteGroupMessage& invite = m.minvitegroupmsg();
      TeamGroup* team = named(invite.mdiscussiongroupmsg(), invite.mcrowdgroupmsg());
      // Any member may invite, not just the creator.
      if (refused || invite.nsrcuserid() != me || !team || !team->HasMember(me)) return;
      MInviteGroupMessage& result = *out.mutable_minvitegroupmsg();
      // The echoed list is emptied so that it names only the users this request really invited or
      // added. The loop reads the request's own list, which this does not touch.
      result.clear_mdstuserbasemsglist();
      for (const MUserBaseMessage& invitee : invite.mdstuserbasemsglist()) {
        const std::int64_t id = invitee.nuserid();
        // Existing members are skipped and so do not appear in the answer.
        if (id == 0 || team->HasMember(id)) continue;
        if (type == EGROUPTYPE_DISCUSSION) AddMember(*team, id);
        if (type == EGROUPTYPE_CROWDGROUP) team->invited[id] = me;
        *result.add_mdstuserbasemsglist() = Record(id);
      }
      fill(*team, result);
      break;
    }
    case EGROUPMANAGERTYPE_ACCEPTINVITE: {
      const MAcceptInviteGroupMessage& accept = m.macceptinvitegroupmsg();
      // The inviter's relayed copy is not the invitee's word.
      if (accept.nsrcuserid() != me) return;
      TeamGroup* team = m_directory->FindTeam(type, accept.mcrowdgroupmsg().mgroupbasemsg().ngroupid());
      // Only a crowd ever gets pending invitations, so accepting for a discussion finds none and
      // answers with result 0.
      const bool pending = team && team->invited.count(me) > 0;
      MAcceptInviteGroupMessage& result = *out.mutable_macceptinvitegroupmsg();
      // Under a refusal the invitation stays pending, so a later attempt can still succeed.
      if (!refused && pending) {
        team->invited.erase(me);
        AddMember(*team, me);
      }
      // The crowd is described even when the acceptance fails, as long as it exists.
      if (team) WriteCrowd(*team, *result.mutable_mcrowdgroupmsg());
      result.set_bresult(!refused && pending);
      Send(server, c, answer);
      // The inviter gets the same message, failed result included. The case then returns, because
      // a break would send the caller a second copy.
      if (m_deliverToOthers && accept.ndstuserid() != me) SendToUser(server, accept.ndstuserid(), answer);
      return;
    }
    case EGROUPMANAGERTYPE_REFUSEINVITE: {
      const MRefuseInviteGroupMessage& refuse = m.mrefuseinvitegroupmsg();
      if (refuse.nsrcuserid() != me) return;
      TeamGroup* team = m_directory->FindTeam(type, refuse.ngroupid());
      const bool pending = team && team->invited.count(me) > 0;
      // Declining removes only the invitation and leaves the member list alone.
      if (!refused && pending) team->invited.erase(me);
      out.mutable_mrefuseinvitegroupmsg()->set_bresult(!refused && pending);
      Send(server, c, answer);
      if (m_deliverToOthers && refuse.ndstuserid() != me) SendToUser(server, refuse.ndstuserid(), answer);
      return;
    }
    case EGROUPMANAGERTYPE_APPLY: {
      const MApplyGroupMessage& apply = m.mapplygroupmsg();
      if (apply.muserbasemsg().nuserid() != me) return;
      TeamGroup* team = m_directory->FindTeam(type, apply.mcrowdgroupmsg().mgroupbasemsg().ngroupid());
      MApplyGroupMessage& result = *out.mutable_mapplygroupmsg();
      // Applying works for crowds only, and not for someone who is already a member. When this is
      // true the team pointer is known to be set, which the lines below rely on.
      const bool taken = !refused && type == EGROUPTYPE_CROWDGROUP && team && !team->HasMember(me);
      if (team) WriteCrowd(*team, *result.mutable_mcrowdgroupmsg());
      result.set_bresult(taken);
      // An open crowd takes the applicant in at once. One that needs authentication records the
      // application for its creator, and as the applicants are a set, applying twice leaves one
      // entry.
      if (taken && team->authType == EAUTHTYPE_NOAUTH) AddMember(*team, me);
      if (taken && team->authType == EAUTHTYPE_NEEDAUTH) team->applicants.insert(me);
      Send(server, c, answer);
      // The creator hears only of applications that wait for a decision.
      if (m_deliverToOthers && taken && team->authType == EAUTHTYPE_NEEDAUTH && team->creator != me)
        SendToUser(server, team->creator, answer);
      return;
    }
    case EGROUPMANAGERTYPE_ACCEPTAPPLY:
    case EGROUPMANAGERTYPE_REFUSEAPPLY: {
      // Both decisions share their checks, but their records differ: accepting carries the
      // applicant as a user record, refusing as a bare id.
      const bool accepting = m.egroupmanagertype() == EGROUPMANAGERTYPE_ACCEPTAPPLY;
      const MCrowdGroupMessage& crowd =
          accepting ? m.macceptapplygroupmsg().mcrowdgroupmsg() : m.mrefuseapplygroupmsg().mcrowdgroupmsg();
      const std::int64_t manager = accepting ? m.macceptapplygroupmsg().msrcuserbasemsg().nuserid()
                                             : m.mrefuseapplygroupmsg().msrcuserbasemsg().nuserid();
      const std::int64_t applicant = accepting ? m.macceptapplygroupmsg().mdstuserbasemsg().nuserid()
                                               : m.mrefuseapplygroupmsg().ndstuserid();
      TeamGroup* team = m_directory->FindTeam(type, crowd.mgroupbasemsg().ngroupid());
      // Only the crowd's creator decides, on an application that waits; the
      // applicant's relayed copy is not a decision.
      if (refused || manager != me || !team || team->creator != me || team->applicants.count(applicant) == 0)
        return;
      team->applicants.erase(applicant);
      if (accepting) {
        AddMember(*team, applicant);
        WriteCrowd(*team, *out.mutable_macceptapplygroupmsg()->mutable_mcrowdgroupmsg());
        *out.mutable_macceptapplygroupmsg()->mutable_mdstuserbasemsg() = Record(applicant);
      } else {
        WriteCrowd(*team, *out.mutable_mrefuseapplygroupmsg()->mutable_mcrowdgroupmsg());
      }
      Send(server, c, answer);
      // The applicant gets the same message as the creator, provided a connection of theirs is in
      // state 1.
      if (m_deliverToOthers) SendToUser(server, applicant, answer);
      return;
    }
    case EGROUPMANAGERTYPE_LEAVE: {
      const MLeaveGroupMessage& leave = m.mleavegroupmsg();
      TeamGroup* team = m_directory->FindTeam(type, leave.ngroupid());
      // Users can take out only themselves here; removing someone else goes through the next case.
      if (refused || leave.nuserid() != me || !team) return;
      RemoveMember(*team, me);
      break;
    }
    case EGROUPMANAGERTYPE_DELUSER: {
      const MDelGroupUserMessage& del = m.mdelgroupusermsg();
      TeamGroup* team = m_directory->FindTeam(type, del.ngroupid());
      if (refused || del.nsrcuserid() != me || !team || team->creator != me) return;
      // An id that is not a member changes nothing, and the creator still gets the request back as
      // the answer.
      RemoveMember(*team, del.ndstuserid());
      break;
    }
    case EGROUPMANAGERTYPE_MODIFY: {
      const MModifyGroupMessage& modify = m.mmodifygroupmsg();
      TeamGroup* team = named(modify.mdiscussiongroupmsg(), modify.mcrowdgroupmsg());
      // Any member may change a discussion, but only the creator a crowd.
      const bool allowed =
          team && (type == EGROUPTYPE_DISCUSSION ? team->HasMember(me) : team->creator == me);
      if (refused || !allowed) return;
      const MGroupBaseMessage& base = type == EGROUPTYPE_DISCUSSION
                                          ? modify.mdiscussiongroupmsg().mgroupbasemsg()
                                          : modify.mcrowdgroupmsg().mgroupbasemsg();
      // Only fields present in the request are applied. A missing name keeps the old one, while a
      // name sent as empty replaces it.
      if (base.has_sname()) team->name = base.sname();
      if (type == EGROUPTYPE_CROWDGROUP) {
        const MCrowdGroupMessage& crowd = modify.mcrowdgroupmsg();
        if (crowd.has_eauthtype()) team->authType = crowd.eauthtype();
        if (crowd.has_sannouncement()) team->announcement = crowd.sannouncement();
        if (crowd.has_ssummary()) team->summary = crowd.ssummary();
      }
      break;
    }
    case EGROUPMANAGERTYPE_SEARCH: {
      if (refused) return;
      MSearchGroupMessage& result = *out.mutable_msearchgroupmsg();
      result.clear_mcrowdgroupmsglist();
      // The search text and the crowd names both pass through Lower, so they are compared in the
      // same form. An empty text matches every crowd.
      const std::string text = Lower(m.msearchgroupmsg().sunsharpname());
      int index = 0;
      for (const TeamGroup& crowd : m_directory->Crowds()) {
        if (Lower(crowd.name).find(text) == std::string::npos) continue;
        // The index counts matches, not crowds. With start 2 and number 3, matches 0 and 1 are
        // skipped, 2, 3 and 4 are returned, and a sixth match ends the loop.
        if (index++ < m.msearchgroupmsg().nstartnum()) continue;
        // This break leaves only the loop; the one after it leaves the switch and lets the answer
        // go out.
        if (result.mcrowdgroupmsglist_size() >= m.msearchgroupmsg().nsearchnum()) break;
        WriteCrowd(crowd, *result.add_mcrowdgroupmsglist());
      }
      break;
    }
    default:
      return;
  }
  Send(server, c, answer);
}

// First finds the file list and creator of the crowd or conference, then runs one set of
// operations on either. Changes are answered to the caller only; other members see them when they
// next ask for the list.
void DbRole::AnswerGroupFile(Server& server, Connection& c, const MGroupOperMessage& request) {
  const MGroupFileMessage& files = request.mgroupfilemsg();
  // A crowd's or a conference's files, for its members only.
  std::vector<MFileDescMessage>* kept = nullptr;
  std::int64_t creator = 0;
  if (request.egrouptype() == EGROUPTYPE_CONFGROUP) {
    Conference* conf = m_directory->FindConference(files.ngroupid());
    // A deleted conference stays in the directory, so the flag has to be tested as well as the
    // pointer.
    if (!conf || conf->deleted || !conf->HasMember(c.userId)) return;
    kept = &conf->files;
    creator = conf->creator;
  } else {
    TeamGroup* team = m_directory->FindTeam(EGROUPTYPE_CROWDGROUP, files.ngroupid());
    if (!team || !team->HasMember(c.userId)) return;
    // The pointer to the list stays valid because nothing below adds or removes a group.
    kept = &team->files;
    creator = team->creator;
  }
  MDBMediaMessage answer = GroupAnswer(request);
  MGroupFileMessage& out = *answer.mutable_mgroupopermsg()->mutable_mgroupfilemsg();
  // The returned test keeps its own copy of the id, so it does not depend on the string passed in.
  auto sameId = [](const std::string& id) {
    return [id](const MFileDescMessage& f) { return f.sfileid() == id; };
  };
  switch (files.emgropertype()) {
    case EMGROPERTYPE_ADD: {
      MFileDescMessage file = files.mgroupaddfilemsg().mfiledescmsg();
      // The id is the key for every later operation, so a file without one cannot be kept.
      if (file.sfileid().empty()) return;
      // The server says who uploaded it, and when.
      file.set_nuploaduserid(c.userId);
      file.set_nuploadtime(static_cast<std::int64_t>(std::time(nullptr)));
      // Adding a known id replaces the old entry, and the new one goes to the end of the list.
      kept->erase(std::remove_if(kept->begin(), kept->end(), sameId(file.sfileid())), kept->end());
      kept->push_back(file);
      *out.mutable_mgroupaddfilemsg()->mutable_mfiledescmsg() = file;
      break;
    }
    case EMGROPERTYPE_DEL: {
      const std::string& id = files.mgroupdelfilemsg().sfileid();
      auto it = std::find_if(kept->begin(), kept->end(), sameId(id));
      // Only the uploader or the creator of the crowd or conference may delete a file. Renaming
      // follows the same rule and also needs a new name that is not empty.
      if (it == kept->end() || (it->nuploaduserid() != c.userId && creator != c.userId)) return;
      kept->erase(it);
      break;
    }
    case EMGROPERTYPE_RENAME: {
      const MGroupRenameFileMessage& rename = files.mgrouprenamefilemsg();
      auto it = std::find_if(kept->begin(), kept->end(), sameId(rename.sfileid()));
      if (it == kept->end() || rename.sfilename().empty() ||
          (it->nuploaduserid() != c.userId && creator != c.userId))
        return;
      it->set_sfilename(rename.sfilename());
      break;
    }
    case EMGROPERTYPE_GET: {
      // The list is cleared first, or entries sent with the request would come back mixed with the
      // kept files.
      MGroupGetFileMessage* list = out.mutable_mgroupgetfilemsg();
      list->clear_mfiledescmsglist();
      for (const MFileDescMessage& file : *kept) *list->add_mfiledescmsglist() = file;
      break;
    }
    default:
      return;
  }
  Send(server, c, answer);
}

}  // namespace standin
