// The conference module object against a recording core: its registration
// table, the dispatch of server envelopes, the login and disconnect hooks.
#include "Moterra.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "AudioConfStrategy.h"
#include "BytesCore.h"
#include "ChatConfStrategy.h"
#include "ConfEnvelopeRoute.h"
#include "ConfStrategyPlaceholder.h"
#include "ConfUserDomainCache.h"
#include "LoopbackListener.h"
#include "ProtoUtil.h"
#include "RecordingStrategy.h"
#include "hubrix/MessageIds.h"
#include "palvo/LogController.h"
#include "util/ParamXml.h"

namespace {

using moterra::test::Listener;

namespace fs = std::filesystem;
using moterra::ConfAnswer;
using moterra::ConfStrategyKind;
using moterra::EnvelopeRoute;
using moterra::test::RecordingStrategy;
using moterra::test::StrategyJournal;

using moterra::test::kOwn;

using moterra::test::BytesCore;
using moterra::test::LoginAnswer;

// Only the group id varies between callers; server 3, the subject and the own user as chair are
// fixed. Tests put the result straight into the module through SetCurrentConfForTest or
// AddConfDescForTest, so no enter exchange has to be played first.
MConfDescMessage Conference(std::int64_t id) {
  MConfDescMessage desc;
  desc.set_ngroupid(id);
  desc.set_nserverid(3);
  desc.set_ssubject("Plan");
  desc.mutable_mchairuserbasemsg()->set_nuserid(kOwn);
  return desc;
}

// A module with recording strategies on a recording core.
class MoterraTest : public ::testing::Test {
 protected:
  // The factory has to be set before Initialize, because that call creates the strategies and
  // registers their handlers. If Initialize fails, the fatal assertion here keeps the test body
  // from running.
  void SetUp() override {
    m_module.SetStrategyFactory(moterra::test::RecordingFactory(m_journal));
    ASSERT_TRUE(m_module.Initialize(&m_core));
  }
  // Runs while the core and the journal are still alive, as the strategies hold a reference to the
  // journal and their handlers are registered at the core.
  void TearDown() override { m_module.Uninitialize(); }

  // Calls the login handler directly on the test's thread instead of going through the core. The
  // envelope is a local, so its pointer holds only for the duration of the call.
  void LogIn() {
    const QuarvMessage login = LoginAnswer();
    m_module.OnRecvMessageLogin(&login);
  }

  // Members are destroyed in reverse order: the module goes first, then the journal its strategies
  // write to, then the core. Keep m_module last.
  BytesCore m_core;
  StrategyJournal m_journal;
  CMoterra m_module;
};

// ---- Registration ----

struct Row {
  // One expected registration. The pool has no column because the tests require pool 0 for every
  // row.
  int id;
  int filter;
  const char* name;
};

// The order counts: the test walks this list by index beside the core's registrations, so a
// handler added to the module needs its row at the same position. A message id alone does not
// identify a row, since 102, 183, 190 and 20501 come back in strategy tables below.
const Row kModuleRows[] = {
    {11001, 0, "CMoterra::CreateGroup"},
    {11004, 0, "CMoterra::DelGroup"},
    {10101, 0, "CMoterra::EnterConf"},
    {10119, 0, "CMoterra::QuickEnterConf"},
    {10102, 0, "CMoterra::ExitConf"},
    {11006, 0, "CMoterra::InviteJoinGroup"},
    {11005, 0, "CMoterra::LeaveGroup"},
    {10103, 0, "CMoterra::KickConf"},
    {10106, 0, "CMoterra::ResumeConf"},
    {10104, 0, "CMoterra::GetConfUserList"},
    {10105, 0, "CMoterra::GetConfVodList"},
    {20501, 0, "CMoterra::onGetVideoMsg"},
    {116, 0, "CMoterra::SubscribeConfUserStatus"},
    {10107, 0, "CMoterra::ConfMute"},
    {11003, 0, "CMoterra::ModifyGroupInfo"},
    {118, 0, "CMoterra::sendGroupMediaMsg"},
    {102, 1, "CMoterra::OnRecvMessage"},
    {190, 0, "CMoterra::OnRecvDBMediaMsg"},
    {115, 0, "CMoterra::OnRecvConfMediaMsg"},
    {185, 11, "CMoterra::SendHeartBeat"},
    {186, 11, "CMoterra::OnHeartBeatOverTime"},
    {119, 0, "CMoterra::NotifyConf"},
    {10117, 0, "CMoterra::ChangeChairUser"},
    {10118, 0, "CMoterra::NotifyConfAllMessage"},
    {183, 11, "CMoterra::NotifyOverTime"},
    {10111, 0, "CMoterra::SetRemoteVideoSetting"},
    // The hand-offs of a written route apply and a reopening to pool 0.
    {hubrix::msg::kConfRouteApplied, 0, "CMoterra::OnConfRouteApplied"},
    {hubrix::msg::kConfChannelReopen, 0, "CMoterra::OnConfChannelReopen"},
    // And of the database's conference messages and the reminders.
    {hubrix::msg::kConfDBMediaMsg, 0, "CMoterra::OnConfDBMediaMsg"},
    {hubrix::msg::kConfReminderDue, 0, "CMoterra::OnConfReminderDue"},
};

// These handlers come before the module's own rows. Only their names and pool are checked here;
// the id and filter of the first three are checked through kLoginRows, where each shipped strategy
// repeats them.
const char* const kBaseNames[] = {"CGlobalController::OnRecvMessageLogin",
                                  "CGlobalController::OnRecvMessageGetMediaConfig",
                                  "CGlobalController::SignalDisConnect", "CMediaController::OnUseProxy"};

// Creation order, one Ping for each recording strategy. RecordingStrategy builds the name from
// StrategyClassName plus "::Ping", so a renamed class must be renamed here too.
const char* const kStrategyNames[] = {
    "CAudioConfStrategy::Ping",      "CVideoConfStrategy::Ping",     "CVideoMixerConfStrategy::Ping",
    "CWBoardConfStrategy::Ping",     "CChatConfStrategy::Ping",      "CPermissionStrategy::Ping",
    "CSipConfStrategy::Ping",        "CVoteConfStrategy::Ping",      "CFileConfStrategy::Ping",
    "CServerRecordController::Ping", "CScreenCapConfStrategy::Ping",
};

TEST(MoterraRegistration, BasesThenTheModuleThenEachStrategyInCreationOrder) {
  fundara_test::FakeCore core;
  StrategyJournal journal;
  CMoterra module;
  module.SetStrategyFactory(moterra::test::RecordingFactory(journal));
  ASSERT_TRUE(module.Initialize(&core));

  // Held as a copy, so that its size can still be compared with the core's list after the second
  // start has been tried.
  const auto registrations = core.Registrations();
  // Fatal on purpose, since the loops below index without a bounds check. The sum is 4 base names
  // + 30 module rows + 11 strategies = 45.
  ASSERT_EQ(registrations.size(), std::size(kBaseNames) + std::size(kModuleRows) + std::size(kStrategyNames));
  // One cursor runs through all three loops: the bases take 0 to 3, the module 4 to 33 and the
  // strategies 34 to 44. A missing or additional row therefore shifts each comparison after it.
  std::size_t at = 0;
  for (const char* name : kBaseNames) EXPECT_EQ(registrations[at++].name, name);
  for (const Row& row : kModuleRows) {
    const auto& r = registrations[at++];
    EXPECT_EQ(r.name, row.name);
    EXPECT_EQ(r.msgId, row.id) << row.name;
    EXPECT_EQ(r.filter, row.filter) << row.name;
    EXPECT_EQ(r.envelopeType, 0) << row.name;
    // The context is compared as a raw address and must be that of the CMoterra object itself.
    EXPECT_EQ(r.context, static_cast<void*>(&module)) << row.name;
  }
  for (const char* name : kStrategyNames) EXPECT_EQ(registrations[at++].name, name);
  for (const auto& r : registrations) EXPECT_EQ(r.poolIndex, 0) << r.name;

  // Each slot holds the strategy of its kind.
  for (std::size_t slot = 0; slot < moterra::kConfStrategyCount; ++slot) {
    const auto kind = static_cast<ConfStrategyKind>(slot);
    // The cast gives null if the slot holds a strategy that did not come from the recording
    // factory, so the fatal check has to stand before Name() is read.
    auto* strategy = dynamic_cast<RecordingStrategy*>(module.Strategy(kind));
    ASSERT_NE(strategy, nullptr);
    EXPECT_EQ(strategy->Name(), moterra::StrategyClassName(kind));
  }

  // A second start registers nothing, with this core or another.
  fundara_test::FakeCore other;
  // Initialize reports false when the module is already started. The two checks after it show that
  // neither core's table changed, so the first start stays in force.
  EXPECT_FALSE(module.Initialize(&core));
  EXPECT_FALSE(module.Initialize(&other));
  EXPECT_EQ(core.Registrations().size(), registrations.size());
  EXPECT_TRUE(other.Registrations().empty());

  module.Uninitialize();
  // All 45 rows must be gone, the strategies' as well as the module's; a row left behind would
  // keep a context pointer to an object about to be destroyed.
  EXPECT_TRUE(core.Registrations().empty());
}

// Every shipped strategy registers its own copy of the login data, then its
// rows.
const Row kLoginRows[] = {
    {102, 2, "CGlobalController::OnRecvMessageLogin"},
    {102, 2, "CGlobalController::OnRecvMessageGetMediaConfig"},
    {20001, 0, "CGlobalController::SignalDisConnect"},
};
// Id 117 appears here and in the video and screen capture tables: three strategies each register
// their own handler for the same user status message.
const Row kAudioRows[] = {
    {117, 0, "CAudioConfStrategy::NotifyConfUserStatus"},
    {10412, 0, "CAudioConfStrategy::MuteConfSpeakers"},
    {10407, 0, "CAudioConfStrategy::SetOutputVol"},
    {10411, 0, "CAudioConfStrategy::MuteConfMic"},
    {176, 0, "CAudioConfStrategy::OnVad"},
    {121, 0, "CAudioConfStrategy::ConfSpeak"},
};
const Row kChatRows[] = {
    {10601, 0, "CChatConfStrategy::SendTextMessage"},
};
// Some ids are shared with other tables: 190 is also a module row, and 153 and 21108 are
// registered by the server record strategy as well. A change to one of these messages reaches more
// than one handler.
const Row kFileRows[] = {
    {11014, 0, "CFileConfStrategy::GroupUploadFile"},
    {153, 0, "CFileConfStrategy::UploadFinished"},
    {11016, 0, "CFileConfStrategy::DelGroupFile"},
    {11018, 0, "CFileConfStrategy::RenameFile"},
    {11017, 0, "CFileConfStrategy::GetGroupFileInfo"},
    {11015, 0, "CFileConfStrategy::GroupUploadFileFromServer"},
    {190, 0, "CFileConfStrategy::OnRecvDBMediaMsg"},
    {21108, 0, "CFileConfStrategy::UploadFailed"},
    {152, 0, "CFileConfStrategy::UploadCancelled"},
};

// The names carry the prefixes CSkribo and COptrel, not the strategy's class name, yet kBuilt
// places the rows under kWBoard. They are compared as literal text. The last row is the one with
// filter 1.
const Row kWBoardRows[] = {
    {11021, 0, "CSkribo::GroupCreateWBoard"},
    {11023, 0, "CSkribo::GroupCreateDocShare"},
    {11024, 0, "CSkribo::GroupCreatePersonalSpaceDoc"},
    {11022, 0, "COptrel::GroupDestroyWBoard"},
    {10201, 1, "COptrel::CancelPrint"},
};
const Row kPermissionRows[] = {
    {10108, 0, "CPermissionStrategy::ApplyForControlPermission"},
    {10110, 0, "CPermissionStrategy::GrantPermission"},
    {10109, 0, "CPermissionStrategy::ReleaseControlPermission"},
    {120, 0, "CPermissionStrategy::GetControlUser"},
};
// Id 102 with filter 1 is the same pair the module registers for its own OnRecvMessage. This
// strategy listens for server envelopes itself, and no case of the dispatch test below routes one
// to it.
const Row kSipRows[] = {
    {11026, 0, "CSipConfStrategy::groupInviteSipH323"},
    {11027, 0, "CSipConfStrategy::groupDestroySipH323"},
    {102, 1, "CSipConfStrategy::OnRecvMessage"},
};
// Besides 117, this table shares 10502, 10503 and 20501 with the mixer's; 20501 is a module row
// too. The two SIP rows are the ones with filter 1.
const Row kVideoRows[] = {
    {10502, 0, "CVideoConfStrategy::OpenVideoDevice"},
    {10503, 0, "CVideoConfStrategy::CCloseVideoDevice"},
    {10112, 0, "CVideoConfStrategy::SyncConfOpenVideo"},
    {10113, 0, "CVideoConfStrategy::CancelSyncConfOpenVideo"},
    {10115, 0, "CVideoConfStrategy::SyncConfOpenVideoToMobile"},
    {10116, 0, "CVideoConfStrategy::CancelSyncConfOpenVideoToMobile"},
    {10114, 0, "CVideoConfStrategy::ChangeSyncConfOpenVideoPos"},
    {11028, 1, "CVideoConfStrategy::OpenVideoToSip"},
    {11029, 1, "CVideoConfStrategy::CloseVideoToSip"},
    {117, 0, "CVideoConfStrategy::NotifyConfUserStatus"},
    {20501, 0, "CVideoConfStrategy::onGetVideoMsg"},
};
const Row kVideoMixerRows[] = {
    {11601, 1, "CVideoMixerConfStrategy::CreateVideoMixer"},
    {11602, 1, "CVideoMixerConfStrategy::DestroyVideoMixer"},
    {11603, 1, "CVideoMixerConfStrategy::AddVideoMixerDevID"},
    {11604, 1, "CVideoMixerConfStrategy::DelVideoMixerDevID"},
    {10502, 0, "CVideoMixerConfStrategy::OpenVideoDevice"},
    {10503, 0, "CVideoMixerConfStrategy::CCloseVideoDevice"},
    {11030, 1, "CVideoMixerConfStrategy::OpenMixerVideoToSipH323"},
    {11031, 1, "CVideoMixerConfStrategy::CloseMixerVideoToSipH323"},
    {20501, 0, "CVideoMixerConfStrategy::onGetVideoMsg"},
};
const Row kScreenCapRows[] = {
    {11032, 0, "CScreenCapConfStrategy::CreateScreenCapture"},
    {11034, 0, "CScreenCapConfStrategy::CloseScreenCapture"},
    {11033, 0, "CScreenCapConfStrategy::SetScreenCaptureLevel"},
    {11035, 0, "CScreenCapConfStrategy::ScreencapStartView"},
    {11036, 0, "CScreenCapConfStrategy::SetScreenCapturePID"},
    {117, 0, "CScreenCapConfStrategy::NotifyConfUserStatus"},
};
// Id 183 stands here with filter 18, while the module's NotifyOverTime takes the same id with
// filter 11. The filter is what tells the two rows apart, so the test compares both numbers.
const Row kServerRecordRows[] = {
    {11501, 0, "CServerRecordController::StartServerRecord"},
    {11502, 0, "CServerRecordController::ServerRecord"},
    {11503, 0, "CServerRecordController::DelServerRecord"},
    {20116, 0, "CServerRecordController::GetConfVodListResponse"},
    {11504, 0, "CServerRecordController::GetConfVodSnapshot"},
    {11505, 0, "CServerRecordController::StartLive"},
    {11506, 0, "CServerRecordController::StopLive"},
    {183, 18, "CServerRecordController::NotifyOverTime"},
    {hubrix::msg::kRecordSnapshotRetryDue, 0, "CServerRecordController::RetrySnapshot"},
    {153, 0, "CServerRecordController::OnTransSucc"},
    {21108, 0, "CServerRecordController::OnTransFail"},
};
const Row kVoteRows[] = {
    {11401, 0, "CBallox::CreateVote"},
    {11402, 0, "CBallox::DestroyVote"},
};

// The built strategies with their rows; every other slot is a placeholder.
struct BuiltStrategy {
  // The key by which the test finds the rows for a slot.
  ConfStrategyKind kind;
  // A view, not a copy: it points into the static arrays above and lets tables of different
  // lengths sit in one array.
  std::span<const Row> rows;
};
// The order of this table is free, because the test looks a kind up instead of walking it. Within
// each row table the order does count. A kind without an entry here is expected to be a
// placeholder.
const BuiltStrategy kBuilt[] = {
    {ConfStrategyKind::kAudio, kAudioRows},
    {ConfStrategyKind::kVideo, kVideoRows},
    {ConfStrategyKind::kVideoMixer, kVideoMixerRows},
    {ConfStrategyKind::kWBoard, kWBoardRows},
    {ConfStrategyKind::kChat, kChatRows},
    {ConfStrategyKind::kPermission, kPermissionRows},
    {ConfStrategyKind::kSip, kSipRows},
    {ConfStrategyKind::kVote, kVoteRows},
    {ConfStrategyKind::kFile, kFileRows},
    {ConfStrategyKind::kServerRecord, kServerRecordRows},
    {ConfStrategyKind::kScreenCap, kScreenCapRows},
};

// No factory is set, so the module builds its shipped strategies. The test then follows
// kCreationOrder and checks each strategy's rows as one unbroken block.
TEST(MoterraRegistration, ShippedSlotsHoldTheBuiltStrategiesAndPlaceholdersForTheRest) {
  fundara_test::FakeCore core;
  CMoterra module;
  ASSERT_TRUE(module.Initialize(&core));
  const auto registrations = core.Registrations();
  // Starts behind the base and module rows, at 4 + 30 = 34, as the test before this one covers
  // those.
  std::size_t at = std::size(kBaseNames) + std::size(kModuleRows);
  // In creation order, each strategy's rows after the one before.
  for (const ConfStrategyKind kind : moterra::kCreationOrder) {
    const auto built = std::find_if(std::begin(kBuilt), std::end(kBuilt),
                                    [kind](const BuiltStrategy& b) { return b.kind == kind; });
    IConfStrategy* strategy = module.Strategy(kind);
    ASSERT_NE(strategy, nullptr);
    // A placeholder is expected to register nothing, so the cursor stays where it is and the next
    // strategy's block must begin at the same index.
    if (built == std::end(kBuilt)) {
      auto* placeholder = dynamic_cast<ConfStrategyPlaceholder*>(strategy);
      ASSERT_NE(placeholder, nullptr) << moterra::StrategyClassName(kind);
      EXPECT_EQ(placeholder->Kind(), kind);
      continue;
    }
    EXPECT_EQ(dynamic_cast<ConfStrategyPlaceholder*>(strategy), nullptr) << moterra::StrategyClassName(kind);
    // The expected block is the three login rows followed by the strategy's own. Audio has 3 + 6 =
    // 9 rows and takes 34 to 42; video has 3 + 11 = 14 and takes 43 to 56.
    std::vector<Row> rows(std::begin(kLoginRows), std::end(kLoginRows));
    rows.insert(rows.end(), built->rows.begin(), built->rows.end());
    for (const Row& row : rows) {
      // The total is not asserted up front here, so each index is checked before use. Too few
      // registrations end the test with the name of the first missing row.
      ASSERT_LT(at, registrations.size()) << row.name;
      const auto& r = registrations[at++];
      EXPECT_EQ(r.name, row.name);
      EXPECT_EQ(r.msgId, row.id) << row.name;
      EXPECT_EQ(r.filter, row.filter) << row.name;
      EXPECT_EQ(r.poolIndex, 0) << row.name;
      // dynamic_cast to void* gives the address of the complete object, whichever base the
      // interface pointer refers to. That is the address the strategy registers as its context.
      EXPECT_EQ(r.context, dynamic_cast<void*>(strategy)) << row.name;
    }
  }
  // Catches registrations after the last expected row, which the loop would never look at.
  EXPECT_EQ(at, registrations.size());
  // The interface's default entry only stores the conference.
  IConfStrategy& share = *module.Strategy(ConfStrategyKind::kScreenCap);
  // The id is above 2147483647, the largest signed 32-bit value. Had it passed through such an
  // integer on the way, it would come back as -1294967254 and the check below would fail.
  share.SetConfInfo(3000000042LL, 12);
  EXPECT_EQ(share.ConfGroupID(), 3000000042LL);
  EXPECT_EQ(share.ConfServerID(), 12);
  module.Uninitialize();
  EXPECT_TRUE(core.Registrations().empty());
}

// ---- Dispatch ----

QuarvMessage Conf(int confType, int operType = 0) {
  // With operType 0 the member part is never touched. This matters because calling a mutable_
  // accessor creates the part, and the cases need an envelope that lacks it.
  QuarvMessage envelope = palvo::proto::MakeEnvelope(EMESSAGETYPE_CONF, BT_CONF);
  envelope.mutable_mconferencemsg()->set_econftype(static_cast<ECONFMSGTYPE>(confType));
  if (operType != 0)
    envelope.mutable_mconferencemsg()->mutable_mconfmembermsg()->set_econfopertype(
        static_cast<ECONFOPERTYPE>(operType));
  return envelope;
}

// The operation is always an open one; the routing cases vary only the media type.
QuarvMessage DataOper(int mediaType) {
  QuarvMessage envelope = palvo::proto::MakeEnvelope(EMESSAGETYPE_DATAOPER, BT_CONF);
  envelope.mutable_mdataopermsg()->set_emediaopertype(EMEDIAOPER_OPEN);
  envelope.mutable_mdataopermsg()->set_emediatype(static_cast<EMEDIATYPE>(mediaType));
  return envelope;
}

// A file that cannot be opened yields an empty string, not an error, so a caller sees it only as
// text that is not found.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class MoterraDispatch : public ::testing::Test {
 protected:
  // Runs once for the suite, since the log controller is a single shared instance. The process id
  // in the directory name keeps test processes running side by side out of each other's log.
  static void SetUpTestSuite() {
    s_dir = fs::temp_directory_path() / ("moterra-dispatch-" + std::to_string(getpid()));
    fs::create_directories(s_dir);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // Initialize is given the path.
    std::ofstream(s_dir / "log_options.xml") << "<log_options><level>5</level></log_options>";
    ASSERT_TRUE(CLogController::getInstance()->Initialize(s_dir / "log_options.xml", s_dir / "data"));
  }
  // The error_code overload does not throw, so a directory that cannot be removed does not fail
  // the suite.
  static void TearDownTestSuite() {
    std::error_code ignored;
    fs::remove_all(s_dir, ignored);
  }
  // Reads the whole log anew on each call. That is what allows a length taken earlier to serve as
  // an offset into a later reading.
  static std::string Log() { return ReadAll(CLogController::getInstance()->GetLogFilePath()); }

  static fs::path s_dir;
};
fs::path MoterraDispatch::s_dir;

TEST_F(MoterraDispatch, EnvelopesGoWhereTheirTypeSays) {
  struct Case {
    const char* what;
    QuarvMessage envelope;
    // When true, conference 42 is made the current one before the envelope is handed in.
    bool inConference;
    // What RouteEnvelope must return: the strategies in calling order, the answer kind, and
    // whether the closed-conference line is due.
    EnvelopeRoute route;
    std::vector<std::string> calls;
    // Whether the module really writes that line to the log, checked apart from the flag in the
    // route.
    bool closedLine;
  };
  using K = ConfStrategyKind;
  // This envelope and the two after it have the right type but lack the part that goes with it:
  // the conference message, the member message and the data operation. Each must be dropped
  // without a strategy being called.
  QuarvMessage noConference = palvo::proto::MakeEnvelope(EMESSAGETYPE_CONF, BT_CONF);
  QuarvMessage noMember = Conf(CONFMSGTYPE_MEMBER);
  QuarvMessage noDataOper = palvo::proto::MakeEnvelope(EMESSAGETYPE_DATAOPER, BT_CONF);
  // The number in a journal line is the envelope's type, 7 for a conference message and 5 for a
  // data operation. An empty {} as route means the default one. The same media type can appear
  // twice, in and out of a conference, as audio does: inside, the audio strategy gets it; outside,
  // nobody does and the log line is written.
  const Case cases[] = {
      {"permission: the permission strategy before the audio one",
       Conf(CONFMSGTYPE_PERMISSION),
       false,
       {{K::kPermission, K::kAudio}, ConfAnswer::kNone, false},
       {"CPermissionStrategy OnRecvMessage 7", "CAudioConfStrategy OnRecvMessage 7"},
       false},
      {"permission with a member operation: still the strategies",
       Conf(CONFMSGTYPE_PERMISSION, 1),
       true,
       {{K::kPermission, K::kAudio}, ConfAnswer::kNone, false},
       {"CPermissionStrategy OnRecvMessage 7", "CAudioConfStrategy OnRecvMessage 7"},
       false},
      {"create answer",
       Conf(CONFMSGTYPE_MEMBER, ECONFOPERTYPE_CREATE),
       false,
       {{}, ConfAnswer::kCreate, false},
       {},
       false},
      {"enter answer",
       Conf(CONFMSGTYPE_MEMBER, ECONFOPERTYPE_ENTER),
       false,
       {{}, ConfAnswer::kEnter, false},
       {},
       false},
      {"kick, whatever the conference message type; dropped outside a conference",
       Conf(CONFMSGTYPE_DESC, ECONFOPERTYPE_KICK),
       false,
       {{}, ConfAnswer::kKick, false},
       {},
       false},
      {"another member operation is dropped",
       Conf(CONFMSGTYPE_MEMBER, ECONFOPERTYPE_EXIT),
       true,
       {},
       {},
       false},
      {"no member operation is no creation", noMember, false, {}, {}, false},
      {"no conference part", noConference, true, {}, {}, false},
      {"video: the video strategy before the mixer",
       DataOper(EMEDIATYPE_VIDEO),
       true,
       {{K::kVideo, K::kVideoMixer}, ConfAnswer::kNone, false},
       {"CVideoConfStrategy OnRecvMessage 5", "CVideoMixerConfStrategy OnRecvMessage 5"},
       false},
      {"video mixer",
       DataOper(EMEDIATYPE_VIDEOMIXER),
       true,
       {{K::kVideoMixer}, ConfAnswer::kNone, false},
       {"CVideoMixerConfStrategy OnRecvMessage 5"},
       false},
      {"audio",
       DataOper(EMEDIATYPE_AUDIO),
       true,
       {{K::kAudio}, ConfAnswer::kNone, false},
       {"CAudioConfStrategy OnRecvMessage 5"},
       false},
      {"whiteboard",
       DataOper(EMEDIATYPE_WHITEBOARD),
       true,
       {{K::kWBoard}, ConfAnswer::kNone, false},
       {"CWBoardConfStrategy OnRecvMessage 5"},
       false},
      {"conference status in a conference: nobody's", DataOper(EMEDIATYPE_CONFSTATUS), true, {}, {}, false},
      {"conference status outside one: dropped without the line",
       DataOper(EMEDIATYPE_CONFSTATUS),
       false,
       {},
       {},
       false},
      {"audio outside a conference: dropped with the line",
       DataOper(EMEDIATYPE_AUDIO),
       false,
       {{}, ConfAnswer::kNone, true},
       {},
       true},
      {"a file data operation is nobody's", DataOper(EMEDIATYPE_FILE), true, {}, {}, false},
      {"no data operation part", noDataOper, false, {}, {}, false},
      {"another envelope type", LoginAnswer(), true, {}, {}, false},
  };
  for (const Case& c : cases) {
    // The routing decision is checked on its own first; the same envelope then goes through a
    // whole module, so a failure shows whether the decision or its execution is wrong.
    EXPECT_EQ(moterra::RouteEnvelope(c.envelope, c.inConference), c.route) << c.what;

    // Each case gets a new core, journal and module, so no conference or journal line carries
    // over. The module is declared last and is thus destroyed before the two it refers to.
    BytesCore core;
    StrategyJournal journal;
    CMoterra module;
    module.SetStrategyFactory(moterra::test::RecordingFactory(journal));
    ASSERT_TRUE(module.Initialize(&core));
    if (c.inConference) module.SetCurrentConfForTest(Conference(42), UR_PARTICIPANT);
    // The log is shared by all cases. Only the text written after this point is searched,
    // otherwise the line of an earlier case would count for a later one.
    const std::size_t logged = Log().size();
    // The result is 0 for each case, so it does not tell a dropped envelope from a delivered one;
    // the journal and the log do.
    EXPECT_EQ(module.OnRecvMessage(&c.envelope), 0);
    // Compares the order as well as the calls: for a permission message the permission strategy
    // must come first, for video the video strategy before the mixer.
    EXPECT_EQ(journal.Take(), c.calls) << c.what;
    const bool line = Log().substr(logged).find("m_nGroupID == 0 conf is closed") != std::string::npos;
    EXPECT_EQ(line, c.closedLine) << c.what;
    // Nothing goes out for any of them.
    EXPECT_TRUE(core.Envelopes().empty()) << c.what;
    module.Uninitialize();
  }
}

// ---- Login and disconnect hooks ----

TEST_F(MoterraTest, QuickEntriesBeforeLoginEnterTheLowestOnceLoggedIn) {
  EXPECT_EQ(m_module.QuickEnterConf(1, "guest", 1234, 50, UR_PARTICIPANT), 0);
  EXPECT_EQ(m_module.QuickEnterConf(1, "guest", 1234, 40, UR_CHAIRMAN), 0);
  // A second request for 50 keeps the first role.
  EXPECT_EQ(m_module.QuickEnterConf(1, "guest", 1234, 50, UR_CHAIRMAN), 0);
  // Each of the three requests asks for a quick login, but the waiting list is kept by conference
  // id: 50, 40 and 50 again leave two entries.
  EXPECT_EQ(m_core.Count(hubrix::msg::kQuickLogin), 3u);
  EXPECT_EQ(m_module.PendingQuickEnterCount(), 2u);
  EXPECT_TRUE(m_core.Envelopes().empty());

  LogIn();
  const std::vector<QuarvMessage> sent = m_core.Envelopes();
  // Fatal, because sent[0] is read next. One envelope for two waiting conferences shows that the
  // module enters just one of them.
  ASSERT_EQ(sent.size(), 1u);
  const MConfMemberMessage& member = sent[0].mconferencemsg().mconfmembermsg();
  EXPECT_EQ(member.econfopertype(), ECONFOPERTYPE_ENTER);
  // 40 is the lower of 40 and 50 although it was asked for second. The role checked next is the
  // one given with the request for 40.
  EXPECT_EQ(member.mconfdescmsg().ngroupid(), 40);
  EXPECT_EQ(member.msrcmeetusermsg().euserrole(), UR_CHAIRMAN);
  EXPECT_EQ(member.msrcmeetusermsg().muserbasemsg().nuserid(), kOwn);
  EXPECT_FALSE(member.bverify());
  // The whole list is emptied at login, including 50, which was not entered.
  EXPECT_EQ(m_module.PendingQuickEnterCount(), 0u);
  EXPECT_TRUE(m_module.IsReconnectOn());

  // Once logged in a quick entry goes out at once and waits for nothing.
  EXPECT_EQ(m_module.QuickEnterConf(1, "guest", 1234, 60, UR_PARTICIPANT), 0);
  // The core's list accumulates, so two means the entry sent at login plus this one. The quick
  // login count staying at 3 shows that no further login was asked for.
  EXPECT_EQ(m_core.Envelopes().size(), 2u);
  EXPECT_EQ(m_core.Count(hubrix::msg::kQuickLogin), 3u);
  EXPECT_EQ(m_module.PendingQuickEnterCount(), 0u);
}

// LockMediaProxyMap sets the map pointer and returns a lock that the caller owns. The size is read
// before the lock is destroyed at return; the pointer must not be used after that.
std::size_t ChannelCount(CMoterra& module) {
  CMediaController::MediaProxyMap* map = nullptr;
  std::unique_ptr<CMutexProxy> lock(module.LockMediaProxyMap(map));
  return map->size();
}

TEST_F(MoterraTest, DisconnectForgetsEveryConference) {
  // Gives the media channel a real local port to connect to; it outlives both passes of the loop.
  Listener listener;
  ASSERT_NE(listener.Port(), 0);
  // Both passes use the same module, so the second also shows that a login works again after a
  // disconnect.
  for (const bool current : {true, false}) {
    SCOPED_TRACE(current ? "a conference current" : "none current");
    LogIn();
    if (current)
      m_module.SetCurrentConfForTest(Conference(43), UR_CHAIRMAN);
    else
      m_module.AddConfDescForTest(Conference(43));
    // Known to the module but never current. It has to be forgotten too, yet no strategy may hear
    // of it: the expected lines name only 43.
    m_module.AddConfDescForTest(Conference(44));
    // The cache is reached through a shared instance and not owned by the module under test, so
    // its emptiness afterwards shows that the disconnect cleared it.
    ConfUserDomainCache::Module().SetConfUserDomain(21, EUETYPE_PC, "5");
    // The channel's key is the group id written as text.
    ASSERT_TRUE(m_module.createMediaChannelLocked("43", "127.0.0.1", listener.Port()));
    ASSERT_EQ(ChannelCount(m_module), 1u);
    // Throws away what login and set-up wrote, so that the comparison below covers the disconnect
    // alone.
    m_journal.Take();

    m_module.SignalDisConnect();
    EXPECT_EQ(m_module.CurrentGroupID(), 0);
    EXPECT_EQ(m_module.ConfDescCount(), 0u);
    EXPECT_EQ(ConfUserDomainCache::Module().Size(), 0u);
    EXPECT_EQ(ChannelCount(m_module), 0u);
    // Login had switched this on, as the quick entry test shows; the disconnect must switch it off
    // again.
    EXPECT_FALSE(m_module.IsReconnectOn());
    // Every strategy but the SIP/H.323 one hears that the conference ended.
    const std::vector<std::string> expected =
        current ? std::vector<std::string>{"CAudioConfStrategy onExitConf 43",
                                           "CVideoConfStrategy onExitConf 43",
                                           "CVideoMixerConfStrategy onExitConf 43",
                                           "CWBoardConfStrategy onExitConf 43",
                                           "CChatConfStrategy onExitConf 43",
                                           "CPermissionStrategy onExitConf 43",
                                           "CVoteConfStrategy onExitConf 43",
                                           "CServerRecordController onExitConf 43",
                                           "CFileConfStrategy onExitConf 43",
                                           "CScreenCapConfStrategy onExitConf 43"}
                : std::vector<std::string>{};
    // The order is compared too, and it is not the creation order: the server record strategy is
    // told before the file strategy, though it is created after it. With no current conference the
    // list must be empty.
    EXPECT_EQ(m_journal.Take(), expected);
    // No exit notice: nothing goes out.
    EXPECT_TRUE(m_core.Envelopes().empty());
  }
}

}  // namespace
