/*
 * Runs the update check as a chain of steps on one worker thread, each under m_mutex. StartUpdate
 * reads the configuration and posts RunCheck, which queues Version.xml; StartNextLocked starts one
 * download, whose end travels through ReportEnd to DownloadEnded, which starts the next file or
 * closes the batch. A complete Version.xml leads to ContinueAfterVersionLocked and, for a new
 * version, to a second batch that ends in InstallSetupLocked. EndCheckLocked then arms the
 * re-check. Stop and Watch can cut a download short; both clear m_current, so that late reports
 * and ends already posted no longer match.
 */
#include "Renvolt.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>
#include <utility>

#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "palvo/Log.h"
#include "util/MediaRules.h"
#include "util/ParamXml.h"
#include "util/Utility.h"

#if !defined(PALVO_VERSION_MAJOR) || !defined(PALVO_VERSION_MINOR) || !defined(PALVO_VERSION_RELEASE) || \
    !defined(PALVO_VERSION_BUILD)
#error "PALVO_VERSION_*: the build names the program's version"
#endif

namespace {

namespace msg = hubrix::msg;
using renvolt::kChecking;
using renvolt::kStopped;

// Checks, download ends and the watch all go to the one-thread pool under this key, so they run
// one at a time.
constexpr unsigned kWorkerKey = 0;
// The download watch runs with every tick.
constexpr int kWatchPeriod = 1;
constexpr int kRepeatForEver = -1;
constexpr int kDefaultPort = 80;
constexpr int kMaxPort = 65535;
// A record holds one short line; more is no record.
constexpr std::size_t kMaxRecordBytes = 256;
// How long the end of the module waits for cancelled downloads to let go
// of it; a connection closes in milliseconds.
constexpr auto kReleaseWait = std::chrono::seconds(10);

// In registration order, both on pool 0.
const std::vector<Fundara::HandlerEntry>& Handlers() {
  using hubrix::MakeHandler;
  constexpr int kCore = hubrix::pool::kCore;
  static const std::vector<Fundara::HandlerEntry> handlers = {
      {msg::kUpdateStartCheck, MakeHandler<&CRenvolt::StartUpdate>(), "CRenvolt::StartUpdate", kCore},
      {msg::kUpdateStopCheck, MakeHandler<&CRenvolt::Stop>(), "CRenvolt::Stop", kCore},
  };
  return handlers;
}

// A port: empty gives fallback (0: none), otherwise a decimal number of 1
// to 65535.
std::optional<int> PortOf(const std::string& text, int fallback) {
  if (text.empty()) return fallback > 0 ? std::optional<int>(fallback) : std::nullopt;
  int port = 0;
  // from_chars takes no leading blank or plus sign and stops at the first character that is no
  // digit, so the end must be the end of the text: "80a" parses as 80 but is refused here, and
  // "-5" parses but falls below 1.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (error != std::errc() || end != text.data() + text.size() || port < 1 || port > kMaxPort)
    return std::nullopt;
  return port;
}

// A host as the URL carries it: a name or an IPv4 address, nothing that
// would end the authority part or add a user or port to it.
bool IsHostText(const std::string& host) {
  if (host.empty()) return false;
  for (const char c : host) {
    // Compared as unsigned: where char is signed, a byte from 0x80 up would otherwise be negative
    // and count as a control character.
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= ' ' || byte == 0x7F || c == '/' || c == '\\' || c == '?' || c == '#' || c == '@' || c == ':')
      return false;
  }
  return true;
}

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The whole file when it is a regular file of at most maxBytes.
std::optional<std::string> ReadSmallFile(const std::string& path, std::uint64_t maxBytes) {
  const std::int64_t size = GetFileSize64(path);
  if (!IsRegularFile(path) || size < 0 || static_cast<std::uint64_t>(size) > maxBytes) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Checked again after reading, because the file may have grown since its size was taken.
  if (text.size() > maxBytes) return std::nullopt;
  return text;
}

// Whether the record beside a setup file names that version.
bool RecordHolds(const std::string& recordPath, const renvolt::Version& version) {
  const std::optional<std::string> text = ReadSmallFile(recordPath, kMaxRecordBytes);
  if (!text) return false;
  std::string_view line(*text);
  line = line.substr(0, line.find('\n'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const std::optional<renvolt::Version> recorded = renvolt::ParseVersionText(line);
  return recorded && *recorded == version;
}

// Writes the record through a temporary file renamed into place, so that a
// reader never sees half a record.
bool WriteRecord(const std::string& recordPath, const std::string& tempPath, const std::string& text) {
  std::FILE* file = std::fopen(tempPath.c_str(), "wb");
  if (file == nullptr) return false;
  // The data is flushed and synced before the rename, so that after a crash the record's name does
  // not stand for a file whose content never reached the disk.
  bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0 &&
            ::fsync(::fileno(file)) == 0;
  // fclose stands first in the condition so that the file is closed even when writing failed.
  ok = std::fclose(file) == 0 && ok;
  ok = ok && std::rename(tempPath.c_str(), recordPath.c_str()) == 0;
  if (!ok) DeleteFileUtf8(tempPath);
  return ok;
}

}  // namespace

// The four macros fill Version::parts in the order in which versions are announced and recorded:
// major, minor, release, build.
renvolt::Version renvolt::RunningVersion() {
  return Version{{PALVO_VERSION_MAJOR, PALVO_VERSION_MINOR, PALVO_VERSION_RELEASE, PALVO_VERSION_BUILD}};
}

// With one tick a second, limits counted in ticks are seconds, which is how Watch logs them.
CRenvolt::CRenvolt()
    : CRenvolt(std::make_shared<Fundara::SleepTicks>(std::chrono::seconds(1)), renvolt::RunningVersion()) {}

CRenvolt::CRenvolt(std::shared_ptr<Fundara::TickSource> ticks, renvolt::Version running)
    : m_running(running),
      m_worker(std::make_unique<Fundara::ThreadPool>(1, "Renvolt")),
      m_timer(std::make_unique<Fundara::Timer>(std::move(ticks))) {
  // The watch entry lasts as long as the timer and is added once, when the worker it posts to
  // exists. While nothing downloads, Watch returns at once.
  m_timer->AddEntry(kWatchPeriod, m_worker.get(), kWorkerKey,
                    Fundara::callback::MakeFunctor(this, &CRenvolt::Watch), kRepeatForEver);
}

CRenvolt::~CRenvolt() {
  // After OnUninitialize the timer is gone and there is nothing left to stop. This branch serves
  // an object destroyed without it, and keeps Stop from using a null m_timer.
  if (m_timer) {
    Stop();
    WaitDownloadersGone();
  }
  m_timer.reset();
  m_worker.reset();
}

bool CRenvolt::RegisterMessages() {
  CGlobalController::Initialize(m_core);
  m_handlers.Register(m_core, this, Handlers());
  return true;
}

void CRenvolt::OnUninitialize() {
  // The handlers go first, so that no new start follows the Stop below. Each downloader holds a
  // plain pointer to this object and its reports post to m_worker, so the wait has to come before
  // the worker is destroyed.
  m_handlers.Unregister();
  CGlobalController::Uninitialize();
  Stop();
  WaitDownloadersGone();
  m_timer.reset();
  m_worker.reset();
}

// Call it without m_mutex: a report under way on an I/O thread needs that mutex before its
// downloader can let go. After kReleaseWait the shut-down goes on even if some downloads remain.
void CRenvolt::WaitDownloadersGone() {
  std::unique_lock<std::mutex> lock(m_alive->mutex);
  if (!m_alive->gone.wait_for(lock, kReleaseWait, [&] { return m_alive->count == 0; }))
    PALVO_LOG_ERROR("CRenvolt: %d downloads still hold the module at its end", m_alive->count);
}

// ---- Start and stop ----

std::string CRenvolt::Config(const char* path) { return palvo::util::ReadConfig(m_core, path, nullptr); }

// Builds the address in front of the file names: ip "host" with an empty port and an empty addr
// gives host:80/ after the scheme. File names are appended as they are, so a longer http/addr has
// to bring its own closing slash, as in "/up/". The out parameters count only when the result is
// true; a refused proxy returns false with baseUrl already set.
bool CRenvolt::ReadServer(std::string& baseUrl, CHttpLink::Proxy& proxy) {
  const std::string ip = Config("http/ip");
  const std::string portText = Config("http/port");
  std::string addr = Config("http/addr");
  const std::optional<int> port = PortOf(portText, kDefaultPort);
  if (addr.empty()) addr = "/";
  if (!IsHostText(ip) || !port || addr.front() != '/') {
    PALVO_LOG_ERROR("CRenvolt: no update server in http/ip \"%s\", http/port \"%s\", http/addr \"%s\"",
                    ip.c_str(), portText.c_str(), addr.c_str());
    return false;
  }
  baseUrl = "http://" + ip + ":" + std::to_string(*port) + addr;
  proxy = CHttpLink::Proxy{};
  // Type 0 means a direct connection. With any other value an unusable proxy address fails the
  // start instead of falling back to a direct connection.
  if (StringToInt(Config("Proxy/type")) == 0) return true;
  const std::string proxyIp = Config("Proxy/http/ip");
  const std::string proxyPortText = Config("Proxy/http/port");
  // A proxy port has no default: the fallback 0 makes an empty text fail.
  const std::optional<int> proxyPort = PortOf(proxyPortText, 0);
  if (!IsHostText(proxyIp) || !proxyPort) {
    PALVO_LOG_ERROR("CRenvolt: the HTTP proxy is on without an address: Proxy/http/ip \"%s\", port \"%s\"",
                    proxyIp.c_str(), proxyPortText.c_str());
    return false;
  }
  // The password is kept for the CONNECT request alone; no line names it.
  proxy = CHttpLink::Proxy{proxyIp, *proxyPort, Config("Proxy/http/username"), Config("Proxy/http/pwd")};
  PALVO_LOG_DETAIL("CRenvolt: through the HTTP proxy %s:%d as \"%s\"", proxyIp.c_str(), *proxyPort,
                   proxy.user.c_str());
  return true;
}

// The state moves to kChecking before the configuration is read, so that a second start meanwhile
// is ignored. The reading itself runs without m_mutex, and the run number taken here tells
// afterwards whether this start is still the current one.
int CRenvolt::StartUpdate() {
  std::uint64_t run = 0;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_state == kChecking) {
      PALVO_LOG_DETAIL("CRenvolt::StartUpdate: checking already");
      return 0;
    }
    if (!SetState(kChecking)) return 0;
    run = ++m_run;
  }
  std::string baseUrl;
  CHttpLink::Proxy proxy;
  const bool ok = ReadServer(baseUrl, proxy);
  std::lock_guard<std::mutex> lock(m_mutex);
  // A Stop came meanwhile.
  if (run != m_run || m_state != kChecking || !ok) return 0;
  m_baseUrl = std::move(baseUrl);
  m_proxy = std::move(proxy);
  m_worker->Post(Fundara::callback::MakeFunctor(this, &CRenvolt::RunCheck, run), kWorkerKey, true);
  return 0;
}

// Ends everything in one hold of m_mutex: the download, its files, the queue and the pending
// re-check. A RunCheck already posted finds the state or the run number changed and returns.
int CRenvolt::Stop() {
  int entry = 0;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_state == kStopped) return 0;
    SetState(kStopped);
    // Read before DropBatchLocked sets the phase to kNone; otherwise a check cut short here would
    // not be counted as ended.
    const bool checking = m_phase != Phase::kNone;
    if (m_current.download) m_current.download->cancel();
    // With serial 0 and no download, later reports fail IsCurrent, and a DownloadEnded already
    // posted returns at its first test.
    m_current = Running{};
    DropBatchLocked();
    entry = std::exchange(m_recheckEntry, 0);
    if (checking) ++m_checksEnded;
    m_changed.notify_all();
  }
  // Without m_mutex: a re-check under way on the worker takes it.
  if (entry != 0) m_timer->RemoveEntry(entry);
  return 0;
}

bool CRenvolt::SetState(int to) {
  const bool moved = renvolt::kRunMoves.Move(m_state, to, "Renvolt");
  // Wakes WaitUntil, which tests its condition again, so a wake-up after a refused move does no
  // harm.
  m_changed.notify_all();
  return moved;
}

// ---- The check, on the worker ----

void CRenvolt::RunCheck(std::uint64_t run) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (run != m_run || m_state != kChecking) return;
  // The entry that posted this, if any, fired its last time.
  m_recheckEntry = 0;
  PALVO_LOG_DETAIL("CRenvolt::Start");
  m_folder = m_core->GetWorkDir() + renvolt::kUpdateFolder;
  if (!CreateDirectories(m_folder)) {
    PALVO_LOG_ERROR("CRenvolt: the update folder %s cannot be made: %s", m_folder.c_str(),
                    std::strerror(errno));
    EndCheckLocked();
    return;
  }
  m_queue.clear();
  m_queue.push_back(Record{m_baseUrl + renvolt::kVersionFileName, renvolt::kVersionFileName, m_folder,
                           renvolt::kMaxVersionFileBytes});
  m_phase = Phase::kVersion;
  StartNextLocked();
}

// Takes one record off the queue and makes it m_current. Files are fetched one after another;
// DownloadEnded calls this again for the next.
void CRenvolt::StartNextLocked() {
  Record record = std::move(m_queue.front());
  m_queue.pop_front();
  std::shared_ptr<CHttpDownFile> download = MakeDownloader();
  if (!m_proxy.ip.empty()) download->SetProxy(m_proxy);
  download->SetMaxBytes(record.maxBytes);
  const std::uint64_t serial = ++m_serial;
  const std::string path = record.folder + record.name;
  // Serial 7 for Version.xml gives the file id "7:Version.xml". m_current is complete before the
  // request goes out, and a report from an I/O thread waits for m_mutex until this method's caller
  // releases it.
  m_current = Running{serial, download, std::to_string(serial) + ":" + record.name, record};
  // Noted before the request, so that a failed start also removes whatever was written under this
  // path. Files still waiting in the queue are not in the list, and a failed batch leaves them
  // alone.
  m_batchPaths.push_back(path);
  // The downloader reports nothing from inside this call.
  if (!download->HttpDownLoadFile(record.url, m_current.fileId, path, 0)) {
    PALVO_LOG_ERROR("CRenvolt: %s cannot be requested", record.url.c_str());
    m_current = Running{};
    EndBatchLocked(false);
  }
}

// Counts the downloader before it exists and uncounts it after its destructor has finished, so a
// count of 0 means that none is left to call this object.
std::shared_ptr<CHttpDownFile> CRenvolt::MakeDownloader() {
  {
    std::lock_guard<std::mutex> lock(m_alive->mutex);
    ++m_alive->count;
  }
  return std::shared_ptr<CHttpDownFile>(new CHttpDownFile(this, nullptr),
                                        [alive = m_alive](CHttpDownFile* d) {
                                          delete d;
                                          std::lock_guard<std::mutex> lock(alive->mutex);
                                          --alive->count;
                                          alive->gone.notify_all();
                                        });
}

// The worker's half of a download's end. The serial must still be the one in m_current, which
// ReportEnd leaves in place when it drops the download.
void CRenvolt::DownloadEnded(std::uint64_t serial, int result) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Stop or the watch ended it first.
  if (serial == 0 || serial != m_current.serial) return;
  m_current = Running{};
  if (result != kFinished) {
    if (result != kLost) {
      PALVO_LOG_DETAIL("Get Update Info failed!");
      PostEvent(msg::kOnUpdateDownloadEnd, ParamXml().AddInt(result).ToString());
    }
    EndBatchLocked(false);
    return;
  }
  // The success event waits for the last file: a setup batch with notes reports 0 once, after both
  // files are complete.
  if (!m_queue.empty()) {
    StartNextLocked();
    return;
  }
  EndBatchLocked(true);
}

// Once per tick, asks the downloader whether data came since the last tick and counts the ticks
// without any. The limit is the short one until the server has answered, then the longer one.
void CRenvolt::Watch() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_current.download) return;
  if (m_current.download->TakeProgress()) {
    m_current.answered = true;
    m_current.idleTicks = 0;
    return;
  }
  const int limit = m_current.answered ? renvolt::kNoProgressLimitTicks : renvolt::kConnectLimitTicks;
  // With a limit of 15, idle ticks 1 to 14 return here and the 15th cancels the download.
  if (++m_current.idleTicks < limit) return;
  PALVO_LOG_ERROR("CRenvolt: %s %s for %d s; the check ends", m_current.record.url.c_str(),
                  m_current.answered ? "made no progress" : "brought no answer", limit);
  m_current.download->cancel();
  m_current = Running{};
  EndBatchLocked(false);
}

// Closes a batch on either outcome. Failure removes its files and ends the check; success goes on
// with Version.xml's content or with the installation, depending on the phase.
void CRenvolt::EndBatchLocked(bool ok) {
  m_queue.clear();
  if (!ok) {
    DropBatchLocked();
    EndCheckLocked();
    return;
  }
  // These files are complete. Cleared here, they are out of reach of a later DropBatchLocked, so a
  // failed setup batch does not remove Version.xml.
  m_batchPaths.clear();
  PostEvent(msg::kOnUpdateDownloadEnd, ParamXml().AddInt(0).ToString());
  if (m_phase == Phase::kVersion) {
    ContinueAfterVersionLocked();
    return;
  }
  InstallSetupLocked();
  EndCheckLocked();
}

void CRenvolt::DropBatchLocked() {
  m_queue.clear();
  for (const std::string& path : m_batchPaths) DeleteFileUtf8(path);
  m_batchPaths.clear();
  m_phase = Phase::kNone;
}

// Decides from the downloaded Version.xml whether a second batch is needed. Each way out that
// starts no download goes through EndCheckLocked, so the re-check is still scheduled.
void CRenvolt::ContinueAfterVersionLocked() {
  const std::string versionPath = m_folder + renvolt::kVersionFileName;
  const std::optional<std::string> text = ReadSmallFile(versionPath, renvolt::kMaxVersionFileBytes);
  if (!text) {
    PALVO_LOG_ERROR("CRenvolt: %s cannot be read", versionPath.c_str());
    EndCheckLocked();
    return;
  }
  const renvolt::AnnounceReading reading = renvolt::ReadAnnouncement(*text);
  switch (reading.result) {
    case renvolt::AnnounceResult::kAnnounced:
      break;
    case renvolt::AnnounceResult::kUnreadable:
      PALVO_LOG_ERROR("CRenvolt: %s is no XML", versionPath.c_str());
      EndCheckLocked();
      return;
    case renvolt::AnnounceResult::kNoVersion:
      PALVO_LOG_DETAIL("CRenvolt: %s announces no version", versionPath.c_str());
      EndCheckLocked();
      return;
    case renvolt::AnnounceResult::kNoSetup:
      PALVO_LOG_DETAIL("CRenvolt: %s names no setup file", versionPath.c_str());
      EndCheckLocked();
      return;
    case renvolt::AnnounceResult::kRefusedName:
      PALVO_LOG_ERROR(
          "CRenvolt: %s names a setup or notes file the update folder refuses; nothing is downloaded",
          versionPath.c_str());
      EndCheckLocked();
      return;
  }
  const renvolt::Announcement& announced = reading.announcement;
  if (!renvolt::IsNewVersion(announced.version, m_running)) {
    PALVO_LOG_DETAIL("CRenvolt: the server announces the running version %s", m_running.Text().c_str());
    EndCheckLocked();
    return;
  }
  // Kept beyond this call: IsSetupDownload, InstallSetupLocked and PostFoundLocked take the names
  // and the version from here after reading is gone.
  m_announced = announced;
  const std::string setupPath = m_folder + announced.setup;
  // Both are needed: a setup file without a matching record may be an older version, and is
  // downloaded again. While both are in place, every check posts the found event anew.
  if (IsRegularFile(setupPath) && RecordHolds(setupPath + renvolt::kRecordSuffix, announced.version)) {
    PALVO_LOG_DETAIL("CRenvolt: %s of %s is there already", setupPath.c_str(),
                     announced.version.Text().c_str());
    PostFoundLocked();
    EndCheckLocked();
    return;
  }
  PALVO_LOG_DETAIL("CRenvolt: version %s announced, %s downloads", announced.version.Text().c_str(),
                   announced.setup.c_str());
  for (renvolt::PlannedFile& file : renvolt::PlanDownloads(announced, m_baseUrl))
    m_queue.push_back(
        Record{std::move(file.url), std::move(file.name), m_folder, CHttpDownFile::kDefaultMaxBytes});
  // Set before the download starts, because IsSetupDownload and EndBatchLocked tell the two
  // batches apart by the phase.
  m_phase = Phase::kSetup;
  StartNextLocked();
}

// Turns a complete "a.run.bk" into "a.run" with "a.run.version" beside it. The order is old record
// away, file renamed, new record written: an interruption in between leaves a setup file without a
// record, which the next check downloads again.
void CRenvolt::InstallSetupLocked() {
  const std::string setupPath = m_folder + m_announced.setup;
  const std::string partialPath = setupPath + renvolt::kPartialSuffix;
  const std::string recordPath = setupPath + renvolt::kRecordSuffix;
  // The old record never vouches for the new file, nor for an old one that
  // a failed rename left.
  if (std::remove(recordPath.c_str()) != 0 && errno != ENOENT) PALVO_LOG_ERROR("remove fail %d", errno);
  // One step: the setup name holds the old file or the new one, never part of either.
  if (std::rename(partialPath.c_str(), setupPath.c_str()) != 0) {
    PALVO_LOG_ERROR("rename error %d", errno);
    DeleteFileUtf8(partialPath);
    return;
  }
  // A failed record does not hold back the event, since the setup file is complete. The next check
  // finds no matching record and downloads the file again.
  if (!WriteRecord(recordPath, setupPath + renvolt::kRecordTempSuffix, m_announced.version.Text() + "\n"))
    PALVO_LOG_ERROR("CRenvolt: the version record %s was not written: %s", recordPath.c_str(),
                    std::strerror(errno));
  PostFoundLocked();
}

void CRenvolt::PostFoundLocked() {
  const std::string setupPath = m_folder + m_announced.setup;
  const std::string readmePath = m_announced.readme.empty() ? std::string() : m_folder + m_announced.readme;
  ParamXml params;
  // The notes path is passed on only if the file exists now; when the setup file was there
  // already, no download in this check has made sure of it.
  params.AddString(setupPath).AddString(!readmePath.empty() && IsRegularFile(readmePath) ? readmePath : "");
  PostEvent(msg::kOnUpdateNewVersionFound, params.ToString());
}

// The common end of a check that Stop did not cut short. It clears the batch state and arms a
// single re-check bound to the present run number.
void CRenvolt::EndCheckLocked() {
  m_phase = Phase::kNone;
  m_batchPaths.clear();
  m_queue.clear();
  if (m_state == kChecking && m_recheckEntry == 0) {
    const int entry = m_timer->AddEntry(renvolt::kRecheckTicks, m_worker.get(), kWorkerKey,
                                        Fundara::callback::MakeFunctor(this, &CRenvolt::RunCheck, m_run), 1);
    // Zero stands for no pending entry, so an entry that could not be added leaves nothing for
    // Stop to remove.
    m_recheckEntry = entry > 0 ? entry : 0;
  }
  ++m_checksEnded;
  m_changed.notify_all();
}

void CRenvolt::PostEvent(int id, const std::string& params) { m_core->Post(id, params, false, 0); }

// ---- The downloader's reports ----

bool CRenvolt::IsCurrent(const std::string& fileId) const {
  return m_current.download != nullptr && fileId == m_current.fileId;
}

// The phase alone would also match the notes file of the same batch, and the name alone could
// match names kept from an earlier check. For setup "a.run" the record's name is "a.run.bk".
bool CRenvolt::IsSetupDownload() const {
  return m_phase == Phase::kSetup && m_current.record.name == m_announced.setup + renvolt::kPartialSuffix;
}

void CRenvolt::FileTransBegin(const std::string&, const std::string& fileId, std::int64_t size, int) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!IsCurrent(fileId)) return;
  // Moves the watch from the connect limit to the longer progress limit; idle ticks counted so far
  // carry over until data arrives.
  m_current.answered = true;
  if (IsSetupDownload()) PostEvent(msg::kOnUpdateDownloadBegin, ParamXml().AddLongLong(size).ToString());
}

// Only passes the amount on to the GUI. The watch does not depend on this report; it asks the
// downloader through TakeProgress.
void CRenvolt::FileTransProgress(const std::string&, const std::string& fileId, std::int64_t done, int) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!IsCurrent(fileId)) return;
  if (IsSetupDownload()) PostEvent(msg::kOnUpdateDownloadProgress, ParamXml().AddLongLong(done).ToString());
}

// Reports arrive on the network library's threads, so the end is only noted here, and files are
// renamed or the next download started on the worker. Once download is empty, IsCurrent refuses
// further reports of this file, so its end is posted once.
void CRenvolt::ReportEnd(const std::string& fileId, int result) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!IsCurrent(fileId)) return;
  // The watch leaves it alone from now on; the worker ends it.
  m_current.download.reset();
  m_worker->Post(Fundara::callback::MakeFunctor(this, &CRenvolt::DownloadEnded, m_current.serial, result),
                 kWorkerKey, true);
}

void CRenvolt::FileTransFinished(const std::string&, const std::string& fileId, const std::string&,
                                 std::int64_t, int, const std::string&, int, void*) {
  ReportEnd(fileId, kFinished);
}

void CRenvolt::FileTransError(const std::string& fileId, const std::string&, int code, int, bool) {
  PALVO_LOG_DETAIL("CRenvolt::FileTransError ---%s,errocode=%d", fileId.c_str(), code);
  ReportEnd(fileId, code);
}

void CRenvolt::FileTransDisConnected(const std::string& fileId, const std::string&) {
  PALVO_LOG_ERROR("CRenvolt: the connection of %s ended before the file did", fileId.c_str());
  ReportEnd(fileId, kLost);
}

// ---- Tests ----

int CRenvolt::GetRunState() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_state;
}

std::uint64_t CRenvolt::ChecksEnded() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_checksEnded;
}

// pred runs with m_mutex held, so it must judge by its arguments: calling GetRunState or
// ChecksEnded from it would lock the same mutex twice.
bool CRenvolt::WaitUntil(const std::function<bool(int, std::uint64_t)>& pred,
                         std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_changed.wait_for(lock, limit, [&] { return pred(m_state, m_checksEnded); });
}

// Posts a marker behind the work already queued and waits for it. It must not be called on the
// worker, whose only thread would then wait for itself.
void CRenvolt::WaitIdle() {
  std::promise<void> done;
  struct Signal {
    static void Run(std::promise<void>* p) { p->set_value(); }
  };
  m_worker->Post(Fundara::callback::MakeFunctor(&Signal::Run, &done), kWorkerKey, true);
  done.get_future().wait();
}
