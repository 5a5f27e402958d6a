#pragma once

// Recorder: the screen with the conference's mixed sound, recorded into a
// local folder or pushed live to an RTMP URL, through the engine's
// recorder and push interfaces, and the recording events to the GUI:
// 20517 (an error), 20518 (a recording or push started or stopped, with
// its folder or URL) and 20524 (a local recording's end and how it ended).
//
// Two switches, recording and pushing, each turned on by its start and off
// by its stop. A failure the engine reports while one runs posts 20517,
// 20518 (0, "") and 20524 (target, 0), then asks the owner to queue the
// matching stop task; that stop then finishes the engine's work and clears
// the switch without posting again, so the recorder can record again.
//
// Threads: the starts and stops run on the video thread; PushAudio on the
// audio module's thread that sends 131; the status callback on the
// engine's recording thread, or inside PushAudio. m_mutex keeps the audio
// feed and the choice between push and recording consistent and is held
// while the sound goes to the engine; the status callback never takes it
// (the engine may be finishing a recording under its own lock, waiting for
// the thread that reports).

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "hubrix/CoreInterface.h"
#include "lumora/Lumora.h"

namespace optrel {

class Recorder : public Lumo_RecorderObserver {
 public:
  // push: the push failed (else the local recording); any thread.
  using QueueStop = std::function<void(bool push)>;
  enum class StartResult { Started, AlreadyRunning, Refused };

  Recorder(QuarvLumora* engine, CoreInterface* core, QueueStop queueStop);
  // Stops a running recording and a running push (whose failures would
  // otherwise reach a recorder that is gone), then releases the interfaces.
  ~Recorder() override;
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // The video thread.
  StartResult Start(const std::string& folder, const ScreenCaptureParams& record);
  void Stop();
  StartResult StartRtmp(const std::string& url, const ScreenCaptureParams& record);
  void StopRtmp();
  // The audio module's thread: one block of mixed sound; the engine's
  // answer, 0 while the feed is off.
  int PushAudio(const void* data, int length);

  bool Recording() const { return m_recording.load(); }
  bool Pushing() const { return m_pushing.load(); }

  // The engine's thread.
  void OnRecordingStatus(int code) override;

  // 20517's error for an engine status code.
  static int MapStatus(int code) { return code > 2 ? code - 2 : code; }

 private:
  void FetchAudioTerm();
  void SetAudioFeed(bool on);
  std::string Target();
  void SetTarget(const std::string& target);
  void PostError(int error);
  void PostStatus(int state, const std::string& target);
  void PostStopResult(const std::string& folder, int result);

  QuarvLumora* const m_engine;
  CoreInterface* const m_core;
  const QueueStop m_queueStop;
  LumoBase* m_base = nullptr;
  LumoRecorder* m_recorder = nullptr;
  LumoHttpPush* m_push = nullptr;
  void* m_audioTerm = nullptr;  // the video thread's

  std::mutex m_mutex;  // guards m_audioFeed, held while sound goes to the engine
  bool m_audioFeed = false;
  std::atomic<bool> m_recording{false};
  std::atomic<bool> m_pushing{false};
  // Set by a failure until the stop task it queued ran.
  std::atomic<bool> m_recordingFailed{false};
  std::atomic<bool> m_pushFailed{false};
  std::mutex m_targetMutex;  // guards m_target
  std::string m_target;
};

}  // namespace optrel
