// The video thread's executors of capture requests and playout references
// (tasks 0, 1, 6, 7, 8, 23 and 29), with the render surfaces of the views.
//
// A view's render surface stands for the render window a view is given: a
// new one is unattached and 320 x 240; for a live view (a host the GUI or a
// test registered with the surface registry) it is attached to the view,
// visible, and drawn at the picture's own size, which the view scales to its
// area (or at the rectangle the view sets). Letting a render window go
// detaches its surface and destroys it.

#include "Optrel.h"
#include "base/Assert.h"
#include "palvo/Log.h"
#include "vidsurface/VidSurface.h"

using optrel::ViewId;

namespace {

// Detaches the surface and destroys it.
void ReleaseSurface(LumoWindow window) {
  if (window == 0) return;
  vidsurface::AttachView(window, 0);
  vidsurface::DestroySurface(window);
}

}  // namespace

int COptrel::EffectiveRenderType() const {
  // Type 1 while the recorder records or pushes; the default otherwise.
  if (m_recorder && (m_recorder->Recording() || m_recorder->Pushing())) return 1;
  return m_defaultRenderType.load();
}

LumoWindow COptrel::GetRenderWindow(ViewId view) {
  if (const LumoWindow window = m_renders.Window(view); window != 0) return window;
  const LumoWindow window = vidsurface::CreateSurface(0);
  vidsurface::SetRect(window, vidsurface::Rect{0, 0, kRenderWindowWidth, kRenderWindowHeight});
  // Negative views (the conference's capture holds) are never hosts.
  if (view > 0 && vidsurface::IsHostLive(static_cast<vidsurface::ViewId>(view))) {
    vidsurface::AttachView(window, static_cast<vidsurface::ViewId>(view));
    vidsurface::SetRect(window, vidsurface::Rect{});
    vidsurface::SetVisible(window, true);
  }
  m_renders.SetWindow(view, window);
  return window;
}

void COptrel::DestroyRenderWindow(ViewId view) {
  const LumoWindow window = m_renders.Window(view);
  if (window == 0) return;
  m_renders.SetWindow(view, 0);
  ReleaseSurface(window);
}

std::optional<optrel::RenderEntry> COptrel::TakeRenderEntry(ViewId view) {
  m_stats.RemoveSamples(static_cast<std::uint32_t>(view));
  std::optional<optrel::RenderEntry> entry = m_renders.Take(view);
  const int remote = entry ? entry->remoteChannel : -1;
  PALVO_LOG_DETAIL("delRenderCh: channel=%d hwnd=0x%p", remote, optrel::ViewPointer(view));
  if (remote >= 0 && m_base) {
    m_base->Lumo_StopRemotePlayout(remote);
    m_base->Lumo_DestructRemotePlayout(remote);
    m_base->Lumo_DeleteRemoteChannel(remote);
  }
  return entry;
}

void COptrel::DelRenderCh(ViewId view) {
  if (const auto entry = TakeRenderEntry(view)) ReleaseSurface(entry->renderWindow);
}

void COptrel::CallCapStart(const std::string& id, ViewId view, bool show) {
  FUNDARA_ASSERT(m_thread->OnThread());
  const std::string device = optrel::StripToMobile(optrel::StripMediaSuffix(id));
  const bool toMobile = device != optrel::StripMediaSuffix(id);
  m_openUp.Add(device, view == 0);
  const int channel = StartCapture(device);
  int sends = m_captures.GetSendRef(channel);
  LumoWindow window = 0;
  if (view != 0) {
    window = GetRenderWindow(view);
    m_renders.Set(view, channel, -1, id, show ? 1 : 0);
    // The receivers counted for the device take the channel's video.
    const int receivers = m_openUp.Of(device).sends;
    for (int step = 0; step < receivers && sends >= 0 && sends < receivers; ++step)
      sends = m_captures.IncSendRef(channel);
  } else {
    sends = m_captures.IncSendRef(channel);
  }
  if (channel < 0) {
    PALVO_LOG_DETAIL("callCapStart: StartCapture returns %d. No local channel found for   devID=%s", channel,
                     device.c_str());
    if (view != 0) {
      DestroyRenderWindow(view);
      PostWindowSet(id, view, 0);
    }
    return;
  }
  const bool shows = view != 0 && show;
  if (shows) {
    m_deviceRenders.Take(device, m_defaultRenderType.load());
    const int renderType = EffectiveRenderType();
    if (m_captures.IncPlayoutRef(channel) == 1) {
      if (m_base->Lumo_ConstructLocalPlayout(channel, renderType == 1, 0) == -1)
        PALVO_LOG_ERROR("Lumo_ConstructLocalPlayout error:%d", m_base->GetEngineError());
      if (m_base->Lumo_StartLocalPlayout(channel, window) == -1)
        PALVO_LOG_ERROR("Lumo_StartLocalPlayout error:%d", m_base->GetEngineError());
    } else if (m_base->Lumo_AddLocalPlayoutWindow(channel, window) == -1) {
      PALVO_LOG_ERROR("Lumo_AddLocalPlayoutWindow error:%d", m_base->GetEngineError());
    }
    // The camera's presets come with the camera controls.
    Pending("COptrel::GetCamCtrl");
    int width = kMinCaptureWidth;
    int height = kMinCaptureHeight;
    if (const auto entry = m_captures.Get(channel); entry && !optrel::DeviceNameOf(device).empty()) {
      width = entry->width;
      height = entry->height;
    }
    PostWindowSet(id, view, window);
    PostRenderType(view, renderType);
    PostVideoSize(view, width, height);
  }
  if (sends > 0) StartSend(channel, true, toMobile);
  if (shows) LayoutRenderWindow(-1, channel, view, window);
}

void COptrel::CallCapStop(const std::string& id, ViewId view) {
  FUNDARA_ASSERT(m_thread->OnThread());
  const std::string device = optrel::StripToMobile(optrel::StripMediaSuffix(id));
  const bool toMobile = device != optrel::StripMediaSuffix(id);
  const int refs = m_openUp.Del(device, view == 0);
  if (refs == -1) {
    PALVO_LOG_DETAIL("callCapStop   nDevRef==-1 %s 0x%p", device.c_str(), optrel::ViewPointer(view));
    return;
  }
  const bool last = refs == 0;
  int channel = -1;
  bool shown = false;
  LumoWindow window = 0;
  if (view != 0) {
    // The view's entry goes now; its surface once its playout let it go.
    if (const auto entry = TakeRenderEntry(view)) {
      channel = entry->captureChannel;
      shown = entry->shown != 0;
      window = entry->renderWindow;
    }
    if (channel == -1) channel = m_captures.Find(device);
  } else {
    channel = m_captures.Find(device);
    m_captures.DecSendRef(channel);
  }
  if (channel != -1) {
    StopSend(channel, toMobile);
    if (view != 0 && shown) {
      const int playouts = m_captures.DecPlayoutRef(channel);
      if (playouts >= 0) {
        m_base->Lumo_RemoveLocalPlayoutWindow(channel, window);
        if (playouts == 0) m_base->Lumo_DestructLocalPlayout(channel);
      }
    }
  }
  ReleaseSurface(window);
  if (channel == -1) return;
  // The media-file source stops only through its own requests.
  if (last && optrel::DeviceNameOf(device) != optrel::kFileSourceName) StopCapture(device, false);
  PALVO_LOG_DETAIL("--------callCapStop hwnd=0x%p, strDevID=%s ref=%d", optrel::ViewPointer(view),
                   device.c_str(), refs);
}

void COptrel::CallAddRemote(ViewId view, std::uint32_t format, int captureChannel,
                            const std::string& mediaId) {
  FUNDARA_ASSERT(m_thread->OnThread());
  if (!m_base || m_renders.RemoteChannel(view) >= 0) return;
  int channel = -1;
  if (m_base->Lumo_CreateRemoteChannel(channel) == -1) {
    PALVO_LOG_ERROR("Lumo_CreateRemoteChannel  error:%d", m_base->GetEngineError());
    return;
  }
  const LumoWindow window = GetRenderWindow(view);
  optrel::DeviceRenderTable::Entry& device =
      m_deviceRenders.Take(optrel::StripMediaSuffix(mediaId), m_defaultRenderType.load());
  const int renderType = EffectiveRenderType();
  if (m_base->Lumo_ConstructRemotePlayout(channel, format, renderType == 1, 0) == -1) {
    PALVO_LOG_ERROR("Lumo_ConstructRemotePlayout  error:%d", m_base->GetEngineError());
    // The next packet tries again with a channel of its own.
    m_base->Lumo_DeleteRemoteChannel(channel);
    return;
  }
  if (captureChannel == -1 && !m_liveViews.Contains(view)) {
    // The view was closed meanwhile.
    m_base->Lumo_DestructRemotePlayout(channel);
    m_base->Lumo_DeleteRemoteChannel(channel);
    DestroyRenderWindow(view);
    return;
  }
  device.format = format;
  if (m_base->Lumo_StartRemotePlayout(channel, window) == -1)
    PALVO_LOG_ERROR("Lumo_StartRemotePlayout  error:%d", m_base->GetEngineError());
  m_renders.Set(view, captureChannel, channel, mediaId, 1);
  // The picture starts with the sender's next key frame, asked for now.
  RequestKeyFrameFrom(mediaId);
  PostRenderType(view, renderType);
  PostVideoSize(view, LumoFormatWidth(format), LumoFormatHeight(format));
  LayoutRenderWindow(channel, -1, view, window);
  PALVO_LOG_DETAIL("----------callAddRemote hwnd=0x%p nCh=%d", optrel::ViewPointer(view), channel);
}

void COptrel::RemoveRemoteView(ViewId view) {
  m_liveViews.Remove(view);
  DelRenderCh(view);
}

void COptrel::LayoutRenderWindow(int remoteChannel, int captureChannel, ViewId view, LumoWindow window) {
  if ((remoteChannel < 0 && captureChannel < 0) || window == 0 || !m_window) return;
  // A live view's surface has the rectangle its view gives it, an unattached
  // one its own; one of no size is not laid out.
  const std::optional<vidsurface::Rect> rect = vidsurface::GetRect(window);
  if (!rect || (rect->Width() == 0 && rect->Height() == 0)) return;
  const LumoRect area{0, 0, rect->Width(), rect->Height()};
  const int answer = remoteChannel < 0 ? m_window->Lumo_SetLocalWindowRect(captureChannel, window, area)
                                       : m_window->Lumo_SetRemoteWindowRect(remoteChannel, area);
  if (answer == -1)
    PALVO_LOG_DETAIL("LayoutRenderWindow: view 0x%p error %d", optrel::ViewPointer(view),
                     m_base->GetEngineError());
}

void COptrel::ReportVideoWindowSet(const std::string& deviceId, ViewId view) {
  m_liveViews.Add(view);
  const LumoWindow window = GetRenderWindow(view);
  PALVO_LOG_DETAIL(
      "CLIENT-->UI MSG_UI_VIDEO_SETVIDEOWINDOW_END_RESPONSE strDevID = %s hwnd = %phwndVideoOwner = %p",
      deviceId.c_str(), optrel::ViewPointer(view), optrel::IdPointer(window));
  PostWindowSet(deviceId, view, window);
}

void COptrel::StopDeviceVideo(const std::string& name) {
  // The camera went: its capture stops.
  PALVO_LOG_DETAIL("COptrel::StopDeviceVideo %s", name.c_str());
  const std::string device = optrel::MakeDeviceId(GetUserID(), name);
  StopSend(m_captures.Find(device), false);
  StopCapture(device, false);
}
