#pragma once

// One file channel: the files that one media id carries between two ends,
// peer-to-peer or through the file relay.
//
// The sending end queues files and pushes them one block at a time (BEGIN,
// then SEND blocks, each after the receiver's RECVOK); the receiving end
// writes each file to its partial file (save path + ".bk") and acknowledges
// every block, answering the block that completes the file with
// SERVERRECVFINISH. Messages are dispatched on their kind, so a channel
// carries queued files one after another, and HEARTBEAT is answered with
// HEARTBEAT (a paused sender takes that as the answer).
//
// Pausing the file being sent starts a waiting one once the paused file's
// block in flight is answered (one block in flight per channel); the
// receiver keeps the paused file's partial file open meanwhile. A file
// continued after another one began is announced with its BEGIN again,
// which the receiver takes as "continue" for a file it holds.
//
// Send entries move 0 waiting -> 1 sending -> (3 paused <-> 2 to be
// continued) -> 4 end of file -> erased at the finish; 5 on cancel or failure.
// The receive record: 0 receiving -> 4 complete; 5 failed. Every change goes
// through SetState, on the tables ferrix::kSendMoves and kReceiveMoves below:
// a failed file stays failed.
//
// Failures: 415 empty file, 406 file to send not opened or no key to
// encrypt it, 400 no save path, no key or partial file not created, 405 a
// block not written or not decrypted, 408 more bytes than announced (the
// partial file goes, nothing more is acknowledged), 301 at the fourth failed
// relay open (the first three are re-created after kRecreateTicks), 409 when
// a block gets no answer for kBlockAnswerTicks while not paused. A lost
// link reports every file through FileTransDisConnected. Partial files of
// failed or abandoned receives are deleted.
//
// Lifetime: shared. The module's transfer map holds the channel, and so
// does every link of it until the link has ended (CFileNet), and every task
// queued for it.
//
// Threads: module handlers (core pool 0), worker 0 of the module's pool
// (start of sending, ticks), the network library's I/O threads (CFileNet's
// hooks). Lock order: the module's transfer lock, then m_sendMutex or
// m_recvMutex (never both), then m_connMutex or m_openMutex, then the
// network controller's media-map lock. Callbacks to the module run with
// none of these held.
//
// Reports to the module (begin, progress, end, failure, lost link) are
// queued under the send or receive lock, in the order of the state changes
// they tell of, and run in that order by one thread at a time with no lock
// held. A thread that finds another one running them leaves its own to it:
// the last block's progress of one thread thus always comes before the end
// that the peer's answer brings on an I/O thread. Operations that the
// module calls under its transfer lock leave the queue to worker 0, since a
// queued report may take that lock.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "FTransCallBack.h"
#include "FileBlocks.h"
#include "MediaProxy.h"
#include "P2PNetController.h"
#include "base/StateMoves.h"
#include "base/ThreadPool.h"
#include "mediamessage.pb.h"

class CFileNet;

class CFileTrans : public std::enable_shared_from_this<CFileTrans> {
 public:
  static constexpr int kMaxOpenFailures = 4;
  static constexpr int kRecreateTicks = 3;
  // One 1 MiB block at about 70 kbit/s.
  static constexpr int kBlockAnswerTicks = 120;

  enum State : int { kWaiting = 0, kSending = 1, kContinue = 2, kPaused = 3, kEnd = 4, kFailed = 5 };

  CFileTrans(IFTransCallBack* callback, CFileNet* net, Fundara::ThreadPool* pool, std::string mediaId);
  ~CFileTrans();
  CFileTrans(const CFileTrans&) = delete;
  CFileTrans& operator=(const CFileTrans&) = delete;

  const std::string& MediaID() const { return m_sMediaID; }
  void SetOwnUserID(std::int64_t userId) { m_ownUserID = userId; }
  void SetBlockAnswerTicks(int ticks) { m_blockAnswerTicks = ticks; }

  // Module threads.
  void Open(const CONNECTIONINFO& info);
  void AddSendFile(std::int64_t srcUserId, const std::string& fileId, const std::string& path, int fileType,
                   std::int64_t dstUserId, int encryptType, void* cookie);
  // Pauses (false) or resumes (true) a queued file.
  void ResumeSendFile(const std::string& fileId, bool resume);
  void CancelSendFile(const std::string& fileId);
  void CancelRecvFile(const std::string& fileId);
  void SendHeartBeat(const std::string& fileId);
  void CloseTransChannel();
  // Worker 0, once a tick: relay re-creation and the block time-out.
  void OnTick();

  // Test seam: runs before a queued progress report (with its trans type)
  // and once the sender has taken the peer's finish. Null: none.
  enum class SeamPoint { kProgress, kFinishTaken };
  using Seam = std::function<void(SeamPoint point, int transType)>;
  static void SetSeamForTest(Seam seam);

  // CFileNet's hooks (I/O threads).
  void OnOpenOK(CMediaProxy* proxy);
  void OnCloseConnect(CMediaProxy* proxy);
  void OnRecvNetData(CMediaProxy* proxy, const char* data, int length);
  void OnReleaseConnection(CMediaProxy* proxy);

 private:
  struct FileEntry {
    std::FILE* file = nullptr;
    std::string name;
    std::string path;
    std::int64_t count = 0;  // send: the size, then the bytes read; receive: the bytes written
    std::int64_t size = 0;   // the size announced in BEGIN
    int fileType = 0;
    int state = kWaiting;
    int savedState = kWaiting;
    std::int64_t srcUserId = 0;
    std::int64_t dstUserId = 0;
    std::string fileId;
    int encryptType = 1;
    std::unique_ptr<fileblocks::CFileCipher> cipher;
    void* cookie = nullptr;
    void Close();
  };
  struct Report {
    int transType = 0;
    bool progress = false;
    std::function<void()> run;
  };
  using Entries = std::list<FileEntry>;

  // Any of the channel's locks may be held.
  void Queue(int transType, std::function<void()> run, bool progress = false);
  // None of the channel's locks nor the module's transfer lock held.
  void Flush();
  // The queued reports run on worker 0 (the caller may hold the module's lock).
  void FlushLater();
  static void RunSeam(SeamPoint point, int transType);
  void Post(std::function<void()> work);
  CMediaProxyRef CurrentConnection();
  std::size_t BlockSize(CMediaProxy* proxy);
  void Send(CMediaProxy* proxy, const std::string& bytes);

  // The lock of the entry's list held (m_sendMutex, or m_recvMutex for
  // m_recv): the one place where a file's state changes. A move that its
  // table refuses leaves the state and is logged. A new file's record starts
  // afresh, waiting.
  bool SetState(FileEntry& entry, int to);

  // m_sendMutex held.
  void StartNextLocked();
  void SendFilePacketLocked();
  void FailCurrentLocked(int code);
  Entries::iterator FindLocked(const std::string& fileId);
  // Worker 0.
  void StartSending();
  void StartNextTask();

  // m_sendMutex held: BEGIN of the entry, which the peer then receives.
  void SendBeginLocked(const FileEntry& entry);
  // m_recvMutex held: the partial file goes, the record is failed.
  void AbandonRecvLocked();
  // m_recvMutex held: the partial files of paused files go; their ids are added to fileIds.
  void AbandonSuspendedLocked(std::vector<std::string>& fileIds);
  void DealBegin(CMediaProxy* proxy, const MFileTransMessage& message);
  void DealData(CMediaProxy* proxy, const MFileTransMessage& message);
  void DealFinish(const MFileTransMessage& message);
  void DealHeartBeat(CMediaProxy* proxy, const MFileTransMessage& message);
  // The fourth failed open: every file fails with 301.
  void FailAllOpens();

  IFTransCallBack* const m_callback;
  CFileNet* const m_net;
  Fundara::ThreadPool* const m_pool;
  const std::string m_sMediaID;
  std::atomic<std::int64_t> m_ownUserID{0};
  std::atomic<int> m_blockAnswerTicks{kBlockAnswerTicks};
  std::atomic<bool> m_bConnected{false};

  std::mutex m_connMutex;  // the two below
  CMediaProxyRef m_current;
  std::set<CMediaProxy*> m_opened;

  std::mutex m_openMutex;  // the four below
  int m_openFailures = 0;
  int m_recreateIn = 0;  // ticks until the relay is opened again; 0: none due
  std::string m_sRelayIP;
  int m_nRelayPort = 0;
  std::atomic<bool> m_bClosed{false};

  std::mutex m_sendMutex;  // the send list, the current entry and the three below
  Entries m_sendList;
  Entries::iterator m_sendIter;
  int m_stallTicks = 0;
  bool m_bAwaitingAnswer = false;  // a block is sent and not yet answered
  std::string m_sLastBegun;        // the file the peer receives now

  std::mutex m_reportMutex;  // last in every lock order: the two below
  std::deque<Report> m_reports;
  bool m_bReporting = false;  // a thread runs the queued reports

  std::mutex m_recvMutex;  // the receive record and the paused ones
  FileEntry m_recv;
  bool m_bRecvActive = false;
  std::map<std::string, FileEntry> m_suspended;  // by file id: files the sender paused after others began
};

namespace ferrix {

// A sent file. One at its end of file fails still when its link goes before
// the finish; failed is final.
inline constexpr Fundara::StateMoves<6> kSendMoves{"sent file",
                                                   {{CFileTrans::kWaiting, CFileTrans::kSending},
                                                    {CFileTrans::kWaiting, CFileTrans::kPaused},
                                                    {CFileTrans::kWaiting, CFileTrans::kFailed},
                                                    {CFileTrans::kSending, CFileTrans::kPaused},
                                                    {CFileTrans::kSending, CFileTrans::kEnd},
                                                    {CFileTrans::kSending, CFileTrans::kFailed},
                                                    {CFileTrans::kContinue, CFileTrans::kSending},
                                                    {CFileTrans::kContinue, CFileTrans::kPaused},
                                                    {CFileTrans::kContinue, CFileTrans::kFailed},
                                                    {CFileTrans::kPaused, CFileTrans::kWaiting},
                                                    {CFileTrans::kPaused, CFileTrans::kContinue},
                                                    {CFileTrans::kPaused, CFileTrans::kFailed},
                                                    {CFileTrans::kEnd, CFileTrans::kFailed}}};

// The received file. Complete goes back to receiving once its finish is
// reported, and fails when it is cancelled; failed is final.
inline constexpr Fundara::StateMoves<6> kReceiveMoves{"received file",
                                                      {{CFileTrans::kWaiting, CFileTrans::kEnd},
                                                       {CFileTrans::kWaiting, CFileTrans::kFailed},
                                                       {CFileTrans::kEnd, CFileTrans::kWaiting},
                                                       {CFileTrans::kEnd, CFileTrans::kFailed}}};

}  // namespace ferrix
