#pragma once

// Postlo: e-mail arrival detection. It polls the user's mailbox at a fixed
// interval through the mail library (MailLibrary.h) and reports the headers
// of the newest messages to the GUI; it can also test mailbox settings.
//
//   11301 StartRecvMail (int server type, server, int port, user, password,
//         bool use SSL, int interval s, int maximum)
//         -> 21301 (0) once the library is bound and the first poll queued,
//            (-1) when the library is not available; polling then stops
//   11302 StopRecvMail -> 21302 (0), also when idle and at uninitialisation
//   11303 TestMailConnection (int server type, server, int port, user,
//         password, bool use SSL) -> 21304 (0 works, -1 does not) when the
//         test has ended; the polling is left alone
//   21303 (mail list XML) after every poll that connected: <xml> with one
//         <mail fromemail fromname date subject> per index polled, newest
//         first; the list ends with an empty <mail> at the first index
//         without a message; a maximum of 0 or less gives <xml/>
//
// Polls and tests run on the module's worker, never on core pool 0, so a
// slow mail server stalls no other module. Every poll connects, reads and
// disconnects: no server session outlives it. The next poll is one timer
// entry that fires once, after the interval in ticks, on the timer's next
// multiple of it. A start drops the scheduled poll and polls the new
// settings at once; a stop drops it and keeps a poll under way from
// reporting or scheduling another (and cuts its connection).
//
// Limits, in ticks of the module's tick source (one a second in the
// product): a poll still connecting after kConnectLimitTicks, or running
// after kPollLimitTicks, is given up: its connection is cut, it reports
// nothing, and the next poll is scheduled as usual. The library bounds its
// own waits too (quillet/Quillet.h).
//
// The password lives only in memory and reaches no log line. The CA file
// that verifies mail servers is the configuration value "Email/CAFile"
// (attribute "value"); empty means the system's store.
//
// Threads: the handlers run on core pool 0. The worker has two keys: mail
// work (polls and tests, one at a time) and the timer's entries (queueing
// polls, the watch over a running poll each tick), so the watch runs while
// a poll waits on the server. m_mutex guards the state below it; the
// library is bound under m_bindMutex before any poll or test is queued and
// never changes after.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "BaseController.h"
#include "HandlerTable.h"
#include "MailLibrary.h"
#include "base/ThreadPool.h"
#include "base/TickSource.h"
#include "base/Timer.h"

namespace postlo {

inline constexpr int kConnectLimitTicks = 15;
inline constexpr int kPollLimitTicks = 60;
// The worker's keys.
inline constexpr unsigned kMailKey = 0;
inline constexpr unsigned kTimerKey = 1;

inline constexpr int kResultOk = 0;
inline constexpr int kResultFailed = -1;

// The configuration value of the CA file.
inline constexpr const char* kCaFilePath = "Email/CAFile";
inline constexpr const char* kCaFileAttribute = "value";

struct MailSettings {
  int serverType = 0;
  std::u16string server;
  int port = 0;
  std::u16string user;
  std::u16string password;
  bool useSsl = false;
  int intervalSeconds = 0;
  int maxCount = 0;
};

}  // namespace postlo

class CPostlo : public BaseController {
 public:
  // The product's: one tick a second, the library beside this module.
  CPostlo();
  CPostlo(std::shared_ptr<Fundara::TickSource> ticks, std::string libraryPath);
  ~CPostlo() override;

  // Start-up thread.
  bool RegisterMessages() override;
  // Shut-down thread: removes the handlers, stops the polling (cutting a
  // poll under way) and posts 21302 (0); nothing is reported afterwards.
  void OnUninitialize() override;

  // Pool 0.
  int StartRecvMail(std::int32_t serverType, const char* server, std::int32_t port, const char* user,
                    const char* password, bool useSsl, std::int32_t intervalSeconds, std::int32_t maxCount);
  int StopRecvMail();
  int TestMailConnection(std::int32_t serverType, const char* server, std::int32_t port, const char* user,
                         const char* password, bool useSsl);

  // Tests, any thread but the worker's.
  // Returns once everything queued on the worker so far has run (timer
  // work first, then mail work).
  void WaitIdle();
  // The same for the timer's key alone (mail work may be waiting on a server).
  void WaitTimerIdle();
  // Waits until n polls have started; false after limit.
  bool WaitPollsStarted(int n, std::chrono::milliseconds limit);
  int PollsFinished() const;

 private:
  struct RunningPoll {
    bool active = false;
    bool connecting = false;
    bool expired = false;
    std::uint64_t generation = 0;
    std::uint64_t startTick = 0;
    int handle = 0;
  };

  // Under m_bindMutex: binds the library and hands it the configured CA file.
  bool BindLibrary();
  // Worker, mail key.
  void Poll(std::uint64_t generation);
  void RunTest(postlo::MailSettings settings);
  // Worker, timer key.
  void QueuePoll(std::uint64_t generation);
  void WatchTick();
  // Under m_mutex: whether a poll of this generation should go on.
  bool PollCurrentLocked(std::uint64_t generation) const;
  // Drops the scheduled poll and keeps a running one from going on; the
  // handle of its connection to cut, or 0.
  int DropPollingLocked(int& entry);
  void WaitKey(unsigned key);
  void PostResult(int msgId, int result);

  const std::string m_libraryPath;
  Fundara::HandlerTable m_handlers;

  std::mutex m_bindMutex;  // guards binding and m_caFile
  postlo::MailLibrary m_library;
  std::string m_caFile;
  bool m_caFileSet = false;

  mutable std::mutex m_mutex;  // guards everything below but the worker and timer
  std::condition_variable m_changed;
  postlo::MailSettings m_settings;
  std::uint64_t m_generation = 0;  // each start and stop begins a new one
  int m_pendingEntry = Fundara::Timer::kNoEntry;
  bool m_stopped = false;  // uninitialised
  RunningPoll m_poll;
  std::uint64_t m_ticks = 0;
  int m_pollsStarted = 0;
  int m_pollsFinished = 0;

  // The timer posts to the worker: the worker is declared first and so
  // destroyed last.
  std::unique_ptr<Fundara::ThreadPool> m_worker;
  std::unique_ptr<Fundara::Timer> m_timer;
};
