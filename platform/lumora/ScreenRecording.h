#pragma once

// One recording of the screen with pushed sound: the screen record's
// rectangle grabbed at its frame rate on a thread of its own, each picture
// handed to Mediolo's LumoFMS as bottom-up BGRA, the PCM blocks its owner
// pushes handed over as they come, both timed in milliseconds of the
// monotonic clock; written to an MP4 file or pushed live as FLV to an rtmp
// URL. A live push with sound fills the gaps where no sound came with
// silence, so that the stream's muxer never holds the pictures back
// waiting for sound. A failure while it runs (the screen gone, the file or the stream
// broken) stops the grabbing and is told to the observer once, with the
// recording's failure code, on the recording thread; Finish then closes
// the output. Any thread; the observer is not called once Finish returned.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "lumora/Lumora.h"

class MedioloEngine;
class LumoFMS;

namespace lumora {

class ScreenGrabber;

// The sound the recorder takes: audioterm/AudioFormat.h's, at this bit
// rate in AAC.
inline constexpr int kRecordingAudioBitRate = 32000;

class ScreenRecording {
 public:
  struct Options {
    std::string name;  // a file path or an rtmp URL
    bool live = false;
    bool withAudio = false;
    int bitRateKbps = 0;
    Lumo_RecorderObserver* observer = nullptr;
    int failureCode = 0;  // told to the observer on a failure
  };

  ScreenRecording();
  ~ScreenRecording();
  ScreenRecording(const ScreenRecording&) = delete;
  ScreenRecording& operator=(const ScreenRecording&) = delete;

  // 0, or the LumoError why it did not start (nothing is left behind).
  int Start(const ScreenCaptureParams& params, const Options& options);
  // -1 when the output refused the sound (or there is none), else 0.
  int PushAudio(const void* samples, int bytes);
  // Stops the grabbing and closes the output: 0 when it ran without a
  // failure, -1 otherwise.
  int Finish();

 private:
  void Loop(int frameRate);
  void Fail(const char* why);
  // Under m_soundMutex: the sound of time up to nowMs, silence since the
  // last sound when none came for a while.
  void FillSilence(std::int64_t nowMs);

  std::unique_ptr<ScreenGrabber> m_screen;
  MedioloEngine* m_mediolo = nullptr;
  LumoFMS* m_output = nullptr;
  Options m_options;
  std::thread m_thread;
  std::mutex m_mutex;  // guards m_stop's waits
  std::condition_variable m_wake;
  bool m_stop = false;
  std::atomic<bool> m_failed{false};
  std::atomic<bool> m_open{false};
  std::mutex m_soundMutex;  // guards m_soundUntilMs and the sound's pushes
  std::int64_t m_soundUntilMs = 0;
};

}  // namespace lumora
