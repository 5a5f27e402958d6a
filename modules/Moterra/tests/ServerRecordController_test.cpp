// The server-recording strategy on a recording core with a manual clock:
// the URL bases of the record entry, recordings and live broadcasts with
// what they push, store and announce, stray stops and starts without a
// record server, the channel's VOD and live notices, and the snapshot
// downloads with their retries.
#include "ServerRecordController.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "GoldenBatch.h"
#include "StrategyCore.h"
#include "hubrix/MessageIds.h"

namespace server_record_test {

namespace msg = hubrix::msg;
using moterra::test::kConf;

QuarvMessage RecordConfig(bool withRecord) {
  QuarvMessage envelope = palvo::proto::MakeEnvelope(EMESSAGETYPE_GETMEDIACONFIG, BT_IM);
  MMediaConfigMessage* status = envelope.mutable_mgetmediaconfigmsg()->add_mmediaconfigmsglist();
  status->set_emediatype(EMEDIATYPE_CONFSTATUS);
  MIpAddrMessage* statusIp = status->add_mipaddrmsglist();
  statusIp->set_sip("203.0.113.99");
  statusIp->set_nport(6111);
  statusIp->set_eiptype(EIPTYPE_TCP);
  if (withRecord) {
    MMediaConfigMessage* record = envelope.mutable_mgetmediaconfigmsg()->add_mmediaconfigmsglist();
    record->set_emediatype(EMEDIATYPE_RECORD);
    MIpAddrMessage* ip = record->add_mipaddrmsglist();
    ip->set_srtmpurl("rtmp://203.0.113.5:1935/live/");
    ip->set_svodurl("http://203.0.113.5:8080/vod/play.html?file=");
    ip->set_slivebroadcasturl("http://203.0.113.5:8080/live/");
  }
  return envelope;
}

// One controller on its own core. The core is declared first, so it outlives the controller that
// was given its address. The clock reads now through a pointer to this object, so a Fixture must
// not move once Begin has run.
struct Fixture {
  moterra::test::StrategyCore core;
  CServerRecordController record;
  std::int64_t now = 1000;
};
using Step = std::function<void(Fixture&)>;

// Makes a step that runs later, on whichever Fixture it is handed. The capture copies the pointer
// and not the text, so id must outlive the step; the callers here pass string literals.
Step Start(const char* id) {
  return [=](Fixture& f) { f.record.StartServerRecord(id, "Weekly"); };
}
Step Stop() {
  return [](Fixture& f) { f.record.ServerRecord(); };
}
Step StartLive(const char* id) {
  return [=](Fixture& f) { f.record.StartLive(id, "Town hall"); };
}
Step StopLive() {
  return [](Fixture& f) { f.record.StopLive(); };
}
// Advances the manual clock without sleeping. Start, Later(42), Stop therefore gives a recording
// of exactly 42 seconds.
Step Later(int seconds) {
  return [=](Fixture& f) { f.now += seconds; };
}

// "<S|P><id> <item> ...", 118's notice and 189's record as protoc's text.
std::vector<std::string> Transcript(moterra::test::StrategyCore& core) {
  // Calls with other ids are left out of the transcript, so an empty expectation means that none
  // of these were made, not that the core heard nothing at all.
  const std::initializer_list<int> ids = {msg::kStartSendRTMP,
                                          msg::kStopSendRTMP,
                                          msg::kSendDBMediaMsg,
                                          msg::kSendGroupMediaMsg,
                                          msg::kOnRecordError,
                                          msg::kOnRecordVodAdded,
                                          msg::kOnRecordVodDeleted,
                                          msg::kOnRecordVodSnapshotReport,
                                          msg::kOnRecordLiveBroadcastStarted,
                                          msg::kOnRecordLiveBroadcastStoped,
                                          msg::kFileTransDownloadFile,
                                          msg::kTimerStart,
                                          msg::kRecordSnapshotRetryDue};
  moterra::test::GoldenBatch batch;
  // Two passes are needed because the batch decodes all its messages in one go: the first pass
  // collects the items and hands the serialized ones to the batch, the second puts the decoded
  // text where the bytes were.
  std::vector<std::pair<std::string, std::vector<std::string>>> lines;
  std::vector<std::vector<int>> rows;
  // Counts the messages added so far, which makes it the index under which batch.Text later finds
  // each one. It must go up once per batch.Add and at no other time.
  int next = 0;
  for (const auto& call : core.CallsOf(ids)) {
    std::vector<std::string> items;
    std::vector<int> decoded;
    for (std::size_t i = 0; i < call.items.size(); ++i) {
      // A non-null type marks an item that holds a serialized message: the second item of
      // kSendGroupMediaMsg, after the conference id, and the first of kSendDBMediaMsg. Everything
      // else is already plain text.
      const char* type = nullptr;
      if (call.msgId == msg::kSendGroupMediaMsg && i == 1) type = "MConfTransMessage";
      if (call.msgId == msg::kSendDBMediaMsg && i == 0) type = "MDBMediaMessage";
      if (type) batch.Add(type, call.items[i]);
      items.push_back(call.items[i]);
      // Keeps rows parallel to lines: -1 means the item is printed as it is, any other value is
      // its place in the batch.
      decoded.push_back(type ? next++ : -1);
    }
    lines.emplace_back((call.posted ? "P" : "S") + std::to_string(call.msgId), std::move(items));
    rows.push_back(std::move(decoded));
  }
  // A run without serialized items has nothing to decode, so the batch is left alone.
  if (next > 0) EXPECT_TRUE(batch.Decode());
  std::vector<std::string> out;
  for (std::size_t l = 0; l < lines.size(); ++l) {
    std::string text = lines[l].first;
    for (std::size_t i = 0; i < lines[l].second.size(); ++i)
      text += " " + (rows[l][i] < 0 ? lines[l].second[i] : "{" + batch.Text(rows[l][i]) + "}");
    out.push_back(text);
  }
  return out;
}

// One row of a table test. The expected list is the whole transcript in order, so an extra call
// fails the case just as a missing one does.
struct Case {
  const char* name;
  bool withRecord;
  std::vector<Step> steps;
  std::vector<std::string> expected;
};

// Gives each test one temporary folder and each case a fresh controller and core. The folder lives
// as long as the test, so files written by one case are still there for the next.
class ServerRecordControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    // mkdtemp overwrites the X characters in place, hence a modifiable string rather than a
    // literal.
    std::string pattern = (fs::temp_directory_path() / "palvo-record-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
  }
  void TearDown() override {
    // The controller is shut down before its work folder is deleted from under it.
    End();
    // The error_code overload does not throw, so a folder that cannot be removed does not fail the
    // test.
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
  }
  // Brings a new controller to the state of a member inside a conference: logged in, media config
  // received, conference set. Forget comes last, so that the calls made on the way do not show up
  // in the transcript.
  void Begin(bool withRecord) {
    End();
    m_f = std::make_unique<Fixture>();
    m_f->core.workDir = m_dir;
    // The lambda holds a raw pointer and reads now at each call, so later steps can move the time.
    // The Fixture is on the heap and stays put until End releases it.
    Fixture* f = m_f.get();
    m_f->record.SetClock([f] { return f->now; });
    m_f->record.Initialize(&m_f->core);
    const QuarvMessage login = moterra::test::LoginAnswer();
    m_f->record.OnRecvMessageLogin(&login);
    const QuarvMessage config = RecordConfig(withRecord);
    m_f->record.OnRecvMessageGetMediaConfig(&config);
    m_f->record.SetConfInfo(kConf, 3);
    m_f->core.Forget();
  }
  // May be called at any time, also twice or before the first Begin. Uninitialize runs while the
  // core still exists.
  void End() {
    if (!m_f) return;
    m_f->record.Uninitialize();
    m_f.reset();
  }
  std::vector<std::string> Run(bool withRecord, const std::vector<Step>& steps) {
    Begin(withRecord);
    for (const Step& step : steps) step(*m_f);
    return Transcript(m_f->core);
  }

  std::string m_dir;
  std::unique_ptr<Fixture> m_f;
};

TEST(ServerRecordUrls, HostsReplacedAsTheRecordEntryAsks) {
  struct Row {
    const char* url;
    char stop;
    const char* expected;
  };
  const Row rows[] = {
      {"rtmp://203.0.113.5:1935/live/", '/', "rtmp://10.0.0.1/live/"},
      {"http://203.0.113.5:8080/vod/", ':', "http://10.0.0.1:8080/vod/"},
      {"no-scheme/live/", '/', "no-scheme/live/"},
      {"rtmp://host-without-path", '/', "rtmp://host-without-path"},
      {"http://host/vod/", ':', "http://host/vod/"},
  };
  for (const Row& row : rows) EXPECT_EQ(moterra::ReplaceUrlHost(row.url, "10.0.0.1", row.stop), row.expected);
  // The player page and its query are dropped, and the id serves as both folder and file name.
  EXPECT_EQ(moterra::SnapshotUrl("http://h:80/vod/play.html?file=", "r1"), "http://h:80/vod/r1/r1.jpg");
  EXPECT_EQ(moterra::SnapshotUrl("http://h:80/vod/", "r1"), "http://h:80/vod/r1r1/r1.jpg");
}

// Text of a VOD entry as user 9 announces it. Its URLs are the configured bases with the host
// replaced and port 8080 kept, followed by the id; r1 gives play.html?file=r1 and r1/r1.jpg.
std::string Vod(const std::string& id, const std::string& name, int seconds) {
  return "mVodMsgList { nUserID: 9 sVodID: \"" + id + "\" sVodName: \"" + name +
         "\" sVodUrl: \"http://127.0.0.1:8080/vod/play.html?file=" + id +
         "\" sVodSnapShotUrl: \"http://127.0.0.1:8080/vod/" + id + "/" + id +
         ".jpg\" nVodTime: " + std::to_string(seconds) + " }";
}
// The posted request that has the database service add the record. The group id follows the VOD
// because text format prints fields by number, not in the order they were set.
std::string Stored(const std::string& vod) {
  return "P189 {eDBMessageType: EDBMSGTYPE_CONFDB mConfDBMsg { eConfDBType: ECONFDBTYPE_ADDRECORD "
         "mConfDescMsg { " +
         vod + " nGroupID: 3000000042 } }}";
}
std::string Rtmp(const std::string& body) {
  return "S118 3000000042 {eConfType: CONFMSGTYPE_RTMP nGroupID: 3000000042 mRtmpNotifyMsg { " + body + " }}";
}
// The channel notice that goes with Stored; both take the same Vod text, so the tests also hold
// the two to identical contents.
std::string Added(const std::string& vod) {
  return Rtmp("eRtmpNotifyType: ERTMPNOTIFYTYPE_VOD mVodNotifyMsg { eMgrOperType: EMGROPERTYPE_ADD " + vod +
              " }");
}

TEST_F(ServerRecordControllerTest, RecordingsAndLiveBroadcasts) {
  const std::string liveStart =
      "eRtmpNotifyType: ERTMPNOTIFYTYPE_LIVE mLiveNotifyMsg { eLiveNotifyType: ELIVENOTIFYTYPE_START "
      "mLiveMsg { "
      "nUserID: 9 sLiveID: \"r2\" sLiveName: \"Town hall\" sLiveUrl: \"http://127.0.0.1:8080/live/r2\" } }";
  // Unlike the start, the stop notice names just the user and the live id, without name or URL.
  const std::string liveStop =
      "eRtmpNotifyType: ERTMPNOTIFYTYPE_LIVE mLiveNotifyMsg { eLiveNotifyType: ELIVENOTIFYTYPE_STOP mLiveMsg "
      "{ "
      "nUserID: 9 sLiveID: \"r2\" } }";
  // Order matters in these lists. A recording stops its push (137) before it is stored and
  // announced, while a live broadcast first tells the channel that it ended, then stops the push
  // and becomes a VOD. Without a record entry both kinds of start post 20517, and the stops after
  // them find nothing running and stay silent.
  const Case cases[] = {
      {"a recording pushes to the record server, then is stored and announced with its length; a second stop "
       "is stray",
       true,
       {Start("r1"), Later(42), Stop(), Stop()},
       {"P136 rtmp://127.0.0.1/live/r1", "P137", Stored(Vod("r1", "Weekly", 42)),
        Added(Vod("r1", "Weekly", 42))}},
      {"a stop without a start stores nothing", true, {Stop(), StopLive()}, {}},
      {"a start before any record entry pushes nothing and tells the GUI",
       false,
       {Start("r1"), Later(3), Stop(), StartLive("r2"), StopLive()},
       {"P20517 1", "P20517 1"}},
      {"a live broadcast is announced, and its stop announced before it is stored as a VOD",
       true,
       {StartLive("r2"), Later(7), StopLive(), StopLive()},
       {"P136 rtmp://127.0.0.1/live/r2", Rtmp(liveStart), Rtmp(liveStop), "P137",
        Stored(Vod("r2", "Town hall", 7)), Added(Vod("r2", "Town hall", 7))}},
      {"a VOD is deleted at the database service and on the channel",
       true,
       {[](Fixture& f) { f.record.DelServerRecord(kConf, "r9"); }},
       {"P189 {eDBMessageType: EDBMSGTYPE_CONFDB mConfDBMsg { eConfDBType: ECONFDBTYPE_DELRECORD "
        "mConfDescMsg { "
        "mVodMsgList { sVodID: \"r9\" } nGroupID: 3000000042 } }}",
        Rtmp("eRtmpNotifyType: ERTMPNOTIFYTYPE_VOD mVodNotifyMsg { eMgrOperType: EMGROPERTYPE_DEL "
             "mVodMsgList { "
             "sVodID: \"r9\" } }")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run(c.withRecord, c.steps), c.expected);
  }
}

// A notice as another member would send it: user 21, not the logged-in user 9. Several ids make
// one notice with several VODs.
MConfTransMessage VodNotice(EMGROPERTYPE oper, std::initializer_list<const char*> ids) {
  MConfTransMessage notice;
  notice.set_econftype(CONFMSGTYPE_RTMP);
  notice.set_ngroupid(kConf);
  notice.mutable_mrtmpnotifymsg()->set_ertmpnotifytype(ERTMPNOTIFYTYPE_VOD);
  MVodNotifyMessage* vods = notice.mutable_mrtmpnotifymsg()->mutable_mvodnotifymsg();
  vods->set_emgropertype(oper);
  for (const char* id : ids) {
    MVodMessage* vod = vods->add_mvodmsglist();
    vod->set_nuserid(21);
    vod->set_svodid(id);
    vod->set_svodname("n");
    vod->set_nvodtime(5);
  }
  return notice;
}
// Name and URL are filled in for a stop as well, although the stop event expected below passes on
// just the user and the live id.
MConfTransMessage LiveNotice(ELIVENOTIFYTYPE type) {
  MConfTransMessage notice;
  notice.set_econftype(CONFMSGTYPE_RTMP);
  notice.set_ngroupid(kConf);
  notice.mutable_mrtmpnotifymsg()->set_ertmpnotifytype(ERTMPNOTIFYTYPE_LIVE);
  MLiveNotifyMessage* live = notice.mutable_mrtmpnotifymsg()->mutable_mlivenotifymsg();
  live->set_elivenotifytype(type);
  live->mutable_mlivemsg()->set_nuserid(21);
  live->mutable_mlivemsg()->set_sliveid("l1");
  live->mutable_mlivemsg()->set_slivename("Live");
  live->mutable_mlivemsg()->set_sliveurl("http://h/live/l1");
  return notice;
}
// The notice is taken and captured by value, so the step owns its copy and may run after the
// caller's message is gone.
Step Hear(MConfTransMessage notice) {
  return [=](Fixture& f) { f.record.OnRecvConfMediaMsg(notice); };
}

TEST_F(ServerRecordControllerTest, ChannelNoticesBecomeGuiEvents) {
  MConfTransMessage other = LiveNotice(ELIVENOTIFYTYPE_START);
  // The live-start content stays in place and just the outer type changes, so silence here shows
  // that the type decides and not the payload.
  other.set_econftype(CONFMSGTYPE_SCREENCAP);
  const std::vector<std::string> got = Run(
      true, {Hear(VodNotice(EMGROPERTYPE_ADD, {"v1", "v2"})), Hear(VodNotice(EMGROPERTYPE_DEL, {"v1"})),
             Hear(LiveNotice(ELIVENOTIFYTYPE_START)), Hear(LiveNotice(ELIVENOTIFYTYPE_STOP)), Hear(other)});
  // A notice with two VODs gives two events, one for each. The notices carry no VOD URLs, hence
  // the empty attributes.
  const std::vector<std::string> expected = {
      "P21501 3000000042 <vod id='v1' name='n' snapshoturl='' time='5' url='' userid='21'/>",
      "P21501 3000000042 <vod id='v2' name='n' snapshoturl='' time='5' url='' userid='21'/>",
      "P21502 3000000042 v1",
      "P21504 3000000042 <live id='l1' name='Live' url='http://h/live/l1' userid='21'/>",
      "P21505 3000000042 21 l1"};
  EXPECT_EQ(got, expected);
}

TEST_F(ServerRecordControllerTest, SnapshotsDownloadedRetriedAndRefused) {
  namespace fs = std::filesystem;
  const std::string dir = m_dir + "/Users/9/vod/3000000042";
  const std::string url = "http://127.0.0.1:8080/vod/v1/v1.jpg";
  // The transfer id is the VOD id with VOD_ in front. The controller recognizes its own transfers
  // by this prefix when results come back.
  const std::string download = "S11110 " + url + " VOD_v1 " + dir + "/v1.jpg 1";
  // Both texts are captured as pointers; url lives until the end of the test, so url.c_str()
  // remains valid while the steps run.
  auto snapshot = [](const char* id, const char* where) {
    return [=](Fixture& f) { f.record.GetConfVodSnapshot(kConf, id, where); };
  };
  auto fail = [](const char* id, int type) {
    return [=](Fixture& f) { f.record.OnTransFail(id, 404, type); };
  };
  // Calls the retry directly, in place of the timer and the pool that would lead to it.
  auto fire = [](const char* key) { return [=](Fixture& f) { f.record.RetrySnapshot(key); }; };
  auto done = [](const char* id, const char* file, int type) {
    return [=](Fixture& f) { f.record.OnTransSucc(id, file, 10, type, "", 0, nullptr); };
  };
  // Checks the count in the middle of a run, between two steps, which the transcript alone could
  // not show.
  auto pending = [](std::size_t n) { return [=](Fixture& f) { EXPECT_EQ(f.record.PendingSnapshots(), n); }; };
  // In the first case the failure of plain v1 is ignored for want of the prefix, and each failure
  // of VOD_v1 starts a timer. The first request and the three retries make four downloads; the
  // fourth fire drops the entry, and the fifth finds nothing to do.
  const Case cases[] = {
      {"a failing snapshot is tried once and retried three times, then dropped",
       true,
       {snapshot("v1", url.c_str()), fail("v1", 2), fail("VOD_v1", 2), fire("VOD_v1"), fail("VOD_v1", 2),
        fire("VOD_v1"), fire("VOD_v1"), pending(1), fire("VOD_v1"), pending(0), fire("VOD_v1")},
       {download, "S181 18 VOD_v1 2 0", download, "S181 18 VOD_v1 2 0", download, download}},
      {"the timer's tick hands the retry to pool 0",
       true,
       {[](Fixture& f) { f.record.NotifyOverTime("VOD_v1", nullptr); }},
       {"P10124 VOD_v1"}},
      {"a downloaded snapshot is reported; other ids and directions are not",
       true,
       {snapshot("v1", url.c_str()), done("VODX_v1", "x", 2), done("VOD_v1", "up", 1),
        done("VOD_v1", "f.jpg", 2), pending(0), fail("VODX_v1", 2), fail("VOD_v1", 1)},
       {download, "P21503 v1 f.jpg"}},
      {"a snapshot on disk is reported at once",
       true,
       {[dir](Fixture&) {
          fs::create_directories(dir);
          // The temporary stream closes at the end of the statement, so the file is complete
          // before the next step looks for it.
          std::ofstream(dir + "/v2.jpg") << "jpg";
        },
        snapshot("v2", "http://127.0.0.1:8080/vod/v2/v2.jpg")},
       {"P21503 v2 " + dir + "/v2.jpg"}},
      {"ids that name no plain file and URLs that are not http get nothing",
       true,
       {snapshot("", url.c_str()), snapshot("..", url.c_str()), snapshot("a/b", url.c_str()),
        snapshot("a\\b", url.c_str()), snapshot(".hidden", url.c_str()), snapshot("v3", "file:///etc/passwd"),
        snapshot("v3", "ftp://h/v3.jpg"), pending(0)},
       {}},
      {"a VOD list asks for every listed snapshot; a text that is no list does nothing",
       true,
       {[url](Fixture& f) {
         // v4 has no snapshot URL, so the list leads to one download, for v1.
         f.record.GetConfVodListResponse(
             kConf, ("<xml><vod id='v1' snapshoturl='" + url + "'/><vod id='v4'/></xml>").c_str());
         f.record.GetConfVodListResponse(kConf, "<xml");
       }},
       {download}},
  };
  // v2.jpg stays on disk after its case, so a case placed after that one must use another id if it
  // expects a download.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run(c.withRecord, c.steps), c.expected);
  }
}

}  // namespace server_record_test
