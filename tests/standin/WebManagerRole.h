#pragma once

// "webmgr": the web-management server (media type 20). Framed connections
// carrying one MWebManagerTransMessage per frame; every frame is recorded.
// A route-table apply registers its media ids on the connection (and tells
// whose connection it is), a release withdraws them; heartbeats are answered
// unless "answer_heartbeats" is false. The server sends nothing of its own:
// tests push notices with the "inject" command (role "webmgr", the notice's
// hex and the media id whose subscribers get it).

#include <string>

#include "Server.h"

namespace standin {

class WebManagerRole : public Role {
 public:
  WebManagerRole() : Role("webmgr") {}
  void OnData(Server& server, Connection& c, int kind, const char* data, int length) override;
  bool Configure(const json::Value& request, std::string& error) override;

 private:
  bool m_answerHeartbeats = true;
};

}  // namespace standin
