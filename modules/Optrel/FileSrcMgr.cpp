/*
 * Plays one local media file at a time on an engine capture channel. A start builds the channel
 * step by step, takes back what it built when a step fails, and stores path, channel and state
 * only once capturing runs. A stop reads the channel under the mutex, calls the engine without it,
 * then clears the fields. Seek and the time queries begin with the stored channel and do nothing,
 * or answer 0, when it is -1. Engine interfaces are borrowed for each call and given back at scope
 * end.
 */
#include "FileSrcMgr.h"

#include <algorithm>

#include "LumoRef.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "lumora/MediaFile.h"
#include "palvo/Log.h"
#include "util/ParamXml.h"
#include "util/Utility.h"

namespace optrel {

namespace msg = hubrix::msg;

namespace {

// What the engine is told of the file beyond its size and rate: it plays
// once, and the last argument is reserved.
constexpr int kPlayOnce = 1;
constexpr int kReserved = 0;
// Percent of a file's duration.
constexpr std::int64_t kWholeFile = 100;

}  // namespace

FileSrcMgr::FileSrcMgr(QuarvLumora* engine, CoreInterface* core) : m_engine(engine), m_core(core) {}

FileSrcMgr::~FileSrcMgr() { FileSrcStop(); }

FileSrcMgr::Size FileSrcMgr::PictureSize(const std::string& path) {
  Size size = kDefaultSize;
  int width = 0;
  int height = 0;
  if (Lumo_ProbeVideoSize(path.c_str(), width, height)) size = Size{width, height};
  // Both sides are halved together, which keeps the shape: 1920 x 1080 goes to 960 x 540, 480 x
  // 270 and ends at 240 x 135. Only the width is tested, so a narrow, tall picture keeps its
  // height.
  while (size.width > kMaxWidth) {
    size.width /= 2;
    size.height /= 2;
  }
  return size;
}

bool FileSrcMgr::SetState(State next) { return kFileSrcMoves.Move(m_state, next, m_path); }

void FileSrcMgr::FetchAudioTerm() {
  // The handler gets the address of the member and writes through it; a term still null afterwards
  // is asked for again at the next call.
  if (m_audioTerm) return;
  ParamXml params;
  params.AddPointer(&m_audioTerm);
  m_core->Invoke(msg::kGetAudioTerm, params.ToString());
}

void FileSrcMgr::DeleteChannel(int channel) {
  LumoRef<LumoBase> base(m_engine);
  if (base) base->Lumo_DeleteChannel(channel);
}

int FileSrcMgr::FileSrcStart(const char* path) {
  if (!path || !*path) return -1;
  FetchAudioTerm();
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The mutex is dropped before the slow engine work, so the any-thread readers do not wait for
    // a file to open.
    if (m_state == kRunning) return m_channel;
  }
  const std::u16string widePath = Utf8ToWide(path);
  const Size size = PictureSize(path);

  LumoRef<LumoBase> base(m_engine);
  LumoRef<LumoFile> file(m_engine);
  int channel = -1;
  // The channel is created last in this condition, so a failure here leaves no channel to delete.
  if (!base || !file || base->Lumo_CreateLocalChannel(channel) == -1) {
    PALVO_LOG_ERROR("FileSrcStart: Lumo_CreateLocalChannel returns error. (%ld, %ld)",
                    static_cast<long>(size.width), static_cast<long>(size.height));
    return -1;
  }
  // The engine keeps this object as the sound's sink, so the capture has to be destructed before
  // the object goes; the destructor's stop sees to that.
  if (file->ConstructFileCapturing(channel, widePath.c_str(), size.width, size.height, kFrameRate, kPlayOnce,
                                   kReserved, this) == -1) {
    DeleteChannel(channel);
    PALVO_LOG_ERROR("Lumo_ConstructFileCapturing returns error. channel=%d", channel);
    return -1;
  }
  std::uint8_t hasVideo = 0;
  std::uint8_t hasAudio = 0;
  if (file->GetPlayingFileInfo(channel, hasVideo, hasAudio) == -1) {
    DeleteChannel(channel);
    PALVO_LOG_ERROR("Lumo_GetPlayingFileInfo returns error. channel=%d", channel);
    return -1;
  }
  // From here on a failure also has to stop the sample mixing, not just delete the channel.
  m_core->Invoke(msg::kStartSampleMixAudio, "");
  std::int64_t duration = 0;
  file->GetFileDuration(channel, duration);
  if (file->StartFileCapturing(channel) == -1) {
    DeleteChannel(channel);
    m_core->Invoke(msg::kStopSampleMixAudio, "");
    PALVO_LOG_ERROR("Lumo_StartFileCapturing returns error. m_channel=%d", channel);
    return -1;
  }
  // Path, channel and state change under one lock, so another thread cannot see a running state
  // without its channel.
  std::lock_guard<std::mutex> lock(m_mutex);
  m_path = path;
  m_channel = channel;
  SetState(kRunning);
  return channel;
}

void FileSrcMgr::FileSrcStop() {
  int channel = -1;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Makes a repeated stop harmless, also the destructor's after an explicit one.
    if (m_state != kRunning) return;
    channel = m_channel;
  }
  {
    LumoRef<LumoFile> file(m_engine);
    if (file) {
      file->StopFileCapturing(channel);
      file->DestructFileCapturing(channel);
    }
  }
  DeleteChannel(channel);
  m_core->Invoke(msg::kStopSampleMixAudio, "");
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The move is given m_path, so the state changes before the path is cleared.
    SetState(kStopped);
    m_path.clear();
    m_previousChannel = channel;
    m_channel = -1;
  }
  PALVO_LOG_DETAIL("StopFileCapturing   ch=%d", channel);
}

void FileSrcMgr::FileSrcSeek(std::int64_t position) {
  const int channel = Channel();
  if (channel == -1) return;
  LumoRef<LumoFile> file(m_engine);
  if (!file) return;
  std::int64_t duration = 0;
  file->GetFileDuration(channel, duration);
  // A file of no (known) duration can only go back to its start.
  std::int64_t percent = 0;
  // The engine takes whole percents: at a duration of 600000000, position 150000000 gives 25, and
  // a position past the end is clamped and gives 100. Fractions are dropped.
  if (duration > 0) percent = std::clamp<std::int64_t>(position, 0, duration) * kWholeFile / duration;
  file->SetFilePosition(channel, percent);
}

void FileSrcMgr::FileSrcMicMix(bool) { FetchAudioTerm(); }

std::int64_t FileSrcMgr::GetFileDuration() {
  const int channel = Channel();
  if (channel == -1) return 0;
  LumoRef<LumoFile> file(m_engine);
  std::int64_t duration = 0;
  if (!file || file->GetFileDuration(channel, duration) == -1) return 0;
  return duration;
}

std::int64_t FileSrcMgr::GetFilePosition() {
  const int channel = Channel();
  if (channel == -1) return 0;
  LumoRef<LumoFile> file(m_engine);
  std::int64_t position = 0;
  if (!file || file->GetFilePosition(channel, position) == -1) return 0;
  return position;
}

bool FileSrcMgr::IsRunning() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_state == kRunning;
}

int FileSrcMgr::Channel() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_channel;
}

int FileSrcMgr::PreviousChannel() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_previousChannel;
}

std::string FileSrcMgr::FilePath() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_path;
}

void FileSrcMgr::OnFileAudio(const void*, int, std::int64_t) {}

}  // namespace optrel
