/*
 * Plays the server side of a protobuf signalling protocol: it checks a handshake, logs users in
 * and relays their friend, media and group messages to one another. OnData parses a frame and
 * dispatches on its message type, while the connection's state gates the order: 0 before the
 * handshake, 1 after it, 2 once logged in, with relaying open only at 2. Login writes two maps,
 * user id to connection id in the directory and account to connection id in m_sessions;
 * SessionConnection reads the first to find a relay's target, and EndSession clears both.
 * Invitations wait in pending sets, and an answer that matches none is dropped. Configure sets the
 * results, replies and media list the handlers use.
 */
#include "SignallingRole.h"

#include <cstdio>
#include <ctime>
#include <set>
#include <string_view>

#include "ProtoUtil.h"
#include "Roles.h"

namespace standin {

namespace {

// Partial serialization lets a message go out even when a required field is unset, which matters
// for relayed envelopes that were parsed partially too.
void SendMessage(Server& server, Connection& c, const google::protobuf::Message& message) {
  server.SendLocked(c, 1, message.SerializePartialAsString());
}

}  // namespace

// Looks up the user's connection id in the directory, then searches the open connections for it.
// Returns null for a user without a session, and also when the recorded connection is no longer
// open or has dropped back below state 2, so callers must test the result.
Connection* SessionConnection(Server& server, Directory& directory, std::int64_t user) {
  auto session = directory.Sessions().find(user);
  if (session == directory.Sessions().end()) return nullptr;
  for (Connection* c : server.OpenConnectionsLocked("signalling"))
    if (c->id == session->second && c->state == 2) return c;
  return nullptr;
}

void SignallingRole::OnData(Server& server, Connection& c, int kind, const char* data, int length) {
  RecordFrame(c, kind, data, length);
  // Only frames of kind 1 carry protocol messages, the same kind SendMessage writes; any other
  // kind ends the connection.
  if (kind != 1) {
    server.CloseLocked(c);
    return;
  }
  // Read whatever fields came: a missing required one is refused below, not
  // taken for bytes that do not parse.
  QuarvMessage request;
  // Bytes that do not parse are dropped without a reply, and the connection stays open.
  if (!request.ParsePartialFromArray(data, length)) return;
  switch (request.etype()) {
    case EMESSAGETYPE_PROTOCOL:
      OnHandshake(server, c, request.mprotocolmsg());
      break;
    case EMESSAGETYPE_HEARTBEAT:
      if (m_answerHeartbeats) SendMessage(server, c, palvo::proto::MakeHeartbeat());
      break;
    case EMESSAGETYPE_LOGIN:
      // State 1 is enough here, so a connection that is already logged in may log in again;
      // OnLogin ends its earlier session first.
      if (c.state >= 1 && request.mloginmsg().eloginopertype() == ELOGINOPERTYPE_LOGIN)
        OnLogin(server, c, request);
      break;
    case EMESSAGETYPE_MANAGERFRIENDS:
      // The relay takes its own envelope because it may rewrite it before sending, so the request
      // is moved in and not used afterwards.
      if (c.state == 2) RelayFriends(server, c, std::move(request));
      break;
    case EMESSAGETYPE_DATAOPER:
      if (c.state == 2) RelayDataOper(server, c, std::move(request));
      break;
    case EMESSAGETYPE_GROUP:
      if (c.state == 2) RelayGroup(server, c, request);
      break;
    case EMESSAGETYPE_CONF:
      if (c.state == 2) OnConference(server, c, request);
      break;
    case EMESSAGETYPE_SIPH323:
      if (c.state == 2 && request.has_msiph323msg()) OnSipH323(server, c, request);
      break;
    case EMESSAGETYPE_CTRLTRANS:
      if (c.state == 2 && request.has_mctrltransmsg()) OnCtrlTrans(c, request.mctrltransmsg());
      break;
    case EMESSAGETYPE_UPDATETRANSROUTERTABLE:
      if (c.state == 2 && request.has_mupdatetransroutertablemsg())
        OnRouteUpdate(c, request.mupdatetransroutertablemsg());
      break;
    default:
      break;
  }
}

// Accepts a handshake whose identify is new, whose secret is the upper-case MD5 hex of that
// identify and whose version equals m_version. A reply is sent either way; an invalid handshake
// gets the protocol failure, a valid one the configured result.
void SignallingRole::OnHandshake(Server& server, Connection& c, const MProtocolMessage& protocol) {
  // An identify is good for one handshake only: a replayed one is refused.
  const bool fresh = protocol.has_sidentify() && m_identifies.insert(protocol.sidentify()).second;
  // The identify was already recorded above, so one sent with a wrong secret or version is used up
  // as well, and a retry needs a new one.
  const bool valid = fresh && protocol.has_ssecret() && protocol.has_sserverip() && protocol.has_sversion() &&
                     protocol.sversion() == m_version &&
                     protocol.ssecret() == Md5UpperHex(protocol.sidentify());
  QuarvMessage reply = palvo::proto::MakeEnvelope(EMESSAGETYPE_PROTOCOL, BT_IM);
  const int result = valid ? m_handshakeResult : ERESULTCODE_FAILURE_PROTOCOL;
  // Configured results are plain numbers. One outside the enum leaves the result field unset
  // instead of storing an invalid enum value.
  if (ERESULTCODE_IsValid(result)) reply.set_eresult(static_cast<ERESULTCODE>(result));
  // Only state 0 moves up, so a later handshake on a logged-in connection does not pull it back
  // from 2 to 1.
  if (valid && result == QUARV_SUCCESS && c.state == 0) c.state = 1;
  SendMessage(server, c, reply);
}

void SignallingRole::OnClosed(Server&, Connection& c) { EndSession(c); }

// The connection's session, if it has one, ends.
void SignallingRole::EndSession(Connection& c) {
  // Both maps are keyed by user or account with the connection id as the value, so they are
  // scanned in full. Matching on the id also spares a newer session: when a replaced connection
  // closes later, the entry already names its successor.
  for (auto it = m_directory->Sessions().begin(); it != m_directory->Sessions().end();)
    it = it->second == c.id ? m_directory->Sessions().erase(it) : std::next(it);
  for (auto it = m_sessions.begin(); it != m_sessions.end();)
    it = it->second == c.id ? m_sessions.erase(it) : std::next(it);
  // The handshake still counts after a session ends, so the connection can log in again without
  // another one.
  if (c.state == 2) c.state = 1;
  c.userId = 0;
}

// Fills user and dbid and returns the result to report. On a refusal both are left untouched. A
// match returns m_loginResult, which may itself be configured as a failure, so the caller must
// check the result before using the record.
int SignallingRole::Authenticate(const MUserBaseMessage& asked, MUserBaseMessage& user, std::string& dbid) {
  if (asked.eaccounttype() == EACCOUNTTYPE_ANONYMOUS) {
    // A guest may ask for its user id, but never for a registered user's.
    std::int64_t id = asked.nuserid();
    if (id != 0 && m_directory->FindUser(id)) return m_wrongPasswordResult;
    // An id of 0 means the guest asked for none, and the directory hands out the next one.
    if (id == 0) id = m_directory->NextGuestId();
    user.set_nuserid(id);
    user.set_saccount(asked.saccount());
    user.set_snickname(asked.saccount());
    dbid = "guest-" + std::to_string(id);
    return m_loginResult;
  }
  const Account* known = m_directory->FindAccount(asked.saccount());
  if (!known || asked.spassword() != known->password) return m_wrongPasswordResult;
  user = known->record;
  dbid = known->dbid;
  return m_loginResult;
}

// Checks the request, authenticates it and replies in every case. On success it registers the
// session, answers with the user's record and follows up with the media configuration.
void SignallingRole::OnLogin(Server& server, Connection& c, const QuarvMessage& request) {
  const MLoginMessage& asked = request.mloginmsg();
  const MUserBaseMessage& askedUser = asked.muserbasemsg();
  // What the client always writes; a login without it is a protocol fault.
  const bool guest = askedUser.eaccounttype() == EACCOUNTTYPE_ANONYMOUS;
  const bool complete =
      request.has_ebusinesstype() && request.ebusinesstype() == BT_IM && asked.has_eloginopertype() &&
      asked.has_muserbasemsg() && askedUser.has_euetype() && askedUser.has_eaccounttype() &&
      askedUser.has_spassword() &&
      (guest ? askedUser.has_saccount() || askedUser.has_nuserid() : !askedUser.saccount().empty());

  MUserBaseMessage user;
  std::string dbid;
  const int result = complete ? Authenticate(askedUser, user, dbid) : ERESULTCODE_FAILURE_PROTOCOL;

  QuarvMessage reply = palvo::proto::MakeEnvelope(EMESSAGETYPE_LOGIN, BT_IM);
  // The client's sequence value is echoed so that it can match the reply to its request.
  if (request.has_ssignalseq()) reply.set_ssignalseq(request.ssignalseq());
  MLoginMessage* login = reply.mutable_mloginmsg();
  login->set_eloginopertype(ELOGINOPERTYPE_LOGIN);
  login->set_nservertime(static_cast<std::int64_t>(std::time(nullptr)));
  if (ERESULTCODE_IsValid(result)) reply.set_eresult(static_cast<ERESULTCODE>(result));
  // The old session ends whatever the result, so a failed second login leaves the connection at
  // state 1. It must run before the new entries are written, because it erases those that name
  // this connection.
  EndSession(c);
  if (result != QUARV_SUCCESS) {
    login->mutable_muserbasemsg()->set_saccount(askedUser.saccount());
    SendMessage(server, c, reply);
    return;
  }
  const std::int64_t userId = user.nuserid();
  if (!guest) {
    // The older connection is found through m_sessions, so this must come before the entry is
    // overwritten with the new id. Guests are not entered in that map and skip this step.
    LogOutOlderSession(server, c, askedUser.saccount(), userId);
    m_sessions[askedUser.saccount()] = c.id;
  }
  m_directory->Sessions()[userId] = c.id;
  c.state = 2;
  c.userId = userId;

  MUserBaseMessage* answered = login->mutable_muserbasemsg();
  *answered = user;
  // The whole account record was copied into the reply, so the password is taken out before it is
  // sent.
  answered->clear_spassword();
  answered->set_nserverid(m_serverId);
  answered->set_euetype(askedUser.euetype());
  answered->set_eaccounttype(guest ? EACCOUNTTYPE_ANONYMOUS : EACCOUNTTYPE_REGISTER);
  // 32 bytes is the exact worst case for 32-bit ints: 8 for "session-", 11 for each number with
  // its sign, 1 for the dash and 1 for the terminator. The counter keeps logins on one connection
  // apart, for example session-7-3 and then session-7-4.
  char connectId[32];
  std::snprintf(connectId, sizeof(connectId), "session-%d-%d", c.id, m_nextSession++);
  login->set_suserconnectid(connectId);
  login->set_sdbid(dbid);
  login->set_norgid(m_directory->OrgId());
  login->set_norgimnum(m_directory->OrgImUserCount());
  MIpAddrMessage* gateway = login->add_mgwipaddrmsglist();
  gateway->set_sip("127.0.0.1");
  gateway->set_nport(0);
  gateway->set_eiptype(EIPTYPE_TCP);
  SendMessage(server, c, reply);
  // Sent after the login reply, and it reads c.userId, which has to be set by then.
  SendMediaConfig(server, c);
}

// The account's older session is logged out by the server.
void SignallingRole::LogOutOlderSession(Server& server, Connection& c, const std::string& account,
                                        std::int64_t user) {
  auto previous = m_sessions.find(account);
  if (previous == m_sessions.end() || previous->second == c.id) return;
  for (Connection* other : server.OpenConnectionsLocked(Name())) {
    if (other->id != previous->second) continue;
    QuarvMessage logout = palvo::proto::MakeEnvelope(EMESSAGETYPE_LOGIN, BT_IM);
    logout.set_eresult(QUARV_SUCCESS);
    logout.mutable_mloginmsg()->set_eloginopertype(ELOGINOPERTYPE_LOGOUT);
    logout.mutable_mloginmsg()->mutable_muserbasemsg()->set_saccount(account);
    logout.mutable_mloginmsg()->mutable_muserbasemsg()->set_nuserid(user);
    SendMessage(server, *other, logout);
    // At state 1 the older connection stays open but can no longer relay or be found by
    // SessionConnection.
    other->state = 1;
  }
}

// Sends the configured media list to a user who has just logged in, one entry with one address per
// configured item.
void SignallingRole::SendMediaConfig(Server& server, Connection& c) {
  QuarvMessage config = palvo::proto::MakeEnvelope(EMESSAGETYPE_GETMEDIACONFIG, BT_IM);
  config.set_eresult(QUARV_SUCCESS);
  MGetMediaConfigMessage* media = config.mutable_mgetmediaconfigmsg();
  media->set_nuserid(c.userId);
  media->set_nserverid(m_serverId);
  for (const MediaEntry& configured : m_mediaConfig) {
    // ParseMediaConfig accepts any number as type, so unknown ones are skipped here; a configured
    // io type was already checked there.
    if (!EMEDIATYPE_IsValid(configured.type)) continue;
    MMediaConfigMessage* entry = media->add_mmediaconfigmsglist();
    entry->set_emediatype(static_cast<EMEDIATYPE>(configured.type));
    MIpAddrMessage* address = entry->add_mipaddrmsglist();
    address->set_sip("127.0.0.1");
    address->set_nport(configured.port);
    address->set_eiptype(static_cast<EIPTYPE>(configured.ipType));
    if (!configured.rtmpUrl.empty()) address->set_srtmpurl(configured.rtmpUrl);
    if (!configured.vodUrl.empty()) address->set_svodurl(configured.vodUrl);
    if (!configured.liveUrl.empty()) address->set_slivebroadcasturl(configured.liveUrl);
  }
  SendMessage(server, c, config);
}

// Relays a friend message to the other side of the src and dst pair. Example: user 5 invites 9,
// which stores {5, 9}. The answer from 9 still names 5 as src and 9 as dst, so it is recognised as
// the invitee's, goes to 5 and removes the pair; a second answer finds nothing and is dropped.
void SignallingRole::RelayFriends(Server& server, Connection& c, QuarvMessage envelope) {
  MManagerFriendsMessage& m = *envelope.mutable_mmanagerfriendsmsg();
  const std::int64_t src = m.msrcuserbasemsg().nuserid();
  const std::int64_t dst = m.mdstuserbasemsg().nuserid();
  const bool fromInvitee = c.userId == dst && dst != 0;
  const std::int64_t to = fromInvitee ? src : dst;
  if (fromInvitee && m.emgropertype() == EMGROPERTYPE_ADD && m.has_binviteresult()) {
    // An answer goes only to an invitation that waits for this user.
    const auto pending = m_pendingFriends.find({src, dst});
    if (pending == m_pendingFriends.end()) return;
    m_pendingFriends.erase(pending);
  }
  if (!fromInvitee) {
    // The server vouches for the sender: the inviter is who the connection is.
    if (src == 0)
      if (const Account* self = m_directory->FindUser(c.userId))
        m.mutable_msrcuserbasemsg()->CopyFrom(self->record);
    m.mutable_msrcuserbasemsg()->set_nuserid(c.userId);
    const Account* invitee = m_directory->FindUser(dst);
    // An invitee who requires no authorisation accepts at once: the invitation arrives already
    // marked as accepted, and so the next check does not store it as pending.
    if (m.emgropertype() == EMGROPERTYPE_ADD && !m.has_binviteresult() && invitee &&
        invitee->record.eauthtype() == EAUTHTYPE_NOAUTH)
      m.set_binviteresult(true);
    if (m.emgropertype() == EMGROPERTYPE_ADD && !m.has_binviteresult() && dst != 0)
      m_pendingFriends.insert({c.userId, dst});
  }
  if (Connection* peer = SessionConnection(server, *m_directory, to)) {
    SendMessage(server, *peer, envelope);
  } else if (to != 0 && m.emgropertype() == EMGROPERTYPE_ADD && m_directory->FindUser(to)) {
    // Not logged in: an invitation or answer waits for the user's next
    // offline messages, as a server keeps it.
    m_directory->KeepOfflineFriends(to, m.SerializePartialAsString());
  }
}

// Relays a media operation between its source and addressees, after checking that the sender may
// speak in it. Conference video branches off first, and two kinds of file request are answered to
// the sender without involving a peer.
void SignallingRole::RelayDataOper(Server& server, Connection& c, QuarvMessage envelope) {
  const MDataOperMessage& op = envelope.mdataopermsg();
  if (envelope.ebusinesstype() == BT_CONF && op.emediatype() == EMEDIATYPE_VIDEO) {
    OnConfVideo(server, c, envelope);
    return;
  }
  // Nobody speaks for another user: a request comes from its source; an
  // answer from its one addressee, to an invitation of its source that
  // waits for that addressee.
  const bool answer = op.emediaopertype() == EMEDIAOPER_INVITE && op.has_binviteresult();
  if (answer) {
    if (op.mdstusermediamsglist_size() != 1 || op.mdstusermediamsglist(0).nuserid() != c.userId) return;
    // The answer must repeat the invitation's media type and its media ids in the same order,
    // since both are part of the key.
    const auto pending = m_pendingInvites.find(InviteKey(op.msrcusermediamsg().nuserid(), c.userId, op));
    if (pending == m_pendingInvites.end()) return;
    m_pendingInvites.erase(pending);
  } else {
    // Anything else built on an answer (a close after it) comes from one of
    // its addressees.
    bool sender = op.msrcusermediamsg().nuserid() == c.userId && !op.has_binviteresult();
    if (op.has_binviteresult())
      for (const MUserMediaMessage& dst : op.mdstusermediamsglist())
        sender = sender || dst.nuserid() == c.userId;
    if (!sender) return;
  }
  if (op.emediatype() == EMEDIATYPE_FILE && op.emediaopertype() == EMEDIAOPER_OPEN &&
      op.efiletype() == FILETYPE_AVATAR && !op.has_binviteresult()) {
    // An upload of the sender's own avatar is granted to the sender alone.
    const std::string own = "AVATAR_" + std::to_string(c.userId);
    // An empty file list is not an own avatar. For user 42 each file id must be AVATAR_42;
    // otherwise the request is dropped without a reply.
    bool ownAvatar = op.mfilemsglist_size() > 0;
    for (const MFileDescMessage& file : op.mfilemsglist()) ownAvatar = ownAvatar && file.sfileid() == own;
    if (ownAvatar) SendMessage(server, c, envelope);
    return;
  }
  if (op.emediatype() == EMEDIATYPE_FILE && op.emediaopertype() == EMEDIAOPER_INVITE &&
      op.efiletype() == FILETYPE_OFFLINE && !op.has_binviteresult()) {
    // An offline file goes to the server, not to the addressee: the upload
    // is opened with the sender at once.
    QuarvMessage open = std::move(envelope);
    open.mutable_mdataopermsg()->set_emediaopertype(EMEDIAOPER_OPEN);
    SendMessage(server, c, open);
    return;
  }
  std::set<std::int64_t> parties;
  if (op.has_msrcusermediamsg()) parties.insert(op.msrcusermediamsg().nuserid());
  for (const MUserMediaMessage& dst : op.mdstusermediamsglist()) parties.insert(dst.nuserid());
  // 0 is what an unset user id reads as, so it names nobody.
  parties.erase(0);
  // One entry per addressee lets each of them answer separately. It is stored whether or not that
  // user is logged in.
  if (op.emediaopertype() == EMEDIAOPER_INVITE && !answer)
    for (std::int64_t user : parties)
      if (user != c.userId) m_pendingInvites.insert(InviteKey(c.userId, user, op));
  for (std::int64_t user : parties) {
    if (user == c.userId) continue;
    if (Connection* peer = SessionConnection(server, *m_directory, user))
      SendMessage(server, *peer, envelope);
  }
  // An accepted invitation is followed by an open message to both sides, the answering user
  // included. It goes out after the answer itself, so the inviter sees the acceptance first.
  const bool accepted =
      op.emediaopertype() == EMEDIAOPER_INVITE && op.has_binviteresult() && op.binviteresult();
  if (!accepted || !m_openOnAccept) return;
  QuarvMessage open = envelope;
  open.mutable_mdataopermsg()->set_emediaopertype(EMEDIAOPER_OPEN);
  for (std::int64_t user : parties)
    if (Connection* peer = SessionConnection(server, *m_directory, user)) SendMessage(server, *peer, open);
}

SignallingRole::InviteId SignallingRole::InviteKey(std::int64_t inviter, std::int64_t invitee,
                                                   const MDataOperMessage& op) {
  std::string ids;
  // The newline after each id keeps lists apart that would otherwise join to the same text: "ab"
  // gives "ab\n", while "a" and "b" give "a\nb\n".
  for (const std::string& id : op.smediaidlist()) ids += id + '\n';
  return {inviter, invitee, op.emediatype(), ids};
}

// Relays a group operation unchanged to the users listed in the envelope. Each operation keeps its
// acting user in a different field, so the switch first finds that id; a type without a case
// leaves it at 0 and is dropped for any user whose id is not 0.
void SignallingRole::RelayGroup(Server& server, Connection& c, const QuarvMessage& envelope) {
  const MGroupManagerMessage& m = envelope.mgroupopermsg().mgroupmanagermsg();
  std::int64_t acting = 0;
  switch (m.egroupmanagertype()) {
    case EGROUPMANAGERTYPE_CREATE:
      acting = m.mcreategroupmsg().nsrcuserid();
      break;
    case EGROUPMANAGERTYPE_INVITE:
      acting = m.minvitegroupmsg().nsrcuserid();
      break;
    case EGROUPMANAGERTYPE_ACCEPTINVITE:
      acting = m.macceptinvitegroupmsg().nsrcuserid();
      break;
    case EGROUPMANAGERTYPE_REFUSEINVITE:
      acting = m.mrefuseinvitegroupmsg().nsrcuserid();
      break;
    case EGROUPMANAGERTYPE_APPLY:
      acting = m.mapplygroupmsg().muserbasemsg().nuserid();
      break;
    case EGROUPMANAGERTYPE_ACCEPTAPPLY:
      acting = m.macceptapplygroupmsg().msrcuserbasemsg().nuserid();
      break;
    case EGROUPMANAGERTYPE_REFUSEAPPLY:
      acting = m.mrefuseapplygroupmsg().msrcuserbasemsg().nuserid();
      break;
    case EGROUPMANAGERTYPE_DELUSER:
      acting = m.mdelgroupusermsg().nsrcuserid();
      break;
    case EGROUPMANAGERTYPE_LEAVE:
      acting = m.mleavegroupmsg().nuserid();
      break;
    default:
      break;
  }
  // Nobody speaks for another user.
  if (acting != c.userId) return;
  std::set<std::int64_t> sent;
  for (std::int64_t user : envelope.nsenduseridlist()) {
    // The sender is skipped, and a user listed twice gets the message once because the second
    // insert reports that the id is already there.
    if (user == c.userId || !sent.insert(user).second) continue;
    if (Connection* peer = SessionConnection(server, *m_directory, user))
      SendMessage(server, *peer, envelope);
  }
}

// Appends one MediaEntry per JSON item to config. Stops at the first bad item with a message in
// error, leaving the earlier items in config, so the caller should pass a list it can discard.
bool SignallingRole::ParseMediaConfig(const json::Value& entries, std::vector<MediaEntry>& config,
                                      std::string& error) {
  for (const json::Value& entry : entries.Items()) {
    if (!entry["type"].IsNumber() || !entry["port"].IsNumber()) {
      error = "media_config entries need type and port";
      return false;
    }
    MediaEntry configured;
    configured.type = static_cast<int>(entry["type"].Int());
    configured.port = static_cast<int>(entry["port"].Int());
    if (entry["io_type"].IsNumber()) {
      configured.ipType = static_cast<int>(entry["io_type"].Int());
      if (!EIPTYPE_IsValid(configured.ipType)) {
        error = "media_config io_type must be an EIPTYPE";
        return false;
      }
    }
    // The url pointers aim into configured, so this loop has to finish before the entry is copied
    // into the list.
    for (auto [key, url] :
         {std::pair{"rtmp_url", &configured.rtmpUrl}, std::pair{"vod_url", &configured.vodUrl},
          std::pair{"live_url", &configured.liveUrl}}) {
      if (entry[key].IsNull()) continue;
      if (!entry[key].IsString()) {
        error = std::string("media_config ") + key + " must be a string";
        return false;
      }
      *url = entry[key].Str();
    }
    config.push_back(configured);
  }
  return true;
}

// Updates only the settings the request names with the expected JSON type; others keep their
// value, and a value of the wrong type is mostly passed over. An unknown sip_result or a bad media
// entry returns false with the reason in error.
bool SignallingRole::Configure(const json::Value& request, std::string& error) {
  if (request["handshake_result"].IsNumber())
    m_handshakeResult = static_cast<int>(request["handshake_result"].Int());
  if (request["version"].IsString()) m_version = request["version"].Str();
  if (request["answer_heartbeats"].IsBool()) m_answerHeartbeats = request["answer_heartbeats"].Bool();
  if (request["login_result"].IsNumber()) m_loginResult = static_cast<int>(request["login_result"].Int());
  if (request["wrong_password_result"].IsNumber())
    m_wrongPasswordResult = static_cast<int>(request["wrong_password_result"].Int());
  if (request["server_id"].IsNumber()) m_serverId = static_cast<int>(request["server_id"].Int());
  if (request["open_on_accept"].IsBool()) m_openOnAccept = request["open_on_accept"].Bool();
  if (request["conf_enter_result"].IsNumber())
    m_confEnterResult = static_cast<int>(request["conf_enter_result"].Int());
  if (request["conf_enter_source"].IsNumber()) m_confEnterSource = request["conf_enter_source"].Int();
  if (request["sip_result"].IsString()) {
    const std::string result = request["sip_result"].Str();
    if (result != "connect" && result != "ring" && result != "fail") {
      error = "sip_result is connect, ring or fail";
      return false;
    }
    m_sipResult = result;
  }
  // The order matters when both keys are given: media_config replaces the list, then
  // media_config_add appends to the new one. An empty media_config array clears it.
  for (const char* key : {"media_config", "media_config_add"}) {
    if (!request[key].IsArray()) continue;
    // Parsing into a local list means a bad entry leaves m_mediaConfig as it was before this key.
    std::vector<MediaEntry> config;
    if (!ParseMediaConfig(request[key], config, error)) return false;
    // key is a plain char pointer, so the string_view makes this compare the text and not the
    // addresses.
    if (std::string_view(key) == "media_config")
      m_mediaConfig = std::move(config);
    else
      m_mediaConfig.insert(m_mediaConfig.end(), config.begin(), config.end());
  }
  return true;
}

}  // namespace standin
