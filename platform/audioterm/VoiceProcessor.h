#pragma once

// Voice processing of the microphone on speexdsp: echo cancellation against
// what the speaker plays, automatic gain, noise suppression and voice
// activity. Also the voice-activity detector alone, for a received voice.
// One thread (the term's worker) uses an object.

#include "audioterm/AudioFormat.h"

struct SpeexPreprocessState_;
struct SpeexEchoState_;

namespace audioterm {

struct VoiceSettings {
  bool agc = false;
  bool aec = false;
  bool ns = false;
  bool vad = false;
  bool operator==(const VoiceSettings&) const = default;
};

// Below this level a block is never voice, whatever the detector thinks.
inline constexpr int kVadMinLevel = 25;

class VoiceProcessor {
 public:
  VoiceProcessor();
  ~VoiceProcessor();
  VoiceProcessor(const VoiceProcessor&) = delete;
  VoiceProcessor& operator=(const VoiceProcessor&) = delete;

  // Switches the stages; cheap when nothing changed.
  void Configure(const VoiceSettings& settings);
  // One microphone block, processed in place; whether it holds voice (false
  // while voice activity is off).
  bool ProcessCapture(Sample* block);
  // One block as it goes to the speaker: the echo reference.
  void OnPlayback(const Sample* block);

 private:
  SpeexPreprocessState_* m_preprocess = nullptr;
  SpeexEchoState_* m_echo = nullptr;
  VoiceSettings m_settings;
  bool m_wasSpeech = false;
};

// Voice activity of a received voice.
class VoiceDetector {
 public:
  VoiceDetector();
  ~VoiceDetector();
  VoiceDetector(const VoiceDetector&) = delete;
  VoiceDetector& operator=(const VoiceDetector&) = delete;

  bool IsVoice(const Sample* block);

 private:
  SpeexPreprocessState_* m_preprocess = nullptr;
  bool m_wasSpeech = false;
};

}  // namespace audioterm
