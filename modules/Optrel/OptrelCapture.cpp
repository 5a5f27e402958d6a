// Local capture and sending: the send requests 124 and 125, the view
// requests 133 and 134 for own devices, starting and stopping a capture
// channel and the engine's sending on it, the transport's hand-over of each
// encoded packet to the connections, and the connections' flow
// controllers.

#include <mutex>
#include <set>
#include <shared_mutex>

#include "Optrel.h"
#include "base/Assert.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "palvo/Log.h"
#include "util/ParamXml.h"
#include "util/Utility.h"

namespace msg = hubrix::msg;
using optrel::VideoTask;
using optrel::ViewId;

// ---- Requests (pool 0) ----

int COptrel::StartSendVideoData(const char* mediaId) {
  // A null id is counted under the empty string, here and in StopSendVideoData, so the two still
  // pair up.
  const std::string id = mediaId ? mediaId : "";
  PALVO_LOG_DETAIL("COptrel::SendVideoData szMediaID = %s", id.c_str());
  int count = 0;
  {
    std::lock_guard<std::mutex> lock(m_sendRefMutex);
    // A new id starts at 0 and becomes 1 here. Two starts for one id give 1 and then 2, and only
    // the first queues a capture task.
    count = ++m_sendRefs[id];
  }
  if (count == 1) {
    VideoTask task;
    task.type = optrel::kTaskCaptureStart;
    task.text = id;
    task.num1 = 1;
    m_thread->Push(std::move(task));
  }
  return 0;
}

int COptrel::StopSendVideoData(const char* mediaId) {
  const std::string id = mediaId ? mediaId : "";
  PALVO_LOG_DETAIL("COptrel::StopSendVideoData szMediaID = %s", id.c_str());
  // Starts as true so that a stop for an id without a count still queues the stop task.
  bool stop = true;
  {
    std::lock_guard<std::mutex> lock(m_sendRefMutex);
    if (const auto it = m_sendRefs.find(id); it != m_sendRefs.end()) {
      // With two senders the first stop takes the count from 2 to 1 and the capture goes on; the
      // second reaches 0 and erases the entry, so that a later start counts from 1 again.
      stop = --it->second <= 0;
      if (stop) m_sendRefs.erase(it);
    }
  }
  if (stop) StopLocalCapture(id);
  return 0;
}

// Only queues the stop; the capture itself is ended later on the video thread. No window is set in
// the task, unlike in CloseVideoHwnd.
void COptrel::StopLocalCapture(const std::string& mediaId) {
  PALVO_LOG_DETAIL("COptrel::StopLocalCapture strMediaID = %s", mediaId.c_str());
  VideoTask task;
  task.type = optrel::kTaskCaptureStop;
  task.text = mediaId;
  m_thread->Push(std::move(task));
}

int COptrel::SetVideoHwnd(std::int64_t userId, const char* deviceId, std::int32_t window, bool show) {
  const std::string device = deviceId ? deviceId : "";
  PALVO_LOG_DETAIL("COptrel::SetVideoHwnd userId = %lld, sDevId = %s, hwnd = %p",
                   static_cast<long long>(userId), device.c_str(), optrel::ViewPointer(window));
  if (device.empty()) {
    PALVO_LOG_DETAIL("NULL == sDevId || 0 == strlen(sDevId)");
    return 0;
  }
  // A user id of 0 counts as remote, even while GetUserID also returns 0.
  if (userId == 0 || userId != GetUserID()) return addRemoteRender(device, window);
  VideoTask task;
  task.type = optrel::kTaskCaptureStart;
  // The cast keeps the 32 bits of a negative handle: -1 becomes 4294967295.
  task.window = static_cast<std::uint32_t>(window);
  task.text = device;
  task.num1 = show ? 1 : 0;
  m_thread->Push(std::move(task));
  return 0;
}

int COptrel::CloseVideoHwnd(std::int64_t userId, const char* deviceId, std::int32_t window) {
  const std::string device = deviceId ? deviceId : "";
  PALVO_LOG_DETAIL("COptrel::CloseVideoHwnd userId = %lld, sDevId = %s, hwnd = %p",
                   static_cast<long long>(userId), device.c_str(), optrel::ViewPointer(window));
  // A window of 0 is refused here, whereas SetVideoHwnd lets it through.
  if (device.empty() || window == 0) {
    PALVO_LOG_DETAIL("NULL == sDevId || 0 == strlen(sDevId) || hwnd == NULL");
    return 0;
  }
  if (userId == 0 || userId != GetUserID()) {
    delRemoteRender(device, window);
    return 0;
  }
  VideoTask task;
  task.type = optrel::kTaskCaptureStop;
  task.window = static_cast<std::uint32_t>(window);
  task.text = device;
  m_thread->Push(std::move(task));
  return 0;
}

// ---- Capture and sending (the video thread) ----

const std::vector<std::pair<int, int>>& COptrel::SizeList(const std::string& name) {
  // The list is kept per device name after the first successful query. An empty result is not
  // final: the next call asks the device again.
  std::vector<std::pair<int, int>>& sizes = m_sizeLists[name];
  if (sizes.empty() && m_device) {
    const std::u16string wide = Utf8ToWide(name);
    const int count = m_device->Lumo_GetCaptureSizeCount(wide.c_str());
    for (int index = 0; index < count; ++index) {
      int width = 0;
      int height = 0;
      // Sizes that cannot be read or are too narrow are skipped, and the rest keep the device's
      // order. StartCapture takes the first one as its default.
      if (m_device->Lumo_GetCaptureSize(wide.c_str(), index, width, height) == 0 && width >= kMinListedWidth)
        sizes.emplace_back(width, height);
    }
  }
  return sizes;
}

// Returns the channel, or -1 on failure. Each failing step undoes what was set up before it and
// posts a capture error, except that a missing engine gives -1 without a post.
int COptrel::StartCapture(const std::string& deviceId) {
  FUNDARA_ASSERT(m_thread->OnThread());
  // A device already being captured keeps its channel, so calling again creates no second one.
  if (const int channel = m_captures.Find(deviceId); channel >= 0) return channel;
  if (!m_base) return -1;
  PALVO_LOG_DETAIL("<<<StartCapture: devID=%s", deviceId.c_str());
  int channel = -1;
  if (m_base->Lumo_CreateLocalChannel(channel) == -1) {
    PALVO_LOG_DETAIL("Lumo_CreateLocalChannel Faill, Error code %d", m_base->GetEngineError());
    PostCaptureError(deviceId, kErrorCreateChannel);
    return -1;
  }
  // Screen captures are recognised by a name inside the device id. They return early and use no
  // camera size, banner or filter settings.
  if (deviceId.find(optrel::kScreenCaptureName) != std::string::npos) {
    if (m_screenSource.Start(channel) != 0) {
      // No X display, or a region on no monitor: reported as a camera that
      // does not start, and the channel made for it goes again.
      const int error = m_base->GetEngineError();
      // The error code was read above, before this call, so the deletion cannot change what is
      // logged.
      m_base->Lumo_DeleteChannel(channel);
      PALVO_LOG_DETAIL("ScreenVideoSource::Start Faill, Error code %d", error);
      PostCaptureError(deviceId, kErrorStartCapture);
      return -1;
    }
    ScreenCaptureParams params{};
    // The size recorded for the channel is the one the screen source reports, not a camera
    // setting.
    m_screenSource.GetParams(params);
    if (!m_captures.Add(channel, deviceId, params.width, params.height))
      PALVO_LOG_ERROR("channel=%d is in use,   devID=%s", channel, deviceId.c_str());
    PALVO_LOG_DETAIL(">>>StartCapture: devID=%s channel=%d", deviceId.c_str(), channel);
    return channel;
  }

  const std::string name = optrel::DeviceNameOf(deviceId);
  const std::u16string wideName = Utf8ToWide(name);
  const int selected = m_device->Lumo_SetVideoDevice(channel, wideName.c_str());
  // The size is settled in steps: the minimum, then the first listed size, then the minimum again
  // if that is too small, and last the stored size, which wins without a minimum check.
  int width = kMinCaptureWidth;
  int height = kMinCaptureHeight;
  if (const auto& sizes = SizeList(name); !sizes.empty()) {
    width = sizes.front().first;
    height = sizes.front().second;
  }
  // One short side replaces both, so a listed width is never combined with the minimum height or
  // the reverse.
  if (width < kMinCaptureWidth || height < kMinCaptureHeight) {
    width = kMinCaptureWidth;
    height = kMinCaptureHeight;
  }
  if (selected == -1) {
    m_base->Lumo_DeleteChannel(channel);
    PALVO_LOG_DETAIL("Lumo_SetVideoDevice Faill, Error code %d", m_base->GetEngineError());
    PostCaptureError(deviceId, kErrorSelectCamera);
    return -1;
  }
  const optrel::CaptureSettings settings = m_settings->GetCaptureSettings(name);
  // Both sides must be stored: 1280 by 0 counts as no setting and the default stays.
  if (settings.width != 0 && settings.height != 0) {
    width = settings.width;
    height = settings.height;
  }
  if (m_base->Lumo_ConstructDeviceCapturing(channel, width, height, settings.frameRate, 0) == -1) {
    PALVO_LOG_DETAIL("Lumo_ConstructDeviceCapturing Faill, Error code %d", m_base->GetEngineError());
    m_base->Lumo_DeleteChannel(channel);
    PostCaptureError(deviceId, kErrorConstructCapture);
    return -1;
  }
  if (m_base->Lumo_StartDeviceCapturing(channel) == -1) {
    // The error is saved before the cleanup calls, which run in reverse order of the setup.
    const int error = m_base->GetEngineError();
    m_base->Lumo_DestructDeviceCapturing(channel);
    m_base->Lumo_DeleteChannel(channel);
    PALVO_LOG_DETAIL("Lumo_StartDeviceCapturing Faill, Error code %d", error);
    PostCaptureError(deviceId, kErrorStartCapture);
    return -1;
  }
  // The channel is entered only once capturing runs, so m_captures holds no channel whose start
  // failed. The title height, banners and filters follow, using the size finally chosen.
  if (!m_captures.Add(channel, deviceId, width, height))
    PALVO_LOG_ERROR("channel=%d is in use,   devID=%s", channel, deviceId.c_str());
  m_titles->SetHeight(name, height);
  ApplyStoredBanner(deviceId, optrel::kBannerType);
  ApplyStoredBanner(deviceId, optrel::kCaptionType);
  ApplyStoredFilters(channel, settings);
  PALVO_LOG_DETAIL(">>>StartCapture: devID=%s channel=%d (%u, %u) fps=%u", deviceId.c_str(), channel,
                   static_cast<unsigned>(width), static_cast<unsigned>(height),
                   static_cast<unsigned>(settings.frameRate));
  return channel;
}

void COptrel::StopCapture(const std::string& deviceId, bool fileSource) {
  FUNDARA_ASSERT(m_thread->OnThread());
  if (!m_base) return;
  // Removing the entry first makes a repeated stop return below. It also means that packets still
  // arriving from the capture threads find no device in SendToConnections and are not sent.
  const int channel = m_captures.Remove(deviceId);
  if (channel < 0) return;
  PALVO_LOG_DETAIL("COptrel::StopCapture nChannel = %d", channel);
  // The screen test comes before fileSource, so a screen device is stopped as a screen whatever
  // that flag says.
  if (deviceId.find(optrel::kScreenCaptureName) != std::string::npos) {
    m_screenSource.Stop(channel);
    m_base->Lumo_DeleteChannel(channel);
  } else if (fileSource) {
    if (m_fileSource) m_fileSource->FileSrcStop();
  } else {
    // Stop, destruct, delete is the reverse of the order in StartCapture.
    m_base->Lumo_StopDeviceCapturing(channel);
    m_base->Lumo_DestructDeviceCapturing(channel);
    m_base->Lumo_DeleteChannel(channel);
  }
}

// Copies the first codec of type kSendCodecType into record and returns 0. With no codec interface
// or no match it returns -1 and leaves record as it was.
int COptrel::GetSendCodec(LumoCodec* codec, LumoCodecRecord& record) {
  if (!codec) return -1;
  const int count = codec->NumberOfCodecs();
  for (int index = 0; index < count; ++index) {
    LumoCodecRecord candidate{};
    if (codec->GetCodec(index, candidate) == 0 && candidate.type == kSendCodecType) {
      record = candidate;
      return 0;
    }
  }
  return -1;
}

// Sets the transport, then the codec, then starts the engine's sending. The channel must already
// be in m_captures; otherwise nothing happens.
void COptrel::StartSend(int channel, bool onlyFirstSender, bool toMobile) {
  FUNDARA_ASSERT(m_thread->OnThread());
  if (channel < 0) {
    PALVO_LOG_ERROR("StartSend: channel=%d", channel);
    return;
  }
  const std::optional<optrel::CaptureEntry> entry = m_captures.Get(channel);
  if (!entry) return;
  // With onlyFirstSender a sender count above 1 means an earlier request has already dealt with
  // the start.
  if (onlyFirstSender && entry->sendRefs > 1) return;
  // Sending already: one stream per channel, whoever asks again.
  if (entry->send == optrel::kSending) return;
  PALVO_LOG_DETAIL("StartSend: channel=%d devID=%s", channel, entry->deviceId.c_str());
  const optrel::CaptureSettings settings =
      m_settings->GetCaptureSettings(optrel::DeviceNameOf(entry->deviceId));
  // A failure here is logged but does not end the start, unlike the codec and send failures below.
  if (m_network->Lumo_SetExternalTransport(channel, m_transport.get()) == -1)
    PALVO_LOG_DETAIL("Lumo_SetExternalTransport Faill, Error code %d", m_base->GetEngineError());
  LumoCodecRecord record{};
  if (const int answer = GetSendCodec(m_codec, record); answer != 0) {
    PALVO_LOG_DETAIL("StartSend: GetCodec Failed with %d", answer);
    return;
  }
  // The codec's own bit rate is replaced by the one stored for the device.
  record.bitRateKbps = settings.bitRate;
  // For a mobile viewer the minimum capture size is passed along as well; otherwise the codec is
  // set without a size.
  const int set = toMobile ? m_codec->Lumo_SetSendCodec(channel, record, kMinCaptureWidth, kMinCaptureHeight)
                           : m_codec->Lumo_SetSendCodec(channel, record);
  if (set == -1) {
    PALVO_LOG_DETAIL("Lumo_SetSendCodec Faill, Error code %d", m_base->GetEngineError());
    return;
  }
  if (m_base->Lumo_StartSend(channel, toMobile) == -1) {
    PALVO_LOG_DETAIL("Lumo_StartSend Faill, Error code %d", m_base->GetEngineError());
    return;
  }
  // Set only after the engine has accepted the start, so a failed attempt does not block the next
  // one through the kSending check above.
  m_captures.SetSending(channel, true);
}

void COptrel::StopSend(int channel, bool toMobile) {
  FUNDARA_ASSERT(m_thread->OnThread());
  const std::optional<optrel::CaptureEntry> entry = m_captures.Get(channel);
  // The sender count is only read here, so it must have dropped to 0 before this call for the
  // sending to stop.
  if (!entry || entry->sendRefs > 0) return;
  PALVO_LOG_DETAIL("StopSend: channel=%d devID=%s", channel, entry->deviceId.c_str());
  if (!m_base) return;
  m_base->Lumo_StopSend(channel, toMobile);
  m_captures.SetSending(channel, false);
}

// ---- The transport (the engine's capture threads) ----

void COptrel::OnEncodedPacket(int channel, IMediaSampleEx& sample, std::uint32_t format) {
  // If no packet can be built, only the sending is skipped; the statistics and the key frame
  // request are still handled.
  if (VideoPacket* packet = optrel::BuildVideoPacket(sample, format)) {
    // The length covers header and payload: with dl at 1000 it is kVideoPacketHeaderSize + 1000.
    // The packet stays owned here and is freed once all connections have been served.
    SendToConnections(channel, *packet, kVideoPacketHeaderSize + packet->dl);
    FreeVideoPacket(packet);
  }
  // The statistics count the sample's own bytes, without the packet header, once for each view
  // showing this channel.
  const std::int32_t length = sample.GetActualDataLength();
  for (const ViewId view : m_renders.ViewsOfCapture(channel))
    m_stats.AddSample(static_cast<std::uint32_t>(view), length);
  // This runs on an engine thread, so a wanted key frame is passed to the video thread as a task.
  if (m_keyFrames.Take(channel)) {
    VideoTask task;
    task.type = optrel::kTaskProduceKeyFrame;
    task.num1 = channel;
    m_thread->Push(std::move(task));
  }
}

// Returns the given length in every case, even when no connection took the packet.
int COptrel::SendToConnections(int channel, const VideoPacket& packet, int length) {
  const std::optional<std::string> device = m_captures.DeviceOf(channel);
  if (!device) return length;
  // Being a set, it holds an id found under both names once, so that connection gets the packet
  // once.
  std::set<std::string> mediaIds = m_connectionIds.GetMediaIDs(*device);
  // A mobile viewer's connection is recorded under the device id with
  // "[to_mobile]": it takes the same stream.
  mediaIds.merge(m_connectionIds.GetMediaIDs(*device + optrel::kToMobileSuffix));
  // The proxy lock is taken before the controller lock, as in PaceloCounters and
  // DrainPaceloForTest. Taking them the other way round somewhere could deadlock.
  CMutexProxy hold(m_MediaProxyMutex);
  std::shared_lock<std::shared_mutex> controllers(m_paceloMutex);
  for (const std::string& mediaId : mediaIds) {
    if (mediaId.find(*device) == std::string::npos) continue;
    CMediaProxy* proxy = FindProxyOfMediaID(mediaId);
    if (!proxy || !proxy->IsConnected()) continue;
    // The packet goes to the connection's flow controller rather than straight to the proxy. A
    // connection without a controller is passed over.
    if (optrel::VideoPacelo* pacelo = PaceloOf(proxy)) pacelo->Push(packet, length);
  }
  return length;
}

// ---- The connections' flow controllers ----

optrel::VideoPacelo* COptrel::PaceloOf(CMediaProxy* proxy) {
  // Takes no lock itself: the caller must hold m_paceloMutex, and keep it while using the returned
  // pointer, because vReleaseConnection destroys controllers.
  const auto it = m_pacelos.find(proxy);
  return it == m_pacelos.end() ? nullptr : it->second.get();
}

// The caller holds both the proxy lock and the controller lock, since this searches the
// connections and then the controllers.
optrel::VideoPacelo* COptrel::PaceloOfMediaID(const std::string& mediaId) {
  CMediaProxy* proxy = FindProxyOfMediaID(mediaId);
  return proxy ? PaceloOf(proxy) : nullptr;
}

void COptrel::AddPacelo(CMediaProxy* proxy) {
  std::unique_lock<std::shared_mutex> hold(m_paceloMutex);
  auto& pacelo = m_pacelos[proxy];
  // A controller left under the same proxy address is replaced, so a new connection starts with a
  // fresh one.
  pacelo = std::make_unique<optrel::VideoPacelo>(proxy);
  PALVO_LOG_DETAIL("createMediaProxy=%p, Pacelo=%p", static_cast<void*>(proxy),
                   static_cast<void*>(pacelo.get()));
}

CMediaProxy* COptrel::CreateMediaProxy(bool bUseFilter) {
  CMediaProxy* proxy = CMediaController::CreateMediaProxy(bUseFilter);
  AddPacelo(proxy);
  return proxy;
}

CP2PProxy* COptrel::CreateP2PProxy(IOHandle* handle) {
  CP2PProxy* link = CP2PNetController::CreateP2PProxy(handle);
  // No link means no controller, so the map gets no entry for a null proxy.
  if (link) AddPacelo(link);
  return link;
}

void COptrel::vOnWriteDataOK(CMediaProxy* pProxy, const char*, int length) {
  // The connection reporting its own write is alive: only its controller
  // is looked up, without waiting for a send to other connections.
  std::shared_lock<std::shared_mutex> hold(m_paceloMutex);
  // A report that comes after the connection was released finds no controller and is ignored.
  if (optrel::VideoPacelo* pacelo = PaceloOf(pProxy)) pacelo->OnWriteDataOK(length);
}

void COptrel::vReleaseConnection(CMediaProxy* pProxy) {
  // Declared outside the locked block so that the controller is destroyed after the lock is let
  // go. Its destructor therefore holds up neither sends nor write reports.
  std::unique_ptr<optrel::VideoPacelo> released;
  {
    std::unique_lock<std::shared_mutex> hold(m_paceloMutex);
    if (const auto it = m_pacelos.find(pProxy); it != m_pacelos.end()) {
      released = std::move(it->second);
      m_pacelos.erase(it);
    }
  }
}

std::optional<optrel::VideoPacelo::Counters> COptrel::PaceloCounters(const std::string& mediaId) {
  CMutexProxy hold(m_MediaProxyMutex);
  std::shared_lock<std::shared_mutex> controllers(m_paceloMutex);
  optrel::VideoPacelo* pacelo = PaceloOfMediaID(mediaId);
  // An empty result means no connection or no controller, which differs from a controller whose
  // counters are all zero.
  if (!pacelo) return std::nullopt;
  // The counters are returned by value, so the caller can use them after both locks are gone.
  return pacelo->GetCounters();
}

std::pair<std::int64_t, std::int64_t> COptrel::DrainPaceloForTest(const std::string& mediaId) {
  CMutexProxy hold(m_MediaProxyMutex);
  std::shared_lock<std::shared_mutex> controllers(m_paceloMutex);
  optrel::VideoPacelo* pacelo = PaceloOfMediaID(mediaId);
  // An unknown connection yields 0, 0, which a caller cannot tell from a controller that returned
  // two zeros.
  return pacelo ? pacelo->DrainForTest() : std::pair<std::int64_t, std::int64_t>{0, 0};
}

// ---- Events to the GUI ----

void COptrel::PostWindowSet(const std::string& id, ViewId view, LumoWindow window) {
  ParamXml params;
  // The values go in the order id, view, window, with both handles written as pointers.
  params.AddString(id).AddPointer(optrel::ViewPointer(view)).AddPointer(optrel::IdPointer(window));
  m_core->Post(msg::kOnVideoWindowSet, params.ToString(), false, hubrix::pool::kCore);
}

void COptrel::PostRenderType(ViewId view, int renderType) {
  ParamXml params;
  params.AddPointer(optrel::ViewPointer(view)).AddInt(renderType);
  m_core->Post(msg::kOnVideoRenderTypeReport, params.ToString(), false, hubrix::pool::kCore);
}

void COptrel::PostVideoSize(ViewId view, int width, int height) {
  ParamXml params;
  // The view comes first, then width and height in that order.
  params.AddPointer(optrel::ViewPointer(view)).AddInt(width).AddInt(height);
  m_core->Post(msg::kOnVideoSizeReport, params.ToString(), false, hubrix::pool::kCore);
}

// StartCapture's caller sees just -1, so this message is what tells the GUI which step failed,
// through one of the kError codes.
void COptrel::PostCaptureError(const std::string& deviceId, int code) {
  ParamXml params;
  params.AddString(deviceId).AddInt(code);
  m_core->Post(msg::kOnVideoCaptureError, params.ToString(), false, hubrix::pool::kCore);
}
