#pragma once

// Renvolt: the update check. On 10012 it asks the update server, and asks
// again a minute after each check until 10013, whether it announces a
// version other than the running one; when it does, it downloads the setup
// program (and the optional notes file) into "<work dir>update/" and tells
// the GUI where they are. It never runs what it downloads.
//
//   10012 StartUpdate   idle or stopped: reads the configuration ("http/ip",
//                       "http/port", 80 when empty, "http/addr", the HTTP
//                       proxy) and checks; ignored while checking
//   10013 Stop          cancels the download, drops the re-check; ignored
//                       when stopped
//   -> 20013 (size), 20014 (bytes so far)   the setup program's download
//   -> 20015 (0 or the download's error code)   each batch of downloads
//      that ended with its last file, or with an error the downloader
//      reported; a check that downloads the setup program therefore posts
//      two 20015 (0): Version.xml's and the setup program's
//   -> 20011 (setup path, notes path or "")   the announced version's files
//      are in the update folder
//
// A check: Version.xml from "http://<ip>:<port><addr>Version.xml" into the
// update folder, read (Announcement.h); nothing more when it announces no
// version or the running one, or when the setup file is there already with
// the record of the announced version beside it ("<setup>.version", then
// 20011 at once). Otherwise "<setup>.bk" and the notes file are downloaded;
// once both are complete the old record goes, "<setup>.bk" is renamed over
// the setup file in one step, the new record is written (to a temporary file
// renamed into place: the GUI keys a declined version by it) and 20011 is
// posted. A rename that fails posts no 20011 and removes "<setup>.bk".
//
// No check waits for good: a download whose connection ends early, one
// without an answer for kConnectLimitTicks or without progress for
// kNoProgressLimitTicks, and one that Stop cancels end the batch as failed
// without an event; a failed batch leaves none of its partial files. Every
// check that is not stopped is followed by the next one kRecheckTicks later.
//
// The proxy password is read from the configuration and never logged (the
// downloader masks its CONNECT line).
//
// Threads: 10012 and 10013 on core pool 0; the checks on the module's one
// worker; the downloader's reports on the network library's I/O threads,
// which hand the end of a download to the worker; the timer (the module's
// tick source) posts the re-checks and the download watch to the worker.
// m_mutex guards the members below it; events are posted under it, so that
// none of a download that Stop cancelled follows the Stop. Lock order:
// m_mutex, then the downloader's own lock, then the timer's; the timer's
// entries are removed without m_mutex.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Announcement.h"
#include "BaseController.h"
#include "FTransCallBack.h"
#include "GlobalController.h"
#include "HandlerTable.h"
#include "HttpDownFile.h"
#include "base/StateMoves.h"
#include "base/ThreadPool.h"
#include "base/TickSource.h"
#include "base/Timer.h"

namespace renvolt {

// Periods and limits in ticks of the module's timer, one a second.
// A check every minute, as the update server expects.
inline constexpr int kRecheckTicks = 60;
// An update server that answers nothing this long is taken as unreachable.
inline constexpr int kConnectLimitTicks = 15;
// A download that stalls this long is taken as lost.
inline constexpr int kNoProgressLimitTicks = 60;
// Version.xml is a line of XML: a bigger answer is no announcement.
inline constexpr std::uint64_t kMaxVersionFileBytes = 1 << 20;
// The folder under the core's work directory.
inline constexpr char kUpdateFolder[] = "update/";

enum RunState : int { kIdle, kChecking, kStopped };
inline constexpr Fundara::StateMoves<3> kRunMoves{
    "update check", {{kIdle, kChecking}, {kIdle, kStopped}, {kChecking, kStopped}, {kStopped, kChecking}}};

// The version of the running program: the project's version from CMake.
Version RunningVersion();

}  // namespace renvolt

class CRenvolt : public BaseController, public CGlobalController, public IFTransCallBack {
 public:
  // The product: a tick a second, the compiled-in version.
  CRenvolt();
  // Tests: their own tick source and running version.
  CRenvolt(std::shared_ptr<Fundara::TickSource> ticks, renvolt::Version running);
  ~CRenvolt() override;

  using BaseController::Initialize;
  using BaseController::Uninitialize;

  // Start-up thread: the global controller's handlers, then 10012 and 10013.
  bool RegisterMessages() override;
  // Shut-down thread: removes the handlers, stops, waits for the cancelled
  // downloads to let go of this object, ends the timer and the worker.
  void OnUninitialize() override;

  // Pool 0: the bus handlers.
  int StartUpdate();
  int Stop();

  // The downloader's reports, I/O threads.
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
  // Not asked by the downloader for a plain file.
  std::string GetSavePath(const std::string&) override { return {}; }
  void OnFileHeartBeat(const std::string&) override {}
  // The update module's downloads are never decrypted.
  std::unique_ptr<fileblocks::CFileCipher> CreateCipher() override { return nullptr; }

  // Tests, any thread.
  int GetRunState();
  // Checks that ended so far: each one that reached its end, and each one
  // that Stop ended.
  std::uint64_t ChecksEnded();
  // Waits until pred(run state, checks ended) holds; false after the limit.
  bool WaitUntil(const std::function<bool(int state, std::uint64_t checksEnded)>& pred,
                 std::chrono::milliseconds limit);
  // Returns once the worker has run what was posted to it so far.
  void WaitIdle();

 private:
  // One file to fetch: URL, the name it is saved under in folder, and the
  // largest size accepted.
  struct Record {
    std::string url;
    std::string name;
    std::string folder;
    std::uint64_t maxBytes;
  };
  // The download under way. Its file id carries a serial number of its own,
  // so that a late report of one that was cancelled never passes for the
  // next one's.
  struct Running {
    std::uint64_t serial = 0;  // 0: none
    std::shared_ptr<CHttpDownFile> download;
    std::string fileId;
    Record record;
    bool answered = false;  // the server's answer head, or data, arrived
    int idleTicks = 0;
  };
  // How a download ended: finished, an error code to report, or lost
  // (a connection that ended early, the watch) without an event.
  static constexpr int kFinished = 0;
  static constexpr int kLost = -1;
  enum class Phase { kNone, kVersion, kSetup };
  // Counts the downloaders alive, so that the module can wait until none
  // can call it any more. Shared with each downloader's deleter.
  struct Alive {
    std::mutex mutex;
    std::condition_variable gone;
    int count = 0;
  };

  // Pool 0: the configuration's update server and proxy; false (logged)
  // when it names none that a URL can carry.
  bool ReadServer(std::string& baseUrl, CHttpLink::Proxy& proxy);
  std::string Config(const char* path);

  // Worker.
  void RunCheck(std::uint64_t run);
  void DownloadEnded(std::uint64_t serial, int result);
  void Watch();

  // I/O threads: hands the end of the current download to the worker.
  void ReportEnd(const std::string& fileId, int result);

  // m_mutex held.
  bool SetState(int to);
  bool IsCurrent(const std::string& fileId) const;
  bool IsSetupDownload() const;
  // Starts the first record of the queue, which must hold one; a download
  // that cannot start fails the batch (logged).
  void StartNextLocked();
  // The batch's last download ended, or one failed.
  void EndBatchLocked(bool ok);
  void ContinueAfterVersionLocked();
  void InstallSetupLocked();
  void PostFoundLocked();
  // Schedules the re-check while checking; counts the check as ended.
  void EndCheckLocked();
  // Forgets the batch and removes every file it wrote to.
  void DropBatchLocked();
  void PostEvent(int id, const std::string& params);

  // Any thread.
  std::shared_ptr<CHttpDownFile> MakeDownloader();
  // Bounded: a download whose connection has not let go by then is logged.
  void WaitDownloadersGone();

  const renvolt::Version m_running;
  Fundara::HandlerTable m_handlers;
  std::shared_ptr<Alive> m_alive = std::make_shared<Alive>();

  std::mutex m_mutex;
  std::condition_variable m_changed;  // the run state or the checks ended changed
  int m_state = renvolt::kIdle;
  std::uint64_t m_run = 0;  // counts the starts: work of an earlier one is dropped
  std::uint64_t m_checksEnded = 0;
  std::string m_baseUrl;     // "http://<ip>:<port><addr>"
  std::string m_folder;      // the update folder, with its "/"
  CHttpLink::Proxy m_proxy;  // empty address: none
  std::deque<Record> m_queue;
  Running m_current;
  std::uint64_t m_serial = 0;
  Phase m_phase = Phase::kNone;
  std::vector<std::string> m_batchPaths;  // every file the batch writes to
  renvolt::Announcement m_announced;      // the last Version.xml's names
  int m_recheckEntry = 0;                 // 0: none pending

  // The timer posts to the worker: declared after it, it goes first.
  std::unique_ptr<Fundara::ThreadPool> m_worker;
  std::unique_ptr<Fundara::Timer> m_timer;
};
