#pragma once

// Ferrix: moves files for the rest of the client.
//
// The module object keeps the file channels (CFileTrans, one per media id),
// the save paths of files to receive, and which channel carries which file;
// it reports to the GUI with 21104 (begin), 21105 (progress, at most once a
// second per file, besides the report that reaches the file's size), 21106
// (end), 21107 (cancelled) and 21108 (failed), and
// to the other modules with 153 (a file finished) and 152 (a file or a
// channel was cancelled). It never sends a signalling message of its own.
//
// Every failure of a channel transfer posts 21108 and cancels its channel
// through 11104 or 11105, which then Invoke 152 and post 21107. A file
// received ends as "<save path>.bk", renamed onto the save path (an atomic
// replace). Lost signalling closes every channel (152 and one 21108 with 409
// and trans type 0 per channel, carrying its media id) and stops the
// listener.
//
// HTTP downloads (11110) keep one entry per file id: the URL, the partial
// file (save path + ".bk") and the running CHttpDownFile, null while paused
// (11109); 11108 resumes from the partial file's size, 11105 cancels (21107),
// and Tickora's 3-second timer (181, answered by 183 with the entry's timer
// generation as context, so that a 183 of a stopped timer is recognised)
// ends a download that made no progress at three checks in a row with 410.
// A download whose whole file would pass "FileTrans/HttpDownload" maxBytes
// (64 GiB without it), or whose length passes the save folder's free space,
// fails with 400 before its first byte is written.
// A URL whose host is a gateway of the login answer goes to the file media
// server instead (414 when it cannot be rewritten). A failed download loses
// its entry and its partial file, a lost connection (409, trans type 0) too. Lost signalling ends every
// download with 409 and trans type 0 and deletes its partial file. HTTP uploads (151) run on worker 1 and
// report through 21106 and 153 (with the stored file's URL) or 21108. New downloads, resumed ones and uploads
// use the proxy of the latest 107.
//
// Encrypted files use the key and IV of the configuration: "FileTrans/AES",
// attributes "key" (64 hex digits) and "iv" (32 hex digits). Without a
// valid pair an encrypted send fails with 406 and an encrypted receive
// with 400; plain transfers are unaffected. The pair reaches no log line.
//
// Threads: handlers on core pool 0, 192 on pool 11 (Duplet forces it
// there), 183 on Tickora's pool; channel creation, the start of each sent
// file and the one-second ticks on worker 0 of the module's pool; channel
// callbacks on the network library's I/O threads; uploads start on worker
// 1. Lock order: m_transMutex, then a channel's locks; m_downMutex, then a
// downloader's lock; m_listenMutex, m_keyMutex, m_proxyMutex,
// m_uploadMutex and m_progressMutex are taken alone.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "BaseController.h"
#include "FTransCallBack.h"
#include "FileNet.h"
#include "GlobalController.h"
#include "HandlerTable.h"
#include "HttpDownFile.h"
#include "P2PNetController.h"
#include "base/ThreadPool.h"
#include "base/TickSource.h"
#include "base/Timer.h"

class CFileTrans;
class CHttpUploadFileWrapper;

class CFileController : public BaseController, public IFTransCallBack, public CGlobalController {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // Heartbeat of a paused sent file: a tick every 10 s, time-out after 5 misses.
  static constexpr int kHeartBeatPeriod = 10;
  static constexpr int kHeartBeatMisses = 5;
  // A download's progress is checked every 3 s; three checks without
  // progress end it.
  static constexpr int kProgressCheckSeconds = 3;
  static constexpr int kProgressMisses = 3;

  CFileController();
  ~CFileController() override;

  using BaseController::Initialize;
  using BaseController::Uninitialize;
  bool RegisterMessages() override;
  void OnUninitialize() override;

  void onSignalDisConnect() override;
  void onGetMediaConfig() override;

  // Bus handlers (pool 0 unless said otherwise).
  int CreateFileChannel(const char* mediaId, CONNECTIONINFO* info);
  int CloseFileChannel(const char* mediaId);
  int SendFile(const char* mediaId, const char* fileId, const char* path, std::int32_t fileType,
               std::int64_t dstUserId, std::int32_t* encryptType, void* cookie);
  int AcceptFile(const char* mediaId, const char* fileId, const char* savePath);
  int HttpDownLoadFile(const char* url, const char* fileId, const char* savePath, std::int32_t encryptType);
  int HttpUploadFile(const char* fileId, const char* url, const char* path);
  int CancelSendFile(const char* fileId);
  int CancelRecvFile(const char* fileId);
  int ResumeSendFile(const char* fileId);
  int PauseSendFile(const char* fileId);
  int ResumeHttpRecvFile(const char* fileId);
  int PauseHttpRecvFile(const char* fileId);
  int GetAddress(char* ip1, std::int32_t* port1, char* ip2, std::int32_t* port2);
  // Pool 11.
  int OnGetAddress(const char* ip1, std::int32_t port1, const char* ip2, std::int32_t port2);
  int UseProxy(std::int32_t type, const char* ip, std::int32_t port, const char* user, const char* password,
               const char* domain);
  int SendHeartBeat(const char* fileId);
  int OnHeartBeatOverTime(const char* fileId);
  // Tickora's pool.
  int NotifyOvertime(const char* fileId, void* data);

  // IFTransCallBack (any thread, no channel lock held).
  void FileTransBegin(const std::string& mediaId, const std::string& fileId, std::int64_t size,
                      int transType) override;
  void FileTransProgress(const std::string& mediaId, const std::string& fileId, std::int64_t done,
                         int transType) override;
  void FileTransFinished(const std::string& mediaId, const std::string& fileId, const std::string& path,
                         std::int64_t size, int transType, const std::string& url, int fileType,
                         void* cookie) override;
  void FileTransError(const std::string& fileId, const std::string& mediaId, int code, int transType,
                      bool lockHeld) override;
  void FileTransDisConnected(const std::string& fileId, const std::string& mediaId) override;
  std::string GetSavePath(const std::string& fileId) override;
  void OnFileHeartBeat(const std::string& fileId) override;
  std::unique_ptr<fileblocks::CFileCipher> CreateCipher() override;

  // Tests, before RegisterMessages: the pace of the ticks, the clock of the
  // progress throttle, the block time-out, the network side.
  void SetTickSource(std::shared_ptr<Fundara::TickSource> ticks) { m_ticks = std::move(ticks); }
  void SetClock(Clock clock) { m_clock = std::move(clock); }
  void SetBlockAnswerTicks(int ticks) { m_blockAnswerTicks = ticks; }
  CFileNet& Net() { return m_net; }
  // Tests: channels in the transfer map, downloads in the download map.
  std::size_t ChannelCount();
  std::size_t DownloadCount();

 private:
  // The module's own address record, kept across lost signalling.
  class Address : public CP2PAddress {};

  struct Download {
    std::string url;
    std::string partialPath;
    std::shared_ptr<CHttpDownFile> downloader;  // null while paused
    int misses = 0;                             // progress checks in a row without progress
    int encryptType = 0;
    std::uintptr_t timer = 0;  // the context of its running progress timer
  };

  // The URL to fetch: a gateway's rewritten onto the file media server.
  // False for a gateway URL that cannot be rewritten.
  bool RewriteGatewayUrl(const std::string& url, std::string& out);
  CHttpLink::Proxy HttpProxy();
  // m_downMutex held.
  void StartProgressTimer(const std::string& fileId, Download& entry);
  void CancelDownloadLocked(const std::string& fileId, Download& entry);
  int CancelDownload(const std::string& fileId);
  void DealCreateChannel(const std::string& mediaId, const CONNECTIONINFO& info);
  // m_transMutex held.
  std::shared_ptr<CFileTrans> FindOrCreateLocked(const std::string& mediaId);
  void AddFileTransMapLocked(const std::string& mediaId, const std::shared_ptr<CFileTrans>& channel);
  void DelFileTransObjLocked(const std::string& mediaId);
  std::shared_ptr<CFileTrans> ChannelOfFileLocked(const std::string& fileId, std::string* mediaId = nullptr);
  void Tick();
  void ReadFileKey();
  // "FileTrans/P2P" connectwait: the milliseconds a peer-to-peer dial may
  // take (1 to 600000; otherwise, or without it, the controller's own).
  void ReadLinkPatience();
  // "FileTrans/HttpDownload" maxBytes: the largest file a download takes,
  // in bytes (a positive decimal; otherwise, or without it, the default).
  void ReadDownloadMaximum();
  void PostText(int id, const std::string& text);
  void PostFileId(int id, const std::string& fileId);
  void InvokeFileId(int id, const std::string& fileId);
  std::chrono::steady_clock::time_point Now() const;
  void ForgetProgress(const std::string& fileId);
  void Shutdown();

  CFileNet m_net;
  Address m_address;
  std::shared_ptr<Fundara::TickSource> m_ticks;
  Clock m_clock;
  int m_blockAnswerTicks = 0;  // 0: the channel's own

  std::mutex m_transMutex;
  std::map<std::string, std::string> m_fileMedia;                 // file id -> media id
  std::map<std::string, std::shared_ptr<CFileTrans>> m_transMap;  // media id -> channel
  std::map<std::string, std::string> m_savePaths;                 // file id -> save path

  std::mutex m_listenMutex;
  bool m_bListening = false;

  std::mutex m_proxyMutex;
  std::string m_sFileServerIP;
  int m_nFileServerPort = 0;
  CHttpLink::Proxy m_httpProxy;  // empty address: no proxy

  std::uint64_t m_maxDownloadBytes = CHttpDownFile::kDefaultMaxBytes;  // set before the handlers run
  std::mutex m_downMutex;
  std::map<std::string, Download> m_downloads;  // file id -> download
  std::uintptr_t m_lastTimer = 0;

  std::mutex m_uploadMutex;
  std::vector<std::weak_ptr<CHttpUploadFileWrapper>> m_uploads;  // to cancel at shutdown

  std::mutex m_keyMutex;
  std::string m_key;  // kKeySize bytes, or empty
  std::string m_iv;

  struct ProgressMark {
    std::optional<std::chrono::steady_clock::time_point> last;  // of the last posted progress
    std::int64_t size = -1;                                     // from the begin; -1: not known
  };
  std::mutex m_progressMutex;
  std::map<std::string, ProgressMark> m_lastProgress;  // file id ->

  std::atomic<bool> m_bShutDown{false};
  Fundara::HandlerTable m_handlers;
  // Last: stopped first (timer, then pool), while the rest is still whole.
  std::unique_ptr<Fundara::ThreadPool> m_pool;
  std::unique_ptr<Fundara::Timer> m_timer;
};
