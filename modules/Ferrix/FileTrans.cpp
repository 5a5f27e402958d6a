/*
 * Carries files both ways over the link of one media id. The sending side works through a list
 * with one block in flight: the peer's answer triggers the next block, and its finish message
 * removes the file and starts another. The receiving side writes one file at a time and keeps
 * those the sender paused. State changes happen under m_sendMutex or m_recvMutex, where reports
 * are only queued; Flush runs them once those locks are released. Link events drive most steps,
 * while worker 0 starts files and OnTick handles time-outs and reopening.
 */
#include "FileTrans.h"

#include <cstdio>

#include "FerrixTask.h"
#include "FileChannelMessage.h"
#include "FileNet.h"
#include "P2PProxy.h"
#include "palvo/Log.h"
#include "util/Utility.h"

namespace {

using ferrix::kTransRecv;
using ferrix::kTransSend;

// The part of a local path after its last "/" or "\".
std::string LastComponent(const std::string& path) {
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

// Can be called again on a closed entry. Path, id and counts stay, so callers still delete or
// report the file afterwards.
void CFileTrans::FileEntry::Close() {
  if (file) std::fclose(file);
  file = nullptr;
  cipher.reset();
}

CFileTrans::CFileTrans(IFTransCallBack* callback, CFileNet* net, Fundara::ThreadPool* pool,
                       std::string mediaId)
    : m_callback(callback), m_net(net), m_pool(pool), m_sMediaID(std::move(mediaId)) {
  // end() means that no file is current. The iterator is kept while files are appended and others
  // erased, so the list must be a container that leaves it valid then, as std::list does.
  m_sendIter = m_sendList.end();
  PALVO_LOG_DETAIL("CFileTrans::CFileTrans %p %s", static_cast<void*>(this), m_sMediaID.c_str());
}

CFileTrans::~CFileTrans() {
  PALVO_LOG_DETAIL("CFileTrans::~CFileTrans %p", static_cast<void*>(this));
  for (FileEntry& entry : m_sendList) entry.Close();
  m_recv.Close();
  for (auto& [fileId, entry] : m_suspended) entry.Close();
}

namespace {

struct SeamSlot {
  std::mutex mutex;
  std::shared_ptr<const CFileTrans::Seam> seam;
};

SeamSlot& TheSeam() {
  static SeamSlot slot;
  return slot;
}

}  // namespace

void CFileTrans::SetSeamForTest(Seam seam) {
  SeamSlot& slot = TheSeam();
  std::lock_guard<std::mutex> lock(slot.mutex);
  slot.seam = seam ? std::make_shared<const Seam>(std::move(seam)) : nullptr;
}

// The hook is copied under the lock and called without it, so it may block or be replaced while it
// runs.
void CFileTrans::RunSeam(SeamPoint point, int transType) {
  std::shared_ptr<const Seam> seam;
  {
    SeamSlot& slot = TheSeam();
    std::lock_guard<std::mutex> lock(slot.mutex);
    seam = slot.seam;
  }
  if (seam) (*seam)(point, transType);
}

// Called while m_sendMutex or m_recvMutex is held wherever the order matters, so reports stand in
// the order of the state changes. Nothing runs until Flush or FlushLater follows.
void CFileTrans::Queue(int transType, std::function<void()> run, bool progress) {
  std::lock_guard<std::mutex> lock(m_reportMutex);
  m_reports.push_back(Report{transType, progress, std::move(run)});
}

// One thread at a time drains the queue, so reports neither overlap nor overtake each other. A
// callback that comes back into the channel and flushes again returns at once, and the outer loop
// runs what it added.
void CFileTrans::Flush() {
  std::unique_lock<std::mutex> lock(m_reportMutex);
  if (m_bReporting) return;  // that thread runs ours too, after its own
  m_bReporting = true;
  while (!m_reports.empty()) {
    Report report = std::move(m_reports.front());
    m_reports.pop_front();
    // Released for the call: the report may queue further ones or take the module's locks.
    lock.unlock();
    if (report.progress) RunSeam(SeamPoint::kProgress, report.transType);
    report.run();
    lock.lock();
  }
  m_bReporting = false;
}

// For callers that may hold a lock the callbacks need: the reports run on worker 0 instead of on
// the caller's stack. The captured reference keeps the channel alive until then.
void CFileTrans::FlushLater() {
  {
    std::lock_guard<std::mutex> lock(m_reportMutex);
    if (m_reports.empty()) return;
  }
  Post([self = shared_from_this()] { self->Flush(); });
}

void CFileTrans::Post(std::function<void()> work) {
  m_pool->Post(new ferrix::FerrixTask(std::move(work)), 0, true);
}

CMediaProxyRef CFileTrans::CurrentConnection() {
  std::lock_guard<std::mutex> lock(m_connMutex);
  return m_current;
}

// Asked anew for each block, so a file that began on the relay goes on with the peer block size
// once a peer-to-peer link has taken over.
std::size_t CFileTrans::BlockSize(CMediaProxy* proxy) {
  return dynamic_cast<CP2PProxy*>(proxy) ? ferrix::kPeerBlockSize : ferrix::kRelayBlockSize;
}

void CFileTrans::Send(CMediaProxy* proxy, const std::string& bytes) {
  if (proxy) m_net->SendOn(proxy, bytes);
}

// The relay address is kept because OnTick needs it to open the relay again after a failed
// attempt.
void CFileTrans::Open(const CONNECTIONINFO& info) {
  {
    std::lock_guard<std::mutex> lock(m_openMutex);
    m_sRelayIP = info.sRelayIP;
    m_nRelayPort = info.nRelayport;
  }
  m_net->CreateChannel(m_sMediaID, info);
}

// ---- Sending ----

void CFileTrans::AddSendFile(std::int64_t srcUserId, const std::string& fileId, const std::string& path,
                             int fileType, std::int64_t dstUserId, int encryptType, void* cookie) {
  FileEntry entry;
  entry.name = LastComponent(path);
  entry.path = path;
  // Until the sending starts, count holds the file's size; StartSending moves it to size and sets
  // count to 0, from when on it means bytes sent.
  entry.count = GetFileSize64(path);
  entry.fileType = fileType;
  entry.srcUserId = srcUserId;
  entry.dstUserId = dstUserId;
  entry.fileId = fileId;
  // A type other than AES is sent plain.
  entry.encryptType = encryptType == EENCRYPTTYPE_AES ? EENCRYPTTYPE_AES : EENCRYPTTYPE_NULL;
  entry.cookie = cookie;
  PALVO_LOG_DETAIL("CFileTrans::AddSendFile %s size %lld on %s", fileId.c_str(),
                   static_cast<long long>(entry.count), m_sMediaID.c_str());
  int refused = 0;
  // A refused file never enters the list, so its error report is the one trace of it and no later
  // cancel finds it here.
  if (entry.count == 0) {
    refused = ferrix::kErrEmptyFile;
  } else if (entry.encryptType == EENCRYPTTYPE_AES) {
    entry.cipher = m_callback->CreateCipher();
    if (!entry.cipher) {
      PALVO_LOG_ERROR("CFileTrans: file %s is to be encrypted, but the file key is missing", fileId.c_str());
      refused = ferrix::kErrSendOpenFailed;
    }
  }
  if (refused != 0) {
    Queue(kTransSend, [cb = m_callback, media = m_sMediaID, fileId, refused] {
      cb->FileTransError(fileId, media, refused, kTransSend, false);
    });
  } else {
    std::lock_guard<std::mutex> lock(m_sendMutex);
    m_sendList.push_back(std::move(entry));
    StartNextLocked();
  }
  Flush();
}

// The entry's address picks the table of allowed moves: m_recv uses the receiving one, and any
// other entry the sending one. A suspended file must therefore be moved back into m_recv before
// its state changes.
bool CFileTrans::SetState(FileEntry& entry, int to) {
  const auto& moves = &entry == &m_recv ? ferrix::kReceiveMoves : ferrix::kSendMoves;
  return moves.Move(entry.state, to, entry.fileId);
}

// Needs m_sendMutex. Picks the next file to send, or does nothing while the link is down, a block
// is unanswered or the current file is still busy. It may be called after any change to the list.
void CFileTrans::StartNextLocked() {
  if (!m_bConnected) return;
  // The answer to the block in flight would be taken for the next file's.
  if (m_bAwaitingAnswer) return;
  // A file in kEnd has sent all its bytes but still waits for the peer's finish, so it keeps its
  // place as the current one.
  const bool keep =
      m_sendIter != m_sendList.end() && (m_sendIter->state == kSending || m_sendIter->state == kEnd);
  if (!keep) {
    // The first startable file in list order wins. With A paused and B waiting, B is taken; if A
    // is resumed meanwhile it becomes kContinue and, standing first, goes on after B has finished.
    // When nothing is startable, m_sendIter stays put and neither branch below applies.
    for (auto it = m_sendList.begin(); it != m_sendList.end(); ++it) {
      if (it->state == kWaiting || it->state == kContinue) {
        m_sendIter = it;
        break;
      }
    }
  }
  if (m_sendIter == m_sendList.end()) return;
  if (m_sendIter->state == kWaiting) {
    // Set before the task is posted, so that a second call in the meantime sees a busy file and
    // posts no second start.
    SetState(*m_sendIter, kSending);
    m_stallTicks = 0;
    Post([self = shared_from_this()] { self->StartSending(); });
  } else if (m_sendIter->state == kContinue) {
    // This file is already open at its read position, so it goes on right here without a task.
    SetState(*m_sendIter, kSending);
    m_stallTicks = 0;
    // The peer took another file since: it continues this one after its BEGIN again.
    if (m_sLastBegun != m_sendIter->fileId) SendBeginLocked(*m_sendIter);
    SendFilePacketLocked();
  }
}

// The entry's size must be set by now, since the peer measures completeness by it. The id is
// remembered so that a resumed file knows whether another BEGIN came in between.
void CFileTrans::SendBeginLocked(const FileEntry& entry) {
  ferrix::BeginFields begin;
  begin.mediaId = m_sMediaID;
  begin.fileType = entry.fileType;
  begin.srcUserId = entry.srcUserId;
  begin.dstUserId = entry.dstUserId;
  begin.fileName = entry.name;
  begin.fileId = entry.fileId;
  begin.size = entry.size;
  begin.encryptType = entry.encryptType;
  Send(CurrentConnection().get(), ferrix::MakeBegin(begin));
  m_sLastBegun = entry.fileId;
}

void CFileTrans::StartNextTask() {
  {
    std::lock_guard<std::mutex> lock(m_sendMutex);
    StartNextLocked();
  }
  Flush();
}

void CFileTrans::StartSending() {
  {
    std::lock_guard<std::mutex> lock(m_sendMutex);
    // Between the post and this run the file may have been paused, cancelled or replaced. An open
    // file means that the sending has already begun, so a second task leaves it alone.
    if (m_sendIter == m_sendList.end() || m_sendIter->state != kSending || m_sendIter->file) return;
    FileEntry& entry = *m_sendIter;
    entry.file = std::fopen(entry.path.c_str(), "rb");
    if (!entry.file) {
      PALVO_LOG_ERROR("CFileTrans: cannot open %s to send", entry.path.c_str());
      // The failed entry stays in the list and no other file is started here; a later
      // StartNextLocked, such as the one in CancelSendFile, steps past it.
      SetState(entry, kFailed);
      Queue(kTransSend, [cb = m_callback, media = m_sMediaID, fileId = entry.fileId] {
        cb->FileTransError(fileId, media, ferrix::kErrSendOpenFailed, kTransSend, false);
      });
    } else {
      // A file of 1000 bytes arrives here with count 1000 and leaves with size 1000 and count 0.
      // This must come before the BEGIN, which carries the size.
      entry.size = entry.count;
      entry.count = 0;
      SendBeginLocked(entry);
      m_stallTicks = 0;
      // Queued before the first block goes: the block's progress and end come after it.
      Queue(kTransSend, [cb = m_callback, media = m_sMediaID, fileId = entry.fileId, size = entry.size] {
        cb->FileTransBegin(media, fileId, size, kTransSend);
      });
      SendFilePacketLocked();
    }
  }
  Flush();
}

// Needs m_sendMutex. Sends one block, or the closing message when all bytes are out. A file of two
// and a half blocks thus takes three calls for its data, and a fourth, if the peer answers the
// last block instead of finishing, for the closing message.
void CFileTrans::SendFilePacketLocked() {
  if (m_sendIter == m_sendList.end()) {
    PALVO_LOG_DETAIL("CFileTrans::SendFilePacket m_senditer end");
    return;
  }
  FileEntry& entry = *m_sendIter;
  if (entry.state == kPaused || entry.state == kFailed || entry.state == kEnd) {
    PALVO_LOG_DETAIL("CFileTrans::SendFilePacket m_senditer state %d %s", entry.state, entry.fileId.c_str());
    return;
  }
  if (!entry.file) {
    PALVO_LOG_DETAIL("CFileTrans::SendFilePacket m_senditer->fp=NULL %s", entry.fileId.c_str());
    return;
  }
  CMediaProxyRef proxy = CurrentConnection();
  // Without a link nothing is read or counted, so the file position and count still match.
  if (!proxy) return;
  if (entry.count >= entry.size) {
    PALVO_LOG_DETAIL("CFileTrans::SendFilePacket send over %s", entry.fileId.c_str());
    // The entry stays in the list: DealFinish removes it when the peer confirms, and OnTick fails
    // it if no confirmation comes.
    SetState(entry, kEnd);
    if (entry.file) std::fclose(entry.file);
    entry.file = nullptr;
    Send(proxy.get(), ferrix::MakeSendOk(entry.fileType));
    return;
  }
  const std::size_t want = static_cast<std::size_t>(
      std::min<std::int64_t>(static_cast<std::int64_t>(BlockSize(proxy.get())), entry.size - entry.count));
  std::string block(want, '\0');
  const std::size_t got = std::fread(block.data(), 1, want, entry.file);
  // A short read goes out as a smaller block and the rest follows later. Reading nothing before
  // the announced size is reached, as when the file has shrunk, fails the file; bytes added since
  // the start are not sent.
  block.resize(got);
  std::string payload;
  if (got == 0 || (entry.cipher && !fileblocks::EncryptToFrame(*entry.cipher, block.data(), got, payload))) {
    PALVO_LOG_ERROR("CFileTrans: reading %s failed at %lld of %lld", entry.path.c_str(),
                    static_cast<long long>(entry.count), static_cast<long long>(entry.size));
    FailCurrentLocked(ferrix::kErrSendOpenFailed);
    return;
  }
  // Counts plain bytes, not the length of the encrypted frame, so that the comparison with size
  // holds for both kinds of file.
  entry.count += static_cast<std::int64_t>(got);
  Send(proxy.get(), ferrix::MakeSend(entry.fileType, entry.cipher ? payload : block));
  // An answer may arrive at once on another thread, but its handler waits for m_sendMutex and so
  // clears this flag after it is set, not before.
  m_bAwaitingAnswer = true;
  m_stallTicks = 0;
  Queue(
      kTransSend,
      [cb = m_callback, media = m_sMediaID, file = entry.fileId, done = entry.count] {
        cb->FileTransProgress(media, file, done, kTransSend);
      },
      true);
}

// m_sendIter must point at an entry. The entry stays in the list, and m_bAwaitingAnswer is left
// alone: if a block is still unanswered, the next file waits for that answer or for the cancel
// that clears the flag.
void CFileTrans::FailCurrentLocked(int code) {
  FileEntry& entry = *m_sendIter;
  SetState(entry, kFailed);
  entry.Close();
  Queue(kTransSend, [cb = m_callback, media = m_sMediaID, file = entry.fileId, code] {
    cb->FileTransError(file, media, code, kTransSend, false);
  });
}

CFileTrans::Entries::iterator CFileTrans::FindLocked(const std::string& fileId) {
  for (auto it = m_sendList.begin(); it != m_sendList.end(); ++it) {
    if (it->fileId == fileId) return it;
  }
  return m_sendList.end();
}

// Pausing stores the state to return to; resuming restores it and leaves the file at its place in
// the list. Resuming does not interrupt a file that is being sent.
void CFileTrans::ResumeSendFile(const std::string& fileId, bool resume) {
  PALVO_LOG_DETAIL("CFileTrans::ResumeSendFile %s,%d", fileId.c_str(), resume ? 1 : 0);
  {
    std::lock_guard<std::mutex> lock(m_sendMutex);
    auto it = FindLocked(fileId);
    if (it == m_sendList.end()) return;
    if (!resume) {
      // A file whose sending has not begun starts from its BEGIN again.
      if (it->state == kSending) it->savedState = it->file ? kContinue : kWaiting;
      if (it->state == kWaiting) it->savedState = kWaiting;
      // Comes after savedState is set, since the state it is derived from is lost here. A file
      // paused again in kContinue keeps the kContinue saved by its earlier pause.
      if (it->state == kWaiting || it->state == kSending || it->state == kContinue) SetState(*it, kPaused);
      // With a block of the paused file in flight this returns without starting anything, and the
      // answer to that block starts the next file.
      if (it == m_sendIter) StartNextLocked();
    } else if (it->state == kPaused) {
      SetState(*it, it->savedState);
      StartNextLocked();
    }
  }
  FlushLater();
}

void CFileTrans::CancelSendFile(const std::string& fileId) {
  PALVO_LOG_DETAIL("Cancel Send File %s this=%p", fileId.c_str(), static_cast<void*>(this));
  {
    std::lock_guard<std::mutex> lock(m_sendMutex);
    auto it = FindLocked(fileId);
    if (it == m_sendList.end()) return;
    // A file that is not current has nothing in flight, so it goes without touching m_sendIter or
    // the file being sent.
    if (it != m_sendIter) {
      it->Close();
      m_sendList.erase(it);
      return;
    }
    // All bytes are already sent, so the cancel comes too late and the entry stays for the peer's
    // finish.
    if (it->state == kEnd) return;
    SetState(*it, kFailed);
    it->Close();
    m_sendList.erase(it);
    // The erased iterator is unusable. The first entry is just a valid position, or end() for an
    // empty list; StartNextLocked looks for a startable file from there.
    m_sendIter = m_sendList.begin();
    // Its receiver cancels too: the answer of its last block may never come.
    m_bAwaitingAnswer = false;
    PALVO_LOG_DETAIL("CFileTrans::CancelSendFile m_sentiter=%p", static_cast<void*>(this));
    StartNextLocked();
  }
  FlushLater();
}

void CFileTrans::DealFinish(const MFileTransMessage& message) {
  {
    std::lock_guard<std::mutex> lock(m_sendMutex);
    // The receiver answers the last block with its finish instead of a block answer, so a finish
    // normally meets a file still in kSending. kPaused covers a pause made after the last block
    // went out.
    if (m_sendIter == m_sendList.end() ||
        (m_sendIter->state != kSending && m_sendIter->state != kEnd && m_sendIter->state != kPaused))
      return;
    FileEntry& entry = *m_sendIter;
    if (entry.count < entry.size) {
      PALVO_LOG_ERROR("CFileTrans: %s finished by the peer at %lld of %lld bytes; ignored",
                      entry.fileId.c_str(), static_cast<long long>(entry.count),
                      static_cast<long long>(entry.size));
      return;
    }
    PALVO_LOG_DETAIL("CFileTrans::__dealFinishFile %s:%lld", entry.path.c_str(),
                     static_cast<long long>(entry.count));
    // After the progress of the file's last block, which may still be queued.
    Queue(kTransSend, [cb = m_callback, media = m_sMediaID, fileId = entry.fileId, path = entry.path,
                       url = message.mfiledescmsg().sdownurl(), count = entry.count,
                       fileType = entry.fileType, cookie = entry.cookie] {
      cb->FileTransFinished(media, fileId, path, count, kTransSend, url, fileType, cookie);
    });
    entry.Close();
    m_sendList.erase(m_sendIter);
    m_sendIter = m_sendList.begin();
    m_stallTicks = 0;
    // The finish stands in for the answer to the last block. Left set, the flag would stop
    // StartNextLocked and hold up every following file.
    m_bAwaitingAnswer = false;
    StartNextLocked();
  }
  // Runs between the queueing and the flush with no lock held, so a test can hold this thread
  // there while others report.
  RunSeam(SeamPoint::kFinishTaken, kTransSend);
  Flush();
}

void CFileTrans::SendHeartBeat(const std::string& fileId) {
  if (CMediaProxyRef proxy = CurrentConnection())
    Send(proxy.get(), ferrix::MakeHeartBeat(m_sMediaID, fileId));
}

// ---- Receiving ----

void CFileTrans::AbandonRecvLocked() {
  // Read before Close clears the pointer. Without an open file nothing is deleted, which spares a
  // file already complete at that path. The id stays in m_recv for the caller's report.
  const bool partial = m_recv.file != nullptr;
  m_recv.Close();
  if (partial) DeleteFileUtf8(m_recv.path);
  SetState(m_recv, kFailed);
  m_bRecvActive = false;
}

// Works in two locked steps. The first deals with a repeated BEGIN and with paused files; then the
// module is asked for path and cipher without the lock; the second creates the file.
void CFileTrans::DealBegin(CMediaProxy* proxy, const MFileTransMessage& message) {
  const MFileDescMessage& desc = message.mfiledescmsg();
  const std::string fileId = desc.sfileid();
  PALVO_LOG_DETAIL("CFileTrans::dealBeginFile %p %s", static_cast<void*>(this), fileId.c_str());
  if (message.smediaid() != m_sMediaID) {
    PALVO_LOG(3, "CFileTrans: BEGIN of %s names media id %s on channel %s; ignored", fileId.c_str(),
              message.smediaid().c_str(), m_sMediaID.c_str());
    return;
  }
  {
    std::lock_guard<std::mutex> lock(m_recvMutex);
    if (m_bRecvActive && m_recv.fileId == fileId) {
      PALVO_LOG(3, "CFileTrans: BEGIN of %s while it is received; ignored", fileId.c_str());
      return;
    }
    if (m_bRecvActive) {
      // The sender paused that file and starts another: it is kept until its BEGIN comes again.
      PALVO_LOG_DETAIL("CFileTrans: %s paused by the sender at %lld bytes", m_recv.fileId.c_str(),
                       static_cast<long long>(m_recv.count));
      std::string paused = m_recv.fileId;
      m_suspended[paused] = std::move(m_recv);
      // A default move copies a raw file pointer, so m_recv gets a fresh entry; otherwise closing
      // it later would close the suspended file too.
      m_recv = FileEntry();
      m_bRecvActive = false;
    }
    if (auto it = m_suspended.find(fileId); it != m_suspended.end()) {
      // A file kept at 300 of 1000 bytes goes on at 300 when it is announced with 1000 again,
      // without a second begin report. Announced with 1200, its partial file is deleted and it
      // starts at 0.
      if (it->second.size == desc.nfilesize()) {
        PALVO_LOG_DETAIL("CFileTrans: %s continues at %lld bytes", fileId.c_str(),
                         static_cast<long long>(it->second.count));
        m_recv = std::move(it->second);
        m_suspended.erase(it);
        m_bRecvActive = true;
        return;
      }
      // Announced again with another size: it starts over.
      it->second.Close();
      DeleteFileUtf8(it->second.path);
      m_suspended.erase(it);
    }
  }
  // Asked before the receive lock: the module's lock comes first.
  const std::string savePath = m_callback->GetSavePath(fileId);
  std::unique_ptr<fileblocks::CFileCipher> cipher;
  const bool encrypted = desc.eencrypttype() == EENCRYPTTYPE_AES;
  if (encrypted) cipher = m_callback->CreateCipher();
  int refused = 0;
  if (savePath.empty()) {
    PALVO_LOG_ERROR("CFileTrans: no save path for %s", fileId.c_str());
    refused = ferrix::kErrCreateFailed;
  } else if (encrypted && !cipher) {
    PALVO_LOG_ERROR("CFileTrans: file %s arrives encrypted, but the file key is missing", fileId.c_str());
    refused = ferrix::kErrCreateFailed;
  } else if (desc.nfilesize() < 0) {
    PALVO_LOG_ERROR("CFileTrans: file %s announced with the size %lld", fileId.c_str(),
                    static_cast<long long>(desc.nfilesize()));
    refused = ferrix::kErrCreateFailed;
  }
  bool complete = false;
  int fileType = 0;
  {
    std::lock_guard<std::mutex> lock(m_recvMutex);
    // The lock was free in between, so another BEGIN may have started a file; that one stays and
    // this one is dropped.
    if (m_bRecvActive) return;
    m_recv.Close();
    m_recv = FileEntry();
    // Set even for a refused file, so that a later CancelRecvFile recognises it.
    m_recv.fileId = fileId;
    if (refused == 0) {
      m_recv.path = savePath + ".bk";
      PALVO_LOG_DETAIL("StoreFileName = %s", m_recv.path.c_str());
      // Mode "wb" empties a partial file left at that path, in step with a count that starts at 0.
      m_recv.file = std::fopen(m_recv.path.c_str(), "wb");
      if (!m_recv.file) {
        PALVO_LOG_ERROR("CFileTrans: cannot create %s", m_recv.path.c_str());
        refused = ferrix::kErrCreateFailed;
      }
    }
    if (refused != 0) {
      SetState(m_recv, kFailed);
      Queue(kTransRecv, [cb = m_callback, media = m_sMediaID, fileId, refused] {
        cb->FileTransError(fileId, media, refused, kTransRecv, false);
      });
    } else {
      m_recv.size = desc.nfilesize();
      m_recv.fileType = message.efiletype();
      m_recv.encryptType = encrypted ? EENCRYPTTYPE_AES : EENCRYPTTYPE_NULL;
      m_recv.cipher = std::move(cipher);
      SetState(m_recv, kWaiting);
      m_bRecvActive = true;
      fileType = m_recv.fileType;
      Queue(kTransRecv, [cb = m_callback, media = m_sMediaID, fileId, size = m_recv.size] {
        cb->FileTransBegin(media, fileId, size, kTransRecv);
      });
      // No data block will come for an empty file, so it is completed here. Its end is queued
      // right behind its begin, and the peer gets the finish once the lock is released.
      if (m_recv.size == 0) {
        m_recv.Close();
        SetState(m_recv, kEnd);
        m_bRecvActive = false;
        complete = true;
        Queue(kTransRecv, [cb = m_callback, media = m_sMediaID, fileId, path = m_recv.path] {
          cb->FileTransFinished(media, fileId, path, 0, kTransRecv, "", 0, nullptr);
        });
      }
    }
  }
  if (complete) Send(proxy, ferrix::MakeServerRecvFinish(fileType));
  Flush();
}

// Writes one block and settles under the lock whether the file goes on, is complete or has failed.
// The answer follows the write, so the sender's next block comes after this one is counted.
void CFileTrans::DealData(CMediaProxy* proxy, const MFileTransMessage& message) {
  enum class Outcome { kNone, kAcked, kComplete, kFailed } outcome = Outcome::kNone;
  int code = 0;
  std::string fileId, path;
  std::int64_t done = 0;
  int fileType = 0;
  {
    std::lock_guard<std::mutex> lock(m_recvMutex);
    // Blocks that arrive after a cancel or a failure are dropped without an answer.
    if (!m_bRecvActive || !m_recv.file) return;
    fileId = m_recv.fileId;
    const std::string& data = message.sdata();
    std::string plain;
    const std::string* bytes = &data;
    if (m_recv.cipher) {
      const auto ciphertext = fileblocks::ReadFrame(data);
      if (!ciphertext || !m_recv.cipher->Decrypt(ciphertext->data(), ciphertext->size(), plain)) {
        PALVO_LOG_ERROR("CFileTrans: a block of %s is no encrypted frame of this key", fileId.c_str());
        code = ferrix::kErrWriteFailed;
      }
      // From here on the write and the count use the decrypted bytes, matching the plain size in
      // the BEGIN.
      bytes = &plain;
    }
    // An empty block fails the file as well, since it would bring it no nearer to its size.
    if (code == 0 &&
        (bytes->empty() || std::fwrite(bytes->data(), 1, bytes->size(), m_recv.file) != bytes->size())) {
      PALVO_LOG_ERROR("CFileTrans: writing %s failed", m_recv.path.c_str());
      code = ferrix::kErrWriteFailed;
    }
    if (code == 0) {
      m_recv.count += static_cast<std::int64_t>(bytes->size());
      // With 900 of 1000 bytes stored, a block of 200 makes 1100 and fails the file. The surplus
      // is already written by then, but the partial file is deleted.
      if (m_recv.count > m_recv.size) {
        PALVO_LOG_ERROR("CFileTrans: %s brought %lld bytes of %lld announced", fileId.c_str(),
                        static_cast<long long>(m_recv.count), static_cast<long long>(m_recv.size));
        code = ferrix::kErrTooMuchData;
      }
    }
    if (code != 0) {
      AbandonRecvLocked();
      outcome = Outcome::kFailed;
    } else if (m_recv.count == m_recv.size) {
      // fwrite may only have filled a buffer, so a full disk can show up as late as here; the file
      // must not be reported complete before this succeeds.
      const bool flushed = std::fflush(m_recv.file) == 0;
      m_recv.Close();
      if (!flushed) {
        // Deleted directly, because AbandonRecvLocked deletes only while the file is still open.
        DeleteFileUtf8(m_recv.path);
        SetState(m_recv, kFailed);
        m_bRecvActive = false;
        code = ferrix::kErrWriteFailed;
        outcome = Outcome::kFailed;
      } else {
        SetState(m_recv, kEnd);
        m_bRecvActive = false;
        outcome = Outcome::kComplete;
        path = m_recv.path;
        done = m_recv.size;
        fileType = m_recv.fileType;
        PALVO_LOG_DETAIL("CFileTrans::vOnWriteDataOK RecvFinish fileid=%s", fileId.c_str());
      }
    } else {
      outcome = Outcome::kAcked;
      done = m_recv.count;
    }
    // Queued in the order of the blocks, whichever thread brought them.
    switch (outcome) {
      case Outcome::kFailed:
        Queue(kTransRecv, [cb = m_callback, media = m_sMediaID, fileId, code] {
          cb->FileTransError(fileId, media, code, kTransRecv, false);
        });
        break;
      case Outcome::kComplete:
        Queue(kTransRecv, [cb = m_callback, media = m_sMediaID, fileId, path, done] {
          cb->FileTransFinished(media, fileId, path, done, kTransRecv, "", 0, nullptr);
        });
        break;
      case Outcome::kAcked:
        Queue(
            kTransRecv,
            [cb = m_callback, media = m_sMediaID, fileId, done] {
              cb->FileTransProgress(media, fileId, done, kTransRecv);
            },
            true);
        break;
      case Outcome::kNone:
        break;
    }
  }
  // A complete file gets the finish alone, a partly received one the block answer. After a failure
  // neither is sent, and the sender waits until it is cancelled or its time-out strikes.
  if (outcome == Outcome::kComplete) Send(proxy, ferrix::MakeServerRecvFinish(fileType));
  if (outcome == Outcome::kAcked) Send(proxy, ferrix::MakeRecvOk());
  Flush();
}

// The same message serves as question and answer. For a file in the send list it is the peer's
// reply to our own heartbeat; for another file it is the peer's question and is sent back.
void CFileTrans::DealHeartBeat(CMediaProxy* proxy, const MFileTransMessage& message) {
  const std::string fileId = message.mfiledescmsg().sfileid();
  bool mine;
  {
    std::lock_guard<std::mutex> lock(m_sendMutex);
    mine = FindLocked(fileId) != m_sendList.end();
  }
  if (mine) {
    m_callback->OnFileHeartBeat(fileId);
  } else {
    Send(proxy, ferrix::MakeHeartBeat(m_sMediaID, fileId));
  }
}

// Needs m_recvMutex. The ids are appended to what the vector already holds, and the caller decides
// whether they are reported.
void CFileTrans::AbandonSuspendedLocked(std::vector<std::string>& fileIds) {
  for (auto& [fileId, entry] : m_suspended) {
    entry.Close();
    DeleteFileUtf8(entry.path);
    fileIds.push_back(fileId);
  }
  m_suspended.clear();
}

void CFileTrans::CancelRecvFile(const std::string& fileId) {
  std::lock_guard<std::mutex> lock(m_recvMutex);
  if (auto it = m_suspended.find(fileId); it != m_suspended.end()) {
    it->second.Close();
    DeleteFileUtf8(it->second.path);
    m_suspended.erase(it);
    return;
  }
  // m_recv keeps the id of its last file after the end, so a cancel can still match a file that is
  // complete or was refused. Such a file is not open, and nothing is deleted for it.
  if (m_recv.fileId != fileId) return;
  if (m_bRecvActive || m_recv.file) AbandonRecvLocked();
  SetState(m_recv, kFailed);
}

// ---- The link ----

void CFileTrans::OnRecvNetData(CMediaProxy* proxy, const char* data, int length) {
  // A negative length would turn into a huge size in the cast below.
  if (length < 0) return;
  const ferrix::ReadMessage read =
      ferrix::ReadChannelMessage(std::string_view(data, static_cast<std::size_t>(length)));
  switch (read.action) {
    case ferrix::ChannelAction::kBegin:
      DealBegin(proxy, read.message);
      break;
    case ferrix::ChannelAction::kData:
      DealData(proxy, read.message);
      break;
    case ferrix::ChannelAction::kNextBlock: {
      {
        std::lock_guard<std::mutex> lock(m_sendMutex);
        m_stallTicks = 0;
        // Cleared before the choice below, since StartNextLocked does nothing while an answer is
        // awaited.
        m_bAwaitingAnswer = false;
        // A file paused while its block was in flight gives way to the next one now.
        if (m_sendIter != m_sendList.end() && m_sendIter->state == kSending)
          SendFilePacketLocked();
        else
          StartNextLocked();
      }
      Flush();
      break;
    }
    case ferrix::ChannelAction::kFinished:
      DealFinish(read.message);
      break;
    case ferrix::ChannelAction::kHeartBeat:
      DealHeartBeat(proxy, read.message);
      break;
    case ferrix::ChannelAction::kIgnore:
      break;
  }
}

void CFileTrans::OnOpenOK(CMediaProxy* proxy) {
  PALVO_LOG_DETAIL("FileTrans %p Open MsProxy=%p", static_cast<void*>(this), static_cast<void*>(proxy));
  {
    std::lock_guard<std::mutex> lock(m_connMutex);
    // Remembered until the release, where it tells a link that ended from one that never opened.
    m_opened.insert(proxy);
    // A peer-to-peer link takes over from the relay, never the other way.
    if (!m_current || (dynamic_cast<CP2PProxy*>(proxy) && !dynamic_cast<CP2PProxy*>(m_current.get())))
      m_current = CMediaProxyRef(proxy);
  }
  m_bConnected = true;
  // Called under the network controller's lock: the start waits for worker 0.
  Post([self = shared_from_this()] { self->StartNextTask(); });
}

void CFileTrans::OnCloseConnect(CMediaProxy* proxy) {
  {
    std::lock_guard<std::mutex> lock(m_connMutex);
    // The end of a link that was replaced, such as the relay after a peer-to-peer takeover, leaves
    // the transfers alone.
    if (m_current.get() != proxy) return;
    m_current = CMediaProxyRef();
  }
  m_bConnected = false;
  const auto queueLost = [this](const std::vector<std::string>& lost) {
    for (const std::string& fileId : lost)
      Queue(ferrix::kTransNone,
            [cb = m_callback, media = m_sMediaID, fileId] { cb->FileTransDisConnected(fileId, media); });
  };
  {
    std::lock_guard<std::mutex> lock(m_sendMutex);
    std::vector<std::string> lost;
    for (FileEntry& entry : m_sendList) {
      PALVO_LOG_DETAIL("CFileTrans::vOnCloseConnect--%s close fp", entry.fileId.c_str());
      entry.Close();
      lost.push_back(entry.fileId);
    }
    // Files are not carried over to a later link; each one is reported lost and has to be added
    // again.
    m_sendList.clear();
    m_sendIter = m_sendList.end();
    m_bAwaitingAnswer = false;
    m_sLastBegun.clear();
    queueLost(lost);
  }
  {
    std::lock_guard<std::mutex> lock(m_recvMutex);
    std::vector<std::string> lost;
    if (m_bRecvActive) {
      PALVO_LOG_DETAIL("CFileTrans::vOnCloseConnect--%s close fp", m_recv.fileId.c_str());
      AbandonRecvLocked();
      // The id is still there after the abandoning, which clears neither it nor the path.
      lost.push_back(m_recv.fileId);
    }
    AbandonSuspendedLocked(lost);
    queueLost(lost);
  }
  Flush();
}

void CFileTrans::OnReleaseConnection(CMediaProxy* proxy) {
  PALVO_LOG_DETAIL("CFileTrans::vReleaseConnection %p proxy=%p", static_cast<void*>(this),
                   static_cast<void*>(proxy));
  bool opened;
  {
    std::lock_guard<std::mutex> lock(m_connMutex);
    // Done for every released link, before the checks below, so that m_opened holds no pointer to
    // a link that is gone.
    opened = m_opened.erase(proxy) > 0;
    if (m_current.get() == proxy) {
      m_current = CMediaProxyRef();
      m_bConnected = false;
    }
  }
  // Only a relay link that never opened, and that this side did not close, failed.
  if (opened || dynamic_cast<CP2PProxy*>(proxy) || proxy->IsClosing() || m_bClosed) return;
  bool failAll = false;
  {
    std::lock_guard<std::mutex> lock(m_openMutex);
    ++m_openFailures;
    PALVO_LOG(3, "CFileTrans: relay %s:%d for %s failed to open (%d)", proxy->GetIP().c_str(),
              proxy->GetPort(), m_sMediaID.c_str(), m_openFailures);
    // Below the limit, OnTick gets a countdown to try the same relay again; at the limit the
    // countdown is off and all files fail.
    if (m_openFailures >= kMaxOpenFailures) {
      failAll = true;
      m_recreateIn = 0;
    } else {
      m_sRelayIP = proxy->GetIP();
      m_nRelayPort = proxy->GetPort();
      m_recreateIn = kRecreateTicks;
    }
  }
  // Called after m_openMutex is released, because it takes the send and receive locks.
  if (failAll) FailAllOpens();
}

// Reports each file in both directions, paused ones included, with the same code and its own
// direction, and leaves nothing to send or receive.
void CFileTrans::FailAllOpens() {
  m_bConnected = false;
  const auto queueFailed = [this](const std::string& fileId, int trans) {
    Queue(trans, [cb = m_callback, media = m_sMediaID, fileId, trans] {
      cb->FileTransError(fileId, media, ferrix::kErrOpenFailed, trans, false);
    });
  };
  {
    std::lock_guard<std::mutex> lock(m_sendMutex);
    for (FileEntry& entry : m_sendList) {
      SetState(entry, kFailed);
      entry.Close();
      queueFailed(entry.fileId, kTransSend);
    }
    m_sendList.clear();
    m_sendIter = m_sendList.end();
    m_bAwaitingAnswer = false;
    m_sLastBegun.clear();
  }
  {
    std::lock_guard<std::mutex> lock(m_recvMutex);
    if (m_bRecvActive) {
      AbandonRecvLocked();
      queueFailed(m_recv.fileId, kTransRecv);
    }
    std::vector<std::string> paused;
    AbandonSuspendedLocked(paused);
    for (const std::string& fileId : paused) queueFailed(fileId, kTransRecv);
  }
  // The link's release may come under the network controller's lock.
  FlushLater();
}

void CFileTrans::OnTick() {
  bool recreate = false;
  std::string ip;
  int port = 0;
  {
    std::lock_guard<std::mutex> lock(m_openMutex);
    // Zero means that no attempt is due. Set to 2, the counter falls to 1 at the first tick and to
    // 0 at the second, which reopens the relay once.
    if (m_recreateIn > 0 && --m_recreateIn == 0 && !m_bClosed) {
      recreate = true;
      ip = m_sRelayIP;
      port = m_nRelayPort;
    }
  }
  if (recreate) {
    PALVO_LOG_DETAIL("CFileTrans: opening the relay %s:%d again for %s", ip.c_str(), port,
                     m_sMediaID.c_str());
    std::unique_ptr<CONNECTIONINFO> info(CreateConnectInfo(ip.c_str(), port, IO_SERVICE_UDX));
    m_net->CreateChannel(m_sMediaID, *info);
  }
  {
    std::lock_guard<std::mutex> lock(m_sendMutex);
    // The counter moves only while a connected channel has a file in kSending or kEnd, so paused
    // files do not time out here. Sent blocks and block answers set it back; with a limit of 3,
    // the third tick without either fails the file.
    if (m_sendIter != m_sendList.end() && (m_sendIter->state == kSending || m_sendIter->state == kEnd) &&
        m_bConnected && ++m_stallTicks >= m_blockAnswerTicks) {
      PALVO_LOG_ERROR("CFileTrans: no answer for %s in %d s", m_sendIter->fileId.c_str(), m_stallTicks);
      m_stallTicks = 0;
      FailCurrentLocked(ferrix::kErrLost);
    }
  }
  Flush();
}

void CFileTrans::CloseTransChannel() {
  // Set first: links released by the close below then do not count as failed attempts, and OnTick
  // does not open the relay again.
  m_bClosed = true;
  {
    std::lock_guard<std::mutex> lock(m_openMutex);
    m_recreateIn = 0;
  }
  m_bConnected = false;
  {
    std::lock_guard<std::mutex> lock(m_connMutex);
    // With no current link, the close events that CloseChannel causes return early in
    // OnCloseConnect and report no file as lost.
    m_current = CMediaProxyRef();
  }
  {
    std::lock_guard<std::mutex> lock(m_sendMutex);
    for (FileEntry& entry : m_sendList) {
      PALVO_LOG_DETAIL("CFileTrans::CloseTransChannel--%s close fp", entry.fileId.c_str());
      entry.Close();
    }
    m_sendList.clear();
    m_sendIter = m_sendList.end();
    m_bAwaitingAnswer = false;
    m_sLastBegun.clear();
  }
  {
    std::lock_guard<std::mutex> lock(m_recvMutex);
    // A file not complete leaves no partial file behind.
    if (m_bRecvActive) AbandonRecvLocked();
    m_recv.Close();
    std::vector<std::string> paused;
    // The ids are dropped: closing the channel on purpose queues no report for its files.
    AbandonSuspendedLocked(paused);
  }
  // Comes last, after the lists are empty and with none of the channel's locks held, since closing
  // links can call back into this object.
  m_net->CloseChannel(m_sMediaID);
}
