#include "VoiceProcessor.h"

#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>

#include <algorithm>
#include <array>
#include <new>

#include "Level.h"

namespace audioterm {

namespace {

// How long an echo the canceller follows: room echo and the output buffering.
constexpr int kEchoTailMs = 250;
// The level automatic gain aims at (speexdsp's scale, a comfortable voice).
constexpr float kAgcTarget = 12000.0f;
// How far noise is pushed down.
constexpr int kNoiseSuppressDb = -25;
// Speech probability (percent) that starts a voice, and that keeps one going.
constexpr int kSpeechProbStart = 35;
constexpr int kSpeechProbContinue = 20;

SpeexPreprocessState_* NewPreprocess() {
  SpeexPreprocessState* state = speex_preprocess_state_init(kBlockSamples, kSampleRate);
  if (!state) throw std::bad_alloc();
  return state;
}

void SetFlag(SpeexPreprocessState* state, int request, bool on) {
  int value = on ? 1 : 0;
  speex_preprocess_ctl(state, request, &value);
}

int BlockLevel(const Sample* block) {
  LevelMeter meter;
  meter.Add(block, kBlockSamples);
  return meter.Take();
}

// Voice activity from the preprocessor's speech probability of the block it
// just ran, with a lower bar while a voice goes on, and never below
// kVadMinLevel.
bool IsSpeech(SpeexPreprocessState* state, const Sample* block, bool& wasSpeech) {
  spx_int32_t probability = 0;
  speex_preprocess_ctl(state, SPEEX_PREPROCESS_GET_PROB, &probability);
  wasSpeech = probability > (wasSpeech ? kSpeechProbContinue : kSpeechProbStart);
  return wasSpeech && BlockLevel(block) >= kVadMinLevel;
}

}  // namespace

VoiceProcessor::VoiceProcessor() {
  m_preprocess = NewPreprocess();
  m_echo = speex_echo_state_init(kBlockSamples, kSampleRate * kEchoTailMs / 1000);
  if (!m_echo) throw std::bad_alloc();
  int rate = kSampleRate;
  speex_echo_ctl(m_echo, SPEEX_ECHO_SET_SAMPLING_RATE, &rate);
  float target = kAgcTarget;
  speex_preprocess_ctl(m_preprocess, SPEEX_PREPROCESS_SET_AGC_LEVEL, &target);
  int suppress = kNoiseSuppressDb;
  speex_preprocess_ctl(m_preprocess, SPEEX_PREPROCESS_SET_NOISE_SUPPRESS, &suppress);
  // Configure skips what did not change: the defaults are set here.
  SetFlag(m_preprocess, SPEEX_PREPROCESS_SET_AGC, false);
  SetFlag(m_preprocess, SPEEX_PREPROCESS_SET_DENOISE, false);
}

VoiceProcessor::~VoiceProcessor() {
  speex_preprocess_state_destroy(m_preprocess);
  speex_echo_state_destroy(m_echo);
}

void VoiceProcessor::Configure(const VoiceSettings& settings) {
  if (settings == m_settings) return;
  SetFlag(m_preprocess, SPEEX_PREPROCESS_SET_AGC, settings.agc);
  SetFlag(m_preprocess, SPEEX_PREPROCESS_SET_DENOISE, settings.ns);
  if (settings.aec != m_settings.aec) {
    speex_echo_state_reset(m_echo);
    speex_preprocess_ctl(m_preprocess, SPEEX_PREPROCESS_SET_ECHO_STATE, settings.aec ? m_echo : nullptr);
  }
  m_settings = settings;
}

bool VoiceProcessor::ProcessCapture(Sample* block) {
  if (m_settings.aec) {
    std::array<Sample, kBlockSamples> cleaned;
    speex_echo_capture(m_echo, block, cleaned.data());
    std::copy(cleaned.begin(), cleaned.end(), block);
  }
  if (m_settings.agc || m_settings.ns || m_settings.aec) {
    speex_preprocess_run(m_preprocess, block);
  } else if (m_settings.vad) {
    // Detection only: the block itself stays as it is.
    std::array<Sample, kBlockSamples> scratch;
    std::copy(block, block + kBlockSamples, scratch.begin());
    speex_preprocess_run(m_preprocess, scratch.data());
  }
  return m_settings.vad && IsSpeech(m_preprocess, block, m_wasSpeech);
}

void VoiceProcessor::OnPlayback(const Sample* block) {
  if (m_settings.aec) speex_echo_playback(m_echo, block);
}

VoiceDetector::VoiceDetector() {
  m_preprocess = NewPreprocess();
  SetFlag(m_preprocess, SPEEX_PREPROCESS_SET_DENOISE, false);
  SetFlag(m_preprocess, SPEEX_PREPROCESS_SET_AGC, false);
}

VoiceDetector::~VoiceDetector() { speex_preprocess_state_destroy(m_preprocess); }

bool VoiceDetector::IsVoice(const Sample* block) {
  std::array<Sample, kBlockSamples> scratch;
  std::copy(block, block + kBlockSamples, scratch.begin());
  speex_preprocess_run(m_preprocess, scratch.data());
  return IsSpeech(m_preprocess, block, m_wasSpeech);
}

}  // namespace audioterm
