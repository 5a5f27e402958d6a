#pragma once

// CAudioPlayer: plays a voice message (an MP3 file) on an SDL audio output
// of its own, outside the audio term, on worker kPlayback.
//
// Play stops what plays, then queues the new file. The play decodes the
// whole file into the decode buffer (CVoiceDecoder), opens the output at
// the stream's sample rate (16-bit mono), plays the left channel to its end
// and closes the output. Each play reports exactly one of: 20416 with 700
// (decoder or output cannot start); 20416 with 0, then 20417; 20417 alone
// (701: the file cannot be opened; 0: no MP3 stream in it). 20417 carries
// 701 when the play was stopped before its end, otherwise 0. Both events
// echo the file name and the custom data of the request.
//
// Threads: Play and StopPlay on core pool 0 (StopPlay waits until the play
// has ended); the play on worker kPlayback, so the term's queued calls on
// kTermCalls never wait for a message; the output callback on SDL's audio
// thread. m_mutex guards the status and the play's name and data, and the
// events are posted under it so that one play's 20417 always precedes the
// next play's 20416.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "AudioWorkerPool.h"
#include "VoiceDecoder.h"

class CoreInterface;

namespace sonvex {

class CAudioPlayer {
 public:
  enum Status { kIdle = 0, kDecoding = 1, kPlaying = 2, kStopAsked = 3 };
  static constexpr int kStartFailed = 700;
  static constexpr int kStopped = 701;
  // Bytes read from the file at a time.
  static constexpr std::size_t kReadSize = 4096;

  CAudioPlayer(CoreInterface* core, CAudioWorkerPool& pool);
  // The owner calls StopPlay and drains kPlayback first.
  ~CAudioPlayer();
  CAudioPlayer(const CAudioPlayer&) = delete;
  CAudioPlayer& operator=(const CAudioPlayer&) = delete;

  // Core pool 0 (any thread but kPlayback's).
  int Play(const std::string& fileName, std::int32_t customData);
  void StopPlay();
  Status CurrentStatus();

 private:
  // Worker kPlayback.
  void DoPlay();
  // Decodes the file into m_buffer; false when it cannot be opened.
  bool Decode(const std::string& fileName, CVoiceDecoder& decoder);
  // Under m_mutex: posts one event of the current play.
  void PostEvent(int msgId, int result);
  // SDL's audio thread.
  static void OnOutput(void* self, std::uint8_t* stream, int length);

  CoreInterface* m_core;
  CAudioWorkerPool& m_pool;

  std::mutex m_mutex;  // guards the members up to m_drained
  std::condition_variable m_changed;
  Status m_status = kIdle;
  std::string m_fileName;
  std::int32_t m_customData = 0;
  // The output asked for more after the last sound was handed over: the
  // device has everything.
  bool m_drained = false;

  // Written by the play before the output starts, read by the callback.
  CVoiceBuffer m_buffer;
};

}  // namespace sonvex
