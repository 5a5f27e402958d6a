#pragma once

// "vote": the vote server (media type 17). Framed connections carrying one
// MVoteTransMessage per frame (kind 1; a frame of another kind closes the
// connection); every frame is recorded.
//
// A route-table apply registers its vote ids on the connection, a release
// withdraws them; the first frame must be an apply, which says whose
// connection it is and must name a user logged in on the signalling role,
// and every later table must name the same user, or the connection is
// closed. Heartbeats are answered unless
// "answer_heartbeats" is false.
//
// Votes, from a connection that applied the vote id (anything else is
// dropped): the first INIT of a vote makes it (a later one counts only from
// its creator's user and replaces the content) and goes to the other
// connections that applied the vote id; a connection that applies it later
// gets the INIT as kept, with every answer so far (mVoteAnswerMsgList).
// Operations 2, 4 and 5 go to the other connections of the vote, operation
// 3 to every one of them, its sender included (the client shows the new
// content only when it comes back); 2, 3 and 4 also change the kept INIT,
// and the entries of 5 join its answers. An answer that names a user other
// than the connection's is dropped whole.
//
// Connection::state: 0 before the first apply, 1 after.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "Directory.h"
#include "Server.h"
#include "mediamessage.pb.h"

namespace standin {

class VoteRole : public Role {
 public:
  explicit VoteRole(std::shared_ptr<Directory> directory) : Role("vote"), m_directory(std::move(directory)) {}
  void OnData(Server& server, Connection& c, int kind, const char* data, int length) override;
  bool Configure(const json::Value& request, std::string& error) override;

 private:
  struct Vote {
    std::int64_t creator = 0;
    MVoteTransMessage init;  // with every answer so far
  };

  // False when the connection was closed.
  bool OnRouterTable(Server& server, Connection& c, const MRouterTableMessage& table);
  void OnOperation(Server& server, Connection& c, const MVoteTransMessage& message);
  // To the connections that applied the vote id; from included or not.
  void SendToVote(Server& server, const Connection& from, const std::string& voteId, const std::string& bytes,
                  bool toSender);

  std::shared_ptr<Directory> m_directory;
  bool m_answerHeartbeats = true;
  std::map<std::string, Vote> m_votes;  // by vote id
};

}  // namespace standin
