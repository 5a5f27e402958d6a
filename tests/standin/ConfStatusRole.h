#pragma once

// "confstatus": the conference-status service (media type 11), which carries
// every conference's channel. Framed connections carrying one
// MConfTransMessage per frame (kind 1; a frame of another kind closes the
// connection); every frame is recorded.
//
// A route-table apply registers its media ids (conference ids in decimal)
// on the connection, a release withdraws them; the first apply says whose
// connection it is and must name a user logged in on the signalling role,
// and every later table the same user, or the connection is closed.
// Heartbeats (eConfType 2) are answered unless "answer_heartbeats" is
// false. A CONFMSGTYPE_NOTIFYALLMESSAGE for a conference the connection
// applied is answered with the entry announcements of the members present
// on the other connections. Every other message of a conference the
// connection applied goes to the other connections that applied it, never
// back to the sender; a member operation (entry, exit, leave) only from its
// own source user, which also keeps the announcement of who is present (an
// entry is then answered with CONFMSGTYPE_NOTIFYEND, which completes it); a
// deletion only from the conference's creator, which marks it deleted in
// the Directory. A recording's deletion (a CONFMSGTYPE_RTMP VOD notice of
// EMGROPERTYPE_DEL) also goes back to its sender.
// Anything before the first apply, and about a conference the connection
// has not applied, is dropped. Tests push a server's notice (such as a
// CONFMSGTYPE_SERVERDISCONNECT) with the server's "inject" and the media id.
//
// What the role forwarded to each connection is kept for the control
// command "conf_delivered" (main.cpp): per frame its eConfType, nGroupID,
// and for a member operation its eConfOperType and source user.
//
// Connection::state: 0 before the first apply; then the id of the
// signalling connection whose session the user had at that apply.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Directory.h"
#include "Server.h"
#include "mediamessage.pb.h"

namespace standin {

class ConfStatusRole : public Role {
 public:
  explicit ConfStatusRole(std::shared_ptr<Directory> directory)
      : Role("confstatus"), m_directory(std::move(directory)) {}
  void OnData(Server& server, Connection& c, int kind, const char* data, int length) override;
  void OnClosed(Server& server, Connection& c) override;
  bool Configure(const json::Value& request, std::string& error) override;

  // Server lock held: what the role sent to the connection, in order.
  json::Value Delivered(int connectionId) const;

 private:
  // False when the table broke the rules and the connection was closed.
  bool OnRouterTable(Server& server, Connection& c, const MRouterTableMessage& table);
  void Forward(Server& server, Connection& from, const MConfTransMessage& message, std::string_view payload);
  void Deliver(Server& server, Connection& to, const MConfTransMessage& message, std::string_view payload);

  std::shared_ptr<Directory> m_directory;
  bool m_answerHeartbeats = true;
  // The entry announcement of each connection in each conference, while
  // it is there: (conference id, connection id) -> the announcement.
  std::map<std::pair<std::string, int>, std::string> m_present;
  std::map<int, json::Array> m_delivered;
};

}  // namespace standin
