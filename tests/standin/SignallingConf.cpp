// The signalling role's conference envelopes (SignallingRole.h).
#include <ctime>

#include "ProtoUtil.h"
#include "SignallingRole.h"

namespace standin {

namespace {

// A user's record as the conference messages carry it: the Directory's for
// a registered user, the id alone for anybody else.
MUserBaseMessage ConfUserRecord(Directory& directory, std::int64_t user) {
  // Returned by value, so a caller may change the record for one message, as OnConfEnter does,
  // without touching the Directory's.
  if (const Account* known = directory.FindUser(user)) return known->record;
  MUserBaseMessage record;
  record.set_nuserid(user);
  return record;
}

// Starts the answer to a member request: the client's sequence number is repeated if it gave one.
// The result code is left unset, as its value, or its absence, is for the caller to decide.
QuarvMessage ConfAnswer(const QuarvMessage& request, ECONFOPERTYPE operation) {
  QuarvMessage answer = palvo::proto::MakeEnvelope(EMESSAGETYPE_CONF, BT_CONF);
  if (request.has_ssignalseq()) answer.set_ssignalseq(request.ssignalseq());
  MConferenceMessage* conference = answer.mutable_mconferencemsg();
  conference->set_econftype(CONFMSGTYPE_MEMBER);
  conference->mutable_mconfmembermsg()->set_econfopertype(operation);
  return answer;
}

}  // namespace

MConfDescMessage SignallingRole::DescribeConference(const Conference& conference) {
  MConfDescMessage desc;
  desc.set_ngroupid(conference.id);
  desc.set_nserverid(m_serverId);
  desc.set_ssubject(conference.subject);
  desc.set_nstarttime(conference.startTime);
  desc.set_ndelaytime(conference.delay);
  // Zero means no layout was set, and the field is then absent rather than sent as 0.
  if (conference.layout != 0) desc.set_nlayout(static_cast<std::int32_t>(conference.layout));
  *desc.mutable_ncreateuserbasemsg() = ConfUserRecord(*m_directory, conference.creator);
  *desc.mutable_mchairuserbasemsg() = ConfUserRecord(*m_directory, conference.chair);
  // Lists the members, invited ones included, whether or not they are present at the moment.
  for (std::int64_t member : conference.members)
    *desc.add_mavailableuserbasemsglist() = ConfUserRecord(*m_directory, member);
  return desc;
}

// Passes a permission message on to the one user it concerns. With chair 5 and member 7, an apply
// by 7 goes to 5, a grant by 5 for 7 goes to 7, and a release by 7 of its own right comes back to
// 7. Requests that break the rules are dropped without an answer or a record.
void SignallingRole::OnConfPermission(Server& server, Connection& c, const QuarvMessage& request) {
  const MConferenceMessage& asked = request.mconferencemsg();
  const Conference* conference = m_directory->FindConference(asked.mconfdescmsg().ngroupid());
  // The sender must be a member for each operation; the checks on the target depend on the
  // operation and follow below.
  if (!conference || conference->deleted || !conference->HasMember(c.userId)) return;
  const MDataPermissionOperMessage& oper = asked.mdatapermissionopermsg();
  const std::int64_t target = oper.muserbasemsg().nuserid();
  std::int64_t to = 0;
  if (oper.edataopertype() == DATA_APPLY) {
    // Nobody applies for another user; the chair decides.
    if (target != c.userId) return;
    to = conference->chair;
  } else if (oper.edataopertype() == DATA_GRANT || oper.edataopertype() == DATA_RELEASE) {
    // The chair grants and withdraws; a member may give back its own right.
    const bool own = oper.edataopertype() == DATA_RELEASE && target == c.userId;
    // The one thing a member who is not the chair may do here is release its own right; a release
    // aimed at another user needs the chair.
    if (conference->chair != c.userId && !own) return;
    if (!conference->HasMember(target)) return;
    // The target alone: it relays the decision on the conference channel.
    to = target;
  } else {
    return;
  }
  // Recorded before delivery, so the entry exists even when the receiver has no session and
  // nothing is sent.
  m_directory->RecordConf({{"role", "signalling"},
                           {"kind", "permission"},
                           {"group_id", conference->id},
                           {"user_id", c.userId},
                           {"target", target},
                           {"oper", static_cast<std::int64_t>(oper.edataopertype())},
                           {"type", static_cast<std::int64_t>(oper.edatapermissiontype())},
                           {"status", static_cast<std::int64_t>(oper.edatapermissionstatus())}});
  // The request is passed on with its fields as they came, the sender's sequence number included.
  if (Connection* session = SessionConnection(server, *m_directory, to))
    server.SendLocked(*session, 1, request.SerializePartialAsString());
}

// Makes a grant without a client asking for it, checked against the same membership as a real one.
// The server lock must be held, as it sends with SendLocked. Errors come back as an "error"
// member, the form that Execute turns into a failed answer for added commands.
json::Value SignallingRole::GrantPermission(Server& server, const json::Value& request) {
  const std::int64_t groupId = request["conf_id"].Int();
  const std::int64_t target = request["user_id"].Int();
  const std::int64_t type = request["type"].Int();
  const std::int64_t status = request["status"].Int();
  const Conference* conference = m_directory->FindConference(groupId);
  if (!conference || conference->deleted)
    return json::Object{{"error", "no conference " + std::to_string(groupId)}};
  if (!conference->HasMember(target))
    return json::Object{{"error", "not a member: " + std::to_string(target)}};
  // Checked before the casts below, so that the message carries values the enums declare.
  if (!EDATAPERMISSIONTYPE_IsValid(static_cast<int>(type)) ||
      !EDATAPERMISSIONSTATUS_IsValid(static_cast<int>(status)))
    return json::Object{{"error", "unknown permission type or status"}};
  QuarvMessage envelope = palvo::proto::MakeEnvelope(EMESSAGETYPE_CONF, BT_CONF);
  MConferenceMessage* conf = envelope.mutable_mconferencemsg();
  conf->set_econftype(CONFMSGTYPE_PERMISSION);
  conf->mutable_mconfdescmsg()->set_ngroupid(groupId);
  MDataPermissionOperMessage* oper = conf->mutable_mdatapermissionopermsg();
  oper->set_edataopertype(DATA_GRANT);
  oper->set_edatapermissiontype(static_cast<EDATAPERMISSIONTYPE>(type));
  oper->set_edatapermissionstatus(static_cast<EDATAPERMISSIONSTATUS>(status));
  oper->mutable_muserbasemsg()->set_nuserid(target);
  Connection* session = SessionConnection(server, *m_directory, target);
  if (session) server.SendLocked(*session, 1, envelope.SerializePartialAsString());
  // Recorded in the chair's name, as a grant sent by the chair would be, although the chair's
  // connection takes no part.
  m_directory->RecordConf({{"role", "signalling"},
                           {"kind", "permission"},
                           {"group_id", groupId},
                           {"user_id", conference->chair},
                           {"target", target},
                           {"oper", static_cast<std::int64_t>(DATA_GRANT)},
                           {"type", type},
                           {"status", status}});
  // 0 when the user has no session; the grant is recorded all the same.
  return json::Object{{"sent", session ? 1 : 0}};
}

// Sorts conference messages into three groups: permissions, changes of the description, and member
// operations. The first two are told by the conference type alone; the third also needs the
// business type BT_CONF and a member part. What fits none of them is dropped without an answer.
void SignallingRole::OnConference(Server& server, Connection& c, const QuarvMessage& request) {
  const MConferenceMessage& conference = request.mconferencemsg();
  if (conference.econftype() == CONFMSGTYPE_PERMISSION) {
    OnConfPermission(server, c, request);
    return;
  }
  if (conference.econftype() == CONFMSGTYPE_DESC && conference.has_mconfdescmsg()) {
    // Subject and chair changes carry no sender: they are taken from the
    // chair.
    const MConfDescMessage& desc = conference.mconfdescmsg();
    Conference* known = m_directory->FindConference(desc.ngroupid());
    // Checked once for the whole message, so the chair can rename the conference and hand it over
    // together. If chair 5 sends a new subject and chair 7, both take effect, and from then on a
    // change sent by 5 is ignored.
    if (!known || known->chair != c.userId) return;
    if (desc.has_ssubject()) {
      known->subject = desc.ssubject();
      m_directory->RecordConf({{"role", "signalling"},
                               {"kind", "subject"},
                               {"group_id", known->id},
                               {"user_id", c.userId},
                               {"subject", desc.ssubject()}});
    }
    if (desc.has_mchairuserbasemsg()) {
      known->chair = desc.mchairuserbasemsg().nuserid();
      // user_id is the chair who handed over and "chair" the new one, as known->chair has already
      // been replaced.
      m_directory->RecordConf({{"role", "signalling"},
                               {"kind", "chair"},
                               {"group_id", known->id},
                               {"user_id", c.userId},
                               {"chair", known->chair}});
    }
    return;
  }
  if (!request.has_ebusinesstype() || request.ebusinesstype() != BT_CONF || !conference.has_mconfmembermsg())
    return;
  const MConfMemberMessage& member = conference.mconfmembermsg();
  // Nobody speaks for another user.
  if (member.msrcmeetusermsg().muserbasemsg().nuserid() != c.userId) return;
  switch (member.econfopertype()) {
    case ECONFOPERTYPE_CREATE:
      OnConfCreate(server, c, request);
      break;
    case ECONFOPERTYPE_ENTER:
      OnConfEnter(server, c, request);
      break;
    case ECONFOPERTYPE_EXIT:
      // Leaving ends the presence, not the membership, so the user can enter again and still
      // appears in the description. No answer is sent.
      if (Conference* known = m_directory->FindConference(member.mconfdescmsg().ngroupid()))
        known->present.erase(c.userId);
      break;
    case ECONFOPERTYPE_KICK:
      OnConfKick(server, c, member);
      break;
    default:
      break;
  }
}

// The sender becomes creator, chair and first member, whatever the request says about roles. The
// answer goes to the sender alone; the invited users get no message from here.
void SignallingRole::OnConfCreate(Server& server, Connection& c, const QuarvMessage& request) {
  const MConfMemberMessage& asked = request.mconferencemsg().mconfmembermsg();
  Conference conference;
  conference.subject = asked.mconfdescmsg().ssubject();
  conference.creator = c.userId;
  conference.chair = c.userId;
  conference.startTime = asked.mconfdescmsg().nstarttime();
  conference.delay = asked.mconfdescmsg().ndelaytime();
  conference.members.push_back(c.userId);
  // The sender is already in the list, so it is skipped among the invited: user 5 inviting 5, 7
  // and 9 gives the members 5, 7, 9.
  for (const MConfUserMessage& invited : asked.mdstmeetusermsglist())
    if (invited.muserbasemsg().nuserid() != c.userId)
      conference.members.push_back(invited.muserbasemsg().nuserid());
  const std::int64_t id = m_directory->AddConference(conference);
  // Work continues on the Directory's conference, found by its new id. A change to the local one
  // would not reach later requests, and the answer must describe the conference as stored.
  Conference& kept = *m_directory->FindConference(id);
  // Creating counts as entering; the creator needs no separate enter request to be present.
  kept.present.insert(c.userId);

  QuarvMessage answer = ConfAnswer(request, ECONFOPERTYPE_CREATE);
  answer.set_eresult(QUARV_SUCCESS);
  MConfMemberMessage* member = answer.mutable_mconferencemsg()->mutable_mconfmembermsg();
  MConfUserMessage* source = member->mutable_msrcmeetusermsg();
  *source->mutable_muserbasemsg() = ConfUserRecord(*m_directory, c.userId);
  source->set_euserrole(UR_CHAIRMAN);
  // Seconds from this machine's clock, not a time taken from the request.
  source->set_nentertime(static_cast<std::int64_t>(std::time(nullptr)));
  *member->mutable_mdstmeetusermsglist() = asked.mdstmeetusermsglist();
  *member->mutable_mconfdescmsg() = DescribeConference(kept);
  server.SendLocked(c, 1, answer.SerializePartialAsString());
}

// Tells the kicked users one by one and ends their presence; they stay in the member list. The
// chair gets no answer.
void SignallingRole::OnConfKick(Server& server, Connection& c, const MConfMemberMessage& asked) {
  Conference* conference = m_directory->FindConference(asked.mconfdescmsg().ngroupid());
  // Only the chair kicks, and never itself.
  if (!conference || conference->chair != c.userId) return;
  for (const MConfUserMessage& kicked : asked.mdstmeetusermsglist()) {
    const std::int64_t user = kicked.muserbasemsg().nuserid();
    if (user == c.userId) continue;
    // Done before the session is looked up, so a user who is not connected loses its presence too,
    // just without a message.
    conference->present.erase(user);
    Connection* to = SessionConnection(server, *m_directory, user);
    if (!to) continue;
    // Built anew for each user: the source is the chair and the destination list holds the
    // receiver alone, so nobody learns from it who else was kicked.
    QuarvMessage kick = palvo::proto::MakeEnvelope(EMESSAGETYPE_CONF, BT_CONF);
    MConferenceMessage* out = kick.mutable_mconferencemsg();
    out->set_econftype(CONFMSGTYPE_MEMBER);
    MConfMemberMessage* member = out->mutable_mconfmembermsg();
    member->set_econfopertype(ECONFOPERTYPE_KICK);
    member->set_ekickconfcode(EKICKCONFCODE_KICK);
    *member->mutable_msrcmeetusermsg()->mutable_muserbasemsg() = ConfUserRecord(*m_directory, c.userId);
    *member->add_mdstmeetusermsglist()->mutable_muserbasemsg() = ConfUserRecord(*m_directory, user);
    member->mutable_mconfdescmsg()->set_ngroupid(conference->id);
    member->mutable_mconfdescmsg()->set_nserverid(m_serverId);
    server.SendLocked(*to, 1, kick.SerializePartialAsString());
  }
}

// Notes a control message of the chair and sends nothing. The conference is named by the media id,
// which is text here and has to be a number.
void SignallingRole::OnCtrlTrans(Connection& c, const MCtrlTransMessage& ctrl) {
  std::int64_t id = 0;
  try {
    // stoll throws when the text does not start with a number or the number is too large, and the
    // message is then dropped. It stops at the first other character, so "1001" and "1001:2" both
    // give 1001.
    id = std::stoll(ctrl.smediaid());
  } catch (...) {
    return;
  }
  const Conference* conference = m_directory->FindConference(id);
  if (!conference || conference->chair != c.userId) return;
  m_directory->RecordConf({{"role", "signalling"},
                           {"kind", "ctrl"},
                           {"group_id", id},
                           {"user_id", c.userId},
                           {"target", ctrl.nuserid()},
                           {"trans", ctrl.btrans()}});
}

// Answers an enter request, also when the conference is missing or deleted: the client then gets
// its own source back with the failure code, where most other handlers here stay silent.
void SignallingRole::OnConfEnter(Server& server, Connection& c, const QuarvMessage& request) {
  const MConfMemberMessage& asked = request.mconferencemsg().mconfmembermsg();
  const std::int64_t id = asked.mconfdescmsg().ngroupid();
  QuarvMessage answer = ConfAnswer(request, ECONFOPERTYPE_ENTER);
  MConfMemberMessage* member = answer.mutable_mconferencemsg()->mutable_mconfmembermsg();
  Conference* conference = m_directory->FindConference(id);
  if (!conference || conference->deleted) {
    answer.set_eresult(ERESULTCODE_FAILURE_CONFNOTEXIST);
    *member->mutable_msrcmeetusermsg() = asked.msrcmeetusermsg();
    member->mutable_mconfdescmsg()->set_ngroupid(id);
    server.SendLocked(c, 1, answer.SerializePartialAsString());
    return;
  }
  // A configured number outside the enum leaves eresult unset, which lets a test see how a client
  // takes an answer without a result.
  if (ERESULTCODE_IsValid(m_confEnterResult)) answer.set_eresult(static_cast<ERESULTCODE>(m_confEnterResult));
  // A configured source other than 0 puts another user into the answer. Role and record below
  // follow that user, and the sender is then not marked present.
  const std::int64_t source = m_confEnterSource != 0 ? m_confEnterSource : c.userId;
  MConfUserMessage* entered = member->mutable_msrcmeetusermsg();
  *entered->mutable_muserbasemsg() = ConfUserRecord(*m_directory, source);
  // The value the client sent replaces the one in the stored record, in this answer's copy.
  if (asked.msrcmeetusermsg().muserbasemsg().has_euetype())
    entered->mutable_muserbasemsg()->set_euetype(asked.msrcmeetusermsg().muserbasemsg().euetype());
  // The role is the server's to give: only the conference's chair chairs.
  entered->set_euserrole(source == conference->chair ? UR_CHAIRMAN : UR_PARTICIPANT);
  entered->set_nentertime(static_cast<std::int64_t>(std::time(nullptr)));
  *member->mutable_mdstmeetusermsglist() = asked.mdstmeetusermsglist();
  if (asked.has_bverify()) member->set_bverify(asked.bverify());
  *member->mutable_mconfdescmsg() = DescribeConference(*conference);
  // An unset eresult reads as the field's default, which may look like success, so has_eresult is
  // needed as well. The sender becomes present if the answer really reports success and names the
  // sender itself.
  if (answer.eresult() == QUARV_SUCCESS && answer.has_eresult() && source == c.userId)
    conference->present.insert(c.userId);
  server.SendLocked(c, 1, answer.SerializePartialAsString());
}

// Plays the gateway for calls to outside endpoints: an invite is reported back as ringing and
// perhaps answered or failed, a close ends a ringing call. The sender must be a member of the
// conference and be named as the caller, otherwise the message is dropped.
void SignallingRole::OnSipH323(Server& server, Connection& c, const QuarvMessage& request) {
  const MSipH323Message& sip = request.msiph323msg();
  const MCallMessage& call = sip.mcallmsg();
  const Conference* conference = m_directory->FindConference(sip.ngroupid());
  if (!conference || conference->deleted || !conference->HasMember(c.userId) ||
      call.muserbasemsg().nuserid() != c.userId)
    return;
  if (call.emediaopertype() == EMEDIAOPER_CLOSE) {
    // A hang-up ends a ringing call of that conference and number (the
    // caller may not know the endpoint's id yet).
    const std::int64_t target = call.msiph323userbasemsg().nuserid();
    const std::string& hungUri = call.msiph323userbasemsg().suri();
    bool ended = false;
    for (auto it = m_ringingCalls.begin(); it != m_ringingCalls.end();) {
      // A call matches by endpoint id, or by number when the id is 0. If endpoint 2001 rings at
      // "100", a hang-up with id 2001 matches, and so does id 0 with "100"; id 2002 with "100"
      // does not. With id 0, several calls to the same number end together.
      const bool match = it->second.groupId == conference->id && it->second.caller == c.userId &&
                         (it->first == target || (target == 0 && it->second.uri == hungUri));
      if (match) {
        // erase returns the next entry, so the iterator is not advanced in this branch.
        it = m_ringingCalls.erase(it);
        ended = true;
      } else {
        ++it;
      }
    }
    // Recorded whether or not a call was found; "ended" tells which. The caller gets no message
    // back.
    m_directory->RecordConf({{"role", "signalling"},
                             {"kind", "sip_hangup"},
                             {"group_id", conference->id},
                             {"user_id", c.userId},
                             {"target", target},
                             {"uri", hungUri},
                             {"ended", ended}});
    return;
  }
  if (call.emediaopertype() != EMEDIAOPER_INVITE) return;
  const std::string& uri = call.msiph323userbasemsg().suri();
  // The endpoint gets an id of its own. The reports below carry it, so the caller can name it when
  // hanging up.
  const std::int64_t endpoint = m_directory->NextId();
  m_directory->RecordConf({{"role", "signalling"},
                           {"kind", "sip_call"},
                           {"group_id", conference->id},
                           {"user_id", c.userId},
                           {"target", endpoint},
                           {"uri", uri},
                           {"name", call.msiph323userbasemsg().snickname()}});
  // The gateway rings the endpoint; by "sip_result" it then answers at
  // once, keeps ringing until hung up, or fails.
  std::vector<ECallStatus> statuses{ECALLSTATUS_RING};
  // "connect" gives ring and then OK, "fail" gives ring and then failure, and "ring" stays at ring
  // and is remembered for the hang-up. Another value reports ring as well but remembers nothing,
  // so a hang-up finds no call to end.
  if (m_sipResult == "connect") statuses.push_back(ECALLSTATUS_OK);
  if (m_sipResult == "fail") statuses.push_back(ECALLSTATUS_FAILURE);
  if (m_sipResult == "ring") m_ringingCalls[endpoint] = RingingCall{conference->id, c.userId, uri};
  // The reports go out back to back, in this order, before the method returns; a client sees no
  // pause between ringing and the outcome.
  for (const ECallStatus status : statuses) {
    QuarvMessage report = palvo::proto::MakeEnvelope(EMESSAGETYPE_SIPH323, BT_CONF);
    MSipH323Message* out = report.mutable_msiph323msg();
    out->set_esiph323calltype(sip.esiph323calltype());
    out->set_esiph323opertype(ESIPH323OPERTYPE_CALL);
    out->set_ngroupid(conference->id);
    MCallMessage* answer = out->mutable_mcallmsg();
    answer->set_emediaopertype(EMEDIAOPER_OPEN);
    answer->mutable_msiph323userbasemsg()->set_suri(uri);
    answer->mutable_msiph323userbasemsg()->set_nuserid(endpoint);
    answer->set_ecallstatus(status);
    server.SendLocked(c, 1, report.SerializePartialAsString());
  }
}

// Forwards a request to open or close a member's video device to the device's owner. Of the two
// lists in the request, the first target is the owner and the first media id the device.
void SignallingRole::OnConfVideo(Server& server, Connection& c, const QuarvMessage& request) {
  const MDataOperMessage& op = request.mdataopermsg();
  // Both lists are read at index 0 below, so empty ones must be turned away first.
  if (op.smediaidlist_size() == 0 || op.mdstusermediamsglist_size() == 0) return;
  const std::int64_t viewer = op.msrcusermediamsg().nuserid();
  const std::int64_t owner = op.mdstusermediamsglist(0).nuserid();
  const std::string& device = op.smediaidlist(0);
  // The device id must begin with the owner's id and a colon, which the check after this tests
  // with rfind at position 0. For owner 7, "7:1" passes while "17:1" and "71:1" do not; without
  // the colon, "71:1" would pass.
  const Conference* conference = m_directory->FindConference(op.ngroupid());
  // Nobody opens for another user, and only a member's device of the same
  // conference.
  if (viewer != c.userId || !conference || conference->deleted || !conference->HasMember(viewer) ||
      !conference->HasMember(owner) || device.rfind(std::to_string(owner) + ":", 0) != 0)
    return;
  // An invite that already carries a result is not a new request. It is not a close either, so the
  // next line drops it.
  const bool invite = op.emediaopertype() == EMEDIAOPER_INVITE && !op.has_binviteresult();
  if (!invite && op.emediaopertype() != EMEDIAOPER_CLOSE) return;
  m_directory->RecordConf({{"role", "signalling"},
                           {"kind", invite ? "video_open" : "video_close"},
                           {"group_id", conference->id},
                           {"user_id", viewer},
                           {"target", owner},
                           {"device", device}});
  // Starts from a copy, so fields that are not touched here, such as the sequence number, reach
  // the receiver as sent. The target list is cut to the owner.
  QuarvMessage out = request;
  MDataOperMessage* forward = out.mutable_mdataopermsg();
  forward->clear_mdstusermediamsglist();
  *forward->add_mdstusermediamsglist() = op.mdstusermediamsglist(0);
  // The receivers see an open rather than an invite; a close is forwarded as a close.
  if (invite) forward->set_emediaopertype(EMEDIAOPER_OPEN);
  const std::string bytes = out.SerializePartialAsString();
  if (Connection* to = SessionConnection(server, *m_directory, owner)) server.SendLocked(*to, 1, bytes);
  // On an open the viewer gets the same bytes as the owner, which tells it that the request went
  // through. For one's own device the owner's copy is enough. A close goes to the owner alone, and
  // the viewer gets its copy even if the owner has no session.
  if (invite && owner != viewer) server.SendLocked(c, 1, bytes);
}

// Keeps a record of the route update for tests to read. Nothing is answered, and no conference or
// media id set changes.
void SignallingRole::OnRouteUpdate(Connection& c, const MUpdateTransRouterTableMessage& update) {
  m_directory->RecordConf({{"role", "signalling"},
                           {"kind", "route"},
                           {"user_id", c.userId},
                           {"oper", static_cast<std::int64_t>(update.emgropertype())},
                           {"target", update.nuserid()},
                           {"media_id", update.smediaid()}});
}

}  // namespace standin
