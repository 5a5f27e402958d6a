/*
 * Implements the engine behind the exported Lumo interfaces: a table of numbered local and remote
 * channels, a camera list, a device watcher, one screen recording and one live push. Most calls
 * pass Enter, which can inject a failure, find their channel, forward to it and turn its error
 * code into 0 or -1 through Answer. Channels can be created only after Init, and Terminate or the
 * destructor tears everything down. m_mutex guards the channel tables and the initialised flag,
 * m_devicesMutex the camera list, and m_recordMutex the recorder state. GetInterface returns the
 * same engine object under another base type and counts a reference.
 */
#include "Engine.h"

#include <cctype>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "Failures.h"
#include "Text.h"
#include "Trace.h"
#include "lumora/TitleBanner.h"
#include "palvo/FfmpegLog.h"
#include "palvo/Log.h"

namespace lumora {

// Calls Shutdown rather than Terminate, so an injected failure for Terminate cannot skip the
// teardown.
Engine::~Engine() { Shutdown(); }

// Each successful call adds one reference that a Release must give back; a null engine stays null
// and counts nothing.
Engine* Engine::Reference(QuarvLumora* engine) {
  if (!engine) return nullptr;
  Engine* self = Of(engine);
  ++self->m_references;
  return self;
}

// Lowers the count but never below zero, and destroys nothing: that is left to
// QuarvLumora::Delete. A failed exchange reloads held, so when two threads release the last
// reference together, one moves 1 to 0 and the other then sees 0 and leaves it. Both return 0.
int Engine::Release() {
  int held = m_references.load();
  while (held > 0 && !m_references.compare_exchange_weak(held, held - 1)) {
  }
  return held > 0 ? held - 1 : 0;
}

// Turns an error code into the interface's result, 0 or -1. Success does not clear m_lastError, so
// GetEngineError tells the latest recorded failure, not the outcome of the latest call.
int Engine::Answer(int error) {
  if (error == kLumoErrorNone) return 0;
  m_lastError = error;
  return -1;
}

// Entry gate of the public calls. When a failure is pending for this operation name it is recorded
// as kLumoErrorInjected, and the caller must return -1 at once without touching any state. The
// name passed in is therefore the key that selects the call to fail.
bool Engine::Enter(const char* operation) {
  if (!ConsumeFailure(operation)) return true;
  m_lastError = kLumoErrorInjected;
  return false;
}

int Engine::NotSupported(const char* operation) {
  if (!Enter(operation)) return -1;
  return Answer(kLumoErrorNotSupported);
}

// Returns a shared pointer copied under the lock. The channel object then outlives a concurrent
// delete that takes it out of the table, and the caller works on it with m_mutex free.
std::shared_ptr<LocalChannel> Engine::Local(int channel) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto it = m_local.find(channel);
  return it == m_local.end() ? nullptr : it->second;
}

std::shared_ptr<RemoteChannel> Engine::Remote(int channel) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto it = m_remote.find(channel);
  return it == m_remote.end() ? nullptr : it->second;
}

// Runs f on the channel and answers with the error code f returns. m_mutex is held only for the
// lookup, so f may take long or enter the engine again without blocking on it. An unknown number
// gives kLumoErrorBadChannel and f is not run, so checks inside f come after the channel check.
template <typename F>
int Engine::WithLocal(const char* operation, int channel, F&& f) {
  if (!Enter(operation)) return -1;
  const std::shared_ptr<LocalChannel> local = Local(channel);
  return Answer(local ? f(*local) : kLumoErrorBadChannel);
}

template <typename F>
int Engine::WithRemote(const char* operation, int channel, F&& f) {
  if (!Enter(operation)) return -1;
  const std::shared_ptr<RemoteChannel> remote = Remote(channel);
  return Answer(remote ? f(*remote) : kLumoErrorBadChannel);
}

// Lists the cameras anew on each call and compares UTF-8 names exactly. Of several cameras with
// the same name the first listed wins. A null name finds nothing, which callers report as
// kLumoErrorNoDevice.
std::optional<Camera> Engine::FindCamera(const char16_t* name) {
  if (!name) return std::nullopt;
  const std::string wanted = ToUtf8(name);
  for (const Camera& camera : ListCameras()) {
    if (camera.name == wanted) return camera;
  }
  return std::nullopt;
}

// LumoBase

int Engine::Init() {
  if (!Enter("Init")) return -1;
  std::lock_guard<std::mutex> lock(m_mutex);
  // A repeated Init succeeds without starting the watcher again. The flag is set only once the
  // watcher runs, so after a failed start Init can be tried again and no channel can be created
  // meanwhile.
  if (m_initialised) return 0;
  palvo::ffmpeg::RouteMessagesToLog();
  if (!m_watcher.Start()) return Answer(kLumoErrorDeviceFailed);
  m_initialised = true;
  return 0;
}

int Engine::Terminate() {
  if (!Enter("Terminate")) return -1;
  return Shutdown();
}

// Empties the engine in two stages. Under m_mutex it first makes sure that the caller is neither a
// capture thread nor the watcher's thread, then takes both tables and clears the flag; a refusal
// therefore leaves everything as it was. The channels are deleted with the lock free, so a
// callback that enters the engine meanwhile can still get it, and finds no channels. After a
// completed shutdown another one finds empty tables and no recording.
int Engine::Shutdown() {
  std::map<int, std::shared_ptr<LocalChannel>> local;
  std::map<int, std::shared_ptr<RemoteChannel>> remote;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // From a callback the calling channel or thread could not stop.
    for (const auto& [number, channel] : m_local) {
      if (channel->OnCaptureThread()) return Answer(kLumoErrorBadState);
    }
    if (m_watcher.OnThread()) return Answer(kLumoErrorBadState);
    local.swap(m_local);
    remote.swap(m_remote);
    m_initialised = false;
  }
  for (const auto& [number, channel] : local) channel->Delete();
  for (const auto& [number, channel] : remote) channel->Delete();
  m_watcher.Stop();
  // Recording and push have their own lock and are closed last. Each is finished before its object
  // is dropped, and the observer is forgotten only after both have ended. The results of Finish
  // are ignored here, so a file that could not be completed does not make the shutdown fail.
  std::lock_guard<std::mutex> lock(m_recordMutex);
  if (m_recording) m_recording->Finish();
  if (m_push) m_push->Finish();
  m_recording.reset();
  m_push.reset();
  m_recordObserver = nullptr;
  return 0;
}

// TraceLevel returns a reference to the setting, so the assignment changes it in place; the value
// is not checked.
int Engine::SetTraceLevel(int level) {
  if (!Enter("SetTraceLevel")) return -1;
  TraceLevel() = level;
  return 0;
}

// Skips Enter on purpose of keeping the answer intact: an injected failure here would overwrite
// the very code being asked for.
int Engine::GetEngineError() { return m_lastError.load(); }

// Local and remote channels draw their numbers from one counter, so a number belongs to only one
// of the two tables, and a deleted channel's number is not given out again. If the first call
// makes a local channel n, a remote one made next is n + 1. The caller's channel is written only
// on success.
int Engine::CreateChannel(int& channel, bool local) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_initialised) return Answer(kLumoErrorNotInitialised);
  const int number = m_nextChannel++;
  if (local) {
    m_local.emplace(number, std::make_shared<LocalChannel>(number));
  } else {
    m_remote.emplace(number, std::make_shared<RemoteChannel>(number));
  }
  channel = number;
  return 0;
}

int Engine::Lumo_CreateLocalChannel(int& channel) {
  if (!Enter("Lumo_CreateLocalChannel")) return -1;
  return CreateChannel(channel, true);
}

int Engine::Lumo_CreateRemoteChannel(int& channel) {
  if (!Enter("Lumo_CreateRemoteChannel")) return -1;
  return CreateChannel(channel, false);
}

// Takes the channel out of the table under the lock and deletes it after the lock is released. A
// call from the channel's own capture thread is refused before the table changes, so the channel
// stays usable. Once removed, the number is unknown to later calls even if Delete reports an
// error.
int Engine::Lumo_DeleteChannel(int channel) {
  if (!Enter("Lumo_DeleteChannel")) return -1;
  std::shared_ptr<LocalChannel> local;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_local.find(channel);
    if (it == m_local.end()) return Answer(kLumoErrorBadChannel);
    if (it->second->OnCaptureThread()) return Answer(kLumoErrorBadState);
    local = std::move(it->second);
    m_local.erase(it);
  }
  return Answer(local->Delete());
}

int Engine::Lumo_DeleteRemoteChannel(int channel) {
  if (!Enter("Lumo_DeleteRemoteChannel")) return -1;
  // The remote table is searched alone, so the number of a local channel gives
  // kLumoErrorBadChannel here.
  std::shared_ptr<RemoteChannel> remote;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_remote.find(channel);
    if (it == m_remote.end()) return Answer(kLumoErrorBadChannel);
    remote = std::move(it->second);
    m_remote.erase(it);
  }
  return Answer(remote->Delete());
}

int Engine::Lumo_ConstructLocalPlayout(int channel, bool renderType1, int) {
  return WithLocal("Lumo_ConstructLocalPlayout", channel,
                   [&](LocalChannel& c) { return c.ConstructPlayout(renderType1); });
}

int Engine::Lumo_DestructLocalPlayout(int channel) {
  return WithLocal("Lumo_DestructLocalPlayout", channel,
                   [&](LocalChannel& c) { return c.DestructPlayout(); });
}

int Engine::Lumo_StartLocalPlayout(int channel, LumoWindow window) {
  return WithLocal("Lumo_StartLocalPlayout", channel,
                   [&](LocalChannel& c) { return c.StartPlayout(window); });
}

int Engine::Lumo_ConstructRemotePlayout(int channel, std::uint32_t format, bool renderType1, int) {
  return WithRemote("Lumo_ConstructRemotePlayout", channel,
                    [&](RemoteChannel& c) { return c.ConstructPlayout(format, renderType1); });
}

int Engine::Lumo_DestructRemotePlayout(int channel) {
  return WithRemote("Lumo_DestructRemotePlayout", channel,
                    [&](RemoteChannel& c) { return c.DestructPlayout(); });
}

int Engine::Lumo_StartRemotePlayout(int channel, LumoWindow window) {
  return WithRemote("Lumo_StartRemotePlayout", channel,
                    [&](RemoteChannel& c) { return c.StartPlayout(window); });
}

int Engine::Lumo_StopRemotePlayout(int channel) {
  return WithRemote("Lumo_StopRemotePlayout", channel, [&](RemoteChannel& c) { return c.StopPlayout(); });
}

int Engine::Lumo_ConstructDeviceCapturing(int channel, int width, int height, int frameRate, int) {
  return WithLocal("Lumo_ConstructDeviceCapturing", channel,
                   [&](LocalChannel& c) { return c.ConstructCapture(width, height, frameRate); });
}

int Engine::Lumo_DestructDeviceCapturing(int channel) {
  return WithLocal("Lumo_DestructDeviceCapturing", channel,
                   [&](LocalChannel& c) { return c.DestructCapture(LocalChannel::SourceKind::Camera); });
}

int Engine::Lumo_StartDeviceCapturing(int channel) {
  return WithLocal("Lumo_StartDeviceCapturing", channel,
                   [&](LocalChannel& c) { return c.StartCapture(LocalChannel::SourceKind::Camera); });
}

int Engine::Lumo_StopDeviceCapturing(int channel) {
  return WithLocal("Lumo_StopDeviceCapturing", channel,
                   [&](LocalChannel& c) { return c.StopCapture(LocalChannel::SourceKind::Camera); });
}

int Engine::Lumo_StartSend(int channel, bool) {
  return WithLocal("Lumo_StartSend", channel, [&](LocalChannel& c) { return c.StartSend(); });
}

int Engine::Lumo_StopSend(int channel, bool) {
  return WithLocal("Lumo_StopSend", channel, [&](LocalChannel& c) { return c.StopSend(); });
}

int Engine::Lumo_AddLocalPlayoutWindow(int channel, LumoWindow window) {
  return WithLocal("Lumo_AddLocalPlayoutWindow", channel,
                   [&](LocalChannel& c) { return c.AddWindow(window); });
}

int Engine::Lumo_RemoveLocalPlayoutWindow(int channel, LumoWindow window) {
  return WithLocal("Lumo_RemoveLocalPlayoutWindow", channel,
                   [&](LocalChannel& c) { return c.RemoveWindow(window); });
}

// The message itself is ignored; the call only tells whether the number belongs to a local or
// remote channel.
int Engine::Lumo_WindowMessage(int channel, LumoWindow, int, std::intptr_t, std::intptr_t) {
  if (!Enter("Lumo_WindowMessage")) return -1;
  return Answer(Local(channel) || Remote(channel) ? kLumoErrorNone : kLumoErrorBadChannel);
}

// LumoDevice

int Engine::NumberOfCaptureDevices() {
  if (!Enter("NumberOfCaptureDevices")) return -1;
  std::vector<Camera> cameras = ListCameras();
  std::lock_guard<std::mutex> lock(m_devicesMutex);
  m_devices = std::move(cameras);
  return static_cast<int>(m_devices.size());
}

int Engine::GetCaptureDevice(int index, char16_t* name, int capacity) {
  if (!Enter("GetCaptureDevice")) return -1;
  std::lock_guard<std::mutex> lock(m_devicesMutex);
  // The negative check must come first: cast to size_t, -1 would be a huge number, and the cast of
  // a valid index is what the comparison needs.
  if (index < 0 || static_cast<std::size_t>(index) >= m_devices.size()) return Answer(kLumoErrorBadArgument);
  return Answer(CopyName(m_devices[static_cast<std::size_t>(index)].name, name, capacity)
                    ? kLumoErrorNone
                    : kLumoErrorBadArgument);
}

int Engine::Lumo_SetVideoDevice(int channel, const char16_t* name) {
  return WithLocal("Lumo_SetVideoDevice", channel, [&](LocalChannel& c) {
    // The camera is looked up only once the channel is known, so a call wrong in both respects
    // reports the bad channel.
    const std::optional<Camera> camera = FindCamera(name);
    return camera ? c.SetDevice(*camera) : kLumoErrorNoDevice;
  });
}

int Engine::Lumo_SetDevChangeNotify(Quarv_VideoDevChange* receiver) {
  if (!Enter("Lumo_SetDevChangeNotify")) return -1;
  {
    // The lock covers only the check of the flag and is free again before the watcher is called.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_initialised) return Answer(kLumoErrorNotInitialised);
  }
  m_watcher.SetReceiver(receiver);
  return 0;
}

// Returns the count itself, so 0 means a camera with no listed sizes and -1 a failure.
int Engine::Lumo_GetCaptureSizeCount(const char16_t* name) {
  if (!Enter("Lumo_GetCaptureSizeCount")) return -1;
  const std::optional<Camera> camera = FindCamera(name);
  if (!camera) return Answer(kLumoErrorNoDevice);
  return static_cast<int>(CaptureSizes(*camera).size());
}

// Queries the camera again instead of using the list that was counted, so the index is checked
// against the current sizes. A caller walking them must be ready for a failure even below the
// earlier count. width and height are left alone on failure.
int Engine::Lumo_GetCaptureSize(const char16_t* name, int index, int& width, int& height) {
  if (!Enter("Lumo_GetCaptureSize")) return -1;
  const std::optional<Camera> camera = FindCamera(name);
  if (!camera) return Answer(kLumoErrorNoDevice);
  const std::vector<Size> sizes = CaptureSizes(*camera);
  if (index < 0 || static_cast<std::size_t>(index) >= sizes.size()) return Answer(kLumoErrorBadArgument);
  width = sizes[static_cast<std::size_t>(index)].width;
  height = sizes[static_cast<std::size_t>(index)].height;
  return 0;
}

// LumoPreProcess

int Engine::NumberOfFilters() {
  if (!Enter("NumberOfFilters")) return -1;
  return kFilterCount;
}

int Engine::GetFilterName(int index, char16_t* name, int capacity) {
  if (!Enter("GetFilterName")) return -1;
  if (index < 0 || index >= kFilterCount) return Answer(kLumoErrorBadArgument);
  return Answer(CopyName(kFilterNames[index], name, capacity) ? kLumoErrorNone : kLumoErrorBadArgument);
}

int Engine::Lumo_EnableFilterByName(int channel, const char16_t* name) {
  return WithLocal("Lumo_EnableFilterByName", channel, [&](LocalChannel& c) {
    const std::string wanted = ToUtf8(name);
    for (int index = 0; index < kFilterCount; ++index) {
      if (wanted == kFilterNames[index]) return c.SetFilter(index, true);
    }
    // The cast makes both returns int; a lambda without a declared return type does not compile
    // when its returns deduce different types.
    return static_cast<int>(kLumoErrorBadArgument);
  });
}

int Engine::Lumo_EnableFilter(int channel, int index) {
  return WithLocal("Lumo_EnableFilter", channel, [&](LocalChannel& c) { return c.SetFilter(index, true); });
}

int Engine::Lumo_DisableFilter(int channel, int index) {
  return WithLocal("Lumo_DisableFilter", channel, [&](LocalChannel& c) { return c.SetFilter(index, false); });
}

// LumoNetwork

int Engine::Lumo_SetExternalTransport(int channel, Quarv_Transport* transport) {
  return WithLocal("Lumo_SetExternalTransport", channel,
                   [&](LocalChannel& c) { return c.SetTransport(transport); });
}

int Engine::Lumo_ReceiveMediaSampleEx(int channel, IMediaSampleEx* sample, int ps, int) {
  return WithRemote("Lumo_ReceiveMediaSampleEx", channel,
                    [&](RemoteChannel& c) { return c.Receive(sample, ps); });
}

// LumoCodec

int Engine::NumberOfCodecs() {
  if (!Enter("NumberOfCodecs")) return -1;
  return 1;
}

int Engine::GetCodec(int index, LumoCodecRecord& record) {
  if (!Enter("GetCodec")) return -1;
  // There is one codec, so 0 is the only index that fills the record.
  if (index != 0) return Answer(kLumoErrorBadArgument);
  record = DefaultCodec();
  return 0;
}

// The overload without a size hands on 0 by 0 and leaves it to the channel what to do with that;
// both overloads share one operation name for injected failures.
int Engine::Lumo_SetSendCodec(int channel, const LumoCodecRecord& record) {
  return WithLocal("Lumo_SetSendCodec", channel, [&](LocalChannel& c) { return c.SetCodec(record, 0, 0); });
}

int Engine::Lumo_SetSendCodec(int channel, const LumoCodecRecord& record, int width, int height) {
  return WithLocal("Lumo_SetSendCodec", channel,
                   [&](LocalChannel& c) { return c.SetCodec(record, width, height); });
}

int Engine::Lumo_RequestKeyFrame(int channel, int interval, int) {
  return WithLocal("Lumo_RequestKeyFrame", channel,
                   [&](LocalChannel& c) { return c.RequestKeyFrame(interval); });
}

// LumoVideoWindow

int Engine::Lumo_SetLocalWindowRect(int channel, LumoWindow window, const LumoRect& rect) {
  return WithLocal("Lumo_SetLocalWindowRect", channel,
                   [&](LocalChannel& c) { return c.SetWindowRect(window, rect); });
}

int Engine::Lumo_SetRemoteWindowRect(int channel, const LumoRect& rect) {
  return WithRemote("Lumo_SetRemoteWindowRect", channel,
                    [&](RemoteChannel& c) { return c.SetWindowRect(rect); });
}

// LumoSnapshot

int Engine::Lumo_GetLocalSnapshot(int channel, const unsigned char*& data, int& length, int) {
  return WithLocal("Lumo_GetLocalSnapshot", channel,
                   [&](LocalChannel& c) { return c.Snapshot(data, length); });
}

int Engine::Lumo_GetRemoteSnapshot(int channel, const unsigned char*& data, int& length) {
  return WithRemote("Lumo_GetRemoteSnapshot", channel,
                    [&](RemoteChannel& c) { return c.Snapshot(data, length); });
}

// LumoFile

int Engine::ConstructFileCapturing(int channel, const char16_t* path, int width, int height, int frameRate,
                                   int, int, Quarv_FileAuioOutputStream* audio) {
  return WithLocal("ConstructFileCapturing", channel, [&](LocalChannel& c) {
    // An empty path is refused as well as a null one, before the channel is asked to build
    // anything.
    if (!path || !*path) return static_cast<int>(kLumoErrorBadArgument);
    return c.ConstructFileCapture(ToUtf8(path), width, height, frameRate, audio);
  });
}

int Engine::DestructFileCapturing(int channel) {
  return WithLocal("DestructFileCapturing", channel,
                   [&](LocalChannel& c) { return c.DestructCapture(LocalChannel::SourceKind::File); });
}

int Engine::StartFileCapturing(int channel) {
  return WithLocal("StartFileCapturing", channel,
                   [&](LocalChannel& c) { return c.StartCapture(LocalChannel::SourceKind::File); });
}

int Engine::StopFileCapturing(int channel) {
  return WithLocal("StopFileCapturing", channel,
                   [&](LocalChannel& c) { return c.StopCapture(LocalChannel::SourceKind::File); });
}

int Engine::GetPlayingFileInfo(int channel, std::uint8_t& hasVideo, std::uint8_t& hasAudio) {
  return WithLocal("GetPlayingFileInfo", channel, [&](LocalChannel& c) {
    // The channel fills local flags first, so the caller's bytes change only on success and then
    // hold exactly 0 or 1.
    bool video = false;
    bool audio = false;
    const int error = c.FileInfo(video, audio);
    if (error == kLumoErrorNone) {
      hasVideo = video ? 1 : 0;
      hasAudio = audio ? 1 : 0;
    }
    return error;
  });
}

int Engine::GetFileDuration(int channel, std::int64_t& duration) {
  return WithLocal("GetFileDuration", channel, [&](LocalChannel& c) { return c.FileDuration(duration); });
}

int Engine::SetFilePosition(int channel, std::int64_t percent) {
  return WithLocal("SetFilePosition", channel, [&](LocalChannel& c) { return c.SeekFile(percent); });
}

int Engine::GetFilePosition(int channel, std::int64_t& position) {
  return WithLocal("GetFilePosition", channel, [&](LocalChannel& c) { return c.FilePosition(position); });
}

// Not offered yet.

int Engine::ShowCaption(int channel, const TitleBannerInfo* info) {
  return WithLocal("ShowCaption", channel,
                   [&](LocalChannel& c) { return info ? c.ShowTitle(true, *info) : kLumoErrorBadArgument; });
}
int Engine::ShowBanner(int channel, const TitleBannerInfo* info) {
  return WithLocal("ShowBanner", channel,
                   [&](LocalChannel& c) { return info ? c.ShowTitle(false, *info) : kLumoErrorBadArgument; });
}
int Engine::HideCaption(int channel) {
  return WithLocal("HideCaption", channel, [&](LocalChannel& c) { return c.HideTitle(true); });
}
int Engine::HideBanner(int channel) {
  return WithLocal("HideBanner", channel, [&](LocalChannel& c) { return c.HideTitle(false); });
}
// Screen capture uses the same channel methods as the camera and the file to start, stop and
// destruct, told apart by SourceKind. Only the construction differs, as it needs its own
// parameters, which must not be null.
int Engine::ConfigureCapture(int channel, const ScreenCaptureParams* params) {
  return WithLocal("ConfigureCapture", channel, [&](LocalChannel& c) {
    if (!params) return static_cast<int>(kLumoErrorBadArgument);
    return c.ConstructScreenCapture(*params);
  });
}

int Engine::EndCapture(int channel) {
  return WithLocal("EndCapture", channel,
                   [&](LocalChannel& c) { return c.DestructCapture(LocalChannel::SourceKind::Screen); });
}

int Engine::BeginCapture(int channel) {
  return WithLocal("BeginCapture", channel,
                   [&](LocalChannel& c) { return c.StartCapture(LocalChannel::SourceKind::Screen); });
}

int Engine::HaltCapture(int channel) {
  return WithLocal("HaltCapture", channel,
                   [&](LocalChannel& c) { return c.StopCapture(LocalChannel::SourceKind::Screen); });
}

int Engine::SetCaptureProcess(int channel, int processId) {
  return WithLocal("SetCaptureProcess", channel,
                   [&](LocalChannel& c) { return c.SetScreenProcess(processId); });
}

namespace {

// A name for the recording in its folder: the local date and time, made
// unique with a number.
std::string RecordingName(const std::string& folder) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The stamp takes 15 characters, eight for the date, a dash and six for the time, so 32 bytes
  // are ample.
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string path = folder + "/" + stamp + ".mp4";
  std::error_code error;
  // Numbering starts at 2: if stamp.mp4 exists, stamp-2.mp4 is tried, then stamp-3.mp4. When the
  // check itself fails, exists returns false through the error code instead of throwing, and the
  // loop ends with the name at hand.
  for (int n = 2; std::filesystem::exists(path, error); ++n)
    path = folder + "/" + stamp + "-" + std::to_string(n) + ".mp4";
  return path;
}

bool IsRtmpUrl(const std::string& url) {
  static constexpr char kScheme[] = "rtmp://";
  constexpr std::size_t length = sizeof kScheme - 1;
  if (url.size() <= length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    // tolower is defined only for unsigned char values and EOF, so the cast is needed for bytes
    // above 127, which UTF-8 text may contain.
    if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return false;
  }
  return true;
}

}  // namespace

// Only stores the observer. A recording or push takes the pointer when it starts, so a new
// observer reaches the next one, not one already running.
int Engine::InitRecorder(Lumo_RecorderObserver* observer) {
  if (!Enter("InitRecorder")) return -1;
  std::lock_guard<std::mutex> lock(m_recordMutex);
  m_recordObserver = observer;
  return Answer(kLumoErrorNone);
}

// Reports kLumoErrorBadState while a file recording is open and leaves the observer set; finish
// the recording first, then call again.
int Engine::UninitRecorder(int) {
  if (!Enter("UninitRecorder")) return -1;
  std::lock_guard<std::mutex> lock(m_recordMutex);
  // A recording still open keeps the observer it started with.
  if (!m_recording) m_recordObserver = nullptr;
  return Answer(m_recording ? kLumoErrorBadState : kLumoErrorNone);
}

// The folder must already exist, as it is not created here. The error code overload makes an
// unreadable path count as no directory instead of throwing. A change applies from the next
// recording on, since a name is formed at the start.
int Engine::SetRecordingDirectory(const char16_t* folder) {
  if (!Enter("SetRecordingDirectory")) return -1;
  if (!folder || !*folder) return Answer(kLumoErrorBadArgument);
  const std::string path = ToUtf8(folder);
  std::error_code error;
  if (!std::filesystem::is_directory(path, error)) return Answer(kLumoErrorFileFailed);
  std::lock_guard<std::mutex> lock(m_recordMutex);
  m_recordFolder = path;
  return Answer(kLumoErrorNone);
}

// Shared by both start calls, which have already passed Enter. There is one slot, so a second
// recording is refused until the first is finished, and a folder must have been set before. The
// lock is held through Start, so two threads cannot both find the slot free.
int Engine::StartFileRecording(const ScreenCaptureParams* params, bool withAudio) {
  if (!params) return Answer(kLumoErrorBadArgument);
  std::lock_guard<std::mutex> lock(m_recordMutex);
  if (m_recording) return Answer(kLumoErrorBadState);
  if (m_recordFolder.empty()) return Answer(kLumoErrorFileFailed);
  ScreenRecording::Options options;
  options.name = RecordingName(m_recordFolder);
  options.withAudio = withAudio;
  // The recording's bit-rate setting counts 32 kbit/s steps.
  options.bitRateKbps = params->bitRate * kLumoRecordingBitRateStep;
  options.observer = m_recordObserver;
  options.failureCode = kLumoRecordOutputFailed;
  auto recording = std::make_unique<ScreenRecording>();
  if (const int error = recording->Start(*params, options); error != kLumoErrorNone) return Answer(error);
  // The slot is filled only after Start has succeeded; a failed start destroys the new object and
  // leaves the engine ready for another try.
  m_recording = std::move(recording);
  m_recordingWithAudio = withAudio;
  return Answer(kLumoErrorNone);
}

// Ends whichever recording is open, with or without audio, as both use the same slot. The slot is
// emptied even when Finish fails, so a broken file does not block the next recording. Having
// nothing to finish is an error here, unlike in StopPush.
int Engine::FinishFileRecording() {
  std::lock_guard<std::mutex> lock(m_recordMutex);
  if (!m_recording) return Answer(kLumoErrorBadState);
  const int finished = m_recording->Finish();
  m_recording.reset();
  return Answer(finished == 0 ? kLumoErrorNone : kLumoErrorFileFailed);
}

// Feeds the file recording; the overload with a third argument feeds the push instead. Both bypass
// Enter and Answer, so a -1 for having no target leaves the last error unchanged. The lock keeps a
// concurrent finish from destroying the object while samples are handed over.
int Engine::PushAudioSamples(const void* samples, int bytes) {
  std::lock_guard<std::mutex> lock(m_recordMutex);
  if (!m_recording) return -1;
  return m_recording->PushAudio(samples, bytes);
}

int Engine::StartRecording(const ScreenCaptureParams* params, int, int) {
  if (!Enter("StartRecording")) return -1;
  return StartFileRecording(params, false);
}

int Engine::FinishRecording() {
  if (!Enter("FinishRecording")) return -1;
  return FinishFileRecording();
}

int Engine::StartRecordingWithAudio(const ScreenCaptureParams* params, int, int) {
  if (!Enter("StartRecordingWithAudio")) return -1;
  return StartFileRecording(params, true);
}

int Engine::FinishRecordingWithAudio() {
  if (!Enter("FinishRecordingWithAudio")) return -1;
  return FinishFileRecording();
}

// Stopping when no push is open counts as success. Otherwise the push is dropped whatever Finish
// returns, and only the result tells that it ended badly.
int Engine::StopPush() {
  if (!Enter("StopPush")) return -1;
  std::lock_guard<std::mutex> lock(m_recordMutex);
  if (!m_push) return Answer(kLumoErrorNone);
  const int finished = m_push->Finish();
  m_push.reset();
  return Answer(finished == 0 ? kLumoErrorNone : kLumoErrorFileFailed);
}

int Engine::PushAudioSamples(const void* samples, int bytes, int) {
  std::lock_guard<std::mutex> lock(m_recordMutex);
  if (!m_push) return -1;
  return m_push->PushAudio(samples, bytes);
}

// Starts the live push, which has its own slot and can run beside a file recording. Null arguments
// and targets that are not RTMP are refused before the lock is taken. Audio is always on, so the
// samples are expected through the PushAudioSamples overload with three arguments.
int Engine::StartPush(const ScreenCaptureParams* params, int, const char16_t* url, int, int, int) {
  if (!Enter("StartPush")) return -1;
  if (!params || !url) return Answer(kLumoErrorBadArgument);
  const std::string target = ToUtf8(url);
  // Mediolo takes any other name for a file to write.
  if (!IsRtmpUrl(target)) return Answer(kLumoErrorBadArgument);
  std::lock_guard<std::mutex> lock(m_recordMutex);
  if (m_push) return Answer(kLumoErrorBadState);
  ScreenRecording::Options options;
  options.name = target;
  options.live = true;
  options.withAudio = true;
  // Unlike a file recording, the setting is used as it is, without multiplying by the step: 800
  // stays 800 kbit/s.
  options.bitRateKbps = params->bitRate;
  options.observer = m_recordObserver;
  options.failureCode = kLumoRecordPushBroken;
  auto push = std::make_unique<ScreenRecording>();
  if (const int error = push->Start(*params, options); error != kLumoErrorNone) return Answer(error);
  // As with the recording, the push is kept only after a successful start, so a failed one can be
  // repeated at once.
  m_push = std::move(push);
  return Answer(kLumoErrorNone);
}

}  // namespace lumora

// The exported entry points.

QuarvLumora* QuarvLumora::Create() { return new (std::nothrow) lumora::Engine; }

// Deleting a null engine succeeds. While interfaces are still counted the engine is kept and false
// returned, unless ignoreReferences is set; interface pointers still held then dangle. The
// caller's pointer is nulled only after the deletion, so after a refusal it can be used to try
// again.
bool QuarvLumora::Delete(QuarvLumora*& engine, bool ignoreReferences) {
  if (!engine) return true;
  lumora::Engine* self = lumora::Engine::Of(engine);
  if (self->References() > 0 && !ignoreReferences) {
    PALVO_LOG_ERROR("Lumora: engine not deleted: %d interfaces are still held", self->References());
    return false;
  }
  delete self;
  engine = nullptr;
  return true;
}

// Like the GetInterface functions below, this converts the one engine object to the requested base
// and adds a reference. The pointer owns nothing by itself: it is valid as long as the engine
// lives, and a null engine gives a null interface.
LumoBase* LumoBase::GetInterface(QuarvLumora* engine) { return lumora::Engine::Reference(engine); }
LumoDevice* LumoDevice::GetInterface(QuarvLumora* engine) { return lumora::Engine::Reference(engine); }
LumoPreProcess* LumoPreProcess::GetInterface(QuarvLumora* engine) {
  return lumora::Engine::Reference(engine);
}
LumoNetwork* LumoNetwork::GetInterface(QuarvLumora* engine) { return lumora::Engine::Reference(engine); }
LumoCodec* LumoCodec::GetInterface(QuarvLumora* engine) { return lumora::Engine::Reference(engine); }
LumoVideoWindow* LumoVideoWindow::GetInterface(QuarvLumora* engine) {
  return lumora::Engine::Reference(engine);
}
LumoSnapshot* LumoSnapshot::GetInterface(QuarvLumora* engine) { return lumora::Engine::Reference(engine); }
LumoDynamicAdjustment* LumoDynamicAdjustment::GetInterface(QuarvLumora* engine) {
  return lumora::Engine::Reference(engine);
}
LumoFile* LumoFile::GetInterface(QuarvLumora* engine) { return lumora::Engine::Reference(engine); }
LumoTitleBanner* LumoTitleBanner::GetInterface(QuarvLumora* engine) {
  return lumora::Engine::Reference(engine);
}
LumoScrnVideo* LumoScrnVideo::GetInterface(QuarvLumora* engine) { return lumora::Engine::Reference(engine); }
LumoRecorder* LumoRecorder::GetInterface(QuarvLumora* engine) { return lumora::Engine::Reference(engine); }
LumoHttpPush* LumoHttpPush::GetInterface(QuarvLumora* engine) { return lumora::Engine::Reference(engine); }
