// The database's conferences: the conference list of the group report, the
// member lists, the notices kept for offline users and the records of what
// the clients changed.
#include <algorithm>

#include "DbRole.h"
#include "ProtoUtil.h"

namespace standin {

using dbrole::Send;

namespace {

// Holds the fields every logged conference record shares; callers add their own and pass the
// object to RecordConf only once their checks have passed, so a refused record leaves no log
// entry.
json::Object RecordOf(const char* kind, std::int64_t group, std::int64_t user) {
  return json::Object{{"role", "db"}, {"kind", kind}, {"group_id", group}, {"user_id", user}};
}

}  // namespace

// Builds a single GROUPOPER GET LIST answer for the connection's user. It is sent even when no
// conference matches, so the client gets an empty list rather than silence.
void DbRole::SendConfList(Server& server, Connection& c) {
  MDBMediaMessage answer;
  answer.set_edbmessagetype(EDBMSGTYPE_GROUPOPER);
  MGroupOperMessage* oper = answer.mutable_mgroupopermsg();
  oper->set_egroupopertype(EGROUPOPERTYPE_GET);
  oper->set_egrouptype(EGROUPTYPE_CONFGROUP);
  oper->mutable_mgetgroupmsg()->set_egetgrouptype(EGETGROUPTYPE_LIST);
  MGetGroupListMessage* list = oper->mutable_mgetgroupmsg()->mutable_mgetgrouplistmsg();
  for (const Conference& conference : m_directory->Conferences()) {
    // Deleting in OnConfRecord only sets the flag and keeps the members, so a deleted conference
    // has to be skipped here.
    if (conference.deleted || !conference.HasMember(c.userId)) continue;
    MConfDescMessage* desc = list->add_mconfdescmsglist();
    desc->set_ngroupid(conference.id);
    desc->set_nserverid(Directory::kServerId);
    desc->set_ssubject(conference.subject);
    desc->set_nstarttime(conference.startTime);
    desc->set_ndelaytime(conference.delay);
    *desc->mutable_ncreateuserbasemsg() = Record(conference.creator);
    *desc->mutable_mchairuserbasemsg() = Record(conference.chair);
    // The recordings it keeps, as the conference module lists them.
    for (const MVodMessage& vod : conference.vods) *desc->add_mvodmsglist() = vod;
  }
  if (m_confServerPart) {
    MServerToServerMessage* relay = answer.mutable_mservertoservermsg();
    relay->set_nuserid(c.userId);
    relay->set_ssignalseq("0");
    relay->set_bresponse(true);
    relay->mutable_mservermsg()->set_ndomainid(Directory::kServerId);
    relay->mutable_mservermsg()->set_sname("standin");
  }
  Send(server, c, answer);
}

// The requested group id is echoed before any lookup, and the answer goes out in every case: an
// unknown conference and one the user is no member of both give the same empty list.
void DbRole::AnswerConfMembers(Server& server, Connection& c, const MGetConfGroupMemberMessage& request) {
  MDBMediaMessage answer;
  answer.set_edbmessagetype(EDBMSGTYPE_GETGROUPMEMBER);
  answer.mutable_mgroupmembermsg()->set_egetgroupmemberopertype(EGETGROUPMEMBEROPERTYPE_CONF);
  MGetConfGroupMemberMessage* members = answer.mutable_mgroupmembermsg()->mutable_mgetconfgroupmembermsg();
  members->set_ngroupid(request.ngroupid());
  // Only a member learns who the others are.
  const Conference* conference = m_directory->FindConference(request.ngroupid());
  if (conference && conference->HasMember(c.userId))
    for (std::int64_t user : conference->members) *members->add_mavailableuserbasemsglist() = Record(user);
  Send(server, c, answer);
}

// Applies or relays one record and logs the taken operations; a refused or unknown one returns
// early and changes nothing. Notices are passed on without a log entry. The acting user is the
// connection's own, and a user id inside a record is only compared with it.
void DbRole::OnConfRecord(Server& server, Connection& c, const MConfDBMessage& record) {
  switch (record.econfdbtype()) {
    case ECONFDBTYPE_CONFNOTIFY:
      KeepConfNotice(server, c, record.mconfnotifymsg());
      return;
    case ECONFDBTYPE_CONFOPER: {
      const MConfMemberMessage& member = record.mconfmembermsg();
      Conference* conference = m_directory->FindConference(member.mconfdescmsg().ngroupid());
      if (!conference) return;
      json::Object kept = RecordOf("oper", conference->id, c.userId);
      kept["oper"] = static_cast<std::int64_t>(member.econfopertype());
      switch (member.econfopertype()) {
        case ECONFOPERTYPE_INVITE:
          // A member invites; the invited become members.
          if (!conference->HasMember(c.userId)) return;
          // Membership is tested again for each entry, so repeats are added once: members 1 and 2
          // with an invitation of 2, 3 and 3 become 1, 2 and 3. The invitation is logged even if
          // nobody was new.
          for (const MConfUserMessage& user : member.mdstmeetusermsglist())
            if (!conference->HasMember(user.muserbasemsg().nuserid()))
              conference->members.push_back(user.muserbasemsg().nuserid());
          break;
        case ECONFOPERTYPE_LEAVE:
          if (member.msrcmeetusermsg().muserbasemsg().nuserid() != c.userId) return;
          std::erase(conference->members, c.userId);
          break;
        case ECONFOPERTYPE_DEL:
          // Only the creator deletes a conference.
          if (conference->creator != c.userId) return;
          conference->deleted = true;
          break;
        // Creates nothing: the lookup above must already have found the conference, and the record
        // is only logged.
        case ECONFOPERTYPE_CREATE:
          if (member.msrcmeetusermsg().muserbasemsg().nuserid() != c.userId) return;
          break;
        default:
          return;
      }
      m_directory->RecordConf(std::move(kept));
      return;
    }
    case ECONFDBTYPE_CHANGECHAIR:
    case ECONFDBTYPE_MODIFYSUBJECT:
    case ECONFDBTYPE_MODIFYLAYOUT: {
      const MConfDescMessage& desc = record.mconfdescmsg();
      const Conference* conference = m_directory->FindConference(desc.ngroupid());
      // The chair changes these; a chair record may come once the
      // signalling role has already handed the chair on.
      const bool chair = conference && (conference->chair == c.userId ||
                                        (record.econfdbtype() == ECONFDBTYPE_CHANGECHAIR &&
                                         conference->chair == desc.mchairuserbasemsg().nuserid()));
      // Example: the chair passes from 5 to 7 and the directory already holds 7. The change record
      // from 5 still passes, because the chair it names equals the stored one. An unknown
      // conference also stops here, before it is dereferenced below.
      if (!chair) return;
      const char* kind = record.econfdbtype() == ECONFDBTYPE_CHANGECHAIR     ? "chair"
                         : record.econfdbtype() == ECONFDBTYPE_MODIFYSUBJECT ? "subject"
                                                                             : "layout";
      json::Object kept = RecordOf(kind, conference->id, c.userId);
      // Only fields present in the record are logged, so an absent subject or layout stays
      // distinct from an empty or zero one. The conference itself is not changed here.
      if (desc.has_mchairuserbasemsg()) kept["chair"] = desc.mchairuserbasemsg().nuserid();
      if (desc.has_ssubject()) kept["subject"] = desc.ssubject();
      if (desc.has_nlayout()) kept["layout"] = static_cast<std::int64_t>(desc.nlayout());
      m_directory->RecordConf(std::move(kept));
      return;
    }
    case ECONFDBTYPE_ADDRECORD:
    case ECONFDBTYPE_DELRECORD:
      KeepVodRecord(c, record);
      return;
    default:
      return;
  }
}

// Adds or removes one recording in the conference's list, which SendConfList reports, and logs the
// change. The recording id is the key, so an empty id is ignored.
void DbRole::KeepVodRecord(Connection& c, const MConfDBMessage& record) {
  // A member stores the recordings of its own conference, in its own name;
  // a recording is deleted only by the member who made it or the chair.
  const MConfDescMessage& desc = record.mconfdescmsg();
  Conference* conference = m_directory->FindConference(desc.ngroupid());
  if (!conference || !conference->HasMember(c.userId) || desc.mvodmsglist_size() != 1) return;
  const MVodMessage& vod = desc.mvodmsglist(0);
  if (vod.svodid().empty()) return;
  auto kept = std::find_if(conference->vods.begin(), conference->vods.end(),
                           [&](const MVodMessage& v) { return v.svodid() == vod.svodid(); });
  json::Object logged = RecordOf("vod", conference->id, c.userId);
  logged["vod_id"] = vod.svodid();
  if (record.econfdbtype() == ECONFDBTYPE_ADDRECORD) {
    // An id already kept is refused, not replaced. The maker must be the sender, since the stored
    // user id later decides who may delete.
    if (vod.nuserid() != c.userId || kept != conference->vods.end()) return;
    conference->vods.push_back(vod);
    logged["oper"] = "add";
    logged["name"] = vod.svodname();
    logged["url"] = vod.svodurl();
    logged["snapshot_url"] = vod.svodsnapshoturl();
    logged["seconds"] = vod.nvodtime();
  } else {
    // The end test comes first because kept is dereferenced next. The maker is read from the
    // stored recording, not from the request, of which only the id counts.
    if (kept == conference->vods.end() || (kept->nuserid() != c.userId && conference->chair != c.userId))
      return;
    conference->vods.erase(kept);
    logged["oper"] = "delete";
  }
  m_directory->RecordConf(std::move(logged));
}

void DbRole::KeepConfNotice(Server& server, Connection& c, const MConfNotifyMessage& notice) {
  // Nobody sends a notice in another user's name, nor about a conference
  // the sender is no member of.
  const Conference* conference = m_directory->FindConference(notice.mconfdescmsg().ngroupid());
  if (notice.msrcuserbasemsg().nuserid() != c.userId || !conference || !conference->HasMember(c.userId))
    return;
  // Each addressee gets its own copy naming only itself. With 8 connected and 9 not, a notice to
  // both is sent to 8 at once and stored for 9.
  for (std::int64_t user : notice.ndstuseridlist()) {
    MDBMediaMessage out;
    out.set_edbmessagetype(EDBMSGTYPE_CONFDB);
    out.mutable_mconfdbmsg()->set_econfdbtype(ECONFDBTYPE_CONFNOTIFY);
    MConfNotifyMessage* kept = out.mutable_mconfdbmsg()->mutable_mconfnotifymsg();
    *kept = notice;
    kept->clear_ndstuseridlist();
    kept->add_ndstuseridlist(user);
    bool online = false;
    // A connection still waiting for its apply does not count as online; the notice is kept and
    // SendConfNotices delivers it after the apply.
    for (Connection* other : server.OpenConnectionsLocked(Name()))
      online = online || (other->state == 1 && other->userId == user);
    // SendToUser reaches all applied connections of the user, so one match is enough. A kept
    // notice is stored as the complete serialized message, ready to go out unchanged as a frame.
    if (online)
      SendToUser(server, user, out);
    else
      m_confNotices[user].push_back(out.SerializePartialAsString());
  }
}

// Sends the kept notices in the order they arrived, then drops them, so a second connection of the
// same user does not get them again.
void DbRole::SendConfNotices(Server& server, Connection& c) {
  auto it = m_confNotices.find(c.userId);
  if (it == m_confNotices.end()) return;
  for (const std::string& notice : it->second) server.SendLocked(c, 1, notice);
  m_confNotices.erase(it);
}

}  // namespace standin
