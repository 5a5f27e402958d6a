// The conference channel's notices against a recording core: members
// entering, leaving, exiting and joining, the description notices, kicks,
// a lost conference server and deletions; the user's own description
// changes and chair handover.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "LoggedInModule.h"

namespace {

namespace fs = std::filesystem;
namespace msg = hubrix::msg;
using moterra::test::Desc;
using moterra::test::kConfServer;
using moterra::test::kOwn;
using moterra::test::Member;
using moterra::test::User;

class MoterraNotices : public moterra::test::LoggedInModule {};

// The device type and the server id are the fields the domain cache keeps for a member; the time
// is the one reported when the member enters.
MConfUserMessage Seat(std::int64_t id, const char* nickname, EUETYPE ue, std::int32_t server,
                      std::int64_t time) {
  MConfUserMessage user;
  *user.mutable_muserbasemsg() = User(id, nickname);
  user.mutable_muserbasemsg()->set_euetype(ue);
  user.mutable_muserbasemsg()->set_nserverid(server);
  user.set_nentertime(time);
  return user;
}

// One conference goes through the member operations in turn, and later steps build on the members
// seen earlier. The recording is dropped between steps so that each comparison sees its own calls
// only.
TEST_F(MoterraNotices, MembersEnterLeaveExitAndJoin) {
  Current(42);
  // A member list: one entry each, in list order, and every member's
  // domain cached.
  MConfTransMessage list = Member(42, ECONFOPERTYPE_MEMBERLIST);
  *list.mutable_mconfmembermsg()->add_mdstmeetusermsglist() = Seat(77, "Cy", EUETYPE_PC, 5, 1001);
  *list.mutable_mconfmembermsg()->add_mdstmeetusermsglist() = Seat(78, "Di", EUETYPE_SIP, 6, 1002);
  *list.mutable_mconfmembermsg()->add_mdstmeetusermsglist() = Seat(79, "Ed", EUETYPE_H323, 7, 1003);
  Channel(list);
  EXPECT_EQ(Events({msg::kOnConfMemberEnter}),
            (std::vector<std::string>{"20102 42 77 1001 <user id='77' nickname='Cy' uetype='1'/>",
                                      "20102 42 78 1002 <user id='78' nickname='Di' uetype='4'/>",
                                      "20102 42 79 1003 <user id='79' nickname='Ed' uetype='5'/>"}));
  auto& cache = ConfUserDomainCache::Module();
  EXPECT_EQ(cache.Size(), 3u);
  // The server id given to the seat is the cached domain: 78 was seated on server 6 and is looked
  // up as "6". The device type is kept as well, which the mute-all needs to pick its targets.
  EXPECT_EQ(cache.GetConfUserDomain(78), "6");
  EXPECT_EQ(cache.MakeConfUserBase(79).euetype(), EUETYPE_H323);
  m_core.Forget();

  // A subscribed member's leave tells the strategies first; another's
  // tells only the GUI.
  m_module.SubscribeConfUserStatus(77);
  // The second subscription changes nothing: the leave of 77 below gives one status message, not
  // two.
  m_module.SubscribeConfUserStatus(77);
  Channel(Member(42, ECONFOPERTYPE_LEAVE, 77));
  Channel(Member(42, ECONFOPERTYPE_LEAVE, 78));
  // Both messages share one filter, so this also checks the order: the status of 77 comes before
  // its removal from the list.
  EXPECT_EQ(Events({msg::kNotifyConfUserStatus, msg::kOnGroupUserDeleted}),
            (std::vector<std::string>{"117 77", "21002 4 42 77", "21002 4 42 78"}));
  m_core.Forget();

  // An exit; the own exit posts nothing.
  MConfTransMessage exit = Member(42, ECONFOPERTYPE_EXIT, 79);
  // The leave time sits in the source member's part and comes back as the 2000 in the exit
  // message. 79 was never subscribed, so no status message accompanies it.
  exit.mutable_mconfmembermsg()->mutable_msrcmeetusermsg()->set_nleavetime(2000);
  Channel(exit);
  Channel(Member(42, ECONFOPERTYPE_EXIT, kOwn));
  EXPECT_EQ(Events({msg::kOnConfMemberExit, msg::kNotifyConfUserStatus}),
            (std::vector<std::string>{"20103 42 2000 79"}));
  m_core.Forget();

  // Joined users: one 21001 each, and the stored member list grows.
  MConfTransMessage join = Member(42, ECONFOPERTYPE_MEMBERJOIN, kOwn);
  *join.mutable_mconfmembermsg()->add_mdstmeetusermsglist()->mutable_muserbasemsg() = User(80, "Fa");
  *join.mutable_mconfmembermsg()->add_mdstmeetusermsglist()->mutable_muserbasemsg() = User(81, "Gu");
  Channel(join);
  // The own user is the source of the join and not in the joined list, so it gets no message of
  // its own.
  EXPECT_EQ(Events({msg::kOnGroupUserAdded}),
            (std::vector<std::string>{"21001 4 42 <user id='80' nickname='Fa'/>",
                                      "21001 4 42 <user id='81' nickname='Gu'/>"}));
  EXPECT_TRUE(m_module.ConfDescForTest(42)->HasConfUser(81));
  EXPECT_TRUE(m_module.ConfDescForTest(42)->HasConfUser(kOwn));
}

// The enter, join, exit, chair and leave notices all name conference 43 while 42 is current. The
// GUI, the strategies and the domain cache must not notice them, but the member list of 43 has to
// stay right for a later look at it.
TEST_F(MoterraNotices, NoticesOfAConferenceNotCurrentOnlyKeepItsStoredMembers) {
  Current(42);
  MConfDescMessage other = Desc(43);
  *other.add_mavailableuserbasemsglist() = User(77);
  m_module.AddConfDescForTest(other);
  m_core.Forget();

  MConfTransMessage enter = Member(43, ECONFOPERTYPE_ENTER, 78);
  MConfTransMessage join = Member(43, ECONFOPERTYPE_MEMBERJOIN);
  *join.mutable_mconfmembermsg()->add_mdstmeetusermsglist()->mutable_muserbasemsg() = User(79);
  MConfTransMessage exit = Member(43, ECONFOPERTYPE_EXIT, 77);
  MConfTransMessage chair;
  chair.set_econftype(CONFMSGTYPE_DESC);
  chair.set_ngroupid(43);
  *chair.mutable_mconfdescmsg()->mutable_mchairuserbasemsg() = User(77);
  // Both the exit and the leave name 77, so the removal must also cope with a user who is no
  // longer listed. The final check does not tell which of the two removed the entry.
  for (const MConfTransMessage& notice : {enter, join, exit, chair, Member(43, ECONFOPERTYPE_LEAVE, 77)})
    Channel(notice);
  EXPECT_TRUE(m_core.Calls().empty());
  const CConfDescObj* stored = m_module.ConfDescForTest(43);
  ASSERT_NE(stored, nullptr);
  EXPECT_FALSE(stored->HasConfUser(77));
  EXPECT_TRUE(stored->HasConfUser(79));
  // 78 entered conference 43, yet no domain is cached, since the cache serves the current
  // conference.
  EXPECT_EQ(ConfUserDomainCache::Module().Size(), 0u);
}

// The fields are filled in exactly the reverse of the expected order, from voice activation to
// desktop sync. The reports can therefore only follow the module's own table and not the order of
// assignment.
TEST_F(MoterraNotices, ADescriptionNoticeChangesEachFieldInTheTablesOrder) {
  Current(42, UR_PARTICIPANT, 77);
  MConfTransMessage notice;
  notice.set_econftype(CONFMSGTYPE_DESC);
  notice.set_ngroupid(42);
  MConfDescMessage* desc = notice.mutable_mconfdescmsg();
  desc->set_bvoiceactivation(true);
  // A field set to false is still present in the message, so it is reported as '0'. Fields left
  // unset give no report.
  desc->set_binviteuser(false);
  desc->set_bcanoper(true);
  *desc->mutable_mchairuserbasemsg() = User(78);
  desc->set_nlayout(4);
  desc->set_bsyncdesktop(true);
  Channel(notice);
  // The chair has a message of its own, yet it keeps its place in the table between the layout and
  // the operation right.
  EXPECT_EQ(Events({msg::kOnGroupBaseInfoReport, msg::kOnConfChairChanged}),
            (std::vector<std::string>{"21008 4 42 <conf syncdesktop='1'/>", "21008 4 42 <conf layout='4'/>",
                                      "20114 42 78", "21008 4 42 <conf canoper='1'/>",
                                      "21008 4 42 <conf inviteuser='0'/>",
                                      "21008 4 42 <conf voiceactivation='1'/>"}));
  const MConfDescMessage& stored = m_module.ConfDescForTest(42)->Desc();
  EXPECT_EQ(stored.nlayout(), 4);
  EXPECT_TRUE(stored.bcanoper());
  EXPECT_FALSE(stored.binviteuser());
  // The stored chair stays; the current one changes.
  EXPECT_EQ(stored.mchairuserbasemsg().nuserid(), 77);
}

// The table pairs the conference a kick names and its code with the reason shown to the user. A
// kick that names 0 counts as one for the current conference.
TEST_F(MoterraNotices, KicksExitWithTheirReasonOnlyFromTheCurrentConference) {
  struct Case {
    const char* what;
    std::int64_t named;
    int code;
    int reason;  // -1: dropped
  };
  const Case cases[] = {
      {"by the chair", 42, EKICKCONFCODE_KICK, 203},
      {"the conference ended", 42, EKICKCONFCODE_CONFOVER, 204},
      {"its server went away", 42, EKICKCONFCODE_SERVERDISCONNECT, 206},
      {"no code: the schema's default, by the chair", 42, 0, 203},
      {"naming no conference", 0, EKICKCONFCODE_KICK, 203},
      {"for another conference", 41, EKICKCONFCODE_KICK, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each pass needs this call twice over: the kick before it has ended the conference, and the
    // recorded calls must be gone for the single-envelope check to hold.
    Current(42);
    QuarvMessage kick = palvo::proto::MakeEnvelope(EMESSAGETYPE_CONF, BT_CONF);
    MConfMemberMessage* member = kick.mutable_mconferencemsg()->mutable_mconfmembermsg();
    member->set_econfopertype(ECONFOPERTYPE_KICK);
    member->mutable_mconfdescmsg()->set_ngroupid(c.named);
    // Code 0 leaves the field unset, so the receiver reads the schema's default and ends up with
    // the same reason 203 as an explicit kick.
    if (c.code != 0) member->set_ekickconfcode(static_cast<EKICKCONFCODE>(c.code));
    // The return value is 0 for a dropped kick as well, so it does not tell whether the conference
    // ended.
    EXPECT_EQ(m_module.OnRecvMessage(&kick), 0);
    if (c.reason < 0) {
      EXPECT_TRUE(m_core.Calls().empty());
      EXPECT_EQ(m_module.CurrentGroupID(), 42);
      continue;
    }
    EXPECT_EQ(Events({msg::kOnConfKicked}), std::vector<std::string>{"20104 " + std::to_string(c.reason)});
    ASSERT_EQ(m_core.Envelopes().size(), 1u);
    // A kicked user still sends its own exit to the server.
    EXPECT_EQ(m_core.Envelopes()[0].mconferencemsg().mconfmembermsg().econfopertype(), ECONFOPERTYPE_EXIT);
    EXPECT_EQ(m_module.CurrentGroupID(), 0);
  }
  // A code outside the known ones maps to reason 0.
  EXPECT_EQ(moterra::KickReason(99), 0);
  // While idle a kick finds nothing to end.
  m_module.ExitConf(42);
  // The last case was dropped and left 42 current, so the exit above is what makes the module
  // idle. The calls it made are removed here, before the late kick.
  m_core.Forget();
  QuarvMessage late = palvo::proto::MakeEnvelope(EMESSAGETYPE_CONF, BT_CONF);
  late.mutable_mconferencemsg()->mutable_mconfmembermsg()->set_econfopertype(ECONFOPERTYPE_KICK);
  m_module.OnRecvMessage(&late);
  EXPECT_TRUE(m_core.Calls().empty());
}

TEST_F(MoterraNotices, ALostServerEndsOnlyTheConferenceItHosts) {
  // The foreign server comes first and must leave 42 running; the hosting server then ends it with
  // 206, the same reason as a kick for a disconnected server.
  for (const std::int32_t server : {kConfServer + 1, kConfServer}) {
    SCOPED_TRACE(server);
    Current(42);
    MConfTransMessage notice;
    notice.set_econftype(CONFMSGTYPE_SERVERDISCONNECT);
    notice.set_ngroupid(42);
    notice.mutable_mserverdisconnect()->set_nserverid(server);
    Channel(notice);
    const bool hosted = server == kConfServer;
    EXPECT_EQ(Events({msg::kOnConfKicked}),
              hosted ? std::vector<std::string>{"20104 206"} : std::vector<std::string>{});
    EXPECT_EQ(m_module.CurrentGroupID(), hosted ? 0 : 42);
  }
}

// A deletion has three effects: the user is told, the stored description goes, and the
// conference's folder under the user's directory is removed. For the current conference the ending
// comes first, with reason 204.
TEST_F(MoterraNotices, ADeletionEndsTheCurrentConferenceBeforeItGoes) {
  // The process id keeps parallel runs out of each other's folders. The path ends in a slash, as a
  // working directory the module can append names to.
  m_core.workDir = (fs::temp_directory_path() / ("moterra-del-" + std::to_string(getpid()))).string() + "/";
  const fs::path users = fs::path(m_core.workDir) / "Users" / std::to_string(kOwn);
  fs::create_directories(users / "42");
  fs::create_directories(users / "43");
  Current(42);
  // 43 is stored without being current, for the second half of the test.
  m_module.AddConfDescForTest(Desc(43));
  m_core.Forget();

  Channel(Member(42, ECONFOPERTYPE_DEL, kOwn));
  EXPECT_EQ(Events({msg::kOnConfKicked, msg::kOnGroupDestroyed}),
            (std::vector<std::string>{"20104 204", "21007 4 42 0"}));
  EXPECT_EQ(m_module.CurrentGroupID(), 0);
  EXPECT_EQ(m_module.ConfDescForTest(42), nullptr);
  EXPECT_FALSE(fs::exists(users / "42"));
  m_core.Forget();

  // A conference not current: only its deletion.
  Channel(Member(43, ECONFOPERTYPE_DEL, 77));
  EXPECT_EQ(Events({msg::kOnConfKicked, msg::kOnGroupDestroyed}), (std::vector<std::string>{"21007 4 43 0"}));
  EXPECT_EQ(m_module.ConfDescCount(), 0u);
  EXPECT_FALSE(fs::exists(users / "43"));
  // Removes what is left of the tree; the checks above are EXPECTs, so a failed one still gets
  // here.
  fs::remove_all(m_core.workDir);
}

TEST_F(MoterraNotices, OwnChangesOfTheDescription) {
  Current(42);
  // The group id passed is 99, but the change goes to the current conference 42, as the reports
  // show. They also come with canoper first, against the order in the text.
  m_module.ModifyGroupInfo(4, 99, "<conf layout='4' canoper='1'/>");
  EXPECT_EQ(Events({msg::kOnGroupBaseInfoReport}),
            (std::vector<std::string>{"21008 4 42 <conf canoper='1'/>", "21008 4 42 <conf layout='4'/>"}));
  const std::vector<MDBMediaMessage> records = Records();
  // Two fields changed but only the layout is written to the database; the operation right goes
  // out by channel notice alone.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].mconfdbmsg().econfdbtype(), ECONFDBTYPE_MODIFYLAYOUT);
  EXPECT_EQ(m_module.ConfDescForTest(42)->Desc().nlayout(), 4);
  // Both channel notices wait for the channel.
  EXPECT_EQ(m_module.PendingChannelMessages(42), 2u);
  m_core.Forget();
  // Another group type, a text that does not parse, or no conference:
  // nothing.
  m_module.ModifyGroupInfo(3, 42, "<conf layout='2'/>");
  m_module.ModifyGroupInfo(4, 42, "<conf layout=");
  m_module.ExitConf(42);
  // The exit makes calls of its own, which would spoil the emptiness check at the end.
  m_core.Forget();
  m_module.ModifyGroupInfo(4, 42, "<conf layout='2'/>");
  EXPECT_TRUE(m_core.Calls().empty());
}

// Handing over the chair first switches voice activation off, then tells the server, then the
// database, and the own GUI last.
TEST_F(MoterraNotices, TheChairHandsTheChairOn) {
  Current(42);
  m_module.ChangeChairUser(42, 77);
  EXPECT_EQ(Events({msg::kEnableVad, msg::kOnGroupBaseInfoReport, msg::kSendQuarvMessage,
                    msg::kSendDBMediaMsg, msg::kOnConfChairChanged})
                .size(),
            5u);
  // Fetched again as full calls, because the order and the single items matter here and not just
  // the number.
  const auto calls = m_core.CallsOf({msg::kEnableVad, msg::kOnGroupBaseInfoReport, msg::kSendQuarvMessage,
                                     msg::kSendDBMediaMsg, msg::kOnConfChairChanged});
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0].msgId, msg::kEnableVad);
  // Item 0 is the conference and item 1 the new state, off. The report that follows shows the same
  // change to the GUI.
  EXPECT_EQ(calls[0].items, (std::vector<std::string>{"42", "0"}));
  EXPECT_EQ(calls[1].items.at(2), "<conf voiceactivation='0'/>");
  EXPECT_EQ(calls[2].msgId, msg::kSendQuarvMessage);
  // A member never seen entering is still named by its id.
  EXPECT_EQ(m_core.Envelopes().at(0).mconferencemsg().mconfdescmsg().mchairuserbasemsg().nuserid(), 77);
  EXPECT_EQ(calls[3].msgId, msg::kSendDBMediaMsg);
  EXPECT_EQ(Records().at(0).mconfdbmsg().econfdbtype(), ECONFDBTYPE_CHANGECHAIR);
  EXPECT_EQ(calls[4].items, (std::vector<std::string>{"42", "77"}));
  // The voice-activation and chair notices wait for the channel.
  EXPECT_EQ(m_module.PendingChannelMessages(42), 2u);
  m_core.Forget();
  // No longer the chair: handing it on again leaves voice activation alone.
  m_module.ChangeChairUser(42, 78);
  // The first handover made 77 the chair, and only the chair's own handover touches voice
  // activation.
  EXPECT_TRUE(m_core.CallsOf({msg::kEnableVad}).empty());
}

}  // namespace
