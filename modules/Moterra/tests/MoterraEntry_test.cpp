// Entering and leaving conferences against a recording core: the server's
// answers, one conference current at a time, the exit and its voice
// activation, leaving a conference group and its folder, the resumption,
// and what goes to the channel or waits for it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BytesCore.h"
#include "ConfCmdSerializer.h"
#include "Moterra.h"
#include "RecordingStrategy.h"

namespace {

namespace fs = std::filesystem;
namespace msg = hubrix::msg;
using moterra::test::BytesCore;
using moterra::test::kOwn;
using moterra::test::StrategyJournal;

constexpr std::int64_t kPeer = 77;
constexpr std::int32_t kConfServer = 3;
// 123 seconds after the start time in Desc, so a test can tell the time of entry from the time the
// conference starts.
constexpr std::int64_t kEnterTime = 1767600123;

MConfDescMessage Desc(std::int64_t id, std::int64_t chair = kOwn) {
  MConfDescMessage desc;
  desc.set_ngroupid(id);
  desc.set_nserverid(kConfServer);
  desc.set_ssubject("Plan");
  desc.set_nstarttime(1767600000);
  desc.mutable_mchairuserbasemsg()->set_nuserid(chair);
  desc.mutable_ncreateuserbasemsg()->set_nuserid(chair);
  desc.mutable_ncreateuserbasemsg()->set_snickname("Bo");
  return desc;
}

// The server's answer to an entry or a creation; result -1 leaves it out.
QuarvMessage Answer(ECONFOPERTYPE operation, std::int64_t conference, std::int64_t source, int result,
                    EUSERROLE role = UR_PARTICIPANT) {
  QuarvMessage envelope = palvo::proto::MakeEnvelope(EMESSAGETYPE_CONF, BT_CONF);
  // The field stays unset for -1, which is not the same as a result of 0.
  if (result >= 0) envelope.set_eresult(static_cast<ERESULTCODE>(result));
  MConferenceMessage* conf = envelope.mutable_mconferencemsg();
  conf->set_econftype(CONFMSGTYPE_MEMBER);
  MConfMemberMessage* member = conf->mutable_mconfmembermsg();
  member->set_econfopertype(operation);
  // The source is the user the answer is about; the module compares it with its own user before it
  // enters anything.
  member->mutable_msrcmeetusermsg()->mutable_muserbasemsg()->set_nuserid(source);
  member->mutable_msrcmeetusermsg()->set_euserrole(role);
  member->mutable_msrcmeetusermsg()->set_nentertime(kEnterTime);
  *member->mutable_mconfdescmsg() = Desc(conference);
  return envelope;
}

// The conference operation and conference id of an envelope for the server.
std::pair<int, std::int64_t> Operation(const QuarvMessage& envelope) {
  const MConferenceMessage& conf = envelope.mconferencemsg();
  // A description envelope has no member operation, so -1 takes its place: a subject change for
  // conference 43 becomes {-1, 43}.
  if (conf.econftype() == CONFMSGTYPE_DESC) return {-1, conf.mconfdescmsg().ngroupid()};
  return {conf.mconfmembermsg().econfopertype(), conf.mconfmembermsg().mconfdescmsg().ngroupid()};
}

// Builds the journal's lines for one event, one per class in the order given, such as
// "CAudioConfStrategy onExitConf 43".
std::vector<std::string> Lines(std::initializer_list<const char*> classes, const std::string& what) {
  std::vector<std::string> lines;
  for (const char* name : classes) lines.push_back(std::string(name) + " " + what);
  return lines;
}

// Compared as a whole vector, so the order counts as well as the names. It is not the order of
// entry: the chat strategy is fifth here and tenth there, and CSipConfStrategy hears only of
// entries.
const std::vector<std::string> kExitLines(std::int64_t id) {
  return Lines({"CAudioConfStrategy", "CVideoConfStrategy", "CVideoMixerConfStrategy", "CWBoardConfStrategy",
                "CChatConfStrategy", "CPermissionStrategy", "CVoteConfStrategy", "CServerRecordController",
                "CFileConfStrategy", "CScreenCapConfStrategy"},
               "onExitConf " + std::to_string(id));
}
const std::vector<std::string> kEnterLines(std::int64_t id) {
  return Lines({"CAudioConfStrategy", "CVideoConfStrategy", "CVideoMixerConfStrategy", "CWBoardConfStrategy",
                "CPermissionStrategy", "CVoteConfStrategy", "CSipConfStrategy", "CServerRecordController",
                "CFileConfStrategy", "CChatConfStrategy", "CScreenCapConfStrategy"},
               "onEnterConf " + std::to_string(id));
}

// A logged-in module with recording strategies, called on the test's
// thread as on pool 0.
class MoterraEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before Initialize and the login, so that the module works with recording strategies from
    // the start.
    m_module.SetStrategyFactory(moterra::test::RecordingFactory(m_journal));
    ASSERT_TRUE(m_module.Initialize(&m_core));
    const QuarvMessage login = moterra::test::LoginAnswer();
    m_module.OnRecvMessageLogin(&login);
    // Drops what the login itself called, so a test's counts start from zero.
    m_core.Forget();
  }
  void TearDown() override { m_module.Uninitialize(); }

  void Receive(const QuarvMessage& envelope) { EXPECT_EQ(m_module.OnRecvMessage(&envelope), 0); }
  // Seats the user directly, without a server answer. The journal is emptied but the core's calls
  // are kept, so a test that counts calls has to forget earlier ones itself.
  void Current(std::int64_t id, EUSERROLE role, std::int64_t chair = kOwn) {
    m_module.SetCurrentConfForTest(Desc(id, chair), role);
    m_journal.Take();
  }
  std::vector<BytesCore::Call> Entries() { return m_core.CallsOf({msg::kOnConfEnter}); }

  // Members are destroyed in reverse order, so the module goes first, while the core and the
  // journal it was given still exist.
  BytesCore m_core;
  StrategyJournal m_journal;
  CMoterra m_module;
};

TEST_F(MoterraEntry, AnswersEnterOnlyWithSuccessForTheOwnUser) {
  // The same text is expected for refusals too: the description comes from the answer, whatever
  // its result. The chair and creator id 9 is the own user.
  const std::string xml =
      "<conf canoper='0' chairuserid='9' createuserid='9' createusernickname='Bo' endtime='0' id='42' "
      "inviteuser='1' layout='1' starttime='1767600000' subject='Plan' syncdesktop='0' voiceactivation='0'/>";
  // For a refused entry the time is 0 and the code is not; for an entry that worked it is the
  // other way round.
  struct Case {
    const char* what;
    QuarvMessage answer;
    bool answered;  // 20101 posted
    std::int64_t time;
    int code;
  };
  // An unknown conference and a missing result get codes of the module's own, while the other
  // failures pass on the server's result unchanged. The last case has a successful result but
  // another user as its source, so nothing at all is posted.
  const Case cases[] = {
      {"entered", Answer(ECONFOPERTYPE_ENTER, 42, kOwn, QUARV_SUCCESS), true, kEnterTime, 0},
      {"created", Answer(ECONFOPERTYPE_CREATE, 42, kOwn, QUARV_SUCCESS), true, kEnterTime, 0},
      {"unknown conference", Answer(ECONFOPERTYPE_ENTER, 42, kOwn, ERESULTCODE_FAILURE_CONFNOTEXIST), true, 0,
       moterra::kEnterFailedNoConference},
      {"another result", Answer(ECONFOPERTYPE_ENTER, 42, kOwn, ERESULTCODE_FAILURE_ORGDISABLED), true, 0,
       ERESULTCODE_FAILURE_ORGDISABLED},
      {"no result", Answer(ECONFOPERTYPE_ENTER, 42, kOwn, -1), true, 0, moterra::kEnterFailedNoResult},
      {"creation refused", Answer(ECONFOPERTYPE_CREATE, 42, kOwn, ERESULTCODE_FAILURE_PROTOCOL), true, 0,
       ERESULTCODE_FAILURE_PROTOCOL},
      {"another user's entry", Answer(ECONFOPERTYPE_ENTER, 42, kPeer, QUARV_SUCCESS), false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case has its own core, journal and module, because a conference entered in one case
    // would otherwise be exited in the next and add calls and journal lines.
    BytesCore core;
    StrategyJournal journal;
    CMoterra module;
    module.SetStrategyFactory(moterra::test::RecordingFactory(journal));
    ASSERT_TRUE(module.Initialize(&core));
    const QuarvMessage login = moterra::test::LoginAnswer();
    module.OnRecvMessageLogin(&login);
    module.OnRecvMessage(&c.answer);

    const auto answers = core.CallsOf({msg::kOnConfEnter});
    // Stops here on a wrong count, since answers[0] is read below.
    ASSERT_EQ(answers.size(), c.answered ? 1u : 0u);
    // Both conditions are needed: another user's entry also has code 0 in the table, but does not
    // enter anything.
    const bool entered = c.answered && c.code == 0;
    if (c.answered)
      EXPECT_EQ(answers[0].items,
                (std::vector<std::string>{"42", std::to_string(c.time), xml, std::to_string(c.code)}));
    // A refusal must leave no trace: no current conference, an idle seat, no stored description
    // and no strategy told.
    EXPECT_EQ(module.CurrentGroupID(), entered ? 42 : 0);
    EXPECT_EQ(module.Seat(), entered ? moterra::kSeatEntered : moterra::kSeatIdle);
    EXPECT_EQ(module.ConfDescCount(), entered ? 1u : 0u);
    EXPECT_EQ(journal.Take(), entered ? kEnterLines(42) : std::vector<std::string>{});
    // A creation is recorded with the database service (its member list is
    // known); an entry asks it for the member list.
    EXPECT_EQ(core.Count(msg::kSendDBMediaMsg), entered ? 1u : 0u);
    // Nothing goes to the server.
    EXPECT_TRUE(core.Envelopes().empty());
    // Done while this pass's core and journal are still alive.
    module.Uninitialize();
  }
}

TEST_F(MoterraEntry, AnotherConferenceIsExitedBeforeTheNewOneIsCurrent) {
  Receive(Answer(ECONFOPERTYPE_ENTER, 41, kOwn, QUARV_SUCCESS, UR_PARTICIPANT));
  ASSERT_EQ(m_module.CurrentGroupID(), 41);
  EXPECT_EQ(m_journal.Take(), kEnterLines(41));
  // Leaves only the calls caused by the second entry for the checks below.
  m_core.Forget();

  Receive(Answer(ECONFOPERTYPE_ENTER, 42, kOwn, QUARV_SUCCESS, UR_PARTICIPANT));
  EXPECT_EQ(m_module.CurrentGroupID(), 42);
  // The server hears of the exit from 41 before 42 is shown entered.
  const auto calls = m_core.CallsOf({msg::kSendQuarvMessage, msg::kOnConfEnter});
  // Exactly two: one envelope for the server and one answer for the GUI, compared by position
  // because their order is the point.
  ASSERT_EQ(calls.size(), 2u);
  QuarvMessage exit;
  ASSERT_TRUE(palvo::proto::Parse(calls[0].items.at(0), exit));
  EXPECT_EQ(Operation(exit), std::make_pair(static_cast<int>(ECONFOPERTYPE_EXIT), std::int64_t{41}));
  EXPECT_EQ(calls[1].msgId, msg::kOnConfEnter);
  EXPECT_EQ(calls[1].items.at(0), "42");
  // Every strategy is done with 41 before any hears of 42.
  std::vector<std::string> expected = kExitLines(41);
  // The expected journal is one sequence of 21 lines, the ten exits from 41 followed by the eleven
  // entries into 42; a strategy that heard of 42 early would break it.
  for (const std::string& line : kEnterLines(42)) expected.push_back(line);
  EXPECT_EQ(m_journal.Take(), expected);
  // An entry into the current conference is refused without an answer.
  m_core.Forget();
  m_module.EnterConf(42);
  EXPECT_TRUE(m_core.Calls().empty());
  // Asking for another conference sends only the ENTER request. The exit from 42 is not sent yet;
  // as shown above, it comes with the server's successful answer.
  m_module.EnterConf(43);
  ASSERT_EQ(m_core.Envelopes().size(), 1u);
  EXPECT_EQ(Operation(m_core.Envelopes()[0]),
            std::make_pair(static_cast<int>(ECONFOPERTYPE_ENTER), std::int64_t{43}));
}

TEST_F(MoterraEntry, TheChairsExitSwitchesVoiceActivationOff) {
  for (const bool chair : {true, false}) {
    SCOPED_TRACE(chair ? "chair" : "participant");
    // The participant's pass has the peer as chair, so that neither the role nor the description
    // makes the own user the chair.
    Current(43, chair ? UR_CHAIRMAN : UR_PARTICIPANT, chair ? kOwn : kPeer);
    // The empty record also shows that seating the user made no calls, as nothing was forgotten
    // since.
    m_module.ExitConf(44);  // not the current one
    EXPECT_TRUE(m_core.Calls().empty());
    m_module.ExitConf(43);
    const auto calls = m_core.CallsOf({msg::kSendQuarvMessage, msg::kEnableVad, msg::kOnGroupBaseInfoReport});
    // The chair's exit makes three of these calls: the exit envelope, the switch and the report to
    // the GUI. A participant's makes only the first.
    ASSERT_EQ(calls.size(), chair ? 3u : 1u);
    QuarvMessage exit;
    ASSERT_TRUE(palvo::proto::Parse(calls[0].items.at(0), exit));
    EXPECT_EQ(Operation(exit), std::make_pair(static_cast<int>(ECONFOPERTYPE_EXIT), std::int64_t{43}));
    if (chair) {
      EXPECT_EQ(calls[1].msgId, msg::kEnableVad);
      // Switching off is a direct call, not a posted one.
      EXPECT_FALSE(calls[1].posted);
      EXPECT_EQ(calls[1].items, (std::vector<std::string>{"43", "0"}));
      // The report names group type 4, conference 43 and only the attribute that changed.
      EXPECT_EQ(calls[2].items, (std::vector<std::string>{"4", "43", "<conf voiceactivation='0'/>"}));
      // The stored description is changed too, so it agrees with what was reported.
      EXPECT_FALSE(m_module.ConfDescForTest(43)->Desc().bvoiceactivation());
    }
    EXPECT_EQ(m_module.CurrentGroupID(), 0);
    EXPECT_EQ(m_journal.Take(), kExitLines(43));
    // The description stays for the conference's later notices.
    EXPECT_EQ(m_module.ConfDescCount(), 1u);
    // The next pass begins by expecting an empty record.
    m_core.Forget();
  }
  // With nothing current, exiting conference 0 tells the server and nothing else.
  m_module.ExitConf(0);
  // While idle the current id is 0, so 0 matches it, where 44 did not match 43 above.
  const auto calls = m_core.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].msgId, msg::kSendQuarvMessage);
  EXPECT_EQ(Operation(m_core.Envelopes()[0]),
            std::make_pair(static_cast<int>(ECONFOPERTYPE_EXIT), std::int64_t{0}));
  EXPECT_TRUE(m_journal.Take().empty());
  EXPECT_EQ(m_module.Seat(), moterra::kSeatIdle);
}

TEST_F(MoterraEntry, LeavingTheCurrentConferencesGroupExitsItAndTakesItsOwnFolder) {
  // The process id keeps test runs at the same time out of each other's folders.
  m_core.workDir = (fs::temp_directory_path() / ("moterra-leave-" + std::to_string(getpid()))).string() + "/";
  const fs::path root = m_core.workDir;
  // The folder is found by user and conference, here Users/9/43 below the working directory.
  const fs::path mine = root / "Users" / std::to_string(kOwn) / "43";
  const fs::path outside = root / "outside";
  fs::create_directories(mine / "Images");
  fs::create_directories(outside);
  // Two near misses: the same conference under another user, and another conference under the own
  // user. A deletion that got either part of the path wrong would take one of them.
  fs::create_directories(root / "Users" / std::to_string(kPeer) / "43");
  fs::create_directories(root / "Users" / std::to_string(kOwn) / "44");
  std::ofstream(mine / "Images" / "a.png") << "png";
  std::ofstream(outside / "keep.txt") << "keep";
  // A deletion that followed this link would empty the outside folder and lose keep.txt.
  fs::create_directory_symlink(outside, mine / "link");

  // Group type 3 is ignored even though the id matches a folder that exists.
  m_module.LeaveGroup(3, 43);  // a crowd is somebody else's
  EXPECT_TRUE(m_core.Calls().empty());

  // Seated as chair, so leaving has to go through the whole exit, voice activation included.
  Current(43, UR_CHAIRMAN);
  m_module.LeaveGroup(4, 43);
  const auto calls =
      m_core.CallsOf({msg::kSendQuarvMessage, msg::kEnableVad, msg::kSendDBMediaMsg, msg::kOnGroupDestroyed});
  // The order is checked by position: the exit envelope, voice activation off, the database
  // record, and last the notice to the GUI that the group is gone.
  ASSERT_EQ(calls.size(), 4u);
  QuarvMessage exit;
  ASSERT_TRUE(palvo::proto::Parse(calls[0].items.at(0), exit));
  EXPECT_EQ(Operation(exit), std::make_pair(static_cast<int>(ECONFOPERTYPE_EXIT), std::int64_t{43}));
  EXPECT_EQ(calls[1].msgId, msg::kEnableVad);
  MDBMediaMessage record;
  ASSERT_TRUE(palvo::proto::Parse(calls[2].items.at(0), record));
  EXPECT_EQ(record.mconfdbmsg().econfdbtype(), ECONFDBTYPE_CONFOPER);
  // The database gets LEAVE while the server got EXIT, and the record names the own user as the
  // one who left.
  EXPECT_EQ(record.mconfdbmsg().mconfmembermsg().econfopertype(), ECONFOPERTYPE_LEAVE);
  EXPECT_EQ(record.mconfdbmsg().mconfmembermsg().msrcmeetusermsg().muserbasemsg().nuserid(), kOwn);
  EXPECT_EQ(calls[3].items, (std::vector<std::string>{"4", "43", "0"}));
  EXPECT_EQ(m_module.CurrentGroupID(), 0);
  // Unlike a plain exit, leaving also drops the stored description.
  EXPECT_EQ(m_module.ConfDescCount(), 0u);
  EXPECT_EQ(m_journal.Take(), kExitLines(43));

  // The own folder of the conference is gone; the link in it went without
  // its target, and the creator's and the other conferences' folders stay.
  EXPECT_FALSE(fs::exists(mine));
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));
  EXPECT_TRUE(fs::exists(root / "Users" / std::to_string(kPeer) / "43"));
  EXPECT_TRUE(fs::exists(root / "Users" / std::to_string(kOwn) / "44"));
  // A conference without a folder is no error.
  m_module.LeaveGroup(4, 45);
  // The total is two because the record was not forgotten after the first leave: one notice for 43
  // and one for 45.
  EXPECT_EQ(m_core.Count(msg::kOnGroupDestroyed), 2u);
  fs::remove_all(root);
}

TEST_F(MoterraEntry, ResumingChangesTheSubjectThenEnters) {
  struct Case {
    const char* what;
    const char* xml;
    // The order is part of the check: the subject change has to go out before the entry.
    std::vector<std::pair<int, std::int64_t>> envelopes;  // operation (-1: subject), conference
    const char* subject;                                  // sent to the database; null: nothing
  };
  const int enter = ECONFOPERTYPE_ENTER;
  // The stored subject is "Plan". A missing attribute counts as an empty subject and so as a
  // change; conference 44 has no stored subject to compare with and is simply entered; broken XML
  // sends nothing.
  const Case cases[] = {
      {"a changed subject", "<conf id='43' subject='Retro'/>", {{-1, 43}, {enter, 43}}, "Retro"},
      {"no subject is an empty one", "<conf id='43'/>", {{-1, 43}, {enter, 43}}, ""},
      {"the same subject", "<conf id='43' subject='Plan'/>", {{enter, 43}}, nullptr},
      {"a conference without a description", "<conf id='44' subject='Retro'/>", {{enter, 44}}, nullptr},
      {"not a whole XML text", "<conf id='43'", {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_module.AddConfDescForTest(Desc(43));
    // With no users to invite, resuming only asks for the entry, so the current conference is
    // still 0 at the end of the pass.
    m_module.ResumeConf(c.xml, "");
    std::vector<std::pair<int, std::int64_t>> sent;
    for (const QuarvMessage& envelope : m_core.Envelopes()) sent.push_back(Operation(envelope));
    EXPECT_EQ(sent, c.envelopes);
    const auto records = m_core.CallsOf({msg::kSendDBMediaMsg});
    ASSERT_EQ(records.size(), c.subject ? 1u : 0u);
    if (c.subject) {
      MDBMediaMessage record;
      ASSERT_TRUE(palvo::proto::Parse(records[0].items.at(0), record));
      EXPECT_EQ(record.mconfdbmsg().econfdbtype(), ECONFDBTYPE_MODIFYSUBJECT);
      EXPECT_EQ(record.mconfdbmsg().mconfdescmsg().ssubject(), c.subject);
      // Position 0 is the subject change, as the entry follows it.
      QuarvMessage change = m_core.Envelopes()[0];
      EXPECT_EQ(change.mconferencemsg().mconfdescmsg().ssubject(), c.subject);
      // The XML gives only an id and a subject, so the server id has to come from the stored
      // description.
      EXPECT_EQ(change.mconferencemsg().mconfdescmsg().nserverid(), kConfServer);
      // The description now holds the new subject: resuming again changes nothing.
      m_core.Forget();
      // The second run finds equal subjects and therefore records nothing with the database.
      m_module.ResumeConf(c.xml, "");
      EXPECT_EQ(m_core.Count(msg::kSendDBMediaMsg), 0u);
      // Back to the first subject for the next case.
      m_module.ResumeConf("<conf id='43' subject='Plan'/>", "");
    }
    EXPECT_EQ(m_module.CurrentGroupID(), 0);
    m_core.Forget();
  }

  // With users to invite the conference is entered ahead of the answer; a
  // refusal leaves the user in no conference, and an entry of the resumed
  // conference exits nothing.
  Current(41, UR_PARTICIPANT, kPeer);
  // A user to invite makes the difference: 43 becomes current at once with the seat at entering,
  // and 41 is exited without waiting for the server.
  m_module.ResumeConf("<conf id='43' subject='Plan'/>", "<xml><user id='77'/></xml>");
  EXPECT_EQ(m_module.Seat(), moterra::kSeatEntering);
  EXPECT_EQ(m_module.CurrentGroupID(), 43);
  // Only the exits from 41 so far; the strategies do not hear of 43 until the server accepts the
  // entry.
  EXPECT_EQ(m_journal.Take(), kExitLines(41));
  // The refusal takes back the early seat, which would otherwise stay at entering.
  Receive(Answer(ECONFOPERTYPE_ENTER, 43, kOwn, ERESULTCODE_FAILURE_CONFNOTEXIST));
  EXPECT_EQ(m_module.Seat(), moterra::kSeatIdle);
  m_module.ResumeConf("<conf id='43' subject='Plan'/>", "<xml><user id='77'/></xml>");
  m_core.Forget();
  Receive(Answer(ECONFOPERTYPE_ENTER, 43, kOwn, QUARV_SUCCESS));
  EXPECT_EQ(m_module.Seat(), moterra::kSeatEntered);
  // No exit envelope may go out here: 43 is already current when its own answer arrives, so there
  // is no other conference to leave.
  EXPECT_TRUE(m_core.Envelopes().empty());
  // The journal was last emptied before the refusal, so this also shows that neither the refusal
  // nor the second resumption told the strategies anything.
  EXPECT_EQ(m_journal.Take(), kEnterLines(43));
}

// Without a channel, what the module sends for a conference waits for it:
// its tagged or untagged video devices, a video setting, the entry
// announcement once per entry; nothing waits for conference 0, and leaving
// drops what waited.
TEST_F(MoterraEntry, WhatGoesToTheChannelWaitsForItWhileItIsMissing) {
  // Uses the tag that is accepted below, so it is the missing conference that keeps the message
  // from waiting.
  m_module.onGetVideoMsg("<xml/>", moterra::kVideoRequesterTag);  // no conference
  EXPECT_EQ(m_module.PendingChannelMessages(0), 0u);

  Current(43, UR_PARTICIPANT, kPeer);
  struct Step {
    const char* what;
    std::function<void()> act;
    // A running total: the steps share one conference and nothing is sent in between, so an
    // ignored step repeats the number before it.
    std::size_t waiting;
  };
  // The tag decides about device lists: the module's own tag and 0 are passed on, 1234 is not. The
  // first apply for 43 takes the total from 3 to 4, the second leaves it there, and the heartbeat
  // time-out allows one more announcement, making 5.
  const Step steps[] = {
      {"the module's own video request answered",
       [&] { m_module.onGetVideoMsg("<xml/>", moterra::kVideoRequesterTag); }, 1},
      {"an untagged device list", [&] { m_module.onGetVideoMsg("<xml/>", 0); }, 2},
      {"another requester's list", [&] { m_module.onGetVideoMsg("<xml/>", 1234); }, 2},
      {"a capture setting", [&] { m_module.SetRemoteVideoSetting("77:cam0", 640, 480, 15, 512); }, 3},
      {"the route apply of another conference", [&] { m_module.OnConfRouteApplied(44); }, 3},
      {"the route apply of the current one: the announcement", [&] { m_module.OnConfRouteApplied(43); }, 4},
      {"a second apply announces nothing", [&] { m_module.OnConfRouteApplied(43); }, 4},
      {"after a heartbeat time-out the next apply announces again",
       [&] {
         m_module.OnHeartBeatOverTime(moterra::kHeartBeatName);
         m_module.OnConfRouteApplied(43);
       },
       5},
  };
  for (const Step& step : steps) {
    step.act();
    EXPECT_EQ(m_module.PendingChannelMessages(43), step.waiting) << step.what;
  }
  // The two announcements each asked for the video devices with the tag.
  const auto asked = m_core.CallsOf({msg::kVideoEnumDevices});
  // Only the sixth and eighth steps asked; the repeated apply in the seventh did not. The tag goes
  // out with the request, so that the list coming back can be told from another requester's.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].items, std::vector<std::string>{std::to_string(moterra::kVideoRequesterTag)});

  // Strategies' messages too; conference 0 keeps nothing.
  std::string layout;
  // The message is built once for conference 0 and sent twice; the id given to sendGroupMediaMsg,
  // not the one inside the bytes, decides where it waits.
  ConfCmdSerializer::BuildLayoutTransMsg(0, 2, layout);
  hubrix::Bytes bytes{reinterpret_cast<const std::uint8_t*>(layout.data()),
                      static_cast<std::int32_t>(layout.size())};
  m_module.sendGroupMediaMsg(0, bytes);
  EXPECT_EQ(m_module.PendingChannelMessages(0), 0u);
  // Conference 44 is not the current one, yet its message is kept: waiting is counted by
  // conference id.
  m_module.sendGroupMediaMsg(44, bytes);
  EXPECT_EQ(m_module.PendingChannelMessages(44), 1u);

  // Each way out drops its own conference's messages: the exit for the current 43, leaving the
  // group for 44, which was never entered.
  m_module.ExitConf(43);
  EXPECT_EQ(m_module.PendingChannelMessages(43), 0u);
  m_module.LeaveGroup(4, 44);
  EXPECT_EQ(m_module.PendingChannelMessages(44), 0u);
}

// What the module's own writes tell it (network thread): a route apply hands
// its conference ids to pool 0, its own deletion and recording notices come
// back as received, anything else stays.
TEST_F(MoterraEntry, WrittenBlocksHandTheirWorkToPoolZero) {
  // The conference travels as text in a list of media ids, so an id need not be a number; the "db"
  // case relies on this.
  auto route = [](ERouterType type, const std::string& id) {
    MConfTransMessage message;
    message.mutable_mroutertablemsg()->set_eroutertype(type);
    message.mutable_mroutertablemsg()->set_bserver(false);
    message.mutable_mroutertablemsg()->add_smediaidlist(id);
    return message.SerializeAsString();
  };
  auto member = [](ECONFOPERTYPE operation) {
    MConfTransMessage message;
    message.set_econftype(CONFMSGTYPE_MEMBER);
    message.set_ngroupid(43);
    message.mutable_mconfmembermsg()->set_econfopertype(operation);
    return message.SerializeAsString();
  };
  std::string rtmp;
  // A live stop notice, built by the serializer so that its bytes have the form the module itself
  // writes.
  ConfCmdSerializer::BuildLiveStopTransMsg(kOwn, "live1", 43, rtmp);
  std::string desc;
  ConfCmdSerializer::BuildLayoutTransMsg(43, 2, desc);
  // The item is what the posted call must carry: the bare id for a route apply, the whole written
  // block for a notice.
  struct Case {
    const char* what;
    std::string block;
    int posted;  // the id posted, 0 for none
    std::string item;
  };
  // A deletion and an exit differ only in their operation, yet only the deletion comes back. In
  // the last case each byte says that another follows, so the first field never ends and parsing
  // fails.
  const Case cases[] = {
      {"a route apply", route(EROUTERTYPE_APPLY, "43"), msg::kConfRouteApplied, "43"},
      {"a release", route(EROUTERTYPE_RELEASE, "43"), 0, ""},
      {"an apply of no conference", route(EROUTERTYPE_APPLY, "db"), 0, ""},
      {"the own deletion notice", member(ECONFOPERTYPE_DEL), msg::kRecvConfMediaMsg,
       member(ECONFOPERTYPE_DEL)},
      {"a recording notice", rtmp, msg::kRecvConfMediaMsg, rtmp},
      {"an exit notice", member(ECONFOPERTYPE_EXIT), 0, ""},
      {"a description notice", desc, 0, ""},
      {"bytes that are no message", std::string("\xff\xff\xff", 3), 0, ""},
  };
  for (const Case& c : cases) {
    m_core.Forget();
    // The length is passed on its own because serialized blocks may contain zero bytes.
    m_module.vOnWriteDataOK(nullptr, c.block.data(), static_cast<int>(c.block.size()));
    const auto calls = m_core.Calls();
    ASSERT_EQ(calls.size(), c.posted != 0 ? 1u : 0u) << c.what;
    // Nothing was recorded for this case, so there is no calls[0] to look at.
    if (c.posted == 0) continue;
    EXPECT_EQ(calls[0].msgId, c.posted) << c.what;
    // It has to be posted: a direct call would run the work on the thread that wrote the block.
    EXPECT_TRUE(calls[0].posted) << c.what;
    EXPECT_EQ(calls[0].items, std::vector<std::string>{c.item}) << c.what;
  }
}

}  // namespace
