#pragma once

// CAudioRecorder: voice messages from the microphone into an MP3 file.
//
// Start opens "<folder>/<record id>.mp3" and asks the module for raw
// microphone samples (sampling mask bit 1); each block is copied and
// encoded with LAME (16 kHz mono, quality 2) on worker kRecording, and the
// MP3 frames are written as they come. Stop ends the sampling and queues
// Finish behind the blocks still waiting; Finish flushes the encoder,
// closes the file and only then reports 20415, so the file is complete
// when the GUI sends it.
//
// A run that fails leaves the recorder idle, so the next Start can succeed:
// a Start that cannot create the file (-702) or start sampling (704), and a
// block that cannot be written (703, reported once; the cut file is
// removed and sampling ends). A record id that is not a plain file name is
// refused with -702 before anything touches the disk.
//
// Threads: Start and Stop on core pool 0, OnSamples on the term's thread,
// the encode and finish steps on worker kRecording. m_mutex serialises them;
// it is taken before the module's sampling lock (Start and Stop call the
// sampling steps while holding it), never after.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AudioWorkerPool.h"

class CoreInterface;
struct lame_global_struct;

namespace sonvex {

// The module's sampling steps the recorder uses (the module object
// implements them; tests give their own).
class IMicSampling {
 public:
  virtual bool StartSampleMic(std::int32_t mask) = 0;
  virtual int StopSampleMic(std::int32_t mask) = 0;

 protected:
  ~IMicSampling() = default;
};

// The file a recording is written to.
class IVoiceFile {
 public:
  virtual ~IVoiceFile() = default;
  // The bytes written; fewer than count is a failed write.
  virtual std::size_t Write(const void* data, std::size_t count) = 0;
  // Flushes and closes; false when that failed.
  virtual bool Close() = 0;
};

// Creates or truncates the file at path; nullptr when it cannot.
using VoiceFileOpener = std::function<std::unique_ptr<IVoiceFile>(const std::string& path)>;
std::unique_ptr<IVoiceFile> OpenVoiceFile(const std::string& path);

class CAudioRecorder {
 public:
  // The record id kept for the 703 report holds at most this many bytes;
  // the file name uses the whole id.
  static constexpr std::size_t kMaxRecordId = 255;
  // Encoder settings.
  static constexpr int kSampleRate = 16000;
  static constexpr int kQuality = 2;
  // Sampling mask bit of a recording.
  static constexpr std::int32_t kSampleMask = 1;

  static constexpr int kStarted = 0;
  static constexpr int kBusy = -1;
  static constexpr int kCannotCreate = -702;
  static constexpr int kWriteFailed = 703;
  static constexpr int kNoSampling = 704;

  CAudioRecorder(CoreInterface* core, IMicSampling& sampling, CAudioWorkerPool& pool,
                 VoiceFileOpener opener = &OpenVoiceFile);
  // The owner stops a running recording and drains kRecording first.
  ~CAudioRecorder();
  CAudioRecorder(const CAudioRecorder&) = delete;
  CAudioRecorder& operator=(const CAudioRecorder&) = delete;

  // The file of a record id in a folder.
  static std::string FilePath(const std::string& folder, const std::string& recordId);
  // Whether the id can name a file of its own: not empty, not "." or "..",
  // no "/" or "\".
  static bool IsPlainFileName(const std::string& recordId);

  // Core pool 0. One of kStarted, kBusy, kCannotCreate, kNoSampling.
  int Start(const std::string& folder, const std::string& recordId);
  // Core pool 0. kBusy when nothing records (the caller reports the stop at
  // once); otherwise 0, and Finish reports 20415 (recordId, path, 0).
  int Stop(const std::string& recordId, const std::string& path);
  // The term's thread: one block of 16-bit mono samples.
  void OnSamples(const void* block, int bytes);

  // Any thread: whether a run is on (from Start to its Finish or failure).
  bool Recording();
  // Any thread: the samples encoded by the current or last run.
  std::int64_t SamplesEncoded();

 private:
  using Block = std::shared_ptr<std::vector<std::int16_t>>;

  // Worker kRecording.
  void EncodeBlock(std::uint64_t run, Block block);
  void Finish(std::uint64_t run, std::string recordId, std::string path);
  // Under m_mutex: writes encoded bytes; false after a failed write.
  bool WriteOut(std::size_t count);
  // Under m_mutex: ends the run after a failed write.
  void Fail();
  // Under m_mutex: closes the encoder.
  void CloseEncoder();
  void EndSampling();

  CoreInterface* m_core;
  IMicSampling& m_sampling;
  CAudioWorkerPool& m_pool;
  VoiceFileOpener m_opener;

  std::mutex m_mutex;  // guards every member below
  bool m_recording = false;
  bool m_samplingOn = false;  // this run holds a sampling use
  std::uint64_t m_run = 0;    // blocks of an earlier run are dropped
  std::string m_recordId;     // cut to kMaxRecordId
  std::string m_path;
  std::unique_ptr<IVoiceFile> m_file;
  lame_global_struct* m_encoder = nullptr;
  std::vector<std::uint8_t> m_out;
  std::int64_t m_samples = 0;
};

}  // namespace sonvex
