// The whiteboard module in a real core against the stand-in's whiteboard
// role: the test opens and closes whiteboards with 154 and 156 as the
// conference module's whiteboard strategy does, the timer module runs in
// process on a manual clock, and bob is the test's own whiteboard
// connection, logged in and registered for the media id. Shared documents
// come from nginx through the real file-transfer module.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ChannelTestBus.h"
#include "Nginx.h"
#include "ProtoUtil.h"
#include "StandinClient.h"
#include "StandinSocket.h"
#include "hubrix/MessageIds.h"
#include "mediamessage.pb.h"
#include "util/ParamXml.h"

namespace {

namespace msg = hubrix::msg;

constexpr std::int64_t kAlice = 5000000101;
constexpr std::int64_t kBob = 5000000102;

// The whiteboard events to the GUI and the heartbeat calls.
constexpr char kTaps[] =
    "OnWBoardDataAdded=sisb;OnWBoardDataAppend=sisb;OnWBoardDataChanged=sisb;OnWBoardPageAdded=si;"
    "OnWBoardPageActive=lsii;OnWBoardPageListReport=ssii;OnWBoardDataBegin=s;OnWBoardDataEnd=s;"
    "HeartBeatStart=iiis;HeartBeatStop=s;HeartBeatOverTime=s";

MWhiteBoardMessage Apply(std::int64_t user, const std::string& mediaId) {
  MWhiteBoardMessage record;
  MRouterTableMessage* table = record.mutable_mroutertablemsg();
  table->set_eroutertype(EROUTERTYPE_APPLY);
  table->set_nuserid(user);
  table->add_smediaidlist(mediaId);
  table->set_bserver(false);
  return record;
}

MWhiteBoardMessage Data(const std::string& mediaId, EWHITEBOARDTYPE type, const std::string& dataId,
                        const std::string& bytes) {
  MWhiteBoardMessage record;
  record.set_smediaid(mediaId);
  record.set_ewhiteboardtype(type);
  record.set_ncurrentpage(1);
  record.set_soperid(dataId);
  record.set_sdata(bytes);
  record.set_ndatalen(static_cast<int>(bytes.size()));
  return record;
}

// Bob: logged in, with a whiteboard connection of his own.
class Member {
 public:
  Member(standin::StandinProcess& server, const std::string& account, std::int64_t id)
      : m_signalling(server.Port("signalling")), m_board(server.Port("whiteboard")), m_id(id) {
    standin::Login(m_signalling, account, account + "-pw");
  }
  void Send(const MWhiteBoardMessage& record) { m_board.Send(record.SerializePartialAsString()); }
  void Join(const std::string& mediaId) { Send(Apply(m_id, mediaId)); }
  MWhiteBoardMessage Next() { return standin::Next<MWhiteBoardMessage>(m_board); }
  // The next records until one of that type, which is returned.
  MWhiteBoardMessage NextOf(EWHITEBOARDTYPE type) {
    for (int i = 0; i < 64; ++i) {
      MWhiteBoardMessage record = Next();
      if (!record.has_ewhiteboardtype() && record.ByteSizeLong() == 0) break;
      if (record.ewhiteboardtype() == type) return record;
    }
    return {};
  }

 private:
  standin::FramedSocket m_signalling;
  standin::FramedSocket m_board;
  std::int64_t m_id;
};

class WhiteboardChannels : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Ready());
    client = std::make_unique<testbus::ChannelTestBus>(server, "Skribo", kTaps,
                                                       std::map<int, int>{{5, server.Port("whiteboard")}});
    ASSERT_TRUE(client->Started());
    ASSERT_TRUE(client->LogIn("alice", "alice-pw", kAlice));
  }

  // 154 as the whiteboard strategy posts it.
  void Open(const std::string& mediaId, bool creator) {
    ParamXml list;
    list.AddInt(1)
        .AddString("Users\\5000000101\\9\\DocShare\\" + mediaId + "\\")
        .AddString(mediaId)
        .AddString("127.0.0.1")
        .AddInt(server.Port("whiteboard"))
        .AddBool(creator);
    client->Post(msg::kCreateWBoardChannel, list);
  }
  void Close(const std::string& mediaId) {
    ParamXml list;
    list.AddString(mediaId);
    client->Post(msg::kCloseWBoardChannel, list);
  }
  void Append(const std::string& mediaId, const std::string& dataId, const std::string& bytes,
              bool needReturn) {
    ParamXml list;
    list.AddString(mediaId)
        .AddInt(1)
        .AddString(dataId)
        .AddBytes(bytes.data(), static_cast<int>(bytes.size()))
        .AddBool(needReturn);
    client->Post(msg::kWBoardAppendData, list);
  }
  bool WaitOpen(const std::vector<std::vector<std::string>>& expected) {
    return server.WaitOpenMediaIds("whiteboard", expected);
  }
  std::vector<testrec::Line> Of(int id) { return client->Tap().Of(id); }
  // The connections of the whiteboard role that alice opened (bob's has kBob).
  std::vector<standin::ConnectionInfo> Alices() {
    std::vector<standin::ConnectionInfo> out;
    for (const standin::ConnectionInfo& c : server.Connections("whiteboard"))
      if (c.userId == kAlice) out.push_back(c);
    return out;
  }

  standin::StandinProcess server{{"signalling", "whiteboard"}};
  std::unique_ptr<testbus::ChannelTestBus> client;
};

// The creator's first opening makes page 1 once; bob, there first, reads
// the empty replay and then the add page.
TEST_F(WhiteboardChannels, TheCreatorsFirstOpeningMakesPageOneAndBobReadsIt) {
  Member bob(server, "bob", kBob);
  bob.Join("wb1");
  EXPECT_EQ(bob.Next().ewhiteboardtype(), WHITEBOARDTYPE_DATABEGIN);
  EXPECT_EQ(bob.Next().ewhiteboardtype(), WHITEBOARDTYPE_DATAEND);
  Open("wb1", true);
  const MWhiteBoardMessage page = bob.Next();
  EXPECT_EQ(page.ewhiteboardtype(), WHITEBOARDTYPE_ADDPAGE);
  EXPECT_EQ(page.naddpage(), 1);
  EXPECT_EQ(page.ncurrentpage(), 1);
  ASSERT_TRUE(client->Tap().WaitFor(msg::kOnWBoardPageActive).has_value());
  ASSERT_TRUE(client->Tap().WaitFor(msg::kOnWBoardDataEnd).has_value());
  client->Settle();
  EXPECT_EQ(Of(msg::kOnWBoardPageAdded).size(), 1u);
  EXPECT_EQ(Of(msg::kOnWBoardPageAdded)[0].text, "20205\ts:wb1\ti:1");
  ASSERT_EQ(Of(msg::kOnWBoardPageActive).size(), 1u);
  EXPECT_EQ(Of(msg::kOnWBoardPageActive)[0].text, "20206\tl:5000000101\ts:wb1\ti:1\ti:0");
}

// Bob's records of 0 bytes, 1 KiB and 1 MiB reach alice whole and in
// order; alice's appends reach bob, and come back to her only when she
// asks for it.
TEST_F(WhiteboardChannels, RecordsOfEverySizeArriveWholeAndInOrder) {
  Open("wb1", false);
  ASSERT_TRUE(WaitOpen({{"wb1"}}));
  ASSERT_TRUE(client->Tap().WaitFor(msg::kOnWBoardDataEnd).has_value());
  Member bob(server, "bob", kBob);
  bob.Join("wb1");
  bob.NextOf(WHITEBOARDTYPE_DATAEND);
  std::string kib(1024, '\0');
  std::string mib(1024 * 1024, '\0');
  for (std::size_t i = 0; i < kib.size(); ++i) kib[i] = static_cast<char>(i * 7);
  for (std::size_t i = 0; i < mib.size(); ++i) mib[i] = static_cast<char>(i * 13 + i / 4096);
  bob.Send(Data("wb1", WHITEBOARDTYPE_ADDDATA, "d-0", ""));
  bob.Send(Data("wb1", WHITEBOARDTYPE_APPENDDATA, "d-1", kib));
  bob.Send(Data("wb1", WHITEBOARDTYPE_CHANGEDATA, "d-2", mib));
  ASSERT_TRUE(client->Tap().WaitFor(msg::kOnWBoardDataChanged).has_value());
  client->Settle();
  const std::vector<int> ids = client->Tap().Ids();
  std::vector<int> data;
  for (int id : ids)
    if (id == msg::kOnWBoardDataAdded || id == msg::kOnWBoardDataAppend || id == msg::kOnWBoardDataChanged)
      data.push_back(id);
  EXPECT_EQ(data,
            (std::vector<int>{msg::kOnWBoardDataAdded, msg::kOnWBoardDataAppend, msg::kOnWBoardDataChanged}));
  EXPECT_EQ(Of(msg::kOnWBoardDataAdded)[0].Str(3), "");
  EXPECT_EQ(Of(msg::kOnWBoardDataAppend)[0].Str(2), "d-1");
  EXPECT_TRUE(Of(msg::kOnWBoardDataAppend)[0].Str(3) == kib);
  EXPECT_TRUE(Of(msg::kOnWBoardDataChanged)[0].Str(3) == mib);

  Append("wb1", "a-1", "<stroke n='1'/>", false);
  Append("wb1", "a-2", "<stroke n='2'/>", true);
  for (const char* expected : {"<stroke n='1'/>", "<stroke n='2'/>"}) {
    const MWhiteBoardMessage got = bob.Next();
    EXPECT_EQ(got.ewhiteboardtype(), WHITEBOARDTYPE_APPENDDATA);
    EXPECT_EQ(got.sdata(), expected);
  }
  ASSERT_TRUE(client->Tap().WaitCount(msg::kOnWBoardDataAppend, 2));
  client->Settle();
  ASSERT_EQ(Of(msg::kOnWBoardDataAppend).size(), 2u);
  EXPECT_EQ(Of(msg::kOnWBoardDataAppend)[1].Str(2), "a-2");
}

// The stand-in drops alice's connection: what she sends meanwhile waits
// and reaches bob in order on the new one, and page 1 is not made again.
TEST_F(WhiteboardChannels, RecordsSentWhileTheConnectionIsDownArriveAfterTheReconnect) {
  Member bob(server, "bob", kBob);
  bob.Join("wb1");
  bob.NextOf(WHITEBOARDTYPE_DATAEND);
  Open("wb1", true);
  ASSERT_EQ(bob.Next().ewhiteboardtype(), WHITEBOARDTYPE_ADDPAGE);
  const int first = Alices()[0].id;
  ASSERT_TRUE(server.Command({{"cmd", "close"}, {"id", first}})["ok"].Bool());
  ASSERT_TRUE(client->Tap().WaitFor(msg::kHeartBeatStop).has_value());
  for (int i = 0; i < 3; ++i) Append("wb1", "q-" + std::to_string(i), "<q" + std::to_string(i) + "/>", false);
  for (int i = 0; i < 3; ++i) {
    const MWhiteBoardMessage got = bob.Next();
    EXPECT_EQ(got.ewhiteboardtype(), WHITEBOARDTYPE_APPENDDATA);
    EXPECT_EQ(got.soperid(), "q-" + std::to_string(i));
  }
  ASSERT_EQ(Alices().size(), 2u);
  client->Settle();
  EXPECT_EQ(Of(msg::kOnWBoardPageAdded).size(), 1u);
  // The replay of the new connection names page 1 to alice too.
  EXPECT_TRUE(client->Tap().WaitFor(msg::kOnWBoardPageListReport).has_value());
}

// A server that stops answering heartbeats: after five missed ones the
// connection is dropped and opened again, with a new heartbeat, and what
// was sent meanwhile arrives.
TEST_F(WhiteboardChannels, ASilentServerIsDroppedAndTheQueueArrivesOnTheNewConnection) {
  Member bob(server, "bob", kBob);
  bob.Join("wb1");
  bob.NextOf(WHITEBOARDTYPE_DATAEND);
  Open("wb1", false);
  ASSERT_TRUE(WaitOpen({{"wb1"}, {"wb1"}}));
  ASSERT_TRUE(client->Tap().WaitFor(msg::kHeartBeatStart).has_value());
  client->Settle();
  ASSERT_TRUE(
      server.Command({{"cmd", "set"}, {"role", "whiteboard"}, {"answer_heartbeats", false}})["ok"].Bool());
  for (int i = 0; i < 60 && Of(msg::kHeartBeatOverTime).empty(); ++i) client->Tick(1);
  ASSERT_EQ(Of(msg::kHeartBeatOverTime).size(), 1u);
  const std::string key = Of(msg::kHeartBeatStart)[0].Str(3);
  EXPECT_EQ(Of(msg::kHeartBeatOverTime)[0].Str(0), key);
  Append("wb1", "late", "<late/>", false);
  const MWhiteBoardMessage got = bob.NextOf(WHITEBOARDTYPE_APPENDDATA);
  EXPECT_EQ(got.soperid(), "late");
  ASSERT_TRUE(client->Tap().WaitCount(msg::kHeartBeatStart, 2));
  EXPECT_EQ(Of(msg::kHeartBeatStart)[1].Str(3), key);
  EXPECT_EQ(Alices().size(), 2u);
  EXPECT_FALSE(Alices()[0].open);
}

// Two whiteboards share one connection; closing the first keeps it, the
// last closes it and stops the heartbeat; a new one reconnects under the
// same key with a new heartbeat.
TEST_F(WhiteboardChannels, WhiteboardsShareOneConnectionUntilTheLastCloses) {
  Open("wb1", false);
  Open("wb2", false);
  ASSERT_TRUE(WaitOpen({{"wb1", "wb2"}}));
  ASSERT_EQ(server.Connections("whiteboard").size(), 1u);
  ASSERT_TRUE(client->Tap().WaitFor(msg::kHeartBeatStart).has_value());
  const testrec::Line start = Of(msg::kHeartBeatStart)[0];
  const std::string key = start.Str(3);
  EXPECT_EQ(start.text, "184\ti:5\ti:10\ti:5\ts:" + key);
  EXPECT_EQ(key.rfind("127.0.0.1:" + std::to_string(server.Port("whiteboard")) + ":", 0), 0u) << key;
  // Each whiteboard is registered on the connection once, also the one
  // opened while the connection comes up (by its open or the connection's).
  std::multiset<std::string> applied;
  for (const standin::ReceivedFrame& frame : server.Received(server.Connections("whiteboard")[0].id)) {
    MWhiteBoardMessage record;
    ASSERT_TRUE(record.ParsePartialFromString(frame.data));
    if (record.has_mroutertablemsg())
      for (const std::string& id : record.mroutertablemsg().smediaidlist()) applied.insert(id);
  }
  EXPECT_EQ(applied, (std::multiset<std::string>{"wb1", "wb2"}));

  Close("wb1");
  EXPECT_TRUE(server.Connections("whiteboard")[0].open);
  EXPECT_TRUE(Of(msg::kHeartBeatStop).empty());
  Close("wb2");
  ASSERT_TRUE(server.WaitConnections("whiteboard", [](const auto& list) { return !list[0].open; }));
  ASSERT_EQ(Of(msg::kHeartBeatStop).size(), 1u);
  EXPECT_EQ(Of(msg::kHeartBeatStop)[0].Str(0), key);

  Open("wb3", false);
  ASSERT_TRUE(WaitOpen({{"wb3"}}));
  ASSERT_TRUE(client->Tap().WaitCount(msg::kHeartBeatStart, 2));
  EXPECT_EQ(Of(msg::kHeartBeatStart)[1].Str(3), key);
}

// Whiteboards open and close on pool 0 while records for another arrive on
// the network thread: every record reaches the GUI, in order.
TEST_F(WhiteboardChannels, OpeningAndClosingWhileRecordsArriveLosesNothing) {
  Open("wb1", false);
  ASSERT_TRUE(WaitOpen({{"wb1"}}));
  Member bob(server, "bob", kBob);
  bob.Join("wb1");
  bob.NextOf(WHITEBOARDTYPE_DATAEND);
  constexpr int kRecords = 300;
  std::thread sender([&] {
    for (int i = 0; i < kRecords; ++i)
      bob.Send(Data("wb1", WHITEBOARDTYPE_ADDDATA, "r-" + std::to_string(i),
                    "<o n='" + std::to_string(i) + "'/>"));
  });
  for (int i = 0; i < 20; ++i) {
    Open("wb" + std::to_string(2 + i % 3), i % 2 == 0);
    if (i % 4 == 3) Close("wb" + std::to_string(2 + i % 3));
  }
  sender.join();
  ASSERT_TRUE(client->Tap().WaitCount(msg::kOnWBoardDataAdded, kRecords));
  const std::vector<testrec::Line> added = Of(msg::kOnWBoardDataAdded);
  for (int i = 0; i < kRecords; ++i)
    EXPECT_EQ(added[static_cast<std::size_t>(i)].Str(2), "r-" + std::to_string(i));
}

// Lost signalling closes every whiteboard, and with the last the connection.
TEST_F(WhiteboardChannels, LostSignallingClosesEveryWhiteboard) {
  Open("wb1", false);
  Open("wb2", false);
  ASSERT_TRUE(WaitOpen({{"wb1", "wb2"}}));
  client->Post(msg::kOnImDisconnected, ParamXml());
  ASSERT_TRUE(server.WaitConnections("whiteboard", [](const auto& list) { return !list[0].open; }));
  ASSERT_TRUE(client->Tap().WaitFor(msg::kHeartBeatStop).has_value());
}

}  // namespace

// A shared document of bob's reaches alice as page pictures: bob announces
// the pages on the whiteboard, alice's module fetches them from nginx
// through the real file-transfer module, one after another.
class WhiteboardDocuments : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!standin::NginxProcess::Available()) GTEST_SKIP() << "nginx is not installed";
    ASSERT_TRUE(server.Ready());
    char pattern[] = "/tmp/skribo-docs-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    std::filesystem::create_directories(root + "/www/wb1");
    for (int page = 1; page <= 3; ++page)
      std::ofstream(root + "/www/wb1/doc_" + std::to_string(page) + ".jpg") << "page " << page;
    std::ofstream(root + "/www/wb1/slide") << "no dot";
    nginx = std::make_unique<standin::NginxProcess>(standin::NginxProcess::Options{root + "/www", "", ""});
    ASSERT_TRUE(nginx->Ready()) << nginx->ErrorLog();
    // The file role stores uploads where nginx serves them.
    ASSERT_TRUE(server
                    .Command({{"cmd", "set"},
                              {"role", "file"},
                              {"store_dir", root + "/www"},
                              {"url_base", "http://127.0.0.1:" + std::to_string(nginx->Port())}})["ok"]
                    .Bool());
    client = std::make_unique<testbus::ChannelTestBus>(server, std::vector<std::string>{"Ferrix", "Skribo"},
                                                       "OnWBoardPageBackground=sisi;HeartBeatStart=iiis",
                                                       std::map<int, int>{{5, server.Port("whiteboard")}});
    ASSERT_TRUE(client->Started());
    ASSERT_TRUE(client->LogIn("alice", "alice-pw", kAlice));
  }
  void TearDown() override {
    client.reset();
    nginx.reset();
    std::error_code ec;
    if (!root.empty()) std::filesystem::remove_all(root, ec);
  }
  void OpenDocument(const std::string& mediaId) {
    ParamXml list;
    list.AddInt(2)
        .AddString(root + "/board/" + mediaId + "/")
        .AddString(mediaId)
        .AddString("127.0.0.1")
        .AddInt(server.Port("whiteboard"))
        .AddBool(false);
    client->Post(msg::kCreateWBoardChannel, list);
  }
  static MWhiteBoardMessage AddDoc(const std::string& mediaId, int page, const std::string& url) {
    MWhiteBoardMessage record;
    record.set_smediaid(mediaId);
    record.set_ewhiteboardtype(WHITEBOARDTYPE_ADDDOC);
    MFileDescMessage* desc = record.mutable_mdocfiledescmsg();
    desc->set_sfilename("doc.odt");
    desc->set_sfileid("WHITEBOARD_" + mediaId + "_" + std::to_string(page));
    desc->set_sdownurl(url);
    return record;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  standin::StandinProcess server{{"signalling", "whiteboard", "file"}};
  std::string root;
  std::unique_ptr<standin::NginxProcess> nginx;
  std::unique_ptr<testbus::ChannelTestBus> client;
};

TEST_F(WhiteboardDocuments, AnnouncedPagesArriveInOrderAndAMissingOneIsGivenUp) {
  Member bob(server, "bob", kBob);
  bob.Join("wb1");
  OpenDocument("wb1");
  ASSERT_TRUE(server.WaitOpenMediaIds("whiteboard", {{"wb1"}, {"wb1"}}));
  bob.Send(AddDoc("wb1", 1, nginx->Url("/wb1/doc_1.jpg")));
  bob.Send(AddDoc("wb1", 2, nginx->Url("/wb1/missing.jpg")));
  bob.Send(AddDoc("wb1", 3, nginx->Url("/wb1/doc_3.jpg")));
  bob.Send(AddDoc("wb1", 4, nginx->Url("/wb1/slide")));
  ASSERT_TRUE(client->Tap().WaitCount(msg::kOnWBoardPageBackground, 4));
  const std::vector<testrec::Line> pages = client->Tap().Of(msg::kOnWBoardPageBackground);
  const std::string dir = root + "/board/wb1/";
  EXPECT_EQ(pages[0].text, "20208\ts:wb1\ti:1\ts:" + dir + "doc_1.jpg\ti:0");
  EXPECT_EQ(pages[1].text, "20208\ts:wb1\ti:2\ts:\ti:404");
  EXPECT_EQ(pages[2].text, "20208\ts:wb1\ti:3\ts:" + dir + "doc_3.jpg\ti:0");
  EXPECT_EQ(pages[3].text, "20208\ts:wb1\ti:4\ts:" + dir + "slide_4.jpg\ti:0");
  EXPECT_EQ(Read(dir + "doc_1.jpg"), "page 1");
  EXPECT_EQ(Read(dir + "doc_3.jpg"), "page 3");
  EXPECT_EQ(Read(dir + "slide_4.jpg"), "no dot");
}

// Alice shares a picture: it goes up to the file role, bob hears the page
// announced under the whiteboard's folder of the store, and the
// announcement brings the same bytes back down from nginx.
TEST_F(WhiteboardDocuments, ASharedPictureGoesUpIsAnnouncedAndComesBackDown) {
  const std::string picture = root + "/photo.png";
  std::ofstream(picture) << std::string(70000, 'p') << "end";
  Member bob(server, "bob", kBob);
  bob.Join("wb1");
  ParamXml share;
  share.AddString(root + "/board/wb1/")
      .AddString("wb1")
      .AddString("127.0.0.1")
      .AddInt(server.Port("whiteboard"))
      .AddString("127.0.0.1")
      .AddInt(server.Port("file"))
      .AddBool(true)
      .AddString(picture)
      .AddString("conf-file-1")
      .AddInt(0)
      .AddLongLong(0)
      .AddBool(false)
      .AddString("");
  client->Post(msg::kCreateShareDocChannel, share);
  const MWhiteBoardMessage announced = bob.NextOf(WHITEBOARDTYPE_ADDDOC);
  EXPECT_EQ(announced.smediaid(), "wb1");
  EXPECT_EQ(announced.mdocfiledescmsg().sfilename(), "photo.png");
  EXPECT_EQ(announced.mdocfiledescmsg().sfileid(), "WHITEBOARD_wb1_1");
  EXPECT_EQ(announced.mdocfiledescmsg().sdownurl(), nginx->Url("/wb1/photo.png"));
  EXPECT_EQ(Read(root + "/www/wb1/photo.png"), Read(picture));
  ASSERT_TRUE(client->Tap().WaitFor(msg::kOnWBoardPageBackground).has_value());
  EXPECT_EQ(client->Tap().Of(msg::kOnWBoardPageBackground)[0].text,
            "20208\ts:wb1\ti:1\ts:" + picture + "\ti:0");

  OpenDocument("wb2");
  bob.Join("wb2");
  ASSERT_TRUE(server.WaitConnections("whiteboard", [](const auto& list) { return list.size() >= 2; }));
  MWhiteBoardMessage again = announced;
  again.set_smediaid("wb2");
  again.mutable_mdocfiledescmsg()->set_sfileid("WHITEBOARD_wb2_1");
  bob.Send(again);
  ASSERT_TRUE(client->Tap().WaitCount(msg::kOnWBoardPageBackground, 2));
  const std::string copy = root + "/board/wb2/photo.png";
  EXPECT_EQ(client->Tap().Of(msg::kOnWBoardPageBackground)[1].text, "20208\ts:wb2\ti:1\ts:" + copy + "\ti:0");
  EXPECT_EQ(Read(copy), Read(picture));
}
