#include "Resampler.h"

#include <speex/speex_resampler.h>

#include <new>

namespace audioterm {

namespace {

// Voice quality: clean for speech, cheap enough for the audio thread.
constexpr int kResamplerQuality = SPEEX_RESAMPLER_QUALITY_VOIP;

}  // namespace

Resampler::Resampler(int inRate, int outRate) : m_inRate(inRate), m_outRate(outRate) {
  if (inRate == outRate) return;
  int error = 0;
  m_state = speex_resampler_init(1, static_cast<spx_uint32_t>(inRate), static_cast<spx_uint32_t>(outRate),
                                 kResamplerQuality, &error);
  if (!m_state) throw std::bad_alloc();
  speex_resampler_skip_zeros(m_state);
}

Resampler::~Resampler() {
  if (m_state) speex_resampler_destroy(m_state);
}

void Resampler::Process(const Sample* in, int count, std::vector<Sample>& out) {
  if (!m_state) {
    out.insert(out.end(), in, in + count);
    return;
  }
  // Room for every output sample that count input samples can give, and one more.
  const auto room = static_cast<spx_uint32_t>(static_cast<long long>(count) * m_outRate / m_inRate + 2);
  const std::size_t start = out.size();
  out.resize(start + room);
  auto inCount = static_cast<spx_uint32_t>(count);
  spx_uint32_t outCount = room;
  speex_resampler_process_int(m_state, 0, in, &inCount, out.data() + start, &outCount);
  out.resize(start + outCount);
}

}  // namespace audioterm
