// The audio module object: its registrations on a recording core, its
// device, sampling, volume and voice-activity steps with a recording term,
// and its settings against the real configuration module with the real term
// on SDL's dummy driver.
#include "Sonvex.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "FakeCore.h"
#include "FakeTerm.h"
#include "LoadedBus.h"
#include "hubrix/MessageIds.h"
#include "util/ParamXml.h"

namespace {

namespace msg = hubrix::msg;
using sonvex::testterm::FakeTerm;
using sonvex::testterm::kFakeLibrary;

// The module on a recording core with a recording term, the term made.
class SonvexOnFakeCore : public ::testing::Test {
 protected:
  // The order matters: the old log lines go first, and the fake library has to be in place before
  // Initialize queues the making of the term. Drain waits until that queued step has run, so the
  // tests find a finished term.
  void SetUp() override {
    FakeTerm::TakeLog();
    sonvex.SetTermLibraryForTest(kFakeLibrary);
    ASSERT_TRUE(sonvex.Initialize(&core));
    sonvex.Pool().Drain(sonvex::kTermCalls);
  }
  // Copies the recorded messages with this id in the order they were recorded, so the size of the
  // result tells how often the module sent one.
  std::vector<fundara_test::FakeCore::Message> Of(int id) {
    std::vector<fundara_test::FakeCore::Message> out;
    for (auto& m : core.Messages())
      if (m.msgId == id) out.push_back(m);
    return out;
  }

  // Declared before the module and therefore destroyed after it, since the module was given the
  // core's address.
  fundara_test::FakeCore core;
  CSonvex sonvex;
};

// Compares by position, so a registration that is added, dropped or moved fails here and the table
// has to change with it.
TEST_F(SonvexOnFakeCore, RegistersBasesThenItsOwnInOrderAndQueuesTheTermFirst) {
  struct Row {
    int id;
    // Null where the row does not check the name.
    const char* name;
    // The message's business type for the two kRecvQuarvMessage rows, the media type for
    // kNatAddrResult, and 0 for the others.
    int filter;
  };
  const Row expected[] = {
      {msg::kRecvQuarvMessage, nullptr, BT_IM},
      {msg::kRecvQuarvMessage, nullptr, BT_IM},
      {msg::kOnImDisconnected, nullptr, 0},
      {msg::kUseProxy, "CMediaController::OnUseProxy", 0},
      {msg::kAudioStartRecord, "CSonvex::StartRecord", 0},
      {msg::kAudioStopRecord, "CSonvex::StopRecord", 0},
      {msg::kAudioStartPlay, "CSonvex::PlayFile", 0},
      {msg::kAudioStopPlay, "CSonvex::StopPlay", 0},
      {msg::kAudioEnumDevices, "CSonvex::EnumAudioDevice", 0},
      {msg::kAudioSetDefaultDevice, "CSonvex::SetDefaultAudioDevice", 0},
      {msg::kAudioSetMicMaxVolume, "CSonvex::SetInputVolume", 0},
      {msg::kAudioTestDevice, "CSonvex::TestAudioDevice", 0},
      {msg::kAudioSetProperties, "CSonvex::SetAPM", 0},
      {msg::kAudioGetProperties, "CSonvex::GetAPM", 0},
      {msg::kPausePlayout, "CSonvex::PausePlayout", 0},
      {msg::kResumePlayout, "CSonvex::ResumePlayout", 0},
      {msg::kLocalSpeaker, "CSonvex::LocalSpeaker", 0},
      {msg::kCreateAudioChannel, "CSonvex::CreateAudioChannel", 0},
      {msg::kCloseAudioChannel, "CSonvex::CloseAudioChannel", 0},
      {msg::kUpdateSpeakerStatus, "CSonvex::UpdateSpeakerStatus", 0},
      {msg::kMuteSpeaker, "CSonvex::MuteSpeaker", 0},
      {msg::kAudioGetAddress, "CSonvex::GetAddress", 0},
      {msg::kNatAddrResult, "CSonvex::OnGetAddress", CSonvex::kAudioMediaType},
      {msg::kMuteMic, "CSonvex::MuteMic", 0},
      {msg::kGetAudioTerm, "CSonvex::GetAudioTerm", 0},
      {msg::kSetOutputVolume, "CSonvex::SetOutputVolume", 0},
      {msg::kEnableVad, "CSonvex::EnableVad", 0},
      {msg::kStartSampleMixAudio, "CSonvex::StartSmapleMixAudio", 0},
      {msg::kStopSampleMixAudio, "CSonvex::StopSampleMixAudio", 0},
      {msg::kStartSampleMic, "CSonvex::StartSampleMic", 0},
      {msg::kStopSampleMic, "CSonvex::StopSampleMic", 0},
      {msg::kGetSpeakerMaxVolume, "CSonvex::GetSpeakerMaxVolume", 0},
      {msg::kGetMicMaxVolume, "CSonvex::GetMicMaxVolume", 0},
  };
  const auto registrations = core.Registrations();
  // Has to stop the test on a mismatch: the loop below runs over the registrations and would read
  // past the end of the table if there were more of them.
  ASSERT_EQ(registrations.size(), std::size(expected));
  for (std::size_t i = 0; i < registrations.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(registrations[i].msgId, expected[i].id);
    if (expected[i].name) {
      EXPECT_EQ(registrations[i].name, expected[i].name);
    }
    EXPECT_EQ(registrations[i].filter, expected[i].filter);
    // The NAT answer runs on the pool it declares, every other one on pool 0.
    EXPECT_EQ(registrations[i].poolIndex,
              expected[i].id == msg::kNatAddrResult ? hubrix::pool::kNat : hubrix::pool::kCore);
  }
  // The level pool, and the term made by the first step of worker 0: it
  // read both device ids and the three voice-processing flags.
  EXPECT_EQ(core.Pools(), (std::vector<std::pair<int, int>>{{hubrix::pool::kAudioLevel, 1}}));
  ASSERT_NE(sonvex.Term()->GetTerm(), nullptr);
  EXPECT_EQ(Of(msg::kGetProperty).size(), 5u);
  // Called by hand so that the core can be checked while the module still exists: each
  // registration must have been taken back.
  sonvex.Uninitialize();
  EXPECT_TRUE(core.Registrations().empty());
}

// Calls BuildDeviceXml directly on maps set by hand, so the result depends on no real device.
TEST_F(SonvexOnFakeCore, DeviceXmlFromTheDeviceMaps) {
  struct Case {
    std::map<int, std::u16string> inputs, outputs;
    // The default device ids; -1 means none and comes out as an empty defaultid.
    int in, out;
    const char* xml;
  };
  // The first case covers escaping, where the angle brackets of "<2>" become &lt; and &gt;, and a
  // letter outside ASCII that has to survive the conversion from UTF-16. The second has no inputs,
  // which gives an empty devicelist element, and no default output although one output device is
  // listed.
  const Case cases[] = {
      {{{0, u"Mic"}, {1, u"Héadset <2>"}},
       {{0, u"Speakers"}},
       1,
       0,
       "<xml><audioin defaultid='1'><devicelist><device desc='Mic' id='0'/>"
       "<device desc='Héadset &lt;2&gt;' id='1'/></devicelist></audioin>"
       "<audioout defaultid='0'><devicelist><device desc='Speakers' id='0'/></devicelist></audioout></xml>"},
      {{},
       {{0, u"Speakers"}},
       -1,
       -1,
       "<xml><audioin defaultid=''><devicelist/></audioin>"
       "<audioout defaultid=''><devicelist><device desc='Speakers' id='0'/></devicelist></audioout></xml>"},
  };
  for (const Case& c : cases) {
    sonvex.SetDevicesForTest(c.inputs, c.outputs, c.in, c.out);
    EXPECT_EQ(sonvex.BuildDeviceXml(), c.xml);
  }
}

// The device is opened once for all samplers together. The second start raises the count to 2 but
// leaves the open count at 1, and only the stop that brings the count back to 0 closes the device.
TEST_F(SonvexOnFakeCore, SamplingCountsStartsAndStops) {
  struct Step {
    bool start;
    int count;  // after the step
    int openCount;
  };
  // The last step is a stop without a start: both counts have to stay at 0 and not fall to -1.
  const Step steps[] = {{true, 1, 1}, {true, 2, 1}, {false, 1, 1}, {false, 0, 0}, {false, 0, 0}};
  for (const Step& step : steps) {
    if (step.start)
      EXPECT_TRUE(sonvex.StartSampleMic(CSonvex::kSampleRecord));
    else
      sonvex.StopSampleMic(CSonvex::kSampleRecord);
    // Opening and closing the device are queued term calls, so the counts are compared after the
    // queue has run.
    sonvex.Pool().Drain(sonvex::kTermCalls);
    EXPECT_EQ(sonvex.SamplingCount(), step.count);
    EXPECT_EQ(sonvex.Term()->OpenCount(), step.openCount);
  }
}

TEST_F(SonvexOnFakeCore, OutputVolumes) {
  // Negative volumes are ignored both for a user and for the whole output: no entry is stored for
  // user 5, and the agent's volume stays 0.
  sonvex.SetOutputVolume(5, -1);
  sonvex.SetOutputVolume(-1, -3);
  sonvex.Pool().Drain(sonvex::kTermCalls);
  EXPECT_EQ(sonvex.Sizes().userVolumes, 0u);
  EXPECT_EQ(sonvex.Agent()->SpeakerVolume(), 0);
  // The whole output for user -1, one user's volume otherwise.
  sonvex.SetOutputVolume(-1, 40);
  sonvex.SetOutputVolume(5, 30);
  // Read without a Drain: the volume has to be in place when SetOutputVolume returns. User -1 gets
  // no entry of its own, so the map holds only user 5.
  EXPECT_EQ(sonvex.Agent()->SpeakerVolume(), 40);
  EXPECT_EQ(sonvex.Sizes().userVolumes, 1u);
  // Closing the device forgets the users' volumes.
  sonvex.StartSmapleMixAudio();
  sonvex.StopSampleMixAudio();
  EXPECT_EQ(sonvex.Sizes().userVolumes, 0u);
}

// Only a change of speaker is posted. The counts are running totals: 1 after two reports of user
// 5, 2 once detection was switched off for 77, and 3 after user 5 left the speakers.
TEST_F(SonvexOnFakeCore, VoiceActivityPostsOnceASpeakerChanges) {
  sonvex.EnableVad(77, true);
  sonvex.OnVoiceActiveDetected(5);
  sonvex.OnVoiceActiveDetected(5);
  ASSERT_EQ(Of(msg::kVad).size(), 1u);
  ParamXml expected;
  // The id given to EnableVad travels as text, the detected user as a number.
  expected.AddString("77").AddLongLong(5);
  EXPECT_EQ(Of(msg::kVad)[0].params, expected.ToString());
  // Switching off makes the next report of user 5 count as a change again, although the speaker is
  // the same.
  sonvex.EnableVad(77, false);
  sonvex.OnVoiceActiveDetected(5);
  EXPECT_EQ(Of(msg::kVad).size(), 2u);
  // A speaker leaving the conference's speakers is no longer the VAD speaker.
  sonvex.UpdateSpeakerStatus(5, true, 4);
  sonvex.UpdateSpeakerStatus(5, false, 4);
  sonvex.OnVoiceActiveDetected(5);
  EXPECT_EQ(Of(msg::kVad).size(), 3u);
}

// The third argument is a set of bits, not a count. Setting bit 4 twice reaches the term as two
// AddSpeaker calls, yet clearing it once leaves user 5 with no bit, so one RemoveSpeaker follows
// and the entry goes.
TEST_F(SonvexOnFakeCore, SpeakersAreAddedEachTimeAndRemovedWithTheirLastBit) {
  sonvex.StartSmapleMixAudio();  // an open device takes speaker calls
  sonvex.UpdateSpeakerStatus(5, true, 4);
  sonvex.UpdateSpeakerStatus(5, true, 4);
  sonvex.UpdateSpeakerStatus(6, false, 4);  // not a speaker: nothing
  sonvex.UpdateSpeakerStatus(5, false, 4);
  // The speaker calls are queued for the term, so the log is complete only after this.
  sonvex.Pool().Drain(sonvex::kTermCalls);
  std::vector<std::string> speakerCalls;
  // The trailing space in the search text keeps "AddSpeaker 5" and "RemoveSpeaker 5" but passes
  // over lines such as "SetSpeakerVolume 40" and "OpenDevice".
  for (const std::string& call : FakeTerm::TakeLog())
    if (call.find("Speaker ") != std::string::npos) speakerCalls.push_back(call);
  EXPECT_EQ(speakerCalls, (std::vector<std::string>{"AddSpeaker 5", "AddSpeaker 5", "RemoveSpeaker 5"}));
  EXPECT_EQ(sonvex.Sizes().speakers, 0u);
  sonvex.StopSampleMixAudio();
}

// The real configuration module on a temporary configuration, the real term
// on SDL's dummy driver.
class SonvexSettings : public ::testing::Test {
 protected:
  // Only the input device varies between the tests; the output device is stored as 0.
  static std::string Cfg(const std::string& inDevice) {
    return "<AudioDeviceInfo><DefAudioDeviceInfo InDeviceId=\"" + inDevice +
           "\" OutDeviceId=\"0\"/></AudioDeviceInfo>\n";
  }
  // SDL reads the driver's name from the environment when its audio starts, so it is set before a
  // module exists. Each call builds a new bus with its own configuration.
  void Start(const std::string& inDevice) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    bus = std::make_unique<testbus::LoadedBus>(std::vector<std::string>{}, Cfg(inDevice));
    ASSERT_TRUE(bus->Start({}));
  }
  std::unique_ptr<CSonvex> NewModule() {
    auto module = std::make_unique<CSonvex>();
    // EXPECT and not ASSERT, because a failed ASSERT returns without a value and this function has
    // to return the module.
    EXPECT_TRUE(module->Initialize(&bus->Bus()));
    // After this the term exists and the stored settings have been read.
    module->Pool().Drain(sonvex::kTermCalls);
    return module;
  }
  // The buffer's address travels in the parameters and the answer is written into it. That works
  // with a local buffer only because Invoke finishes before it returns; a Post would outlive it.
  // The zero fill makes an unanswered request read as an empty text.
  std::string Read(const char* path, const char* attribute) {
    char buffer[256] = {};
    ParamXml params;
    params.AddString(path).AddString(attribute).AddBytes(buffer, sizeof buffer);
    bus->Bus().Invoke(msg::kGetProperty, params.ToString());
    return buffer;
  }
  // Saving is posted: waits for the value.
  bool WaitValue(const char* path, const char* attribute, const std::string& value) {
    // The minute is only an upper limit for a slow machine: the loop ends at the first match.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      if (Read(path, attribute) == value) return true;
      std::this_thread::yield();
    }
    return false;
  }

  std::unique_ptr<testbus::LoadedBus> bus;
};

TEST_F(SonvexSettings, InputDeviceIdTexts) {
  struct Case {
    const char* stored;
    int device;
  };
  // An empty text falls back to device 0, while "-1" is kept and means that there is no
  // microphone.
  for (const Case c : {Case{"0", 0}, Case{"", 0}, Case{"5", 5}, Case{"-1", -1}}) {
    SCOPED_TRACE(c.stored);
    Start(c.stored);
    auto module = NewModule();
    EXPECT_EQ(module->InputDeviceId(), c.device);
    // "0" is written back as "0"; the others stay as they are.
    EXPECT_TRUE(WaitValue("AudioDeviceInfo/DefAudioDeviceInfo", "InDeviceId", c.stored));
    // Without a microphone the agent sends nothing and reports no level.
    module->StartSmapleMixAudio();
    EXPECT_EQ(module->Agent()->NoMic(), c.device == -1);
    module->StopSampleMixAudio();
    module->Uninitialize();
    // The module goes before the bus, because it was given the bus's address.
    module.reset();
    bus.reset();
  }
}

// An empty device text passed to SetDefaultAudioDevice means no device: the output id becomes -1
// and is stored as "-1", while the input id "0" is left alone.
TEST_F(SonvexSettings, NoOutputDeviceMutesTheSpeakerAndIsSaved) {
  Start("0");
  auto module = NewModule();
  // The device is open when the output is taken away, so the mute has to reach a running term.
  module->StartSmapleMixAudio();
  module->SetDefaultAudioDevice("0", "");
  module->Pool().Drain(sonvex::kTermCalls);
  EXPECT_TRUE(module->Term()->SpeakerMuted());
  EXPECT_EQ(module->OutputDeviceId(), -1);
  EXPECT_TRUE(WaitValue("AudioDeviceInfo/DefAudioDeviceInfo", "OutDeviceId", "-1"));
  // No wait is needed here: the input id was "0" before the change as well.
  EXPECT_EQ(Read("AudioDeviceInfo/DefAudioDeviceInfo", "InDeviceId"), "0");
  module->StopSampleMixAudio();
  module->Uninitialize();
}

TEST_F(SonvexSettings, VoiceProcessingIsSavedAndAppliedAtTheNextStart) {
  Start("0");
  auto module = NewModule();
  module->SetAPM(true, false, true);
  // Saving is posted, so all three values are awaited before the module that saved them is shut
  // down.
  EXPECT_TRUE(WaitValue("AudioSettings", "agc", "1"));
  EXPECT_TRUE(WaitValue("AudioSettings", "aec", "0"));
  EXPECT_TRUE(WaitValue("AudioSettings", "ns", "1"));
  module->Uninitialize();
  // The first module is gone before the second is made on the same bus, so the second can know the
  // flags only from the configuration.
  module.reset();

  auto again = NewModule();
  // Each flag starts as the opposite of the expected answer, so a getter that writes nothing fails
  // the test.
  bool agc = false, aec = true, ns = false;
  again->Term()->GetAgc(&agc);
  again->Term()->GetAec(&aec);
  again->Term()->GetNs(&ns);
  EXPECT_TRUE(agc);
  EXPECT_FALSE(aec);
  EXPECT_TRUE(ns);
  again->Uninitialize();
}

}  // namespace
