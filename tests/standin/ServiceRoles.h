#pragma once

// The signalling and DB service roles of the stand-in.
//
// "signalling": the signalling server. Framed connections carrying one
// QuarvMessage per frame; every frame is recorded. A handshake (type 1) is
// accepted (result 1) only when sSecret is the upper-case MD5 of sIdentify
// and sVersion is the expected one; otherwise, or with a scripted
// "handshake_result", it is answered with that result. Heartbeats (type 3)
// are answered unless "answer_heartbeats" is false. A login (type 2) is
// answered with "login_result" (1: the user record, server id, DBID and
// gateway list, followed by the media configuration envelope, type 14,
// with the "media_config" ports); a second login of the same account logs
// the older session out (a type 2 envelope with eLoginOperType 2).
// Options: handshake_result, version, answer_heartbeats, login_result,
// user_id, server_id, dbid, media_config [{"type":7,"port":N}, ...].
//
// "db": the database service. Framed connections carrying one MDBMediaMessage
// per frame. The first frame must be a route-table apply, else the
// connection is closed; each apply is followed by "group_report" (hex of
// MDBMediaMessage frames) when one is set. Heartbeats (type 1) are answered
// unless "answer_heartbeats" is false; any other request is answered with
// its own bytes. Options: answer_heartbeats, group_report [hex, ...].
//
// Connection::state: signalling 0 waiting for the handshake, 1 handshake
// done, 2 logged in; db 0 waiting for the apply, 1 applied.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Server.h"
#include "message.pb.h"

namespace standin {

// Upper-case hexadecimal MD5 of the bytes.
std::string Md5UpperHex(std::string_view bytes);

class SignallingRole : public Role {
 public:
  SignallingRole() : Role("signalling") {}
  void OnData(Server& server, Connection& c, int kind, const char* data, int length) override;
  bool Configure(const json::Value& request, std::string& error) override;

 private:
  void OnLogin(Server& server, Connection& c, const QuarvMessage& request);

  int m_handshakeResult = 1;
  std::string m_version = "Test_4.0.0.548";
  bool m_answerHeartbeats = true;
  int m_loginResult = 1;
  std::int64_t m_userId = 5000000001;
  int m_serverId = 7;
  std::string m_dbid = "db-1";
  std::vector<std::pair<int, int>> m_mediaConfig;  // media type, port
  std::map<std::string, int> m_sessions;           // account -> connection id
};

class DbRole : public Role {
 public:
  DbRole() : Role("db") {}
  void OnData(Server& server, Connection& c, int kind, const char* data, int length) override;
  bool Configure(const json::Value& request, std::string& error) override;

 private:
  bool m_answerHeartbeats = true;
  std::vector<std::string> m_groupReport;
};

}  // namespace standin
