#pragma once

// "signalling": the signalling server. Framed connections carrying one
// QuarvMessage per frame; every frame is recorded.
//
// Handshake (type 1): accepted (result 1) only when sSecret is the
// upper-case MD5 of sIdentify and sVersion is the expected one; otherwise, or
// with a scripted "handshake_result", answered with that result.
// Heartbeats (type 3) are answered unless "answer_heartbeats" is false.
//
// Login (type 2): an account of the Directory logs in with its own password
// and user id (a wrong password is answered with "wrong_password_result",
// 4 by default); any other account is answered with "login_result" and
// "user_id". A success is answered with the user record, server id, DBID and
// gateway list, followed by the media configuration envelope (type 14) with
// the "media_config" ports; a second login of the same account logs the
// older session out (a type 2 envelope with eLoginOperType 2).
//
// Relay between logged-in users: friends-management envelopes (type 8) go
// to the other party (an invitation to a user who needs no authentication
// arrives already accepted, and a missing inviter record is filled from the
// Directory); data operations (type 5) go to every user named in them but
// the sender, and an accepted invitation also sends an open (operation 1)
// to both sides unless "open_on_accept" is false. An offline-file offer
// (media type 3, file type 2) is not relayed: the server opens the upload
// with the sender at once (the notice reaches the addressee later, over the
// IM channel or through the "db" role).
//
// Options: handshake_result, version, answer_heartbeats, login_result,
// wrong_password_result, user_id, server_id, dbid, open_on_accept,
// media_config [{"type":7,"port":N}, ...].
//
// Connection::state: 0 waiting for the handshake, 1 handshake done, 2 logged
// in (Connection::userId then holds the user).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Directory.h"
#include "Server.h"
#include "message.pb.h"

namespace standin {

// Upper-case hexadecimal MD5 of the bytes.
std::string Md5UpperHex(std::string_view bytes);

// The logged-in signalling connection of a user; null when there is none.
Connection* SessionConnection(Server& server, Directory& directory, std::int64_t user);

class SignallingRole : public Role {
 public:
  explicit SignallingRole(std::shared_ptr<Directory> directory)
      : Role("signalling"), m_directory(std::move(directory)) {}
  void OnData(Server& server, Connection& c, int kind, const char* data, int length) override;
  void OnClosed(Server& server, Connection& c) override;
  bool Configure(const json::Value& request, std::string& error) override;

 private:
  void OnLogin(Server& server, Connection& c, const QuarvMessage& request);
  void LogOutOlderSession(Server& server, Connection& c, const std::string& account, std::int64_t user);
  void SendMediaConfig(Server& server, Connection& c);
  void RelayFriends(Server& server, Connection& c, QuarvMessage envelope);
  void RelayDataOper(Server& server, Connection& c, QuarvMessage envelope);

  std::shared_ptr<Directory> m_directory;
  int m_handshakeResult = 1;
  std::string m_version = "Test_4.0.0.548";
  bool m_answerHeartbeats = true;
  int m_loginResult = 1;
  int m_wrongPasswordResult = ERESULTCODE_FAILURE_IMLOGIN;
  std::int64_t m_userId = 5000000001;
  int m_serverId = Directory::kServerId;
  std::string m_dbid = "db-1";
  bool m_openOnAccept = true;
  std::vector<std::pair<int, int>> m_mediaConfig;  // media type, port
  std::map<std::string, int> m_sessions;           // account -> connection id
};

}  // namespace standin
