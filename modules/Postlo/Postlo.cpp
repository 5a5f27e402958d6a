/*
 * Polls a mailbox in the background and posts the message headers to the core as XML; start, stop
 * and connection test arrive as core messages. A start raises m_generation and posts Poll to the
 * worker; Poll connects, reads, reports and leaves a one-shot timer entry, whose QueuePoll posts
 * the next Poll. WatchTick counts ticks and gives up a poll that takes too long. m_mutex guards
 * the state these share and is released before calls into the mail library and before timer
 * removals. Work queued under an older generation sees the mismatch and returns without polling.
 */
#include "Postlo.h"

#include <dlfcn.h>

#include <future>
#include <utility>
#include <vector>

#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "palvo/Log.h"
#include "util/MediaRules.h"
#include "util/ParamXml.h"
#include "util/Utility.h"
#include "xml/Element.h"

namespace {

// The timer's watch over a running poll: every tick.
constexpr int kWatchPeriod = 1;
constexpr int kForever = -1;
constexpr int kOnce = 1;
constexpr int kUnforcedPool = 1;  // not read: posts are not forced
// A poll cut off finishes in moments; the uninitialisation waits this long
// for it before it leaves it to end on its own.
constexpr auto kStopPatience = std::chrono::seconds(5);

// In registration order, every one on pool 0.
const std::vector<Fundara::HandlerEntry>& PostloHandlers() {
  using hubrix::MakeHandler;
  namespace m = hubrix::msg;
  constexpr int kCore = hubrix::pool::kCore;
  static const std::vector<Fundara::HandlerEntry> handlers = {
      {m::kEmailStartDetect, MakeHandler<&CPostlo::StartRecvMail>(kCore), "CPostlo::StartRecvMail", kCore},
      {m::kEmailStopDetect, MakeHandler<&CPostlo::StopRecvMail>(kCore), "CPostlo::StopRecvMail", kCore},
      {m::kEmailTestConnect, MakeHandler<&CPostlo::TestMailConnection>(kCore), "CPostlo::TestMailConnection",
       kCore},
  };
  return handlers;
}

// The folder of this module's own library, with a trailing "/".
std::string PostloFolder() {
  // dladdr is asked about a function of this module, so it names the file this code was loaded
  // from, not the main program. With "/a/b/libx.so" the last slash is at 4 and substr(0, 5) gives
  // "/a/b/".
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&PostloFolder), &info) == 0 || info.dli_fname == nullptr) return "./";
  std::string path = info.dli_fname;
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string Utf8(const char16_t* text) { return text != nullptr ? WideToUtf8(text) : std::string(); }

std::u16string Wide(const char* text) { return text != nullptr ? Utf8ToWide(text) : std::u16string(); }

}  // namespace

CPostlo::CPostlo()
    : CPostlo(std::make_shared<Fundara::SleepTicks>(std::chrono::seconds(1)),
              PostloFolder() + quillet::kLibraryFileName) {}

CPostlo::CPostlo(std::shared_ptr<Fundara::TickSource> ticks, std::string libraryPath)
    : m_libraryPath(std::move(libraryPath)),
      m_worker(std::make_unique<Fundara::ThreadPool>(2, "Postlo")),
      m_timer(std::make_unique<Fundara::Timer>(std::move(ticks))) {
  // The entry holds raw pointers to the worker and to this object, so the timer has to go before
  // either of them.
  m_timer->AddEntry(kWatchPeriod, m_worker.get(), postlo::kTimerKey,
                    Fundara::callback::MakeFunctor(this, &CPostlo::WatchTick), kForever);
}

CPostlo::~CPostlo() {
  {
    std::lock_guard lock(m_mutex);
    m_stopped = true;
  }
  // The timer goes first because its entries post to m_worker. m_stopped is already set, so tasks
  // that still run return at their first check.
  m_timer.reset();
  m_worker.reset();
}

bool CPostlo::RegisterMessages() {
  m_handlers.Register(m_core, this, PostloHandlers());
  return true;
}

void CPostlo::OnUninitialize() {
  m_handlers.Unregister();
  int entry = Fundara::Timer::kNoEntry;
  int cut = 0;
  {
    // Dropping the poll and setting m_stopped happen under one lock, so no start can slip in
    // between and queue a new poll.
    std::lock_guard lock(m_mutex);
    cut = DropPollingLocked(entry);
    m_stopped = true;
  }
  m_timer->RemoveEntry(entry);
  if (cut != 0) m_library.disconnect(cut);
  PostResult(hubrix::msg::kOnEmailStopDetect, postlo::kResultOk);
  // Nothing of the module runs once the core is gone: the poll just cut
  // ends at once, a test within the library's own limits. The timer stays
  // until the module goes (a handler may still be running); what it fires
  // is dropped by the stopped worker.
  m_worker->Stop(kStopPatience);
}

bool CPostlo::BindLibrary() {
  // A lock of its own, so that loading the library does not hold up WatchTick or a running poll,
  // which need m_mutex.
  std::lock_guard lock(m_bindMutex);
  if (!m_library.Bind(m_libraryPath)) return false;
  const std::string caFile = palvo::util::ReadConfig(m_core, postlo::kCaFilePath, postlo::kCaFileAttribute);
  // The configured path is read again on each start or test. The library is told only when the
  // path differs from the last one or the last attempt failed: m_caFile is stored either way, and
  // a false m_caFileSet forces the retry.
  if (m_library.setCaFile != nullptr && (!m_caFileSet || caFile != m_caFile)) {
    m_caFileSet = m_library.setCaFile(Utf8ToWide(caFile).c_str());
    m_caFile = caFile;
  }
  return true;
}

// Makes queued and running polls stale by raising m_generation, and hands back what the caller
// must finish after unlocking: the timer entry to remove and the handle to disconnect. The result
// is 0 when no poll is active or the active one has no connection yet. Needs m_mutex held.
int CPostlo::DropPollingLocked(int& entry) {
  entry = m_pendingEntry;
  m_pendingEntry = Fundara::Timer::kNoEntry;
  ++m_generation;
  return m_poll.active ? m_poll.handle : 0;
}

// Tells whether a poll may go on reading and report. Expiry counts here but not in the generation
// check alone, which is why an expired poll can still schedule its successor. Needs m_mutex held.
bool CPostlo::PollCurrentLocked(std::uint64_t generation) const {
  return !m_stopped && generation == m_generation && !m_poll.expired;
}

// Replaces whatever polling is going on. The return value is 0 on every path; success or failure
// reaches the core as a posted message.
int CPostlo::StartRecvMail(std::int32_t serverType, const char* server, std::int32_t port, const char* user,
                           const char* password, bool useSsl, std::int32_t intervalSeconds,
                           std::int32_t maxCount) {
  PALVO_LOG_DETAIL("CPostlo::StartRecvMail type %d %s:%d user %s ssl %d every %d s, %d headers", serverType,
                   server ? server : "", port, user ? user : "", useSsl ? 1 : 0, intervalSeconds, maxCount);
  int entry = Fundara::Timer::kNoEntry;
  int cut = 0;
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(m_mutex);
    if (m_stopped) return 0;
    cut = DropPollingLocked(entry);
    // Remembered to detect a rival call: if this start got 4 and a stop then raises m_generation
    // to 5, the check after BindLibrary fails and nothing is posted.
    generation = m_generation;
  }
  // Outside the lock: a removal waits for the entry's run, which takes it.
  m_timer->RemoveEntry(entry);
  if (cut != 0) m_library.disconnect(cut);
  if (!BindLibrary()) {
    PostResult(hubrix::msg::kOnEmailStartDetect, postlo::kResultFailed);
    return 0;
  }
  {
    std::lock_guard lock(m_mutex);
    // A later start or stop has taken over.
    if (m_stopped || generation != m_generation) return 0;
    m_settings = postlo::MailSettings{serverType, Wide(server),    port,    Wide(user), Wide(password),
                                      useSsl,     intervalSeconds, maxCount};
  }
  m_worker->Post(Fundara::callback::MakeFunctor(this, &CPostlo::Poll, generation), postlo::kMailKey, true);
  PostResult(hubrix::msg::kOnEmailStartDetect, postlo::kResultOk);
  return 0;
}

int CPostlo::StopRecvMail() {
  int entry = Fundara::Timer::kNoEntry;
  int cut = 0;
  {
    std::lock_guard lock(m_mutex);
    if (m_stopped) return 0;
    cut = DropPollingLocked(entry);
  }
  m_timer->RemoveEntry(entry);
  if (cut != 0) m_library.disconnect(cut);
  PostResult(hubrix::msg::kOnEmailStopDetect, postlo::kResultOk);
  return 0;
}

int CPostlo::TestMailConnection(std::int32_t serverType, const char* server, std::int32_t port,
                                const char* user, const char* password, bool useSsl) {
  {
    std::lock_guard lock(m_mutex);
    if (m_stopped) return 0;
  }
  if (!BindLibrary()) {
    PostResult(hubrix::msg::kOnEmailTestConnectResult, postlo::kResultFailed);
    return 0;
  }
  // Wide makes copies, so the task does not depend on the caller's pointers. The two zeros are the
  // interval and header count, which a test does not use.
  postlo::MailSettings settings{serverType, Wide(server), port, Wide(user), Wide(password), useSsl, 0, 0};
  m_worker->Post(Fundara::callback::MakeFunctor(this, &CPostlo::RunTest, std::move(settings)),
                 postlo::kMailKey, true);
  return 0;
}

void CPostlo::RunTest(postlo::MailSettings s) {
  const bool works = m_library.testConnect(s.serverType, s.server.c_str(), s.port, s.user.c_str(),
                                           s.password.c_str(), s.useSsl);
  {
    // The test itself runs unlocked and may outlast the module's shutdown, so m_stopped is checked
    // again before posting to the core.
    std::lock_guard lock(m_mutex);
    if (m_stopped) return;
  }
  PostResult(hubrix::msg::kOnEmailTestConnectResult, works ? postlo::kResultOk : postlo::kResultFailed);
}

// Runs when the one-shot entry fires and only hands over to the mail key, so the slow network work
// stays off the key that WatchTick uses.
void CPostlo::QueuePoll(std::uint64_t generation) {
  {
    std::lock_guard lock(m_mutex);
    if (m_stopped || generation != m_generation) return;
    m_pendingEntry = Fundara::Timer::kNoEntry;  // it fired once and is gone
  }
  m_worker->Post(Fundara::callback::MakeFunctor(this, &CPostlo::Poll, generation), postlo::kMailKey, true);
}

void CPostlo::Poll(std::uint64_t generation) {
  postlo::MailSettings s;
  {
    std::lock_guard lock(m_mutex);
    if (m_stopped || generation != m_generation) return;
    s = m_settings;
    // The poll begins as active and connecting, with no handle. Its start tick is the current
    // count, from which WatchTick measures the elapsed time.
    m_poll = RunningPoll{true, true, false, generation, m_ticks, 0};
    ++m_pollsStarted;
  }
  m_changed.notify_all();

  int handle = 0;
  const bool connected = m_library.connect(s.serverType, s.server.c_str(), s.port, s.user.c_str(),
                                           s.password.c_str(), s.useSsl, &handle) &&
                         handle != 0;
  bool goOn = false;
  {
    std::lock_guard lock(m_mutex);
    m_poll.connecting = false;
    // From here on a stop, a new start or WatchTick can cut the connection through this handle. If
    // one of them came during connect, goOn is false and the headers are skipped.
    m_poll.handle = connected ? handle : 0;
    goOn = PollCurrentLocked(generation);
  }
  std::string xml;
  bool complete = false;
  if (connected && goOn) {
    judo::Element list("xml");
    complete = true;
    for (int index = 0; index < s.maxCount; ++index) {
      {
        std::lock_guard lock(m_mutex);
        if (!PollCurrentLocked(generation)) {
          complete = false;
          break;
        }
      }
      // The element goes in first: an index without a message leaves it empty.
      judo::Element* mail = list.AddElement("mail");
      std::int64_t date = 0;
      char16_t* fromEmail = nullptr;
      char16_t* fromName = nullptr;
      char16_t* subject = nullptr;
      // Running out of messages ends the loop with complete still true, so a short mailbox is
      // reported. With maxCount 5 and two messages the list has three elements, the last one
      // empty.
      if (!m_library.getMsgHeaderByIndex(handle, index, &date, &fromEmail, &fromName, &subject)) break;
      mail->PutAttrib("fromemail", Utf8(fromEmail));
      mail->PutAttrib("fromname", Utf8(fromName));
      mail->PutAttrib("date", std::to_string(date));
      mail->PutAttrib("subject", Utf8(subject));
      // Only after the attributes are set: Utf8 has copied the texts into strings of their own by
      // then.
      m_library.freeMsgHeaderString(handle, fromEmail, fromName, subject);
    }
    xml = list.ToString();
  }
  if (connected) m_library.disconnect(handle);

  bool report = false;
  {
    std::lock_guard lock(m_mutex);
    // Checked again because a cut during the last header call also ends the loop with complete
    // true; such a partial list must not be reported.
    report = complete && PollCurrentLocked(generation);
    // Whether it connected or not, the polling goes on: one entry, once.
    if (!m_stopped && generation == m_generation && s.intervalSeconds >= 1) {
      // Added while m_mutex is held, so QueuePoll cannot clear m_pendingEntry before the new id is
      // stored. An interval below 1 means a single poll with no successor.
      m_pendingEntry =
          m_timer->AddEntry(s.intervalSeconds, m_worker.get(), postlo::kTimerKey,
                            Fundara::callback::MakeFunctor(this, &CPostlo::QueuePoll, generation), kOnce);
    }
    m_poll = RunningPoll{};
    ++m_pollsFinished;
  }
  m_changed.notify_all();
  if (report) {
    PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_EMAIL_RECVMAIL_RESPONSE sMailXml = %s", xml.c_str());
    m_core->Post(hubrix::msg::kOnEmailReport, ParamXml().AddString(xml).ToString(), false, kUnforcedPool);
  }
}

void CPostlo::WatchTick() {
  int cut = 0;
  {
    std::lock_guard lock(m_mutex);
    ++m_ticks;
    if (!m_poll.active || m_poll.expired) return;
    // Two limits apply: one for a poll still connecting, one for the poll as a whole. A poll begun
    // at tick 10 has an elapsed count of 4 at tick 14.
    const std::uint64_t elapsed = m_ticks - m_poll.startTick;
    if (!(m_poll.connecting && elapsed >= postlo::kConnectLimitTicks) && elapsed < postlo::kPollLimitTicks)
      return;
    m_poll.expired = true;
    // Still 0 while connecting, so there is nothing to disconnect yet; Poll finds expired set once
    // connect returns and gives up then.
    cut = m_poll.handle;
    PALVO_LOG_ERROR("CPostlo: a poll %s for %llu ticks: given up",
                    m_poll.connecting ? "connecting" : "running", static_cast<unsigned long long>(elapsed));
  }
  if (cut != 0) m_library.disconnect(cut);
}

void CPostlo::PostResult(int msgId, int result) {
  m_core->Post(msgId, ParamXml().AddInt(result).ToString(), false, kUnforcedPool);
}

// Posts a task under the key and blocks until it has run. The promise lives on this stack frame,
// so the wait must last until the task has set it. Call it only while the worker still accepts
// tasks.
void CPostlo::WaitKey(unsigned key) {
  std::promise<void> done;
  struct Signal {
    static void Run(std::promise<void>* p) { p->set_value(); }
  };
  m_worker->Post(Fundara::callback::MakeFunctor(&Signal::Run, &done), key, true);
  done.get_future().wait();
}

void CPostlo::WaitIdle() {
  // Timer key first: QueuePoll runs there and posts to the mail key, so the second wait also
  // covers a poll it has just queued.
  WaitKey(postlo::kTimerKey);
  WaitKey(postlo::kMailKey);
}

void CPostlo::WaitTimerIdle() { WaitKey(postlo::kTimerKey); }

// The count only grows, so n is a total since construction, not a number of further polls. Returns
// false if the limit passes first.
bool CPostlo::WaitPollsStarted(int n, std::chrono::milliseconds limit) {
  std::unique_lock lock(m_mutex);
  return m_changed.wait_for(lock, limit, [&] { return m_pollsStarted >= n; });
}

int CPostlo::PollsFinished() const {
  std::lock_guard lock(m_mutex);
  return m_pollsFinished;
}
