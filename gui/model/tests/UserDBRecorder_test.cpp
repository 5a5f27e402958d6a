// The user database's recorder on the GUI-core test folder: events injected
// into the real core reach TUserDB through the facade and the bindings,
// and what they leave is read back with the sqlite3 and python3 programs.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "GuiCoreTest.h"
#include "ModelFixture.h"
#include "ModelTestSupport.h"
#include "quarv/AudioApi.h"
#include "quarv/AudioMsgs.h"
#include "quarv/ChatApi.h"
#include "quarv/ChatData.h"
#include "quarv/ChatItemList.h"
#include "quarv/ChatItems.h"
#include "quarv/ChatMsgs.h"
#include "quarv/Crowd.h"
#include "quarv/GroupApi.h"
#include "quarv/GroupMsgs.h"
#include "quarv/ImApi.h"
#include "quarv/PalvoIdle.h"
#include "quarv/PalvoLog.h"
#include "quarv/QuarvSysfn.h"
#include "quarv/UIQMsgs.h"
#include "quarv/UIType.h"
#include "quarv/UserDB.h"
#include "quarv/UserDBClasses.h"
#include "quarv/UserDBUpdater.h"
#include "quarv/VideoApi.h"
#include "quarv/VideoMsgs.h"

namespace quarv {
namespace {

using modeltest::Sqlite3;
namespace msg = hubrix::msg;

// Each test drives the database from outside, mostly with events given as parameter XML, and then
// looks at the rows in the file. The core and its callbacks are started once for the process,
// while every test gets its own template, context and TUserDB. Inject returns when the bus has
// delivered the message. Chat history is read after Idle has also emptied the idle queue, whereas
// picture, voice, call and request rows are read right after delivery.
constexpr int64_t kMeId = 1000;

// Returns the whole log, or an empty string if it cannot be opened. Callers compare lengths before
// and after to see only what was added.
QString LogText() {
  QFile f(GetLogFileName(PalvoLog().LogFolder()));
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class UserDBRecorderTest : public modeltest::ModelTest {
 protected:
  static void SetUpTestSuite() {
    // GoogleTest can set up a suite more than once in a process, for example when tests are
    // repeated, but the facade and callbacks are to be set up once.
    static bool started = false;
    if (started) return;
    started = true;
    ::testing::AddGlobalTestEnvironment(new guicore::CoreShutdown);
    // The application exists before the facade is initialized, and the facade before the four
    // modules register the callbacks that carry injected events onward.
    guicore::EnsureApp();
    ASSERT_TRUE(TImApi::InitializeFacadex(QString::fromStdString(guicore::DataFolder().string())));
    ASSERT_TRUE(TChatApi::RegisterCallbacks());
    ASSERT_TRUE(TGroupApi::RegisterCallbacks());
    ASSERT_TRUE(TAudioApi::RegisterCallbacks());
    ASSERT_TRUE(TVideoApi::RegisterCallbacks());
  }

  void SetUp() override {
    // The template is built from the script named in PALVO_USERDB_SQL. This comes before
    // UpdateFile and the opening of m_file, since nothing else in this fixture supplies the
    // tables.
    Sqlite3(m_shipped + QStringLiteral("/UserDB.tpl"),
            QStringLiteral(".read %1\n").arg(QString::fromLocal8Bit(qgetenv("PALVO_USERDB_SQL"))));
    m_services->MyUserId = [] { return kMeId; };
    m_ctx->me = AddUser(kMeId, QStringLiteral("me"));
    // A fixed server time makes the stored dates predictable. The context holds local time, hence
    // the conversion from the Unix value.
    m_ctx->serverNow = TQuarvSysfn::UtcUnixToLocal(1800000000);
    AddUser(42, QStringLiteral("bob"));
    m_file = m_dir.filePath(QStringLiteral("UserDB.db9"));
    ASSERT_TRUE(TUserDBUpdater::UpdateFile(m_file));
    m_db = std::make_unique<TUserDB>(m_file);
    ASSERT_TRUE(m_db->Connected());
  }
  void TearDown() override { m_db.reset(); }

  // Injects an event and waits until the bus has delivered its message
  // (a subscriber after the database's).
  template <class T>
  void Inject(int eventId, const std::string& params) {
    // The listener holds a reference to the local flag, so it must not outlive this call; it is
    // registered with a local owner for that reason.
    QObject owner;
    bool seen = false;
    // Subscribing comes before injecting, or the message could pass unseen. A timeout in the
    // ASSERT below leaves this helper only; the calling test goes on and fails at its own checks
    // as well.
    MsgMonitor().AddListener<T>(&owner, [&](T&) { seen = true; });
    guicore::Inject(eventId, params);
    ASSERT_TRUE(guicore::ProcessUntil([&] { return seen; }));
  }
  // Waits for the deferred work, which has to be finished before a history table is read.
  void Idle() {
    ASSERT_TRUE(modeltest::RunIdleUntil([] { return PalvoIdle().QueuedCount() == 0; }));
  }
  // A separate sqlite3 process sees committed data only. It prints columns split by "|" and rows
  // by line breaks, and a NULL looks the same as an empty text in the expected strings.
  QString Q(const QString& sql) { return QString::fromUtf8(Sqlite3(m_file, sql)).trimmed(); }

  // The values are positional: group type, group, sender, receiver, date, message id and body. The
  // receiver is the current user and the date 1700000000, which the tests expect back as SaveDate.
  static std::string ChatText(int groupType, int64_t groupID, int64_t from, const QString& id,
                              const QByteArray& xml) {
    ParamXml p;
    p.AddInt(groupType).AddLongLong(groupID).AddLongLong(from).AddLongLong(kMeId).AddLongLong(1700000000);
    p.AddString(id.toStdString()).AddBytes(xml.constData(), static_cast<int>(xml.size()));
    return p.ToString();
  }
  // A file for a one-to-one chat from user 42. The type must fit the id: the tests send 2 for
  // pictures and 3 for voice.
  static std::string Binary(int type, const char* id) {
    ParamXml p;
    p.AddInt(0).AddLongLong(0).AddLongLong(42).AddLongLong(kMeId).AddLongLong(1700000001).AddInt(type);
    p.AddString(id).AddString("file");
    return p.ToString();
  }
  // Video events carry one more string than audio events, so the flag has to match the event that
  // is injected.
  static std::string Call(const QString& session, int64_t from, bool video) {
    ParamXml p;
    p.AddString(session.toStdString()).AddLongLong(from);
    if (video) p.AddString("camera");
    return p.ToString();
  }

  QString m_file;
  std::unique_ptr<TUserDB> m_db;
};

TEST_F(UserDBRecorderTest, ReceivedMessageWithPicturesAndVoice) {
  TChatData data;
  auto text = New<TTextChatItem>();
  text->Text = QStringLiteral("look <here> & listen");
  data.ItemList()->Add(std::move(text));
  for (const char* guid : {"pic-1", "pic-2"}) {
    auto picture = New<TPictureChatItem>();
    picture->GUID = QLatin1String(guid);
    picture->FileExt = QStringLiteral(".png");
    data.ItemList()->Add(std::move(picture));
  }
  auto voice = New<TAudioChatItem>();
  voice->FileID = QStringLiteral("voice-1");
  voice->FileExt = QStringLiteral(".mp3");
  voice->Seconds = 4;
  data.ItemList()->Add(std::move(voice));
  const QByteArray xml = data.SaveToXmlUtf8(true);

  Inject<TChatRecvTextMessageMsg>(msg::kOnChatRecvTextMessage, ChatText(0, 0, 42, data.MessageID, xml));
  // The text alone creates a row for each picture, in item order, with TransState -1 because no
  // file has come yet.
  EXPECT_EQ(
      Q(QStringLiteral(
          "select GraphicID, FileExt, TransState, SaveDate, RemoteUserID from ChatGraphics order by ID;")),
      QStringLiteral("pic-1|.png|-1|1700000000|42\npic-2|.png|-1|1700000000|42"));
  EXPECT_EQ(Q(QStringLiteral("select AudioID, AudioSeconds, TransState, ReadState from ChatAudios;")),
            QStringLiteral("voice-1|4|-1|0"));
  // The history row is looked for only after the idle queue is empty. Its table name is made of
  // group type, group id and remote user, here 0, 0 and 42.
  Idle();
  EXPECT_EQ(Q(QStringLiteral("select MsgID, FromUserID, ToUserID, TransState from Histories_0_0_42;")),
            data.MessageID + QStringLiteral("|42|1000|0"));
  QProcess python;
  // Python's zlib inflates the stored blob, so the check does not depend on the program's own
  // decompression and proves the XML was kept byte for byte.
  python.start(
      QString::fromLocal8Bit(qgetenv("PALVO_PYTHON3")),
      {QStringLiteral("-c"),
       QStringLiteral("import sqlite3,sys,zlib; c=sqlite3.connect(sys.argv[1]); sys.stdout.buffer.write("
                      "zlib.decompress(c.execute('select MsgContent from Histories_0_0_42').fetchone()[0]))"),
       m_file});
  ASSERT_TRUE(python.waitForFinished(60000));
  EXPECT_EQ(python.readAllStandardOutput(), xml);

  // Each arriving file finds its row by type and id and turns its state from -1 to 0.
  for (const auto& [type, id] : {std::pair{2, "pic-1"}, std::pair{2, "pic-2"}, std::pair{3, "voice-1"}})
    Inject<TChatRecvBinaryMessageMsg>(msg::kOnChatRecvBinaryMessage, Binary(type, id));
  EXPECT_EQ(
      Q(QStringLiteral("select TransState from ChatGraphics union all select TransState from ChatAudios;")),
      QStringLiteral("0\n0\n0"));
}

TEST_F(UserDBRecorderTest, SendResultsSetTheirStates) {
  // The outgoing rows are put into the tables directly with state 1, so that only the result
  // events can account for the states read at the end.
  TChatData sent;
  m_db->HistoriesTable().Insert(gtNone, sent, 1, 0, 42, kMeId, 42, 0);
  m_db->ChatGraphicsTable().Save(gtNone, QStringLiteral("out-pic"), 1, -1, QStringLiteral(".png"), 42, kMeId,
                                 42, 0);
  ParamXml result;
  result.AddInt(0)
      .AddLongLong(0)
      .AddLongLong(kMeId)
      .AddLongLong(42)
      .AddString(sent.MessageID.toStdString())
      .AddInt(3);
  Inject<TChatSendTextMessageResultMsg>(msg::kOnChatSendTextMesasgeResult, result.ToString());
  ParamXml binary;
  // Unlike the text result above, this one carries the file type, 2, before the id.
  binary.AddInt(0).AddLongLong(0).AddLongLong(kMeId).AddLongLong(42).AddInt(2).AddString("out-pic").AddInt(5);
  Inject<TChatSendBinaryMessageResultMsg>(msg::kOnChatSendBinaryMessageResult, binary.ToString());
  Idle();
  // The result codes 3 and 5 are stored as they came.
  EXPECT_EQ(Q(QStringLiteral("select TransState from Histories_0_0_42;")), QStringLiteral("3"));
  EXPECT_EQ(Q(QStringLiteral("select TransState from ChatGraphics;")), QStringLiteral("5"));
}

TEST_F(UserDBRecorderTest, ConferenceLeavesNoTraceAndUnknownSendersAreKept) {
  TChatData data;
  const QByteArray xml = data.SaveToXmlUtf8(true);
  Inject<TChatRecvTextMessageMsg>(msg::kOnChatRecvTextMessage, ChatText(4, 9, 42, data.MessageID, xml));
  Idle();
  // In LIKE the underscore stands for any one character, so this finds names that go on after
  // "Histories". A count of 0 means the conference message did not even create a table.
  EXPECT_EQ(Q(QStringLiteral("select count(*) from sqlite_master where name like 'Histories_%';")),
            QStringLiteral("0"));

  // The sender must be unknown beforehand, or the checks that a user entry appears and that its
  // data is requested would prove nothing.
  ASSERT_EQ(Users().FindUser(77), nullptr);
  Inject<TChatRecvTextMessageMsg>(msg::kOnChatRecvTextMessage, ChatText(0, 0, 77, data.MessageID, xml));
  Idle();
  EXPECT_EQ(Q(QStringLiteral("select MsgID from Histories_0_0_77;")), data.MessageID);
  EXPECT_NE(Users().FindUser(77), nullptr);
  // Exactly one request, for exactly this user.
  EXPECT_EQ(m_requests->baseInfoRequests, std::vector<int64_t>{77});
}

TEST_F(UserDBRecorderTest, BadEventsAreDroppedAndTheNextIsStored) {
  TChatData data;
  const QByteArray xml = data.SaveToXmlUtf8(true);
  // Taken before the first bad event, so that "is dropped" is counted only in lines written by
  // this test.
  const qsizetype logBefore = LogText().size();
  struct Bad {
    int groupType;
    int64_t groupID;
    int64_t from;
    QByteArray payload;
  };
  // Each entry breaks one rule and is otherwise well formed, so four entries must give four log
  // lines.
  const Bad bad[] = {
      {3, 0, 42, xml},                  // a crowd without its id
      {0, 0, 0, xml},                   // one-to-one chat from user 0
      {1, 5, 42, xml},                  // a group type that is never stored
      {0, 0, 42, QByteArray(" \r\n")},  // an empty message
  };
  // The bad events still reach the bus, since Inject waits for them; it is the recorder that
  // refuses them. They share their message id with the good one that follows, which must be stored
  // all the same.
  for (const Bad& b : bad)
    Inject<TChatRecvTextMessageMsg>(msg::kOnChatRecvTextMessage,
                                    ChatText(b.groupType, b.groupID, b.from, data.MessageID, b.payload));
  Inject<TChatRecvTextMessageMsg>(msg::kOnChatRecvTextMessage, ChatText(3, 77, 42, data.MessageID, xml));
  Idle();
  // A crowd's table is named by type and crowd id with 0 for the remote user, so the sender 42
  // does not appear in it.
  EXPECT_EQ(Q(QStringLiteral("select name from sqlite_master where name like 'Histories_%';")),
            QStringLiteral("Histories_3_77_0"));
  EXPECT_EQ(Q(QStringLiteral("select count(*) from Histories_3_77_0;")), QStringLiteral("1"));
  const QString log = LogText().mid(logBefore);
  EXPECT_EQ(log.count(QStringLiteral("is dropped")), 4) << log.toStdString();
}

// What peers send as a chat text, as it is stored and read back for the
// views: chat XML as it came; any other payload that carries text as one
// text item holding that text, with the message's id, sender and date; an
// empty one leaves nothing.
TEST_F(UserDBRecorderTest, ReceivedPayloadsAreStoredAsTheTextTheyCarry) {
  TChatData good;
  auto hi = New<TTextChatItem>();
  hi->Text = QStringLiteral("hi <b>");
  good.ItemList()->Add(std::move(hi));
  const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
  struct Case {
    const char* name;
    QByteArray payload;
    QString msgID;       // what the module reports
    QStringList stored;  // the texts read back; empty: nothing stored
  };
  // Being well-formed XML is not enough to count as chat XML: a comment, a lone declaration or a
  // foreign root is shown as literal text. Only the last case is parsed, so its text comes back
  // unescaped as "hi <b>".
  const Case cases[] = {
      {"plain text", "hello alice", QStringLiteral("t1"), {QStringLiteral("hello alice")}},
      {"empty", "", QStringLiteral("t2"), {}},
      {"blanks", "   ", QStringLiteral("t3"), {}},
      {"an element never closed", "<x>", QStringLiteral("t4"), {QStringLiteral("<x>")}},
      {"a comment", "<!-- hi -->", QStringLiteral("t5"), {QStringLiteral("<!-- hi -->")}},
      {"a declaration alone", declaration, QStringLiteral("t6"), {QString::fromUtf8(declaration)}},
      {"another root",
       "<TChatFont Name=\"x\"/>",
       QStringLiteral("t7"),
       {QStringLiteral("<TChatFont Name=\"x\"/>")}},
      {"chat XML", good.SaveToXmlUtf8(true), good.MessageID, {QStringLiteral("hi <b>")}},
  };
  int rows = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Inject<TChatRecvTextMessageMsg>(msg::kOnChatRecvTextMessage, ChatText(0, 0, 42, c.msgID, c.payload));
    Idle();
    THistoriesTable& histories = m_db->HistoriesTable();
    // A payload without text must leave the row count as it was; in the other cases it grows by
    // exactly one.
    if (c.stored.isEmpty()) {
      EXPECT_EQ(histories.GetCount(gtNone, 42, 0), rows);
      continue;
    }
    ASSERT_EQ(histories.GetCount(gtNone, 42, 0), ++rows);
    // All rows carry the same SaveDate, so the latest one must be told apart by something other
    // than the date.
    THistoryRecordList latest;
    histories.LoadLatest(gtNone, 1, latest, 42, 0);
    ASSERT_EQ(latest.GetCount(), 1);
    const THistoryRecord& row = *latest.GetItem(0);
    EXPECT_EQ(row.MsgID, c.msgID);
    EXPECT_EQ(row.FromUserID, 42);
    EXPECT_EQ(row.SaveDate, 1700000000);
    TChatData shown;
    ASSERT_TRUE(THistoriesTable::LoadChatData(row.Content, row.FromUserID, shown));
    EXPECT_EQ(shown.MessageID, c.msgID);
    EXPECT_EQ(shown.Origin(), TChatOrigin::Remote);
    QStringList texts;
    for (int i = 0; i < shown.ItemList()->GetCount(); ++i) {
      const auto* text = dynamic_cast<const TTextChatItem*>(shown.ItemList()->GetItem(i));
      // An item that is not text adds its class name, so it shows up as a difference instead of
      // being passed over.
      texts << (text != nullptr ? text->Text : shown.ItemList()->GetItem(i)->ClassName());
    }
    EXPECT_EQ(texts, c.stored);
  }
}

TEST_F(UserDBRecorderTest, CallsAreRecorded) {
  const QString video = MakeMediaSessionId(kMediaSessionVideo);
  const QString audio = MakeMediaSessionId(kMediaSessionAudio);
  const QString refused = MakeMediaSessionId(kMediaSessionAudio);
  // The audio and video parts of one call share a session id. This invitation comes first and must
  // not make a row of its own, or the table would hold four calls instead of three.
  Inject<TAudioImChatInviteMsg>(msg::kOnAudioChatInvite,
                                Call(video, 42, false));  // the audio of a video call
  Inject<TVideoImChatInviteMsg>(msg::kOnVideoChatInvite, Call(video, 42, true));
  Inject<TAudioImChatInviteMsg>(msg::kOnAudioChatInvite, Call(audio, 42, false));
  Inject<TAudioImChatInviteMsg>(msg::kOnAudioChatInvite, Call(refused, 42, false));
  Inject<TVideoImChatAcceptedMsg>(msg::kOnVideoChatAccepted, Call(video, 42, true));
  Inject<TAudioImChatAcceptedMsg>(msg::kOnAudioChatAccepted, Call(audio, 42, false));
  // The clock moves 100 seconds between the answers and the endings, so StartDate stays 1800000000
  // and EndDate becomes 1800000100.
  m_ctx->serverNow = TQuarvSysfn::UtcUnixToLocal(1800000100);
  Inject<TAudioImChatRefusedMsg>(msg::kOnAudioChatRefused, Call(refused, 42, false));
  Inject<TAudioImChatClosedMsg>(msg::kOnAudioChatClosed, Call(audio, 42, false));
  Inject<TVideoImChatClosedMsg>(msg::kOnVideoChatClosed, Call(video, 42, true));
  // MediaType is 1 for the video call and 0 for audio. MediaState is 1 for the two accepted calls
  // and 0 for the refused one, which gets an EndDate as well.
  EXPECT_EQ(
      Q(QStringLiteral("select MediaChatID, MediaType, MediaState, StartDate, EndDate, FromUserID, ToUserID, "
                       "RemoteUserID, ReadState from ChatMedias order by ID;")),
      QStringList({video + QStringLiteral("|1|1|1800000000|1800000100|42|1000|42|0"),
                   audio + QStringLiteral("|0|1|1800000000|1800000100|42|1000|42|0"),
                   refused + QStringLiteral("|0|0|1800000000|1800000100|42|1000|42|0")})
          .join(QLatin1Char('\n')));
}

TEST_F(UserDBRecorderTest, GroupFileReceiveResults) {
  TGroupFileTransRecordList records;
  for (const char* id : {"f0", "f1", "f2"}) {
    TGroupFileTransRecord record;
    record.FileID = QLatin1String(id);
    record.TransState = -1;
    ASSERT_TRUE(m_db->GroupFileTransTable().Insert(record));
  }
  m_db->GroupFileTransTable().LoadAll(records);
  // The database is given the loaded list itself, so a result has to change both the table row and
  // the record in memory; the last check looks at the latter.
  m_db->SetGroupFileTransRecords(&records);
  // Result 0 turns the state into -5 and result 1 into -6, while result 2 leaves the initial -1.
  // These messages go straight to the bus and not through the core.
  for (int result = 0; result < 3; ++result) {
    TUIIMFileRecvResultMsg received;
    received.FileID = QStringLiteral("f%1").arg(result);
    received.RecvResult = result;
    MsgMonitor().Send(received);
  }
  EXPECT_EQ(Q(QStringLiteral("select FileID, TransState from GroupFileTrans order by FileID;")),
            QStringLiteral("f0|-5\nf1|-6\nf2|-1"));
  EXPECT_EQ(records.FindByFileID(QStringLiteral("f1"))->TransState, -6);
}

TEST_F(UserDBRecorderTest, FriendAndCrowdRequests) {
  // Crowd 77 is created by the current user and put into the store. Crowd 88 belongs to user 44
  // and is known only from the XML its events carry.
  const QString crowd77 =
      QStringLiteral("<crowd id='77' name='c77' authtype='1' creatoruserid='%1'/>").arg(kMeId);
  const QString crowd88 = QStringLiteral("<crowd id='88' name='c88' authtype='2' creatoruserid='44'/>");
  Store().AllCrowds().GetOrCreateFromXml(crowd77);
  AddUser(43, QStringLiteral("carol"));
  AddUser(44, QStringLiteral("dave"));
  const QString friendRow = QStringLiteral(
      "select FromUserID, ToUserID, AddState, ApplyReason, RefuseReason, SaveDate, RemoteUserNickname from "
      "AddFriendHistories where RemoteUserID = 42;");
  const QString joinRows = QStringLiteral(
      "select CrowdID, RemoteUserID, FromUserID, ToUserID, JoinState, ApplyReason, RefuseReason, SaveDate, "
      "RemoteUserNickname, CrowdAuthType from JoinCrowdHistories order by CrowdID, RemoteUserID;");
  // The steps run in order on one database, and each expected result includes what earlier steps
  // left, so moving or removing one changes those after it.
  struct Step {
    const char* what;
    std::function<void()> inject;
    int64_t serverTime;
    QString query;
    QString rows;
  };
  auto invite = [](int type, const QString& group, const char* user, const char* reason) {
    ParamXml p;
    p.AddInt(type).AddString(group.toStdString()).AddString(user).AddString(reason);
    return p.ToString();
  };
  // A null reason leaves the parameter out altogether, as the acceptance event needs; an empty
  // string would still add one.
  auto answer = [](int type, int64_t group, int64_t user, const char* reason) {
    ParamXml p;
    p.AddInt(type).AddLongLong(group).AddLongLong(user);
    if (reason) p.AddString(reason);
    return p.ToString();
  };
  const char* bob = "<user id='42' nickname='bob'/>";
  // An answer swaps FromUserID and ToUserID and sets the state to 1 for accepted or 2 for refused,
  // but keeps the date of the request: the refusal at 200 still shows 100. A second invitation
  // reuses the row, going back to state 0 with date 300, and the old refusal reason "no" stays.
  // For the crowd invitation the reason "join" is not stored.
  std::vector<Step> steps = {
      {"friend invitation",
       [&] { Inject<TGroupUserInviteMsg>(msg::kOnGroupUserInvite, invite(2, QString(), bob, "hi")); }, 100,
       friendRow, QStringLiteral("42|1000|0|hi||100|bob")},
      {"friend refusal",
       [&] { Inject<TGroupUserInviteRefusedMsg>(msg::kOnGroupInviteRefused, answer(2, 0, 42, "no")); }, 200,
       friendRow, QStringLiteral("1000|42|2|hi|no|100|bob")},
      {"second invitation",
       [&] { Inject<TGroupUserInviteMsg>(msg::kOnGroupUserInvite, invite(2, QString(), bob, "again")); }, 300,
       friendRow, QStringLiteral("42|1000|0|again|no|300|bob")},
      {"friend acceptance",
       [&] { Inject<TGroupUserInviteAcceptedMsg>(msg::kOnGroupInviteAccepted, answer(2, 0, 42, nullptr)); },
       400, friendRow, QStringLiteral("1000|42|1|again|no|300|bob")},
      {"crowd invitation",
       [&] { Inject<TGroupUserInviteMsg>(msg::kOnGroupUserInvite, invite(3, crowd77, bob, "join")); }, 500,
       joinRows, QStringLiteral("77|42|42|1000|0|||500|bob|1")},
      {"application to my crowd",
       [&] {
         // An application does keep its reason, and it gets a row beside the invitation of user 42
         // because rows are told apart by crowd and remote user.
         ParamXml p;
         p.AddInt(3).AddLongLong(77).AddString("<user id='43' nickname='carol'/>").AddString("let me in");
         Inject<TGroupApplyJoinMsg>(msg::kOnGroupApplyJoin, p.ToString());
       },
       600, joinRows, QStringLiteral("77|42|42|1000|0|||500|bob|1\n77|43|43|1000|0|let me in||600|carol|1")},
      {"crowd invitation refused",
       [&] { Inject<TGroupUserInviteRefusedMsg>(msg::kOnGroupInviteRefused, answer(3, 77, 43, "nope")); },
       700, joinRows,
       QStringLiteral("77|42|42|1000|0|||500|bob|1\n77|43|1000|43|2|let me in|nope|600|carol|1")},
      {"my application accepted",
       [&] {
         // The other party is the crowd's creator, 44, read from the XML. No row existed for this
         // application, so the acceptance creates one and keeps the XML as received.
         ParamXml p;
         p.AddInt(3).AddString(crowd88.toStdString());
         Inject<TGroupApplyAcceptedMsg>(msg::kOnGroupApplyAccepted, p.ToString());
       },
       800,
       QStringLiteral(
           "select CrowdID, RemoteUserID, FromUserID, ToUserID, JoinState, RefuseReason, SaveDate, "
           "RemoteUserNickname, CrowdXml from JoinCrowdHistories where CrowdID = 88;"),
       QStringLiteral("88|44|1000|44|1||800|dave|") + crowd88},
      {"my application refused",
       [&] {
         // The refusal changes the row made by the acceptance: the state becomes 2 while SaveDate
         // stays 800.
         ParamXml p;
         p.AddInt(3).AddString(crowd88.toStdString()).AddString("full");
         Inject<TGroupApplyRefusedMsg>(msg::kOnGroupApplyRefused, p.ToString());
       },
       900,
       QStringLiteral("select JoinState, RefuseReason, SaveDate from JoinCrowdHistories where CrowdID = 88;"),
       QStringLiteral("2|full|800")},
      {"join failure 500",
       [&] {
         // This failure removes both rows of crowd 77 and leaves the one of crowd 88.
         ParamXml p;
         p.AddInt(3).AddLongLong(77).AddInt(500);
         Inject<TGroupJoinFailureMsg>(msg::kOnGroupJoinFailure, p.ToString());
       },
       1000, QStringLiteral("select CrowdID, count(*) from JoinCrowdHistories group by CrowdID;"),
       QStringLiteral("88|1")},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // The clock is set before the event, because new requests take their SaveDate from it.
    m_ctx->serverNow = TQuarvSysfn::UtcUnixToLocal(step.serverTime);
    step.inject();
    EXPECT_EQ(Q(step.query), step.rows);
  }
}

}  // namespace
}  // namespace quarv
