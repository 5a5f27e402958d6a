/*
 * Plays the server end of an SMS connection: each frame is recorded first, then parsed and handled
 * as heartbeat, INIT or SEND. A SEND is answered only once an INIT has bound the connection to a
 * user found in the Directory's sessions. Configure sets how heartbeats and sends are answered,
 * and BuildInjected turns a control request into the payload of a received-SMS message.
 */
#include "SmsRole.h"

#include "ProtoUtil.h"
#include "Roles.h"
#include "mediamessage.pb.h"

namespace standin {

// On false, message may already hold the operation type and the entries before the bad one: with
// three entries whose second lacks its tel, the first stays in it.
bool ReadSmsEntries(const json::Value& request, MSMSMessage& message, std::string& error) {
  if (!request["entries"].IsArray() || request["entries"].Items().empty()) {
    error = "inject needs hex or a list of entries";
    return false;
  }
  message.set_esmsopertype(MSMSOPERTYPE_RECV);
  for (const json::Value& entry : request["entries"].Items()) {
    if (!entry["tel"].IsString()) {
      error = "every entry needs its tel";
      return false;
    }
    MRecvSMSMessage* sms = message.add_mrecvsmsmsglist();
    sms->set_srecvtel(entry["tel"].Str());
    sms->set_sdata(entry["text"].Str());
    sms->set_ntime(entry["time"].Int());
  }
  return true;
}

void SmsRole::OnData(Server& server, Connection& c, int kind, const char* data, int length) {
  RecordFrame(c, kind, data, length);
  if (kind != 1) {
    server.CloseLocked(c);
    return;
  }
  MSMSMessage message;
  // A payload that does not parse is dropped and the connection stays open, whatever its state.
  if (!message.ParsePartialFromArray(data, length)) return;
  if (message.has_bheartbeat()) {
    // The answer is the received bytes unchanged. Heartbeats are handled ahead of the state check,
    // so they are taken before the INIT too.
    if (m_answerHeartbeats) server.SendLocked(c, 1, std::string_view(data, static_cast<std::size_t>(length)));
    return;
  }
  if (message.has_esmsopertype() && message.esmsopertype() == MSMSOPERTYPE_INIT) {
    // The INIT says whose connection it is; nobody speaks for another user.
    const std::int64_t user = message.msmsinitmsg().nuserid();
    const bool known = m_directory->Sessions().count(user) > 0;
    // A repeated INIT for the same user passes, but only while that user still has a session.
    if (!known || (c.state == 1 && user != c.userId)) {
      server.CloseLocked(c);
      return;
    }
    c.state = 1;
    c.userId = user;
    return;
  }
  if (c.state == 0) {
    server.CloseLocked(c);
    return;
  }
  // Any other operation, or a SEND without its body, gets no answer and leaves the connection
  // open.
  if (message.esmsopertype() != MSMSOPERTYPE_SEND || !message.has_msendsmsmsg()) return;
  MSMSMessage result;
  result.set_esmsopertype(MSMSOPERTYPE_SEND);
  MSendSMSMessage* answer = result.mutable_msendsmsmsg();
  *answer->mutable_nsendtotellist() = message.msendsmsmsg().nsendtotellist();
  answer->set_nsessionid(message.msendsmsmsg().nsessionid());
  answer->set_bresult(m_result);
  server.SendLocked(c, 1, result.SerializePartialAsString());
}

bool SmsRole::Configure(const json::Value& request, std::string&) {
  if (request["answer_heartbeats"].IsBool()) m_answerHeartbeats = request["answer_heartbeats"].Bool();
  if (request["sms_result"].IsBool()) m_result = request["sms_result"].Bool();
  return true;
}

bool SmsRole::BuildInjected(const json::Value& request, std::string& payload, std::string& error) {
  if (!request["user_id"].IsNumber()) {
    error = "an SMS goes to a user: user_id";
    return false;
  }
  MSMSMessage message;
  if (!ReadSmsEntries(request, message, error)) return false;
  payload = message.SerializePartialAsString();
  return true;
}

}  // namespace standin
