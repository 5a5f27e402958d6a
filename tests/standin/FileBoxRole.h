#pragma once

// "filebox": the file-box server (media type 16). Framed connections
// carrying one MFileBoxTransMessage per frame; every frame is recorded. A
// route-table apply registers the box media ids of the connection (a
// release withdraws them); a heartbeat is answered; every other record goes
// to the other connections that applied its sMediaID. No options.

#include <string>

#include "Server.h"

namespace standin {

class FileBoxRole : public Role {
 public:
  FileBoxRole() : Role("filebox") {}
  void OnData(Server& server, Connection& c, int kind, const char* data, int length) override;
  bool Configure(const json::Value&, std::string&) override { return true; }
};

}  // namespace standin
