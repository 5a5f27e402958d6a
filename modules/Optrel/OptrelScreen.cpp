// Screen sharing: the screen capture's requests (139 to 144), which fill
// the screen video source and drive the capture of the device
// "screencapture", and the change of its sharing level (task 30), which
// gives the device a new capture channel at the level's rates and moves its
// views and its sending there.

#include <map>

#include "Optrel.h"
#include "base/Assert.h"
#include "palvo/Log.h"
#include "util/Utility.h"

using optrel::VideoTask;
using optrel::ViewId;

// Builds the id from the current user's id and the fixed capture name. The capture table and the
// views are both looked up by this id, so every caller has to take it from here.
std::string COptrel::ScreenDeviceId() {
  return optrel::MakeDeviceId(GetUserID(), optrel::kScreenCaptureName);
}

int COptrel::GetScreenCapDevName(hubrix::Bytes buffer) {
  optrel::CopyToBuffer(ScreenDeviceId(), buffer);
  return 0;
}

int COptrel::CreateScreenCapture(std::int32_t processId, std::int32_t display) {
  PALVO_LOG_DETAIL("COptrel::CreateScreenCapture pid = %d, display = %d", processId, display);
  const optrel::ScreenDisplayChoice choice =
      optrel::ChooseScreenDisplay(LumoEnumerateDisplays(), display, true, false);
  if (choice.width == 0 || choice.height == 0)
    PALVO_LOG_ERROR("CreateScreenCapture: no size for display %d", display);
  m_screenSource.SetRegion(0, 0, choice.width, choice.height, processId, 0, display);
  return 0;
}

// Clears the region flag at once on the calling thread, while the stop itself is queued. The 0
// returned therefore means the request was queued, not that the capture has ended.
int COptrel::CloseScreenCapture() {
  PALVO_LOG_DETAIL("COptrel::CloseScreenCapture");
  m_screenSource.ClearRegionFlag();
  VideoTask task;
  task.type = optrel::kTaskStopDeviceVideo;
  // The task carries the bare capture name, not the full id that ScreenDeviceId builds.
  task.text = optrel::kScreenCaptureName;
  m_thread->Push(std::move(task));
  return 0;
}

// Only queues the level. The channel swap has to run on the task thread, which SetScreenCapLevel
// asserts.
int COptrel::SetScreenCaptureLevel(std::int32_t level) {
  PALVO_LOG_DETAIL("COptrel::SetScreenCaptureLevel level = %d", level);
  VideoTask task;
  task.type = optrel::kTaskSetScreenCapLevel;
  task.num1 = level;
  m_thread->Push(std::move(task));
  return 0;
}

int COptrel::SetScreenCapturePID(std::int32_t processId) {
  const int channel = m_captures.Find(ScreenDeviceId());
  PALVO_LOG_DETAIL("COptrel::SetScreenCapturePID pid = %d, channel = %d", processId, channel);
  // With no capture channel for the screen, the process id is dropped and the call still returns
  // 0.
  if (channel >= 0) m_screenSource.SetProcessId(channel, processId);
  return 0;
}

// Replaces the channel rather than retuning it: stop the old one, create and start a new one, then
// restore sending and views. Without an engine or a running screen capture it does nothing, and
// the level is not stored.
void COptrel::SetScreenCapLevel(int level) {
  FUNDARA_ASSERT(m_thread->OnThread());
  if (!m_base) return;
  const std::string deviceId = ScreenDeviceId();
  const int channel = m_captures.Find(deviceId);
  if (channel < 0) return;
  // Read before the old channel is torn down, because the new channel takes over this count. A
  // negative result counts as no senders.
  const int sends = std::max(0, m_captures.GetSendRef(channel));
  m_base->Lumo_StopSend(channel, false);

  // The views leave the old channel, hidden until the new one shows in them.
  const std::vector<ViewId> views = m_renders.SetCaptureOfDevice(deviceId, -1);
  for (const ViewId view : views) {
    const LumoWindow window = m_renders.Window(view);
    // Each view gives up one playout reference. With two views the count goes 2, 1, 0: both
    // windows are removed, and the playout is destructed only after the second.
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
  // The level is set before the parameters are read, so the size recorded and posted below belongs
  // to the new level.
  m_screenSource.SetLevel(level);
  ScreenCaptureParams params{};
  m_screenSource.GetParams(params);
  // Marked before the capture starts, so the flag is already in place when the first frame
  // arrives.
  SetKeyFramePending(fresh, true);
  if (m_screenSource.Start(fresh) != 0)
    PALVO_LOG_DETAIL("SetScreenCapLevel start capture Faill, Error code %d", m_base->GetEngineError());
  if (m_network->Lumo_SetExternalTransport(fresh, m_transport.get()) == -1)
    PALVO_LOG_DETAIL("Lumo_SetExternalTransport Faill, Error code %d", m_base->GetEngineError());
  LumoCodecRecord codec{};
  if (GetSendCodec(m_codec, codec) == 0) {
    // Level 0 has its own bit rate; any other value, even a negative one, gets the shared rate.
    codec.bitRateKbps = level == 0 ? optrel::kScreenLevel0BitRate : optrel::kScreenLevelBitRate;
    if (m_codec->Lumo_SetSendCodec(fresh, codec) == -1)
      PALVO_LOG_DETAIL("Lumo_SetSendCodec Faill, Error code %d", m_base->GetEngineError());
  }
  if (sends > 0 && m_base->Lumo_StartSend(fresh, false) == -1)
    PALVO_LOG_ERROR("SetCapParam Lumo_StartSend Fail %d", m_base->GetEngineError());
  if (!m_captures.Add(fresh, deviceId, params.width, params.height))
    PALVO_LOG_ERROR("channel=%d is in use,   devID=%s", fresh, deviceId.c_str());
  // Copies the old count instead of adding one, so 2 senders before the change are still 2 after
  // it.
  m_captures.SetSendRef(fresh, sends);
  if (sends > 0) m_captures.SetSending(fresh, true);
  m_renders.SetCaptureOfDevice(deviceId, fresh);

  const int renderType = EffectiveRenderType();
  for (const ViewId view : views) {
    const LumoWindow window = m_renders.Window(view);
    // The first view constructs and starts the playout, and later ones only add their window to
    // it. With three views that is one start and two additions.
    if (m_captures.IncPlayoutRef(fresh) == 1) {
      if (m_base->Lumo_ConstructLocalPlayout(fresh, renderType == 1, 0) == -1)
        PALVO_LOG_ERROR("Lumo_ConstructLocalPlayout error:%d", m_base->GetEngineError());
      if (m_base->Lumo_StartLocalPlayout(fresh, window) == -1)
        PALVO_LOG_ERROR("Lumo_StartLocalPlayout error:%d", m_base->GetEngineError());
    } else if (m_base->Lumo_AddLocalPlayoutWindow(fresh, window) == -1) {
      PALVO_LOG_ERROR("Lumo_AddLocalPlayoutWindow error:%d", m_base->GetEngineError());
    }
    vidsurface::SetVisible(window, true);
    PostRenderType(view, renderType);
    PostVideoSize(view, params.width, params.height);
    LayoutRenderWindow(-1, fresh, view, window);
  }
}
