// The application's bus handlers, with events injected into the real core:
// what later subscribers (the windows) see, and the model left behind.

#include "AppCoreTest.h"
#include "quarv/AppShareObject.h"
#include "quarv/ConfObject.h"
#include "quarv/FadexDevice.h"
#include "quarv/FadexMisc.h"
#include "quarv/FriendGroup.h"
#include "quarv/GroupMsgs.h"
#include "quarv/IAppShareReplay.h"
#include "quarv/ImMsgs.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PubGroup.h"
#include "quarv/QuarvSysfn.h"
#include "quarv/QuarvSystem.h"
#include "quarv/User.h"
#include "quarv/VideoMsgs.h"
#include "quarv/WBoardMsgs.h"

namespace quarv::appcoretest {
namespace {

namespace msg = hubrix::msg;

// These ids are repeated as literals inside the XML strings of the tests, so a change to one has
// to be made in both places.
constexpr int64_t kMe = 7000001;
constexpr int64_t kBob = 7000002;
constexpr int64_t kCarol = 7000003;

// Starts each test logged in as kMe with Bob and Carol registered and online. Tests push core
// events in with Inject, then look at the model through m_app and at what their own listeners
// received. Those listeners are added once the application is running, so they stand where a
// window would, behind its handlers.
class PalvoAppHandlers : public AppCoreTest {
 protected:
  void SetUp() override {
    AppCoreTest::SetUp();
    LogIn(kMe, 1800000000, 1, QStringLiteral("dbH"));
    // A fatal failure in SetUp keeps googletest from running the test body, so the tests can use
    // Me() without checking it again.
    ASSERT_NE(m_app->Me(), nullptr);
    m_bob = AddUser(kBob, "Bob");
    m_carol = AddUser(kCarol, "Carol");
    m_app->Bus().AddListener<TUIIMUserBaseInfoChangedMsg>(
        &m_listener,
        [this](TUIIMUserBaseInfoChangedMsg& msg) { m_notes.emplace_back(msg.UserID, msg.InfoTypes); });
  }

  TUser* AddUser(int64_t id, const char* nickname) {
    TUser* user = m_app->AllUsers().GetOrCreateFromXml(
        QStringLiteral("<user id='%1' nickname='%2' email='%2@example.org'/>")
            .arg(id)
            .arg(QLatin1String(nickname)));
    user->IMUserInfo().SetStatus(usOnline);
    return user;
  }

  // Injects an event and waits until everything injected before it has been
  // delivered (a later event of another class follows it through the bus).
  void Inject(int eventId, const std::string& params) {
    // The qualified name reaches the free function that this member hides. Waiting for the closing
    // event matters most to tests that expect nothing: without it an empty list could simply mean
    // that the event had not arrived yet.
    guicore::Inject(eventId, params);
    InjectAndWait<TImOfflineDataReportEndMsg>(msg::kOnImOfflineEnd, ParamXml().ToString());
  }

  // Counts the messages of T that reach a subscriber after the application.
  template <class T>
  int* CountLater() {
    // The counter is owned jointly by m_counts and the listener's lambda, so the raw pointer
    // handed to the test stays valid for the whole test.
    auto count = std::make_shared<int>(0);
    m_counts.push_back(count);
    m_app->Bus().AddListener<T>(&m_listener, [count](T&) { ++*count; });
    return count.get();
  }

  QObject m_listener;
  TUser* m_bob = nullptr;
  TUser* m_carol = nullptr;
  // User id and changed kinds of each notification, in order of arrival. SetUp's own listener
  // fills it, so a test clears it before the step it wants to observe.
  std::vector<std::pair<int64_t, TUserBaseInfoTypeSet>> m_notes;
  std::vector<std::shared_ptr<int>> m_counts;
};

// The rows share one model, so their order matters: "a new device kind only" repeats status 2 and
// "lunch" from the row before it, which leaves the device kind as the sole difference.
TEST_F(PalvoAppHandlers, UserReportsNotifyWhatChanged) {
  int* baseInfoLater = CountLater<TImUserBaseInfoReportMsg>();
  int* statusLater = CountLater<TImUserStatusReportMsg>();
  const struct {
    const char* what;
    int eventId;
    std::string params;
    int64_t notifiedUser;  // 0: no notification
    // An empty set beside a user id still expects one notification, with no kind marked as
    // changed; that is the unchanged-status row. When notifiedUser is 0 this field is not looked
    // at.
    TUserBaseInfoTypeSet expected;
  } cases[] = {
      {"another user's new e-mail alone",
       msg::kOnImUserBaseInfoReport,
       ParamXml().AddLongLong(kBob).AddString("<user id='7000002' email='new@example.org'/>").ToString(),
       0,
       {}},
      {"my new e-mail alone",
       msg::kOnImUserBaseInfoReport,
       ParamXml().AddLongLong(kMe).AddString("<user id='7000001' email='me@example.org'/>").ToString(),
       kMe,
       {ubiAvatar}},
      {"another user's signature and job",
       msg::kOnImUserBaseInfoReport,
       ParamXml().AddLongLong(kBob).AddString("<user id='7000002' sign='busy' job='ops'/>").ToString(),
       kBob,
       {ubiSign, ubiJob}},
      {"a document naming another user",
       msg::kOnImUserBaseInfoReport,
       ParamXml().AddLongLong(kBob).AddString("<user id='7000003' sign='forged'/>").ToString(),
       0,
       {}},
      {"an unchanged status",
       msg::kOnImUserStatusReport,
       ParamXml().AddLongLong(kBob).AddInt(1).AddInt(1).AddString("").ToString(),
       kBob,
       {}},
      {"a new status and text",
       msg::kOnImUserStatusReport,
       ParamXml().AddLongLong(kBob).AddInt(1).AddInt(2).AddString("lunch").ToString(),
       kBob,
       {ubiStatus, ubiStatusDesc}},
      {"a new device kind only",
       msg::kOnImUserStatusReport,
       ParamXml().AddLongLong(kBob).AddInt(2).AddInt(2).AddString("lunch").ToString(),
       kBob,
       {ubiStatus}},
      {"a status of an unknown user",
       msg::kOnImUserStatusReport,
       ParamXml().AddLongLong(9999).AddInt(1).AddInt(1).AddString("").ToString(),
       0,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_notes.clear();
    Inject(c.eventId, c.params);
    if (c.notifiedUser == 0) {
      EXPECT_TRUE(m_notes.empty());
    } else {
      // Exactly one notification per event, even when two kinds change together. The ASSERT also
      // protects the reads of element 0 below.
      ASSERT_EQ(m_notes.size(), 1u);
      EXPECT_EQ(m_notes[0].first, c.notifiedUser);
      EXPECT_EQ(m_notes[0].second, c.expected);
    }
  }
  // Over all rows the raw reports stopped at the application; later subscribers learn of changes
  // through TUIIMUserBaseInfoChangedMsg instead.
  EXPECT_EQ(*baseInfoLater, 0);
  EXPECT_EQ(*statusLater, 0);
  // What the rows leave behind: Bob has the signature, status and device kind last reported for
  // him, and Carol has no signature, because the document carrying her id arrived in a report
  // about Bob and was dropped.
  EXPECT_EQ(m_bob->Sign(), QStringLiteral("busy"));
  EXPECT_EQ(m_carol->Sign(), QString());
  EXPECT_EQ(m_bob->IMStatus(), usAway);
  EXPECT_EQ(m_bob->UEType(), 2);

  // An unknown user is registered without a notification.
  m_notes.clear();
  Inject(msg::kOnImUserBaseInfoReport,
         ParamXml().AddLongLong(7000009).AddString("<user id='7000009' nickname='Dan'/>").ToString());
  ASSERT_NE(m_app->AllUsers().FindUser(7000009), nullptr);
  EXPECT_EQ(m_app->AllUsers().FindUser(7000009)->BaseInfo().Nickname, QStringLiteral("Dan"));
  EXPECT_TRUE(m_notes.empty());
}

TEST_F(PalvoAppHandlers, GroupListReportIsParsedOnceAndRefillsMyLists) {
  // A crowd reported before the full report begins gives the Begin event something to empty.
  Inject(msg::kOnGroupListReport,
         ParamXml().AddInt(3).AddString("<crowdlist><crowd id='601' name='Old'/></crowdlist>").ToString());
  ASSERT_EQ(m_app->MyCrowds().GetCount(), 1);

  // Filled in by the Begin listener. The -1 tells a listener that did not run from one that found
  // empty lists.
  struct {
    bool seen = false;
    int myLists = -1;
    bool reporting = false;
  } atBegin;
  m_app->Bus().AddListener<TGroupListReportBeginMsg>(&m_listener, [&](TGroupListReportBeginMsg&) {
    atBegin.seen = true;
    atBegin.reporting = m_app->GroupListReporting();
    // Counts cannot be negative, so a sum of 0 shows that every one of these lists is empty by the
    // time a window hears of the beginning.
    atBegin.myLists = m_app->MyFriendGroups().GetCount() + m_app->MyPubGroups().GetCount() +
                      m_app->MyCrowds().GetCount() + m_app->MyDiscussions().GetCount() +
                      m_app->MyOrgServers().GetCount() + m_app->MyConfs().GetCount() +
                      m_app->OtherUsers().GetCount();
  });
  // Two listeners store the list pointer they were given. The pointers are compared but not
  // followed, so it does not matter how long the lists live.
  std::vector<const TQuarvObjectList*> seenLists;
  QObject second;
  for (QObject* owner : {&m_listener, &second})
    m_app->Bus().AddListener<TGroupListReportMsg>(
        owner, [&](TGroupListReportMsg& msg) { seenLists.push_back(msg.AttachObject()); });

  Inject(msg::kOnGroupReportAllBegin, ParamXml().ToString());
  EXPECT_TRUE(atBegin.seen);
  EXPECT_TRUE(atBegin.reporting);
  EXPECT_EQ(atBegin.myLists, 0);
  EXPECT_TRUE(m_app->GroupListReporting());
  Inject(msg::kOnGroupListReport,
         ParamXml()
             .AddInt(2)
             .AddString("<friendlist><friendgroup id='11' name='Default'/><friendgroup id='12' "
                        "name='Work'/></friendlist>")
             .ToString());
  // One report reaches two listeners, hence two entries; equal non-null pointers show that both
  // got the same parsed list instead of parsing the text again.
  ASSERT_EQ(seenLists.size(), 2u);
  ASSERT_NE(seenLists[0], nullptr);
  EXPECT_EQ(seenLists[0], seenLists[1]);
  Inject(msg::kOnGroupListReport, ParamXml()
                                      .AddInt(1)
                                      .AddString("<pubgrouplist><pubgroup id='100' name='Org'><pubgroup "
                                                 "id='110' name='Eng'/></pubgroup></pubgrouplist>")
                                      .ToString());
  // Type 1 matches the type of the pubgroup report above, and 110 is the group nested inside 100,
  // so the members must find their way to a subgroup.
  Inject(msg::kOnGroupUserListReport,
         ParamXml()
             .AddInt(1)
             .AddLongLong(110)
             .AddString("<userlist><user id='7000002'/><user id='7000003'/></userlist>")
             .ToString());
  // Network input that does not fit is left out; the delivery goes on.
  const int before = static_cast<int>(seenLists.size());
  // The two misfits are a type of 7 and text that is not XML.
  Inject(msg::kOnGroupListReport,
         ParamXml().AddInt(7).AddString("<crowdlist><crowd id='9'/></crowdlist>").ToString());
  Inject(msg::kOnGroupListReport, ParamXml().AddInt(3).AddString("<<not xml").ToString());
  // Two reports seen by two listeners make 4 more entries: bad content does not stop the message
  // from being passed on.
  EXPECT_EQ(static_cast<int>(seenLists.size()), before + 4);
  Inject(msg::kOnGroupReportAllEnd, ParamXml().ToString());
  EXPECT_FALSE(m_app->GroupListReporting());

  ASSERT_EQ(m_app->MyFriendGroups().GetCount(), 2);
  // Sent as "Default", the first group takes its name from ImStr(). The next test sends the same
  // group as "A" and gets this name too, so the sent text is not what decides it.
  EXPECT_EQ(m_app->MyFriendGroups().GetItem(0)->Name, ImStr().DefFriendGroupName);
  EXPECT_EQ(m_app->MyFriendGroups().GetItem(1)->Name, QStringLiteral("Work"));
  ASSERT_EQ(m_app->MyPubGroups().GetCount(), 1);
  // Group 110 is not an item of MyPubGroups itself; FindGroupByID finds it below the top group
  // 100.
  TPubGroup* eng = m_app->MyPubGroups().GetItem(0)->FindGroupByID(110);
  ASSERT_NE(eng, nullptr);
  EXPECT_EQ(eng->RefUserList().GetCount(), 2);
  EXPECT_TRUE(m_app->UserExists(m_bob));
  // Begin removed crowd 601 and the misfit report with crowd 9 added nothing, so my list stays
  // empty.
  EXPECT_EQ(m_app->MyCrowds().GetCount(), 0);
  EXPECT_NE(m_app->AllCrowds().FindCrowd(601), nullptr);  // the registry keeps it
}

// A report after an earlier one (the login after a lost connection): the
// windows never hear of its beginning and never see my lists empty; each
// kind is replaced by its own report, members by their user lists, and
// what the new report leaves out is gone at its end, never listed twice.
TEST_F(PalvoAppHandlers, AReportAfterAnEarlierOneReplacesMyListsKindByKind) {
  // Builds a friend group report (type 2) with two groups, so that the second report can swap one
  // id and keep the other.
  const auto friends = [](int64_t a, int64_t b) {
    return ParamXml()
        .AddInt(2)
        .AddString(QStringLiteral("<friendlist><friendgroup id='%1' name='A'/><friendgroup id='%2' "
                                  "name='B'/></friendlist>")
                       .arg(a)
                       .arg(b)
                       .toStdString())
        .ToString();
  };
  // Builds a member list for one group. The type has to match the kind of the group: 2 for friend
  // groups, 3 for crowds.
  const auto users = [](int type, int64_t id, const char* xml) {
    return ParamXml().AddInt(type).AddLongLong(id).AddString(xml).ToString();
  };
  // The first report sets the scene: Bob in group 11, Carol in group 12, and Bob in crowd 601.
  Inject(msg::kOnGroupReportAllBegin, ParamXml().ToString());
  Inject(msg::kOnGroupListReport, friends(11, 12));
  Inject(msg::kOnGroupUserListReport, users(2, 11, "<userlist><user id='7000002'/></userlist>"));
  Inject(msg::kOnGroupUserListReport, users(2, 12, "<userlist><user id='7000003'/></userlist>"));
  Inject(msg::kOnGroupListReport,
         ParamXml().AddInt(3).AddString("<crowdlist><crowd id='601' name='Chess'/></crowdlist>").ToString());
  Inject(msg::kOnGroupUserListReport, users(3, 601, "<userlist><user id='7000002'/></userlist>"));
  Inject(msg::kOnGroupReportAllEnd, ParamXml().ToString());
  ASSERT_EQ(m_app->MyFriendGroups().GetCount(), 2);
  ASSERT_EQ(m_app->MyCrowds().GetCount(), 1);
  // Kept to check that group 11 is still the same object after the second report, not a new one
  // with the same id.
  TFriendGroup* first = m_app->MyFriendGroups().GetItem(0);

  // What a window sees at each report of the second one.
  int* begins = CountLater<TGroupListReportBeginMsg>();
  // Added after the first report has finished, so it holds what a window would see during the
  // second one: the number of friend groups at each list or member report.
  std::vector<int> groupsSeen;
  m_app->Bus().AddListener<TGroupListReportMsg>(
      &m_listener, [&](TGroupListReportMsg&) { groupsSeen.push_back(m_app->MyFriendGroups().GetCount()); });
  m_app->Bus().AddListener<TGroupUserListReportMsg>(&m_listener, [&](TGroupUserListReportMsg&) {
    groupsSeen.push_back(m_app->MyFriendGroups().GetCount());
  });

  Inject(msg::kOnGroupReportAllBegin, ParamXml().ToString());
  // The counter started after the first report, so 0 means that the second Begin was withheld,
  // although the application itself did act on it, as GroupListReporting shows.
  EXPECT_EQ(*begins, 0);
  EXPECT_TRUE(m_app->GroupListReporting());
  EXPECT_EQ(m_app->MyFriendGroups().GetCount(), 2);
  EXPECT_EQ(m_app->MyCrowds().GetCount(), 1);
  EXPECT_EQ(first->RefUserList().GetCount(), 1);
  // Group 12 is gone, 13 is new; 11 keeps its members until its list comes.
  Inject(msg::kOnGroupListReport, friends(11, 13));
  // Still 2, not 3: group 13 takes the place of 12 in the same step.
  ASSERT_EQ(m_app->MyFriendGroups().GetCount(), 2);
  EXPECT_EQ(m_app->MyFriendGroups().GetItem(0), first);
  EXPECT_EQ(first->Name, ImStr().DefFriendGroupName);
  EXPECT_EQ(m_app->MyFriendGroups().GetItem(1)->ID, 13);
  EXPECT_EQ(first->RefUserList().GetCount(), 1);
  Inject(msg::kOnGroupUserListReport,
         users(2, 11, "<userlist><user id='7000002'/><user id='7000003'/></userlist>"));
  // Bob was already a member and is listed again; the count is 2, not 3, because the new list
  // replaces the old one.
  EXPECT_EQ(first->RefUserList().GetCount(), 2);
  // No crowd report this time: the crowd goes at the end.
  EXPECT_EQ(m_app->MyCrowds().GetCount(), 1);
  Inject(msg::kOnGroupReportAllEnd, ParamXml().ToString());
  EXPECT_FALSE(m_app->GroupListReporting());
  // One entry from the friend group report and one from the member report; neither saw an empty or
  // half-filled list.
  EXPECT_EQ(groupsSeen, (std::vector<int>{2, 2}));
  ASSERT_EQ(m_app->MyFriendGroups().GetCount(), 2);
  EXPECT_EQ(first->RefUserList().GetCount(), 2);
  EXPECT_EQ(m_app->MyCrowds().GetCount(), 0);
  // The registries still know the crowd and group 12, but without members, so no stale membership
  // hangs on to them. Carol was in group 12 and goes on existing through group 11.
  EXPECT_EQ(m_app->AllCrowds().FindCrowd(601)->RefUserList().GetCount(), 0);
  EXPECT_EQ(m_app->AllFriendGroups().FindFriendGroup(12)->RefUserList().GetCount(), 0);
  EXPECT_TRUE(m_app->UserExists(m_carol));

  // A third report's beginning is again kept from the windows.
  Inject(msg::kOnGroupReportAllBegin, ParamXml().ToString());
  EXPECT_EQ(*begins, 0);
  Inject(msg::kOnGroupReportAllEnd, ParamXml().ToString());
  // A report with nothing between its Begin and End clears the friend groups at the End, since no
  // kind was reported anew.
  EXPECT_EQ(m_app->MyFriendGroups().GetCount(), 0);
}

TEST_F(PalvoAppHandlers, ControlPermissionMovesWithItsTexts) {
  // All three are made members because a grant to one also changes the state of the others.
  m_app->Conf().Members().Add(m_app->Me());
  m_app->Conf().Members().Add(m_bob);
  m_app->Conf().Members().Add(m_carol);
  std::vector<QString> texts;
  m_app->Bus().AddListener<TUIConfSysInfoLogMsg>(
      &m_listener, [&](TUIConfSysInfoLogMsg& msg) { texts.push_back(msg.LogText); });
  const auto grant = [&](int64_t user, int state) {
    Inject(msg::kOnConfPermissionGranted, ParamXml().AddLongLong(user).AddInt(1).AddInt(state).ToString());
  };
  // The rows run in sequence from the state the previous row left. By the row names, state 1 is no
  // control, 2 applied for and 3 granted. An empty text means that nothing may be logged.
  const struct {
    const char* what;
    int64_t user;
    int state;
    QString text;
    // Expected states of all three users after the step, so a side effect on someone the event
    // does not name shows up. In "carol granted" the event carries only Carol's id, yet Bob drops
    // from 3 to 1.
    int bob, carol, me;
  } steps[] = {
      {"bob applies, then withdraws", kBob, 2, QString(), 2, 1, 1},
      {"withdrawn", kBob, 1,
       WideFormat(ConfStr().XXXControlPermissionApplyCanceledFmt, QStringLiteral("Bob")), 1, 1, 1},
      {"bob granted", kBob, 3, WideFormat(ConfStr().XXXControlPermissionGrantedFmt, QStringLiteral("Bob")), 3,
       1, 1},
      {"carol granted: bob loses it", kCarol, 3,
       WideFormat(ConfStr().XXXControlPermissionGrantedFmt, QStringLiteral("Carol")), 1, 3, 1},
      {"I am granted", kMe, 3, ConfStr().YouControlPermissionGranted, 1, 1, 3},
      {"I release it", kMe, 1, ConfStr().YouControlPermissionReleased, 1, 1, 1},
  };
  // The text depends on the state before as well as the new one: Bob going from 2 to 1 logs a
  // canceled application, while my going from 3 to 1 logs a release.
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    texts.clear();
    grant(s.user, s.state);
    if (s.text.isEmpty())
      EXPECT_TRUE(texts.empty());
    else
      EXPECT_EQ(texts, std::vector<QString>{s.text});
    EXPECT_EQ(m_bob->ConfUserInfo().ControlState, s.bob);
    EXPECT_EQ(m_carol->ConfUserInfo().ControlState, s.carol);
    EXPECT_EQ(m_app->Me()->ConfUserInfo().ControlState, s.me);
  }
}

TEST_F(PalvoAppHandlers, DeletingAllServersSendsEachServersNotices) {
  for (int server : {21, 22}) {
    // Ids are derived from the server so that they can be told apart in the notices: server 21 has
    // group 2100 and conference 21000, server 22 has 2200 and 22000.
    const QByteArray groups = QStringLiteral("<pubgrouplist><pubgroup id='%1' name='G'/></pubgrouplist>")
                                  .arg(server * 100)
                                  .toUtf8();
    Inject(msg::kOnServerListReport,
           ParamXml()
               .AddInt(server)
               .AddString(QStringLiteral("<server id='%1' name='S%1'/>").arg(server).toStdString())
               .AddInt(1)
               .AddString(groups.toStdString())
               .ToString());
    Inject(msg::kOnServerListReport,
           ParamXml()
               .AddInt(server)
               .AddString(QStringLiteral("<server id='%1' name='S%1'/>").arg(server).toStdString())
               .AddInt(4)
               .AddString(QStringLiteral("<conflist><conf id='%1' subject='c'/></conflist>")
                              .arg(server * 1000)
                              .toStdString())
               .ToString());
  }
  Inject(msg::kOnGroupUserListReport,
         ParamXml()
             .AddInt(1)
             .AddLongLong(2100)
             .AddString("<userlist><user id='7000002'/><user id='7000001'/></userlist>")
             .ToString());
  Inject(msg::kOnGroupUserListReport, ParamXml()
                                          .AddInt(1)
                                          .AddLongLong(2200)
                                          .AddString("<userlist><user id='7000003'/></userlist>")
                                          .ToString());
  ASSERT_EQ(m_app->MyOrgServers().GetCount(), 2);
  EXPECT_TRUE(m_bob->InOtherServer);

  // Three listeners write to one list, which keeps the order across the different message classes.
  QStringList sent;
  m_app->Bus().AddListener<TImUserDestroyedMsg>(
      &m_listener, [&](TImUserDestroyedMsg& m) { sent << QStringLiteral("user %1").arg(m.UserID); });
  m_app->Bus().AddListener<TGroupMeBeKickedMsg>(&m_listener, [&](TGroupMeBeKickedMsg& m) {
    sent << QStringLiteral("kicked %1/%2/%3").arg(m.GroupType).arg(m.GroupID).arg(m.AdminUserID);
  });
  m_app->Bus().AddListener<TServerDeletedMsg>(
      &m_listener, [&](TServerDeletedMsg& m) { sent << QStringLiteral("server %1").arg(m.ServerID); });
  Inject(msg::kOnServerAllDeleted, ParamXml().ToString());
  // Servers go in reverse, 22 before 21. For each one its user comes first, then the notice for
  // its conference (type 4, id server * 1000, admin 0), then the server itself. The pubgroups 2200
  // and 2100 produce no kicked notice.
  EXPECT_EQ(sent,
            QStringLiteral("user 7000003,kicked 4/22000/0,server 22,user 7000002,kicked 4/21000/0,server 21")
                .split(QLatin1Char(',')));
  EXPECT_EQ(m_app->MyOrgServers().GetCount(), 0);
  EXPECT_NE(m_app->AllOrgServers().FindOrgServer(21), nullptr);
}

TEST_F(PalvoAppHandlers, PagesOfACanceledPrintReachNoLaterSubscriber) {
  int* pagesLater = CountLater<TWBoardPageAddedMsg>();
  // Marks wb-1 as a canceled print directly in the application's list, without running a print.
  m_app->GetCanceledPrintWBoards() << QStringLiteral("wb-1");
  Inject(msg::kOnWBoardPageAdded, ParamXml().AddString("wb-1").AddInt(1).ToString());
  EXPECT_EQ(*pagesLater, 0);
  Inject(msg::kOnWBoardPageAdded, ParamXml().AddString("wb-2").AddInt(1).ToString());
  EXPECT_EQ(*pagesLater, 1);
  Inject(msg::kOnWBoardDestroyed, ParamXml().AddInt(4).AddLongLong(1).AddString("wb-1").ToString());
  // Destroying the whiteboard removes its mark, so the next page under the same id is delivered
  // again and the count goes from 1 to 2.
  EXPECT_FALSE(m_app->HasCanceledPrint(QStringLiteral("wb-1")));
  Inject(msg::kOnWBoardPageAdded, ParamXml().AddString("wb-1").AddInt(2).ToString());
  EXPECT_EQ(*pagesLater, 2);
}

TEST_F(PalvoAppHandlers, VideoDevicesKeepTheirObjects) {
  const auto report = [&](int64_t user, const char* xml) {
    Inject(msg::kOnVideoUserDevices, ParamXml().AddLongLong(user).AddString(xml).ToString());
  };
  report(kBob,
         "<videolist defaultid='a'><video id='a' inuse='1'/><video id='b' inuse='0'/>"
         "<video id='c' inuse='1'/></videolist>");
  TFadexVideoDeviceList& bobs = m_bob->VideoDeviceIn().DeviceList();
  // Device b is reported with inuse 0 and left out for another user, which puts c at index 1.
  ASSERT_EQ(bobs.GetCount(), 2);
  EXPECT_EQ(bobs.GetItem(0)->id, QStringLiteral("a"));
  EXPECT_EQ(bobs.GetItem(1)->id, QStringLiteral("c"));
  // Remembered to show that c survives the next report as the same object: it moves from index 1
  // to 0 and has its fps updated in place, while a goes and d is added.
  const TFadexVideoDevice* kept = bobs.GetItem(1);
  report(kBob,
         "<videolist defaultid='c'><video id='c' inuse='1' fps='25'/><video id='d' inuse='1'/></videolist>");
  ASSERT_EQ(bobs.GetCount(), 2);
  EXPECT_EQ(bobs.GetItem(0), kept);
  EXPECT_EQ(bobs.GetItem(0)->fps, 25);
  EXPECT_EQ(bobs.GetItem(1)->id, QStringLiteral("d"));
  EXPECT_EQ(m_bob->VideoDeviceIn().defaultid, QStringLiteral("c"));

  // My own devices are all kept, in use or not.
  Inject(msg::kOnVideoEnumDevices,
         ParamXml()
             .AddString(
                 "<videolist defaultid='x'><video id='x' inuse='0'/><video id='y' inuse='1'/></videolist>")
             .AddInt(0)
             .ToString());
  EXPECT_EQ(m_app->Me()->VideoDeviceIn().DeviceList().GetCount(), 2);
  // A report about an unknown user changes nothing.
  report(9999, "<videolist><video id='z'/></videolist>");
  // Unlike a base info report, a device report does not register a user it does not know.
  EXPECT_EQ(m_app->AllUsers().FindUser(9999), nullptr);
}

// Remote input is replayed only for the device this user shares, while
// control is granted.
TEST_F(PalvoAppHandlers, RemoteInputNeedsTheSharedDeviceAndAGrant) {
  // Stands in for the real replay and notes the Msg value of each call, which is enough to tell
  // which event was replayed.
  class TRecordingReplay : public IAppShareReplay {
   public:
    void PlayControlData(const TFadexAppShareControlData& data) override { played.push_back(data.Msg); }
    std::vector<int> played;
  };
  auto replay = std::make_shared<TRecordingReplay>();
  // The test keeps its own shared pointer, so it can read the record while the application uses
  // the same object as a service.
  m_services->Provide<IAppShareReplay>(replay);
  TAppShareObject& share = m_app->AppShare();
  share.SetDeviceID(QStringLiteral("dev-1"));
  share.SetSharing(true);
  const struct {
    const char* what;
    bool granted;
    const char* device;
    bool replayed;
  } cases[] = {
      {"granted, the shared device", true, "dev-1", true},
      {"granted, another device", true, "dev-2", false},
      {"not granted", false, "dev-1", false},
      {"granted again", true, "dev-1", true},
  };
  // Raised before each row, so the rows send 513 to 516. A replay that belonged to another row
  // would show up as the wrong number.
  int msgValue = 512;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The grant is set directly on the shared object, with no permission event, so a row varies
    // just the grant and the device named in the event.
    share.SetControlGranted(c.granted);
    replay->played.clear();
    ++msgValue;
    Inject(msg::kOnAppShareRecvControlData,
           ParamXml()
               .AddString(c.device)
               .AddString(QStringLiteral("<TFadexAppShareControlData Msg='%1' WParam='1' LParam='65537'/>")
                              .arg(msgValue)
                              .toStdString())
               .ToString());
    EXPECT_EQ(replay->played, c.replayed ? std::vector<int>{msgValue} : std::vector<int>{});
  }
  // Released: the end of the share clears the grant.
  share.SetSharing(false);
  // The last row left control granted and the device id unchanged, so it is the end of sharing
  // that keeps event 513 from being replayed.
  replay->played.clear();
  Inject(msg::kOnAppShareRecvControlData,
         ParamXml().AddString("dev-1").AddString("<TFadexAppShareControlData Msg='513'/>").ToString());
  EXPECT_TRUE(replay->played.empty());
}

}  // namespace
}  // namespace quarv::appcoretest
