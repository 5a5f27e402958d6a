// The sound work of two terms joined block by block in one thread: what term
// A's microphone takes reaches term B's speaker through A's voice blocks.
#include "AudioEngine.h"

#include <gtest/gtest.h>

#include <map>

#include "AudioTestSupport.h"
#include "Resampler.h"
#include "VoiceBlock.h"

namespace audioterm::test {
namespace {

// Checks the engine's voice path, packet checks, levels, mixing and switches, and the resampler,
// by calling them directly with generated tones or synthetic speech. Recording agents collect what
// an engine hands out, and the tests carry the packets to the receiving engine by hand, so order,
// lateness and damage are chosen exactly. Link holds such a pair of engines: Run moves the sound
// across and gathers what B plays, and HeardDb then measures the end of it, so a long enough Run
// must come first. Results are judged by the level of a tone in dB and by the engine's counters.
constexpr std::int64_t kUserA = 4711;
// -12 dBFS: loud, with room above.
constexpr double kToneAmplitude = 0.25;
const double kToneLevelDb = 20 * std::log10(kToneAmplitude);
// Below this the output counts as silent.
constexpr double kSilentDb = -60;
// The tone runs 1.5 s; the level is measured over its last 0.5 s, well after
// the jitter buffer's start delay.
constexpr int kRunBlocks = 75;
// At 20 ms a block this is 0.5 s, which holds 500 whole cycles of the 1 kHz tone, so the level fit
// has no partial cycle at its edge.
constexpr int kMeasuredBlocks = 25;

// Sets the step and order in which Run hands packets to B, or adds packets; the good packets keep
// their bytes in every mode.
enum class Delivery {
  InOrder,
  SwappedPairs,    // every second block overtakes the one before it
  Jittered,        // each block 0 to 2 blocks late, so some overtake others
  WithBadPackets,  // a broken block between the good ones
};

// The agents are declared before the engines because the engines are built with pointers to them;
// this order also destroys the engines first.
struct Link {
  RecordingAgent agentA;
  RecordingAgent agentB;
  AudioEngine a{&agentA};
  AudioEngine b{&agentB};
  std::vector<Sample> heard;  // B's speaker

  // Runs before a case's setUp, so a case can still undo part of it, as the removed speaker does.
  Link() {
    a.SetSending(true);
    b.AddSpeaker(kUserA);
  }

  // The sound must hold at least one whole block, or the modulo divides by zero. A longer run
  // loops it: with 50 blocks of sound, step 60 reads block 10.
  void Run(int blocks, const std::vector<Sample>& sound, Delivery delivery = Delivery::InOrder) {
    // Entries with an equal key keep their insertion order, so packets due in the same step come
    // out in the order they were captured. Packets due after the last step are not delivered.
    std::multimap<int, std::vector<std::uint8_t>> due;  // block -> packets delivered then
    std::array<Sample, kBlockSamples> out;
    for (int n = 0; n < blocks; ++n) {
      a.ProcessCaptureBlock(sound.data() +
                            static_cast<std::size_t>(n % (sound.size() / kBlockSamples)) * kBlockSamples);
      // Taking the list and leaving an empty one means that each packet is scheduled once.
      auto packets = agentA.With([&] { return std::exchange(agentA.packets, {}); });
      for (auto& packet : packets) {
        int at = n;
        // Blocks 0 and 1 both fall due at step 1, and the reversal below hands over 1 before 0;
        // even steps deliver nothing.
        if (delivery == Delivery::SwappedPairs && n % 2 == 0) at = n + 1;
        // The delay cycles through 0, 1 and 2 steps: block 2 is due at step 4 but block 3 at step
        // 3, so 3 overtakes 2.
        if (delivery == Delivery::Jittered) at = n + (n * 7) % 3;
        due.emplace(at, std::move(packet));
      }
      // Within one block, a swapped pair arrives newer first.
      auto [first, last] = due.equal_range(n);
      std::vector<std::vector<std::uint8_t>> now;
      for (auto it = first; it != last; ++it) now.push_back(it->second);
      due.erase(first, last);
      if (delivery == Delivery::SwappedPairs) std::reverse(now.begin(), now.end());
      for (auto& packet : now) {
        if (delivery == Delivery::WithBadPackets) {
          // The broken copy keeps the good packet's header and arrives just before it, so this
          // also shows that a refused block does not spoil the good one that follows with the same
          // header.
          auto broken = packet;
          broken[kVoiceHeaderBytes] = 0xFF;  // a TOC byte of a code-3 packet with no frame count
          broken.resize(kVoiceHeaderBytes + 1);
          b.ReceivePacket(broken.data(), static_cast<int>(broken.size()), kUserA);
        }
        b.ReceivePacket(packet.data(), static_cast<int>(packet.size()), kUserA);
      }
      b.MixBlock(out.data());
      // Copied before A's mix below overwrites the shared buffer.
      heard.insert(heard.end(), out.begin(), out.end());
      a.MixBlock(out.data());  // A's own speaker keeps A's clock
    }
  }

  // Needs at least kMeasuredBlocks blocks in heard; with fewer, the start iterator would lie
  // before the beginning.
  double HeardDb() const {
    const std::vector<Sample> tail(heard.end() - kMeasuredBlocks * kBlockSamples, heard.end());
    return ToneDb(tail);
  }
};

struct RouteCase {
  const char* name;
  Delivery delivery;
  std::function<void(Link&)> setUp;
  double expectedDb;  // relative to the tone; nullopt-like kSilentDb means silence
};

// Every case gets a fresh Link, so no volume, mute or jitter state carries over. Volume 50 is
// expected to halve the amplitude: 20 * log10(0.5) is -6.02 dB, so the tone should arrive near
// -18.06 dB.
TEST(AudioEngineVoice, ToneCrossesAndEachControlChangesTheOutput) {
  const RouteCase cases[] = {
      {"in order", Delivery::InOrder, [](Link&) {}, 0},
      {"swapped pairs", Delivery::SwappedPairs, [](Link&) {}, 0},
      {"jittered and late", Delivery::Jittered, [](Link&) {}, 0},
      {"bad packets between", Delivery::WithBadPackets, [](Link&) {}, 0},
      {"user volume 50", Delivery::InOrder, [](Link& l) { l.b.SetUserVolume(kUserA, 50); }, -6.02},
      {"speaker volume 50", Delivery::InOrder, [](Link& l) { l.b.SetSpeakerVolume(50); }, -6.02},
      {"speaker muted", Delivery::InOrder, [](Link& l) { l.b.MuteSpeaker(true); }, kSilentDb},
      {"speaker removed", Delivery::InOrder, [](Link& l) { l.b.RemoveSpeaker(kUserA); }, kSilentDb},
      {"microphone muted", Delivery::InOrder, [](Link& l) { l.a.MuteMic(true); }, kSilentDb},
  };
  // One second holds 1000 whole cycles, so the sine has no jump where Run loops it.
  const std::vector<Sample> tone = Tone(kBlockSamples * 50, kToneAmplitude);
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(c.name);
    Link link;
    c.setUp(link);
    link.Run(kRunBlocks, tone, c.delivery);
    // The exact comparison of doubles holds because the silent cases store this very constant.
    if (c.expectedDb == kSilentDb) {
      EXPECT_LT(link.HeardDb(), kSilentDb);
    } else {
      EXPECT_NEAR(link.HeardDb(), kToneLevelDb + c.expectedDb, 1.0);
    }
    const EngineCounters counters = link.b.Counters();
    if (c.delivery == Delivery::WithBadPackets) {
      // One broken copy goes in per good packet, so this count also requires one packet from each
      // captured block.
      EXPECT_EQ(counters.packetsRejected, kRunBlocks);
    } else {
      EXPECT_EQ(counters.packetsRejected, 0);
    }
    // Muted and speakerless runs must count their blocks too, since MixBlock is called once per
    // step regardless.
    EXPECT_EQ(counters.blocksMixed, kRunBlocks);
  }
}

TEST(AudioEngineVoice, BrokenBlocksAreRefusedBeforeDecoding) {
  RecordingAgent agentA;
  AudioEngine a(&agentA);
  a.SetSending(true);
  const std::vector<Sample> tone = Tone(kBlockSamples, kToneAmplitude);
  a.ProcessCaptureBlock(tone.data());
  const std::vector<std::uint8_t> good = agentA.packets.at(0);
  VoiceBlockView view;
  // The cases below are edits of this block, so it must pass first; otherwise their errors could
  // come from the original.
  ASSERT_EQ(CheckVoiceBlock(good.data(), static_cast<int>(good.size()), view), VoiceBlockError::None);
  EXPECT_EQ(view.number, 0u);

  // Edits a copy, so each case differs from the good block by its own change alone.
  auto changed = [&](auto change) {
    std::vector<std::uint8_t> block = good;
    change(block);
    return block;
  };
  const struct {
    const char* name;
    std::vector<std::uint8_t> block;
    VoiceBlockError error;
  } cases[] = {
      {"empty", {}, VoiceBlockError::TooShort},
      {"header only", changed([](auto& b) { b.resize(kVoiceHeaderBytes); }), VoiceBlockError::TooShort},
      {"over the cap", changed([](auto& b) { b.resize(kMaxVoiceBlockBytes + 1, 0); }),
       VoiceBlockError::TooLong},
      {"other version", changed([](auto& b) { b[0] = 2; }), VoiceBlockError::BadVersion},
      {"code 3 without frames", changed([](auto& b) {
         // Only the TOC byte is left after the header. Its low two bits are 3, which calls for a
         // frame count byte that is not there.
         b.resize(kVoiceHeaderBytes + 1);
         b.back() = 0x03;
       }),
       VoiceBlockError::BadOpus},
      // TOC config 16 (CELT narrowband 2.5 ms), one frame.
      {"2.5 ms of sound", changed([](auto& b) { b[kVoiceHeaderBytes] = 16 << 3; }),
       VoiceBlockError::WrongDuration},
  };
  RecordingAgent agentB;
  AudioEngine b(&agentB);
  b.AddSpeaker(kUserA);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CheckVoiceBlock(c.block.data(), static_cast<int>(c.block.size()), view), c.error);
    b.ReceivePacket(c.block.data(), static_cast<int>(c.block.size()), kUserA);
  }
  // The block itself is valid, so it must count as unrouted and not as rejected, and the accepted
  // count stays at 0.
  b.ReceivePacket(good.data(), static_cast<int>(good.size()), 99);  // not a speaker
  const EngineCounters counters = b.Counters();
  EXPECT_EQ(counters.packetsRejected, static_cast<std::int64_t>(std::size(cases)));
  EXPECT_EQ(counters.packetsUnrouted, 1);
  EXPECT_EQ(counters.packetsAccepted, 0);
}

TEST(AudioEngineMicrophone, BlocksAndLevelsFollowTheMicrophone) {
  RecordingAgent agent;
  AudioEngine engine(&agent);
  engine.EnableSampleMic(true);
  // Starts below the lowest level, so that a level of 0 for the silent first round still counts as
  // a rise.
  int previous = -1;
  for (double amplitude : {0.0, 0.003, 0.03, 0.3, 1.0}) {
    SCOPED_TRACE(amplitude);
    const std::vector<Sample> tone = Tone(kBlockSamples * kLevelPeriodBlocks, amplitude);
    // Cleared each round so that the size check proves one level per period; micSamples is left to
    // grow across the rounds.
    agent.micLevels.clear();
    for (int n = 0; n < kLevelPeriodBlocks; ++n) engine.ProcessCaptureBlock(tone.data() + n * kBlockSamples);
    ASSERT_EQ(agent.micLevels.size(), 1u);
    EXPECT_GT(agent.micLevels[0], previous);
    previous = agent.micLevels[0];
  }
  // A full-scale sine is 3 dB below full scale: 5 points on the 60 dB scale.
  EXPECT_EQ(previous, kMaxLevel - 5);
  for (int bytes : agent.micBlockBytes) EXPECT_EQ(bytes, kBlockBytes);
  // Without voice processing the samples are the microphone's own.
  const std::vector<Sample> last = Tone(kBlockSamples * kLevelPeriodBlocks, 1.0);
  // Only the end of the recording is compared, because the samples of the quieter rounds stand
  // before the full-scale ones.
  EXPECT_TRUE(std::equal(last.begin(), last.end(), agent.micSamples.end() - static_cast<long>(last.size())));
}

// The tones differ in frequency so that each can be measured inside the sum. Ten blocks hold 100
// cycles of 500 Hz and 400 of 2000 Hz, so both loop without a jump.
TEST(AudioEngineMix, SampleMixDeliversBothSpeakersAndLevelsNameEach) {
  RecordingAgent senders[2];
  AudioEngine a(&senders[0]);
  AudioEngine c(&senders[1]);
  RecordingAgent agent;
  AudioEngine b(&agent);
  a.SetSending(true);
  c.SetSending(true);
  b.AddSpeaker(1);
  b.AddSpeaker(2);
  b.EnableSampleMix(true);
  const std::vector<Sample> low = Tone(kBlockSamples * 10, 0.2, 500);
  const std::vector<Sample> high = Tone(kBlockSamples * 10, 0.05, 2000);
  std::array<Sample, kBlockSamples> out;
  for (int n = 0; n < 50; ++n) {
    a.ProcessCaptureBlock(low.data() + (n % 10) * kBlockSamples);
    c.ProcessCaptureBlock(high.data() + (n % 10) * kBlockSamples);
    for (auto& p : std::exchange(senders[0].packets, {}))
      b.ReceivePacket(p.data(), static_cast<int>(p.size()), 1);
    for (auto& p : std::exchange(senders[1].packets, {}))
      b.ReceivePacket(p.data(), static_cast<int>(p.size()), 2);
    b.MixBlock(out.data());
  }
  ASSERT_EQ(agent.mixed.size(), 50u * kBlockSamples);
  for (int bytes : agent.mixBlockBytes) EXPECT_EQ(bytes, kBlockBytes);
  // The last 0.4 s holds whole cycles of both tones, which keeps one from leaking into the other's
  // measured level.
  const std::vector<Sample> tail(agent.mixed.end() - 20 * kBlockSamples, agent.mixed.end());
  EXPECT_NEAR(ToneDb(tail, 500), 20 * std::log10(0.2), 1.0);
  EXPECT_NEAR(ToneDb(tail, 2000), 20 * std::log10(0.05), 1.0);
  // Levels come for both users, the louder one higher.
  ASSERT_GE(agent.speakerLevels.size(), 4u);
  // The last two entries are taken as one report, user 1 before user 2; the size check above keeps
  // this index in range.
  const auto [lastUser1, lastLevel1] = agent.speakerLevels[agent.speakerLevels.size() - 2];
  const auto [lastUser2, lastLevel2] = agent.speakerLevels.back();
  EXPECT_EQ(lastUser1, 1);
  EXPECT_EQ(lastUser2, 2);
  EXPECT_GT(lastLevel1, lastLevel2);
}

TEST(AudioEngineVoice, SpeechIsReportedForItsUserAndSilenceIsNot) {
  TempDir dir;
  ASSERT_TRUE(SoxSpeech(dir.File("speech.raw"), "Hello, this is Palvo calling. Can you hear my voice?"));
  std::vector<Sample> speech = ReadSamples(dir.File("speech.raw"));
  ASSERT_GT(speech.size(), static_cast<std::size_t>(kSampleRate)) << "espeak-ng and sox make the speech";
  // Pads with zeros to whole blocks so that Run cuts off no speech: 1000 samples become 1280. An
  // exact multiple gains one silent block.
  speech.resize((speech.size() / kBlockSamples + 1) * kBlockSamples, 0);
  const std::vector<Sample> silence(static_cast<std::size_t>(2 * kSampleRate), 0);

  for (bool speak : {false, true}) {
    SCOPED_TRACE(speak ? "speech" : "silence");
    Link link;
    link.a.EnableVad(true);
    link.b.EnableVad(true);
    const std::vector<Sample>& sound = speak ? speech : silence;
    // The run is as long as the sound, so nothing is looped.
    link.Run(static_cast<int>(sound.size() / kBlockSamples), sound);
    if (speak) {
      EXPECT_NE(std::find(link.agentB.voices.begin(), link.agentB.voices.end(), kUserA),
                link.agentB.voices.end());
      // The sender hears its own microphone as user 0.
      EXPECT_NE(std::find(link.agentA.voices.begin(), link.agentA.voices.end(), 0), link.agentA.voices.end());
    } else {
      EXPECT_TRUE(link.agentA.voices.empty());
      EXPECT_TRUE(link.agentB.voices.empty());
    }
  }
}

TEST(AudioEngineVoice, VoiceProcessingSwitchesReportWhatIsOn) {
  RecordingAgent agent;
  AudioEngine engine(&agent);
  const std::vector<Sample> tone = Tone(kBlockSamples * 20, 0.1);
  // The three low bits give all eight combinations; mask 5 turns on AGC and NS but not AEC. One
  // engine serves them all, so switching in mid-use is covered too.
  for (int mask = 0; mask < 8; ++mask) {
    engine.SetAgc(mask & 1);
    engine.SetAec(mask & 2);
    engine.SetNs(mask & 4);
    EXPECT_EQ(engine.Agc(), (mask & 1) != 0);
    EXPECT_EQ(engine.Aec(), (mask & 2) != 0);
    EXPECT_EQ(engine.Ns(), (mask & 4) != 0);
    // Every combination runs on real sound.
    std::array<Sample, kBlockSamples> out;
    for (int n = 0; n < 20; ++n) {
      engine.MixBlock(out.data());
      engine.ProcessCaptureBlock(tone.data() + n * kBlockSamples);
    }
  }
}

TEST(AudioResampler, KeepsPitchAndLevelAcrossRates) {
  // Covers a whole-number reduction by 3, a rise by the fraction 2.75625, and equal rates.
  for (const auto& [from, to] : {std::pair{48000, 16000}, std::pair{16000, 44100}, std::pair{16000, 16000}}) {
    SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to));
    Resampler resampler(from, to);
    std::vector<Sample> out;
    // In pieces of 10 ms, as a device hands them over.
    const int piece = from / 100;
    for (int n = 0; n < 50; ++n) {
      // The start offset makes the pieces one continuous sine.
      const std::vector<Sample> in = Tone(piece, 0.5, kToneHz, from, static_cast<long>(n) * piece);
      resampler.Process(in.data(), piece, out);
    }
    // Process appends to out, so half a second of input should give half of the target rate,
    // within 10 ms: 7840 to 8160 samples at 16000.
    EXPECT_NEAR(static_cast<double>(out.size()), to / 2.0, to / 100.0);
    const std::vector<Sample> tail(out.end() - to / 10, out.end());
    EXPECT_NEAR(ToneDb(tail, kToneHz, to), 20 * std::log10(0.5), 0.5);
    // Twice the tone's frequency must stay under 1% of full scale, which catches distortion that
    // the level check above would miss.
    EXPECT_LT(ToneDb(tail, 2 * kToneHz, to), -40);
  }
}

}  // namespace
}  // namespace audioterm::test
