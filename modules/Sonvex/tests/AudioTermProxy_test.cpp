// The audio term's holder against a term that records its calls, the agent
// against a core that records its messages, and the worker pool's keys.
#include "AudioTermProxy.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AudioAgent.h"
#include "FakeCore.h"
#include "FakeTerm.h"
#include "hubrix/MessageIds.h"
#include "util/ParamXml.h"

namespace sonvex {
namespace {

using testterm::FakeTerm;
using testterm::kFakeLibrary;

// CreateTerm needs an agent, but the proxy tests look at the calls going into the term, so what
// comes back out is ignored.
class NoAgent final : public IAudioTermNetAgent {
 public:
  int OnSendPacket(const void*, int) override { return 0; }
  int OnMicLevel(int) override { return 0; }
  int OnSystemVolume(int, bool) override { return 0; }
  int OnMixedPcm(const void*, int) override { return 0; }
  int OnDeviceChange(bool, int, int) override { return 0; }
  int OnSpeakerLevels(const std::int64_t*, const int*, int) override { return 0; }
  void OnSpeakerMaxVolume(std::int64_t, int, std::int64_t) override {}
  void OnMicMaxVolume(int) override {}
};

// One run of steps on a fresh proxy. The whole call log is compared, so a call that should have
// been dropped fails the case as much as a missing one.
struct ProxyCase {
  const char* name;
  // What the fake term answers to OpenDevice: 1 for success, 0 for failure.
  int openResult;
  std::function<void(CAudioTermProxy&)> steps;
  std::vector<std::string> termCalls;
  // The opens not yet closed, whether or not they succeeded; after a failed open this can be 1
  // while opened is false.
  int openCount;
  bool opened;
};

TEST(AudioTermProxy, CountsFlagsAndQueuedCalls) {
  const std::u16string mic = u"Mic";
  const std::u16string speaker = u"Speaker";
  // The log shows an open as "OpenDevice 3 7", which matches the lengths of "Mic" and "Speaker".
  auto open = [&](CAudioTermProxy& p) { p.OpenDevice(mic, speaker); };
  const ProxyCase cases[] = {
      {"two opens and one close leave it open",
       1,
       [&](CAudioTermProxy& p) {
         // The count goes 1, 2, 1. Only the step from 0 opens the device, and as 0 is not reached
         // again no close is logged.
         open(p);
         open(p);
         p.CloseDevice();
       },
       {"OpenDevice 3 7"},
       1,
       true},
      {"the second close closes, a third does nothing",
       1,
       [&](CAudioTermProxy& p) {
         // The count goes 1, 2, 1, 0 and stays at 0 on the third close, so the term sees a single
         // CloseDevice.
         open(p);
         open(p);
         p.CloseDevice();
         p.CloseDevice();
         p.CloseDevice();
       },
       {"OpenDevice 3 7", "CloseDevice"},
       0,
       false},
      {"stop before start does nothing; sending is counted",
       1,
       [&](CAudioTermProxy& p) {
         // The early stop finds a count of 0 and is dropped, so it cannot cancel a later start.
         // Both starts reach the term, but of the three stops that follow only the one that takes
         // the count from 1 to 0 does.
         open(p);
         p.StopSend();
         p.StartSend();
         p.StartSend();
         p.StopSend();
         p.StopSend();
         p.StopSend();
       },
       {"OpenDevice 3 7", "StartSend", "StartSend", "StopSend"},
       1,
       true},
      {"volumes reach the term during a device test only",
       1,
       [&](CAudioTermProxy& p) {
         // 10, 11 and 60 fall outside the test and are dropped. During it 30 and 40 pass, but the
         // user volume 50 does not, as it needs an open device. A device test does not count as an
         // open, so the count stays 0.
         p.SetSpeakerVolume(10);
         p.SetMicVolume(11);
         p.StartTest(0, 1);
         p.SetSpeakerVolume(30);
         p.SetMicVolume(40);
         p.SetUserVolume(5, 50);
         p.StopTest(0, 1);
         p.SetSpeakerVolume(60);
       },
       {"StartTest 0 1", "SetSpeakerVolume 30", "SetMicVolume 40", "StopTest 0 1"},
       0,
       false},
      {"a failed open and a close bring the count back to 0",
       0,
       [&](CAudioTermProxy& p) {
         // The close only takes the count from 1 to 0. No CloseDevice is logged, because the term
         // never had a device open.
         open(p);
         p.CloseDevice();
       },
       {"OpenDevice 3 7"},
       0,
       false},
      {"a failed open is tried again once the count is back to 0",
       0,
       [&](CAudioTermProxy& p) {
         // All three opens reach the term, even the second with the count already at 1, because
         // none before it succeeded. The count goes 1, 2, 1, 0, 1 and the device is still not open
         // at the end.
         open(p);
         open(p);
         p.CloseDevice();
         p.CloseDevice();
         open(p);
       },
       {"OpenDevice 3 7", "OpenDevice 3 7", "OpenDevice 3 7"},
       1,
       false},
      {"while closed the device's calls are dropped",
       1,
       [&](CAudioTermProxy& p) {
         // Of these calls only EnableSampleMix and GetMicMaxVolume reach a term whose device is
         // closed; the rest are dropped, not kept for a later open.
         p.StartSend();
         p.AddSpeaker(5);
         p.RemoveSpeaker(5);
         p.SetUserVolume(5, 20);
         p.MuteSpeaker(true);
         p.MuteMic(true);
         p.ReceivePacket("x", 1, 5);
         p.EnableSampleMix(true);
         p.GetMicMaxVolume();
       },
       {"EnableSampleMix 1", "GetMicMaxVolume"},
       0,
       false},
      {"while open they reach the term in order",
       1,
       [&](CAudioTermProxy& p) {
         // The calls are queued, so the exact log also proves that the queue keeps their order.
         open(p);
         p.AddSpeaker(5);
         p.SetUserVolume(5, 20);
         p.MuteSpeaker(true);
         p.MuteMic(true);
         p.RemoveSpeaker(5);
         p.EnableSampleMic(true);
         p.GetSpeakerMaxVolume(5, 9);
       },
       {"OpenDevice 3 7", "AddSpeaker 5", "SetUserVolume 5 20", "MuteSpeaker 1", "MuteMic 1",
        "RemoveSpeaker 5", "EnableSampleMic 1", "GetSpeakerMaxVolume 5 9"},
       1,
       true},
  };
  NoAgent agent;
  for (const ProxyCase& c : cases) {
    SCOPED_TRACE(c.name);
    CAudioWorkerPool pool;
    // The result is static and outlives each fake term, so every case sets it before its first
    // open.
    FakeTerm::openResult = c.openResult;
    {
      CAudioTermProxy proxy(pool, kFakeLibrary);
      ASSERT_TRUE(proxy.CreateTerm(&agent));
      c.steps(proxy);
      // The steps only queue work for the term; without the drain the log and the flags could be
      // read too early.
      pool.Drain(kTermCalls);
      // Taking the log also empties it, which leaves only the calls made on release for the check
      // after the block.
      EXPECT_EQ(FakeTerm::TakeLog(), c.termCalls);
      EXPECT_EQ(proxy.OpenCount(), c.openCount);
      EXPECT_EQ(proxy.Opened(), c.opened);
    }
    // Releasing closes a device that is still open.
    std::vector<std::string> release =
        c.opened ? std::vector<std::string>{"CloseDevice", "Release"} : std::vector<std::string>{"Release"};
    EXPECT_EQ(FakeTerm::TakeLog(), release);
  }
}

// These calls need no queue: they act on the calling thread and can answer at once.
TEST(AudioTermProxy, DirectCallsAndThePlayoutSwitch) {
  CAudioWorkerPool pool;
  CAudioTermProxy proxy(pool, kFakeLibrary);
  // Without a term the direct calls answer nothing.
  EXPECT_EQ(proxy.GetDeviceCount(true), 0);
  EXPECT_EQ(proxy.GetDeviceName(0, true), nullptr);
  NoAgent agent;
  ASSERT_TRUE(proxy.CreateTerm(&agent));
  IAudioTerm* term = proxy.GetTerm();
  // A second CreateTerm succeeds but must keep the term it has, so pointers taken earlier stay
  // good.
  ASSERT_TRUE(proxy.CreateTerm(&agent));
  EXPECT_EQ(proxy.GetTerm(), term);  // created once
  EXPECT_EQ(proxy.GetDeviceCount(true), 2);
  EXPECT_EQ(std::u16string(proxy.GetDeviceName(0, true)), u"Mic");

  proxy.OpenDevice(u"Mic", u"");  // no speaker: playout off
  pool.Drain(kTermCalls);
  EXPECT_TRUE(proxy.InputPresent());
  EXPECT_FALSE(proxy.PlayoutOn());
  // Drops the entries of the creation and the open, so the last check sees only what follows.
  FakeTerm::TakeLog();
  // The three packets have different sizes to tell them apart: 1 byte comes while playout is off,
  // 2 after the resume, 3 after the pause. Only "ReceivePacket 2 5" may be logged.
  proxy.ReceivePacket("a", 1, 5);
  proxy.ResumePlayout();
  proxy.ReceivePacket("bb", 2, 5);
  proxy.PausePlayout();
  proxy.ReceivePacket("ccc", 3, 5);
  proxy.EnableVad(true);
  proxy.SetAgc(true, 1);
  proxy.SetAec(false, 2);
  proxy.SetNs(true, 2);
  // Each flag starts as the opposite of the expected value, so a getter that writes nothing fails
  // the test.
  bool agc = false, aec = true, ns = false;
  proxy.GetAgc(&agc);
  proxy.GetAec(&aec);
  proxy.GetNs(&ns);
  EXPECT_TRUE(agc);
  EXPECT_FALSE(aec);
  EXPECT_TRUE(ns);
  // The log is read without a drain, so packets and settings must have reached the term before
  // their calls returned.
  EXPECT_EQ(FakeTerm::TakeLog(), (std::vector<std::string>{"ReceivePacket 2 5", "EnableVad 1", "SetAgc 1 1",
                                                           "SetAec 0 2", "SetNs 1 2"}));
}

TEST(AudioWorkerPool, PlaybackDoesNotHoldBackTermCalls) {
  CAudioWorkerPool pool;
  std::promise<void> release;
  // Shared, because two blocked steps wait for the same release.
  std::shared_future<void> released = release.get_future().share();
  struct Blocker {
    static void Wait(std::shared_future<void> until) { until.wait(); }
  };
  // Both steps hold their workers until the release below. If term calls shared a worker with
  // either, the drain that follows would never return, so a mistake in the keys shows as a hang
  // and not as a failed check.
  pool.Post(Fundara::callback::MakeFunctor(&Blocker::Wait, released), kPlayback, true);
  pool.Post(Fundara::callback::MakeFunctor(&Blocker::Wait, released), kRecording, true);
  // While playback and recording are busy, term calls still run.
  pool.Drain(kTermCalls);
  // The release has to come before these two drains, which wait for the blocked steps.
  release.set_value();
  pool.Drain(kPlayback);
  pool.Drain(kRecording);
}

// What a recording core holds of one posted message.
struct Posted {
  int id;
  std::string params;
  bool forced;
  int pool;
  // The defaulted comparison covers every field, so whole lists of messages can be compared in one
  // check.
  bool operator==(const Posted&) const = default;
};

// Notes each step with its byte count or user, which is enough to tell which callback caused it
// and in what order.
class RecordingModule final : public IAudioModuleSteps {
 public:
  void SendAudioPacket(const void*, int bytes) override { calls.push_back("send " + std::to_string(bytes)); }
  void OnMicSamples(const void*, int bytes) override { calls.push_back("samples " + std::to_string(bytes)); }
  void OnVoiceActiveDetected(std::int64_t user) override { calls.push_back("voice " + std::to_string(user)); }
  void EnumAudioDevice() override { calls.push_back("devices"); }
  std::vector<std::string> calls;
};

// Builds the expected text with the same ParamXml class, so the cases pin down the order and types
// of the values and not the spelling of the XML.
std::string Params(const std::function<void(ParamXml&)>& add) {
  ParamXml params;
  add(params);
  return params.ToString();
}

TEST(AudioAgent, CallbacksBecomeEventsAndModuleSteps) {
  namespace msg = hubrix::msg;
  constexpr int kLevelPool = hubrix::pool::kAudioLevel;
  const std::int64_t users[] = {5, 6};
  const int levels[] = {40, 70};
  const char pcm[8] = {};
  struct Case {
    const char* name;
    bool noMic;
    bool noSpeaker;
    std::function<void(CAudioAgent&)> calls;
    std::vector<Posted> posted;
    std::vector<std::string> moduleCalls;
  };
  const Case cases[] = {
      {"three speaker-level calls with two users give four events on the third",
       false,
       false,
       [&](CAudioAgent& a) {
         // The first two calls post nothing. The third posts two events for each user, one with
         // the user's id and one with 0 in its place: 5 and 0 with level 40, then 6 and 0 with
         // level 70.
         for (int i = 0; i < 3; ++i) a.OnSpeakerLevels(users, levels, 2);
       },
       {{msg::kOnAudioSpeakerCurrentLevel, Params([](ParamXml& p) { p.AddLongLong(5).AddInt(40); }), true,
         kLevelPool},
        {msg::kOnAudioSpeakerCurrentLevel, Params([](ParamXml& p) { p.AddLongLong(0).AddInt(40); }), true,
         kLevelPool},
        {msg::kOnAudioSpeakerCurrentLevel, Params([](ParamXml& p) { p.AddLongLong(6).AddInt(70); }), true,
         kLevelPool},
        {msg::kOnAudioSpeakerCurrentLevel, Params([](ParamXml& p) { p.AddLongLong(0).AddInt(70); }), true,
         kLevelPool}},
       {}},
      {"no speaker drops speaker levels",
       false,
       true,
       [&](CAudioAgent& a) {
         // Three calls again, since fewer would post nothing even with a speaker present.
         for (int i = 0; i < 3; ++i) a.OnSpeakerLevels(users, levels, 2);
       },
       {},
       {}},
      {"microphone level and packets",
       false,
       false,
       [&](CAudioAgent& a) {
         a.OnMicLevel(33);
         a.OnSendPacket(pcm, 8);
         a.OnMicSamples(pcm, 8);
       },
       {{msg::kOnAudioMicCurrentLevel, Params([](ParamXml& p) { p.AddInt(33); }), true, kLevelPool}},
       {"send 8", "samples 8"}},
      {"no microphone drops its level and packets",
       true,
       false,
       [&](CAudioAgent& a) {
         // Without a microphone the level and the packet are dropped, but the samples still go to
         // the module.
         a.OnMicLevel(33);
         a.OnSendPacket(pcm, 8);
         a.OnMicSamples(pcm, 8);
       },
       {},
       {"samples 8"}},
      {"volume answers",
       false,
       false,
       [&](CAudioAgent& a) {
         // The order changes on the way: user 5, volume 60 and the trailing 77 are posted as 77,
         // 5, 60. A system volume goes out under the microphone's id when the flag is true, else
         // under the speaker's with two zeros in front.
         a.OnSpeakerMaxVolume(5, 60, 77);
         a.OnMicMaxVolume(80);
         a.OnSystemVolume(20, true);
         a.OnSystemVolume(30, false);
       },
       {{msg::kOnAudioSpeakerMaxVolume,
         Params([](ParamXml& p) { p.AddLongLong(77).AddLongLong(5).AddInt(60); }), false, 0},
        {msg::kOnAudioMicMaxVolume, Params([](ParamXml& p) { p.AddInt(80); }), false, 0},
        {msg::kOnAudioMicMaxVolume, Params([](ParamXml& p) { p.AddInt(20); }), false, 0},
        {msg::kOnAudioSpeakerMaxVolume,
         Params([](ParamXml& p) { p.AddLongLong(0).AddLongLong(0).AddInt(30); }), false, 0}},
       {}},
      {"voice, devices and mixed sound",
       false,
       false,
       [&](CAudioAgent& a) {
         // None of the three is posted: the first two become module steps, and the mixed sound
         // goes to the core as a direct message that the check below looks at.
         a.OnVoiceActive(0);
         a.OnDeviceChange(true, 1, 1);
         a.OnMixedPcm(pcm, 8);
       },
       {},
       {"voice 0", "devices"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fundara_test::FakeCore core;
    RecordingModule module;
    CAudioAgent agent(&core, &module);
    // The constructor alone must have set up the level pool, before any callback can post to it.
    EXPECT_EQ(core.Pools(), (std::vector<std::pair<int, int>>{{kLevelPool, 1}}));
    agent.SetNoMic(c.noMic);
    agent.SetNoSpeaker(c.noSpeaker);
    c.calls(agent);
    std::vector<Posted> posted;
    for (const auto& m : core.Messages()) {
      // Direct messages are left out here, which is why the mixed sound case expects an empty
      // list.
      if (m.posted) posted.push_back({m.msgId, m.params, m.forcePool, m.poolIndex});
    }
    EXPECT_EQ(posted, c.posted);
    EXPECT_EQ(module.calls, c.moduleCalls);
    // The case is picked by its name, so "mixed" has to stay in that name and out of the others.
    if (std::string(c.name).find("mixed") != std::string::npos) {
      const auto messages = core.Messages();
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0].msgId, msg::kMixedPCM);
      EXPECT_FALSE(messages[0].posted);
      EXPECT_EQ(messages[0].params, Params([&](ParamXml& p) { p.AddBytes(pcm, 8); }));
    }
  }
  fundara_test::FakeCore core;
  RecordingModule module;
  CAudioAgent agent(&core, &module);
  // A system volume is also remembered by the agent, one value for each direction: the second call
  // must not overwrite the first.
  agent.OnSystemVolume(20, true);
  agent.OnSystemVolume(30, false);
  EXPECT_EQ(agent.MicVolume(), 20);
  EXPECT_EQ(agent.SpeakerVolume(), 30);
}

}  // namespace
}  // namespace sonvex

namespace sonvex {
namespace {

// A voice block whose Opus packet is a TOC byte alone (wideband, 20 ms, no
// frame data): checked, buffered and decoded like any other.
std::vector<std::uint8_t> EmptyVoiceBlock(std::uint32_t number) {
  // The block number follows the first byte with its low byte first: 258 becomes 2, 1, 0, 0. The
  // last byte, 9 << 3 = 72, holds the Opus configuration in its top five bits and leaves the
  // stereo bit and frame count code at 0.
  return {1,
          static_cast<std::uint8_t>(number),
          static_cast<std::uint8_t>(number >> 8),
          static_cast<std::uint8_t>(number >> 16),
          static_cast<std::uint8_t>(number >> 24),
          9 << 3};
}

TEST(AudioTermProxyThreads, PacketsFromFourThreadsWhileTheDeviceOpensAndCloses) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);  // no sound card needed
  CAudioWorkerPool pool;
  NoAgent agent;
  CAudioTermProxy proxy(pool);
  ASSERT_TRUE(proxy.CreateTerm(&agent));
  const char16_t* speaker = proxy.GetDeviceName(0, false);
  ASSERT_NE(speaker, nullptr);
  // Copied, so the opens in the loop do not depend on how long the term keeps the returned pointer
  // valid.
  const std::u16string speakerName = speaker;
  // This open has no matching close in the test. Each round below takes the count from 1 to 2 and
  // back, so it must end at 1 with the device open.
  proxy.OpenDevice(u"", speakerName);
  proxy.AddSpeaker(5);
  pool.Drain(kTermCalls);
  ASSERT_TRUE(proxy.Opened());
  proxy.ResumePlayout();

  std::atomic<bool> stop{false};
  std::atomic<int> sent[4] = {};
  std::vector<std::thread> receivers;
  for (int t = 0; t < 4; ++t) {
    receivers.emplace_back([&, t] {
      const char junk[] = "not a voice block";
      for (std::uint32_t n = 0; !stop; ++n) {
        // Four times the round plus the thread's index gives each thread numbers of its own:
        // thread 2 sends 2, 6, 10 and so on, and no two threads send the same block.
        const auto block = EmptyVoiceBlock(n * 4 + static_cast<std::uint32_t>(t));
        proxy.ReceivePacket(block.data(), static_cast<int>(block.size()), 5);
        // Bytes that are no voice block go in between the good ones, so the rejecting path runs
        // under the same contention.
        proxy.ReceivePacket(junk, sizeof junk, 5);
        ++sent[t];
      }
    });
  }
  // Each open and close is a real device open and close on worker 0.
  for (int round = 0; round < 20; ++round) {
    proxy.OpenDevice(u"", speakerName);
    proxy.EnableSampleMix(round % 2 == 0);
    proxy.CloseDevice();
    // Draining only after every fifth round lets the calls of several rounds queue up while
    // packets keep coming in.
    if (round % 5 == 4) pool.Drain(kTermCalls);
  }
  pool.Drain(kTermCalls);
  // Every receiver got its turn, also while the device was changing.
  for (auto& count : sent) {
    while (count < 100) std::this_thread::yield();
  }
  stop = true;
  // The threads use the proxy and the counters by reference, so they have to be joined before
  // those locals go away.
  for (auto& r : receivers) r.join();
  EXPECT_EQ(proxy.OpenCount(), 1);
  EXPECT_TRUE(proxy.Opened());
}

}  // namespace
}  // namespace sonvex
