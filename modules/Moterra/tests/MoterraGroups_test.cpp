// Conference group requests, invitations, reminders and the database's
// lists against a recording core: who is invited through the IM channel and
// who through the database, mute-all, kicks, the member and recording
// lists, the conference list and the reminder timers.
#include "ConfCmdSerializer.h"
#include "LoggedInModule.h"

namespace {

namespace msg = hubrix::msg;
using moterra::test::AsBytes;
using moterra::test::BytesCore;
using moterra::test::Desc;
using moterra::test::kOwn;
using moterra::test::User;

// The helpers turn recorded calls and repeated fields into plain vectors, so that one comparison
// covers count, order and values.
class MoterraGroups : public moterra::test::LoggedInModule {
 protected:
  // Takes the calls recorded since the last Forget and parses the first item of each as a notice.
  // A payload that does not parse fails the test but still leaves an entry, so the size always
  // equals the number of sends.
  std::vector<MIMTransMessage> ImNotices() {
    std::vector<MIMTransMessage> out;
    for (const BytesCore::Call& call : m_core.CallsOf({msg::kSendIMMediaData})) {
      out.emplace_back();
      EXPECT_TRUE(palvo::proto::Parse(call.items.at(0), out.back()));
    }
    return out;
  }
  static std::vector<std::int64_t> Ids(const google::protobuf::RepeatedField<std::int64_t>& ids) {
    return {ids.begin(), ids.end()};
  }
};

// Two questions decide the route of each invited user: whether the user is online, and whether the
// stored conference already lists them. 77 answers yes to both and 78 no to both, so each route
// carries exactly one user.
TEST_F(MoterraGroups, InvitationsGoOnlineThroughTheImChannelAndOfflineThroughTheDatabase) {
  Current(42);
  m_core.online = {77};
  MConfDescMessage desc = Desc(42);
  m_module.AddConfDescForTest(desc);
  // 77 is a member already, 78 is not; the own user is never invited.
  MConfUserMessage seat;
  *seat.mutable_muserbasemsg() = User(77, "Cy");
  MConfMemberMessage member;
  member.set_econfopertype(ECONFOPERTYPE_MEMBERJOIN);
  *member.add_mdstmeetusermsglist() = seat;
  member.mutable_mconfdescmsg()->set_ngroupid(42);
  // The membership of 77 arrives as a channel notice instead of being written into the
  // description, so the module builds its stored member list by its normal path.
  MConfTransMessage join;
  join.set_econftype(CONFMSGTYPE_MEMBER);
  join.set_ngroupid(42);
  *join.mutable_mconfmembermsg() = member;
  Channel(join);
  // The setup calls must go first, because the record count and the indexes below start at the
  // first call the invitation makes.
  m_core.Forget();

  // The space between the second and third user is deliberate input: text between the elements
  // must not end the reading of the list.
  m_module.InviteJoinGroup(
      4, "<conf/>",
      "<users><u id='9' nickname='Me'/><u id='77' nickname='Cy'/> <u id='78' nickname='Di'/></users>", "why");
  // Once through the IM channel, addressed to 77 alone.
  const std::vector<MIMTransMessage> im = ImNotices();
  // An ASSERT, because the lines below index the first notice and would read past an empty vector.
  ASSERT_EQ(im.size(), 1u);
  EXPECT_EQ(im[0].eimtype(), IMDATATYPE_CONF);
  EXPECT_EQ(im[0].ndstuserid(), 77);
  EXPECT_EQ(Ids(im[0].mconfnotifymsg().ndstuseridlist()), std::vector<std::int64_t>{77});
  EXPECT_EQ(im[0].mconfnotifymsg().econfnotifytype(), ECONFNOTIFYTYPE_INVITE);
  EXPECT_EQ(im[0].mconfnotifymsg().msrcuserbasemsg().nuserid(), kOwn);
  EXPECT_EQ(im[0].mconfnotifymsg().mconfdescmsg().ngroupid(), 42);
  // The stored conference has 77 in its member list, but the description inside the notice travels
  // without members.
  EXPECT_EQ(im[0].mconfnotifymsg().mconfdescmsg().mavailableuserbasemsglist_size(), 0);
  // To the database: the member-list question, the new member 78 alone, and
  // the notice kept for 78.
  const std::vector<MDBMediaMessage> records = Records();
  // The position of each record is part of the check: the question comes first, then the
  // membership change, then the kept notice.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].edbmessagetype(), EDBMSGTYPE_GETGROUPMEMBER);
  EXPECT_EQ(records[1].mconfdbmsg().econfdbtype(), ECONFDBTYPE_CONFOPER);
  ASSERT_EQ(records[1].mconfdbmsg().mconfmembermsg().mdstmeetusermsglist_size(), 1);
  EXPECT_EQ(records[1].mconfdbmsg().mconfmembermsg().mdstmeetusermsglist(0).muserbasemsg().nuserid(), 78);
  EXPECT_EQ(records[2].mconfdbmsg().econfdbtype(), ECONFDBTYPE_CONFNOTIFY);
  EXPECT_EQ(Ids(records[2].mconfdbmsg().mconfnotifymsg().ndstuseridlist()), std::vector<std::int64_t>{78});
  // The invitation itself adds 78 to the stored members, with no answer from the database in
  // between. The second invitation below depends on that.
  EXPECT_TRUE(m_module.ConfDescForTest(42)->HasConfUser(78));
  // The member-join notice waits for the channel.
  EXPECT_EQ(m_module.PendingChannelMessages(42), 1u);
  m_core.Forget();

  // Both online and both members: no database record at all.
  m_core.online = {77, 78};
  // 77 is a member through the join notice and 78 through the invitation above. The root element
  // has another name than before and the conference text is empty, and both are accepted.
  m_module.InviteJoinGroup(4, "", "<x><u id='77'/><u id='78'/></x>", "");
  // One notice goes out per user, so two online users give two sends and not one send with two
  // ids.
  EXPECT_EQ(ImNotices().size(), 2u);
  EXPECT_TRUE(Records().empty());
}

// The first group of calls is made with no current conference, the second with one, so that the
// later silence can only come from the arguments.
TEST_F(MoterraGroups, InviteAndKickWhileIdleOrWithBadUsersSendNothing) {
  m_module.InviteJoinGroup(4, "", "<x><u id='77'/></x>", "");
  m_module.KickConf(77);
  m_module.CreateGroup(4, "<conf subject='x'", "");
  EXPECT_TRUE(m_core.Calls().empty());
  Current(42);
  // This user list lacks its closing root tag, and the next call has a well-formed list but group
  // type 3 where the accepted calls pass 4. Either one is enough to stop the invitation.
  m_module.InviteJoinGroup(4, "", "<x><u id='77'/>", "");
  m_module.InviteJoinGroup(3, "", "<x><u id='77'/></x>", "");
  EXPECT_TRUE(m_core.Calls().empty());
  // A kick names the member even when its domain is unknown.
  m_module.KickConf(77);
  // The kick leaves at once as an envelope, unlike the join and mute notices elsewhere in these
  // tests, which wait for the channel.
  const std::vector<QuarvMessage> envelopes = m_core.Envelopes();
  ASSERT_EQ(envelopes.size(), 1u);
  const MConfMemberMessage& kick = envelopes[0].mconferencemsg().mconfmembermsg();
  EXPECT_EQ(kick.econfopertype(), ECONFOPERTYPE_KICK);
  ASSERT_EQ(kick.mdstmeetusermsglist_size(), 1);
  EXPECT_EQ(kick.mdstmeetusermsglist(0).muserbasemsg().nuserid(), 77);
}

// The members come straight from the domain cache, with no conference description or enter notice
// involved. Of the three cached device types only SIP and H.323 get a control message; the PC
// member 77 gets none.
TEST_F(MoterraGroups, MuteAllStopsTheSipAndH323Members) {
  auto& cache = ConfUserDomainCache::Module();
  cache.SetConfUserDomain(79, EUETYPE_H323, "3");
  cache.SetConfUserDomain(77, EUETYPE_PC, "3");
  cache.SetConfUserDomain(78, EUETYPE_SIP, "3");
  // Idle: the GUI's notice alone.
  m_module.ConfMute();
  // The filter also names the envelope message, so a result with a single entry proves that
  // nothing was sent to the members.
  EXPECT_EQ(Events({msg::kOnConfMuted, msg::kSendQuarvMessage}), std::vector<std::string>{"20108"});
  Current(42);
  m_module.ConfMute();
  // One and not two, although the mute was called twice: Current drops the calls recorded before
  // it.
  EXPECT_EQ(m_core.Count(msg::kOnConfMuted), 1u);
  const std::vector<QuarvMessage> envelopes = m_core.Envelopes();
  ASSERT_EQ(envelopes.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(envelopes[i].etype(), EMESSAGETYPE_CTRLTRANS);
    // 79 was cached before 78, yet the message for 78 comes first. The members are visited by
    // ascending id, not in the order they were added.
    EXPECT_EQ(envelopes[i].mctrltransmsg().nuserid(), i == 0 ? 78 : 79);
    // The media id is the conference id written as text, so conference 42 gives "42".
    EXPECT_EQ(envelopes[i].mctrltransmsg().smediaid(), "42");
    EXPECT_FALSE(envelopes[i].mctrltransmsg().btrans());
  }
  // The mute notice for the other members is queued until the conference channel exists.
  EXPECT_EQ(m_module.PendingChannelMessages(42), 1u);
}

// A member list is asked of the database only while the stored conference has none. After the
// answer, the same question is served from memory.
TEST_F(MoterraGroups, MemberAndRecordingListsAreAnsweredFromTheStoredConferenceOnceKnown) {
  m_module.AddConfDescForTest(Desc(42));
  m_module.GetConfUserList(42);
  m_module.GetConfUserList(43);  // not stored: nothing
  // Two questions were asked but only one record went out, because conference 43 is not stored.
  // The GUI hears nothing until the answer comes.
  EXPECT_EQ(Records().size(), 1u);
  EXPECT_TRUE(Events({msg::kOnGroupUserListReport}).empty());
  m_core.Forget();

  MDBMediaMessage list;
  list.set_edbmessagetype(EDBMSGTYPE_GETGROUPMEMBER);
  list.mutable_mgroupmembermsg()->set_egetgroupmemberopertype(EGETGROUPMEMBEROPERTYPE_CONF);
  // This pointer reaches into the message, so changing the id through it later changes what the
  // next delivery carries.
  MGetConfGroupMemberMessage* members = list.mutable_mgroupmembermsg()->mutable_mgetconfgroupmembermsg();
  members->set_ngroupid(42);
  *members->add_mavailableuserbasemsglist() = User(78, "Di");
  *members->add_mavailableuserbasemsglist() = User(77, "Cy");
  // The answer is both stored and reported. The first of the two equal reports below comes from
  // this delivery and the second from the call after it, and both keep the answer's order, 78
  // before 77.
  Database(list);
  m_module.GetConfUserList(42);
  EXPECT_EQ(Events({msg::kOnGroupUserListReport}),
            (std::vector<std::string>{"21009 4 42 <xml><user id='78'/><user id='77'/></xml>",
                                      "21009 4 42 <xml><user id='78'/><user id='77'/></xml>"}));
  EXPECT_TRUE(Records().empty());
  m_core.Forget();
  // A list of a conference not stored is passed on all the same.
  members->set_ngroupid(43);
  // The same message goes in again, now naming conference 43.
  Database(list);
  EXPECT_EQ(Events({msg::kOnGroupUserListReport}).size(), 1u);

  // Recordings: nothing while there are none, then the stored list.
  m_core.Forget();
  m_module.GetConfVodList(42);
  EXPECT_TRUE(m_core.CallsOf({msg::kOnRecordVodListReport}).empty());
  MConfTransMessage vod;
  vod.set_econftype(CONFMSGTYPE_RTMP);
  vod.set_ngroupid(42);
  // A recording is announced as a streaming notice of the VOD kind with the operation "add"; the
  // list handed out below is built from such notices.
  vod.mutable_mrtmpnotifymsg()->set_ertmpnotifytype(ERTMPNOTIFYTYPE_VOD);
  vod.mutable_mrtmpnotifymsg()->mutable_mvodnotifymsg()->set_emgropertype(EMGROPERTYPE_ADD);
  vod.mutable_mrtmpnotifymsg()->mutable_mvodnotifymsg()->add_mvodmsglist()->set_svodid("v1");
  Channel(vod);
  m_module.GetConfVodList(42);
  // The notice and the question together give one report, so the arrival of a recording and the
  // request for the list do not both post it.
  ASSERT_EQ(m_core.CallsOf({msg::kOnRecordVodListReport}).size(), 1u);
  EXPECT_NE(m_core.CallsOf({msg::kOnRecordVodListReport})[0].items.at(1).find("id='v1'"), std::string::npos);
  // The notice is also passed to the strategies: the journal holds exactly one entry, from the
  // server recording controller.
  EXPECT_EQ(m_journal.Take(), std::vector<std::string>{"CServerRecordController OnRecvConfMediaMsg 11"});
}

// A plain TEST with its own module, because the account type has to be in the login answer before
// the module receives it. Each pass logs in a fresh module, so nothing carries over between the
// two account types.
TEST(MoterraGroupsAnonymous, TheMemberListCarriesNicknamesOnlyForAnAnonymousAccount) {
  for (const EACCOUNTTYPE account : {EACCOUNTTYPE_REGISTER, EACCOUNTTYPE_ANONYMOUS}) {
    // The core and the journal are declared before the module, so they are destroyed after it and
    // stay valid for as long as it may use them.
    moterra::test::StatusCore core;
    moterra::test::StrategyJournal journal;
    CMoterra module;
    module.SetStrategyFactory(moterra::test::RecordingFactory(journal));
    ASSERT_TRUE(module.Initialize(&core));
    QuarvMessage login = moterra::test::LoginAnswer();
    login.mutable_mloginmsg()->mutable_muserbasemsg()->set_eaccounttype(account);
    module.OnRecvMessageLogin(&login);
    MDBMediaMessage list;
    list.set_edbmessagetype(EDBMSGTYPE_GETGROUPMEMBER);
    list.mutable_mgroupmembermsg()->set_egetgroupmemberopertype(EGETGROUPMEMBEROPERTYPE_CONF);
    list.mutable_mgroupmembermsg()->mutable_mgetconfgroupmembermsg()->set_ngroupid(42);
    *list.mutable_mgroupmembermsg()->mutable_mgetconfgroupmembermsg()->add_mavailableuserbasemsglist() =
        User(77, "Cy");
    const std::string bytes = palvo::proto::SerializePartial(list);
    module.OnConfDBMediaMsg(AsBytes(bytes));
    const auto calls = core.CallsOf({msg::kOnGroupUserListReport});
    ASSERT_EQ(calls.size(), 1u);
    // The third item is the XML list. The same member gives a bare id for the registered account
    // and id plus nickname for the anonymous one.
    EXPECT_EQ(calls[0].items.at(2), account == EACCOUNTTYPE_ANONYMOUS
                                        ? "<xml><user id='77' nickname='Cy'/></xml>"
                                        : "<xml><user id='77'/></xml>");
    module.Uninitialize();
  }
}

// Builds the database's answer to a conference list request. With serverPart it also carries a
// relay part, which makes the module treat it as the list of another domain.
MDBMediaMessage ConfList(std::initializer_list<std::int64_t> ids, bool serverPart) {
  MDBMediaMessage message;
  message.set_edbmessagetype(EDBMSGTYPE_GROUPOPER);
  MGroupOperMessage* oper = message.mutable_mgroupopermsg();
  oper->set_egroupopertype(EGROUPOPERTYPE_GET);
  oper->set_egrouptype(EGROUPTYPE_CONFGROUP);
  oper->mutable_mgetgroupmsg()->set_egetgrouptype(EGETGROUPTYPE_LIST);
  // The delay depends on the position: ids 41, 42 and 43 get 0, 300 and 600. The first conference
  // of a list is therefore never one to be timed.
  std::int64_t delay = 0;
  for (std::int64_t id : ids) {
    MConfDescMessage* desc = oper->mutable_mgetgroupmsg()->mutable_mgetgrouplistmsg()->add_mconfdescmsglist();
    *desc = Desc(id);
    desc->set_ndelaytime(delay);
    delay += 300;
  }
  if (serverPart) {
    MServerToServerMessage* relay = message.mutable_mservertoservermsg();
    relay->set_nuserid(kOwn);
    relay->set_ssignalseq("1");
    relay->set_bresponse(true);
    // This domain id comes back as the text "6" in the server list report.
    relay->mutable_mservermsg()->set_ndomainid(6);
  }
  return message;
}

TEST_F(MoterraGroups, TheConferenceListIsStoredTimedAndShownOnce) {
  // An empty answer posts no report at all, not even an empty list.
  Database(ConfList({}, false));
  EXPECT_TRUE(m_core.Calls().empty());

  Database(ConfList({41, 42, 43}, false));
  const auto lists = m_core.CallsOf({msg::kOnGroupListReport, msg::kOnServerListReport});
  // Both report kinds are in the filter, so a size of one also shows that a plain list is not
  // reported as a server's list.
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0].msgId, msg::kOnGroupListReport);
  EXPECT_EQ(lists[0].items.at(0), "4");
  const std::string conf41 =
      "<conf createuserid='9' createusernickname='Bo' id='41' starttime='1767600000' subject='Plan'/>";
  // A search from the end limited to position 0 is a "starts with" test. It fixes conference 41 as
  // the first entry, in the order of the answer.
  EXPECT_EQ(lists[0].items.at(1).rfind("<xml>" + conf41, 0), 0u);
  EXPECT_NE(lists[0].items.at(1).find("id='43'"), std::string::npos);
  EXPECT_EQ(m_module.ConfDescCount(), 3u);
  // Delays 300 and 600 are timed; 0 is not.
  EXPECT_EQ(Events({msg::kTimerStart}).size(), 2u);
  m_core.Forget();

  Database(ConfList({44}, true));
  EXPECT_EQ(Events({msg::kOnGroupListReport}).size(), 0u);
  const auto server = m_core.CallsOf({msg::kOnServerListReport});
  ASSERT_EQ(server.size(), 1u);
  EXPECT_EQ(server[0].items.at(0), "6");
  EXPECT_EQ(server[0].items.at(2), "4");
}

// The sender is 77 and the creator 5, so a test can tell which of the two a shown text names.
MConfNotifyMessage Notice(ECONFNOTIFYTYPE type, std::int64_t id, std::int64_t delay) {
  MConfNotifyMessage notice;
  notice.set_econfnotifytype(type);
  *notice.mutable_msrcuserbasemsg() = User(77, "Cy");
  *notice.mutable_mconfdescmsg() = Desc(id, 5);
  notice.mutable_mconfdescmsg()->set_ndelaytime(delay);
  return notice;
}

// Follows one reminder through its three stages: the notice starts a timer, the tick is posted on
// to another thread, and the handler there shows the invitation.
TEST_F(MoterraGroups, AScheduledConferenceIsShownStoredAndRemindedOnce) {
  const std::string bytes = palvo::proto::SerializePartial(Notice(ECONFNOTIFYTYPE_NOTIFY, 42, 600));
  m_module.NotifyConf(AsBytes(bytes));
  const std::string conf42 =
      "<conf createuserid='5' createusernickname='Bo' id='42' starttime='1767600000' subject='Plan'/>";
  // The invitation message is in the filter and absent from the result, so nothing is shown as an
  // invitation before the timer fires. The timer carries the conference id 42 and the delay 600.
  EXPECT_EQ(
      Events({msg::kOnConfNotify, msg::kTimerStart, msg::kOnGroupUserInvite}),
      (std::vector<std::string>{"20105 " + conf42 + " <user id='5' nickname='Bo'/>", "181 11 42 600 0"}));
  // The reminder finds the conference by its id in the store, so the later steps need this entry.
  ASSERT_NE(m_module.ConfDescForTest(42), nullptr);
  m_core.Forget();

  // The timer's tick is handed to pool 0, where it becomes the creator's
  // invitation.
  m_module.NotifyOverTime("42", nullptr);
  EXPECT_EQ(Events({msg::kConfReminderDue}), std::vector<std::string>{"10123 42"});
  // The recording core only notes the posted message, so the test makes the pool's call itself.
  m_module.OnConfReminderDue(42);
  // The timer start is in the filter too: a reminder that has fired must not arm another one.
  EXPECT_EQ(Events({msg::kOnGroupUserInvite, msg::kTimerStart}),
            (std::vector<std::string>{"21011 4 " + conf42 + " <user id='5' nickname='Bo'/> "}));
  m_core.Forget();
  // A key that is no number, or a conference no longer stored: nothing.
  m_module.NotifyOverTime("soon", nullptr);
  // A key that cannot be read becomes 0 and is still posted. It is the handler that stops it,
  // since no conference 0 is stored.
  EXPECT_EQ(Events({msg::kConfReminderDue}), std::vector<std::string>{"10123 0"});
  m_module.OnConfReminderDue(0);
  m_module.OnConfReminderDue(43);
  EXPECT_TRUE(Events({msg::kOnGroupUserInvite}).empty());
}

// Two days are 2 * 24 * 3600 = 172800 seconds. Both ends are excluded: 1 and 172799 start a timer,
// 0 and 172800 do not.
TEST_F(MoterraGroups, OnlyDelaysWithinTwoDaysStartATimer) {
  const struct {
    std::int64_t delay;
    bool timed;
  } cases[] = {{0, false}, {1, true}, {172799, true}, {172800, false}, {-5, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.delay);
    m_core.Forget();
    // Each pass sends the same conference 42, so a conference that is already stored still gets
    // its timer when a new notice carries a valid delay.
    const std::string bytes = palvo::proto::SerializePartial(Notice(ECONFNOTIFYTYPE_NOTIFY, 42, c.delay));
    m_module.NotifyConf(AsBytes(bytes));
    EXPECT_EQ(m_core.Count(msg::kTimerStart), c.timed ? 1u : 0u);
  }
  // An invitation is shown and stored, never timed.
  m_core.Forget();
  const std::string invite = palvo::proto::SerializePartial(Notice(ECONFNOTIFYTYPE_INVITE, 45, 600));
  m_module.NotifyConf(AsBytes(invite));
  EXPECT_EQ(Events({msg::kOnGroupUserInvite, msg::kTimerStart, msg::kOnConfNotify}).size(), 1u);
  // An invitation names its sender, 77, whereas the scheduled notice and its reminder name the
  // creator, 5.
  EXPECT_NE(Events({msg::kOnGroupUserInvite})[0].find("<user id='77' nickname='Cy'/>"), std::string::npos);
  EXPECT_NE(m_module.ConfDescForTest(45), nullptr);
}

// The database thread only sorts the messages and posts them on; the store is changed when the
// posted message is handled.
TEST_F(MoterraGroups, TheDatabaseThreadHandsOnlyConferenceMessagesToPoolZero) {
  MDBMediaMessage notice;
  notice.set_edbmessagetype(EDBMSGTYPE_CONFDB);
  notice.mutable_mconfdbmsg()->set_econfdbtype(ECONFDBTYPE_CONFNOTIFY);
  *notice.mutable_mconfdbmsg()->mutable_mconfnotifymsg() = Notice(ECONFNOTIFYTYPE_INVITE, 46, 0);
  MDBMediaMessage crowds = ConfList({47}, false);
  // Same content as the conference list except for the group type, so the type alone decides that
  // it is dropped.
  crowds.mutable_mgroupopermsg()->set_egrouptype(EGROUPTYPE_CROWDGROUP);
  for (const MDBMediaMessage& message : {notice, ConfList({47}, false), crowds}) {
    const std::string bytes = palvo::proto::SerializePartial(message);
    m_module.OnRecvDBMediaMsg(AsBytes(bytes));
  }
  // Two of the three messages pass: the notice and the conference list.
  EXPECT_EQ(m_core.Count(msg::kConfDBMediaMsg), 2u);
  // The conference list was handed on but not applied, so the store is still empty at this point.
  EXPECT_EQ(m_module.ConfDescCount(), 0u);
  // On pool 0 a stored notice is an invitation like any other.
  Database(notice);
  EXPECT_EQ(Events({msg::kOnGroupUserInvite}).size(), 1u);
  EXPECT_NE(m_module.ConfDescForTest(46), nullptr);
}

}  // namespace
