#pragma once

// "chat": the chat server (media type 6). Framed connections carrying one
// MChatTransMessage per frame (kind 1; a frame of another kind closes the
// connection); every frame is recorded.
//
// A route-table apply registers its media ids on the connection (the first
// one also says whose connection it is: its nUserID); a release withdraws
// them. Heartbeats are answered unless "answer_heartbeats" is false.
//
// A data message whose nSrcUserID is the connection's user gets nTime (the
// server's time, seconds since 1970) and goes to the other connections that
// applied its media id; others are dropped. For a one-to-one media id
// ("a_b"), it goes to the addressee's connections only; when none of them
// applied the media id yet, it is held until one does while the addressee
// is logged in (a session in the Directory), and kept in the Directory's
// offline store otherwise (the DB role's OFFLINECHAT at the next login).
// A receipt (bRecvOK) goes back to the connections of its nSrcUserID that
// applied its media id.
//
// Options ("set"): "answer_heartbeats" (bool), "drop_receipts" (bool:
// receipts go nowhere), "duplicate" (bool: every data message goes out
// twice), "delay_ms" (data messages and receipts go out that much later).
// The server's "close" and "close_all" commands cut connections.
//
// Connection::state: 0 before the first apply, 1 after.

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

class ChatRole : public Role {
 public:
  explicit ChatRole(std::shared_ptr<Directory> directory) : Role("chat"), m_directory(std::move(directory)) {}
  void OnData(Server& server, Connection& c, int kind, const char* data, int length) override;
  bool Configure(const json::Value& request, std::string& error) override;

 private:
  void OnRouterTable(Server& server, Connection& c, const MRouterTableMessage& table);
  void OnDataMessage(Server& server, Connection& c, MChatTransMessage& message);
  void OnReceipt(Server& server, const MChatTransMessage& receipt);
  // Sends now, or after delay_ms to the connection if it is still open.
  void Deliver(Server& server, Connection& to, const std::string& bytes, int copies);

  std::shared_ptr<Directory> m_directory;
  bool m_answerHeartbeats = true;
  bool m_dropReceipts = false;
  bool m_duplicate = false;
  int m_delayMs = 0;
  // One-to-one messages for a logged-in addressee who has not applied the
  // media id yet: (media id, addressee) -> serialized messages in order.
  std::map<std::pair<std::string, std::int64_t>, std::vector<std::string>> m_waiting;
};

}  // namespace standin
