/*
 * Runs one print job, from a document to a list of page pictures, by steering a separate driver
 * process. Prepare checks the input, makes a shared memory block and two semaphores and starts the
 * work thread; Begin then has that thread launch the driver. From there the driver posts m_notify,
 * and the thread reads the block, posts window messages and answers on m_write. Begin, Cancel and
 * the destructor reach the thread by raising a wake count and posting the same m_notify. The state
 * goes from Idle through Ready and Printing to a final state, which SetState never lets change.
 */
#include "PagettaImpl.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "Pagetta.h"
#include "office/OfficeRunner.h"
#include "office/PageImages.h"
#include "palvo/Log.h"
#include "tolvex/TolvexBlock.h"
#include "util/Utility.h"

#define PAGETTA_TRACE(...) PALVO_LOG_DETAIL("Pagetta " __VA_ARGS__)

namespace palvo::pagetta {
namespace {

// A driver that finished is left this long to exit by itself.
constexpr std::chrono::seconds kDriverExitLimit{10};
// How often the work thread looks at the driver process and the clock while
// no notification comes.
constexpr std::chrono::milliseconds kWatchPeriod{100};
// The quality of print jobs; a document without extension keeps the last one.
std::atomic<int> g_quality{150};

std::mutex g_clockMutex;
// Null means the steady clock. Only the silence limit is measured with this clock; the work
// thread's semaphore wait runs on real time, so a clock moved forward is noticed after about
// kWatchPeriod.
std::shared_ptr<msgwin::Clock> g_clock;

std::chrono::steady_clock::time_point Now() {
  std::lock_guard lock(g_clockMutex);
  return g_clock ? g_clock->Now() : std::chrono::steady_clock::now();
}

// Turns 16 random bytes into 32 lower-case hex digits; the byte 10 becomes "0a". A failed or short
// read gives an empty string, which CreateChannel takes as failure.
std::string RandomHex() {
  unsigned char bytes[16];
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) return {};
  std::string hex;
  char two[3];
  for (unsigned char b : bytes) {
    std::snprintf(two, sizeof two, "%02x", b);
    hex += two;
  }
  return hex;
}

// The extension with its dot, in lower case: "/x/copy.PDF" gives ".pdf". A dot before the last
// slash belongs to a folder, so "/a.b/file" gives an empty string.
std::string LowerExtension(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = path.substr(dot);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// The driver program: beside this library, or in test builds where
// PALVO_TOLVEX_DRIVER names another.
std::string DriverProgram() {
#if PALVO_TOLVEX_OVERRIDE
  if (const char* own = std::getenv("PALVO_TOLVEX_DRIVER"); own && *own) return office::FindProgram(own);
#endif
  // dladdr finds the file that holds Pnt_Create, which is this library wherever it was loaded
  // from. A name without a slash is taken as lying in the current folder.
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&Pnt_Create), &info) == 0 || !info.dli_fname) return {};
  std::string self = info.dli_fname;
  const size_t slash = self.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : self.substr(0, slash);
  return office::FindProgram(folder + "/" + tolvex::kDriverProgram);
}

// Writes the whole field, low byte first: U+20AC is stored as AC 20. Text beyond kTextUnits - 1
// units is cut, so at least one zero unit ends it, and the zeros also wipe what the field held
// before.
void PutText(std::uint8_t* at, const std::u16string& text) {
  const size_t n = std::min(text.size(), tolvex::kTextUnits - 1);
  for (size_t i = 0; i < tolvex::kTextUnits; ++i) {
    const char16_t c = i < n ? text[i] : 0;
    at[2 * i] = static_cast<std::uint8_t>(c & 0xFF);
    at[2 * i + 1] = static_cast<std::uint8_t>(c >> 8);
  }
}

}  // namespace

void SetClock(std::shared_ptr<msgwin::Clock> clock) {
  std::lock_guard lock(g_clockMutex);
  g_clock = std::move(clock);
}

CPagettaImpl::CPagettaImpl() = default;

CPagettaImpl::~CPagettaImpl() {
  // The thread must have ended before anything below runs, since it uses the driver, the block and
  // both semaphores. It is not joinable when Prepare failed before starting it.
  if (m_thread.joinable()) {
    Cancel();
    ++m_stopWakes;
    Wake();
    m_thread.join();
  }
  m_driver.reset();  // kills and reaps a driver that still runs
  UnmapBlock();
  RemoveChannel();
  if (m_notify != SEM_FAILED) sem_close(m_notify);
  if (m_write != SEM_FAILED) sem_close(m_write);
}

// A failed exchange loads the current state into now, so the loop checks again for a final state
// before it retries. A state that became final in between is therefore not overwritten.
bool CPagettaImpl::SetState(JobState next) {
  JobState now = m_state.load();
  for (;;) {
    if (now == JobState::Failed || now == JobState::Cancelled || now == JobState::Finished) return false;
    if (m_state.compare_exchange_weak(now, next)) return true;
  }
}

bool CPagettaImpl::CreateChannel() {
  const std::string hex = RandomHex();
  if (hex.empty()) return false;
  const std::string base = "/palvo-tolvex-" + hex;
  m_blockName = base;
  m_notifyName = base + "-notify";
  m_writeName = base + "-write";
  m_blockFd = shm_open(m_blockName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (m_blockFd < 0) {
    // O_EXCL refuses a name that already exists. The name is cleared then, so that RemoveChannel
    // does not unlink an object this job did not make.
    m_blockName.clear();
    return false;
  }
  if (ftruncate(m_blockFd, tolvex::kBlockSize) != 0) return false;
  m_notify = sem_open(m_notifyName.c_str(), O_CREAT | O_EXCL, 0600, 0);
  if (m_notify == SEM_FAILED) {
    m_notifyName.clear();
    return false;
  }
  m_write = sem_open(m_writeName.c_str(), O_CREAT | O_EXCL, 0600, 0);
  if (m_write == SEM_FAILED) {
    m_writeName.clear();
    return false;
  }
  return true;
}

// May run more than once, as the names and the descriptor are reset here. Unlinking removes only
// the names: whoever has the objects open keeps them, and a mapped block stays valid after the
// close.
void CPagettaImpl::RemoveChannel() {
  if (!m_blockName.empty()) shm_unlink(m_blockName.c_str());
  if (!m_notifyName.empty()) sem_unlink(m_notifyName.c_str());
  if (!m_writeName.empty()) sem_unlink(m_writeName.c_str());
  m_blockName.clear();
  m_notifyName.clear();
  m_writeName.clear();
  if (m_blockFd >= 0) close(m_blockFd);
  m_blockFd = -1;
  // The semaphores stay open until the job goes: the work thread may still wait.
}

// Gives three entries in all cases, but empty ones once RemoveChannel has run; a caller who wants
// to check the removal must take the names earlier.
std::vector<std::string> CPagettaImpl::SharedObjectNames() const {
  return {m_blockName, m_notifyName, m_writeName};
}

bool CPagettaImpl::MapBlock() {
  if (m_blockFd < 0) return false;
  void* map = mmap(nullptr, tolvex::kBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, m_blockFd, 0);
  if (map == MAP_FAILED) {
    PAGETTA_TRACE("CPagettaImpl::MapBlock, Msg=MapViewOfFile return NULL, Error #%d", errno);
    return false;
  }
  m_block = static_cast<std::uint8_t*>(map);
  return true;
}

void CPagettaImpl::UnmapBlock() {
  if (m_block) munmap(m_block, tolvex::kBlockSize);
  m_block = nullptr;
}

// Returns true only with the work thread waiting and the state Ready. The channel is made before
// the document and folder are checked, so each later refusal goes through fail, which removes it
// again.
bool CPagettaImpl::Prepare(const std::u16string& fromFile, const std::u16string& toPath, int cookie) {
  const auto fail = [&](const char* why) {
    PAGETTA_TRACE("CPagettaImpl::Prepare, Msg=%s", why);
    m_folder.clear();
    SetState(JobState::Idle);
    RemoveChannel();
    m_cookie = 0;
    return false;
  };
  if (fromFile.empty() || toPath.empty()) return fail("empty document or folder");
  if (!CreateChannel()) return fail("cannot create the driver channel");
  const std::string file = WideToUtf8(fromFile);
  if (access(file.c_str(), F_OK) != 0) return fail("document missing");
  m_driverProgram = DriverProgram();
  // The driver converts with the office suite; a PDF it renders itself.
  const bool pdf = LowerExtension(file) == ".pdf";
  if (m_driverProgram.empty() || (!pdf && office::FindProgram("soffice").empty())) {
    return fail("Tolvex is not installed");
  }
  std::string folder = WideToUtf8(toPath);
  if (folder.back() != '/') folder += '/';
  struct stat st {};
  if (!CreateDirectories(folder) || stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return fail("output folder not created");
  }
  // The folder and its terminator fill the block's 260-unit field at most.
  if (Utf8ToWide(folder).size() > tolvex::kTextUnits - 1) return fail("output folder too long");
  m_folder = folder;
  m_printFile = office::AbsolutePath(file);
  m_cookie = cookie;

  // Print quality: ".pdf" (and any extension found inside that text,
  // case-sensitive) prints at 300 dpi, others at 150; without an extension
  // the last quality stays.
  const size_t sep = file.find_last_of("/\\");
  const size_t dot = file.rfind('.');
  if (sep != std::string::npos && dot != std::string::npos && dot > sep) {
    const std::string ext = file.substr(dot);
    // The search runs the unusual way round, looking for the extension inside ".pdf": "/x/a.p"
    // prints at 300, "/x/a.PDF" at 150. A path without a separator also keeps the last quality.
    g_quality = std::string(".pdf").find(ext) != std::string::npos ? 300 : 150;
  }
  m_dpi = g_quality;

  // Folder, file, cookie and resolution are set before the thread exists, so it can read them
  // without a lock.
  m_thread = std::thread([this] { WorkThread(); });
  std::unique_lock lock(m_readyMutex);
  const bool ready = m_readyCv.wait_for(lock, kReadyLimit, [this] { return m_ready; });
  lock.unlock();
  if (!ready || m_state != JobState::Ready) return fail("work thread not ready");
  return true;
}

void CPagettaImpl::WorkThread() {
  // The state changes before m_ready does, because Prepare checks for Ready as soon as it wakes.
  SetState(JobState::Ready);
  {
    std::lock_guard lock(m_readyMutex);
    m_ready = true;
  }
  m_readyCv.notify_all();
  PAGETTA_TRACE("CPagettaImpl::WorkThread, Msg=InitReady");

  auto lastActivity = Now();
  for (;;) {
    timespec until{};
    clock_gettime(CLOCK_REALTIME, &until);
    // sem_timedwait takes an absolute time whose nanoseconds must stay below one second:
    // 950,000,000 plus 100,000,000 becomes one more second and 50,000,000. Being absolute, the
    // deadline does not move when a signal interrupts the wait.
    until.tv_nsec += std::chrono::nanoseconds(kWatchPeriod).count();
    until.tv_sec += until.tv_nsec / 1000000000;
    until.tv_nsec %= 1000000000;
    int r;
    while ((r = sem_timedwait(m_notify, &until)) != 0 && errno == EINTR) {
    }
    std::lock_guard lock(m_mutex);
    bool goOn = true;
    if (r == 0) {
      lastActivity = Now();
      // The semaphore does not tell who posted it, so the counts decide. If a cancel and a driver
      // notification are both pending, the first pass takes the cancel and the second finds no
      // count left and handles the driver.
      if (m_stopWakes > 0) {
        --m_stopWakes;
        m_stopping = true;
      } else if (m_startWakes > 0) {
        --m_startWakes;
        goOn = OnStartWake();
        lastActivity = Now();
      } else if (m_cancelWakes > 0) {
        --m_cancelWakes;
        goOn = OnCancelWake();
      } else {
        goOn = OnDriverNotify();
      }
    } else if (m_driverStarted) {
      const bool ended = m_driver && m_driver->Poll().has_value();
      // A driver that set the done flag and exited has not failed; its last notification may still
      // be waiting to be taken. If none comes, the silence limit ends the wait.
      if (ended && !DoneFlag()) {
        FailWait("the driver ended before the document's end");
        goOn = false;
      } else if (Now() - lastActivity >= kDriverSilenceLimit) {
        FailWait("no word from the driver");
        goOn = false;
      }
    }
    // Going away: wait on only while a cancelled driver still has to finish.
    const bool driverFinishing = m_state == JobState::Cancelled && m_block && m_driver && !m_driver->Poll();
    if (!goOn || (m_stopping && !driverFinishing)) break;
  }
  std::lock_guard lock(m_mutex);
  if (m_driver) {
    if (m_state == JobState::Finished) {
      m_driver->Wait(kDriverExitLimit);
    } else {
      m_driver->Kill();
    }
  }
  UnmapBlock();
  RemoveChannel();
}

bool CPagettaImpl::OnStartWake() {
  std::string error;
  bool started = false;
  // A cancel may have come before this wake; then no driver is started and Begin gets 0.
  if (m_state == JobState::Ready) {
    m_driver = std::make_unique<office::Process>();
    started = m_driver->Start(
        {m_driverProgram, m_blockName, m_notifyName, m_writeName, m_printFile, std::to_string(m_dpi)}, {}, {},
        &error);
    m_driverStarted = started;
    if (!started)
      PAGETTA_TRACE("CPagettaImpl::Begin, Msg=ShellExecuteEx return FALSE, Error #%s", error.c_str());
  }
  {
    std::lock_guard lock(m_readyMutex);
    m_startResult = started ? 1 : 0;
  }
  m_readyCv.notify_all();
  return true;
}

bool CPagettaImpl::OnCancelWake() {
  if (m_state != JobState::Cancelled) return true;
  // With the block mapped the driver has begun its document, so it is told to abort and
  // kCancelPrint follows when it reports done. Otherwise there is nothing to wait for and the
  // message goes out at once.
  if (m_block) {
    __atomic_store_n(m_block + tolvex::kAbortFlag, std::uint8_t{1}, __ATOMIC_SEQ_CST);
    SignalWrite();
    return true;  // the driver finishes and notifies
  }
  Post(kCancelPrint, 0);
  SignalWrite();
  return false;
}

bool CPagettaImpl::OnDriverNotify() {
  switch (m_state.load()) {
    case JobState::Ready: {
      // The document's start.
      UnmapBlock();
      if (!MapBlock()) {
        SetState(JobState::Failed);
        if (WindowAlive()) Post(kPrintError, 0);
        return false;
      }
      m_documentId = CreateUUIDString();
      // Folder and id must be in the block before SignalWrite lets the driver go on, as the page
      // files are later looked up under these names.
      PutText(m_block + tolvex::kFolder, Utf8ToWide(m_folder));
      PutText(m_block + tolvex::kDocumentId, Utf8ToWide(m_documentId));
      SetState(JobState::Printing);
      SignalWrite();
      return true;
    }
    case JobState::Printing: {
      if (const std::int32_t code = ErrorCode(); code != 0) {
        // The cast through 32 unsigned bits keeps a negative code from being widened with its
        // sign: -1 arrives as 4294967295. The state stays Printing.
        Post(kPrintError, static_cast<std::uintptr_t>(static_cast<std::uint32_t>(code)));
        return true;  // no write: the driver waits for a cancel
      }
      if (DoneFlag()) {
        // Set before the message is posted, so that whoever receives kEndPage already finds the
        // job Finished.
        SetState(JobState::Finished);
        if (WindowAlive()) Post(kEndPage, 0);
        UnmapBlock();
        SignalWrite();
        return false;
      }
      const bool goOn = HandlePage();
      SignalWrite();
      return goOn;
    }
    case JobState::Cancelled:
      if (m_block && DoneFlag()) {
        Post(kCancelPrint, 0);
        return false;
      }
      return true;
    default:
      return true;
  }
}

bool CPagettaImpl::HandlePage() {
  // With the window gone the page is not listed, but the driver is still answered and runs to its
  // end.
  if (!WindowAlive()) return true;
  std::uint32_t n = 0;
  // The number is stored low byte first: the bytes 01 02 00 00 make 513.
  for (int i = 0; i < 4; ++i) n |= std::uint32_t{m_block[tolvex::kPageNumber + i]} << (8 * i);
  const std::string stem = m_folder + m_documentId + "_" + std::to_string(n);
  const std::string bmp = stem + ".bmp";
  const std::string jpeg = stem + ".jpg";
  switch (m_format) {
    case Format::Jpg:
      // The message carries the page's place in m_pages, counted from 1, and not the driver's
      // number. After a page that could not be converted the two differ.
      if (KeepPage(bmp, jpeg)) Post(kNewPage, m_pages.size());
      return true;
    case Format::Bmp:
      m_pages.push_back(Utf8ToWide(GetFileNameFromPath(bmp)));
      Post(kNewPage, m_pages.size());
      return true;
    case Format::Auto: {
      struct stat st {};
      // A file of 4194204 bytes stays BMP, one of 4194205 becomes JPEG. If stat fails the page is
      // listed as BMP.
      const bool big = stat(bmp.c_str(), &st) == 0 && st.st_size > kAutoBmpLimit;
      if (!big) {
        m_pages.push_back(Utf8ToWide(GetFileNameFromPath(bmp)));
        Post(kNewPage, m_pages.size());
      } else if (KeepPage(bmp, jpeg)) {
        Post(kNewPage, m_pages.size());
      }
      return true;
    }
    case Format::None:
      break;
  }
  PAGETTA_TRACE("CPagettaImpl::WorkThread, Msg=invalid convert format!");
  SetState(JobState::Failed);
  Post(kPrintError, 0);
  __atomic_store_n(m_block + tolvex::kAbortFlag, std::uint8_t{1}, __ATOMIC_SEQ_CST);
  return false;
}

bool CPagettaImpl::KeepPage(const std::string& bmp, const std::string& jpeg) {
  if (access(bmp.c_str(), R_OK) != 0) return false;
  unlink(jpeg.c_str());
  if (!office::ConvertBmpToJpeg(bmp, jpeg, 50)) {
    PAGETTA_TRACE("CPagettaImpl::KeepPage, Msg=JPEG conversion failed for %s", bmp.c_str());
    return false;
  }
  m_pages.push_back(Utf8ToWide(GetFileNameFromPath(jpeg)));
  // The BMP goes only after the JPEG is written and listed; on failure it stays on disk, unlisted.
  unlink(bmp.c_str());
  return true;
}

void CPagettaImpl::FailWait(const char* why) {
  PAGETTA_TRACE("CPagettaImpl::WorkThread, Msg=%s", why);
  // A cancelled job keeps its state and ends as cancelled.
  const bool cancelled = m_state == JobState::Cancelled;
  SetState(JobState::Failed);
  if (WindowAlive()) Post(cancelled ? kCancelPrint : kPrintError, 0);
  if (m_block) __atomic_store_n(m_block + tolvex::kAbortFlag, std::uint8_t{1}, __ATOMIC_SEQ_CST);
  SignalWrite();
  if (m_driver) m_driver->Kill();
}

bool CPagettaImpl::Begin(msgwin::Handle window, const std::u16string& format) {
  std::string f = WideToUtf8(format);
  for (char& c : f) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  Format parsed = Format::None;
  if (f == "jpg") parsed = Format::Jpg;
  if (f == "bmp") parsed = Format::Bmp;
  if (f == "auto") parsed = Format::Auto;
  bool ok =
      m_thread.joinable() && m_state == JobState::Ready && parsed != Format::None && msgwin::IsWindow(window);
  if (ok) {
    {
      // This lock must be released before the wait below: the work thread needs m_mutex to handle
      // the start wake, and holding it here would let the wait run into its limit.
      std::lock_guard lock(m_mutex);
      m_window = window;
      m_format = parsed;
    }
    std::unique_lock lock(m_readyMutex);
    // m_readyMutex is held from this reset until the wait releases it, so the thread's answer
    // cannot arrive in between and be lost.
    m_startResult = -1;
    ++m_startWakes;
    Wake();
    ok = m_readyCv.wait_for(lock, kReadyLimit, [this] { return m_startResult != -1; }) && m_startResult == 1;
  }
  if (!ok) {
    std::lock_guard lock(m_mutex);
    m_window = msgwin::kNoWindow;
    m_format = Format::None;
    SetState(JobState::Failed);
    UnmapBlock();
  }
  return ok;
}

void CPagettaImpl::Cancel() {
  std::lock_guard lock(m_mutex);
  const JobState now = m_state;
  // After the first cancel the state is final, so a job gets at most one cancel wake. kCancelPrint
  // is posted later, by the work thread.
  if (now != JobState::Ready && now != JobState::Printing) return;
  SetState(JobState::Cancelled);
  ++m_cancelWakes;
  Wake();
}

int CPagettaImpl::PageCount() const {
  std::lock_guard lock(m_mutex);
  return static_cast<int>(m_pages.size());
}

bool CPagettaImpl::PageName(std::size_t index, std::u16string& name) const {
  std::lock_guard lock(m_mutex);
  if (index >= m_pages.size()) return false;
  name = m_pages[index];
  return true;
}

// The trace prints wParam as PageNo, so for kPrintError that figure is the driver's code.
void CPagettaImpl::Post(std::uint32_t message, std::uintptr_t wParam) {
  const bool posted = msgwin::PostMessage(m_window, message, wParam, m_cookie);
  PAGETTA_TRACE(
      "CPagettaImpl::Post, Msg=PostMessage(Hwnd = %p, Msg = %u, PageNo = %d, cookie = %d) Return %s",
      reinterpret_cast<void*>(m_window), message, static_cast<int>(wParam), m_cookie,
      posted ? "TRUE" : "FALSE");
}

void CPagettaImpl::SignalWrite() {
  if (m_write != SEM_FAILED) sem_post(m_write);
}

// Callers raise one of the wake counts first; a post without a count is handled as a driver
// notification.
void CPagettaImpl::Wake() {
  if (m_notify != SEM_FAILED) sem_post(m_notify);
}

bool CPagettaImpl::WindowAlive() const { return msgwin::IsWindow(m_window); }

std::int32_t CPagettaImpl::ErrorCode() const {
  if (!m_block) return 0;
  std::uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= std::uint32_t{m_block[tolvex::kErrorCode + i]} << (8 * i);
  return static_cast<std::int32_t>(u);
}

bool CPagettaImpl::DoneFlag() const {
  // Read atomically because the driver sets it from another process; without a mapped block the
  // answer is false.
  return m_block && __atomic_load_n(m_block + tolvex::kDoneFlag, __ATOMIC_SEQ_CST) != 0;
}

}  // namespace palvo::pagetta
