/*
 * Turns microphone blocks into voice packets and mixes the added speakers' packets into blocks for
 * the playback device. ReceivePacket queues checked packets in a per-user stream under
 * m_speakersMutex, and MixBlock later pulls one block from each stream. ProcessCaptureBlock leaves
 * two things for the next mix: loop blocks for the device test and the microphone's voice level.
 * Settings are atomics read afresh in each block, so a change needs no lock and takes effect by
 * the next block.
 */
#include "AudioEngine.h"

#include <algorithm>
#include <array>

#include "VoiceBlock.h"
#include "audioterm/AudioTerm.h"
#include "palvo/Log.h"

namespace audioterm {

AudioEngine::AudioEngine(IAudioTermNetAgent* agent) : m_agent(agent) {}

AudioEngine::~AudioEngine() = default;

void AudioEngine::AddSpeaker(std::int64_t userId) {
  std::lock_guard<std::mutex> lock(m_speakersMutex);
  auto& stream = m_speakers[userId];
  // Adding a user twice keeps the existing stream, with its queued sound and volume.
  if (!stream) stream = std::make_unique<SpeakerStream>();
}

void AudioEngine::RemoveSpeaker(std::int64_t userId) {
  // Declared before the lock, so it is destroyed after the unlock and the stream's teardown does
  // not hold up the other threads.
  std::unique_ptr<SpeakerStream> gone;
  std::lock_guard<std::mutex> lock(m_speakersMutex);
  auto it = m_speakers.find(userId);
  if (it == m_speakers.end()) return;
  gone = std::move(it->second);
  m_speakers.erase(it);
}

void AudioEngine::ReceivePacket(const void* block, int bytes, std::int64_t userId) {
  VoiceBlockView view;
  const VoiceBlockError error = CheckVoiceBlock(block, bytes, view);
  std::lock_guard<std::mutex> lock(m_speakersMutex);
  if (error != VoiceBlockError::None) {
    // Counted rather than logged: a peer can send a flood of these.
    ++m_counters.packetsRejected;
    return;
  }
  auto it = m_speakers.find(userId);
  if (it == m_speakers.end()) {
    ++m_counters.packetsUnrouted;
    return;
  }
  it->second->Put(view);
  ++m_counters.packetsAccepted;
}

void AudioEngine::SetUserVolume(std::int64_t userId, int volume) {
  std::lock_guard<std::mutex> lock(m_speakersMutex);
  auto it = m_speakers.find(userId);
  if (it != m_speakers.end()) it->second->SetVolume(volume);
}

int AudioEngine::UserVolume(std::int64_t userId) {
  std::lock_guard<std::mutex> lock(m_speakersMutex);
  auto it = m_speakers.find(userId);
  return it != m_speakers.end() ? it->second->Volume() : m_speakerVolume.load();
}

EngineCounters AudioEngine::Counters() {
  std::lock_guard<std::mutex> lock(m_speakersMutex);
  return m_counters;
}

void AudioEngine::ProcessCaptureBlock(const Sample* input) {
  std::array<Sample, kBlockSamples> block;
  std::copy(input, input + kBlockSamples, block.begin());
  // Muting zeroes the samples but the block still runs the whole path, so levels, loop and sending
  // go on with silence.
  if (m_micMuted) block.fill(0);
  ApplyVolume(block.data(), kBlockSamples, m_micVolume);
  m_processor.Configure(VoiceSettings{m_agc, m_aec, m_ns, m_vad});
  const bool voice = m_processor.ProcessCapture(block.data());

  m_micMeter.Add(block.data(), kBlockSamples);
  LevelMeter blockMeter;
  blockMeter.Add(block.data(), kBlockSamples);
  // This level covers one block, unlike m_micMeter, which gathers sound over the whole report
  // period.
  m_micVoiceLevel = voice ? blockMeter.Take() : -1;

  if (m_loopback) {
    m_loop.emplace_back(block.begin(), block.end());
    if (m_loop.size() > kMaxLoopBlocks) m_loop.pop_front();
  } else {
    m_loop.clear();
  }
  {
    std::lock_guard<std::mutex> lock(m_speakersMutex);
    ++m_counters.blocksCaptured;
  }
  if (m_sampleMic) m_agent->OnMicSamples(block.data(), kBlockBytes);
  if (m_sending) {
    std::array<std::uint8_t, kMaxVoiceBlockBytes> packet;
    // The number advances even when encoding fails, so a failed block leaves a gap in the
    // numbering.
    WriteVoiceHeader(packet.data(), m_blockNumber++);
    const int size = m_encoder.Encode(block.data(), packet.data() + kVoiceHeaderBytes, kMaxOpusBytes);
    if (size > 0) {
      {
        std::lock_guard<std::mutex> lock(m_speakersMutex);
        ++m_counters.blocksSent;
      }
      m_agent->OnSendPacket(packet.data(), kVoiceHeaderBytes + size);
    } else {
      PALVO_LOG_ERROR("audioterm: the voice encoder failed (%d)", size);
    }
  }
  if (++m_micBlocks >= kLevelPeriodBlocks) {
    m_micBlocks = 0;
    m_agent->OnMicLevel(m_micMeter.Take());
  }
}

void AudioEngine::MixBlock(Sample* out) {
  std::array<std::int32_t, kBlockSamples> sum{};
  std::array<Sample, kBlockSamples> voice;
  std::vector<std::int64_t> users;
  std::vector<int> levels;
  std::vector<std::pair<std::int64_t, int>> voices;
  const bool reportLevels = ++m_mixBlocks >= kLevelPeriodBlocks;
  if (reportLevels) m_mixBlocks = 0;
  // Read once, so the pulls and the voice report below agree even if the switch flips during the
  // block.
  const bool detect = m_vad;
  {
    std::lock_guard<std::mutex> lock(m_speakersMutex);
    for (auto& [user, stream] : m_speakers) {
      const SpeakerStream::PullResult pulled = stream->Pull(voice.data(), detect);
      if (pulled.badPacket) ++m_counters.packetsRejected;
      for (int i = 0; i < kBlockSamples; ++i) sum[i] += voice[i];
      if (pulled.voice) {
        LevelMeter meter;
        meter.Add(voice.data(), kBlockSamples);
        voices.emplace_back(user, meter.Take());
      }
      if (reportLevels) {
        users.push_back(user);
        levels.push_back(stream->Meter().Take());
      }
    }
    ++m_counters.blocksMixed;
  }
  if (!m_loop.empty()) {
    for (int i = 0; i < kBlockSamples; ++i) sum[i] += m_loop.front()[i];
    m_loop.pop_front();
  }
  const int volume = m_speakerVolume;
  for (int i = 0; i < kBlockSamples; ++i) {
    // Multiplying before dividing keeps the fraction of the volume. Two voices at 20000 sum to
    // 40000, which at unity volume is clamped to 32767 instead of wrapping to a negative sample.
    const std::int32_t scaled = sum[i] * volume / kUnityVolume;
    out[i] = static_cast<Sample>(std::clamp(scaled, std::int32_t{-32768}, std::int32_t{32767}));
  }
  // Delivered before the mute, so the agent still gets the mix while the speaker is silent. The
  // processor comes after it and sees what is really played.
  if (m_sampleMix) m_agent->OnMixedPcm(out, kBlockBytes);
  if (m_speakerMuted) std::fill(out, out + kBlockSamples, Sample{0});
  m_processor.OnPlayback(out);

  if (reportLevels && !users.empty())
    m_agent->OnSpeakerLevels(users.data(), levels.data(), static_cast<int>(users.size()));
  // The microphone competes as user 0. Its level is cleared once used, so one captured block
  // counts in one mix at most.
  if (m_micVoiceLevel >= 0) voices.emplace_back(0, m_micVoiceLevel);
  m_micVoiceLevel = -1;
  if (detect) {
    UpdateVoice(voices);
  } else {
    m_voiceUser = -1;
  }
}

// Keeps the current voice while it is heard, and through short pauses. Quiet blocks 1 to 14 return
// early; the 15th gives up the floor and the loudest candidate of that block, if there is one, is
// reported at once. With no candidate nothing is sent to the agent.
void AudioEngine::UpdateVoice(const std::vector<std::pair<std::int64_t, int>>& voices) {
  const bool currentHeard =
      std::any_of(voices.begin(), voices.end(), [&](const auto& v) { return v.first == m_voiceUser; });
  ++m_blocksSinceReport;
  if (m_voiceUser >= 0 && currentHeard) {
    m_voiceQuietBlocks = 0;
    if (m_blocksSinceReport >= kVadRepeatBlocks) {
      m_blocksSinceReport = 0;
      m_agent->OnVoiceActive(m_voiceUser);
    }
    return;
  }
  if (m_voiceUser >= 0 && ++m_voiceQuietBlocks < kVadHoldBlocks) return;
  m_voiceUser = -1;
  if (voices.empty()) return;
  // On equal levels the first entry wins: streams come in user id order and the microphone is
  // last.
  const auto loudest = std::max_element(voices.begin(), voices.end(),
                                        [](const auto& a, const auto& b) { return a.second < b.second; });
  m_voiceUser = loudest->first;
  m_voiceQuietBlocks = 0;
  m_blocksSinceReport = 0;
  m_agent->OnVoiceActive(m_voiceUser);
}

}  // namespace audioterm
