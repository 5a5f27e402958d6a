// The media-file source's requests: start, pause, resume, stop, seek and
// the microphone mix (10515 to 10520, each waited for until the video
// thread ran it) and the playing file's name (128, answered at once).
//
// A new file takes over the views of the file that played: they leave the
// old channel before it stops and show the new one. Views of a file that
// stops (10518, or a new file that does not open) are detached from its
// channel, so that an engine reusing the number never draws into them;
// they show their background until the file source is opened again.

#include <algorithm>
#include <limits>

#include "Optrel.h"
#include "base/Assert.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "palvo/Log.h"
#include "util/ParamXml.h"

namespace msg = hubrix::msg;
using optrel::VideoTask;
using optrel::ViewId;

namespace {

// A seek beyond these is one to the file's start or end.
constexpr std::int64_t kMaxSeekSeconds = std::numeric_limits<std::int64_t>::max() / kLumoTicksPerSecond;
constexpr std::int64_t kMinSeekSeconds = 0;

VideoTask FileTask(int type) {
  VideoTask task;
  task.type = type;
  return task;
}

}  // namespace

// ---- Requests (pool 0) ----

int COptrel::FileSrcStart(const char* path) {
  VideoTask task = FileTask(optrel::kTaskFileSrcStart);
  task.text = path ? path : "";
  m_thread->PushAndWait(std::move(task));
  return 0;
}

int COptrel::FileSrcPause() {
  m_thread->PushAndWait(FileTask(optrel::kTaskFileSrcPause));
  return 0;
}

int COptrel::FileSrcResume() {
  m_thread->PushAndWait(FileTask(optrel::kTaskFileSrcResume));
  return 0;
}

int COptrel::FileSrcStop() {
  m_thread->PushAndWait(FileTask(optrel::kTaskFileSrcStop));
  return 0;
}

int COptrel::FileSrcSeek(std::int64_t position) {
  VideoTask task = FileTask(optrel::kTaskFileSrcSeek);
  const auto bits = static_cast<std::uint64_t>(position);
  task.num1 = static_cast<int>(static_cast<std::uint32_t>(bits));
  task.num2 = static_cast<int>(static_cast<std::uint32_t>(bits >> 32));
  m_thread->PushAndWait(std::move(task));
  return 0;
}

int COptrel::FileSrcMicMix(std::int32_t mix) {
  VideoTask task = FileTask(optrel::kTaskFileSrcMicMix);
  task.num1 = mix;
  m_thread->PushAndWait(std::move(task));
  return 0;
}

// ---- The video thread ----

std::vector<ViewId> COptrel::DetachFileViews(int channel) {
  std::vector<ViewId> shown;
  for (const ViewId view : m_renders.ViewsOfCapture(channel)) {
    const std::optional<optrel::RenderEntry> entry = m_renders.Get(view);
    m_renders.SetCaptureChannel(view, -1);
    if (!entry || entry->shown == 0) continue;
    shown.push_back(view);
    if (m_captures.DecPlayoutRef(channel) >= 0)
      m_base->Lumo_RemoveLocalPlayoutWindow(channel, entry->renderWindow);
  }
  if (!shown.empty()) m_base->Lumo_DestructLocalPlayout(channel);
  return shown;
}

void COptrel::CallFileSrcStart(const std::string& path) {
  FUNDARA_ASSERT(m_thread->OnThread());
  if (!m_base || !m_fileSource) return;
  const std::string device = optrel::MakeDeviceId(GetUserID(), optrel::kFileSourceName);
  const int old = m_fileSource->Channel();
  std::vector<ViewId> views;
  if (old >= 0) {
    // The views leave the old channel while it still exists.
    views = DetachFileViews(old);
    StopCapture(device, true);
    // A file whose capture entry went some other way stops all the same.
    m_fileSource->FileSrcStop();
  }
  const int fresh = m_fileSource->FileSrcStart(path.c_str());
  PushDeviceList();
  if (fresh == -1) {
    PALVO_LOG_ERROR("callFileSrcStart %s: the file does not play", path.c_str());
    return;
  }
  m_openUp.Add(device, false);
  const optrel::FileSrcMgr::Size size = optrel::FileSrcMgr::PictureSize(path);
  if (!m_captures.Add(fresh, device, size.width, size.height))
    PALVO_LOG_ERROR("channel=%d is in use,   devIndex=%s", fresh, optrel::kFileSourceName);
  const int renderType = EffectiveRenderType();
  if (!views.empty() && m_base->Lumo_ConstructLocalPlayout(fresh, renderType == 1, 0) == -1)
    PALVO_LOG_ERROR("Lumo_ConstructLocalPlayout error:%d", m_base->GetEngineError());
  for (const ViewId view : views) {
    m_renders.SetCaptureChannel(view, fresh);
    const LumoWindow window = m_renders.Window(view);
    const int answer = m_captures.IncPlayoutRef(fresh) == 1
                           ? m_base->Lumo_StartLocalPlayout(fresh, window)
                           : m_base->Lumo_AddLocalPlayoutWindow(fresh, window);
    if (answer == -1) PALVO_LOG_ERROR("callFileSrcStart: playout error:%d", m_base->GetEngineError());
  }
  StartSend(fresh, false, false);
  ParamXml params;
  params.AddLongLong(m_fileSource->GetFileDuration() / kLumoTicksPerSecond);
  m_core->Post(msg::kOnFileSrcDuration, params.ToString(), false, hubrix::pool::kCore);
  PALVO_LOG_DETAIL("callFileSrcStart %s", path.c_str());
}

void COptrel::CallFileSrcStop() {
  FUNDARA_ASSERT(m_thread->OnThread());
  if (!m_base) return;
  const std::string device = optrel::MakeDeviceId(GetUserID(), optrel::kFileSourceName);
  m_openUp.Del(device, false);
  const int channel = m_captures.Find(device);
  if (channel >= 0) {
    m_base->Lumo_StopSend(channel, false);
    m_captures.SetSending(channel, false);
    DetachFileViews(channel);
  }
  StopCapture(device, true);
  if (m_fileSource) m_fileSource->FileSrcStop();
  PushDeviceList();
  PALVO_LOG_DETAIL(" %s", "callFileSrcStop");
}

void COptrel::RunFileTask(const VideoTask& task) {
  switch (task.type) {
    case optrel::kTaskFileSrcStart:
      CallFileSrcStart(task.text);
      return;
    case optrel::kTaskFileSrcStop:
      CallFileSrcStop();
      return;
    default:
      break;
  }
  if (!m_fileSource) return;
  switch (task.type) {
    case optrel::kTaskFileSrcPause:
      m_fileSource->FileSrcPause();
      PALVO_LOG_DETAIL(" %s", "callFileSrcPause");
      return;
    case optrel::kTaskFileSrcResume:
      m_fileSource->FileSrcResume();
      PALVO_LOG_DETAIL(" %s", "callFileSrcResume");
      return;
    case optrel::kTaskFileSrcSeek: {
      const std::uint64_t bits = static_cast<std::uint32_t>(task.num1) |
                                 (static_cast<std::uint64_t>(static_cast<std::uint32_t>(task.num2)) << 32);
      // Seconds from the bus, into the engine's units without overflow.
      const std::int64_t seconds =
          std::clamp(static_cast<std::int64_t>(bits), kMinSeekSeconds, kMaxSeekSeconds);
      const std::int64_t position = seconds * kLumoTicksPerSecond;
      m_fileSource->FileSrcSeek(position);
      PALVO_LOG_DETAIL(" callFileSrcSeek %lld", static_cast<long long>(position));
      return;
    }
    case optrel::kTaskFileSrcMicMix:
      m_fileSource->FileSrcMicMix(task.num1 != 0);
      PALVO_LOG_DETAIL(" callFileSrcMicMix bMix=%d", task.num1);
      return;
    default:
      return;
  }
}
