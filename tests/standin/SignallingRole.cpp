#include "SignallingRole.h"

#include <openssl/evp.h>

#include <cstdio>
#include <ctime>
#include <set>

#include "ProtoUtil.h"
#include "Roles.h"

namespace standin {

namespace {

void SendMessage(Server& server, Connection& c, const google::protobuf::Message& message) {
  server.SendLocked(c, 1, message.SerializePartialAsString());
}

}  // namespace

std::string Md5UpperHex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr);
  std::string text;
  char hex[3];
  for (unsigned int i = 0; i < size; ++i) {
    std::snprintf(hex, sizeof(hex), "%02X", digest[i]);
    text += hex;
  }
  return text;
}

Connection* SessionConnection(Server& server, Directory& directory, std::int64_t user) {
  auto session = directory.Sessions().find(user);
  if (session == directory.Sessions().end()) return nullptr;
  for (Connection* c : server.OpenConnectionsLocked("signalling"))
    if (c->id == session->second && c->state == 2) return c;
  return nullptr;
}

void SignallingRole::OnData(Server& server, Connection& c, int kind, const char* data, int length) {
  RecordFrame(c, kind, data, length);
  QuarvMessage request;
  if (!palvo::proto::Parse(data, static_cast<std::size_t>(length), request)) return;
  switch (request.etype()) {
    case EMESSAGETYPE_PROTOCOL: {
      const MProtocolMessage& protocol = request.mprotocolmsg();
      const bool valid = protocol.has_sversion() && protocol.sversion() == m_version &&
                         protocol.ssecret() == Md5UpperHex(protocol.sidentify());
      QuarvMessage reply = palvo::proto::MakeEnvelope(EMESSAGETYPE_PROTOCOL, BT_IM);
      const int result = valid ? m_handshakeResult : ERESULTCODE_FAILURE_PROTOCOL;
      if (ERESULTCODE_IsValid(result)) reply.set_eresult(static_cast<ERESULTCODE>(result));
      if (valid && result == QUARV_SUCCESS) c.state = 1;
      SendMessage(server, c, reply);
      break;
    }
    case EMESSAGETYPE_HEARTBEAT:
      if (m_answerHeartbeats) SendMessage(server, c, palvo::proto::MakeHeartbeat());
      break;
    case EMESSAGETYPE_LOGIN:
      if (c.state >= 1 && request.mloginmsg().eloginopertype() == ELOGINOPERTYPE_LOGIN)
        OnLogin(server, c, request);
      break;
    case EMESSAGETYPE_MANAGERFRIENDS:
      if (c.state == 2) RelayFriends(server, c, std::move(request));
      break;
    case EMESSAGETYPE_DATAOPER:
      if (c.state == 2) RelayDataOper(server, c, std::move(request));
      break;
    default:
      break;
  }
}

void SignallingRole::OnClosed(Server&, Connection& c) {
  auto session = m_directory->Sessions().find(c.userId);
  if (session != m_directory->Sessions().end() && session->second == c.id)
    m_directory->Sessions().erase(session);
}

void SignallingRole::OnLogin(Server& server, Connection& c, const QuarvMessage& request) {
  const MUserBaseMessage& asked = request.mloginmsg().muserbasemsg();
  const std::string account = asked.saccount();
  const Account* known = m_directory->FindAccount(account);
  int result = m_loginResult;
  std::int64_t userId = m_userId;
  if (known) {
    result = asked.spassword() == known->password ? QUARV_SUCCESS : m_wrongPasswordResult;
    userId = known->record.nuserid();
  }

  QuarvMessage reply = palvo::proto::MakeEnvelope(EMESSAGETYPE_LOGIN, BT_IM);
  if (request.has_ssignalseq()) reply.set_ssignalseq(request.ssignalseq());
  MLoginMessage* login = reply.mutable_mloginmsg();
  login->set_eloginopertype(ELOGINOPERTYPE_LOGIN);
  MUserBaseMessage* user = login->mutable_muserbasemsg();
  user->set_saccount(account);
  if (result != QUARV_SUCCESS) {
    if (ERESULTCODE_IsValid(result)) reply.set_eresult(static_cast<ERESULTCODE>(result));
    SendMessage(server, c, reply);
    return;
  }
  LogOutOlderSession(server, c, account, userId);
  m_sessions[account] = c.id;
  m_directory->Sessions()[userId] = c.id;
  c.state = 2;
  c.userId = userId;
  reply.set_eresult(QUARV_SUCCESS);
  if (known) user->CopyFrom(known->record);
  user->set_nuserid(userId);
  user->set_nserverid(m_serverId);
  user->set_euetype(asked.euetype());
  login->set_sdbid(m_dbid);
  login->set_nservertime(static_cast<std::int64_t>(std::time(nullptr)));
  MIpAddrMessage* gateway = login->add_mgwipaddrmsglist();
  gateway->set_sip("127.0.0.1");
  gateway->set_nport(0);
  gateway->set_eiptype(EIPTYPE_TCP);
  SendMessage(server, c, reply);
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
    other->state = 1;
  }
}

void SignallingRole::SendMediaConfig(Server& server, Connection& c) {
  QuarvMessage config = palvo::proto::MakeEnvelope(EMESSAGETYPE_GETMEDIACONFIG, BT_IM);
  config.set_eresult(QUARV_SUCCESS);
  MGetMediaConfigMessage* media = config.mutable_mgetmediaconfigmsg();
  media->set_nuserid(c.userId);
  media->set_nserverid(m_serverId);
  for (const auto& [type, port] : m_mediaConfig) {
    if (!EMEDIATYPE_IsValid(type)) continue;
    MMediaConfigMessage* entry = media->add_mmediaconfigmsglist();
    entry->set_emediatype(static_cast<EMEDIATYPE>(type));
    MIpAddrMessage* address = entry->add_mipaddrmsglist();
    address->set_sip("127.0.0.1");
    address->set_nport(port);
    address->set_eiptype(EIPTYPE_TCP);
  }
  SendMessage(server, c, config);
}

void SignallingRole::RelayFriends(Server& server, Connection& c, QuarvMessage envelope) {
  MManagerFriendsMessage& m = *envelope.mutable_mmanagerfriendsmsg();
  const std::int64_t src = m.msrcuserbasemsg().nuserid();
  const std::int64_t dst = m.mdstuserbasemsg().nuserid();
  const bool fromInvitee = c.userId == dst && dst != 0;
  const std::int64_t to = fromInvitee ? src : dst;
  if (!fromInvitee) {
    // The server vouches for the sender: the inviter is who the connection is.
    if (src == 0)
      if (const Account* self = m_directory->FindUser(c.userId))
        m.mutable_msrcuserbasemsg()->CopyFrom(self->record);
    m.mutable_msrcuserbasemsg()->set_nuserid(c.userId);
    const Account* invitee = m_directory->FindUser(dst);
    if (m.emgropertype() == EMGROPERTYPE_ADD && !m.has_binviteresult() && invitee &&
        invitee->record.eauthtype() == EAUTHTYPE_NOAUTH)
      m.set_binviteresult(true);
  }
  if (Connection* peer = SessionConnection(server, *m_directory, to)) SendMessage(server, *peer, envelope);
}

void SignallingRole::RelayDataOper(Server& server, Connection& c, QuarvMessage envelope) {
  const MDataOperMessage& op = envelope.mdataopermsg();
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
  parties.erase(0);
  for (std::int64_t user : parties) {
    if (user == c.userId) continue;
    if (Connection* peer = SessionConnection(server, *m_directory, user))
      SendMessage(server, *peer, envelope);
  }
  const bool accepted =
      op.emediaopertype() == EMEDIAOPER_INVITE && op.has_binviteresult() && op.binviteresult();
  if (!accepted || !m_openOnAccept) return;
  QuarvMessage open = envelope;
  open.mutable_mdataopermsg()->set_emediaopertype(EMEDIAOPER_OPEN);
  for (std::int64_t user : parties)
    if (Connection* peer = SessionConnection(server, *m_directory, user)) SendMessage(server, *peer, open);
}

bool SignallingRole::Configure(const json::Value& request, std::string& error) {
  if (request["handshake_result"].IsNumber())
    m_handshakeResult = static_cast<int>(request["handshake_result"].Int());
  if (request["version"].IsString()) m_version = request["version"].Str();
  if (request["answer_heartbeats"].IsBool()) m_answerHeartbeats = request["answer_heartbeats"].Bool();
  if (request["login_result"].IsNumber()) m_loginResult = static_cast<int>(request["login_result"].Int());
  if (request["wrong_password_result"].IsNumber())
    m_wrongPasswordResult = static_cast<int>(request["wrong_password_result"].Int());
  if (request["user_id"].IsNumber()) m_userId = request["user_id"].Int();
  if (request["server_id"].IsNumber()) m_serverId = static_cast<int>(request["server_id"].Int());
  if (request["dbid"].IsString()) m_dbid = request["dbid"].Str();
  if (request["open_on_accept"].IsBool()) m_openOnAccept = request["open_on_accept"].Bool();
  if (request["media_config"].IsArray()) {
    std::vector<std::pair<int, int>> config;
    for (const json::Value& entry : request["media_config"].Items()) {
      if (!entry["type"].IsNumber() || !entry["port"].IsNumber()) {
        error = "media_config entries need type and port";
        return false;
      }
      config.emplace_back(static_cast<int>(entry["type"].Int()), static_cast<int>(entry["port"].Int()));
    }
    m_mediaConfig = std::move(config);
  }
  return true;
}

}  // namespace standin
