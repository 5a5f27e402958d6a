#pragma once

// "file": the file relay and file store (media type 3).
//
// Each connection applies its media ids with the router table that its
// first channel message carries (MFileTransMessage, field 2). Two ends of
// one media id get each other's messages; what one end sends before the
// other has applied the media id waits here and follows when it does.
//
// A file addressed to the server (BEGIN with nDstUserID 0) or of a kind the
// server keeps (file type 2 offline, 3 avatar, 7 voice, 8 picture, 9 file
// box) is
// received here instead: each SEND's sData is stored
// as it arrives (encrypted frames as they are) in the folder of option
// "store_dir", as the file id plus the extension of the offered name (both
// through SafeLocalFileName); every block is answered RECVOK, the last one
// SERVERRECVFINISH with mFileDescMsg.sDownURL = option "url_base" + "/" +
// the stored name; a whiteboard's file (file id "WHITEBOARD_<media id>...")
// is stored as "<media id>/<offered name>" instead, and its URL says so. A
// HEARTBEAT is answered with a HEARTBEAT. The last block
// of a plain file is the one that reaches the announced size; of an
// encrypted file (whose frames the server does not open) the block
// ceil(size / 65507), the sender's block size on this relay.
//
// Option "answer": false makes the role record only (no forwarding, no
// answers) until it is set true again. A stored file not complete when its
// connection closes is deleted.

#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "Server.h"

namespace standin {

class FileRole : public Role {
 public:
  FileRole() : Role("file") {}
  ~FileRole() override;
  void OnData(Server& server, Connection& c, int kind, const char* data, int length) override;
  void OnClosed(Server& server, Connection& c) override;
  bool Configure(const json::Value& request, std::string& error) override;

 private:
  struct Store {
    std::FILE* file = nullptr;
    std::string path;
    std::string name;
    std::int64_t size = 0;
    std::int64_t bytes = 0;
    std::int64_t blocks = 0;
    bool encrypted = false;
    int fileType = 0;
  };
  struct Waiting {
    int from;
    int kind;
    std::string payload;
  };

  // Server lock held.
  void Forward(Server& server, Connection& c, int kind, const std::string& payload);
  void Deliver(Server& server, Connection& c, const std::string& mediaId);
  static std::optional<std::string> BoardFolder(const std::string& fileId);
  bool BeginStore(Server& server, Connection& c, const std::string& payload);
  void StoreBlock(Server& server, Connection& c, Store& store, const std::string& data);

  std::string m_storeDir;
  std::string m_urlBase;
  bool m_answer = true;
  std::map<int, Store> m_stores;                         // connection id -> the file it uploads
  std::map<std::string, std::deque<Waiting>> m_waiting;  // media id -> messages for the other end
};

}  // namespace standin
