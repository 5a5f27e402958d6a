// The audio term on SDL's disk driver: devices are files, so no sound card is
// needed. Every case names its own input and output files before it opens.
#include "AudioTerm.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <thread>

#include "AudioTestSupport.h"

namespace audioterm::test {
namespace {

// Points the disk driver at this case's files.
void UseFiles(const std::string& in, const std::string& out) {
  ::setenv("SDL_DISKAUDIOFILEIN", in.c_str(), 1);
  ::setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
}

TEST(AudioTermDevices, CreationNamesVolumesAndSwitches) {
  TempDir dir;
  UseFiles(dir.File("in.raw"), dir.File("out.raw"));
  RecordingAgent agent;
  EXPECT_EQ(CreateAudioTerm(nullptr, kAudioTermVersion, 0), nullptr);
  EXPECT_EQ(CreateAudioTerm(&agent, kAudioTermVersion - 1, 0), nullptr);
  IAudioTerm* term = CreateAudioTerm(&agent, kAudioTermVersion, 0);
  ASSERT_NE(term, nullptr);

  for (bool input : {true, false}) {
    SCOPED_TRACE(input ? "input" : "output");
    const int count = term->GetDeviceCount(input);
    ASSERT_GE(count, 1);
    const char16_t* name = term->GetDeviceName(0, input);
    ASSERT_NE(name, nullptr);
    EXPECT_NE(std::u16string(name), u"");
    EXPECT_EQ(term->GetDeviceName(0, input), name);  // stays valid and the same
    EXPECT_EQ(term->GetDeviceName(count, input), nullptr);
    EXPECT_EQ(term->GetDeviceName(-1, input), nullptr);
  }
  // A failed open leaves nothing open, not even the side that did open.
  EXPECT_EQ(term->OpenDevice(u"no such microphone", term->GetDeviceName(0, false)), 0);
  EXPECT_FALSE(static_cast<AudioTerm*>(term)->PlaybackOpen());

  // Each stage is on only with its own mode.
  const struct {
    void (IAudioTerm::*set)(bool, int);
    void (IAudioTerm::*get)(bool*);
    int mode;
    bool on;
  } switches[] = {
      {&IAudioTerm::SetAgc, &IAudioTerm::GetAgc, 1, true},
      {&IAudioTerm::SetAgc, &IAudioTerm::GetAgc, 2, false},
      {&IAudioTerm::SetAec, &IAudioTerm::GetAec, 2, true},
      {&IAudioTerm::SetAec, &IAudioTerm::GetAec, 1, false},
      {&IAudioTerm::SetNs, &IAudioTerm::GetNs, 2, true},
      {&IAudioTerm::SetNs, &IAudioTerm::GetNs, 0, false},
  };
  for (const auto& s : switches) {
    (term->*s.set)(true, s.mode);
    bool on = !s.on;
    (term->*s.get)(&on);
    EXPECT_EQ(on, s.on) << "mode " << s.mode;
  }

  // Volume answers come from the term's own thread, clamped to 0..100.
  term->SetMicVolume(150);
  term->SetSpeakerVolume(40);
  term->AddSpeaker(7);
  term->SetUserVolume(7, 30);
  term->GetMicMaxVolume();
  term->GetSpeakerMaxVolume(7, 55);
  term->GetSpeakerMaxVolume(-1, 56);
  ASSERT_TRUE(
      agent.WaitFor([&] { return agent.micVolumes.size() == 1 && agent.speakerVolumes.size() == 2; }));
  EXPECT_EQ(agent.micVolumes[0], 100);
  EXPECT_EQ(agent.speakerVolumes[0].volume, 30);
  EXPECT_EQ(agent.speakerVolumes[0].group, 55);
  EXPECT_EQ(agent.speakerVolumes[1].volume, 40);

  // A device that comes and goes is reported.
  SDL_Event event{};
  event.type = SDL_AUDIODEVICEADDED;
  event.adevice.which = 3;
  event.adevice.iscapture = 1;
  ASSERT_EQ(SDL_PushEvent(&event), 1);
  event.type = SDL_AUDIODEVICEREMOVED;
  event.adevice.iscapture = 0;
  ASSERT_EQ(SDL_PushEvent(&event), 1);
  ASSERT_TRUE(agent.WaitFor([&] { return agent.deviceChanges.size() == 2; }));
  EXPECT_EQ(agent.deviceChanges[0], (std::vector<int>{1, 3, 1}));
  EXPECT_EQ(agent.deviceChanges[1], (std::vector<int>{0, -1, 0}));

  ReleaseAudioTerm(&term);
  EXPECT_EQ(term, nullptr);
  ReleaseAudioTerm(&term);
}

TEST(AudioTermDevices, DeviceTestLoopsTheMicrophoneToTheSpeaker) {
  TempDir dir;
  ASSERT_TRUE(SoxTone(dir.File("in.raw"), 4, 0.25)) << "sox makes the tone";
  UseFiles(dir.File("in.raw"), dir.File("out.raw"));
  RecordingAgent agent;
  {
    AudioTerm term(&agent);
    ASSERT_EQ(term.StartTest(0, 0), 1);
    EXPECT_TRUE(term.CaptureOpen());
    EXPECT_TRUE(term.PlaybackOpen());
    // Two seconds of microphone (a level every 100 ms).
    ASSERT_TRUE(agent.WaitFor([&] { return agent.micLevels.size() >= 20; }));
    term.StopTest(0, 0);
    EXPECT_FALSE(term.CaptureOpen());
    EXPECT_FALSE(term.PlaybackOpen());
  }
  const std::vector<Sample> out = ReadSamples(dir.File("out.raw"));
  ASSERT_GE(out.size(), static_cast<std::size_t>(3 * kSampleRate / 2));
  // From 0.5 s to 1.5 s the loop carries the tone unchanged.
  const std::vector<Sample> window(out.begin() + kSampleRate / 2, out.begin() + 3 * kSampleRate / 2);
  EXPECT_NEAR(MedianBlockToneDb(window), 20 * std::log10(0.25), 1.0);
  // sox reads the file as written: its RMS over the same second matches ours.
  // (Not the tone fit over the whole second: a gap on a busy machine shifts
  // the phase of what follows and lowers a single fit, not the RMS.)
  const double rms = SoxRmsAmplitude(dir.File("out.raw"), 0.5, 1.0);
  ASSERT_GT(rms, 0) << "sox stat measures the output";
  double sum = 0;
  for (const Sample s : window) sum += (s / 32768.0) * (s / 32768.0);
  const double ourRms = std::sqrt(sum / static_cast<double>(window.size()));
  EXPECT_NEAR(20 * std::log10(rms), 20 * std::log10(ourRms), 0.5);
}

TEST(AudioTermDevices, MicrophoneAloneGivesBlocksLevelsAndTheMixClock) {
  TempDir dir;
  ASSERT_TRUE(SoxTone(dir.File("in.raw"), 3, 0.5));
  UseFiles(dir.File("in.raw"), dir.File("out.raw"));
  RecordingAgent agent;
  AudioTerm term(&agent);
  term.EnableSampleMic(true);
  term.EnableSampleMix(true);
  ASSERT_EQ(term.OpenDevice(term.GetDeviceName(0, true), nullptr), 1);
  EXPECT_FALSE(term.PlaybackOpen());
  ASSERT_TRUE(
      agent.WaitFor([&] { return agent.micBlockBytes.size() >= 50 && agent.mixBlockBytes.size() >= 50; }));
  term.CloseDevice();
  const auto [micBlocks, mixBlocks, tone, levels] = agent.With([&] {
    return std::make_tuple(agent.micBlockBytes, agent.mixBlockBytes, agent.micSamples, agent.micLevels);
  });
  for (int bytes : micBlocks) EXPECT_EQ(bytes, kBlockBytes);
  for (int bytes : mixBlocks) EXPECT_EQ(bytes, kBlockBytes);
  EXPECT_NEAR(ToneDb(tone.data() + kBlockSamples * 10, kBlockSamples * 40), 20 * std::log10(0.5), 0.5);
  ASSERT_GE(levels.size(), 3u);
  EXPECT_NEAR(levels[2], LevelOfRms(0.5 * 32768 / std::sqrt(2.0)), 1);
}

}  // namespace
}  // namespace audioterm::test
