/*
 * Connects the video module to the message bus, the video engine and one video thread. Bus
 * requests arrive through the handler table; some are answered at once from settings or shared
 * state, others become a VideoTask that RunTask carries out on the video thread. Registration
 * builds the parts and starts the thread, whose first step sets up the engine; OnUninitialize ends
 * the thread before the engine is released. The list of camera names is shared between the video
 * thread, the engine's device thread and request handlers, under m_deviceMutex.
 */
#include "Optrel.h"

#include <algorithm>
#include <cstring>

#include "OptrelLog.h"
#include "base/Functor.h"
#include "hubrix/BusHandler.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "util/ParamXml.h"
#include "util/Utility.h"
#include "vidsurface/VidSurface.h"
#include "xml/Element.h"

namespace optrel {

// The owner's number and the device name joined by a colon: 42 and "Cam" give "42:Cam".
// DeviceNameOf takes the name back out.
std::string MakeDeviceId(std::int64_t owner, const std::string& name) {
  return std::to_string(owner) + ":" + name;
}

std::string DeviceNameOf(const std::string& deviceId) {
  // The first colon ends the owner's number, so a name may hold colons itself: "42:USB:Cam" gives
  // "USB:Cam". Text without a colon is taken as a bare name.
  const std::size_t colon = deviceId.find(':');
  return colon == std::string::npos ? deviceId : deviceId.substr(colon + 1);
}

void CopyToBuffer(const std::string& text, hubrix::Bytes buffer) {
  if (!buffer.data || buffer.size <= 0) return;
  // The caller's buffer, handed over as a bytes item: written through.
  char* out = reinterpret_cast<char*>(const_cast<std::uint8_t*>(buffer.data));
  // One byte is kept for the closing zero: "camera" into a buffer of 4 becomes "cam". The check
  // above matters here too, as a size of 0 would make size - 1 negative and the cast turn it into
  // a huge length.
  const std::size_t length = std::min(text.size(), static_cast<std::size_t>(buffer.size - 1));
  std::memcpy(out, text.data(), length);
  out[length] = '\0';
}

// Keeps the stored default while it can be used: a listed camera, or the file source while a file
// plays. Otherwise the first camera stands in, so with cameras "A" and "B" a stored "C" gives "A".
// The result is empty when no default is stored or no camera is listed to stand in.
std::string ChooseDefaultDevice(const std::vector<std::string>& names, bool fileRunning,
                                const std::string& defaultCam) {
  const bool valid = (defaultCam == kFileSourceName && fileRunning) ||
                     std::find(names.begin(), names.end(), defaultCam) != names.end();
  if (valid) return defaultCam;
  if (!names.empty() && !defaultCam.empty()) return names.front();
  return {};
}

std::string BuildDeviceListXml(std::int64_t ownId, const std::vector<ListedDevice>& devices,
                               const ListedFileSource& file, const std::string& defaultCam) {
  // One "video" element per camera, in the order of the list, then one for a playing file; the
  // chosen default goes on the root as an attribute.
  judo::Element root("xml");
  std::vector<std::string> names;
  for (const ListedDevice& device : devices) {
    // The names are gathered for the choice of the default below. The file source is not among
    // them, as ChooseDefaultDevice learns of it from the running flag.
    names.push_back(device.name);
    const CaptureSettings& s = device.settings;
    judo::Element* video = root.AddElement("video");
    video->PutAttrib("id", MakeDeviceId(ownId, device.name));
    video->PutAttrib("desc", device.name);
    video->PutAttrib("videotype", "1");
    video->PutAttrib("inuse", UnsignedText(s.inUse));
    video->PutAttrib("w", UnsignedText(s.width));
    video->PutAttrib("h", UnsignedText(s.height));
    video->PutAttrib("fps", UnsignedText(s.frameRate));
    video->PutAttrib("bps", UnsignedText(s.bitRate));
    video->PutAttrib("camtype", UnsignedText(s.camType));
    video->PutAttrib("comm", UnsignedText(s.comm));
    video->PutAttrib("remoteptz", s.remotePtz != 0 ? "1" : "0");
    for (const auto& [filter, enable] : s.filters) {
      // Only filters that are switched on are listed; a reader takes a missing filter as off.
      if (enable != 0) video->AddElement("preprocess", filter, false);
    }
  }
  if (file.running) {
    judo::Element* video = root.AddElement("video");
    video->PutAttrib("id", MakeDeviceId(ownId, kFileSourceName));
    // The file's name after its last "\" (a path written the desktop way)
    // or "/".
    const std::size_t slash = file.path.find_last_of("\\/");
    // The last separator of either kind counts: "C:\clips\a.mp4" gives "a.mp4". A path without one
    // is shown whole.
    video->PutAttrib("desc", slash == std::string::npos ? file.path : file.path.substr(slash + 1));
    video->PutAttrib("videotype", "3");
    video->PutAttrib("inuse", "1");
  }
  const std::string chosen = ChooseDefaultDevice(names, file.running, defaultCam);
  // Without a choice the attribute is left empty; MakeDeviceId would turn an empty name into
  // "42:", which looks like an id.
  root.PutAttrib("defaultid", chosen.empty() ? std::string() : MakeDeviceId(ownId, chosen));
  return root.ToString();
}

}  // namespace optrel

namespace msg = hubrix::msg;
using optrel::VideoTask;

// What the video thread runs, for the module.
class COptrel::ThreadSteps final : public optrel::VideoThread::Runner {
 public:
  explicit ThreadSteps(COptrel& module) : m_module(module) {}
  void OnThreadStart() override { m_module.SetUpEngine(); }
  void OnReport() override { m_module.Report(); }
  void OnTask(VideoTask& task) override { m_module.RunTask(task); }

 private:
  COptrel& m_module;
};

// The engine's device-change receiver: every call goes to the module.
class COptrel::DevChangeReceiver final : public Quarv_VideoDevChange {
 public:
  explicit DevChangeReceiver(COptrel& module) : m_module(module) {}
  void OnDevChange(bool arrived, const char16_t* name) override {
    // A null name becomes an empty view, so the conversion never reads through a null pointer and
    // the module gets an empty name.
    m_module.OnDeviceChange(arrived, WideToUtf8(name ? std::u16string_view(name) : std::u16string_view()));
  }

 private:
  COptrel& m_module;
};

namespace optrel {

// The message table, in registration order after the bases' own.
const std::vector<Fundara::HandlerEntry>& OptrelHandlers() {
  using hubrix::MakeHandler;
  using C = COptrel;
  // Every registration is on pool 0. The GUI's requests are posted there
  // and declare it; the requests of other modules run where they are sent
  // (synchronously, on the sender's thread) and 192 on the NAT pool, which
  // the NAT module forces; those declare nothing.
  constexpr int core = hubrix::pool::kCore;
  // Built at the first call and kept until the program ends, so the returned reference stays valid
  // for as long as the module is registered.
  static const std::vector<Fundara::HandlerEntry> handlers = {
      {msg::kGetDefaultVideoDevices, MakeHandler<&C::GetDefaultVideoDevices>(),
       "COptrel::GetDefaultVideoDevices", core},
      {msg::kCreateVideoChannel, MakeHandler<&C::CreateVideoChannel>(), "COptrel::CreateVideoChannel", core},
      {msg::kSendVideoMixerCtrlMsg, MakeHandler<&C::SendVideoMixerCtrlMsg>(),
       "COptrel::SendVideoMixerCtrlMsg", core},
      {msg::kCloseVideoChannel, MakeHandler<&C::CloseVideoChannel>(), "COptrel::CloseVideoChannel", core},
      {msg::kStartSendVideoData, MakeHandler<&C::StartSendVideoData>(), "COptrel::StartSendVideoData", core},
      {msg::kStopSendVideoData, MakeHandler<&C::StopSendVideoData>(), "COptrel::StopSendVideoData", core},
      {msg::kSetVideoHwnd, MakeHandler<&C::SetVideoHwnd>(), "COptrel::SetVideoHwnd", core},
      {msg::kCloseVideoHwnd, MakeHandler<&C::CloseVideoHwnd>(), "COptrel::CloseVideoHwnd", core},
      {msg::kVideoEnumDevices, MakeHandler<&C::GetVideoDev>(core), "COptrel::GetVideoDev", core},
      {msg::kVideoSetDefaultDevice, MakeHandler<&C::SetDefaultVideoDevIndex>(core),
       "COptrel::SetDefaultVideoDevIndex", core},
      {msg::kVideoEnableDevice, MakeHandler<&C::EnableVideoDev>(core), "COptrel::EnableVideoDev", core},
      {msg::kTestVideoCam, MakeHandler<&C::TestVideoCam>(core), "COptrel::TestVideoCam", core},
      {msg::kTestVideoCamClose, MakeHandler<&C::TestVideoCamClose>(core), "COptrel::TestVideoCamClose", core},
      {msg::kGetDevSizeFormats, MakeHandler<&C::GetDevSizeFormats>(core), "COptrel::GetDevSizeFormats", core},
      {msg::kVideoSetLocalCapParam, MakeHandler<&C::SetCapParam>(core), "COptrel::SetCapParam", core},
      {msg::kSetCapParamFromOther, MakeHandler<&C::SetCapParamFromOther>(), "COptrel::SetCapParamFromOther",
       core},
      {msg::kFileSrcStart, MakeHandler<&C::FileSrcStart>(core), "COptrel::FileSrcStart", core},
      {msg::kFileSrcPause, MakeHandler<&C::FileSrcPause>(core), "COptrel::FileSrcPause", core},
      {msg::kFileSrcResume, MakeHandler<&C::FileSrcResume>(core), "COptrel::FileSrcResume", core},
      {msg::kFileSrcStop, MakeHandler<&C::FileSrcStop>(core), "COptrel::FileSrcStop", core},
      {msg::kFileSrcSeek, MakeHandler<&C::FileSrcSeek>(core), "COptrel::FileSrcSeek", core},
      {msg::kFileSrcMicMix, MakeHandler<&C::FileSrcMicMix>(core), "COptrel::FileSrcMicMix", core},
      {msg::kFileSrcGetName, MakeHandler<&C::FileSrcGetName>(), "COptrel::FileSrcGetName", core},
      {msg::kVideoSetRenderType, MakeHandler<&C::SetRenderType>(core), "COptrel::SetRenderType", core},
      {msg::kVideoSetDefaultRenderType, MakeHandler<&C::SetDefaultRenderType>(core),
       "COptrel::SetDefaultRenderType", core},
      {msg::kVideoGetAddress, MakeHandler<&C::GetAddress>(), "COptrel::GetAddress", core},
      {msg::kNatAddrResult,
       MakeHandler<&C::OnGetAddress>(),
       "COptrel::OnGetAddress",
       core,
       {COptrel::kVideoMediaType}},
      {msg::kVideoEnableText, MakeHandler<&C::EnableText>(core), "COptrel::EnableText", core},
      {msg::kVideoDisableText, MakeHandler<&C::DisableText>(core), "COptrel::DisableText", core},
      {msg::kGetTextDefaultSettings, MakeHandler<&C::GetTextDefaultSettings>(core),
       "COptrel::GetTextDefaultSettings", core},
      {msg::kVideoGetTextSettings, MakeHandler<&C::GetTextSettings>(core), "COptrel::GetTextSettings", core},
      {msg::kMixedPCM, MakeHandler<&C::OnMixedPCM>(), "COptrel::OnMixedPCM", core},
      {msg::kRecordSetRecordSettings, MakeHandler<&C::SetRecSetting>(core), "COptrel::SetRecSetting", core},
      {msg::kRecordGetRecordSettings, MakeHandler<&C::GetRecSetting>(core), "COptrel::GetRecSetting", core},
      {msg::kRecordStartLocalRecord, MakeHandler<&C::StartRecord>(core), "COptrel::StartRecord", core},
      {msg::kRecordStopLocalRecord, MakeHandler<&C::StopRecord>(core), "COptrel::StopRecord", core},
      {msg::kStartSendRTMP, MakeHandler<&C::StartSendRTMP>(), "COptrel::StartSendRTMP", core},
      {msg::kStopSendRTMP, MakeHandler<&C::StopSendRTMP>(), "COptrel::StopSendRTMP", core},
      {msg::kVideoCamCtrlSetType, MakeHandler<&C::SetCamCtrlType>(core), "COptrel::SetCamCtrlType", core},
      {msg::kVideoCamCtrlGetPresets, MakeHandler<&C::GetCamCtrl>(core), "COptrel::GetCamCtrl", core},
      {msg::kVideoCamCtrlGetCommands, MakeHandler<&C::GetCamCtrlCmds>(core), "COptrel::GetCamCtrlCmds", core},
      {msg::kVideoCamCtrlSendCommand, MakeHandler<&C::SendCamCmd>(core), "COptrel::SendCamCmd", core},
      {msg::kVideoCamCtrlSetPreset, MakeHandler<&C::SetCamPreset>(core), "COptrel::SetCamPreset", core},
      {msg::kVideoCamCtrlSetRemotePtz, MakeHandler<&C::EnableRemotePtz>(core), "COptrel::EnableRemotePtz",
       core},
      {msg::kGetP2PMediaID, MakeHandler<&C::GetP2PMediaID>(), "COptrel::GetP2PMediaID", core},
      {msg::kVideoSnapshot, MakeHandler<&C::WindowSnapshot>(core), "COptrel::WindowSnapshot", core},
      {msg::kGetScreenCapDevName, MakeHandler<&C::GetScreenCapDevName>(), "COptrel::GetScreenCapDevName",
       core},
      {msg::kCreateScreenCapture, MakeHandler<&C::CreateScreenCapture>(), "COptrel::CreateScreenCapture",
       core},
      {msg::kSetScreenCapture, MakeHandler<&C::SetScreenCapture>(), "COptrel::SetScreenCapture", core},
      {msg::kCloseScreenCapture, MakeHandler<&C::CloseScreenCapture>(), "COptrel::CloseScreenCapture", core},
      {msg::kSetScreenCaptureLevel, MakeHandler<&C::SetScreenCaptureLevel>(),
       "COptrel::SetScreenCaptureLevel", core},
      {msg::kSetScreenCapturePID, MakeHandler<&C::SetScreenCapturePID>(), "COptrel::SetScreenCapturePID",
       core},
      {msg::kAppShareSendControlData, MakeHandler<&C::SendCtrlMsg>(core), "COptrel::SendCtrlMsg", core},
      {msg::kVideoSetVideoFilter, MakeHandler<&C::setPreprocess>(core), "COptrel::setPreprocess", core},
  };
  return handlers;
}

}  // namespace optrel

COptrel::COptrel() : m_documentsFolder(optrel::CVideoSettings::UserDocumentsFolder()) {
  PALVO_LOG_DETAIL("COptrel this = %p", static_cast<void*>(this));
}

// Covers a module destroyed without having been uninitialized; after an earlier OnUninitialize the
// m_registered flag makes this call return at once.
COptrel::~COptrel() { OnUninitialize(); }

bool COptrel::RegisterMessages() {
  // The settings come first: the handlers read them from their first call.
  m_settings = std::make_unique<optrel::CVideoSettings>(m_core, m_documentsFolder);
  // Titles and camera tables are made before the handlers are registered, as requests may use them
  // from then on. The camera tables also need the settings, which supply the port pattern when
  // none was set.
  m_titles = std::make_unique<optrel::TitleBannerParams>(m_core->GetWorkDir());
  m_camPtz = std::make_unique<optrel::CamPtz>(
      m_camCtrlFolder.empty() ? optrel::ShippedDataFolder(optrel::kCamCtrlFileName) : m_camCtrlFolder,
      m_portPattern.empty() ? m_settings->SerialPortPattern() : m_portPattern);
  CGlobalController::Initialize(m_core);
  CMediaController::Initialize(m_core);
  m_handlers.Register(m_core, this, optrel::OptrelHandlers());
  // From here on OnUninitialize does its work; before, it returns at once.
  m_registered = true;

  // The pending remote views age on a worker of the module's own, once a
  // second; the receive path gives the entry its work.
  m_pool = std::make_unique<Fundara::ThreadPool>(1, "OptrelWorker");
  // The timer only triggers the entry, the work itself runs on m_pool. The pool is therefore made
  // first and outlives the timer at the end.
  m_timer = std::make_unique<Fundara::Timer>(1);
  m_ageingEntry = m_timer->AddEntry(1, m_pool.get(), 0,
                                    Fundara::callback::MakeFunctor(this, &COptrel::AgePendingViews), -1);
  m_devChange = std::make_unique<DevChangeReceiver>(*this);
  m_transport = std::make_unique<optrel::CMyTrans>(*this);
  // Bit rate reports go out on a pool of their own, with one thread; Report posts to it, so it has
  // to exist before the video thread starts.
  m_core->CreateThreadPool(kRatePool, 1);

  // A clock that was set beforehand is kept. Otherwise the module makes one; m_steadyClock owns it
  // and m_reportClock only points to it.
  if (!m_reportClock) {
    m_steadyClock = std::make_unique<optrel::SteadyReportClock>();
    m_reportClock = m_steadyClock.get();
  }
  // The thread is given references to the steps and the clock, so both are made first. It starts
  // last because its first step, SetUpEngine, already uses members set above, such as m_devChange.
  m_steps = std::make_unique<ThreadSteps>(*this);
  m_thread = std::make_unique<optrel::VideoThread>(*m_steps, *m_reportClock);
  m_thread->Start();
  return true;
}

// Takes the module down so that nothing is removed while something else may still use it: first
// the handlers, so that no new requests come in, then the video thread, the packet flow, the users
// of the engine, the engine itself, and at the end the timer, the connections and what the
// connections used. Moving a step up risks a call into an object already gone.
void COptrel::OnUninitialize() {
  if (!m_registered) return;
  m_registered = false;
  m_handlers.Unregister();
  CMediaController::Uninitialize();
  CGlobalController::Uninitialize();

  // The video thread ends after its task under way; whoever waits for a
  // task is released.
  m_thread->Stop();
  {
    // A packet on its way to the engine finishes first.
    std::unique_lock<std::shared_mutex> gate(m_receiveGate);
    m_receiveOpen = false;
  }
  // The engine's encoder threads take the capture map's lock inside
  // SendPacket: the engine is called without it. Once the sends stopped,
  // no packet reaches the connections any more.
  if (m_base) {
    // Sending is stopped for both values of the flag on each capture channel.
    for (int channel : m_captures.Channels()) {
      m_base->Lumo_StopSend(channel, false);
      m_base->Lumo_StopSend(channel, true);
    }
  }
  // Destroying the file source stops a file that still plays, which takes the engine and m_core;
  // it has to happen before the engine is released.
  m_fileSource.reset();
  {
    // The exclusive lock waits until whoever holds the gate has left the recorder, and the
    // recorder goes while the engine it was made with still exists.
    std::unique_lock<std::shared_mutex> gate(m_recorderGate);
    m_recorder.reset();
  }
  ReleaseEngine();
  // Report posts to this pool from the video thread, which has ended by now.
  m_core->DeleteThreadPool(kRatePool);
  // Nothing draws any more: the render surfaces go.
  for (optrel::ViewId view : m_renders.Views()) {
    // Take removes the entry from the map and hands it over, so each surface is destroyed once. A
    // window of 0 means there is no surface.
    if (const auto entry = m_renders.Take(view); entry && entry->renderWindow != 0)
      vidsurface::DestroySurface(entry->renderWindow);
  }

  // The entry goes before its timer, and the timer before the pool it hands its work to, so no
  // tick can reach a pool that is gone.
  m_timer->RemoveEntry(m_ageingEntry);
  m_timer.reset();
  m_pool.reset();

  CloseAllP2PLinks();
  StopListen();
  CloseAllConnections();
  // No remote command can come any more: the camera ports close.
  m_camPtz.reset();
  // Every connection has ended: each released its controller.
  std::unique_lock<std::shared_mutex> hold(m_paceloMutex);
  m_pacelos.clear();
}

// Gives back each interface that was obtained; any of them may be null after a set-up that ended
// early. The base comes last, as Terminate shuts down what the others work on, and the engine is
// deleted only when no interface is held.
void COptrel::ReleaseEngine() {
  if (m_adjustment) m_adjustment->Release();
  if (m_preProcess) m_preProcess->Release();
  if (m_file) m_file->Release();
  if (m_network) m_network->Release();
  if (m_codec) m_codec->Release();
  if (m_window) m_window->Release();
  if (m_device) m_device->Release();
  if (m_base) {
    m_base->Terminate();
    m_base->Release();
  }
  // Cleared so that later code testing these pointers finds nothing, and a second call does not
  // release them again.
  m_adjustment = nullptr;
  m_preProcess = nullptr;
  m_file = nullptr;
  m_network = nullptr;
  m_codec = nullptr;
  m_window = nullptr;
  m_device = nullptr;
  m_base = nullptr;
  // The screen source keeps the engine's pointer, so it has to forget it before the engine is
  // deleted.
  m_screenSource.SetEngine(nullptr);
  if (m_engine) QuarvLumora::Delete(m_engine, false);
}

// ---- The video thread ----

void COptrel::SetUpEngine() {
  // The first step of the video thread. An engine or a base that is already there is kept, so the
  // interfaces are fetched and initialized only once.
  if (!m_engine) m_engine = QuarvLumora::Create();
  if (!m_engine) {
    PALVO_LOG_ERROR("COptrel: the video engine cannot be made");
    // Without an engine no file source and no recorder are made and the receive gate is not opened
    // here. That is why other methods test m_fileSource and m_device for null.
    return;
  }
  if (!m_base) {
    EngineInterfaces engine;
    engine.base = LumoBase::Lumo_GetInterface(m_engine);
    engine.device = LumoDevice::GetInterface(m_engine);
    engine.window = LumoVideoWindow::GetInterface(m_engine);
    engine.codec = LumoCodec::GetInterface(m_engine);
    engine.network = LumoNetwork::GetInterface(m_engine);
    // The hook may exchange interfaces before they are stored: what it leaves in this struct is
    // what the module uses, from Init onwards. The interfaces fetched further down do not pass
    // through it.
    if (m_engineWrap) m_engineWrap(engine);
    m_base = engine.base;
    m_device = engine.device;
    m_window = engine.window;
    m_codec = engine.codec;
    m_network = engine.network;
    m_base->Init();
    m_base->SetTraceLevel(0);
    m_file = LumoFile::GetInterface(m_engine);
    m_preProcess = LumoPreProcess::GetInterface(m_engine);
    const int filters = m_preProcess->NumberOfFilters();
    // The names are stored in the engine's order, so a position in m_filterNames is the engine's
    // filter index. The buffer is zeroed each time; a filter that gives no name still takes its
    // place, with an empty one.
    for (int index = 0; index < filters; ++index) {
      char16_t name[kFilterNameBuffer] = {};
      m_preProcess->GetFilterName(index, name, kFilterNameBuffer);
      m_filterNames.push_back(WideToUtf8(name));
    }
    m_adjustment = LumoDynamicAdjustment::GetInterface(m_engine);
  }
  // The list is read before the engine is asked for change notices, so a removal that is reported
  // finds the names already filled in.
  RefreshDevNames();
  // A refusal is only logged and the set-up goes on; the camera list then no longer follows
  // cameras that come and go.
  if (const int answer = m_device->Lumo_SetDevChangeNotify(m_devChange.get()); answer != 0)
    PALVO_LOG_ERROR("Lumo_SetDevChangeNotify returns %d (engine error %d)", answer, m_base->GetEngineError());
  m_fileSource = std::make_unique<optrel::FileSrcMgr>(m_engine, m_core);
  // The counterpart of the SetEngine(nullptr) in ReleaseEngine.
  m_screenSource.SetEngine(m_engine);
  {
    std::unique_lock<std::shared_mutex> gate(m_recorderGate);
    // The recorder gets a callback for its stop, which passes the push flag on to
    // QueueRecorderStop. The gate is held exclusively while the pointer changes, since other
    // threads may read it.
    m_recorder =
        std::make_unique<optrel::Recorder>(m_engine, m_core, [this](bool push) { QueueRecorderStop(push); });
  }
  std::unique_lock<std::shared_mutex> gate(m_receiveGate);
  // Opened as the last step, so that packets are let through only once the engine and its users
  // are in place.
  m_receiveOpen = true;
}

void COptrel::RefreshDevNames() {
  // Nothing to ask when the set-up found no engine; the list stays as it is.
  if (!m_device) return;
  // Called on the video thread at set-up and on the engine's device thread at an arrival. The lock
  // covers the whole rebuild, so a reader gets the old list or the new one, never a half-filled
  // one.
  std::lock_guard<std::mutex> lock(m_deviceMutex);
  m_deviceNames.clear();
  const int count = m_device->NumberOfCaptureDevices();
  std::string joined;
  for (int index = 0; index < count; ++index) {
    char16_t name[kDeviceNameBuffer] = {};
    // A camera that cannot be named is listed with an empty name.
    m_device->GetCaptureDevice(index, name, kDeviceNameBuffer);
    m_deviceNames.push_back(WideToUtf8(name));
    joined += m_deviceNames.back() + " | ";
  }
  PALVO_LOG_DETAIL("refreshDevNames: %s", joined.c_str());
}

void COptrel::Report() {
  for (const auto& [view, rate] : m_stats.CollectRates()) {
    ParamXml params;
    // The 32-bit view id travels as a pointer parameter; the step through uintptr_t widens it to
    // the size of a pointer first.
    params.AddPointer(reinterpret_cast<void*>(static_cast<std::uintptr_t>(view)))
        .AddInt(static_cast<int>(rate));
    m_core->Post(msg::kOnVideoBitRateReport, params.ToString(), true, kRatePool);
  }
  if (m_fileSource && m_fileSource->IsRunning()) {
    // The position comes in 100-ns units and is reported in whole seconds, with the fraction
    // dropped. While stopped, IsRunning keeps the report from going out at all.
    const std::int64_t seconds = m_fileSource->GetFilePosition() / kLumoTicksPerSecond;
    ParamXml params;
    params.AddLongLong(seconds);
    m_core->Post(msg::kOnFileSrcPosition, params.ToString(), false, hubrix::pool::kCore);
    OPTREL_TRACE("File cap pos: %lld", static_cast<long long>(seconds));
  }
}

void COptrel::RunTask(VideoTask& task) {
  // A view travels as the task's window: the GUI's 32-bit id.
  const auto view = static_cast<optrel::ViewId>(task.window);
  // The observer sees every task before it runs, also one whose type is dropped below.
  if (m_taskObserver) m_taskObserver(task);
  // The task's fields are general slots whose meaning depends on the type: window may be a view, a
  // channel, a width or a caller's number. Whoever fills a task and its case here have to agree,
  // as the compiler cannot notice a mix-up between num1 and num3.
  switch (task.type) {
    case optrel::kTaskCaptureStart:
      CallCapStart(task.text, view, task.num1 != 0);
      return;
    case optrel::kTaskCaptureStop:
      CallCapStop(task.text, view);
      return;
    case optrel::kTaskAddRemote:
      CallAddRemote(view, static_cast<std::uint32_t>(task.num1), task.num3, task.text);
      return;
    case optrel::kTaskRemoveRemoteView:
      RemoveRemoteView(view);
      return;
    case optrel::kTaskLayoutRenderWindow:
      // window: the capture channel; num3 the view, num4 its render window.
      LayoutRenderWindow(task.num1, static_cast<int>(task.window), task.num3,
                         static_cast<LumoWindow>(task.num4));
      return;
    case optrel::kTaskDeviceList:
      // num1 is the id of the event to post and window the requester's number, as PushDeviceList
      // fills them in.
      PostDeviceList(task.num1, task.window);
      return;
    case optrel::kTaskProduceKeyFrame:
      ProduceKeyFrame(task.num1);
      return;
    case optrel::kTaskSetViewRenderType:
      SetViewRenderType(view, task.num1);
      return;
    case optrel::kTaskWindowSnapshot:
      CallWindowSnapshot(view, task.text);
      return;
    case optrel::kTaskReconstructRemote:
      CallReconstructRemote(view, task.num3, static_cast<std::uint32_t>(task.num1), task.text);
      return;
    case optrel::kTaskReportVideoWindowSet:
      ReportVideoWindowSet(task.text, view);
      return;
    case optrel::kTaskStopDeviceVideo:
      StopDeviceVideo(task.text);
      return;
    case optrel::kTaskStartLocalRecord:
      StartLocalRecord();
      return;
    case optrel::kTaskStopLocalRecord:
      StopLocalRecord();
      return;
    case optrel::kTaskStartRtmpPush:
      StartRtmpPush(task.text);
      return;
    case optrel::kTaskStopRtmpPush:
      StopRtmpPush();
      return;
    case optrel::kTaskSetScreenCapLevel:
      SetScreenCapLevel(task.num1);
      return;
    case optrel::kTaskGetDevSizeFormats:
      CallGetDevSizeFormats(task.text);
      return;
    // Both requests end in the same call; by this point it no longer matters which of them brought
    // the values.
    case optrel::kTaskSetCapParam:
    case optrel::kTaskSetCapParamFromOther:
      // The width travels as the window.
      CallSetCapParam(task.text, static_cast<int>(task.window), task.num3, task.num4, task.num5);
      return;
    case optrel::kTaskSetPreprocessFilter:
      SetPreprocessFilter(view, task.text, task.num1);
      return;
    case optrel::kTaskFileSrcStart:
    case optrel::kTaskFileSrcPause:
    case optrel::kTaskFileSrcResume:
    case optrel::kTaskFileSrcStop:
    case optrel::kTaskFileSrcSeek:
    case optrel::kTaskFileSrcMicMix:
      // The whole task is handed on, as RunFileTask needs the type to tell these apart.
      RunFileTask(task);
      return;
    default:
      // The tasks of the features still to come arrive with their requests; a type
      // outside the table is dropped.
      return;
  }
}

// Only queues the wish for a list. The list is put together when the video thread gets to the
// task, so it shows the cameras and settings of that moment, including a change the caller stored
// just before.
void COptrel::PushDeviceList(std::uint32_t customData) {
  VideoTask task;
  task.type = optrel::kTaskDeviceList;
  task.num1 = msg::kOnVideoEnumDevices;
  task.window = customData;
  m_thread->Push(std::move(task));
}

void COptrel::PostDeviceList(int eventId, std::uint32_t customData) {
  const std::string defaultCam = m_settings->DefaultCam();
  std::vector<optrel::ListedDevice> devices;
  {
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    // The settings are read while m_deviceMutex is held, so GetCaptureSettings must not lead back
    // to code that takes this mutex, or the thread would block on itself.
    for (const std::string& name : m_deviceNames)
      devices.push_back(optrel::ListedDevice{name, m_settings->GetCaptureSettings(name)});
  }
  optrel::ListedFileSource file;
  // The two calls lock separately but agree with each other: files are started and stopped on the
  // video thread, which is the one running here.
  if (m_fileSource && m_fileSource->IsRunning())
    file = optrel::ListedFileSource{true, m_fileSource->FilePath()};
  ParamXml params;
  // The requester's number follows the list as the second parameter, so the receiver can match the
  // answer to its request.
  params.AddString(optrel::BuildDeviceListXml(GetUserID(), devices, file, defaultCam))
      .AddInt(static_cast<int>(customData));
  m_core->Post(eventId, params.ToString(), false, hubrix::pool::kCore);
}

// ---- Device changes (the engine's device thread) ----

void COptrel::OnDeviceChange(bool arrived, const std::string& name) {
  // An arrival reads the whole list anew from the engine, while a removal takes out just the
  // reported name.
  if (arrived) {
    RefreshDevNames();
  } else {
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    const auto it = std::find(m_deviceNames.begin(), m_deviceNames.end(), name);
    // A name that is not listed stops nothing. For a listed one the stop is queued instead of run
    // here, because this is the engine's device thread and captures are handled on the video
    // thread.
    if (it != m_deviceNames.end()) {
      m_deviceNames.erase(it);
      VideoTask stop;
      stop.type = optrel::kTaskStopDeviceVideo;
      stop.text = name;
      m_thread->Push(std::move(stop));
    }
  }
  // Goes out after either kind of change, also when the removed name was unknown.
  PushDeviceList();
}

std::vector<std::string> COptrel::DeviceNames() {
  // The list is copied under the lock, so the caller can walk through it while cameras come and
  // go.
  std::lock_guard<std::mutex> lock(m_deviceMutex);
  return m_deviceNames;
}

// ---- Requests ----

int COptrel::GetDefaultVideoDevices(std::string* deviceId) {
  if (!deviceId) return 0;
  const std::string defaultCam = m_settings->DefaultCam();
  std::string name;
  // Without a stored default the name stays empty and the answer is the owner's part alone, such
  // as "42:", whereas the device list carries an empty default id in that case.
  if (!defaultCam.empty()) {
    std::vector<std::string> names;
    {
      std::lock_guard<std::mutex> lock(m_deviceMutex);
      // Copied so that the lock is released before the file source is asked, which takes a lock of
      // its own.
      names = m_deviceNames;
    }
    const bool fileRunning = m_fileSource && m_fileSource->IsRunning();
    name = optrel::ChooseDefaultDevice(names, fileRunning, defaultCam);
  }
  *deviceId = optrel::MakeDeviceId(GetUserID(), name);
  return 0;
}

int COptrel::GetVideoDev(std::int32_t customData) {
  // The number makes the round trip unchanged: -1 is queued as 4294967295 and PostDeviceList casts
  // it back to -1.
  PushDeviceList(static_cast<std::uint32_t>(customData));
  return 0;
}

int COptrel::SetDefaultVideoDevIndex(const char* deviceId) {
  // The setting is stored right here and the new list follows from the video thread. A null id
  // stores an empty name, after which no default is chosen.
  m_settings->SetDefaultCam(optrel::DeviceNameOf(deviceId ? deviceId : ""), true);
  PushDeviceList();
  return 0;
}

int COptrel::EnableVideoDev(const char* deviceId, std::int32_t inUse) {
  // Stored under the bare device name, the key PostDeviceList reads the settings by; the list sent
  // afterwards carries the new value.
  m_settings->SetInUse(optrel::DeviceNameOf(deviceId ? deviceId : ""), inUse);
  PushDeviceList();
  return 0;
}

int COptrel::FileSrcGetName(hubrix::Bytes buffer) {
  // No file source, as before the engine is set up, reads like a stopped one: the caller gets an
  // empty string, not an untouched buffer.
  optrel::CopyToBuffer(m_fileSource ? m_fileSource->FilePath() : std::string(), buffer);
  return 0;
}

int COptrel::GetAddress(char* natIp, std::int32_t* natPort, char* localIp, std::int32_t* listenPort) {
  CP2PAddress::GetAddress(natIp, natPort, localIp, listenPort);
  return 0;
}

int COptrel::OnGetAddress(const char* natIp, std::int32_t natPort, const char* localIp,
                          std::int32_t listenPort) {
  // The answer to the request sent by onGetMediaConfig. The address is stored before listening
  // starts, as StartListen takes no arguments and gets none from here.
  SetAddress(natIp ? natIp : "", natPort, localIp ? localIp : "", listenPort);
  StartListen();
  return 0;
}

int COptrel::GetP2PMediaID(const char* deviceId, std::int64_t userId, hubrix::Bytes buffer) {
  // A null device id still writes to the buffer, leaving an empty string in it.
  optrel::CopyToBuffer(deviceId ? optrel::MakeMediaId(deviceId, userId) : std::string(), buffer);
  return 0;
}

// ---- Bases ----

void COptrel::onLoginSuccess() { CMediaController::onLoginSuccess(); }

// Ends listening only; connections and captures are not touched here.
void COptrel::onSignalDisConnect() { StopListen(); }

void COptrel::onGetMediaConfig() {
  // A local port that is already set means the address need not be asked for again. Otherwise the
  // request is posted to the NAT pool, and OnGetAddress starts listening when the result arrives.
  if (GetLocalPort() != 0) return;
  ParamXml params;
  params.AddInt(kVideoMediaType);
  m_core->Post(msg::kGetNatAddr, params.ToString(), true, hubrix::pool::kNat);
}

int COptrel::Pending(const char* name) {
  {
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    // insert tells whether the name is new, so each name is logged once however often its request
    // comes. The lock is released before the logging, and the caller gets 0 either way.
    if (!m_pendingLogged.insert(name).second) return 0;
  }
  PALVO_LOG(3, "%s: not there yet", name);
  return 0;
}
