/*
 * Turns one speaker's irregularly arriving packets into a steady block per Pull. Put stamps
 * packets with a time and queues them in the jitter buffer; Pull waits out the start delay, then
 * decodes the packet that is due, conceals a gap or gives silence. Volume, metering and voice
 * detection then run on whatever block came out, in that order.
 */
#include "SpeakerStream.h"

#include <speex/speex_jitter.h>

#include <algorithm>
#include <new>

namespace audioterm {

SpeakerStream::SpeakerStream() : m_packet(kMaxOpusBytes) {
  m_jitter = jitter_buffer_init(kBlockSamples);
  if (!m_jitter) throw std::bad_alloc();
}

SpeakerStream::~SpeakerStream() { jitter_buffer_destroy(m_jitter); }

void SpeakerStream::Put(const VoiceBlockView& block) {
  JitterBufferPacket packet{};
  packet.data = const_cast<char*>(reinterpret_cast<const char*>(block.opus));  // copied by the buffer
  packet.len = static_cast<spx_uint32_t>(block.opusBytes);
  // Time counts in samples: block 7 gets 2240. The unsigned product wraps.
  packet.timestamp = block.number * static_cast<spx_uint32_t>(kBlockSamples);
  packet.span = kBlockSamples;
  jitter_buffer_put(m_jitter, &packet);
  // Only the first Put arms the delay; with 3, three Pulls are silent and the fourth reads.
  if (m_startDelay < 0) m_startDelay = kJitterStartBlocks;
}

SpeakerStream::PullResult SpeakerStream::Pull(Sample* out, bool detectVoice) {
  PullResult result;
  if (m_startDelay != 0) {
    if (m_startDelay > 0) --m_startDelay;
    std::fill(out, out + kBlockSamples, Sample{0});
  } else {
    JitterBufferPacket packet{};
    packet.data = reinterpret_cast<char*>(m_packet.data());
    // The length is the capacity on entry and the packet's size after a successful get.
    packet.len = static_cast<spx_uint32_t>(m_packet.size());
    spx_int32_t offset = 0;
    const int got = jitter_buffer_get(m_jitter, &packet, kBlockSamples, &offset);
    if (got == JITTER_BUFFER_OK) {
      result.played = m_decoder.Decode(m_packet.data(), static_cast<int>(packet.len), out);
      result.badPacket = !result.played;
      // A bad packet also ends concealment, so a gap right after it is silent.
      m_concealLeft = result.played ? kMaxConcealBlocks : 0;
    } else if (m_concealLeft > 0) {
      --m_concealLeft;
      m_decoder.Conceal(out);
    } else {
      std::fill(out, out + kBlockSamples, Sample{0});
    }
    // Each get needs its tick, whatever the outcome, to move the buffer's clock on by one block.
    jitter_buffer_tick(m_jitter);
  }
  ApplyVolume(out, kBlockSamples, m_volume);
  m_meter.Add(out, kBlockSamples);
  if (detectVoice) {
    if (!m_detector) m_detector = std::make_unique<VoiceDetector>();
    result.voice = m_detector->IsVoice(out);
  }
  return result;
}

}  // namespace audioterm
