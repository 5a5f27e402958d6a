// The conference's audio states on a real core with the real audio module
// (SDL's dummy driver) and a probe that stands for the permission strategy
// (120) and records what reaches the audio module and the GUI: the speaker
// and speak states after entry, repeated requests, grants, voice reports,
// mute-all, and an exit that leaves the audio device unused.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "AudioConfStrategy.h"
#include "LoadedBus.h"
#include "LoopbackListener.h"
#include "PoolDrain.h"
#include "ProtoUtil.h"
#include "Sonvex.h"
#include "StrategyCore.h"
#include "hubrix/BusHandler.h"
#include "hubrix/MessageIds.h"
#include "util/ParamXml.h"

namespace {

namespace msg = hubrix::msg;
using moterra::test::kConf;
using moterra::test::kOwn;

// What the strategy sends to the audio module and the GUI, as lines; the
// control users it asks for.
class Probe {
 public:
  // The handlers write the numbers of these ids into their lines by hand, so a message registered
  // here also needs a handler whose line the step table can match. An id left out would go
  // unnoticed, because nothing it carries would show up in the lists that the steps compare.
  void Register(hubrix::HubrixImpl& bus) {
    using hubrix::MakeHandler;
    // Pool 0, where the audio module's own handlers run.
    const int kPool = hubrix::pool::kCore;
    bus.Register(msg::kMuteSpeaker, MakeHandler<&Probe::MuteSpeaker>(), this, "Probe", kPool);
    bus.Register(msg::kUpdateSpeakerStatus, MakeHandler<&Probe::Speaker>(), this, "Probe", kPool);
    bus.Register(msg::kLocalSpeaker, MakeHandler<&Probe::Speak>(), this, "Probe", kPool);
    bus.Register(msg::kCloseAudioChannel, MakeHandler<&Probe::Close>(), this, "Probe", kPool);
    bus.Register(msg::kSubscribeConfUserStatus, MakeHandler<&Probe::Subscribe>(), this, "Probe", kPool);
    bus.Register(msg::kSendGroupMediaMsg, MakeHandler<&Probe::Notice>(), this, "Probe", kPool);
    bus.Register(msg::kOnAudioSpeakerMute, MakeHandler<&Probe::SpeakerMuteEvent>(), this, "Probe", kPool);
    bus.Register(msg::kOnConfPermissionGranted, MakeHandler<&Probe::Granted>(), this, "Probe", kPool);
    bus.Register(msg::kOnConfMuted, MakeHandler<&Probe::Muted>(), this, "Probe", kPool);
    bus.Register(msg::kOnAudioVoiceActiveDetect, MakeHandler<&Probe::Voice>(), this, "Probe", kPool);
    bus.Register(msg::kGetControlUser, MakeHandler<&Probe::ControlUsers>(), this, "Probe", kPool);
  }
  // The lines since the last call, sorted: posted and sent ones interleave.
  std::vector<std::string> Take() {
    // The swap under the lock empties the record in one go, so a line added meanwhile by another
    // thread lands in this result or in the next one and is not lost between them. The sort goes
    // by text, "165 0" before "20107 9 3 1", and the step table has to list its lines in that
    // order.
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> out;
    out.swap(m_lines);
    std::sort(out.begin(), out.end());
    return out;
  }
  void SetControl(std::set<std::int64_t> users) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_control = std::move(users);
  }

 private:
  // Takes the mutex itself, and std::mutex is not recursive, so a handler must not hold it when it
  // calls this.
  void Add(std::string line) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.push_back(std::move(line));
  }
  // The 64-bit parameter widens flags and 32-bit numbers alike, so true is written as 1 and
  // PERMISSIONSTATUS_GRANTED as 3.
  static std::string N(std::int64_t value) { return std::to_string(value); }
  // A null media id is written as empty text, since appending a null char pointer to a string is
  // undefined.
  int MuteSpeaker(bool mute, std::int64_t user, const char* media) {
    Add("169 " + N(mute) + " " + N(user) + " " + (media ? media : ""));
    return 0;
  }
  int Speaker(std::int64_t user, bool add, std::int32_t bits) {
    Add("162 " + N(user) + " " + N(add) + " " + N(bits));
    return 0;
  }
  int Speak(bool speak) {
    Add("165 " + N(speak));
    return 0;
  }
  int Close(const char* media) {
    Add(std::string("163 ") + (media ? media : ""));
    return 0;
  }
  int Subscribe(std::int64_t user) {
    Add("116 " + N(user));
    return 0;
  }
  // Keeps the group and the message's type number, 6 for a permission notice and 14 for a voice
  // activation. Bytes that don't parse give "?" instead, which matches no expected line, so the
  // step fails with that line in view.
  int Notice(std::int64_t group, hubrix::Bytes bytes) {
    MConfTransMessage message;
    const bool parsed = message.ParseFromArray(bytes.data, static_cast<int>(bytes.size));
    Add("118 " + N(group) + " " + (parsed ? N(message.econftype()) : "?"));
    return 0;
  }
  int SpeakerMuteEvent(std::int64_t group, std::int64_t user, bool mute) {
    Add("20412 " + N(group) + " " + N(user) + " " + N(mute));
    return 0;
  }
  int Granted(std::int64_t user, std::int32_t type, std::int32_t status) {
    Add("20107 " + N(user) + " " + N(type) + " " + N(status));
    return 0;
  }
  int Muted() {
    Add("20108");
    return 0;
  }
  int Voice(std::int64_t user) {
    Add("20413 " + N(user));
    return 0;
  }
  // Answers 120 by filling the list whose address the sender passed, so that list has to live
  // until the handler returns. The assignment replaces what the list held, and an empty m_control
  // gives an empty list. No line is added, so the query doesn't appear in the steps.
  int ControlUsers(void* users) {
    std::lock_guard<std::mutex> lock(m_mutex);
    static_cast<moterra::ControlUserList*>(users)->assign(m_control.begin(), m_control.end());
    return 0;
  }

  std::mutex m_mutex;
  std::vector<std::string> m_lines;
  std::set<std::int64_t> m_control;
};

// The grant as it comes over the conference's channel; its type and status are the two 3s in
// "20107 21 3 3".
MConfTransMessage SpeakGrant(std::int64_t user) {
  MConfTransMessage message;
  message.set_econftype(CONFMSGTYPE_PERMISSION);
  message.set_ngroupid(kConf);
  MDataPermissionOperMessage* oper = message.mutable_mdatapermissionopermsg();
  oper->set_edataopertype(DATA_GRANT);
  oper->set_edatapermissiontype(PERMISSIONTYPE_SPEAK);
  oper->set_edatapermissionstatus(PERMISSIONSTATUS_GRANTED);
  oper->mutable_muserbasemsg()->set_nuserid(user);
  return message;
}

// Names no user: whom it stops follows from the strategy's speakers and the answer to 120.
MConfTransMessage MuteAll() {
  MConfTransMessage message;
  message.set_econftype(CONFMSGTYPE_MUTE);
  message.set_ngroupid(kConf);
  return message;
}

class AudioConfStates : public ::testing::Test {
 protected:
  // The driver is chosen before the audio module can open a device. Both modules are initialised
  // before the login is posted, because both take the own user from it, and the media
  // configuration carries the listener's port, so the audio connection ends on this machine.
  void SetUp() override {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_GT(listener.Port(), 0);
    ASSERT_TRUE(bus.Start({}));
    // Before the audio module: the strategy's sends return its answers.
    probe.Register(bus.Bus());
    ASSERT_TRUE(sonvex.Initialize(&bus.Bus()));
    sonvex.Pool().Drain(sonvex::kTermCalls);
    strategy.Initialize(&bus.Bus());
    testbus::PostReceivedEnvelope(bus.Bus(), testbus::SuccessfulLogin(kOwn));
    testbus::PostReceivedEnvelope(bus.Bus(),
                                  testbus::LoopbackMediaConfig({{EMEDIATYPE_AUDIO, listener.Port()}}));
    // Both envelopes are only posted, so the user ids checked below are there once pool 0 has run.
    testbus::Drain(bus.Bus(), hubrix::pool::kCore);
    ASSERT_EQ(strategy.GetUserID(), kOwn);
    ASSERT_EQ(sonvex.GetUserID(), kOwn);
  }
  void TearDown() override {
    strategy.Uninitialize();
    sonvex.Uninitialize();
  }
  // What the step started has run: the posts on pool 0, then the term's calls.
  void Settle() {
    testbus::Drain(bus.Bus(), hubrix::pool::kCore);
    // Has to come second: handlers on pool 0 queue calls for the term, and one queued after this
    // drain would still be pending when the step is checked.
    sonvex.Pool().Drain(sonvex::kTermCalls);
  }

  moterra::test::Listener listener;
  testbus::LoadedBus bus{{}, "<C2SProxy><ipv4 value=\"127.0.0.1\"/></C2SProxy>\n"};
  Probe probe;
  CSonvex sonvex;
  CAudioConfStrategy strategy;
};

// The steps share one conference and each starts from the state the one before it left, so they
// can't be reordered or run alone. A repeated mute request, for example, gives only its event
// because the previous step already set the value.
TEST_F(AudioConfStates, StateTableFromEntryToExit) {
  const std::string media = std::to_string(kConf);
  strategy.SetConfInfo(kConf, 3);
  Settle();
  probe.Take();
  EXPECT_EQ(sonvex.Term()->OpenCount(), 1) << "the conference's channel holds the device";

  struct Step {
    const char* name;
    std::function<void()> act;
    std::vector<std::string> lines;  // sorted
    int speakers;                    // in the audio module after the step
  };
  // After a mute-all the two sides differ. The audio module drops 22 and 23, but the strategy
  // keeps them as speakers, so the second mute-all stops them again and the exit names 21, 22 and
  // 23 although the module holds one speaker by then.
  const Step steps[] = {
      {"grant 21",
       [&] { strategy.OnRecvConfMediaMsg(SpeakGrant(21)); },
       {"116 21", "162 21 1 4", "169 0 21 " + media, "20107 21 3 3"},
       1},
      {"grant 22",
       [&] { strategy.OnRecvConfMediaMsg(SpeakGrant(22)); },
       {"116 22", "162 22 1 4", "169 0 22 " + media, "20107 22 3 3"},
       2},
      {"the first speaker request reaches every speaker, even unmuting",
       [&] { strategy.MuteConfSpeakers(kConf, 0, false); },
       {"169 0 21 " + media, "169 0 22 " + media, "20412 " + media + " 0 0"},
       2},
      {"the same request again: only the GUI event",
       [&] { strategy.MuteConfSpeakers(kConf, 0, false); },
       {"20412 " + media + " 0 0"},
       2},
      {"a grant for a present speaker adds nothing",
       [&] { strategy.OnRecvConfMediaMsg(SpeakGrant(21)); },
       {"116 21", "169 0 21 " + media, "20107 21 3 3"},
       2},
      {"speakers muted",
       [&] { strategy.MuteConfSpeakers(kConf, 0, true); },
       {"169 1 21 " + media, "169 1 22 " + media, "20412 " + media + " 0 1"},
       2},
      {"a new speaker while muted is muted",
       [&] { strategy.OnRecvConfMediaMsg(SpeakGrant(23)); },
       {"116 23", "162 23 1 4", "169 1 23 " + media, "20107 23 3 3"},
       3},
      {"the own speak right",
       [&] { strategy.ConfSpeak(kConf, true, true); },
       {"118 " + media + " 6", "165 1", "20107 9 3 3"},
       3},
      {"the same speak value: only the event",
       [&] { strategy.ConfSpeak(kConf, true, true); },
       {"20107 9 3 3"},
       3},
      {"a voice report of a stranger is dropped", [&] { strategy.OnVad(media.c_str(), 30); }, {}, 3},
      {"a speaker's voice report is told",
       [&] { strategy.OnVad(media.c_str(), 22); },
       {"118 " + media + " 14", "20413 22"},
       3},
      {"mute-all while the own user controls",
       [&] {
         // With 9 and 21 in control, 22 and 23 are stopped. The module goes from 3 speakers to 1
         // and the own microphone stays on, so there is no 165.
         probe.SetControl({kOwn, 21});
         strategy.OnRecvConfMediaMsg(MuteAll());
       },
       {"162 22 0 4", "162 23 0 4", "20108"},
       1},
      {"mute-all while the own user does not",
       [&] {
         // User 9 is no longer among the control users, so the own sending ends as well: "165 0",
         // a notice to the members and the event with status 1.
         probe.SetControl({21});
         strategy.OnRecvConfMediaMsg(MuteAll());
       },
       {"118 " + media + " 6", "162 22 0 4", "162 23 0 4", "165 0", "20107 9 3 1", "20108"},
       1},
      {"speaking again", [&] { strategy.ConfSpeak(kConf, true, false); }, {"165 1", "20107 9 3 3"}, 1},
      {"exit",
       [&] { strategy.onExitConf(kConf); },
       {"162 21 0 4", "162 22 0 4", "162 23 0 4", "163 " + media, "165 0", "20107 9 3 1"},
       0},
  };
  for (const Step& step : steps) {
    step.act();
    // Lines taken before everything has run would turn up late, in the next step's list.
    Settle();
    EXPECT_EQ(probe.Take(), step.lines) << step.name;
    EXPECT_EQ(sonvex.Sizes().speakers, static_cast<std::size_t>(step.speakers)) << step.name;
  }
  EXPECT_EQ(sonvex.Term()->OpenCount(), 0);
  EXPECT_EQ(sonvex.Sizes().speakerMutes, 0u);
  EXPECT_EQ(sonvex.Sizes().micMutes, 0u);
  EXPECT_TRUE(strategy.Speakers().empty());
  // -1 differs from both 0 and 1, so after an exit the first request of the next conference is
  // applied whatever its value.
  EXPECT_EQ(strategy.SpeakerMuteState(), -1);
  EXPECT_EQ(strategy.MicMuteState(), -1);
  EXPECT_EQ(strategy.SpeakState(), -1);
}

}  // namespace
