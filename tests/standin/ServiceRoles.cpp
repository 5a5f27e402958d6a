/*
 * Plays the signalling and the database server towards a client under test. Both roles record an
 * incoming frame, parse it as a protobuf message and answer on the same connection, using c.state
 * to remember how far the client has come. For signalling, 0 is a new connection, 1 a finished
 * handshake and 2 a login; for the database role, 1 means that a route-table apply has arrived.
 * The Configure methods change the answers, so a test can ask for refusals, silence or other ids.
 */
#include "ServiceRoles.h"

#include <openssl/evp.h>

#include <cstdio>

#include "ProtoUtil.h"
#include "Roles.h"
#include "mediamessage.pb.h"
#include "message.pb.h"

namespace standin {

namespace {

// The partial form serializes even when required fields are unset, so an incomplete answer still
// goes out.
void SendMessage(Server& server, Connection& c, const google::protobuf::Message& message) {
  server.SendLocked(c, 1, message.SerializePartialAsString());
}

}  // namespace

std::string Md5UpperHex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr);
  std::string text;
  // Two digits and the terminating zero. The width in the format keeps leading zeros, so byte 10
  // gives "0A" and the 16 bytes of an MD5 digest give 32 characters.
  char hex[3];
  for (unsigned int i = 0; i < size; ++i) {
    std::snprintf(hex, sizeof(hex), "%02X", digest[i]);
    text += hex;
  }
  return text;
}

void SignallingRole::OnData(Server& server, Connection& c, int kind, const char* data, int length) {
  // Recorded before parsing, so frames that do not parse show up in "received" as well.
  RecordFrame(c, kind, data, length);
  QuarvMessage request;
  if (!palvo::proto::Parse(data, static_cast<std::size_t>(length), request)) return;
  switch (request.etype()) {
    case EMESSAGETYPE_PROTOCOL: {
      const MProtocolMessage& protocol = request.mprotocolmsg();
      // The secret must be the upper-case MD5 text of the identify field; the comparison is exact,
      // so lower-case digits fail.
      const bool valid = protocol.has_sversion() && protocol.sversion() == m_version &&
                         protocol.ssecret() == Md5UpperHex(protocol.sidentify());
      QuarvMessage reply = palvo::proto::MakeEnvelope(EMESSAGETYPE_PROTOCOL, BT_IM);
      // The configured result counts for a valid handshake alone; a wrong version or secret gets
      // the protocol failure whatever was set. A number outside the enum leaves eresult unset. The
      // connection stays open after a refusal, so the client may try again.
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
      // A login before the handshake gets no answer. State 2 passes too, so a logged-in connection
      // can log in again.
      if (c.state >= 1 && request.mloginmsg().eloginopertype() == ELOGINOPERTYPE_LOGIN)
        OnLogin(server, c, request);
      break;
    default:
      break;
  }
}

void SignallingRole::OnLogin(Server& server, Connection& c, const QuarvMessage& request) {
  const std::string account = request.mloginmsg().muserbasemsg().saccount();
  QuarvMessage reply = palvo::proto::MakeEnvelope(EMESSAGETYPE_LOGIN, BT_IM);
  // Echoed so that the client can match the reply to its request.
  if (request.has_ssignalseq()) reply.set_ssignalseq(request.ssignalseq());
  MLoginMessage* login = reply.mutable_mloginmsg();
  login->set_eloginopertype(ELOGINOPERTYPE_LOGIN);
  MUserBaseMessage* user = login->mutable_muserbasemsg();
  user->set_saccount(account);
  // A refused login leaves m_sessions and c.state untouched, so an older session of the account
  // goes on.
  if (m_loginResult != QUARV_SUCCESS) {
    if (ERESULTCODE_IsValid(m_loginResult)) reply.set_eresult(static_cast<ERESULTCODE>(m_loginResult));
    SendMessage(server, c, reply);
    return;
  }
  // The account's older session is logged out by the server.
  auto previous = m_sessions.find(account);
  // m_sessions holds connection ids. The same connection logging in again is not logged out, and
  // an id whose connection has closed is not among the open ones, so nothing is sent for it.
  if (previous != m_sessions.end() && previous->second != c.id) {
    for (Connection* other : server.OpenConnectionsLocked(Name())) {
      if (other->id != previous->second) continue;
      QuarvMessage logout = palvo::proto::MakeEnvelope(EMESSAGETYPE_LOGIN, BT_IM);
      logout.set_eresult(QUARV_SUCCESS);
      logout.mutable_mloginmsg()->set_eloginopertype(ELOGINOPERTYPE_LOGOUT);
      logout.mutable_mloginmsg()->mutable_muserbasemsg()->set_saccount(account);
      logout.mutable_mloginmsg()->mutable_muserbasemsg()->set_nuserid(m_userId);
      SendMessage(server, *other, logout);
      // Back to the state after the handshake: the older connection stays open and can log in
      // again without a new handshake.
      other->state = 1;
    }
  }
  m_sessions[account] = c.id;
  c.state = 2;
  reply.set_eresult(QUARV_SUCCESS);
  user->set_nuserid(m_userId);
  user->set_nserverid(m_serverId);
  user->set_euetype(request.mloginmsg().muserbasemsg().euetype());
  login->set_sdbid(m_dbid);
  MIpAddrMessage* gateway = login->add_mgwipaddrmsglist();
  gateway->set_sip("127.0.0.1");
  gateway->set_nport(0);
  gateway->set_eiptype(EIPTYPE_TCP);
  SendMessage(server, c, reply);

  // Follows the login reply without being asked for, and after it, so the client knows its user id
  // first. Configured types that the enum does not declare are left out.
  QuarvMessage config = palvo::proto::MakeEnvelope(EMESSAGETYPE_GETMEDIACONFIG, BT_IM);
  config.set_eresult(QUARV_SUCCESS);
  MGetMediaConfigMessage* media = config.mutable_mgetmediaconfigmsg();
  media->set_nuserid(m_userId);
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

bool SignallingRole::Configure(const json::Value& request, std::string& error) {
  if (request["handshake_result"].IsNumber())
    m_handshakeResult = static_cast<int>(request["handshake_result"].Int());
  if (request["version"].IsString()) m_version = request["version"].Str();
  if (request["answer_heartbeats"].IsBool()) m_answerHeartbeats = request["answer_heartbeats"].Bool();
  if (request["login_result"].IsNumber()) m_loginResult = static_cast<int>(request["login_result"].Int());
  if (request["user_id"].IsNumber()) m_userId = request["user_id"].Int();
  if (request["server_id"].IsNumber()) m_serverId = static_cast<int>(request["server_id"].Int());
  if (request["dbid"].IsString()) m_dbid = request["dbid"].Str();
  if (request["media_config"].IsArray()) {
    // Collected aside and swapped in once the whole list is good, so a bad entry keeps the old
    // list. An entry with type 1 and port 5000 becomes the pair (1, 5000); an empty array clears
    // the list. Options handled above stay changed even if this one fails.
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

void DbRole::OnData(Server& server, Connection& c, int kind, const char* data, int length) {
  RecordFrame(c, kind, data, length);
  MDBMediaMessage request;
  const bool parsed = static_cast<bool>(palvo::proto::Parse(data, static_cast<std::size_t>(length), request));
  if (c.state == 0) {
    // The route-table apply comes first, or the connection is refused.
    if (!parsed || !request.has_mroutertablemsg() ||
        request.mroutertablemsg().eroutertype() != EROUTERTYPE_APPLY) {
      server.CloseLocked(c);
      return;
    }
  }
  // After the apply, a frame that does not parse is recorded and otherwise ignored; before it, the
  // connection was closed above.
  if (!parsed) return;
  if (request.has_mroutertablemsg()) {
    // Keeps the set that "inject" filters by. Applying a and b and then releasing a leaves b;
    // applying b again changes nothing.
    for (const std::string& id : request.mroutertablemsg().smediaidlist()) {
      if (request.mroutertablemsg().eroutertype() == EROUTERTYPE_APPLY) c.mediaIds.insert(id);
      if (request.mroutertablemsg().eroutertype() == EROUTERTYPE_RELEASE) c.mediaIds.erase(id);
    }
    if (request.mroutertablemsg().eroutertype() == EROUTERTYPE_APPLY) {
      c.state = 1;
      // Sent on later applies too, not just on the one that opens the connection.
      for (const std::string& report : m_groupReport) server.SendLocked(c, 1, report);
    }
    return;
  }
  if (request.edbmessagetype() == EDBMSGTYPE_HEARTBEAT) {
    // The heartbeat goes back byte for byte as it came.
    if (m_answerHeartbeats) server.SendLocked(c, 1, std::string_view(data, static_cast<std::size_t>(length)));
    return;
  }
  // Other messages are echoed unchanged with the kind they arrived with, so a client sees its own
  // request as the answer.
  server.SendLocked(c, kind, std::string_view(data, static_cast<std::size_t>(length)));
}

bool DbRole::Configure(const json::Value& request, std::string& error) {
  if (request["answer_heartbeats"].IsBool()) m_answerHeartbeats = request["answer_heartbeats"].Bool();
  if (request["group_report"].IsArray()) {
    // As with media_config, one bad entry leaves the old reports in place.
    std::vector<std::string> frames;
    for (const json::Value& hex : request["group_report"].Items()) {
      auto bytes = json::FromHex(hex.Str());
      if (!bytes) {
        error = "bad hex in group_report";
        return false;
      }
      frames.push_back(std::move(*bytes));
    }
    m_groupReport = std::move(frames);
  }
  return true;
}

}  // namespace standin
