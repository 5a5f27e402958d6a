#pragma once

// "group": the group media server (media types 9 and 10: crowds and
// discussions). Framed connections carrying one MGroupTransMessage per frame
// (kind 1; a frame of another kind closes the connection); every frame is
// recorded.
//
// A route-table apply registers its media ids (group ids in decimal) on the
// connection, a release withdraws them; the first apply says whose
// connection it is and must name a user logged in on the signalling role,
// and every later table the same user, or the connection is closed.
// Heartbeats are answered unless "answer_heartbeats" is false. Every other
// record goes to the other connections that applied its sMediaID, from a
// connection that applied it itself; it does not come back to its sender.
//
// Connection::state: 0 before the first apply; then the id of the
// signalling connection whose session the user had at that apply (the
// "state" of "connections"), so a test sees which login a channel followed.

#include <string>

#include "Directory.h"
#include "Server.h"

namespace standin {

class GroupRole : public Role {
 public:
  explicit GroupRole(std::shared_ptr<Directory> directory)
      : Role("group"), m_directory(std::move(directory)) {}
  void OnData(Server& server, Connection& c, int kind, const char* data, int length) override;
  bool Configure(const json::Value& request, std::string& error) override;

 private:
  std::shared_ptr<Directory> m_directory;
  bool m_answerHeartbeats = true;
};

}  // namespace standin
