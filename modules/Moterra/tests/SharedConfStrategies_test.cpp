// The conference's vote, whiteboard, permission and SIP/H.323 strategies on a
// recording core: what a request, a server envelope, a channel notice and
// leaving send, in order; and the board folders, which take their names
// from the channel, on a folder of the test's own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "ConfUserDomainCache.h"
#include "PermissionStrategy.h"
#include "SipConfStrategy.h"
#include "StrategyCore.h"
#include "VoteConfStrategy.h"
#include "WBoardConfStrategy.h"
#include "hubrix/MessageIds.h"

namespace {

namespace fs = std::filesystem;
namespace msg = hubrix::msg;
using moterra::test::Calls;
using moterra::test::kConf;
using moterra::test::Start;
using moterra::test::StrategyCore;
using moterra::test::View;

// The calls, with each 118's channel message as its short text.
std::vector<std::string> Sent(moterra::test::StrategyCore& core, std::initializer_list<int> ids) {
  // Each line starts with P for a posted or S for a sent call, then the message id and the items,
  // separated by spaces. An empty item therefore shows as two spaces in a row, or as a trailing
  // one.
  std::vector<std::string> out;
  for (const auto& call : core.CallsOf(ids)) {
    std::string line = (call.posted ? "P" : "S") + std::to_string(call.msgId);
    for (std::size_t i = 0; i < call.items.size(); ++i) {
      // The first item of a 118 is the conference id; the second is the serialized channel
      // message, unreadable in a failure report unless parsed.
      if (call.msgId == msg::kSendGroupMediaMsg && i == 1) {
        MConfTransMessage message;
        EXPECT_TRUE(palvo::proto::Parse(call.items[i], message));
        line += " {" + message.ShortDebugString() + "}";
      } else {
        line += " " + call.items[i];
      }
    }
    out.push_back(line);
  }
  return out;
}

// Carries just the operation and the vote's id, which is all the channel needs to say for others
// to open or close the same vote.
MConfTransMessage VoteNotice(EMGROPERTYPE oper, const std::string& id) {
  MConfTransMessage notice;
  notice.set_econftype(CONFMSGTYPE_NOTIFYVOTE);
  notice.set_ngroupid(kConf);
  notice.mutable_mvotenotifymsg()->set_emgropertype(oper);
  notice.mutable_mvotenotifymsg()->set_smediaid(id);
  return notice;
}

// The calls a vote may cause. Sent keeps them in the order they were made, across both the channel
// calls and the GUI events.
const std::initializer_list<int> kVoteIds = {msg::kCreateVoteChannel, msg::kInitVote,
                                             msg::kCloseVoteChannel,  msg::kOnVoteCreated,
                                             msg::kOnVoteDestroyed,   msg::kSendGroupMediaMsg};

// The strategy is declared after the core and so is destroyed before it; TearDown has already
// detached it by then.
class VoteConfStrategyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Start(m_strategy, m_core, {EMEDIATYPE_VOTE});
    m_strategy.SetConfInfo(kConf, 3);
    m_core.Forget();
  }
  void TearDown() override { m_strategy.Uninitialize(); }

  StrategyCore m_core;
  CVoteConfStrategy m_strategy;
};

TEST_F(VoteConfStrategyTest, CreatingOpensTheChannelThenAnnouncesThenHandsOverTheContent) {
  const std::string questions = "<questions/>";
  // The second call reuses the id with another title. Had it got through, "Again" would show up in
  // the list below.
  m_strategy.CreateVote("v-1", "Lunch", 2, 5, View(questions));
  m_strategy.CreateVote("v-1", "Again", 2, 5, View(questions));  // already open: nothing
  const std::string create =
      "{eConfType: CONFMSGTYPE_NOTIFYVOTE nGroupID: 3000000042 mVoteNotifyMsg { "
      "eMgrOperType: EMGROPERTYPE_CREATE sMediaID: \"v-1\" }}";
  // The channel is opened (193) before the others are told (118), then the content is handed over
  // (195), and the GUI hears of it last.
  EXPECT_EQ(
      Sent(m_core, kVoteIds),
      (std::vector<std::string>{"S193 v-1 127.0.0.1 6117", "S118 3000000042 " + create,
                                "S195 v-1 2 Lunch 5 <questions/>", "P21401 v-1 Lunch 2 5 <questions/>"}));
  m_core.Forget();
  m_strategy.DestroyVote("v-1");
  m_strategy.DestroyVote("v-9");  // never opened: still told and closed
  // Cut off right after "v-", so that the number and the closing quote can be added for each of
  // the two ids.
  const std::string destroy =
      "{eConfType: CONFMSGTYPE_NOTIFYVOTE nGroupID: 3000000042 mVoteNotifyMsg { "
      "eMgrOperType: EMGROPERTYPE_DESTROY sMediaID: \"v-";
  // Destroying runs the other way round: the GUI first, then the channel notice, and the close
  // last. v-9 takes the same path although no such vote is in the list.
  EXPECT_EQ(Sent(m_core, kVoteIds),
            (std::vector<std::string>{"P21402 v-1", "S118 3000000042 " + destroy + "1\" }}", "S194 v-1",
                                      "P21402 v-9", "S118 3000000042 " + destroy + "9\" }}", "S194 v-9"}));
  EXPECT_TRUE(m_strategy.VoteMediaIDs().empty());
}

TEST_F(VoteConfStrategyTest, AnnouncedVotesOpenTheirChannelWithoutAGuiEventAndLeavingClosesAll) {
  m_strategy.OnRecvConfMediaMsg(VoteNotice(EMGROPERTYPE_CREATE, "v-1"));
  m_strategy.OnRecvConfMediaMsg(VoteNotice(EMGROPERTYPE_CREATE, "v-1"));  // opened twice: once
  m_strategy.OnRecvConfMediaMsg(VoteNotice(EMGROPERTYPE_CREATE, "v-2"));
  m_strategy.CreateVote("v-3", "Mine", 1, 2, View(""));
  m_strategy.OnRecvConfMediaMsg(VoteNotice(EMGROPERTYPE_DESTROY, "v-2"));
  // v-1 was announced twice but opened once. The destruction heard from the channel closes v-2
  // here too and tells the GUI.
  EXPECT_EQ(Sent(m_core, {msg::kCreateVoteChannel, msg::kCloseVoteChannel, msg::kOnVoteDestroyed}),
            (std::vector<std::string>{"S193 v-1 127.0.0.1 6117", "S193 v-2 127.0.0.1 6117",
                                      "S193 v-3 127.0.0.1 6117", "P21402 v-2", "S194 v-2"}));
  // Votes opened because of a channel notice post no created event; CreateVote does.
  EXPECT_EQ(m_core.Count(msg::kOnVoteCreated), 1u);  // v-3's alone
  m_strategy.OnRecvConfMediaMsg(VoteNotice(EMGROPERTYPE_CREATE, "v-4"));
  m_core.Forget();
  m_strategy.onExitConf(kConf);
  // Leaving closes what is still open, in the order of opening, and says nothing to the GUI or the
  // channel. v-2 is absent because it was already closed.
  EXPECT_EQ(Sent(m_core, kVoteIds), (std::vector<std::string>{"S194 v-1", "S194 v-3", "S194 v-4"}));
  EXPECT_TRUE(m_strategy.VoteMediaIDs().empty());
}

// ---- Whiteboards ----

const std::regex kUuid("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");

// Owns a fresh folder and deletes it with everything in it when it goes out of scope. The path
// stays empty if the folder could not be made.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "palvo-boards-XXXXXX").string();
    if (::mkdtemp(pattern.data())) m_path = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    // remove_all takes away a symbolic link itself without following it, and the error_code
    // overload keeps the destructor from throwing.
    fs::remove_all(m_path, ignored);
  }
  const fs::path& Path() const { return m_path; }

 private:
  fs::path m_path;
};

// Fills the one submessage that goes with the type: a board gets index 2, a document gets a file
// name. Both carry the operation and the media id, and the group type is that of a conference.
MConfTransMessage BoardNotice(EGROUPOPERTYPE type, EMGROPERTYPE oper, const std::string& id) {
  MConfTransMessage notice;
  notice.set_econftype(CONFMSGTYPE_GROUP);
  notice.set_ngroupid(kConf);
  MGroupOperMessage* group = notice.mutable_mgroupopermsg();
  group->set_egroupopertype(type);
  group->set_egrouptype(EGROUPTYPE_CONFGROUP);
  if (type == EGROUPOPERTYPE_WB) {
    group->mutable_mgroupwbmsg()->set_emgropertype(oper);
    group->mutable_mgroupwbmsg()->set_smediaid(id);
    group->mutable_mgroupwbmsg()->set_nwhiteindex(2);
  } else {
    group->mutable_mgroupdocmsg()->set_emgropertype(oper);
    group->mutable_mgroupdocmsg()->set_smediaid(id);
    group->mutable_mgroupdocmsg()->set_sfilename("plan.pdf");
  }
  return notice;
}

// Both kinds of board share one destroyed event and one close call, while creation has its own
// event for each kind.
const std::initializer_list<int> kBoardIds = {msg::kOnWBoardBlankCreated,  msg::kOnWBoardDocShareCreated,
                                              msg::kOnWBoardDestroyed,     msg::kCreateWBoardChannel,
                                              msg::kCreateShareDocChannel, msg::kCloseWBoardChannel,
                                              msg::kSendGroupMediaMsg};

// m_work is the first member and so is destroyed last, after the strategy and the core that were
// working in the folder.
class WBoardConfStrategyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The work folder must be set before Start and, unlike in the recording tests, is given with
    // its trailing slash.
    m_core.workDir = m_work.Path().string() + "/";
    // Two servers are needed: the board's, seen as port 6105 below, and the file server, seen as
    // 6103 when a local document is shared.
    Start(m_strategy, m_core, {EMEDIATYPE_WHITEBOARD, EMEDIATYPE_FILE});
    m_strategy.SetConfInfo(kConf, 3);
    m_core.Forget();
  }
  void TearDown() override { m_strategy.Uninitialize(); }

  // Boards lie under the user, then the conference: Users/9/3000000042/DocShare, with one folder
  // for each board id.
  fs::path DocShare() const { return m_work.Path() / "Users" / "9" / std::to_string(kConf) / "DocShare"; }
  std::string Folder(const std::string& id) const { return (DocShare() / id).string() + "/"; }
  // The calls with every new board id as "M".
  std::vector<std::string> Board(const std::string& id) {
    // The id goes into the regex unescaped. That works for UUIDs, whose hex digits and hyphens
    // have no special meaning there.
    std::vector<std::string> out;
    for (std::string line : Sent(m_core, kBoardIds))
      out.push_back(std::regex_replace(line, std::regex(id), "M"));
    return out;
  }

  TempFolder m_work;
  StrategyCore m_core;
  CWBoardConfStrategy m_strategy;
};

TEST_F(WBoardConfStrategyTest, ABlankBoardIsShownOpenedThenAnnounced) {
  m_strategy.GroupCreateWBoard(4, kConf, 2);
  ASSERT_EQ(m_strategy.WBMediaIDs().size(), 1u);
  // Taken as a copy, because the destruction below removes the entry from the list while the id is
  // still needed.
  const std::string id = m_strategy.WBMediaIDs()[0];
  EXPECT_TRUE(std::regex_match(id, kUuid)) << id;
  EXPECT_TRUE(fs::is_directory(DocShare() / id));
  // The GUI shows the board first, then the channel is opened, then the others are told. The final
  // 1 of the 154 marks the creator; boards opened from a notice have 0 there.
  EXPECT_EQ(
      Board(id),
      (std::vector<std::string>{
          "P21022 4 3000000042 M 2", "P154 1 " + Folder("M") + " M 127.0.0.1 6105 1",
          "P118 3000000042 {eConfType: CONFMSGTYPE_GROUP nGroupID: 3000000042 mGroupOperMsg { "
          "eGroupOperType: EGROUPOPERTYPE_WB eGroupType: EGROUPTYPE_CONFGROUP mGroupWBMsg { eMgrOperType: "
          "EMGROPERTYPE_CREATE sMediaID: \"M\" nWhiteIndex: 2 } }}"}));
  m_core.Forget();
  // Undoes all three effects of the creation: the folder, the list entry and the channel. The
  // notice carries the id without a board index.
  m_strategy.GroupDestroyWBoard(4, kConf, id.c_str());
  EXPECT_FALSE(fs::exists(DocShare() / id));
  EXPECT_TRUE(m_strategy.WBMediaIDs().empty());
  EXPECT_EQ(Board(id),
            (std::vector<std::string>{
                "P21023 4 3000000042 M", "P156 M",
                "P118 3000000042 {eConfType: CONFMSGTYPE_GROUP nGroupID: 3000000042 mGroupOperMsg { "
                "eGroupOperType: EGROUPOPERTYPE_WB eGroupType: EGROUPTYPE_CONFGROUP mGroupWBMsg { "
                "eMgrOperType: EMGROPERTYPE_DESTROY sMediaID: \"M\" } }}"}));
}

TEST_F(WBoardConfStrategyTest, SharedDocumentsCarryTheirFileAndAnnounceItsNameAlone) {
  const fs::path file = m_work.Path() / "plan.pdf";
  // Ten bytes, which come back as the size 10 in the 155 call. The stream closes at once, so the
  // size is on disk before the file is shared.
  std::ofstream(file) << "0123456789";
  m_strategy.GroupCreateDocShare(4, kConf, file.string().c_str(), true);
  ASSERT_EQ(m_strategy.WBMediaIDs().size(), 1u);
  const std::string local = m_strategy.WBMediaIDs()[0];
  auto calls = Board(local);
  ASSERT_EQ(calls.size(), 3u);
  // The GUI of the sharing user gets the full local path.
  EXPECT_EQ(calls[0], "P21024 4 3000000042 M " + file.string());
  // A second UUID names the file.
  EXPECT_TRUE(
      std::regex_match(calls[1], std::regex("P155 " + Folder("M") + " M 127.0.0.1 6105 127.0.0.1 6103 1 " +
                                            file.string() + " [0-9a-f-]{36} 0 10 1 ")))
      << calls[1];
  // The others get the bare file name; the folders of this machine do not go out on the channel.
  EXPECT_NE(calls[2].find(
                "mGroupDocMsg { eMgrOperType: EMGROPERTYPE_CREATE sMediaID: \"M\" sFileName: \"plan.pdf\" }"),
            std::string::npos)
      << calls[2];

  m_core.Forget();
  // A document that already lies on a server, so there is nothing local to measure: id, size and
  // URL come from the caller. The path has backslashes to show that the name is cut after them as
  // well, leaving minutes.doc.
  m_strategy.GroupCreatePersonalSpaceDoc(4, kConf, "box-7", "C:\\docs\\minutes.doc", 4096, 3,
                                         "http://h/box-7");
  ASSERT_EQ(m_strategy.WBMediaIDs().size(), 2u);
  calls = Board(m_strategy.WBMediaIDs()[1]);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0], "P21024 4 3000000042 M C:\\docs\\minutes.doc");
  // No file server is used here, so its address is empty, which leaves the two spaces, and its
  // port is 0. The document keeps the given id box-7 instead of getting a new UUID, and the call
  // takes 3 before 4096, the reverse of the request.
  EXPECT_EQ(calls[1], "P155 " + Folder("M") +
                          " M 127.0.0.1 6105  0 1 C:\\docs\\minutes.doc box-7 3 4096 0 http://h/box-7");
  EXPECT_NE(calls[2].find("sFileName: \"minutes.doc\""), std::string::npos) << calls[2];
}

TEST_F(WBoardConfStrategyTest, AnnouncedBoardsOpenAsNotCreatorAndOnlyOnce) {
  const std::string id = "1b4e28ba-2fa1-11d2-883f-0016d3cca427";
  m_strategy.OnRecvConfMediaMsg(BoardNotice(EGROUPOPERTYPE_WB, EMGROPERTYPE_CREATE, id));
  m_strategy.OnRecvConfMediaMsg(BoardNotice(EGROUPOPERTYPE_WB, EMGROPERTYPE_CREATE, id));
  m_strategy.OnRecvConfMediaMsg(BoardNotice(EGROUPOPERTYPE_DOC, EMGROPERTYPE_CREATE, "doc-1"));
  m_strategy.OnRecvConfMediaMsg(BoardNotice(EGROUPOPERTYPE_DOC, EMGROPERTYPE_CREATE, "doc-1"));
  // Repeated notices open no second channel. The blank board still reaches the GUI a second time,
  // while the repeated document causes no call at all. The document opens through 154 as well,
  // with 2 in the place where a board has 1.
  EXPECT_EQ(
      Sent(m_core, kBoardIds),
      (std::vector<std::string>{
          "P21022 4 3000000042 " + id + " 2", "P154 1 " + Folder(id) + " " + id + " 127.0.0.1 6105 0",
          "P21022 4 3000000042 " + id + " 2",  // the GUI hears it again
          "P21024 4 3000000042 doc-1 plan.pdf", "P154 2 " + Folder("doc-1") + " doc-1 127.0.0.1 6105 0"}));
  // A destruction by another member: no notice back; a board never opened
  // is still closed.
  m_core.Forget();
  m_strategy.OnRecvConfMediaMsg(BoardNotice(EGROUPOPERTYPE_WB, EMGROPERTYPE_DESTROY, id));
  m_strategy.OnRecvConfMediaMsg(BoardNotice(EGROUPOPERTYPE_DOC, EMGROPERTYPE_DESTROY, "never"));
  // No 118 appears in the list: answering a destruction with another one would send the same news
  // round the channel again.
  EXPECT_EQ(Sent(m_core, kBoardIds), (std::vector<std::string>{"P21023 4 3000000042 " + id, "P156 " + id,
                                                               "P21023 4 3000000042 never", "P156 never"}));
  EXPECT_FALSE(fs::exists(DocShare() / id));
  // Leaving closes what is open, in order.
  m_strategy.GroupCreateWBoard(4, kConf, 1);
  // The new board is appended behind doc-1, so it is found at the back of the list.
  const std::string own = m_strategy.WBMediaIDs().back();
  m_core.Forget();
  m_strategy.onExitConf(kConf);
  EXPECT_EQ(Sent(m_core, kBoardIds), (std::vector<std::string>{"P156 doc-1", "P156 " + own}));
  EXPECT_TRUE(m_strategy.WBMediaIDs().empty());
  // The conference id goes back to 0 on leaving, so the strategy no longer counts as being in a
  // conference.
  EXPECT_EQ(m_strategy.ConfGroupID(), 0);
  EXPECT_TRUE(fs::is_directory(DocShare() / own));  // leaving deletes no folder
}

// Type 4 is the conference, as in the other tests. Every request is tried with five other types,
// during a conference and with otherwise usable arguments, so the type alone is the reason for the
// refusal.
TEST_F(WBoardConfStrategyTest, OtherGroupTypesAreNotItsOwn) {
  for (const int type : {0, 1, 2, 3, 5}) {
    m_strategy.GroupCreateWBoard(type, kConf, 1);
    m_strategy.GroupCreateDocShare(type, kConf, "/tmp/a.pdf", false);
    m_strategy.GroupCreatePersonalSpaceDoc(type, kConf, "f", "a.pdf", 1, 1, "u");
    m_strategy.GroupDestroyWBoard(type, kConf, "x");
  }
  // Looks at all calls and not at a filtered list, so a stray message of any kind would fail here.
  EXPECT_TRUE(m_core.Calls().empty());
  // The refusal comes before any folder is made; not even the top one exists.
  EXPECT_FALSE(fs::exists(m_work.Path() / "Users"));
}

// Board ids from the channel against the folders: which are made for 154,
// which are deleted on destruction; nothing outside the conference's
// DocShare is ever touched.
TEST_F(WBoardConfStrategyTest, BoardFoldersStayInsideTheConferencesDocShare) {
  // The folder has to exist beforehand, both to hold the link and to give a hostile-looking id
  // something real to start from.
  fs::create_directories(DocShare());
  // The target of the escaping ids. From Users/9/3000000042/DocShare, four steps up lead to the
  // work folder itself, so "../../../../outside" would land exactly here.
  const fs::path outside = m_work.Path() / "outside";
  fs::create_directories(outside / "keep");
  std::ofstream(outside / "keep" / "file") << "mine";
  // A link with a harmless name: checking the id's characters cannot tell that it leads out of
  // DocShare, so the deletion has to look at the entry itself.
  fs::create_directory_symlink(outside, DocShare() / "link-board");
  // opened says whether the id is accepted, in which case both the channel call and the GUI event
  // are expected once.
  struct Case {
    std::string id;
    bool opened;
  };
  const Case cases[] = {
      {"", false},
      {".", false},
      {"..", false},
      {"../../../../outside", false},
      {"a/b", false},
      {"a\\b", false},
      {".hidden", false},
      {"tab\there", false},
      {"link-board", true},  // a plain name: opened, but its link is never followed to delete
      {"1b4e28ba-2fa1-11d2-883f-0016d3cca427", true},
  };
  for (const Case& c : cases) {
    m_core.Forget();
    m_strategy.OnRecvConfMediaMsg(BoardNotice(EGROUPOPERTYPE_WB, EMGROPERTYPE_CREATE, c.id));
    EXPECT_EQ(m_core.Count(msg::kCreateWBoardChannel), c.opened ? 1u : 0u) << c.id;
    EXPECT_EQ(m_core.Count(msg::kOnWBoardBlankCreated), c.opened ? 1u : 0u) << c.id;
    // Both kinds of destruction are tried for every id, refused ones included, because a board
    // that was never opened can still be named in a destroy notice.
    m_strategy.OnRecvConfMediaMsg(BoardNotice(EGROUPOPERTYPE_WB, EMGROPERTYPE_DESTROY, c.id));
    m_strategy.OnRecvConfMediaMsg(BoardNotice(EGROUPOPERTYPE_DOC, EMGROPERTYPE_DESTROY, c.id));
    EXPECT_TRUE(fs::exists(outside / "keep" / "file")) << c.id;
    // An empty id or "." would resolve to DocShare itself and ".." to the folder above it, so a
    // careless deletion would show here.
    EXPECT_TRUE(fs::exists(DocShare())) << c.id;
  }
  // The link is still in place after two destroy notices, and the file behind it was checked in
  // the loop.
  EXPECT_TRUE(fs::is_symlink(DocShare() / "link-board"));
  EXPECT_FALSE(fs::exists(DocShare() / "1b4e28ba-2fa1-11d2-883f-0016d3cca427"));
  // Only the good id's folder was made and then deleted; nothing else is left.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(DocShare()))
    left.push_back(entry.path().filename().string());
  // Compares the whole listing, so a folder made for a refused id and left behind would be noticed
  // too.
  EXPECT_EQ(left, (std::vector<std::string>{"link-board"}));
}

}  // namespace

namespace {

// ---- Permissions ----

// The envelopes posted for the server (101), each as its short text.
std::vector<std::string> EnvelopeTexts(StrategyCore& core) {
  // Envelopes are read separately from Sent, so a test can check what went to the server apart
  // from what went to the GUI and the channel.
  std::vector<std::string> out;
  for (const QuarvMessage& envelope : core.Envelopes()) out.push_back(envelope.ShortDebugString());
  return out;
}

// A permission message as the server delivers it. The user is named by id alone, without a server
// id, whereas the envelopes the strategy sends carry one.
QuarvMessage PermissionEnvelope(EDATAOPERTYPE oper, EDATAPERMISSIONTYPE type, EDATAPERMISSIONSTATUS status,
                                std::int64_t user) {
  QuarvMessage envelope = palvo::proto::MakeEnvelope(EMESSAGETYPE_CONF, BT_CONF);
  MConferenceMessage* conf = envelope.mutable_mconferencemsg();
  conf->set_econftype(CONFMSGTYPE_PERMISSION);
  conf->mutable_mconfdescmsg()->set_ngroupid(kConf);
  MDataPermissionOperMessage* p = conf->mutable_mdatapermissionopermsg();
  p->set_edataopertype(oper);
  p->set_edatapermissiontype(type);
  p->set_edatapermissionstatus(status);
  p->mutable_muserbasemsg()->set_nuserid(user);
  return envelope;
}

MConfTransMessage PermissionNotice(EDATAPERMISSIONTYPE type, EDATAPERMISSIONSTATUS status,
                                   std::int64_t user) {
  // Borrows the permission body from a DATA_GRANT envelope, so that the same decision can arrive
  // by either route with equal contents and differ just in its handling.
  MConfTransMessage notice;
  notice.set_econftype(CONFMSGTYPE_PERMISSION);
  notice.set_ngroupid(kConf);
  *notice.mutable_mdatapermissionopermsg() =
      PermissionEnvelope(DATA_GRANT, type, status, user).mconferencemsg().mdatapermissionopermsg();
  return notice;
}

// The apply and granted events for the GUI, the speak switch (121) and the channel relay (118).
// Envelopes are not among them and are checked through EnvelopeTexts.
const std::initializer_list<int> kPermissionIds = {msg::kOnConfPermissionApply, msg::kOnConfPermissionGranted,
                                                   msg::kConfSpeak, msg::kSendGroupMediaMsg};

class PermissionStrategyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The cache is shared by the whole process, so it is emptied before and after each test;
    // otherwise a member left by one test could make a grant succeed in another.
    ConfUserDomainCache::Module().ClearConfUserDomain();
    // Makes 21 the one member that can be granted anything. Its server id is stored as the text
    // "12" and comes out as the number 12 in the envelopes.
    ConfUserDomainCache::Module().SetConfUserDomain(21, 1, "12");
    Start(m_strategy, m_core, {});
    m_strategy.SetConfInfo(kConf, 3);
    m_core.Forget();
  }
  void TearDown() override {
    m_strategy.Uninitialize();
    ConfUserDomainCache::Module().ClearConfUserDomain();
  }
  std::vector<std::int64_t> Control() {
    // Starts with an entry that no test uses. If GetControlUser added to the list instead of
    // replacing its contents, 99 would turn up in every comparison.
    moterra::ControlUserList users{99};
    m_strategy.GetControlUser(&users);
    return users;
  }

  StrategyCore m_core;
  CPermissionStrategy m_strategy;
};

// A permission envelope's text (fields in the order of their numbers).
std::string Expected(const char* oper, std::int64_t user, int server, const char* type, const char* status) {
  // Two server ids appear here: the one after the user belongs to that user, 7 for oneself and 12
  // for member 21, while the 3 behind the group id is the conference's, from SetConfInfo.
  return std::string(
             "eType: EMESSAGETYPE_CONF mConferenceMsg { eConfType: CONFMSGTYPE_PERMISSION "
             "mDataPermissionOperMsg { eDataOperType: ") +
         oper + " mUserBaseMsg { nUserID: " + std::to_string(user) + " nServerID: " + std::to_string(server) +
         " } eDataPermissionType: PERMISSIONTYPE_" + type + " eDataPermissionStatus: PERMISSIONSTATUS_" +
         status + " } mConfDescMsg { nGroupID: 3000000042 nServerID: 3 } } eBusinessType: BT_CONF";
}

TEST_F(PermissionStrategyTest, ApplyingAndReleasing) {
  m_strategy.ApplyForControlPermission(PERMISSIONTYPE_SPEAK);  // the audio strategy's, no envelope
  m_strategy.ApplyForControlPermission(PERMISSIONTYPE_CONTROL);
  m_strategy.ReleaseControlPermission(PERMISSIONTYPE_SPEAK);
  m_strategy.ReleaseControlPermission(PERMISSIONTYPE_OPERATOR);
  // Applying tells the GUI for either permission, with 3 for speak and 1 for control. Speak also
  // switches the sound through 121, with 1 on applying and 0 on releasing. Releasing posts no GUI
  // event.
  EXPECT_EQ(Sent(m_core, kPermissionIds), (std::vector<std::string>{"P20106 9 3", "S121 3000000042 1 1",
                                                                    "P20106 9 1", "S121 3000000042 0 1"}));
  // Of the four requests, the two that are not about speaking reach the server. The user is
  // oneself, so the server id is 7.
  EXPECT_EQ(EnvelopeTexts(m_core),
            (std::vector<std::string>{Expected("DATA_APPLY", 9, 7, "CONTROL", "APPLYING"),
                                      Expected("DATA_RELEASE", 9, 7, "OPERATOR", "NORMAL")}));
}

TEST_F(PermissionStrategyTest, GrantsGoOnlyToCachedMembersAndSpeakAlsoMovesTheSound) {
  m_strategy.GrantPermission(404, PERMISSIONTYPE_CONTROL, PERMISSIONSTATUS_GRANTED);  // not cached: nothing
  EXPECT_TRUE(m_core.Calls().empty());
  m_strategy.GrantPermission(21, PERMISSIONTYPE_CONTROL, PERMISSIONSTATUS_GRANTED);
  m_strategy.GrantPermission(21, PERMISSIONTYPE_SPEAK, PERMISSIONSTATUS_GRANTED);
  m_strategy.GrantPermission(21, PERMISSIONTYPE_SPEAK, PERMISSIONSTATUS_NORMAL);
  // Three grants give four envelopes: granting speak adds a CTRLTRANS that has the user's audio
  // forwarded, with the conference id as media id. Taking speak back adds none.
  EXPECT_EQ(
      EnvelopeTexts(m_core),
      (std::vector<std::string>{Expected("DATA_GRANT", 21, 12, "CONTROL", "GRANTED"),
                                Expected("DATA_GRANT", 21, 12, "SPEAK", "GRANTED"),
                                "eType: EMESSAGETYPE_CTRLTRANS mCtrlTransMsg { eMediaType: EMEDIATYPE_AUDIO "
                                "nUserID: 21 sMediaID: \"3000000042\" bTrans: true } eBusinessType: BT_CONF",
                                Expected("DATA_GRANT", 21, 12, "SPEAK", "NORMAL")}));
  // The GUI and the list wait for the server's answer.
  EXPECT_TRUE(Sent(m_core, kPermissionIds).empty());
  EXPECT_TRUE(Control().empty());
}

TEST_F(PermissionStrategyTest, ServerDecisionsAreRelayedAndExtendTheListChannelOnesReplaceIt) {
  m_strategy.OnRecvMessage(
      PermissionEnvelope(DATA_GRANT, PERMISSIONTYPE_CONTROL, PERMISSIONSTATUS_GRANTED, 21));
  m_strategy.OnRecvMessage(
      PermissionEnvelope(DATA_GRANT, PERMISSIONTYPE_CONTROL, PERMISSIONSTATUS_GRANTED, 22));
  m_strategy.OnRecvMessage(
      PermissionEnvelope(DATA_GRANT, PERMISSIONTYPE_CONTROL, PERMISSIONSTATUS_GRANTED, 21));
  // Decisions from the server are appended without looking for duplicates, so the second grant for
  // 21 stands behind 22.
  EXPECT_EQ(Control(), (std::vector<std::int64_t>{21, 22, 21}));
  // A withdrawal removes every entry of the user.
  m_strategy.OnRecvMessage(
      PermissionEnvelope(DATA_GRANT, PERMISSIONTYPE_CONTROL, PERMISSIONSTATUS_NORMAL, 21));
  EXPECT_EQ(Control(), (std::vector<std::int64_t>{22}));
  m_strategy.OnRecvMessage(
      PermissionEnvelope(DATA_GRANT, PERMISSIONTYPE_SPEAK, PERMISSIONSTATUS_GRANTED, 22));
  m_strategy.OnRecvMessage(
      PermissionEnvelope(DATA_RELEASE, PERMISSIONTYPE_OPERATOR, PERMISSIONSTATUS_NORMAL, 23));
  m_strategy.OnRecvMessage(
      PermissionEnvelope(DATA_APPLY, PERMISSIONTYPE_CONTROL, PERMISSIONSTATUS_APPLYING, 24));
  // Just the start of the relayed text, enough to recognize a 118 that carries a permission
  // without repeating its whole body.
  const std::string relay =
      "P118 3000000042 {eConfType: CONFMSGTYPE_PERMISSION nGroupID: 3000000042 "
      "mDataPermissionOperMsg { eDataOperType: ";
  auto sent = Sent(m_core, kPermissionIds);
  // Each of the four control decisions gives a relay and a GUI event, eight calls at 0 to 7. The
  // speak grant gives none, the release only its relay at 8, and the application only its event at
  // 9.
  ASSERT_EQ(sent.size(), 10u);
  EXPECT_EQ(sent[0].substr(0, relay.size()), relay);
  // The user, then the type (1 is control), then the status: 3 for granted here, 1 for normal at
  // index 7.
  EXPECT_EQ(sent[1], "P20107 21 1 3");
  EXPECT_EQ(sent[7], "P20107 21 1 1");
  // The speak grant is the audio strategy's; the release is relayed.
  EXPECT_NE(sent[8].find("eDataOperType: DATA_RELEASE"), std::string::npos) << sent[8];
  EXPECT_EQ(sent[9], "P20106 24 1");
  // What came from the server is not sent back to it.
  EXPECT_TRUE(EnvelopeTexts(m_core).empty());

  // On the channel a presenter replaces the list; operate and remote
  // control leave it; speak is the audio strategy's.
  m_core.Forget();
  m_strategy.OnRecvConfMediaMsg(PermissionNotice(PERMISSIONTYPE_CONTROL, PERMISSIONSTATUS_GRANTED, 30));
  // 22 was still in the list from the server's grants; the notice puts 30 in its place instead of
  // behind it.
  EXPECT_EQ(Control(), (std::vector<std::int64_t>{30}));
  // Tells the GUI but does not make 31 a controlling user, as the emptied list below confirms once
  // 30 has lost control.
  m_strategy.OnRecvConfMediaMsg(PermissionNotice(PERMISSIONTYPE_SHARVEX, PERMISSIONSTATUS_GRANTED, 31));
  m_strategy.OnRecvConfMediaMsg(PermissionNotice(PERMISSIONTYPE_SPEAK, PERMISSIONSTATUS_GRANTED, 32));
  m_strategy.OnRecvConfMediaMsg(PermissionNotice(PERMISSIONTYPE_CONTROL, PERMISSIONSTATUS_NORMAL, 30));
  // No 118 here: a decision heard on the channel has already reached the members and is not
  // relayed again.
  EXPECT_EQ(Sent(m_core, kPermissionIds),
            (std::vector<std::string>{"P20107 30 1 3", "P20107 31 4 3", "P20107 30 1 1"}));
  EXPECT_TRUE(Control().empty());

  // Puts an entry back first, so that the empty list after leaving is the work of onExitConf.
  m_strategy.OnRecvConfMediaMsg(PermissionNotice(PERMISSIONTYPE_CONTROL, PERMISSIONSTATUS_GRANTED, 30));
  m_strategy.onExitConf(kConf);
  EXPECT_TRUE(Control().empty());
}

}  // namespace

namespace {

// ---- SIP/H.323 calls ----

QuarvMessage CallReport(EMEDIAOPERTYPE oper, ECallStatus status) {
  // A call message from the server about one endpoint, named by both its address and its id 7001.
  // The operation and the call status vary, since the operation decides whether the strategy
  // reports it.
  QuarvMessage envelope = palvo::proto::MakeEnvelope(EMESSAGETYPE_SIPH323, BT_CONF);
  MSipH323Message* sip = envelope.mutable_msiph323msg();
  sip->set_esiph323calltype(ESIPH323CALLTYPE_SIP);
  sip->set_esiph323opertype(ESIPH323OPERTYPE_CALL);
  sip->set_ngroupid(kConf);
  MCallMessage* call = sip->mutable_mcallmsg();
  call->set_emediaopertype(oper);
  call->mutable_msiph323userbasemsg()->set_suri("sip:room@example.org");
  call->mutable_msiph323userbasemsg()->set_nuserid(7001);
  call->set_ecallstatus(status);
  return envelope;
}

TEST(SipConfStrategy, CallsHangUpsAndTheirReports) {
  StrategyCore core;
  CSipConfStrategy strategy;
  // No media types are passed, since these calls travel to the server as envelopes.
  Start(strategy, core, {});
  // Before a conference, and for a request naming none, nothing is sent.
  strategy.groupInviteSipH323(4, kConf, ESIPH323CALLTYPE_SIP, "sip:room@example.org", "Room");
  strategy.SetConfInfo(kConf, 3);
  // A conference is set by now, so the group id 0 in the request is the reason that nothing goes
  // out.
  strategy.groupInviteSipH323(4, 0, ESIPH323CALLTYPE_SIP, "sip:room@example.org", "Room");
  strategy.groupDestroySipH323(4, 0, ESIPH323CALLTYPE_SIP, "sip:room@example.org", 7001);
  EXPECT_TRUE(EnvelopeTexts(core).empty());

  strategy.groupInviteSipH323(4, kConf, ESIPH323CALLTYPE_H323, "h323:10.0.0.9", "Room");
  // The address is deliberately one that would stand out; it must not appear in the hang-up, which
  // identifies the endpoint by 7001.
  strategy.groupDestroySipH323(4, kConf, ESIPH323CALLTYPE_SIP, "sip:ignored", 7001);
  const std::string head =
      "eType: EMESSAGETYPE_SIPH323 eBusinessType: BT_CONF mSipH323Msg { eSipH323CallType: ";
  // The invitation asks for two media: audio under the conference id and video under the
  // endpoint's own address. User 9 on server 7 is the caller, and the nickname is the one given in
  // the request.
  EXPECT_EQ(
      EnvelopeTexts(core),
      (std::vector<std::string>{
          "eType: EMESSAGETYPE_SIPH323 mSipH323Msg { eSipH323CallType: ESIPH323CALLTYPE_H323 "
          "eSipH323OperType: "
          "ESIPH323OPERTYPE_CALL mCallMsg { eMediaOperType: EMEDIAOPER_INVITE mCallTypeMsgList { eMediaType: "
          "EMEDIATYPE_AUDIO sMediaID: \"3000000042\" } mCallTypeMsgList { eMediaType: EMEDIATYPE_VIDEO "
          "sMediaID: "
          "\"h323:10.0.0.9\" } mUserBaseMsg { nUserID: 9 nServerID: 7 } mSipH323UserBaseMsg { sUri: "
          "\"h323:10.0.0.9\" sNickName: \"Room\" } bInvite: true } nGroupID: 3000000042 } eBusinessType: "
          "BT_CONF",
          // The hang-up names the endpoint by its id, not its address.
          "eType: EMESSAGETYPE_SIPH323 mSipH323Msg { eSipH323CallType: ESIPH323CALLTYPE_SIP "
          "eSipH323OperType: "
          "ESIPH323OPERTYPE_CALL mCallMsg { eMediaOperType: EMEDIAOPER_CLOSE mUserBaseMsg { nUserID: 9 "
          "nServerID: 7 "
          "} mSipH323UserBaseMsg { nUserID: 7001 } } nGroupID: 3000000042 } eBusinessType: BT_CONF"}));

  core.Forget();
  const QuarvMessage ringing = CallReport(EMEDIAOPER_OPEN, ECALLSTATUS_RING);
  const QuarvMessage closing = CallReport(EMEDIAOPER_CLOSE, ECALLSTATUS_OK);
  strategy.OnRecvSipMessage(&ringing);
  strategy.OnRecvSipMessage(&closing);  // not a report
  // A null message is ignored without a crash or an event.
  strategy.OnRecvSipMessage(nullptr);
  // One event for three messages. The leading 4 is not in the envelope: the strategy adds the
  // conference's group type itself.
  EXPECT_EQ(Sent(core, {msg::kOnSipH323Invite}),
            (std::vector<std::string>{"P21026 4 3000000042 2 sip:room@example.org 7001 1"}));
  // There is no fixture here to do it, so the test detaches the strategy itself while the core is
  // still alive.
  strategy.Uninitialize();
}

}  // namespace
