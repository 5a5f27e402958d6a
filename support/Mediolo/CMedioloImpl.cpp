/*
 * Runs one recording in which video is encoded on the thread that pushes it, while sound is cut
 * into packets, queued and encoded on a thread of its own; both end up in one Muxer. Parameters
 * are set first, then Open succeeds at most once, and Close ends the recording for good.
 * m_lifecycleMutex guards setup, closing and the error text, m_videoMutex the video encoder, and
 * m_queueMutex the packet queue and its flags. Where the lifecycle mutex is held together with
 * another one, it is taken first, and new code has to keep that order.
 */
#include "CMedioloImpl.h"

#include <time.h>

#include <exception>
#include <vector>

#include "EncoderSettings.h"
#include "palvo/FfmpegLog.h"
#include "palvo/Log.h"

namespace mediolo {

// The monotonic clock does not jump when the wall clock is set, but it has no calendar meaning:
// only differences count. 2 s and 345678901 ns give 2345.
int64_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

std::string LoggableName(const std::string& name) {
  const std::size_t scheme = name.find("://");
  if (scheme == std::string::npos) return name;
  const std::size_t hostStart = scheme + 3;
  const std::size_t hostEnd = name.find('/', hostStart);
  // The search ends at the first slash after the host, so an '@' in the path is ignored. Taking
  // the last '@' before it also covers a password that contains one.
  const std::size_t at = name.rfind('@', hostEnd == std::string::npos ? std::string::npos : hostEnd);
  if (at == std::string::npos || at < hostStart) return name;
  return name.substr(0, hostStart) + "***" + name.substr(at);
}

}  // namespace mediolo

using mediolo::AudioEncoder;
using mediolo::Muxer;
using mediolo::PcmPacket;
using mediolo::VideoEncoder;

CMedioloImpl::CMedioloImpl(int64_t startMs) : m_startMs(startMs) { palvo::ffmpeg::RouteMessagesToLog(); }

// Closes a recording that is still open. This also joins the encoder thread, since destroying a
// joinable std::thread would terminate the process.
CMedioloImpl::~CMedioloImpl() {
  std::lock_guard<std::mutex> lock(m_lifecycleMutex);
  CloseLocked();
}

// Only stores the values; OpenLocked checks them, so bad ones surface as a failed Open. Later
// calls do not alter encoders that are already running.
void CMedioloImpl::SetVideoParams(int width, int height, int bitRateKbps, int reserved) {
  std::lock_guard<std::mutex> lock(m_lifecycleMutex);
  m_videoParams = mediolo::VideoParams{width, height, bitRateKbps};
  m_reserved = reserved;
}

void CMedioloImpl::SetAudioParams(int sampleRate, int bitRate, int channels) {
  std::lock_guard<std::mutex> lock(m_lifecycleMutex);
  m_audioParams = mediolo::AudioParams{sampleRate, bitRate, channels};
}

// A failed attempt leaves the state at kCreated, so Open may be tried again. A call on an engine
// that is already open fails too, but leaves the running recording untouched.
int CMedioloImpl::Open(const char* name, bool live) {
  std::lock_guard<std::mutex> lock(m_lifecycleMutex);
  std::string error;
  if (m_state != State::kCreated) {
    error = "the engine was opened before";
  } else if (!name || !*name) {
    error = "no file name or URL";
  } else if (OpenLocked(name, live, error)) {
    m_lastError.clear();
    m_state = State::kOpen;
    return 0;
  }
  m_lastError = error;
  PALVO_LOG_ERROR("Mediolo: cannot open %s: %s", name ? mediolo::LoggableName(name).c_str() : "(null)",
                  error.c_str());
  return -1;
}

bool CMedioloImpl::OpenLocked(const char* name, bool live, std::string& error) {
  m_live = live;
  if (!m_videoParams && !m_audioParams) {
    error = "neither video nor audio parameters were set";
    return false;
  }
  if (m_videoParams) error = mediolo::CheckVideoParams(*m_videoParams);
  if (error.empty() && m_audioParams) error = mediolo::CheckAudioParams(*m_audioParams);
  if (!error.empty()) return false;

  // Locals in dependency order: on failure the encoders go before the muxer.
  auto muxer = std::make_unique<Muxer>();
  if (!muxer->Create(name, live, error)) return false;
  const std::string format = muxer->FormatName();
  std::unique_ptr<VideoEncoder> video;
  std::unique_ptr<AudioEncoder> audio;
  bool missing = false;

  // Video first, then audio: the streams keep that order in the container.
  if (m_videoParams) {
    if (!muxer->CanCarry(AV_CODEC_ID_H264)) {
      error = "a " + format + " container cannot carry H.264";
      return false;
    }
    video = std::make_unique<VideoEncoder>();
    // There are three outcomes: an opened encoder gets its stream, a missing one is logged and the
    // recording goes on without video, and refused parameters fail the whole Open. The audio part
    // below follows the same pattern.
    if (video->Open(*m_videoParams, muxer->NeedsGlobalHeader(), error, missing)) {
      AVStream* stream = muxer->AddStream(video->Context(), error);
      if (!stream) return false;
      video->SetStream(stream);
    } else if (missing) {
      PALVO_LOG_ERROR("Mediolo: recording without video: %s", error.c_str());
      error.clear();
      video.reset();
    } else {
      return false;
    }
  }
  if (m_audioParams) {
    if (!muxer->CanCarry(AV_CODEC_ID_AAC)) {
      error = "a " + format + " container cannot carry AAC";
      return false;
    }
    audio = std::make_unique<AudioEncoder>();
    if (audio->Open(*m_audioParams, muxer->NeedsGlobalHeader(), error, missing)) {
      AVStream* stream = muxer->AddStream(audio->Context(), error);
      if (!stream) return false;
      audio->SetStream(stream);
    } else if (missing) {
      PALVO_LOG_ERROR("Mediolo: recording without audio: %s", error.c_str());
      error.clear();
      audio.reset();
    } else {
      return false;
    }
  }
  if (!video && !audio) {
    error = "no encoder for any stream";
    return false;
  }
  // Comes after the streams are added, because a container header lists them. The members below
  // are filled only once this has succeeded.
  if (!muxer->Start(error)) return false;

  // Noted now because audio is moved from further down.
  const bool hasAudio = audio != nullptr;
  m_formatName = format;
  // Must be in place before m_videoAccepting and m_audioAccepting are set, as the push methods use
  // the muxer without a null check once these let them through.
  m_muxer = std::move(muxer);
  {
    std::lock_guard<std::mutex> lock(m_videoMutex);
    m_video = std::move(video);
    m_videoClock = mediolo::VideoClock{};
    m_videoFrames = 0;
    m_videoAccepting = true;
  }
  {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_audio = std::move(audio);
    m_hasAudio = hasAudio;
    const int channels = hasAudio ? m_audioParams->channels : 1;
    m_packer.emplace(mediolo::kPcmPacketBytes, static_cast<std::size_t>(2 * channels));
    m_pcmQueue.clear();
    m_stopping = false;
    m_audioFailed = false;
    m_audioAccepting = true;
  }
  if (hasAudio) {
    try {
      m_encoderThread = std::thread(&CMedioloImpl::EncoderThread, this);
    } catch (const std::exception& e) {
      // Without the encoder thread the audio would only pile up.
      PALVO_LOG_ERROR("Mediolo: cannot start the encoder thread: %s", e.what());
      std::lock_guard<std::mutex> lock(m_queueMutex);
      // From here on PushAudio refuses data while video goes on, and CloseLocked reports the
      // recording as incomplete.
      m_audioFailed = true;
    }
  }
  PALVO_LOG_DETAIL("Mediolo: opened %s as %s, video %s, audio %s", mediolo::LoggableName(name).c_str(),
                   format.c_str(), m_video ? "on" : "off", hasAudio ? "on" : "off");
  return true;
}

// Kind 1 is video; any other value is treated as sound.
int CMedioloImpl::PushData(int kind, const unsigned char* data, int size, int64_t timeMs) {
  return kind == 1 ? PushVideo(data, size, timeMs) : PushAudio(data, size, timeMs);
}

int CMedioloImpl::PushVideo(const unsigned char* data, int size, int64_t timeMs) {
  std::lock_guard<std::mutex> lock(m_videoMutex);
  if (!m_videoAccepting) return -1;
  if (!m_video) return 0;  // this recording has no video stream
  const AVCodecContext* ctx = m_video->Context();
  // Four bytes per pixel, computed in 64 bits so that large sizes cannot overflow: 1920 x 1080
  // needs 8294400 bytes. A longer buffer is accepted.
  const int64_t frameBytes = int64_t{ctx->width} * ctx->height * 4;
  if (!data || size < frameBytes) {
    PALVO_LOG_DETAIL("Mediolo: refused a video frame of %d bytes, %lld needed", size,
                     static_cast<long long>(frameBytes));
    return -1;
  }
  const std::optional<int64_t> elapsed = mediolo::ElapsedMs(timeMs, m_startMs);
  if (!elapsed || m_muxer->Failed()) return -1;
  const std::optional<int64_t> pts = m_videoClock.Admit(*elapsed);
  if (!pts) return 0;  // too early: dropped
  // Runs under m_videoMutex, so frames are encoded one at a time and CloseLocked cannot flush in
  // the middle of one.
  if (!m_video->Encode(data, *pts, *m_muxer)) return -1;
  ++m_videoFrames;
  return 0;
}

int CMedioloImpl::PushAudio(const unsigned char* data, int size, int64_t timeMs) {
  if (size < 0 || (!data && size > 0)) return -1;
  const std::optional<int64_t> elapsed = mediolo::ElapsedMs(timeMs, m_startMs);
  std::vector<PcmPacket> full;
  {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    if (!m_audioAccepting) return -1;
    if (!m_hasAudio) return 0;  // this recording has no audio stream
    if (!elapsed || m_audioFailed || m_muxer->Failed()) return -1;
    // Checked before Append, so a block is taken whole or refused whole and a refusal leaves the
    // packer as it was.
    if (m_pcmQueue.size() + m_packer->PacketsFor(static_cast<std::size_t>(size)) >
        mediolo::kMaxQueuedPcmPackets) {
      PALVO_LOG_ERROR("Mediolo: the audio queue is full; %d bytes refused", size);
      return -1;
    }
    m_packer->Append(data, static_cast<std::size_t>(size), *elapsed, full);
    for (PcmPacket& packet : full) m_pcmQueue.push_back(std::move(packet));
  }
  // Only a full packet gives the thread work. Notifying after the lock is released spares the
  // woken thread a wait for the mutex.
  if (!full.empty()) m_queueReady.notify_one();
  return 0;
}

void CMedioloImpl::EncoderThread() {
  try {
    for (;;) {
      PcmPacket packet;
      bool failed = false;
      {
        std::unique_lock<std::mutex> lock(m_queueMutex);
        // The condition is tested before sleeping as well, so a packet queued or a stop requested
        // earlier is not missed.
        m_queueReady.wait(lock, [this] { return !m_pcmQueue.empty() || m_stopping; });
        // Stopping only ends the thread once the queue is drained.
        if (m_pcmQueue.empty()) return;
        packet = std::move(m_pcmQueue.front());
        m_pcmQueue.pop_front();
        failed = m_audioFailed;
      }
      // After a failure the thread keeps emptying the queue without encoding, so that it can still
      // reach the end when stopping.
      if (failed) continue;
      // Called without the lock, so PushAudio is not held up by encoding. m_audio stays valid
      // because CloseLocked joins this thread before it touches the encoder.
      if (!m_audio->Feed(packet.bytes.data(), static_cast<int>(packet.bytes.size()), packet.timeMs,
                         *m_muxer)) {
        PALVO_LOG_ERROR("Mediolo: audio encoding failed; the rest of the sound is dropped");
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_audioFailed = true;
      }
    }
  } catch (const std::exception& e) {
    // An exception leaving a thread function would terminate the process, so it ends here as
    // failed audio.
    PALVO_LOG_ERROR("Mediolo: the encoder thread stopped: %s", e.what());
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_audioFailed = true;
  }
}

void CMedioloImpl::Close() {
  std::lock_guard<std::mutex> lock(m_lifecycleMutex);
  CloseLocked();
}

void CMedioloImpl::CloseLocked() {
  // Makes a repeated Close, or destruction after Close, do nothing.
  if (m_state != State::kOpen) return;
  m_state = State::kClosed;

  // The partly filled packet is the recording's tail: it is encoded too.
  {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_audioAccepting = false;
    if (std::optional<PcmPacket> tail = m_packer->TakePartial()) m_pcmQueue.push_back(std::move(*tail));
    // Set under the same lock that queues the tail, so the thread sees both and encodes the tail
    // before it ends.
    m_stopping = true;
  }
  m_queueReady.notify_all();
  // After the join no other thread uses m_audio, so it can be finished from here.
  if (m_encoderThread.joinable()) m_encoderThread.join();

  bool ok = true;
  {
    std::lock_guard<std::mutex> lock(m_videoMutex);
    m_videoAccepting = false;
    // The call stands left of && so that it runs whatever ok holds; the two Finish calls below
    // keep to the same order.
    if (m_video) ok = m_video->Flush(*m_muxer) && ok;
  }
  {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_pcmQueue.clear();  // left only when the encoder thread never ran
    if (m_audio && !m_audioFailed) ok = m_audio->Finish(*m_muxer) && ok;
    ok = ok && !m_audioFailed;
  }
  std::string error;
  // The muxer is finished even when an encoder has failed.
  ok = m_muxer->Finish(error) && ok;
  m_lastError.clear();
  if (!ok) {
    // The muxer's own message takes precedence over the general one. Close returns nothing, so
    // callers learn of a failure through LastError.
    m_lastError = error.empty() ? "the recording is incomplete: an encoder or the output failed" : error;
    PALVO_LOG_ERROR("Mediolo: closing the %s output: %s", m_formatName.c_str(), m_lastError.c_str());
  }
  PALVO_LOG_DETAIL("Mediolo: wrote the %s trailer after %lld video frames", m_formatName.c_str(),
                   static_cast<long long>(m_videoFrames));

  {
    std::lock_guard<std::mutex> lock(m_videoMutex);
    m_video.reset();
  }
  m_audio.reset();
}

// Returns a copy made under the lifecycle mutex, so the call waits while an Open or Close is
// running. The text is empty after either of them succeeds.
std::string CMedioloImpl::LastError() const {
  std::lock_guard<std::mutex> lock(m_lifecycleMutex);
  return m_lastError;
}

// Set by a successful Open and kept after Close.
std::string CMedioloImpl::FormatName() const {
  std::lock_guard<std::mutex> lock(m_lifecycleMutex);
  return m_formatName;
}
