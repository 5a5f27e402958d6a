// The conference's audio strategy on a recording core that stands for the
// configuration module (the server's IP), the audio module (it takes the
// connect record of 161) and the permission strategy (the control users of
// 120): entry and exit, the own speak right, grants and revocations on the
// channel, mute-all, the GUI's mute and volume requests, departures and voice
// activity.
#include "AudioConfStrategy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "ProtoUtil.h"
#include "StrategyCore.h"
#include "hubrix/MessageIds.h"
#include "util/ParamXml.h"

namespace {

using moterra::test::BytesCore;
using moterra::test::kOwn;
using moterra::test::MediaConfig;
using moterra::test::StrategyCore;
namespace msg = hubrix::msg;

using moterra::test::kConf;
// The operation is DATA_GRANT for a revocation too. What tells the two apart is the status:
// GRANTED adds the member, NORMAL removes it.
MConfTransMessage Permission(std::int64_t user, EDATAPERMISSIONSTATUS status,
                             EDATAPERMISSIONTYPE type = PERMISSIONTYPE_SPEAK) {
  MConfTransMessage message;
  message.set_econftype(CONFMSGTYPE_PERMISSION);
  message.set_ngroupid(kConf);
  MDataPermissionOperMessage* oper = message.mutable_mdatapermissionopermsg();
  oper->set_edataopertype(DATA_GRANT);
  oper->set_edatapermissiontype(type);
  oper->set_edatapermissionstatus(status);
  oper->mutable_muserbasemsg()->set_nuserid(user);
  return message;
}

MConfTransMessage MuteAll() {
  MConfTransMessage message;
  message.set_econftype(CONFMSGTYPE_MUTE);
  message.set_ngroupid(kConf);
  return message;
}

// The same operation as Permission, but inside a server envelope, where the conference id sits in
// a description message beside it. The strategy acts on this form for its own user, hence the
// default.
QuarvMessage OwnGrant(EDATAPERMISSIONSTATUS status, std::int64_t user = kOwn) {
  QuarvMessage envelope = palvo::proto::MakeEnvelope(EMESSAGETYPE_CONF, BT_CONF);
  MConferenceMessage* conf = envelope.mutable_mconferencemsg();
  conf->mutable_mconfdescmsg()->set_ngroupid(kConf);
  MDataPermissionOperMessage* oper = conf->mutable_mdatapermissionopermsg();
  oper->set_edataopertype(DATA_GRANT);
  oper->set_edatapermissiontype(PERMISSIONTYPE_SPEAK);
  oper->set_edatapermissionstatus(status);
  oper->mutable_muserbasemsg()->set_nuserid(user);
  return envelope;
}

// The strategy's methods are called directly and the core records in order, so the expected lists
// here are in call order and not sorted. The first letter of a line tells a posted call from a
// sent one, so a change from one to the other fails the test as well.
class AudioConfStrategyTest : public ::testing::Test {
 protected:
  // The login gives the strategy its own user and the configuration its audio server. What it
  // calls while taking them in is forgotten, so a test sees only what its own steps cause.
  void SetUp() override {
    m_strategy.Initialize(&m_core);
    const QuarvMessage login = moterra::test::LoginAnswer();
    m_strategy.OnRecvMessageLogin(&login);
    const QuarvMessage config = MediaConfig({EMEDIATYPE_AUDIO});
    m_strategy.OnRecvMessageGetMediaConfig(&config);
    m_core.Forget();
  }
  void TearDown() override { m_strategy.Uninitialize(); }

  void Enter() {
    m_strategy.SetConfInfo(kConf, 3);
    m_core.Forget();
  }
  // Enters and grants the speak right to these members.
  void EnterWithSpeakers(std::initializer_list<std::int64_t> users) {
    Enter();
    // Each grant makes calls of its own (116, 162, 169 and 20107), which are dropped below so that
    // tests start with speakers and an empty record.
    for (std::int64_t user : users) m_strategy.OnRecvConfMediaMsg(Permission(user, PERMISSIONSTATUS_GRANTED));
    m_core.Forget();
  }
  // "<S|P><id> <item> ..." of the calls of these ids, bytes items left out.
  std::vector<std::string> Calls(std::initializer_list<int> ids) {
    std::vector<std::string> out;
    for (const BytesCore::Call& call : m_core.CallsOf(ids)) {
      std::string line = (call.posted ? "P" : "S") + std::to_string(call.msgId);
      // All items of 118 are skipped, the group as well as the bytes, so the line is just "P118".
      // Notices checks both.
      if (call.msgId != msg::kSendGroupMediaMsg)
        for (const std::string& item : call.items) line += " " + item;
      out.push_back(line);
    }
    return out;
  }
  // The channel messages posted (118).
  std::vector<MConfTransMessage> Notices() {
    // A notice for another group or one that doesn't parse is reported, but the loop goes on, so
    // the size of the result still tells how many were posted.
    std::vector<MConfTransMessage> out;
    for (const BytesCore::Call& call : m_core.CallsOf({msg::kSendGroupMediaMsg})) {
      EXPECT_EQ(call.items.at(0), std::to_string(kConf));
      out.emplace_back();
      EXPECT_TRUE(palvo::proto::Parse(call.items.at(1), out.back()));
    }
    return out;
  }

  StrategyCore m_core;
  CAudioConfStrategy m_strategy;
};

// Every id that goes to the audio module, so a list compared against these also shows which calls
// were not made, such as no 165 on entry.
const std::initializer_list<int> kAudioModule = {
    msg::kCreateAudioChannel, msg::kUpdateSpeakerStatus, msg::kCloseAudioChannel,
    msg::kLocalSpeaker,       msg::kMuteSpeaker,         msg::kMuteMic,
    msg::kSetOutputVolume,    msg::kGetSpeakerMaxVolume, msg::kGetMicMaxVolume};

TEST_F(AudioConfStrategyTest, EntryOpensTheConferenceChannelAndAsksForTheVolumes) {
  m_strategy.SetConfInfo(kConf, 3);
  EXPECT_EQ(Calls(kAudioModule), (std::vector<std::string>{"S161 3000000042 0", "S173 0 3000000042", "S174"}))
      << "the record's address is a pointer item";
  // The address in 161 is compared only as the item 0, so the contents of the connect record are
  // checked here: the configured IP with the audio server's port.
  EXPECT_EQ(m_core.channel, "127.0.0.1:6102/1");
  // Still -1 after entry, so the first speak or stop request counts as a change, whichever it is.
  EXPECT_EQ(m_strategy.SpeakState(), -1);
}

TEST_F(AudioConfStrategyTest, GrantsAndRevocationsKeepTheSpeakersInStep) {
  Enter();
  m_strategy.OnRecvConfMediaMsg(Permission(21, PERMISSIONSTATUS_GRANTED));
  // 162 is posted while 169 is sent. The 169 carries 0 because no speaker mute was asked for yet
  // in this conference.
  EXPECT_EQ(Calls({msg::kSubscribeConfUserStatus, msg::kUpdateSpeakerStatus, msg::kMuteSpeaker,
                   msg::kOnConfPermissionGranted}),
            (std::vector<std::string>{"S116 21", "P162 21 1 4", "S169 0 21 3000000042", "P20107 21 3 3"}));
  // A second grant adds nothing but still subscribes, unmutes and tells.
  m_core.Forget();
  m_strategy.OnRecvConfMediaMsg(Permission(21, PERMISSIONSTATUS_GRANTED));
  EXPECT_EQ(Calls({msg::kSubscribeConfUserStatus, msg::kUpdateSpeakerStatus, msg::kMuteSpeaker,
                   msg::kOnConfPermissionGranted}),
            (std::vector<std::string>{"S116 21", "S169 0 21 3000000042", "P20107 21 3 3"}));
  EXPECT_EQ(m_strategy.Speakers(), std::vector<std::int64_t>{21});
  // Another permission than speaking is not this strategy's.
  m_core.Forget();
  m_strategy.OnRecvConfMediaMsg(Permission(22, PERMISSIONSTATUS_GRANTED, PERMISSIONTYPE_OPERATOR));
  // Looks at all calls rather than at selected ids: an operator grant must not even subscribe user
  // 22.
  EXPECT_TRUE(m_core.Calls().empty());
  // A revocation removes and mutes the member.
  m_strategy.OnRecvConfMediaMsg(Permission(21, PERMISSIONSTATUS_NORMAL));
  // No 116 this time, since a member who loses the right needs no subscription. The event still
  // goes out, with status 1 instead of 3.
  EXPECT_EQ(Calls({msg::kSubscribeConfUserStatus, msg::kUpdateSpeakerStatus, msg::kMuteSpeaker,
                   msg::kOnConfPermissionGranted}),
            (std::vector<std::string>{"P162 21 0 4", "S169 1 21 3000000042", "P20107 21 3 1"}));
  EXPECT_TRUE(m_strategy.Speakers().empty());
}

TEST_F(AudioConfStrategyTest, SpeakerMuteRequests) {
  EnterWithSpeakers({21, 22});
  // The first request after entry reaches every speaker, even unmuting.
  m_strategy.MuteConfSpeakers(kConf, 0, false);
  // The state is -1 after entry, so even "unmute" counts as a change and goes to 21 and 22. These
  // are posted, unlike the 169 that is sent for a grant.
  EXPECT_EQ(
      Calls({msg::kMuteSpeaker, msg::kOnAudioSpeakerMute}),
      (std::vector<std::string>{"P169 0 21 3000000042", "P169 0 22 3000000042", "S20412 3000000042 0 0"}));
  // The same again: only the GUI event.
  m_core.Forget();
  m_strategy.MuteConfSpeakers(kConf, 0, false);
  EXPECT_EQ(Calls({msg::kMuteSpeaker, msg::kOnAudioSpeakerMute}),
            (std::vector<std::string>{"S20412 3000000042 0 0"}));
  // Muted speakers: a new speaker is muted although its grant succeeded.
  m_strategy.MuteConfSpeakers(kConf, 0, true);
  m_core.Forget();
  // The mute state outlives the request: 23 was no speaker when it was made, yet gets "169 1 23"
  // from the stored state.
  m_strategy.OnRecvConfMediaMsg(Permission(23, PERMISSIONSTATUS_GRANTED));
  EXPECT_EQ(Calls({msg::kMuteSpeaker, msg::kOnConfPermissionGranted}),
            (std::vector<std::string>{"S169 1 23 3000000042", "P20107 23 3 3"}));
  // A one-to-one call's request (no conference) is not this strategy's.
  m_core.Forget();
  m_strategy.MuteConfSpeakers(0, 21, false);
  // Not even the event 20412 is made for group 0. The microphone request in the next test differs,
  // as it still reports.
  EXPECT_TRUE(m_core.Calls().empty());
}

TEST_F(AudioConfStrategyTest, MicrophoneAndVolumeRequests) {
  Enter();
  struct Case {
    std::int64_t group;
    bool mute;
    std::vector<std::string> calls;
  };
  // The rows run in order on one strategy: -1 to 0 is a change, 0 to 0 is none, 0 to 1 is one
  // again. The last row would be a change from 1 to 0 too, but without a conference there is no
  // channel to mute.
  const Case cases[] = {
      {kConf, false, {"S171 0 3000000042", "S20411 3000000042 0 0"}},  // the first one always applies
      {kConf, false, {"S20411 3000000042 0 0"}},
      {kConf, true, {"S171 1 3000000042", "S20411 3000000042 0 1"}},
      {0, false, {"S20411 0 0 0"}},  // no conference: still reported
  };
  for (const Case& c : cases) {
    m_core.Forget();
    m_strategy.MuteConfMic(c.group, 0, c.mute);
    EXPECT_EQ(Calls({msg::kMuteMic, msg::kOnAudioMicMute}), c.calls) << c.group << " " << c.mute;
  }
  m_core.Forget();
  m_strategy.SetOutputVol(kConf, 0, 80);
  // Must leave no trace: the list below holds the two calls for 80 and nothing for 30.
  m_strategy.SetOutputVol(0, 0, 30);
  EXPECT_EQ(Calls({msg::kSetOutputVolume, msg::kOnAudioSpeakerMaxVolume}),
            (std::vector<std::string>{"S172 -1 80", "S20410 3000000042 0 80"}));
}

TEST_F(AudioConfStrategyTest, OwnSpeakRight) {
  Enter();
  // A grant to another member in an envelope is the channel's business.
  m_strategy.OnRecvMessage(OwnGrant(PERMISSIONSTATUS_GRANTED, 21));
  EXPECT_TRUE(m_core.Calls().empty());
  // The own grant starts sending and tells the members.
  m_strategy.OnRecvMessage(OwnGrant(PERMISSIONSTATUS_GRANTED));
  // The order is part of the check: the notice is posted first, then the microphone is switched
  // on, and the event for the GUI comes last.
  EXPECT_EQ(Calls({msg::kSendGroupMediaMsg, msg::kLocalSpeaker, msg::kOnConfPermissionGranted}),
            (std::vector<std::string>{"P118", "S165 1", "P20107 9 3 3"}));
  const std::vector<MConfTransMessage> notices = Notices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].econftype(), CONFMSGTYPE_PERMISSION);
  EXPECT_EQ(notices[0].mdatapermissionopermsg().muserbasemsg().nuserid(), kOwn);
  EXPECT_EQ(notices[0].mdatapermissionopermsg().edatapermissionstatus(), PERMISSIONSTATUS_GRANTED);
  EXPECT_EQ(m_strategy.SpeakState(), 1);
  // The same value again: neither the microphone nor a notice, but the event.
  m_core.Forget();
  // The last argument asks for a notice to the members. It has no effect here because the value is
  // unchanged.
  m_strategy.ConfSpeak(kConf, true, true);
  EXPECT_EQ(Calls({msg::kSendGroupMediaMsg, msg::kLocalSpeaker, msg::kOnConfPermissionGranted}),
            (std::vector<std::string>{"P20107 9 3 3"}));
  // The permission strategy stops it without a notice.
  m_core.Forget();
  // With false as the last argument the change is made and reported to the GUI, but no 118 is
  // posted.
  m_strategy.ConfSpeak(kConf, false, false);
  EXPECT_EQ(Calls({msg::kSendGroupMediaMsg, msg::kLocalSpeaker, msg::kOnConfPermissionGranted}),
            (std::vector<std::string>{"S165 0", "P20107 9 3 1"}));
}

TEST_F(AudioConfStrategyTest, MuteAllSparesTheControlUsers) {
  struct Case {
    const char* name;
    std::set<std::int64_t> control;
    std::vector<std::string> calls;
    int speak;
  };
  // In both rows 21 is spared and 22 stopped. In the second the own user 9 is missing from the
  // control users, so the own sending is ended first, with its notice and event, before 22 is
  // removed.
  const Case cases[] = {
      {"own user controls", {kOwn, 21}, {"P162 22 0 4", "P20108"}, 1},
      {"own user does not", {21}, {"P118", "S165 0", "P20107 9 3 1", "P162 22 0 4", "P20108"}, 0},
  };
  for (const Case& c : cases) {
    EnterWithSpeakers({21, 22});
    // The own user has to be sending already, otherwise the second row would have nothing to stop.
    // False keeps this step from posting a notice.
    m_strategy.ConfSpeak(kConf, true, false);
    m_core.control = c.control;
    m_core.Forget();
    m_strategy.OnRecvConfMediaMsg(MuteAll());
    EXPECT_EQ(Calls({msg::kSendGroupMediaMsg, msg::kLocalSpeaker, msg::kOnConfPermissionGranted,
                     msg::kUpdateSpeakerStatus, msg::kOnConfMuted}),
              c.calls)
        << c.name;
    EXPECT_EQ(m_strategy.SpeakState(), c.speak) << c.name;
    // 22 is stopped in the audio module but stays in the strategy's list; a mute-all is not a
    // departure.
    EXPECT_EQ(m_strategy.Speakers(), (std::vector<std::int64_t>{21, 22})) << c.name;
    // Resets the speakers and states, so the second row doesn't inherit anything from the first.
    m_strategy.onExitConf(kConf);
  }
}

TEST_F(AudioConfStrategyTest, DeparturesAndVoiceActivity) {
  EnterWithSpeakers({21, 22});
  m_strategy.NotifyConfUserStatus(21);
  m_strategy.NotifyConfUserStatus(30);  // not a speaker: nothing to stop
  EXPECT_EQ(Calls({msg::kUpdateSpeakerStatus}), (std::vector<std::string>{"P162 21 0 4"}));
  EXPECT_EQ(m_strategy.Speakers(), std::vector<std::int64_t>{22});

  m_core.Forget();
  m_strategy.OnVad("3000000042", 21);  // no longer a speaker
  m_strategy.OnVad("9_22", kOwn);      // a one-to-one call's voice
  EXPECT_TRUE(m_core.Calls().empty());
  // 22 is still a speaker. The own user is not in the speakers' list, yet its voice is reported
  // too, so both calls give a notice and an event.
  m_strategy.OnVad("3000000042", 22);
  m_strategy.OnVad("3000000042", kOwn);
  EXPECT_EQ(Calls({msg::kSendGroupMediaMsg, msg::kOnAudioVoiceActiveDetect}),
            (std::vector<std::string>{"P118", "P20413 22", "P118", "P20413 9"}));
  const std::vector<MConfTransMessage> notices = Notices();
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0].econftype(), CONFMSGTYPE_AUDIOACTIVATION);
  EXPECT_EQ(notices[0].maudioactivationmsg().nuserid(), 22);

  // Another member's activation on the channel reaches the GUI.
  m_core.Forget();
  // 40 was never granted the right here. An activation received on the channel is passed on
  // without looking at the speakers, unlike one from the own audio module.
  MConfTransMessage active;
  active.set_econftype(CONFMSGTYPE_AUDIOACTIVATION);
  active.set_ngroupid(kConf);
  active.mutable_maudioactivationmsg()->set_nuserid(40);
  m_strategy.OnRecvConfMediaMsg(active);
  EXPECT_EQ(Calls({msg::kOnAudioVoiceActiveDetect}), (std::vector<std::string>{"P20413 40"}));
}

TEST_F(AudioConfStrategyTest, ExitRemovesEverySpeakerStopsSendingAndResetsTheStates) {
  EnterWithSpeakers({21, 22});
  // Sets all three states to 1, so that the -1 values at the end can only come from the exit.
  m_strategy.ConfSpeak(kConf, true, false);
  m_strategy.MuteConfSpeakers(kConf, 0, true);
  m_strategy.MuteConfMic(kConf, 0, true);
  m_core.Forget();
  m_strategy.onExitConf(kConf);
  // Here 162 is sent, whereas a departure posts it. Every speaker is removed and the microphone
  // stopped before 163 closes the channel they belong to.
  EXPECT_EQ(Calls(kAudioModule),
            (std::vector<std::string>{"S162 21 0 4", "S162 22 0 4", "S165 0", "S163 3000000042"}));
  // The own speak right ends without telling the members, unlike a stop by mute-all.
  EXPECT_TRUE(Notices().empty());
  EXPECT_TRUE(m_strategy.Speakers().empty());
  EXPECT_EQ(m_strategy.SpeakerMuteState(), -1);
  EXPECT_EQ(m_strategy.MicMuteState(), -1);
  EXPECT_EQ(m_strategy.SpeakState(), -1);
}

}  // namespace
