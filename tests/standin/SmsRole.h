#pragma once

// "sms": the SMS server (media type 19). Framed connections carrying one
// MSMSMessage per frame (kind 1; a frame of another kind closes the
// connection); every frame is recorded. Heartbeats are answered unless
// "answer_heartbeats" is false.
//
// The first message that is not a heartbeat must be an INIT whose nUserID
// names a user logged in on the signalling role: the connection is that
// user's from then on. Anything else first, and a later INIT for another
// user, closes the connection. Each SEND is answered with operation 2
// carrying its numbers and session id and one bResult ("sms_result",
// default true).
//
// Received SMS: "inject" with the role, "user_id" and "entries" (a list of
// {"tel", "text", "time"}) sends that user's connections one operation 3
// with the entries in order.
//
// Connection::state: 0 before the INIT, 1 after.

#include <memory>
#include <string>

#include "Directory.h"
#include "Server.h"

class MSMSMessage;

namespace standin {

class SmsRole : public Role {
 public:
  explicit SmsRole(std::shared_ptr<Directory> directory) : Role("sms"), m_directory(std::move(directory)) {}
  void OnData(Server& server, Connection& c, int kind, const char* data, int length) override;
  bool Configure(const json::Value& request, std::string& error) override;
  bool BuildInjected(const json::Value& request, std::string& payload, std::string& error) override;

 private:
  std::shared_ptr<Directory> m_directory;
  bool m_answerHeartbeats = true;
  bool m_result = true;
};

// The received-SMS entries of a control request ("entries": [{"tel",
// "text", "time"}]) into the list of message; false with an error text.
bool ReadSmsEntries(const json::Value& request, MSMSMessage& message, std::string& error);

}  // namespace standin
