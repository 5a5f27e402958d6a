// Capture parameters, size lists and pre-processing filters: the size list
// of a camera (10512, answered by 20509), a new capture size, rate and bit
// rate (10513, and another member's 129), and a filter switched on the
// channel a view shows (10542).
//
// A size or rate cannot change on a running capture: the device gets a new
// capture channel, and every preview and send of the old one moves to it.

#include <algorithm>

#include "Optrel.h"
#include "base/Assert.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "palvo/Log.h"
#include "util/ParamXml.h"
#include "util/Utility.h"
#include "vidsurface/VidSurface.h"
#include "xml/Element.h"

namespace msg = hubrix::msg;
using optrel::VideoTask;
using optrel::ViewId;

namespace optrel {

std::string BuildSizeListXml(const std::string& deviceId, const std::vector<std::pair<int, int>>& sizes,
                             const CaptureSettings& settings) {
  judo::Element root("xml");
  judo::Element* list = root.AddElement("sizelist");
  int selected = 0;
  for (std::size_t index = 0; index < sizes.size(); ++index) {
    const auto [width, height] = sizes[index];
    judo::Element* size = list->AddElement("size");
    size->PutAttrib("w", UnsignedText(width));
    size->PutAttrib("h", UnsignedText(height));
    // The last equal one counts.
    if (width == settings.width && height == settings.height) selected = static_cast<int>(index);
  }
  root.PutAttrib("devid", deviceId);
  root.PutAttrib("selectedindex", std::to_string(selected));
  root.PutAttrib("fps", UnsignedText(settings.frameRate));
  root.PutAttrib("bps", UnsignedText(settings.bitRate));
  return root.ToString();
}

}  // namespace optrel

// ---- Requests (pool 0) ----

int COptrel::GetDevSizeFormats(const char* deviceId) {
  VideoTask task;
  task.type = optrel::kTaskGetDevSizeFormats;
  task.text = deviceId ? deviceId : "";
  m_thread->Push(std::move(task));
  return 0;
}

int COptrel::SetCapParam(const char* deviceId, std::int32_t width, std::int32_t height,
                         std::int32_t frameRate, std::int32_t bitRate) {
  const std::string device = deviceId ? deviceId : "";
  VideoTask task;
  task.type = optrel::kTaskSetCapParam;
  task.text = device;
  task.num1 = m_captures.Find(device);
  task.window = static_cast<std::uint32_t>(width);
  task.num3 = height;
  task.num4 = frameRate;
  task.num5 = bitRate;
  // Completed on every path, also when the video thread stops first.
  m_thread->PushAndWait(std::move(task));
  PALVO_LOG_DETAIL("SetCapParam return.  %s, sizeIndex %dx%d, fps %d, bps %d", device.c_str(), width, height,
                   frameRate, bitRate);
  return 0;
}

int COptrel::setPreprocess(std::int32_t customData, const char* filter, std::int32_t value) {
  VideoTask task;
  task.type = optrel::kTaskSetPreprocessFilter;
  task.window = static_cast<std::uint32_t>(customData);
  task.text = filter ? filter : "";
  task.num1 = value;
  m_thread->Push(std::move(task));
  return 0;
}

// ---- The video thread ----

void COptrel::CallGetDevSizeFormats(const std::string& deviceId) {
  const std::string name = optrel::DeviceNameOf(deviceId);
  const optrel::CaptureSettings settings = m_settings->GetCaptureSettings(name);
  ParamXml params;
  params.AddString(optrel::BuildSizeListXml(deviceId, SizeList(name), settings));
  m_core->Post(msg::kOnVideoSizeFormats, params.ToString(), false, hubrix::pool::kCore);
}

void COptrel::ApplyStoredFilters(int channel, const optrel::CaptureSettings& settings) {
  for (const auto& [filter, enable] : settings.filters) {
    if (enable != 0) m_preProcess->Lumo_EnableFilterByName(channel, Utf8ToWide(filter).c_str());
  }
}

void COptrel::CallSetCapParam(const std::string& deviceId, int width, int height, int frameRate,
                              int bitRate) {
  FUNDARA_ASSERT(m_thread->OnThread());
  if (deviceId.empty() || !m_base) return;
  const std::string name = optrel::DeviceNameOf(deviceId);
  const std::u16string wideName = Utf8ToWide(name);
  if (width == 0 || height == 0) {
    PALVO_LOG_ERROR("SetCapParam   Invalid w=%d h=%d for dev %s", width, height, deviceId.c_str());
    return;
  }
  // The media file and the screen play at their own size: a camera's
  // capture built on their channel would stop them behind their owners'
  // backs.
  if (name == optrel::kFileSourceName || name.find(optrel::kScreenCaptureName) != std::string::npos) {
    PALVO_LOG_ERROR("SetCapParam   dev %s has no capture size of its own", deviceId.c_str());
    return;
  }
  // The channel as it is now: a capture that started after the request was
  // queued is the one to replace.
  const int channel = m_captures.Find(deviceId);
  PALVO_LOG_DETAIL("SetCapParam capCh=%d %dX%d %dFps %dbps", channel, width, height, frameRate, bitRate);
  if (channel == -1) {
    // Nothing captures the camera: the next capture starts with the new
    // values. Starting one here would run the camera for nobody, at the
    // word of whoever sent the request.
    const optrel::CaptureSettings stored = m_settings->GetCaptureSettings(name);
    m_settings->SaveCaptureSettings(name, width, height, frameRate, bitRate, stored.inUse);
    m_settings->SetDefaultCam(name, false);
    PushDeviceList();
    return;
  }
  const int sends = std::max(0, m_captures.GetSendRef(channel));
  m_base->Lumo_StopSend(channel, false);

  // The views leave the old channel, hidden until the new one shows in them.
  const std::vector<ViewId> views = m_renders.SetCaptureOfDevice(deviceId, -1);
  std::map<ViewId, bool> visible;
  for (const ViewId view : views) {
    const LumoWindow window = m_renders.Window(view);
    visible[view] = vidsurface::IsVisible(window);
    const int refs = m_captures.DecPlayoutRef(channel);
    if (refs >= 0) m_base->Lumo_RemoveLocalPlayoutWindow(channel, window);
    if (refs == 0) m_base->Lumo_DestructLocalPlayout(channel);
    vidsurface::SetVisible(window, false);
  }
  StopCapture(deviceId, false);

  int fresh = -1;
  if (m_base->Lumo_CreateLocalChannel(fresh) == -1) {
    PALVO_LOG_ERROR("Lumo_CreateLocalChannel Faill, Error code %d", m_base->GetEngineError());
    return;
  }
  m_titles->SetHeight(name, height);
  m_device->Lumo_SetVideoDevice(fresh, wideName.c_str());
  if (m_base->Lumo_ConstructDeviceCapturing(fresh, width, height, frameRate, 0) == -1) {
    PALVO_LOG_ERROR("SetCapParam Lumo_ConstructDeviceCapturing Fail %d", m_base->GetEngineError());
    m_base->Lumo_DestructDeviceCapturing(fresh);
    m_base->Lumo_DeleteChannel(fresh);
    return;
  }
  if (m_base->Lumo_StartDeviceCapturing(fresh) == -1) {
    PALVO_LOG_ERROR("SetCapParam Lumo_StartDeviceCapturing Fail %d", m_base->GetEngineError());
    m_base->Lumo_DestructDeviceCapturing(fresh);
    m_base->Lumo_DeleteChannel(fresh);
    return;
  }
  SetKeyFramePending(fresh, true);
  if (m_network->Lumo_SetExternalTransport(fresh, m_transport.get()) == -1)
    PALVO_LOG_DETAIL("Lumo_SetExternalTransport Faill, Error code %d", m_base->GetEngineError());
  LumoCodecRecord codec{};
  if (GetSendCodec(m_codec, codec) == 0) {
    codec.bitRateKbps = bitRate;
    if (m_codec->Lumo_SetSendCodec(fresh, codec) == -1)
      PALVO_LOG_DETAIL("Lumo_SetSendCodec Faill, Error code %d", m_base->GetEngineError());
  }
  if (!m_captures.Add(fresh, deviceId, width, height))
    PALVO_LOG_ERROR("channel=%d is in use,   devID=%s", fresh, deviceId.c_str());
  m_captures.SetSendRef(fresh, sends);
  if (sends > 0) {
    if (m_base->Lumo_StartSend(fresh, false) == -1)
      PALVO_LOG_ERROR("SetCapParam Lumo_StartSend Fail %d", m_base->GetEngineError());
    else
      m_captures.SetSending(fresh, true);
  }
  m_renders.SetCaptureOfDevice(deviceId, fresh);

  const optrel::CaptureSettings stored = m_settings->GetCaptureSettings(name);
  m_settings->SaveCaptureSettings(name, width, height, frameRate, bitRate, stored.inUse);
  m_settings->SetDefaultCam(name, false);
  // The filters the user switched on stay on for the new channel.
  ApplyStoredFilters(fresh, stored);

  const int renderType = EffectiveRenderType();
  for (const ViewId view : views) {
    const LumoWindow window = m_renders.Window(view);
    if (m_captures.IncPlayoutRef(fresh) == 1) {
      if (m_base->Lumo_ConstructLocalPlayout(fresh, renderType == 1, 0) == -1)
        PALVO_LOG_ERROR("Lumo_ConstructLocalPlayout error:%d", m_base->GetEngineError());
      if (m_base->Lumo_StartLocalPlayout(fresh, window) == -1)
        PALVO_LOG_ERROR("Lumo_StartLocalPlayout error:%d", m_base->GetEngineError());
    } else if (m_base->Lumo_AddLocalPlayoutWindow(fresh, window) == -1) {
      PALVO_LOG_ERROR("Lumo_AddLocalPlayoutWindow error:%d", m_base->GetEngineError());
    }
    vidsurface::SetVisible(window, visible[view]);
    PostRenderType(view, renderType);
    PostVideoSize(view, width, height);
    LayoutRenderWindow(-1, fresh, view, window);
  }
  // The stored title texts return on the new channel.
  ApplyStoredBanner(deviceId, optrel::kBannerType);
  ApplyStoredBanner(deviceId, optrel::kCaptionType);
  PushDeviceList();
}

void COptrel::SetPreprocessFilter(ViewId view, const std::string& filter, int value) {
  const std::optional<optrel::RenderEntry> entry = m_renders.Get(view);
  if (!entry || entry->captureChannel == -1 || !m_preProcess) return;
  const auto found = std::find(m_filterNames.begin(), m_filterNames.end(), filter);
  if (found == m_filterNames.end()) return;
  const int index = static_cast<int>(found - m_filterNames.begin());
  const int answer = value != 0 ? m_preProcess->Lumo_EnableFilter(entry->captureChannel, index)
                                : m_preProcess->Lumo_DisableFilter(entry->captureChannel, index);
  if (answer == -1)
    PALVO_LOG_DETAIL("setPreprocess %s: engine error %d", filter.c_str(), m_base->GetEngineError());
  m_settings->SetPreprocess(optrel::DeviceNameOf(optrel::StripMediaSuffix(entry->deviceId)), filter, value);
}
