#pragma once

// The DB role's file boxes, kept in memory: each box (created on first use
// with kCapacity bytes) holds folders and files. Answer takes one FILEBOX
// request (MFileBoxMessage) and gives the database service's answer: the
// request with what the store did filled in and bResult set.
//   1 box       the box of the user, group or organisation (box id = the
//               owner's id), with capacity and used space
//   2 list      the folders whose parent is nFolderID and the files in it
//   3 file      ADD (used space grows), DEL, RENAME, MOVE, COPY (into
//               sToBoxMsg's box, under mToFileDescMsg's file id)
//   4 folder    CREATE (a new folder id, creator and time), DESTROY (with
//               its files), RENAME, MOVE
// An operation on a file or folder that is not there, and every file or
// folder operation while refusing, is answered with bResult false and
// changes nothing. Any thread; the server lock guards it.

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "mediamessage.pb.h"

namespace standin {

class FileBoxStore {
 public:
  static constexpr std::int64_t kCapacity = 1 << 30;

  MFileBoxMessage Answer(const MFileBoxMessage& request, std::int64_t user, bool refuse);

 private:
  struct Box {
    std::int64_t used = 0;
    std::map<std::int64_t, MFolderDescMessage> folders;
    std::map<std::string, std::pair<std::int64_t, MFileDescMessage>> files;  // by file id: folder, file
  };
  Box& BoxOf(std::int64_t id) { return m_boxes[id]; }
  void Fill(std::int64_t id, MBoxMessage& out);
  bool File(MBoxFileMessage& m);
  bool Folder(MFolderMessage& m, std::int64_t user);

  std::map<std::int64_t, Box> m_boxes;
  std::int64_t m_nextFolder = 1000;
};

}  // namespace standin
