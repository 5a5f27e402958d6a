#pragma once

// "imstatus": the IM status server (media type 8). Framed connections
// carrying one MIMTransMessage per frame (kind 1; a frame of another kind
// closes the connection); every frame is recorded.
//
// A route-table apply subscribes the connection to the users named by its
// media ids (each the decimal text of a user id) and tells the connection
// whose it is (nUserID): the first must name a user logged in on the
// signalling role and every later one the same user, or the connection is
// closed; a release unsubscribes. A user who is online when
// a subscription arrives is reported at once with their last status.
// Heartbeats are answered unless "answer_heartbeats" is false.
//
// A message about the sender itself (nUserID is the connection's user) is
// relayed: with nDstUserID, to that user's connections; otherwise to every
// other connection subscribed to the sender. A status message makes the
// sender online with that status. Messages that claim another user are
// dropped. When the last connection of a user closes, the subscribers get a
// leave message (type 5) for that user.
//
// Connection::state: 0 until the first apply, 1 after.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "Directory.h"
#include "Server.h"
#include "mediamessage.pb.h"

namespace standin {

class ImStatusRole : public Role {
 public:
  explicit ImStatusRole(std::shared_ptr<Directory> directory)
      : Role("imstatus"), m_directory(std::move(directory)) {}
  void OnData(Server& server, Connection& c, int kind, const char* data, int length) override;
  void OnClosed(Server& server, Connection& c) override;
  bool Configure(const json::Value& request, std::string& error) override;

 private:
  void OnRouterTable(Server& server, Connection& c, const MRouterTableMessage& table);
  void Relay(Server& server, const Connection& from, const MIMTransMessage& message, std::string_view bytes);
  // Every open connection subscribed to the user, but those of the user.
  std::vector<Connection*> Subscribers(Server& server, std::int64_t user);

  std::shared_ptr<Directory> m_directory;
  bool m_answerHeartbeats = true;
  std::map<std::int64_t, MIMTransMessage> m_status;  // the last status of each online user
};

}  // namespace standin
