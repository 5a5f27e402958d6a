/*
 * Records microphone samples into an MP3 file. Start opens the file and switches sampling on,
 * OnSamples copies each block and queues it, and EncodeBlock and Finish do the encoding and
 * writing on the recording worker. All state is guarded by m_mutex, and the queued work carries
 * the run number it was posted under, so work left from an earlier run cannot touch a later one's
 * file. A run ends in Finish or, when encoding or writing fails, in Fail; both post the stop
 * event.
 */
#include "AudioRecorder.h"

#include <lame/lame.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "palvo/Log.h"
#include "util/ParamXml.h"

namespace sonvex {

namespace {

// LAME's rule for an output buffer that always holds what one call gives:
// 1.25 bytes a sample plus 7200 bytes.
std::size_t EncodeBufferSize(std::size_t samples) { return samples + (samples + 3) / 4 + 7200; }
// LAME's flush gives at most this much.
constexpr std::size_t kFlushBufferSize = 7200;

class StdioVoiceFile final : public IVoiceFile {
 public:
  explicit StdioVoiceFile(std::FILE* file) : m_file(file) {}
  ~StdioVoiceFile() override {
    if (m_file) std::fclose(m_file);
  }
  std::size_t Write(const void* data, std::size_t count) override {
    return m_file ? std::fwrite(data, 1, count, m_file) : 0;
  }
  // Buffered data may fail to reach the disk only here, so both results count. The pointer is
  // cleared to keep the destructor from closing the file again; a second Close returns false.
  bool Close() override {
    if (!m_file) return false;
    const bool flushed = std::fflush(m_file) == 0;
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    return flushed && closed;
  }

 private:
  std::FILE* m_file;
};

void PostStop(CoreInterface* core, const std::string& recordId, const std::string& path, int result) {
  ParamXml params;
  params.AddString(recordId).AddString(path).AddInt(result);
  core->Post(hubrix::msg::kOnAudioRecordStop, params.ToString(), false, hubrix::pool::kCore);
}

}  // namespace

std::unique_ptr<IVoiceFile> OpenVoiceFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return nullptr;
  return std::make_unique<StdioVoiceFile>(file);
}

CAudioRecorder::CAudioRecorder(CoreInterface* core, IMicSampling& sampling, CAudioWorkerPool& pool,
                               VoiceFileOpener opener)
    : m_core(core), m_sampling(sampling), m_pool(pool), m_opener(std::move(opener)) {}

CAudioRecorder::~CAudioRecorder() {
  std::lock_guard<std::mutex> lock(m_mutex);
  CloseEncoder();
  m_file.reset();
}

// Folder "voice" and id "7" give "voice/7.mp3"; an empty folder gives the relative path "7.mp3".
std::string CAudioRecorder::FilePath(const std::string& folder, const std::string& recordId) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  return path + recordId + ".mp3";
}

// A separator in the id could lead the path out of the folder, so "a/b" is refused while "a.b"
// passes.
bool CAudioRecorder::IsPlainFileName(const std::string& recordId) {
  return !recordId.empty() && recordId != "." && recordId != ".." &&
         recordId.find_first_of("/\\") == std::string::npos;
}

int CAudioRecorder::Start(const std::string& folder, const std::string& recordId) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_recording) return kBusy;
  if (!IsPlainFileName(recordId)) {
    PALVO_LOG(2, "CAudioRecorder::Start: the record id is not a file name");
    return kCannotCreate;
  }
  const std::string path = FilePath(folder, recordId);
  std::error_code error;
  // The error_code overload does not throw; a folder that could not be made shows up as the
  // opener's failure below.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  std::unique_ptr<IVoiceFile> file = m_opener(path);
  if (!file) {
    PALVO_LOG(2, "CAudioRecorder::Start: cannot create %s", path.c_str());
    return kCannotCreate;
  }
  m_file = std::move(file);
  m_path = path;
  // Only the id kept for failure events is cut to length; the file name uses the whole id.
  m_recordId = recordId.substr(0, kMaxRecordId);
  m_samples = 0;
  // Blocks still queued from the previous run no longer match and are dropped by EncodeBlock.
  ++m_run;
  m_recording = true;
  if (!m_sampling.StartSampleMic(kSampleMask)) {
    // The sampling use was taken all the same: give it back.
    m_sampling.StopSampleMic(kSampleMask);
    m_file.reset();
    std::filesystem::remove(m_path, error);
    m_recording = false;
    return kNoSampling;
  }
  m_samplingOn = true;
  return kStarted;
}

int CAudioRecorder::Stop(const std::string& recordId, const std::string& path) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_recording) return kBusy;
  // Sampling ends first, under the lock OnSamples needs, so no block can be queued behind Finish.
  // m_recording stays true until Finish has run, and Start returns kBusy until then.
  EndSampling();
  m_pool.Post(Fundara::callback::MakeFunctor(this, &CAudioRecorder::Finish, m_run, recordId, path),
              kRecording, true);
  return 0;
}

// The samples are copied because encoding happens after this call has returned. An odd last byte
// is dropped: 641 bytes give 320 samples.
void CAudioRecorder::OnSamples(const void* block, int bytes) {
  if (block == nullptr || bytes < static_cast<int>(sizeof(std::int16_t))) return;
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_recording || !m_samplingOn) return;
  auto samples =
      std::make_shared<std::vector<std::int16_t>>(static_cast<std::size_t>(bytes) / sizeof(std::int16_t));
  std::memcpy(samples->data(), block, samples->size() * sizeof(std::int16_t));
  m_pool.Post(Fundara::callback::MakeFunctor(this, &CAudioRecorder::EncodeBlock, m_run, samples), kRecording,
              true);
}

bool CAudioRecorder::Recording() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_recording;
}

std::int64_t CAudioRecorder::SamplesEncoded() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_samples;
}

void CAudioRecorder::EncodeBlock(std::uint64_t run, Block block) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (run != m_run || !m_recording || !m_file) return;
  // The encoder is made on a run's first block, so a run without samples never has one and Finish
  // skips the flush.
  if (!m_encoder) {
    m_encoder = lame_init();
    if (m_encoder) {
      lame_set_in_samplerate(m_encoder, kSampleRate);
      lame_set_num_channels(m_encoder, 1);
      lame_set_mode(m_encoder, MONO);
      lame_set_quality(m_encoder, kQuality);
    }
    if (!m_encoder || lame_init_params(m_encoder) < 0) {
      PALVO_LOG_ERROR("CAudioRecorder: the MP3 encoder does not start");
      Fail();
      return;
    }
  }
  const std::size_t count = block->size();
  // For 480 samples this is 480 + 120 + 7200 = 7800 bytes.
  m_out.resize(EncodeBufferSize(count));
  // Mono: LAME reads only the left input.
  const int encoded = lame_encode_buffer(m_encoder, block->data(), block->data(), static_cast<int>(count),
                                         m_out.data(), static_cast<int>(m_out.size()));
  m_samples += static_cast<std::int64_t>(count);
  // Zero is normal: LAME holds samples back until it has enough for a frame.
  if (encoded > 0 && !WriteOut(static_cast<std::size_t>(encoded))) Fail();
}

void CAudioRecorder::Finish(std::uint64_t run, std::string recordId, std::string path) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (run != m_run || !m_recording) {
    // The run ended on a failed write, which was reported.
    PostStop(m_core, recordId, path, 0);
    return;
  }
  bool complete = true;
  if (m_encoder) {
    m_out.resize(kFlushBufferSize);
    const int flushed = lame_encode_flush(m_encoder, m_out.data(), static_cast<int>(m_out.size()));
    if (flushed > 0 && m_file) complete = WriteOut(static_cast<std::size_t>(flushed));
    CloseEncoder();
  }
  if (m_file) {
    // Close stands left of && so that it runs even after a failed flush write.
    complete = m_file->Close() && complete;
    m_file.reset();
  }
  m_recording = false;
  if (!complete) {
    PALVO_LOG_ERROR("CAudioRecorder: %s could not be completed", m_path.c_str());
    std::error_code error;
    std::filesystem::remove(m_path, error);
    PostStop(m_core, m_recordId, "", kWriteFailed);
    return;
  }
  // Success echoes the id and path given to Stop; a failure sends the stored id and an empty path.
  PostStop(m_core, recordId, path, 0);
}

bool CAudioRecorder::WriteOut(std::size_t count) { return m_file->Write(m_out.data(), count) == count; }

// Call with m_mutex held. Clearing m_recording makes the blocks still queued do nothing and lets a
// new Start through.
void CAudioRecorder::Fail() {
  PALVO_LOG_ERROR("CAudioRecorder: writing %s failed", m_path.c_str());
  m_file.reset();
  std::error_code error;
  std::filesystem::remove(m_path, error);
  CloseEncoder();
  EndSampling();
  m_recording = false;
  PostStop(m_core, m_recordId, "", kWriteFailed);
}

// Harmless without an encoder. The null pointer makes the next run's first block create a fresh
// one.
void CAudioRecorder::CloseEncoder() {
  if (m_encoder) lame_close(m_encoder);
  m_encoder = nullptr;
  m_out.clear();
  m_out.shrink_to_fit();
}

// The flag allows one StopSampleMic per successful Start, even when a block queued before Stop
// fails afterwards and Fail comes here again.
void CAudioRecorder::EndSampling() {
  if (!m_samplingOn) return;
  m_samplingOn = false;
  m_sampling.StopSampleMic(kSampleMask);
}

}  // namespace sonvex
