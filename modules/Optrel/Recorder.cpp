/*
 * Runs a local recording and a live push side by side on one engine recorder, with a switch and a
 * failure flag for each. A start checks its preconditions, gets the audio term, starts the engine,
 * and only then opens the audio feed, sets its switch and posts the status. A stop closes the feed
 * before it ends the engine's work. Engine failures arrive in OnRecordingStatus, which posts the
 * events itself and leaves the cleanup to a queued stop. The feed, the target text and the
 * observer registration are shared by both kinds of run.
 */
#include "Recorder.h"

#include <filesystem>

#include "hubrix/MessageIds.h"
#include "palvo/Log.h"
#include "util/ParamXml.h"
#include "util/Utility.h"

namespace msg = hubrix::msg;

namespace optrel {

namespace {

// 20517's error for a folder that does not exist, and for a start the
// engine refused.
constexpr int kErrorNoFolder = 2;
constexpr int kErrorRefused = 1;

}  // namespace

Recorder::Recorder(QuarvLumora* engine, CoreInterface* core, QueueStop queueStop)
    : m_engine(engine),
      m_core(core),
      m_queueStop(std::move(queueStop)),
      m_base(LumoBase::Lumo_GetInterface(engine)),
      m_recorder(LumoRecorder::GetInterface(engine)),
      m_push(LumoHttpPush::GetInterface(engine)) {}

Recorder::~Recorder() {
  // Both stops still call the engine through the interfaces, so they must come before the releases
  // below. Each returns at once if its switch is off.
  Stop();
  // A push left running would report to a recorder that is gone.
  StopRtmp();
  if (m_push) m_push->Release();
  if (m_recorder) m_recorder->Release();
  if (m_base) m_base->Release();
}

// Hands the core the address of m_audioTerm to be filled in. The starts read the member right
// after this call, so the answer has to be written before Invoke returns. While it is still null,
// each further start asks again.
void Recorder::FetchAudioTerm() {
  if (m_audioTerm) return;
  ParamXml params;
  params.AddPointer(&m_audioTerm);
  m_core->Invoke(msg::kGetAudioTerm, params.ToString());
}

// Because PushAudio holds the same mutex during its engine call, no block is still on its way into
// the engine once SetAudioFeed(false) has returned, and later blocks are dropped.
void Recorder::SetAudioFeed(bool on) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_audioFeed = on;
}

// Returns a copy made under the lock, since the engine's thread may read the target while the
// video thread replaces it.
std::string Recorder::Target() {
  std::lock_guard<std::mutex> lock(m_targetMutex);
  return m_target;
}

void Recorder::SetTarget(const std::string& target) {
  std::lock_guard<std::mutex> lock(m_targetMutex);
  m_target = target;
}

void Recorder::PostError(int error) {
  ParamXml params;
  params.AddInt(error);
  m_core->Post(msg::kOnRecordError, params.ToString(), false, hubrix::pool::kCore);
}

void Recorder::PostStatus(int state, const std::string& target) {
  ParamXml params;
  params.AddInt(state).AddString(target);
  m_core->Post(msg::kOnRecordStatusChanged, params.ToString(), false, hubrix::pool::kCore);
}

void Recorder::PostStopResult(const std::string& folder, int result) {
  ParamXml params;
  params.AddString(folder).AddInt(result);
  m_core->Post(msg::kOnLocalRecordStopResult, params.ToString(), false, hubrix::pool::kCore);
}

Recorder::StartResult Recorder::Start(const std::string& folder, const ScreenCaptureParams& record) {
  if (m_recording) {
    PALVO_LOG_DETAIL("Already recording in %s", Target().c_str());
    return StartResult::AlreadyRunning;
  }
  std::error_code error;
  // The error_code overload makes a missing or unreadable path answer false instead of throwing.
  if (folder.empty() || !std::filesystem::is_directory(folder, error)) {
    PostError(kErrorNoFolder);
    return StartResult::Refused;
  }
  if (!m_recorder) return StartResult::Refused;
  FetchAudioTerm();
  const std::u16string wideFolder = Utf8ToWide(folder);
  if (m_recorder->SetRecordingDirectory(wideFolder.c_str()) < 0)
    PALVO_LOG_ERROR("Lumo_SetRecordingDirectory Failed %s,erro=%d", folder.c_str(), m_base->GetEngineError());
  // A failure here is only logged; the answer of the start call below decides whether the
  // recording runs.
  if (m_recorder->InitRecorder(this) < 0)
    PALVO_LOG_ERROR("Lumo_InitRecorder Failed erro=%d", m_base->GetEngineError());
  const int started = m_audioTerm ? m_recorder->StartRecordingWithAudio(&record, 0, 0)
                                  : m_recorder->StartRecording(&record, 0, 0);
  if (started == -1) {
    PALVO_LOG_ERROR("Lumo_StartRecording error %d", m_base->GetEngineError());
    m_recorder->UninitRecorder(0);
    PostError(kErrorRefused);
    PostStatus(0, folder);
    return StartResult::Refused;
  }
  if (m_audioTerm) SetAudioFeed(true);
  m_recordingFailed = false;
  m_recording = true;
  SetTarget(folder);
  PALVO_LOG_DETAIL("Start recording in %s", folder.c_str());
  PostStatus(1, folder);
  return StartResult::Started;
}

void Recorder::Stop() {
  if (!m_recording) {
    PALVO_LOG_DETAIL("Not recording");
    return;
  }
  // No more sound into a recording that is being finished.
  SetAudioFeed(false);
  const int r = m_audioTerm ? m_recorder->FinishRecordingWithAudio() : m_recorder->FinishRecording();
  const std::string folder = Target();
  // Cleared before the failure flag is read and reset, so Recording() is already false when the
  // events below are posted.
  m_recording = false;
  // A failure posted its events already; its stop only cleans up.
  const bool failed = m_recordingFailed.exchange(false);
  if (r == 0 && !failed) PostStatus(0, folder);
  PALVO_LOG_DETAIL("Stop recording in %s (%d)", folder.c_str(), r);
  m_recorder->UninitRecorder(0);
  // A finish answering 0 posts 20518 (0, folder) and 20524 with 1; any other answer posts only
  // 20524 with 0.
  if (!failed) PostStopResult(folder, r == 0 ? 1 : 0);
}

Recorder::StartResult Recorder::StartRtmp(const std::string& url, const ScreenCaptureParams& record) {
  if (m_pushing) {
    PALVO_LOG_DETAIL("Already RTMP pushing in %s", Target().c_str());
    return StartResult::AlreadyRunning;
  }
  if (!m_push || !m_recorder) return StartResult::Refused;
  FetchAudioTerm();
  // The push reports its failures to the recorder's observer.
  if (!m_recording && m_recorder->InitRecorder(this) < 0)
    PALVO_LOG_ERROR("Lumo_InitRecorder Failed erro=%d", m_base->GetEngineError());
  const std::u16string wideUrl = Utf8ToWide(url);
  // Any answer but 0 is a refusal here, while Start tests for -1.
  if (m_push->StartPush(&record, 0, wideUrl.c_str(), 0, 0, 0) != 0) {
    PALVO_LOG_ERROR("Error starting RTMP to %s", url.c_str());
    PostError(kErrorRefused);
    PostStatus(0, url);
    return StartResult::Refused;
  }
  if (m_audioTerm) SetAudioFeed(true);
  m_pushFailed = false;
  m_pushing = true;
  SetTarget(url);
  PALVO_LOG_DETAIL("Start RTMP pushing in %s", url.c_str());
  PostStatus(1, url);
  return StartResult::Started;
}

void Recorder::StopRtmp() {
  if (!m_pushing) {
    PALVO_LOG_DETAIL("Not recording");
    return;
  }
  SetAudioFeed(false);
  m_push->StopPush();
  m_pushing = false;
  const std::string target = Target();
  if (!m_pushFailed.exchange(false)) PostStatus(0, target);
  // A local recording that is still running needs the recorder initialised, so it is left to that
  // recording's own Stop.
  if (!m_recording) m_recorder->UninitRecorder(0);
  PALVO_LOG_DETAIL("Stop RTMP pushing in %s", target.c_str());
}

int Recorder::PushAudio(const void* data, int length) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_audioFeed) return 0;
  // The feed is opened only after a successful start, so the interface used here is not null. A
  // running push takes the block, otherwise the recorder does.
  return m_pushing ? m_push->PushAudioSamples(data, length, 1) : m_recorder->PushAudioSamples(data, length);
}

void Recorder::OnRecordingStatus(int code) {
  if (code == kLumoRecordStarted || code == kLumoRecordStopped) return;
  // The push's own code, or whichever of the two runs.
  const bool push = m_pushing && (code == kLumoRecordPushBroken || !m_recording);
  std::atomic<bool>& failed = push ? m_pushFailed : m_recordingFailed;
  // Only the first failure of a run posts events; repeats are dropped until a stop or a new start
  // clears the flag.
  if (failed.exchange(true)) return;
  const std::string target = Target();
  // Codes above 2 are shifted down by 2, so 5 is posted as 3, while 1 and 2 stay as they are.
  PostError(MapStatus(code));
  PostStatus(0, "");
  PostStopResult(target, 0);
  PALVO_LOG_ERROR("Error in recording: %d", code);
  // The stop must not run right here: it takes m_mutex in SetAudioFeed, which this thread already
  // holds if the engine reports from inside PushAudio.
  m_queueStop(push);
}

}  // namespace optrel
