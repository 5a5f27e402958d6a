/*
 * Carries out file transfers requested over the message bus and posts their begin, progress, end
 * and failure back to it. Two kinds exist: transfers over a channel, found through a media id, and
 * HTTP transfers, which report with an empty media id. Handlers turn a file id into its channel
 * through m_fileMedia and m_transMap, or into a download through m_downloads; each group of state
 * has its own mutex. Channels and HTTP objects report into the FileTrans methods, which clean up
 * and post the result. Registration must come after all set-up, and teardown starts by
 * unregistering.
 */
#include "FileController.h"

#include <string.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <vector>

#include "FerrixTask.h"
#include "FileBlocks.h"
#include "FileTrans.h"
#include "HttpUploadFileWrapper.h"
#include "ModuleEntry.h"
#include "hubrix/BusHandler.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "palvo/Log.h"
#include "util/MediaRules.h"
#include "util/ParamXml.h"
#include "util/Utility.h"

PALVO_MODULE_ENTRY(CFileController)

namespace {

namespace msg = hubrix::msg;
using ferrix::kTransNone;
using ferrix::kTransRecv;
using ferrix::kTransSend;

// Post filter of the file module's timers, heartbeats and addresses.
constexpr int kFileMediaType = 3;
// Opening channels and Tick run on this worker, uploads on the other one, so work in an upload's
// Start does not occupy the worker that serves the channels. Both indexes must stay below
// kWorkers.
constexpr unsigned kChannelWorker = 0;
constexpr unsigned kUploadWorker = 1;
constexpr int kWorkers = 2;
// The progress of one file is reported at most this often, but for its
// first report and the one that reaches the size its begin announced.
constexpr auto kProgressInterval = std::chrono::seconds(1);
// A download writes to its save path plus this suffix, and FileTransFinished renames it once
// complete: "a.zip" is written as "a.zip.bk". A file without the suffix is therefore a whole one.
constexpr char kPartialSuffix[] = ".bk";

// In the order they are registered. The NAT answer runs on the NAT pool,
// every other handler on pool 0.
const std::vector<Fundara::HandlerEntry>& FerrixHandlers() {
  using hubrix::MakeHandler;
  constexpr int core = hubrix::pool::kCore;
  constexpr int nat = hubrix::pool::kNat;
  using C = CFileController;
  // Built on the first call and kept for the life of the process, so the returned reference stays
  // valid however long the registration lasts.
  static const std::vector<Fundara::HandlerEntry> handlers = {
      {msg::kCreateFileChannel, MakeHandler<&C::CreateFileChannel>(core),
       "CFileController::CreateFileChannel", core},
      {msg::kCloseFileChannel, MakeHandler<&C::CloseFileChannel>(core), "CFileController::CloseFileChannel",
       core},
      {msg::kSendFile, MakeHandler<&C::SendFile>(core), "CFileController::SendFile", core},
      {msg::kAcceptFile, MakeHandler<&C::AcceptFile>(core), "CFileController::AcceptFile", core},
      {msg::kFileTransDownloadFile, MakeHandler<&C::HttpDownLoadFile>(core),
       "CFileController::HttpDownLoadFile", core},
      {msg::kHttpUploadFile, MakeHandler<&C::HttpUploadFile>(core), "CFileController::HttpUploadFile", core},
      {msg::kFileTransCloseSendFile, MakeHandler<&C::CancelSendFile>(core), "CFileController::CancelSendFile",
       core},
      {msg::kFileTransCloseRecvFile, MakeHandler<&C::CancelRecvFile>(core), "CFileController::CancelRecvFile",
       core},
      {msg::kFileTransResumeUploadFile, MakeHandler<&C::ResumeSendFile>(core),
       "CFileController::ResumeSendFile", core},
      {msg::kFileTransPauseUploadFile, MakeHandler<&C::PauseSendFile>(core), "CFileController::PauseSendFile",
       core},
      {msg::kFileTransResumeDownloadFile, MakeHandler<&C::ResumeHttpRecvFile>(core),
       "CFileController::ResumeHttpRecvFile", core},
      {msg::kFileTransPauseDownloadFile, MakeHandler<&C::PauseHttpRecvFile>(core),
       "CFileController::PauseHttpRecvFile", core},
      {msg::kFileGetAddress, MakeHandler<&C::GetAddress>(core), "CFileController::GetAddress", core},
      {msg::kNatAddrResult,
       MakeHandler<&C::OnGetAddress>(nat),
       "CFileController::OnGetAddress",
       nat,
       {kFileMediaType}},
      {msg::kUseProxy, MakeHandler<&C::UseProxy>(core), "CMediaController::UseProxy", core},
      {msg::kHeartBeatSend,
       MakeHandler<&C::SendHeartBeat>(core),
       "CFileController::SendHeartBeat",
       core,
       {kFileMediaType}},
      {msg::kHeartBeatOverTime,
       MakeHandler<&C::OnHeartBeatOverTime>(core),
       "CFileController::OnHeartBeatOverTime",
       core,
       {kFileMediaType}},
      {msg::kTimerOverTime,
       MakeHandler<&C::NotifyOvertime>(),
       "CFileController::NotifyOvertime",
       core,
       {kFileMediaType}},
  };
  return handlers;
}

// Bus arguments may be null, and building a std::string from a null pointer is undefined, so
// handlers pass their text through here. Null and empty text become the same.
std::string Text(const char* text) { return text ? text : ""; }

}  // namespace

CFileController::CFileController() = default;

// Covers an object destroyed without OnUninitialize. After a normal teardown the flag in Shutdown
// makes this call do nothing.
CFileController::~CFileController() { Shutdown(); }

bool CFileController::RegisterMessages() {
  // Everything the handlers use is ready before the first one can run.
  m_pool = std::make_unique<Fundara::ThreadPool>(kWorkers, "Ferrix");
  m_timer = m_ticks ? std::make_unique<Fundara::Timer>(m_ticks) : std::make_unique<Fundara::Timer>(1);
  // The entry is given raw pointers to this object and to the pool. The pool must therefore exist
  // before this call and outlive the timer, which is the order Shutdown keeps.
  m_timer->AddEntry(1, m_pool.get(), kChannelWorker,
                    Fundara::callback::MakeFunctor(this, &CFileController::Tick), -1);
  ReadFileKey();
  ReadLinkPatience();
  ReadDownloadMaximum();
  // A failed start is logged but does not stop registration, since transfers without encryption do
  // not need a cipher.
  if (!fileblocks::StartLibrary()) PALVO_LOG_ERROR("CFileController: the cipher library did not start");
  CGlobalController::Initialize(m_core);
  m_handlers.Register(m_core, this, FerrixHandlers());
  return true;
}

// Without a core nothing was registered, so there is nothing to undo. Otherwise the handlers go
// first, so that no bus message starts new work while Shutdown takes the old work apart.
void CFileController::OnUninitialize() {
  if (m_core == nullptr) return;
  m_handlers.Unregister();
  CGlobalController::Uninitialize();
  Shutdown();
}

// Stops everything in dependency order: first the timer that drives the channels, then channels,
// listener, downloads and uploads, then the network links, and last the pool. The exchange lets
// just the first caller through, and the flag set by it already turns away new downloads, uploads
// and listeners.
void CFileController::Shutdown() {
  if (m_bShutDown.exchange(true)) return;
  m_timer.reset();
  std::vector<std::shared_ptr<CFileTrans>> channels;
  {
    // The channels are copied out under the lock and closed after it is released, so a report made
    // while closing can take m_transMutex without a deadlock.
    std::lock_guard<std::mutex> lock(m_transMutex);
    for (auto& [id, channel] : m_transMap) channels.push_back(channel);
    m_transMap.clear();
    m_fileMedia.clear();
  }
  for (auto& channel : channels) channel->CloseTransChannel();
  channels.clear();
  {
    std::lock_guard<std::mutex> lock(m_listenMutex);
    m_net.StopListen();
    m_bListening = false;
  }
  {
    std::lock_guard<std::mutex> lock(m_downMutex);
    // Downloads are cancelled but their partial files are not deleted here, unlike in
    // CancelDownloadLocked.
    for (auto& [id, entry] : m_downloads)
      if (entry.downloader) entry.downloader->cancel();
    m_downloads.clear();
  }
  {
    std::lock_guard<std::mutex> lock(m_uploadMutex);
    // The list holds weak pointers, because the posted task owns the upload. One that has already
    // ended fails to lock and is skipped.
    for (auto& upload : m_uploads)
      if (auto alive = upload.lock()) alive->Cancel();
    m_uploads.clear();
  }
  m_net.CloseAllP2PLinks();
  // Returns once every link has ended: no hook runs afterwards.
  m_net.CloseAllConnections();
  // The pool goes last because the timer entry and the channels were given its raw pointer.
  m_pool.reset();
}

// Reads key and iv as hex text from the properties and keeps them only if both parse to their
// exact sizes. Otherwise m_key keeps its former value; while that is empty, CreateCipher returns
// null and encrypted downloads fail with kErrCreateFailed. The temporary copies held here are
// overwritten before they are freed.
void CFileController::ReadFileKey() {
  auto query = [this](const char* attribute) {
    constexpr int kSize = 128;
    std::vector<char> buffer(kSize, '\0');
    ParamXml params;
    params.AddString("FileTrans/AES").AddCString(attribute).AddBytes(buffer.data(), kSize);
    // The answer is written straight into the buffer whose address travels in the parameters, so
    // the buffer must stay in place until Invoke returns.
    m_core->Invoke(msg::kGetProperty, params.ToString());
    // Looks at no more than 127 of the 128 bytes, so an answer that fills the buffer without a
    // terminator still ends inside it.
    std::string value(buffer.data(), strnlen(buffer.data(), kSize - 1));
    explicit_bzero(buffer.data(), buffer.size());
    return value;
  };
  std::string keyText = query("key");
  std::string ivText = query("iv");
  auto key = fileblocks::ParseHexBytes(keyText, fileblocks::kKeySize);
  auto iv = fileblocks::ParseHexBytes(ivText, fileblocks::kIVSize);
  explicit_bzero(keyText.data(), keyText.size());
  explicit_bzero(ivText.data(), ivText.size());
  std::lock_guard<std::mutex> lock(m_keyMutex);
  if (key && iv) {
    m_key = std::move(*key);
    m_iv = std::move(*iv);
  } else {
    PALVO_LOG(3, "CFileController: no valid file key (FileTrans/AES key and iv); encrypted files will fail");
  }
  // Matters when just one of the two parsed: the unused half is wiped too.
  if (key) explicit_bzero(key->data(), key->size());
  if (iv) explicit_bzero(iv->data(), iv->size());
}

// Sets how long a link may take to connect and derives the grace for the peer's dial from it,
// rounded up to whole seconds. A value of 1500 gives a wait of 1500 ms and (1500 + 999) / 1000 = 2
// ticks, or kPeerDialGraceTicks if that is larger. An empty property keeps the present values
// without a log line.
void CFileController::ReadLinkPatience() {
  constexpr int kSize = 32;
  constexpr long kMaxWaitMs = 600000;
  char buffer[kSize] = {};
  ParamXml params;
  params.AddString("FileTrans/P2P").AddCString("connectwait").AddBytes(buffer, kSize);
  m_core->Invoke(msg::kGetProperty, params.ToString());
  const std::string text(buffer, strnlen(buffer, kSize - 1));
  if (text.empty()) return;
  long ms = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), ms);
  // The whole text must be the number. For "1500ms" from_chars yields 1500 but stops at the "m",
  // so end is not the end of the text and the value is refused. Zero, negative and overflowing
  // values are refused as well.
  if (ec != std::errc() || end != text.data() + text.size() || ms < 1 || ms > kMaxWaitMs) {
    PALVO_LOG(3, "CFileController: FileTrans/P2P connectwait \"%s\" is no wait of 1 to %ld ms; kept %lld ms",
              text.c_str(), kMaxWaitMs, static_cast<long long>(m_net.GetConnectWait().count()));
    return;
  }
  m_net.SetConnectWait(std::chrono::milliseconds(ms));
  // A side whose own dials failed waits for the peer's dial as long as that
  // dial may take (whole watchdog ticks of a second), never less than the
  // controller's own wait.
  m_net.SetPeerDialGrace(
      std::max(CP2PNetController::kPeerDialGraceTicks, static_cast<int>((ms + 999) / 1000)));
}

// Sets the size limit handed to downloaders created from now on. Since the target is unsigned,
// from_chars rejects "-1" instead of wrapping it to a huge limit; zero and values beyond 64 bits
// also leave the present limit in place.
void CFileController::ReadDownloadMaximum() {
  const std::string text = palvo::util::ReadConfig(m_core, "FileTrans/HttpDownload", "maxBytes");
  if (text.empty()) return;
  std::uint64_t bytes = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), bytes);
  if (ec != std::errc() || end != text.data() + text.size() || bytes == 0) {
    PALVO_LOG(3, "CFileController: FileTrans/HttpDownload maxBytes \"%s\" is no size in bytes; kept %llu",
              text.c_str(), static_cast<unsigned long long>(m_maxDownloadBytes));
    return;
  }
  m_maxDownloadBytes = bytes;
}

// Makes a separate cipher for each downloader, so no two downloads share cipher state. Null means
// that no key is loaded or that Prepare refused it; callers must then fail the transfer rather
// than go on without decryption.
std::unique_ptr<fileblocks::CFileCipher> CFileController::CreateCipher() {
  std::lock_guard<std::mutex> lock(m_keyMutex);
  if (m_key.empty()) return nullptr;
  auto cipher = std::make_unique<fileblocks::CFileCipher>();
  if (!cipher->Prepare(m_key.data(), m_key.size(), m_iv.data(), m_iv.size())) return nullptr;
  return cipher;
}

// A clock set in m_clock replaces the steady clock, which lets the progress limit be driven
// without real waiting.
std::chrono::steady_clock::time_point CFileController::Now() const {
  return m_clock ? m_clock() : std::chrono::steady_clock::now();
}

void CFileController::PostText(int id, const std::string& text) { m_core->Post(id, text, false, 0); }

void CFileController::PostFileId(int id, const std::string& fileId) {
  ParamXml params;
  params.AddString(fileId);
  PostText(id, params.ToString());
}

// Unlike PostText this calls through Invoke, and some callers hold m_downMutex while they do so. A
// receiver that answers on the same thread must therefore not call back into a method that takes
// that lock.
void CFileController::InvokeFileId(int id, const std::string& fileId) {
  ParamXml params;
  params.AddString(fileId);
  m_core->Invoke(id, params.ToString());
}

std::size_t CFileController::ChannelCount() {
  std::lock_guard<std::mutex> lock(m_transMutex);
  return m_transMap.size();
}

std::size_t CFileController::DownloadCount() {
  std::lock_guard<std::mutex> lock(m_downMutex);
  return m_downloads.size();
}

// ---- The transfer map ----

void CFileController::AddFileTransMapLocked(const std::string& mediaId,
                                            const std::shared_ptr<CFileTrans>& channel) {
  // The caller holds m_transMutex. Adding the same channel again changes nothing, while a
  // different one under the same media id replaces it and is registered with m_net in its place.
  auto it = m_transMap.find(mediaId);
  if (it != m_transMap.end() && it->second == channel) return;
  if (it != m_transMap.end() && it->second) {
    // The old object goes when its last holder lets go of it.
    PALVO_LOG_DETAIL("addFileTransMap already have trans for mediaid=%s, drop the old trans %p",
                     mediaId.c_str(), static_cast<void*>(it->second.get()));
  }
  m_transMap[mediaId] = channel;
  m_net.RegisterChannel(mediaId, channel);
}

// Drops the channel of a media id together with every file id that points to it. The caller holds
// m_transMutex. The channel is not closed here, and the object lives on while someone else holds a
// pointer to it. For an unknown media id nothing changes, not even the file ids recorded for it.
void CFileController::DelFileTransObjLocked(const std::string& mediaId) {
  auto it = m_transMap.find(mediaId);
  if (it == m_transMap.end()) return;
  std::erase_if(m_fileMedia, [&](const auto& entry) { return entry.second == mediaId; });
  m_transMap.erase(it);
}

// CreateFileChannel and SendFile may arrive in either order: whichever gets here first makes the
// channel and the other finds it. The caller holds m_transMutex, so two callers cannot both create
// one for the same media id.
std::shared_ptr<CFileTrans> CFileController::FindOrCreateLocked(const std::string& mediaId) {
  auto it = m_transMap.find(mediaId);
  if (it != m_transMap.end() && it->second) return it->second;
  auto channel = std::make_shared<CFileTrans>(this, &m_net, m_pool.get(), mediaId);
  const std::int64_t own = GetUserID();
  channel->SetOwnUserID(own);
  m_net.SetOwnUserID(own);
  // Overrides the channel's own setting only when a positive value was configured here.
  if (m_blockAnswerTicks > 0) channel->SetBlockAnswerTicks(m_blockAnswerTicks);
  AddFileTransMapLocked(mediaId, channel);
  return channel;
}

// Looks a file up in two steps, file id to media id to channel. mediaId is filled as soon as the
// first step succeeds, so a null result with a media id means that the file is known but has no
// channel yet. CancelRecvFile depends on this difference.
std::shared_ptr<CFileTrans> CFileController::ChannelOfFileLocked(const std::string& fileId,
                                                                 std::string* mediaId) {
  auto media = m_fileMedia.find(fileId);
  if (media == m_fileMedia.end()) return nullptr;
  if (mediaId) *mediaId = media->second;
  auto it = m_transMap.find(media->second);
  return it == m_transMap.end() ? nullptr : it->second;
}

// ---- Channels ----

int CFileController::CreateFileChannel(const char* mediaId, CONNECTIONINFO* info) {
  // Ownership of info passes to this method. Taking it before the checks frees it on the early
  // return too.
  std::unique_ptr<CONNECTIONINFO> owned(info);
  const std::string id = Text(mediaId);
  if (id.empty() || !owned || !m_pool) return 0;
  PALVO_LOG_DETAIL("CFileController::CreateFileChannel %s", id.c_str());
  // The task gets its own copy of the connection info, because the original is freed when this
  // method returns, possibly before the worker starts.
  m_pool->Post(new ferrix::FerrixTask([this, id, copy = *owned] { DealCreateChannel(id, copy); }),
               kChannelWorker, true);
  return 0;
}

// Runs on the channel worker. Open is called after the lock is released, so a slow open does not
// block the handlers of other channels, and the local pointer keeps the channel alive if it leaves
// the map meanwhile.
void CFileController::DealCreateChannel(const std::string& mediaId, const CONNECTIONINFO& info) {
  std::shared_ptr<CFileTrans> channel;
  {
    std::lock_guard<std::mutex> lock(m_transMutex);
    channel = FindOrCreateLocked(mediaId);
  }
  channel->Open(info);
}

int CFileController::CloseFileChannel(const char* mediaId) {
  const std::string id = Text(mediaId);
  std::lock_guard<std::mutex> lock(m_transMutex);
  auto it = m_transMap.find(id);
  // The channel is closed with m_transMutex held, here and in the cancel handlers.
  // CloseTransChannel must therefore not call, on this thread, a method that takes the lock, such
  // as FileTransDisConnected.
  if (it != m_transMap.end() && it->second) it->second->CloseTransChannel();
  DelFileTransObjLocked(id);
  return 0;
}

int CFileController::SendFile(const char* mediaId, const char* fileId, const char* path,
                              std::int32_t fileType, std::int64_t dstUserId, std::int32_t* encryptType,
                              void* cookie) {
  const std::string media = Text(mediaId);
  const std::string file = Text(fileId);
  if (media.empty() || file.empty() || !m_pool) return 0;
  PALVO_LOG_DETAIL("CFileController::SendFile %s %s", media.c_str(), file.c_str());
  std::shared_ptr<CFileTrans> channel;
  {
    std::lock_guard<std::mutex> lock(m_transMutex);
    // Recorded before the file is handed to the channel, so that a cancel or pause arriving right
    // afterwards already finds it.
    m_fileMedia[file] = media;
    channel = FindOrCreateLocked(media);
  }
  // Called outside the lock, as a report made from within may need m_transMutex. A null
  // encryptType counts as no encryption.
  channel->AddSendFile(GetUserID(), file, Text(path), fileType, dstUserId,
                       encryptType ? *encryptType : EENCRYPTTYPE_NULL, cookie);
  return 0;
}

// Starts nothing: it records the channel and the target path under the file id, and GetSavePath
// hands the path out later. Accepting the same file again overwrites both.
int CFileController::AcceptFile(const char* mediaId, const char* fileId, const char* savePath) {
  std::lock_guard<std::mutex> lock(m_transMutex);
  m_fileMedia[Text(fileId)] = Text(mediaId);
  m_savePaths[Text(fileId)] = Text(savePath);
  return 0;
}

// Returns a copy, or empty text for a file that was never accepted. It takes m_transMutex itself,
// so it must not be called with that lock held.
std::string CFileController::GetSavePath(const std::string& fileId) {
  std::lock_guard<std::mutex> lock(m_transMutex);
  auto it = m_savePaths.find(fileId);
  return it == m_savePaths.end() ? std::string() : it->second;
}

// Cancels the file and closes its whole channel, which also removes the other files recorded for
// that media id. A file without a channel returns early with no message, so the cancel that
// FileTransError posts does not produce a second notice for a file already gone.
int CFileController::CancelSendFile(const char* fileId) {
  const std::string file = Text(fileId);
  ForgetProgress(file);
  {
    std::lock_guard<std::mutex> lock(m_transMutex);
    std::string media;
    std::shared_ptr<CFileTrans> channel = ChannelOfFileLocked(file, &media);
    if (!channel) return 0;
    channel->CancelSendFile(file);
    channel->CloseTransChannel();
    DelFileTransObjLocked(media);
  }
  InvokeFileId(msg::kSendCancelNotifyMsg, file);
  PostFileId(msg::kOnFileTransCanceled, file);
  return 0;
}

// Serves both kinds of receive. A file id with a media id belongs to a channel; one without is
// taken for an HTTP download.
int CFileController::CancelRecvFile(const char* fileId) {
  const std::string file = Text(fileId);
  ForgetProgress(file);
  {
    std::lock_guard<std::mutex> lock(m_transMutex);
    std::string media;
    std::shared_ptr<CFileTrans> channel = ChannelOfFileLocked(file, &media);
    // CancelDownload takes m_downMutex while m_transMutex is still held. Code that needs both
    // locks must take them in this order, or two threads could block each other.
    if (media.empty()) return CancelDownload(file);
    if (channel) {
      channel->CancelRecvFile(file);
      channel->CloseTransChannel();
    }
    DelFileTransObjLocked(media);
    // Needed in addition to the call above, which leaves m_fileMedia alone when the media id has
    // no channel, as after an AcceptFile that no channel followed.
    m_fileMedia.erase(file);
    m_savePaths.erase(file);
  }
  InvokeFileId(msg::kSendCancelNotifyMsg, file);
  PostFileId(msg::kOnFileTransCanceled, file);
  return 0;
}

// Pausing is ResumeSendFile with false on the channel, followed by a heartbeat for the file. While
// paused, SendHeartBeat keeps signalling over the channel, and OnHeartBeatOverTime ends the
// transfer if the heartbeat is lost.
int CFileController::PauseSendFile(const char* fileId) {
  const std::string file = Text(fileId);
  {
    std::lock_guard<std::mutex> lock(m_transMutex);
    if (std::shared_ptr<CFileTrans> channel = ChannelOfFileLocked(file)) channel->ResumeSendFile(file, false);
  }
  ParamXml params;
  params.AddInt(kFileMediaType).AddInt(kHeartBeatPeriod).AddInt(kHeartBeatMisses).AddString(file);
  PostText(msg::kHeartBeatStart, params.ToString());
  return 0;
}

int CFileController::ResumeSendFile(const char* fileId) {
  const std::string file = Text(fileId);
  std::shared_ptr<CFileTrans> channel;
  {
    std::lock_guard<std::mutex> lock(m_transMutex);
    channel = ChannelOfFileLocked(file);
  }
  if (!channel) return 0;
  // The timer is stopped with the lock released, so whatever answers the Invoke may take
  // m_transMutex. The local pointer keeps the channel valid until the lock is taken again.
  InvokeFileId(msg::kTimerStop, file);
  std::lock_guard<std::mutex> lock(m_transMutex);
  channel->ResumeSendFile(file, true);
  return 0;
}

int CFileController::SendHeartBeat(const char* fileId) {
  const std::string file = Text(fileId);
  std::lock_guard<std::mutex> lock(m_transMutex);
  if (std::shared_ptr<CFileTrans> channel = ChannelOfFileLocked(file)) channel->SendHeartBeat(file);
  return 0;
}

int CFileController::OnHeartBeatOverTime(const char* fileId) {
  const std::string file = Text(fileId);
  PALVO_LOG_DETAIL("CFileController::OnHeartBeatOverTime --%s", file.c_str());
  // The file id also stands in for the media id. Any non-empty value makes FileTransError skip its
  // download branch and post the cancel for the sending side, which then closes the channel
  // through the file id.
  FileTransError(file, file, ferrix::kErrLost, kTransSend, false);
  return 0;
}

void CFileController::OnFileHeartBeat(const std::string& fileId) {
  InvokeFileId(msg::kHeartBeatRecv, fileId);
}

// ---- HTTP downloads and uploads ----

CHttpLink::Proxy CFileController::HttpProxy() {
  // Hands out a copy, so a later UseProxy affects only downloads and uploads created or resumed
  // after it.
  std::lock_guard<std::mutex> lock(m_proxyMutex);
  return m_httpProxy;
}

// Replaces a gateway host by the file server and keeps port and path. With host "gw" as a gateway,
// "gw:8080/a" has its colon at 2 and its slash at 7, so ":8080/a" is appended to the server; for
// "gw/a:b" the slash at 2 comes first and "/a:b" is appended. Other URLs pass unchanged. It
// returns false only for a gateway URL with neither port nor path, or while no file server is
// known.
bool CFileController::RewriteGatewayUrl(const std::string& url, std::string& out) {
  out = url;
  const std::size_t scheme = url.find("//");
  const std::size_t start = scheme == std::string::npos ? 0 : scheme + 2;
  const std::size_t colon = url.find(':', start);
  const std::size_t slash = url.find('/', start);
  // A missing character gives npos, the largest value, so min picks the one that exists. If both
  // are missing, the host runs to the end of the text.
  const std::size_t hostEnd = std::min(colon, slash);
  const std::string host =
      url.substr(start, hostEnd == std::string::npos ? std::string::npos : hostEnd - start);
  const std::vector<std::string> gateways = GetGatewayIPs();
  const bool gateway = std::find(gateways.begin(), gateways.end(), host) != gateways.end();
  bool ok = true;
  if (gateway) {
    std::string server;
    {
      std::lock_guard<std::mutex> lock(m_proxyMutex);
      server = m_sFileServerIP;
    }
    // Port and path, or the path alone; a ':' inside the path is not a port.
    const std::size_t rest = colon < slash ? colon : slash;
    ok = rest != std::string::npos && !server.empty();
    if (ok) out = "http://" + server + url.substr(rest);
  }
  PALVO_LOG_DETAIL("sdownloadURL = %s bRet = %d", out.c_str(), gateway ? 1 : 0);
  return ok;
}

// Arms one progress check, and each check arms the next. The caller holds m_downMutex, which
// guards the entry and m_lastTimer. The pointer parameter is a plain number that is never
// dereferenced; NotifyOvertime compares it with entry.timer.
void CFileController::StartProgressTimer(const std::string& fileId, Download& entry) {
  // A new context for each start: a 183 of a timer stopped meanwhile no
  // longer matches the entry.
  entry.timer = ++m_lastTimer;
  ParamXml params;
  params.AddInt(kFileMediaType).AddString(fileId).AddInt(kProgressCheckSeconds);
  params.AddPointer(reinterpret_cast<void*>(entry.timer));
  m_core->Invoke(msg::kTimerStart, params.ToString());
}

int CFileController::HttpDownLoadFile(const char* url, const char* fileId, const char* savePath,
                                      std::int32_t encryptType) {
  const std::string file = Text(fileId);
  const std::string save = Text(savePath);
  if (file.empty() || save.empty() || m_bShutDown) return 0;
  std::string target;
  if (!RewriteGatewayUrl(Text(url), target)) {
    // Called before m_downMutex is taken, because with lockHeld false FileTransError locks it
    // itself. The same holds for the cipher failure below.
    FileTransError(file, "", ferrix::kErrBadGateway, kTransRecv, false);
    return 0;
  }
  std::unique_ptr<fileblocks::CFileCipher> cipher;
  if (encryptType == EENCRYPTTYPE_AES && !(cipher = CreateCipher())) {
    FileTransError(file, "", ferrix::kErrCreateFailed, kTransRecv, false);
    return 0;
  }
  auto downloader = std::make_shared<CHttpDownFile>(this, std::move(cipher));
  downloader->SetProxy(HttpProxy());
  downloader->SetMaxBytes(m_maxDownloadBytes);
  // Held until the download has started, so a report from another thread that needs the entry
  // waits until it is complete.
  std::lock_guard<std::mutex> lock(m_downMutex);
  if (m_downloads.count(file) != 0) {
    PALVO_LOG_ERROR("CFileController::HttpDownLoadFile %s: already downloading", file.c_str());
    return 0;
  }
  Download& entry = m_downloads[file];
  entry.url = target;
  entry.partialPath = save + kPartialSuffix;
  entry.downloader = downloader;
  entry.encryptType = encryptType;
  StartProgressTimer(file, entry);
  if (!downloader->HttpDownLoadFile(target, file, entry.partialPath, 0)) {
    // The entry must still exist here, since FileTransError reads partialPath from it to delete
    // the file. Only then is it erased, after which the reference is no longer valid.
    FileTransError(file, "", ferrix::kErrOpenFailed, kTransRecv, true);
    m_downloads.erase(file);
  }
  return 0;
}

// Ends the connection but keeps the entry with its URL, partial path and encryption type, which is
// all that ResumeHttpRecvFile needs to go on.
int CFileController::PauseHttpRecvFile(const char* fileId) {
  const std::string file = Text(fileId);
  PALVO_LOG_DETAIL("UI-->CLIENT MSG_UI_FILE_PAUSE_HTTP_RECV_REQUEST sFileID = %s", file.c_str());
  std::lock_guard<std::mutex> lock(m_downMutex);
  auto it = m_downloads.find(file);
  // A download whose last byte is written ends as it is.
  if (it == m_downloads.end() || (it->second.downloader && it->second.downloader->Finished())) return 0;
  // The partial file is closed before anyone hears of the pause.
  if (it->second.downloader) it->second.downloader->cancel();
  it->second.downloader.reset();
  // A check already on its way carries the old number, no longer matches, and so does not arm
  // another one.
  it->second.timer = 0;
  InvokeFileId(msg::kTimerStop, file);
  return 0;
}

// Continues a paused download with a new downloader and a new cipher on the same partial file.
// Unknown ids and downloads still running are left alone.
int CFileController::ResumeHttpRecvFile(const char* fileId) {
  const std::string file = Text(fileId);
  PALVO_LOG_DETAIL("CFileController::ResumeHttpRecvFile id: %s", file.c_str());
  std::lock_guard<std::mutex> lock(m_downMutex);
  auto it = m_downloads.find(file);
  if (it == m_downloads.end()) return 0;
  Download& entry = it->second;
  // Two downloaders on one partial file would interleave their bytes.
  if (entry.downloader && !entry.downloader->Cancelled()) return 0;
  std::unique_ptr<fileblocks::CFileCipher> cipher;
  if (entry.encryptType == EENCRYPTTYPE_AES && !(cipher = CreateCipher())) {
    FileTransError(file, "", ferrix::kErrCreateFailed, kTransRecv, true);
    m_downloads.erase(it);
    return 0;
  }
  entry.downloader = std::make_shared<CHttpDownFile>(this, std::move(cipher));
  // Behind a mandatory proxy a direct connection never works.
  entry.downloader->SetProxy(HttpProxy());
  entry.downloader->SetMaxBytes(m_maxDownloadBytes);
  entry.misses = 0;
  StartProgressTimer(file, entry);
  // Without its partial file nothing connects: the progress check reports it.
  entry.downloader->Resume(entry.url, file, entry.partialPath);
  return 0;
}

// The file is deleted after the cancel, once the downloader no longer writes to it. Erasing the
// entry is left to the caller, because onSignalDisConnect calls this while looping over the map.
// The caller holds m_downMutex.
void CFileController::CancelDownloadLocked(const std::string& fileId, Download& entry) {
  InvokeFileId(msg::kTimerStop, fileId);
  if (entry.downloader) entry.downloader->cancel();
  DeleteFileUtf8(entry.partialPath);
}

// Reports a cancel only if there was an entry, so repeated cancels stay silent. CancelRecvFile
// calls this with m_transMutex held, so that lock must not be taken here.
int CFileController::CancelDownload(const std::string& fileId) {
  {
    std::lock_guard<std::mutex> lock(m_downMutex);
    auto it = m_downloads.find(fileId);
    if (it == m_downloads.end()) return 0;
    CancelDownloadLocked(fileId, it->second);
    m_downloads.erase(it);
  }
  PostFileId(msg::kOnFileTransCanceled, fileId);
  return 0;
}

int CFileController::NotifyOvertime(const char* fileId, void* data) {
  const std::string file = Text(fileId);
  std::lock_guard<std::mutex> lock(m_downMutex);
  auto it = m_downloads.find(file);
  if (it == m_downloads.end() || it->second.timer != reinterpret_cast<std::uintptr_t>(data)) return 0;
  Download& entry = it->second;
  // The order of the tests matters: TakeProgress is asked only of a running download, and a paused
  // or cancelled one never counts as idle.
  const bool idle = entry.downloader && !entry.downloader->Cancelled() && !entry.downloader->TakeProgress();
  if (!idle) {
    entry.misses = 0;
  } else if (++entry.misses >= kProgressMisses) {
    PALVO_LOG_DETAIL("CFileController::NotifyOvertime id = %s", file.c_str());
    // Cancelled before the failure is reported, because FileTransError deletes the partial file.
    // The return skips the next timer, so the checks end here.
    entry.downloader->cancel();
    FileTransError(file, "", ferrix::kErrNoProgress, kTransRecv, true);
    m_downloads.erase(it);
    return 0;
  }
  StartProgressTimer(file, entry);
  return 0;
}

int CFileController::HttpUploadFile(const char* fileId, const char* url, const char* path) {
  const std::string file = Text(fileId);
  if (file.empty() || !m_pool || m_bShutDown) return 0;
  auto upload = std::make_shared<CHttpUploadFileWrapper>(this);
  upload->SetProxy(HttpProxy());
  {
    std::lock_guard<std::mutex> lock(m_uploadMutex);
    // Drops the uploads that have ended, so the list does not grow with each new one. The new
    // upload is listed before its task is posted, which lets Shutdown cancel it even while it
    // waits for the worker.
    std::erase_if(m_uploads, [](const auto& weak) { return weak.expired(); });
    m_uploads.push_back(upload);
  }
  m_pool->Post(new ferrix::FerrixTask([upload, file, target = Text(url), local = Text(path)] {
                 upload->Start(file, target, local);
               }),
               kUploadWorker, true);
  return 0;
}

// ---- Addresses, listener, proxy ----

int CFileController::GetAddress(char* ip1, std::int32_t* port1, char* ip2, std::int32_t* port2) {
  m_address.GetAddress(ip1, port1, ip2, port2);
  return 0;
}

int CFileController::OnGetAddress(const char* ip1, std::int32_t port1, const char* ip2, std::int32_t port2) {
  // The check and the start form one step under this lock. Shutdown sets its flag before it takes
  // the same lock to stop listening, so a late NAT answer cannot open a listener afterwards.
  std::lock_guard<std::mutex> lock(m_listenMutex);
  if (m_bListening || m_bShutDown) {
    PALVO_LOG_DETAIL("__!!!Already have listen trans!!!__");
    return 0;
  }
  m_address.SetAddress(ip1, port1, ip2, port2);
  m_net.SetAddress(ip1, port1, ip2, port2);
  // On the local address the NAT query found, not on every interface.
  m_net.SetListenIP(Text(ip2));
  m_net.StartListen();
  // A listen port above zero is the sign of success. After a failure the flag stays false, so the
  // next NAT answer tries again.
  m_bListening = m_net.GetListenPort() > 0;
  if (!m_bListening) PALVO_LOG_ERROR("CFileController: cannot listen on %s:%d", Text(ip2).c_str(), port2);
  return 0;
}

int CFileController::UseProxy(std::int32_t type, const char* ip, std::int32_t port, const char* user,
                              const char* password, const char* domain) {
  // Type 0, or no address, switches the HTTP proxy off: new channels then
  // connect directly instead of to an empty proxy address.
  const bool on = type != 0 && ip != nullptr && ip[0] != '\0';
  // The network controller and the HTTP transfers keep separate proxy settings, so both are
  // updated here.
  m_net.OnUseProxy(on ? 1 : 0, ip, port, user, password, domain);
  std::lock_guard<std::mutex> lock(m_proxyMutex);
  m_httpProxy = on ? CHttpLink::Proxy{Text(ip), port, Text(user), Text(password)} : CHttpLink::Proxy{};
  return 0;
}

// Stores the file server that RewriteGatewayUrl puts in place of a gateway. While no local port is
// known it also asks for the NAT address; the answer reaches OnGetAddress, which starts the
// listener.
void CFileController::onGetMediaConfig() {
  std::string ip;
  int port = 0;
  GetMediaServerAddr(kFileMediaType, ip, port);
  {
    std::lock_guard<std::mutex> lock(m_proxyMutex);
    m_sFileServerIP = ip;
    m_nFileServerPort = port;
  }
  if (m_address.GetLocalPort() == 0) {
    ParamXml params;
    params.AddInt(kFileMediaType);
    m_core->Post(msg::kGetNatAddr, params.ToString(), true, hubrix::pool::kNat);
  }
}

// Ends all channels and downloads when the signalling connection is lost, but leaves pool and
// timer running, so new transfers can start later. Channel ids are collected under the lock and
// reported after it is released.
void CFileController::onSignalDisConnect() {
  PALVO_LOG_DETAIL("CFileController::onSignalDisConnect()");
  std::vector<std::string> closed;
  {
    std::lock_guard<std::mutex> lock(m_transMutex);
    for (auto& [mediaId, channel] : m_transMap) {
      if (channel) channel->CloseTransChannel();
      closed.push_back(mediaId);
    }
    m_transMap.clear();
    m_fileMedia.clear();
    m_savePaths.clear();
  }
  for (const std::string& mediaId : closed) {
    InvokeFileId(msg::kSendCancelNotifyMsg, mediaId);
    // The media id is passed in the place of the file id and the media id is left empty, so
    // FileTransError posts the failure but no cancel for a channel that is already closed.
    FileTransError(mediaId, "", ferrix::kErrLost, kTransNone, false);
  }
  {
    std::lock_guard<std::mutex> lock(m_downMutex);
    for (auto& [fileId, entry] : m_downloads) {
      PALVO_LOG_DETAIL("CFileController::onSignalDisConnect() sFileID = %s", fileId.c_str());
      CancelDownloadLocked(fileId, entry);
      // CancelDownloadLocked has already stopped the timer and deleted the file. With kTransNone,
      // FileTransError skips its own clean-up and leaves the map alone, which this loop requires.
      FileTransError(fileId, "", ferrix::kErrLost, kTransNone, true);
    }
    m_downloads.clear();
  }
  std::lock_guard<std::mutex> lock(m_listenMutex);
  m_net.StopListen();
  // Lets a later NAT answer start the listener again.
  m_bListening = false;
}

// ---- Reports of the channels ----

void CFileController::FileTransBegin(const std::string&, const std::string& fileId, std::int64_t size,
                                     int transType) {
  PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_FILE_BEGIN sFileID = %s", fileId.c_str());
  {
    std::lock_guard<std::mutex> lock(m_progressMutex);
    // Starts afresh even if the same file id was used before: the empty time lets the first
    // progress report through, and the size tells FileTransProgress which report is the last.
    m_lastProgress[fileId] = ProgressMark{std::nullopt, size};
  }
  ParamXml params;
  params.AddString(fileId).AddInt(transType).AddLongLong(size);
  PostText(msg::kOnFileTransBegin, params.ToString());
}

// Called when a transfer ends, fails or is cancelled, or its mark would stay in the map. No other
// lock is taken inside, so callers may hold m_downMutex or m_transMutex.
void CFileController::ForgetProgress(const std::string& fileId) {
  std::lock_guard<std::mutex> lock(m_progressMutex);
  m_lastProgress.erase(fileId);
}

void CFileController::FileTransProgress(const std::string&, const std::string& fileId, std::int64_t done,
                                        int transType) {
  {
    const auto now = Now();
    std::lock_guard<std::mutex> lock(m_progressMutex);
    ProgressMark& mark = m_lastProgress[fileId];
    // For a size of 1000, a first report of 100 at 0 s is posted, 300 at 0.4 s is dropped, and
    // 1000 at 0.9 s is posted because it reaches the size. An announced size of zero or less never
    // counts as reached, so only the interval applies.
    const bool whole = mark.size > 0 && done >= mark.size;
    if (mark.last && now - *mark.last < kProgressInterval && !whole) return;
    mark.last = now;
  }
  ParamXml params;
  params.AddString(fileId).AddLongLong(done).AddInt(transType);
  PostText(msg::kOnFileTransProgress, params.ToString());
}

// Gives a received file its final name before anyone hears of it, so the posted path is one the
// receiver can open. The caller must not hold m_downMutex or m_transMutex, as both may be taken
// here.
void CFileController::FileTransFinished(const std::string& mediaId, const std::string& fileId,
                                        const std::string& path, std::int64_t size, int transType,
                                        const std::string& url, int fileType, void* cookie) {
  std::string finalPath = path;
  const std::size_t suffix = sizeof kPartialSuffix - 1;
  // Only received files are renamed; a sent file that happens to end in ".bk" keeps its name. The
  // length must exceed the suffix, so a path of just ".bk" does not become empty.
  if (transType == kTransRecv && path.size() > suffix &&
      path.compare(path.size() - suffix, suffix, kPartialSuffix) == 0) {
    finalPath = path.substr(0, path.size() - suffix);
    if (std::rename(path.c_str(), finalPath.c_str()) != 0) {
      PALVO_LOG_ERROR("rename %s error %d", path.c_str(), errno);
      DeleteFileUtf8(path);
      FileTransError(fileId, mediaId, ferrix::kErrWriteFailed, transType, false);
      return;
    }
  }
  ForgetProgress(fileId);
  if (transType == kTransRecv) {
    std::lock_guard<std::mutex> lock(m_transMutex);
    m_savePaths.erase(fileId);
  }
  // An empty media id marks an HTTP download, which has a timer and an entry to remove. A channel
  // stays in the map, since it may carry further files.
  if (transType == kTransRecv && mediaId.empty()) {
    InvokeFileId(msg::kTimerStop, fileId);
    std::lock_guard<std::mutex> lock(m_downMutex);
    m_downloads.erase(fileId);
  }
  PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_FILE_END_RESPONSE sFileID = %s sFileName = %s nFileSize = %lld",
                   fileId.c_str(), finalPath.c_str(), static_cast<long long>(size));
  ParamXml params;
  params.AddString(fileId).AddString(finalPath).AddLongLong(size).AddInt(transType).AddString(url);
  PostText(msg::kOnFileTransEnd, params.ToString());
  // Appended after the first post on purpose: both messages share the first five fields, and only
  // kEndTransFile also carries the file type and the sender's cookie.
  params.AddInt(fileType).AddPointer(cookie);
  PostText(msg::kEndTransFile, params.ToString());
}

// Reports a failure and cleans up according to the kind of transfer. An empty media id with
// kTransRecv is an HTTP download, whose partial file and timer go; a non-empty media id leads to a
// posted cancel that closes the channel. lockHeld speaks of m_downMutex alone.
void CFileController::FileTransError(const std::string& fileId, const std::string& mediaId, int code,
                                     int transType, bool lockHeld) {
  PALVO_LOG_DETAIL("sFileID = %s sMediaID = %s errcode = %d transtype = %d bLock = %d", fileId.c_str(),
                   mediaId.c_str(), code, transType, lockHeld ? 1 : 0);
  ForgetProgress(fileId);
  if (mediaId.empty() && transType == kTransRecv) {
    // A failed download leaves nothing behind. With lockHeld the caller
    // holds m_downMutex and erases the entry itself.
    std::unique_lock<std::mutex> lock(m_downMutex, std::defer_lock);
    if (!lockHeld) lock.lock();
    auto it = m_downloads.find(fileId);
    if (it != m_downloads.end()) {
      DeleteFileUtf8(it->second.partialPath);
      if (!lockHeld) {
        PALVO_LOG_DETAIL("m_FileHttpDownloadMap.erase sFileID = %s", fileId.c_str());
        m_downloads.erase(it);
      }
    }
    // Releases only a lock taken here, before the timer is stopped through the bus. With lockHeld
    // the caller's lock stays held during that call.
    if (lock.owns_lock()) lock.unlock();
    InvokeFileId(msg::kTimerStop, fileId);
  }
  PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_FILE_TRANSFAILED_RESPONSE sFileID = %s errcode = %d", fileId.c_str(),
                   code);
  ParamXml params;
  params.AddString(fileId).AddInt(code).AddInt(transType);
  PostText(msg::kOnFileTransFailure, params.ToString());
  // After the failure: the cancel's 21107 then always follows the 21108.
  if (!mediaId.empty())
    PostFileId(transType == kTransSend ? msg::kFileTransCloseSendFile : msg::kFileTransCloseRecvFile, fileId);
}

void CFileController::FileTransDisConnected(const std::string& fileId, const std::string& mediaId) {
  PALVO_LOG_DETAIL(" CFileController::FileTransDisConnected fileid=%s", fileId.c_str());
  if (mediaId.empty()) {
    // A download's connection ended early. Its entry goes, and with it the
    // partial file: nothing could resume or remove it afterwards.
    std::lock_guard<std::mutex> lock(m_downMutex);
    if (auto it = m_downloads.find(fileId); it != m_downloads.end()) {
      DeleteFileUtf8(it->second.partialPath);
      m_downloads.erase(it);
    }
  }
  {
    std::lock_guard<std::mutex> lock(m_transMutex);
    // For a download the media id is empty and this does nothing, because CreateFileChannel and
    // SendFile refuse empty media ids and the map thus has no such key.
    DelFileTransObjLocked(mediaId);
  }
  // kTransNone keeps FileTransError out of its download branch, whose work was done above. A
  // progress check still pending for the download finds no entry and arms no further one.
  if (!fileId.empty()) FileTransError(fileId, mediaId, ferrix::kErrLost, kTransNone, false);
}

// Runs on the channel worker. The channels are copied first because OnTick may end in a report
// such as FileTransDisConnected, which takes m_transMutex and erases from the map: under the lock
// that would deadlock, and it would break the loop. The copies keep each channel alive until its
// tick is done.
void CFileController::Tick() {
  std::vector<std::shared_ptr<CFileTrans>> channels;
  {
    std::lock_guard<std::mutex> lock(m_transMutex);
    for (auto& [id, channel] : m_transMap)
      if (channel) channels.push_back(channel);
  }
  for (auto& channel : channels) channel->OnTick();
}
