#pragma once

// Mediolo: the recording encoder and muxer that the video engine loads. It
// turns bottom-up BGRA frames and 16-bit PCM into H.264 + AAC, written to a
// file (container from the name, MP4 by default) or pushed live as FLV (RTMP).
//
// Calling order: Create, Lumo_GetInterface, SetVideoParams, SetAudioParams,
// Open, PushData many times, Close, Delete. An engine is opened once.
//
// Threads: Open, Close and the Set calls come from one controlling thread.
// PushData may come from any thread, video and audio from different ones:
// video is encoded on the pushing thread, audio is queued to the engine's own
// encoder thread. Close drains the queued audio and both encoders, so a
// recording keeps its tail, and returns after the encoder thread ended.
//
// Times are milliseconds of the monotonic clock (CLOCK_MONOTONIC), the stand-in
// for the multimedia timer; an engine counts from the moment it was created.

#include <cstdint>

#define MEDIOLO_EXPORT __attribute__((visibility("default")))

// The handle that Create gives out. It carries no state of its own.
class MEDIOLO_EXPORT MedioloEngine {
 public:
  // A new engine, or null when memory runs out.
  static MedioloEngine* Create();
  // Null handle: returns true. Otherwise frees the engine (closing it first
  // when it is still open), sets the handle to null and returns false.
  static bool Delete(MedioloEngine*& handle);

  MedioloEngine();
  MedioloEngine(const MedioloEngine& other);
  MedioloEngine& operator=(const MedioloEngine& other);

 protected:
  // Engines are freed through Delete only.
  ~MedioloEngine();
};

// The video engine's media-file interface, implemented by the engine itself.
class MEDIOLO_EXPORT LumoFMS {
 public:
  // The interface of the engine behind the handle (the same object), or null.
  static LumoFMS* Lumo_GetInterface(MedioloEngine* handle);

  LumoFMS();
  LumoFMS(const LumoFMS& other);
  LumoFMS& operator=(const LumoFMS& other);

  // A file name or an "rtmp" URL. live: the name does not tell the container,
  // so a live stream is FLV (an rtmp URL always is). Returns 0, or -1 with the
  // reason logged; a file created by a failed Open is removed.
  virtual int Open(const char* name, bool live) = 0;
  // Even width and height; bit rate in kbit/s; the fourth value is kept unused.
  virtual void SetVideoParams(int width, int height, int bitRateKbps, int reserved) = 0;
  // Sample rate in Hz (one the AAC encoder supports), bit rate in bit/s, 1 to 8 channels.
  virtual void SetAudioParams(int sampleRate, int bitRate, int channels) = 0;
  // kind 1: one BGRA frame of width x height x 4 bytes, rows bottom-up; size
  // must cover the frame. Any other kind: interleaved 16-bit PCM of any length.
  // Returns 0 (also for a frame dropped as too early, or a kind the recording
  // has no stream for), or -1 when the engine is not open, the data is bad,
  // the audio queue is full or the output failed.
  virtual int PushData(int kind, const unsigned char* data, int size, int64_t timeMs) = 0;
  virtual void Close() = 0;

 protected:
  // No virtual destructor: the interface is never deleted through.
  ~LumoFMS();
};
