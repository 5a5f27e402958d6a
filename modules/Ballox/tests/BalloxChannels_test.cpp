// The vote module in a real core against the stand-in's vote role: the test
// opens, fills and closes vote channels with 193, 195 and 194 as the
// conference module's vote strategy does, and other members speak through
// sockets of their own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChannelTestBus.h"
#include "ProtoUtil.h"
#include "StandinClient.h"
#include "StandinSocket.h"
#include "hubrix/MessageIds.h"
#include "mediamessage.pb.h"
#include "util/ParamXml.h"

namespace {

namespace msg = hubrix::msg;
using standin::json::ToHex;

constexpr std::int64_t kAlice = 5000000101;
constexpr std::int64_t kBob = 5000000102;
constexpr std::int64_t kCarol = 5000000103;
constexpr std::int64_t kDave = 5000000104;

// The vote events to the GUI, the heartbeat calls, and the time-outs.
constexpr char kTaps[] =
    "OnVoteCreated=ssiib;OnVoteContentChanged=ssb;OnVoteStatusChanged=si;OnVoteTotalUserCountChanged=si;"
    "OnVoteRecvAnswer=sls;HeartBeatStart=iiip;HeartBeatStop=s;HeartBeatRecv=s;HeartBeatOverTime=s";

MVoteTransMessage Operation(EVOTEOPERTYPE type, const std::string& voteId) {
  MVoteTransMessage message;
  message.set_evoteopertype(type);
  message.set_smediaid(voteId);
  return message;
}

MVoteTransMessage Answer(const std::string& voteId, std::int64_t user, const std::string& text) {
  MVoteTransMessage message = Operation(EVOTEOPERTYPE_VOTE, voteId);
  MVoteAnswerMessage* answer = message.add_mvoteanswermsglist();
  answer->set_nuserid(user);
  answer->set_sanswer(text);
  return message;
}

MVoteTransMessage Apply(std::int64_t user, const std::string& voteId) {
  MVoteTransMessage message;
  MRouterTableMessage* table = message.mutable_mroutertablemsg();
  table->set_eroutertype(EROUTERTYPE_APPLY);
  table->set_nuserid(user);
  table->add_smediaidlist(voteId);
  table->set_bserver(false);
  return message;
}

// Another member: logged in, with a vote connection of its own.
class Member {
 public:
  Member(standin::StandinProcess& server, const std::string& account, std::int64_t id)
      : m_signalling(server.Port("signalling")), m_vote(server.Port("vote")), m_id(id) {
    standin::Login(m_signalling, account, account + "-pw");
  }
  void Send(const MVoteTransMessage& message) { m_vote.Send(message.SerializePartialAsString()); }
  void Join(const std::string& voteId) { Send(Apply(m_id, voteId)); }

 private:
  standin::FramedSocket m_signalling;
  standin::FramedSocket m_vote;
  std::int64_t m_id;
};

class VoteChannels : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Ready());
    client = std::make_unique<testbus::ChannelTestBus>(server, "Ballox", kTaps,
                                                       std::map<int, int>{{17, server.Port("vote")}});
    ASSERT_TRUE(client->Started());
    ASSERT_TRUE(client->LogIn("alice", "alice-pw", kAlice));
  }

  // 193 as the vote strategy sends it: the vote server of the configuration.
  void Open(const std::string& voteId) {
    ParamXml list;
    list.AddString(voteId).AddString("127.0.0.1").AddInt(server.Port("vote"));
    client->Post(msg::kCreateVoteChannel, list);
  }
  void Close(const std::string& voteId) {
    ParamXml list;
    list.AddString(voteId);
    client->Post(msg::kCloseVoteChannel, list);
  }
  void Init(const std::string& voteId, const std::string& subject) {
    const std::string question = "<questions><q id='1'>" + subject + "?</q></questions>";
    ParamXml list;
    list.AddString(voteId)
        .AddInt(VOTESTATUS_INPROGRESS)
        .AddString(subject)
        .AddInt(3)
        .AddBytes(question.data(), static_cast<int>(question.size()));
    client->Post(msg::kInitVote, list);
  }
  bool WaitOpen(const std::vector<std::vector<std::string>>& expected) {
    return server.WaitOpenMediaIds("vote", expected);
  }
  // What a connection of the vote role received, heartbeats left out.
  std::vector<MVoteTransMessage> Received(int connection) {
    std::vector<MVoteTransMessage> out;
    for (const standin::ReceivedFrame& frame : server.Received(connection)) {
      MVoteTransMessage message;
      EXPECT_TRUE(message.ParsePartialFromString(frame.data));
      if (!message.has_bheartbeat()) out.push_back(message);
    }
    return out;
  }
  bool Inject(const std::string& voteId, const MVoteTransMessage& message) {
    return server
               .Command({{"cmd", "inject"},
                         {"role", "vote"},
                         {"media_id", voteId},
                         {"hex", ToHex(message.SerializePartialAsString())}})["sent"]
               .Int() == 1;
  }
  std::vector<testrec::Line> Of(int id) { return client->Tap().Of(id); }

  standin::StandinProcess server{{"signalling", "vote"}};
  std::unique_ptr<testbus::ChannelTestBus> client;
};

// A member who comes after three answers gets the vote with all three:
// the vote first, then each answer in the order given, with its user.
TEST_F(VoteChannels, AnInitWithThreeAnswersGivesTheVoteThenEachAnswerInOrder) {
  Member bob(server, "bob", kBob);
  Member carol(server, "carol", kCarol);
  Member dave(server, "dave", kDave);
  // Each frame waits until the role took the one before: the members'
  // connections are served apart.
  auto taken = [&](std::size_t total) {
    return server.WaitConnections("vote", [&](const auto& list) {
      std::size_t frames = 0;
      for (const auto& c : list) frames += c.frames;
      return frames == total;
    });
  };
  for (Member* m : {&bob, &carol, &dave}) m->Join("v1");
  ASSERT_TRUE(taken(3));
  MVoteTransMessage init = Operation(EVOTEOPERTYPE_INIT, "v1");
  init.set_evotestatus(VOTESTATUS_INPROGRESS);
  init.set_svotesubject("Lunch");
  init.set_ntotalusercount(4);
  init.set_squestionxml("<questions><q id='1'>Where?</q></questions>");
  bob.Send(init);
  ASSERT_TRUE(taken(4));
  bob.Send(Answer("v1", kBob, "<a>noodles</a>"));
  ASSERT_TRUE(taken(5));
  carol.Send(Answer("v1", kCarol, "<a>pizza</a>"));
  ASSERT_TRUE(taken(6));
  dave.Send(Answer("v1", kDave, "<a>noodles</a>"));
  ASSERT_TRUE(taken(7));

  Open("v1");
  ASSERT_TRUE(client->Tap().WaitCount(msg::kOnVoteRecvAnswer, 3));
  client->Settle();
  const std::vector<testrec::Line> lines = client->Tap().Lines();
  std::vector<std::string> events;
  for (const testrec::Line& line : lines)
    if (line.id == msg::kOnVoteCreated || line.id == msg::kOnVoteRecvAnswer) events.push_back(line.text);
  EXPECT_EQ(events, (std::vector<std::string>{
                        "21401\ts:v1\ts:Lunch\ti:2\ti:4\tb:<questions><q id='1'>Where?</q></questions>",
                        "21406\ts:v1\tl:" + std::to_string(kBob) + "\ts:<a>noodles</a>",
                        "21406\ts:v1\tl:" + std::to_string(kCarol) + "\ts:<a>pizza</a>",
                        "21406\ts:v1\tl:" + std::to_string(kDave) + "\ts:<a>noodles</a>",
                    }));
}

// Whatever arrives counts as life (188), but a heartbeat, even a false one,
// and an operation the schema does not list give the GUI nothing.
TEST_F(VoteChannels, AFalseHeartbeatAndAnUnknownOperationGiveOnlyTheLifeSign) {
  Open("v1");
  ASSERT_TRUE(WaitOpen({{"v1"}}));
  client->Settle();
  const std::size_t before = Of(msg::kHeartBeatRecv).size();
  MVoteTransMessage beat;
  beat.set_smediaid("v1");
  beat.set_bheartbeat(false);
  MVoteTransMessage unknown;
  unknown.set_smediaid("v1");
  unknown.mutable_unknown_fields()->AddVarint(MVoteTransMessage::kEVoteOperTypeFieldNumber, 9);
  unknown.set_svotesubject("not a vote");
  ASSERT_TRUE(Inject("v1", beat));
  ASSERT_TRUE(Inject("v1", unknown));
  ASSERT_TRUE(client->Tap().WaitCount(msg::kHeartBeatRecv, before + 2));
  client->Settle();
  for (int event : {msg::kOnVoteCreated, msg::kOnVoteContentChanged, msg::kOnVoteStatusChanged,
                    msg::kOnVoteTotalUserCountChanged, msg::kOnVoteRecvAnswer})
    EXPECT_TRUE(Of(event).empty()) << event;
  EXPECT_EQ(Of(msg::kHeartBeatRecv).back().Str(0), "EMEDIATYPE_VOTE");
}

// Votes on one server share a connection, each announced with its own
// apply; closing one withdraws it there, closing the last closes it.
TEST_F(VoteChannels, TwoVotesShareAConnectionUntilTheLastOneCloses) {
  Open("v1");
  Open("v2");
  ASSERT_TRUE(WaitOpen({{"v1", "v2"}}));
  ASSERT_EQ(server.Connections("vote").size(), 1u);
  const int connection = server.Connections("vote")[0].id;
  ASSERT_TRUE(client->Tap().WaitFor(msg::kHeartBeatStart).has_value());
  EXPECT_EQ(Of(msg::kHeartBeatStart)[0].text, "184\ti:17\ti:10\ti:5\tp:null");

  Close("v1");
  ASSERT_TRUE(WaitOpen({{"v2"}}));
  const std::vector<MVoteTransMessage> frames = Received(connection);
  ASSERT_EQ(frames.size(), 3u);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    const MRouterTableMessage& table = frames[i].mroutertablemsg();
    EXPECT_EQ(table.eroutertype(), i < 2 ? EROUTERTYPE_APPLY : EROUTERTYPE_RELEASE);
    EXPECT_EQ(table.nuserid(), kAlice);
    ASSERT_EQ(table.smediaidlist_size(), 1);
    EXPECT_EQ(table.smediaidlist(0), i == 1 ? "v2" : "v1");
  }

  Close("v2");
  ASSERT_TRUE(WaitOpen({}));
  EXPECT_EQ(server.Connections("vote").size(), 1u);
}

// A content change gives the GUI nothing of its own: the new content shows
// when the server sends it back. An answer on a closed vote is shown to
// the GUI and goes nowhere.
TEST_F(VoteChannels, ContentComesBackFromTheServerAndAnAnswerWithoutChannelStaysLocal) {
  Open("v1");
  Init("v1", "Lunch");
  ASSERT_TRUE(WaitOpen({{"v1"}}));
  const std::string question = "<questions><q id='1'>Dinner?</q></questions>";
  ParamXml content;
  content.AddString("v1").AddString("Dinner").AddBytes(question.data(), static_cast<int>(question.size()));
  client->Post(msg::kVoteChangeContent, content);
  const auto changed = client->Tap().WaitFor(msg::kOnVoteContentChanged);
  ASSERT_TRUE(changed.has_value());
  EXPECT_EQ(changed->text, "21403\ts:v1\ts:Dinner\tb:" + question);
  const int connection = server.Connections("vote")[0].id;
  // Apply, the content, the change: nothing else went out.
  EXPECT_EQ(Received(connection).size(), 3u);

  Close("v1");
  ASSERT_TRUE(WaitOpen({}));
  ParamXml answer;
  answer.AddString("v1").AddString("<a>late</a>");
  client->Post(msg::kVoteSendAnswer, answer);
  const auto shown = client->Tap().WaitFor(msg::kOnVoteRecvAnswer);
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->text, "21406\ts:v1\tl:" + std::to_string(kAlice) + "\ts:<a>late</a>");
  // No other connection, and none carried an answer.
  ASSERT_EQ(server.Connections("vote").size(), 1u);
  for (const MVoteTransMessage& sent : Received(connection))
    EXPECT_NE(sent.evoteopertype(), EVOTEOPERTYPE_VOTE);
  EXPECT_EQ(Of(msg::kOnVoteContentChanged).size(), 1u);
}

// A server that stops answering heartbeats: after five missed ones the
// connection is replaced, its route applies go first on the new one, and
// what is sent after the time-out follows them there.
TEST_F(VoteChannels, ASilentServerIsReplacedAndWhatFollowsWaitsForTheApplies) {
  Open("v1");
  Open("v2");
  ASSERT_TRUE(WaitOpen({{"v1", "v2"}}));
  ASSERT_TRUE(client->Tap().WaitFor(msg::kHeartBeatStart).has_value());
  client->Settle();
  ASSERT_TRUE(server.Command({{"cmd", "set"}, {"role", "vote"}, {"answer_heartbeats", false}})["ok"].Bool());
  const int old = server.Connections("vote")[0].id;

  // Four periods of ten seconds: beats go out, no time-out yet.
  client->Tick(40);
  EXPECT_TRUE(Of(msg::kHeartBeatOverTime).empty());
  ASSERT_TRUE(server.WaitConnections("vote", [&](const auto&) { return server.Received(old).size() >= 6u; }));
  client->Tick(10);
  ASSERT_EQ(Of(msg::kHeartBeatOverTime).size(), 1u);
  ParamXml status;
  status.AddString("v1").AddInt(VOTESTATUS_UNPUBLISH);
  client->Post(msg::kVoteChangeStatus, status);
  ParamXml count;
  count.AddString("v2").AddInt(9);
  client->Post(msg::kVoteChangeTotalUserCount, count);

  ASSERT_TRUE(server.WaitConnections("vote", [&](const auto& list) {
    return list.size() == 2 && !list[0].open && list[1].open && Received(list[1].id).size() == 4u;
  }));
  const std::vector<MVoteTransMessage> fresh = Received(server.Connections("vote")[1].id);
  EXPECT_EQ(fresh[0].mroutertablemsg().smediaidlist(0), "v1");
  EXPECT_EQ(fresh[1].mroutertablemsg().smediaidlist(0), "v2");
  for (int i : {0, 1}) EXPECT_EQ(fresh[i].mroutertablemsg().eroutertype(), EROUTERTYPE_APPLY);
  EXPECT_EQ(fresh[2].evoteopertype(), EVOTEOPERTYPE_MODIFYVOTESTATUS);
  EXPECT_EQ(fresh[2].smediaid(), "v1");
  EXPECT_EQ(fresh[3].evoteopertype(), EVOTEOPERTYPE_MODIFYVOTETOTALUSERCOUNT);
  EXPECT_EQ(fresh[3].smediaid(), "v2");
  // The new connection starts the heartbeat again.
  EXPECT_TRUE(client->Tap().WaitCount(msg::kHeartBeatStart, 2));
}

}  // namespace
