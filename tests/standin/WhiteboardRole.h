#pragma once

// "whiteboard": the whiteboard server (media type 5). Framed connections
// carrying one MWhiteBoardMessage per frame (kind 1; a frame of another
// kind closes the connection); every frame is recorded.
//
// A route-table apply registers its media ids on the connection, a release
// withdraws them; the first frame must be an apply, which says whose
// connection it is and must name a user logged in on the signalling role,
// and every later table must name the same user, or the connection is
// closed. Heartbeats are echoed unless "answer_heartbeats" is false.
//
// Records of types 2 to 7, 10, 13 and 14 from a connection that applied the
// media id (anything else is dropped) go to the other connections that
// applied it, and back to the sender too when bRelayMe is set; they are
// relayed unchanged. For each whiteboard the role keeps what a member who
// comes later needs: the page ids of the add-page records (6) in order and
// the last active page (7), the data records (2, 3, 4) in order, less those
// whose data id a remove (5) named, the add-document records (10), the
// latest of each file (a shared document sends one per page), and the
// latest live-presentation record (14). A connection that applies a media id gets
// a page list (9) when pages are known, then always a data begin (11), the
// kept data records, the kept document records and a data end (12).
//
// Connection::state: 0 before the first apply, 1 after.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Directory.h"
#include "Server.h"
#include "mediamessage.pb.h"

namespace standin {

class WhiteboardRole : public Role {
 public:
  explicit WhiteboardRole(std::shared_ptr<Directory> directory)
      : Role("whiteboard"), m_directory(std::move(directory)) {}
  void OnData(Server& server, Connection& c, int kind, const char* data, int length) override;
  bool Configure(const json::Value& request, std::string& error) override;

 private:
  struct Board {
    std::vector<std::int32_t> pages;
    std::int32_t currentPage = 0;  // of the last active page or add page
    std::int32_t index = 0;
    std::vector<MWhiteBoardMessage> data;
    // One add-document record per file (a shared document sends one per page).
    std::vector<MWhiteBoardMessage> documents;
    std::optional<MWhiteBoardMessage> presentation;
  };

  // False when the connection was closed.
  bool OnRouterTable(Server& server, Connection& c, const MRouterTableMessage& table);
  void Replay(Server& server, Connection& c, const std::string& mediaId);
  void Keep(const MWhiteBoardMessage& record);

  std::shared_ptr<Directory> m_directory;
  bool m_answerHeartbeats = true;
  std::map<std::string, Board> m_boards;  // by media id
};

}  // namespace standin
