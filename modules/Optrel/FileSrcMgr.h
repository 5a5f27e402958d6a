#pragma once

// The media-file source: a local media file played by the engine as if it
// were a camera (the device "9999"), on one engine channel that captures
// from the file. Its picture size comes from the file's stream parameters
// (320 x 240 when the file does not tell, halved while wider than 320); its
// sound goes to this object as the engine's file-audio sink, which keeps
// none of it (the recorder takes the mixed sound from the audio module).
// While a file plays, the audio module mixes samples (167, and 168 when it
// stops); the audio term is fetched from the audio module with 166.
//
// States: stopped (no channel) -> running (after a start that worked) ->
// stopped, changed only through SetState. A stop keeps the channel as the
// previous one.
//
// Threads: the video thread calls every operation but the ones marked any
// thread; the engine's capture thread calls OnFileAudio, holding none of the
// engine's locks.

#include <cstdint>
#include <mutex>
#include <string>

#include "base/StateMoves.h"
#include "lumora/Lumora.h"

class CoreInterface;

namespace optrel {

class FileSrcMgr final : public Quarv_FileAuioOutputStream {
 public:
  struct Size {
    int width;
    int height;
    bool operator==(const Size&) const = default;
  };
  // The file's frame rate as the engine plays it.
  static constexpr int kFrameRate = 15;
  // The size a file plays at when it does not tell its own.
  static constexpr Size kDefaultSize{320, 240};
  // Files wider than this are halved until they are not.
  static constexpr int kMaxWidth = 320;

  FileSrcMgr(QuarvLumora* engine, CoreInterface* core);
  // Stops a file that still plays.
  ~FileSrcMgr() override;
  FileSrcMgr(const FileSrcMgr&) = delete;
  FileSrcMgr& operator=(const FileSrcMgr&) = delete;

  // The size a file plays at (path in UTF-8), from what libavformat reports
  // of its picture stream.
  static Size PictureSize(const std::string& path);

  // The channel of the file now playing (the running one when a file plays
  // already; nothing else happens then), or -1 for a null or empty path and
  // for a file that does not play.
  int FileSrcStart(const char* path);
  void FileSrcPause() {}
  void FileSrcResume() {}
  void FileSrcStop();
  // position in 100-ns units; beyond the end it is the end, in a file of
  // no duration the start.
  void FileSrcSeek(std::int64_t position);
  // Fetches the audio term when none is held; the flag is not used.
  void FileSrcMicMix(bool mix);
  // 100-ns units; 0 when stopped.
  std::int64_t GetFileDuration();
  std::int64_t GetFilePosition();

  // Any thread.
  bool IsRunning() const;
  int Channel() const;
  int PreviousChannel() const;
  // The file playing, empty when stopped.
  std::string FilePath() const;

  // The engine's capture thread: a block of the file's sound, left alone.
  void OnFileAudio(const void* samples, int bytes, std::int64_t time) override;

  enum State : int { kStopped, kRunning };

 private:
  // Under m_mutex.
  bool SetState(State next);
  // Sends 166 when no audio term is held.
  void FetchAudioTerm();
  // The engine deletes a channel that failed to start.
  void DeleteChannel(int channel);

  QuarvLumora* const m_engine;
  CoreInterface* const m_core;
  // Written by the audio module's 166 handler during the send.
  void* m_audioTerm = nullptr;

  mutable std::mutex m_mutex;  // guards the four below
  int m_state = kStopped;
  int m_channel = -1;
  int m_previousChannel = -1;
  std::string m_path;
};

// A file plays and stops, and another may play after it.
inline constexpr Fundara::StateMoves<2> kFileSrcMoves{
    "media-file source",
    {{FileSrcMgr::kStopped, FileSrcMgr::kRunning}, {FileSrcMgr::kRunning, FileSrcMgr::kStopped}}};

}  // namespace optrel
