/*
 * Runs a screen recording on one thread: Start opens the grabber and the output before it starts
 * Loop, Loop grabs and pushes one picture per frame slot, and PushAudio hands sound to the same
 * output from its caller's thread. Both stamp their data with NowMs, so pictures and sound share
 * one time line. The first failure sets m_failed, which ends Loop and makes PushAudio refuse.
 * Finish joins the thread before it closes the output and deletes the engine.
 */
#include "ScreenRecording.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "MedioloEngine.h"
#include "ScreenGrabber.h"
#include "audioterm/AudioFormat.h"
#include "palvo/Log.h"

namespace lumora {

namespace {

// Beyond what a screen recording needs; the encoder's own limits.
constexpr int kMaxFrameRate = 60;
constexpr int kMinBitRateKbps = 64;
constexpr int kMaxBitRateKbps = 20000;
// Mediolo's kind of a picture; any other kind is PCM.
constexpr int kPictureKind = 1;
constexpr int kSoundKind = 2;
// A live push without sound for this long gets silence in its place.
constexpr std::int64_t kQuietMs = 250;

std::int64_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

ScreenRecording::ScreenRecording() = default;

ScreenRecording::~ScreenRecording() { Finish(); }

int ScreenRecording::Start(const ScreenCaptureParams& params, const Options& options) {
  if (m_open) return kLumoErrorBadState;
  auto screen = std::make_unique<ScreenGrabber>();
  std::string error;
  if (!screen->Open(params, error)) {
    PALVO_LOG_ERROR("Lumora: recording %s: %s", options.name.c_str(), error.c_str());
    return kLumoErrorDeviceFailed;
  }
  MedioloEngine* mediolo = MedioloEngine::Create();
  LumoFMS* output = mediolo ? LumoFMS::Lumo_GetInterface(mediolo) : nullptr;
  if (!output) {
    MedioloEngine::Delete(mediolo);
    return kLumoErrorCodecFailed;
  }
  output->SetVideoParams(screen->Width(), screen->Height(),
                         std::clamp(options.bitRateKbps, kMinBitRateKbps, kMaxBitRateKbps), 0);
  if (options.withAudio)
    output->SetAudioParams(audioterm::kSampleRate, kRecordingAudioBitRate, audioterm::kChannels);
  if (output->Open(options.name.c_str(), options.live) != 0) {
    MedioloEngine::Delete(mediolo);
    return kLumoErrorFileFailed;
  }
  m_screen = std::move(screen);
  m_mediolo = mediolo;
  m_output = output;
  m_options = options;
  m_stop = false;
  m_failed = false;
  m_open = true;
  // Sound counts as present up to the start, so the first silence of a live push begins here.
  m_soundUntilMs = NowMs();
  const int frameRate = std::clamp(params.frameRate, 1, kMaxFrameRate);
  // Started last, because Loop reads the members set above without a lock.
  m_thread = std::thread([this, frameRate] { Loop(frameRate); });
  return kLumoErrorNone;
}

void ScreenRecording::Fail(const char* why) {
  // The exchange lets the first caller through alone, since the picture and the sound side may
  // fail at the same moment.
  if (m_failed.exchange(true)) return;
  PALVO_LOG_ERROR("Lumora: recording %s: %s", m_options.name.c_str(), why);
  if (m_options.observer) m_options.observer->OnRecordingStatus(m_options.failureCode);
}

void ScreenRecording::Loop(int frameRate) {
  std::vector<std::uint8_t> rows;
  const auto start = std::chrono::steady_clock::now();
  for (std::int64_t frame = 0;; ++frame) {
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      // Counted from the start, not from the last frame, so rounding does not add up: at 30 a
      // second frame 1 is due at 33333 us, frame 30 at 1000000 us. After a slow grab the overdue
      // frames follow without a wait.
      const auto due = start + std::chrono::microseconds(frame * 1000000 / frameRate);
      if (m_wake.wait_until(lock, due, [&] { return m_stop; })) return;
    }
    if (!m_screen->Grab(0)) {
      Fail("the X screen gave no picture");
      return;
    }
    m_screen->ToBottomUp(rows);
    const std::int64_t now = NowMs();
    if (m_output->PushData(kPictureKind, rows.data(), static_cast<int>(rows.size()), now) != 0) {
      Fail("the output took no more pictures");
      return;
    }
    if (m_options.live && m_options.withAudio) {
      std::lock_guard<std::mutex> lock(m_soundMutex);
      FillSilence(now);
    }
    if (m_failed) return;
  }
}

void ScreenRecording::FillSilence(std::int64_t nowMs) {
  const std::int64_t gap = nowMs - m_soundUntilMs;
  // m_soundUntilMs stays as it is here, so short gaps grow from picture to picture until they
  // reach kQuietMs.
  if (gap < kQuietMs) return;
  // Multiplied by the channels after the division, so that the block holds whole sample frames.
  const std::size_t samples =
      static_cast<std::size_t>(gap * audioterm::kSampleRate / 1000) * audioterm::kChannels;
  const std::vector<std::uint8_t> silence(samples * sizeof(std::int16_t), 0);
  if (m_output->PushData(kSoundKind, silence.data(), static_cast<int>(silence.size()), m_soundUntilMs) != 0)
    Fail("the output took no more sound");
  m_soundUntilMs = nowMs;
}

int ScreenRecording::PushAudio(const void* samples, int bytes) {
  if (!m_open || !m_options.withAudio || m_failed || !samples || bytes <= 0) return -1;
  std::lock_guard<std::mutex> lock(m_soundMutex);
  const std::int64_t now = NowMs();
  m_soundUntilMs = now;
  if (m_output->PushData(kSoundKind, static_cast<const unsigned char*>(samples), bytes, now) == 0) return 0;
  Fail("the output took no more sound");
  return -1;
}

int ScreenRecording::Finish() {
  if (!m_open) return -1;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Set under the mutex, or Loop could miss the notify between its check of m_stop and its wait.
    m_stop = true;
  }
  m_wake.notify_all();
  // Loop uses m_output and m_screen until it returns, so both have to outlive the join.
  if (m_thread.joinable()) m_thread.join();
  m_output->Close();
  MedioloEngine::Delete(m_mediolo);
  m_output = nullptr;
  m_screen.reset();
  m_open = false;
  return m_failed ? -1 : 0;
}

}  // namespace lumora
