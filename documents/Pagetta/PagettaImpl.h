#pragma once

// One printing job: its state, the exchange with the Tolvex driver and the
// work thread that turns the driver's pages into page pictures.
//
// Threads: the exports' caller (under the library's lock), the work thread,
// and the driver in its own process. The job's mutex is held by the work
// thread for the whole handling of one wake and by Cancel, so a cancel never
// interleaves with the handling of one driver notification.

#include <semaphore.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "msgwin/MsgWin.h"
#include "office/Process.h"

namespace palvo::pagetta {

enum class JobState : int {
  Idle = 0,
  Ready = 1,
  Printing = 2,
  Failed = 3,
  Cancelled = 4,
  Finished = 5,
};

// Without a driver notification or a cancel for this long the driver is
// hung: no page of a real document takes two minutes.
inline constexpr std::chrono::seconds kDriverSilenceLimit{120};
// Pnt_Create gives up on a work thread that is not ready by then.
inline constexpr std::chrono::milliseconds kReadyLimit{3000};
// "auto" keeps pages up to this size as BMP: 4 MiB less 100 bytes.
inline constexpr std::int64_t kAutoBmpLimit = 4194204;
// The longest document path Pnt_Create takes, in UTF-16 units.
inline constexpr std::size_t kMaxPathUnits = 254;

// The time of the silence limit; tests install their own.
void SetClock(std::shared_ptr<msgwin::Clock> clock);

class CPagettaImpl {
 public:
  CPagettaImpl();
  // Cancels the job, waits for its work thread, kills and reaps the driver,
  // and removes the shared block and semaphores.
  ~CPagettaImpl();
  CPagettaImpl(const CPagettaImpl&) = delete;
  CPagettaImpl& operator=(const CPagettaImpl&) = delete;

  // Pnt_Create's preparation after the length and printing checks.
  bool Prepare(const std::u16string& fromFile, const std::u16string& toPath, int cookie);
  bool Begin(msgwin::Handle window, const std::u16string& format);
  void Cancel();

  JobState State() const { return m_state.load(); }
  int PageCount() const;
  bool PageName(std::size_t index, std::u16string& name) const;

  // Test hooks: the names of the job's shared objects.
  std::vector<std::string> SharedObjectNames() const;

 private:
  enum class Format { None, Jpg, Bmp, Auto };

  // Refuses to leave a final state (3, 4, 5).
  bool SetState(JobState next);
  bool CreateChannel();
  void RemoveChannel();
  bool MapBlock();
  void UnmapBlock();
  void WorkThread();
  // Each handles one wake of the work thread; false ends the page loop.
  bool OnDriverNotify();
  bool OnCancelWake();
  bool OnStartWake();
  void FailWait(const char* why);
  bool HandlePage();
  bool KeepPage(const std::string& bmpPath, const std::string& jpegPath);
  void Post(std::uint32_t message, std::uintptr_t wParam);
  void SignalWrite();
  void Wake();
  bool WindowAlive() const;
  std::int32_t ErrorCode() const;
  bool DoneFlag() const;

  mutable std::mutex m_mutex;  // the job's critical section
  std::atomic<JobState> m_state{JobState::Idle};
  std::string m_folder;  // UTF-8, ending in "/"
  std::string m_printFile;
  std::string m_documentId;
  int m_cookie = 0;
  int m_dpi = 150;
  msgwin::Handle m_window = msgwin::kNoWindow;
  Format m_format = Format::None;
  std::vector<std::u16string> m_pages;

  // The exchange with the driver; names made per job.
  std::string m_blockName, m_notifyName, m_writeName;
  int m_blockFd = -1;
  std::uint8_t* m_block = nullptr;
  sem_t* m_notify = SEM_FAILED;
  sem_t* m_write = SEM_FAILED;

  // Wakes of the work thread that are not the driver's: each also posts
  // m_notify once, so the thread waits on one semaphore.
  std::atomic<int> m_cancelWakes{0};
  std::atomic<int> m_startWakes{0};
  std::atomic<int> m_stopWakes{0};
  bool m_stopping = false;  // work thread only
  std::mutex m_readyMutex;
  std::condition_variable m_readyCv;
  bool m_ready = false;
  int m_startResult = -1;  // -1 pending, 0 failed, 1 started
  std::string m_driverProgram;

  std::unique_ptr<office::Process> m_driver;
  bool m_driverStarted = false;
  std::thread m_thread;  // last: ends before the members above go
};

// The library's job (null when there is none), and its end as when the
// library goes: for the tests.
CPagettaImpl* CurrentJob();
void DestroyJob();

}  // namespace palvo::pagetta
