/*
 * Takes MFileTransMessage frames and either relays them between connections that share a media id
 * or writes them to disk. OnData is the entry: a router table changes the connection's media ids,
 * a BEGIN that the server keeps opens a Store through BeginStore, the SEND blocks after it go to
 * StoreBlock, and what remains goes to Forward. Messages with no other end yet wait in m_waiting
 * until Deliver hands them over. m_stores is keyed by connection id, so a connection uploads one
 * file at a time.
 */
#include "FileRole.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include "ProtoUtil.h"
#include "Roles.h"
#include "mediamessage.pb.h"
#include "util/SafeName.h"

namespace standin {

namespace {

// The sender's block size on a relay link.
constexpr std::int64_t kRelayBlock = 65507;
constexpr int kOfflineFileType = 2;
constexpr int kAvatarFileType = 3;
// Chat voice messages, chat pictures and file-box files: kept by the server.
constexpr int kAudioFileType = 7;
constexpr int kPictureFileType = 8;
constexpr int kBoxFileType = 9;

bool StoredType(int type) {
  return type == kOfflineFileType || type == kAvatarFileType || type == kAudioFileType ||
         type == kPictureFileType || type == kBoxFileType;
}

std::string Serialize(const MFileTransMessage& message) { return message.SerializeAsString(); }

}  // namespace

FileRole::~FileRole() {
  // StoreBlock clears the handle when a file is complete, so only uploads still running are closed
  // here.
  for (auto& [id, store] : m_stores)
    if (store.file) std::fclose(store.file);
}

bool FileRole::Configure(const json::Value& request, std::string& error) {
  (void)error;
  if (request["store_dir"].IsString()) m_storeDir = request["store_dir"].Str();
  if (request["url_base"].IsString()) m_urlBase = request["url_base"].Str();
  if (request["answer"].IsBool()) m_answer = request["answer"].Bool();
  return true;
}

void FileRole::OnData(Server& server, Connection& c, int kind, const char* data, int length) {
  RecordFrame(c, kind, data, length);
  const std::string payload(data, static_cast<std::size_t>(length));
  MFileTransMessage message;
  if (!palvo::proto::Parse(payload, message)) return;
  if (message.has_mroutertablemsg()) {
    const MRouterTableMessage& table = message.mroutertablemsg();
    // The ids are kept up to date even while m_answer is false, so relaying can resume without a
    // new apply.
    for (const std::string& id : table.smediaidlist()) {
      if (table.eroutertype() == EROUTERTYPE_APPLY) c.mediaIds.insert(id);
      if (table.eroutertype() == EROUTERTYPE_RELEASE) c.mediaIds.erase(id);
    }
    if (m_answer)
      for (const std::string& id : table.smediaidlist()) Deliver(server, c, id);
    return;
  }
  if (!m_answer) return;
  auto store = m_stores.find(c.id);
  // While an upload is open, SEND is taken as its data whatever type or receiver the message
  // names. A second BEGIN falls through and starts a new upload.
  if (store != m_stores.end() && store->second.file) {
    if (message.efiledatatype() == FILEDATATYPE_SEND) {
      StoreBlock(server, c, store->second, message.sdata());
      return;
    }
    if (message.efiledatatype() == FILEDATATYPE_HEARTBEAT) {
      server.SendLocked(c, kind, payload);
      return;
    }
  }
  if (message.efiledatatype() == FILEDATATYPE_BEGIN &&
      (message.ndstuserid() == 0 || StoredType(message.efiletype()))) {
    BeginStore(server, c, payload);
    return;
  }
  // The entry outlives its file handle, so heartbeats are still echoed after the last block or a
  // failed BeginStore instead of being forwarded.
  if (message.efiledatatype() == FILEDATATYPE_HEARTBEAT && store != m_stores.end()) {
    server.SendLocked(c, kind, payload);
    return;
  }
  Forward(server, c, kind, payload);
}

// Whether a message waits is decided for each media id: if the sender has ids A and B and only A
// has another end, it is sent for A and queued for B.
void FileRole::Forward(Server& server, Connection& c, int kind, const std::string& payload) {
  for (const std::string& id : c.mediaIds) {
    bool sent = false;
    for (Connection* other : server.OpenConnectionsLocked(Name())) {
      if (other == &c || other->mediaIds.count(id) == 0) continue;
      server.SendLocked(*other, kind, payload);
      sent = true;
    }
    if (!sent) m_waiting[id].push_back(Waiting{c.id, kind, payload});
  }
}

void FileRole::Deliver(Server& server, Connection& c, const std::string& mediaId) {
  auto it = m_waiting.find(mediaId);
  if (it == m_waiting.end()) return;
  std::deque<Waiting> rest;
  for (Waiting& waiting : it->second) {
    // The sender may apply the id again itself. Its own messages stay queued, in their order, for
    // the real other end.
    if (waiting.from == c.id) {
      rest.push_back(std::move(waiting));
    } else {
      server.SendLocked(c, waiting.kind, waiting.payload);
    }
  }
  if (rest.empty()) {
    m_waiting.erase(it);
  } else {
    it->second = std::move(rest);
  }
}

// The media id of a whiteboard's file id ("WHITEBOARD_<media id>[_<page>]")
// when it is a plain name.
std::optional<std::string> FileRole::BoardFolder(const std::string& fileId) {
  static const std::string kHead = "WHITEBOARD_";
  if (fileId.rfind(kHead, 0) != 0) return std::nullopt;
  // In "WHITEBOARD_123_4" the head takes 11 characters and the next underscore is at 14, which
  // gives "123"; without a second underscore the whole rest is the media id.
  const std::size_t end = fileId.find('_', kHead.size());
  const std::string mediaId =
      fileId.substr(kHead.size(), end == std::string::npos ? std::string::npos : end - kHead.size());
  const auto safe = palvo::util::SafeLocalFileName(mediaId);
  // The id becomes a folder name, so it is refused rather than altered: an altered name would no
  // longer be the media id.
  if (!safe || *safe != mediaId) return std::nullopt;
  return mediaId;
}

// Every false return leaves an entry without an open file, so the SENDs that follow go to Forward.
bool FileRole::BeginStore(Server& server, Connection& c, const std::string& payload) {
  MFileTransMessage begin;
  palvo::proto::Parse(payload, begin);
  const MFileDescMessage& desc = begin.mfiledescmsg();
  const auto id = palvo::util::SafeLocalFileName(desc.sfileid());
  const auto offered = palvo::util::SafeLocalFileName(desc.sfilename());
  Store& store = m_stores[c.id];
  // A new BEGIN replaces the upload in progress; its handle must be closed before the assignment
  // below overwrites the pointer.
  if (store.file) std::fclose(store.file);
  store = Store();
  if (!id || m_storeDir.empty()) return false;
  std::string name = *id;
  const std::optional<std::string> board = BoardFolder(*id);
  if (board) {
    // A whiteboard's files lie together under its media id, by their own
    // names: a document's pages and its presentation file share one stem.
    if (!offered) return false;
    std::error_code ec;
    std::filesystem::create_directories(m_storeDir + "/" + *board, ec);
    // Only the error code counts: create_directories also returns false when the folder already
    // exists, as it does from the second page on.
    if (ec) return false;
    name = *board + "/" + *offered;
  } else if (offered) {
    const std::size_t dot = offered->rfind('.');
    // Only the last extension is kept: id "77" with "photo.tar.gz" gives "77.gz". A leading dot
    // (".profile") or a trailing one ("photo.") adds nothing.
    if (dot != std::string::npos && dot > 0 && dot + 1 < offered->size()) name += offered->substr(dot);
  }
  store.name = name;
  store.path = m_storeDir + "/" + name;
  store.size = desc.nfilesize();
  store.encrypted = desc.eencrypttype() == EENCRYPTTYPE_AES;
  store.fileType = begin.efiletype();
  store.file = std::fopen(store.path.c_str(), "wb");
  // An empty file needs no SEND, so the empty block here completes it and sends the final answer
  // at once.
  if (store.file && store.size <= 0) StoreBlock(server, c, store, std::string());
  return store.file != nullptr;
}

void FileRole::StoreBlock(Server& server, Connection& c, Store& store, const std::string& data) {
  if (!data.empty()) std::fwrite(data.data(), 1, data.size(), store.file);
  store.bytes += static_cast<std::int64_t>(data.size());
  // Empty data is no block; counting it would end an encrypted file one block early.
  if (!data.empty()) ++store.blocks;
  // Rounds up: 65507 bytes make 1 block, 65508 make 2.
  const std::int64_t blocks = (store.size + kRelayBlock - 1) / kRelayBlock;
  const bool complete = store.encrypted ? store.blocks >= blocks : store.bytes >= store.size;
  MFileTransMessage answer;
  if (complete) {
    std::fclose(store.file);
    // The null handle tells OnData to store no more blocks and OnClosed to keep the file.
    store.file = nullptr;
    answer.set_efiledatatype(FILEDATATYPE_SERVERRECVFINISH);
    if (EFILETYPE_IsValid(store.fileType)) answer.set_efiletype(static_cast<EFILETYPE>(store.fileType));
    answer.mutable_mfiledescmsg()->set_sdownurl(m_urlBase + "/" + store.name);
  } else {
    answer.set_efiledatatype(FILEDATATYPE_RECVOK);
  }
  server.SendLocked(c, 1, Serialize(answer));
}

void FileRole::OnClosed(Server&, Connection& c) {
  auto it = m_stores.find(c.id);
  if (it == m_stores.end()) return;
  if (it->second.file) {
    std::fclose(it->second.file);
    ::unlink(it->second.path.c_str());
  }
  m_stores.erase(it);
}

}  // namespace standin
