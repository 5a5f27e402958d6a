// The user database on real SQLite files made from the template script by
// the sqlite3 program: the template, the histories and the other tables,
// a closed database, a guest's database, and writers killed with SIGKILL.
#include "quarv/UserDB.h"

#include <signal.h>
#include <sqlite3.h>
#include <time.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <random>

#include "ModelFixture.h"
#include "ModelTestSupport.h"
#include "quarv/ChatData.h"
#include "quarv/ChatItemList.h"
#include "quarv/ChatItems.h"
#include "quarv/ChatMsgs.h"
#include "quarv/GuiServices.h"
#include "quarv/GuiTimer.h"
#include "quarv/PalvoIdle.h"
#include "quarv/QuarvSysfn.h"
#include "quarv/SipHistoryRecord.h"
#include "quarv/UserDBClasses.h"
#include "quarv/UserDBUpdater.h"

namespace quarv {
namespace {

using modeltest::ReadAll;
using modeltest::Sqlite3;

// The expected rows below contain this id as the literal 1000, so both have to change together.
constexpr int64_t kMe = 1000;

// The path of the script comes from the environment, so these tests depend on the runner setting
// the variable.
QString UserDBScript() { return QString::fromLocal8Bit(qgetenv("PALVO_USERDB_SQL")); }

// The template made from the script by the sqlite3 program.
void MakeTemplate(const QString& file) {
  // sqlite3 opens an existing file as it is, and the script's create statements would then run
  // into the tables already there.
  QFile::remove(file);
  Sqlite3(file, QStringLiteral(".read %1\n").arg(UserDBScript()));
}

// Rows are separated by newlines and columns by "|". Trimming drops the final newline, so "no
// rows" and one empty value look the same, and a NULL prints as nothing.
QString Query(const QString& file, const QString& sql) {
  return QString::fromUtf8(Sqlite3(file, sql)).trimmed();
}

// Each call makes a separate message; tests that look a row up later take the MessageID from the
// returned object.
TChatData TextMessage(const QString& text) {
  TChatData data;
  auto item = New<TTextChatItem>();
  item->Text = text;
  data.ItemList()->Add(std::move(item));
  return data;
}

// A user database in a fresh folder: the template in the shipped-data
// folder, me logged in, the database created from the template.
class UserDBTest : public modeltest::ModelTest {
 protected:
  // The database is not opened here, because some tests first put an older file at m_file and
  // others never open it.
  void SetUp() override {
    MakeTemplate(m_shipped + QStringLiteral("/UserDB.tpl"));
    // The tables take OwnerUserID from this service; no insert call passes it.
    m_services->MyUserId = [] { return kMe; };
    m_ctx->me = AddUser(kMe, QStringLiteral("me"));
    m_file = m_dir.filePath(QStringLiteral("UserDB.db9"));
  }
  // Destroying the database writes out whatever is still queued, so it happens here, while the
  // services of the fixture still exist.
  void TearDown() override { m_db.reset(); }

  // UpdateFile comes first because it creates or upgrades the file that TUserDB then opens.
  void Open() {
    QString error;
    ASSERT_TRUE(TUserDBUpdater::UpdateFile(m_file, &error)) << error.toStdString();
    m_db = std::make_unique<TUserDB>(m_file);
    ASSERT_TRUE(m_db->Connected());
  }
  // Lets the idle queue run everything queued.
  void Idle() {
    // Message inserts wait in the idle queue. A test that reads the file from outside has to empty
    // the queue first, here or through Flush.
    ASSERT_TRUE(modeltest::RunIdleUntil([] { return PalvoIdle().QueuedCount() == 0; }));
  }
  // The query runs in a separate sqlite3 process, so it sees committed rows only, not what the
  // open connection still holds back.
  QString Q(const QString& sql) { return Query(m_file, sql); }

  QString m_file;
  std::unique_ptr<TUserDB> m_db;
};

// ---- The template ----

TEST_F(UserDBTest, TemplateHasEveryColumnWithItsFieldKind) {
  // One entry lists, separated by spaces, the columns of a table that share a field kind. A table
  // with several kinds has several entries, and their counts are added up in perTable.
  struct Column {
    const char* table;
    const char* columns;
    TFieldKind kind;
  };
  const Column columns[] = {
      {"Histories", "ID OwnerUserID GroupType GroupID RemoteUserID FromUserID ToUserID SaveDate TransState",
       TFieldKind::LargeInt},
      {"Histories", "MsgID", TFieldKind::WideString},
      {"Histories", "MsgContent", TFieldKind::Blob},
      {"Recents", "ID OwnerUserID GroupType GroupID RemoteUserID FromUserID ToUserID SaveDate ReadState",
       TFieldKind::LargeInt},
      {"Recents", "MsgID", TFieldKind::WideString},
      {"Recents", "MsgContent", TFieldKind::Blob},
      {"ChatGraphics",
       "ID OwnerUserID GroupType GroupID RemoteUserID FromUserID ToUserID TransState SaveDate",
       TFieldKind::LargeInt},
      {"ChatGraphics", "GraphicID FileExt", TFieldKind::WideString},
      {"ChatAudios",
       "ID OwnerUserID GroupType GroupID RemoteUserID FromUserID ToUserID AudioSeconds TransState SaveDate "
       "ReadState",
       TFieldKind::LargeInt},
      {"ChatAudios", "AudioID FileExt", TFieldKind::WideString},
      {"ChatMedias",
       "ID OwnerUserID RemoteUserID FromUserID ToUserID MediaType MediaState StartDate EndDate ReadState",
       TFieldKind::LargeInt},
      {"ChatMedias", "MediaChatID", TFieldKind::WideString},
      {"AddFriendHistories",
       "ID OwnerUserID OwnerAuthType RemoteUserID FromUserID ToUserID AddState SaveDate ReadState",
       TFieldKind::LargeInt},
      {"AddFriendHistories", "RemoteUserNickname ApplyReason RefuseReason", TFieldKind::WideString},
      {"JoinCrowdHistories",
       "ID OwnerUserID CrowdID CrowdAuthType RemoteUserID FromUserID ToUserID JoinState SaveDate ReadState",
       TFieldKind::LargeInt},
      {"JoinCrowdHistories", "CrowdXml RemoteUserNickname ApplyReason RefuseReason", TFieldKind::WideString},
      {"Crowds", "ID OwnerUserID CrowdID MsgType SkipPicMsg", TFieldKind::LargeInt},
      {"Discussions", "ID OwnerUserID DiscussionID MsgType SkipPicMsg", TFieldKind::LargeInt},
      {"Users", "ID OwnerUserID UserID CloseChatAfterSend", TFieldKind::LargeInt},
      {"SMSDrafts", "ID OwnerUserID", TFieldKind::LargeInt},
      {"SMSDrafts", "MsgContent PhoneNumbers", TFieldKind::WideString},
      {"SMSDrafts", "SaveDate", TFieldKind::Float},
      {"SMSHistories", "ID OwnerUserID Direction", TFieldKind::LargeInt},
      {"SMSHistories", "PhoneNumbers MsgContent SendResult", TFieldKind::WideString},
      {"SMSHistories", "MsgDate", TFieldKind::Float},
      {"SMSRecents", "ID OwnerUserID HistoryID", TFieldKind::LargeInt},
      {"SMSRecents", "PhoneNumbers", TFieldKind::WideString},
      {"SipHistories", "ID OwnerUserID LastChatSec Connected Direction", TFieldKind::LargeInt},
      {"SipHistories", "PhoneNumber", TFieldKind::WideString},
      {"SipHistories", "LastChatDate", TFieldKind::Float},
      {"ConfSipCallHistories", "ID OwnerUserID SipH323CallType", TFieldKind::LargeInt},
      {"ConfSipCallHistories", "PhoneNumber DisplayName", TFieldKind::WideString},
      {"ConfSipCallHistories", "SaveDate", TFieldKind::Float},
      {"SysNotices", "ID OwnerUserID NoticeID NoticeType IssueTime", TFieldKind::LargeInt},
      {"SysNotices", "NoticeTitle NoticeURL", TFieldKind::WideString},
      {"SysNotices", "SaveDate", TFieldKind::Float},
      {"GroupFileTrans", "ID OwnerUserID GroupType GroupID ToUserID FileBytes TransState SaveDate",
       TFieldKind::LargeInt},
      {"GroupFileTrans", "GroupName ToUserNickname FileID FileName", TFieldKind::WideString},
  };
  const QString tpl = m_shipped + QStringLiteral("/UserDB.tpl");
  // Every column of every table in one run of sqlite3: "table|column|type".
  std::map<QString, QString> typeOf;
  // Counts the columns the template really has, to be held against the number listed above.
  std::map<QString, int> columnsOf;
  const QString all = Query(tpl, QStringLiteral("select m.name, p.name, p.type from sqlite_master m, "
                                                "pragma_table_info(m.name) p where m.type = 'table';"));
  for (const QString& line : all.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const QStringList fields = line.split(QLatin1Char('|'));
    // Empty parts are kept in this split, so a column without a declared type still gives three
    // fields and fails later with its name in the trace.
    ASSERT_EQ(fields.size(), 3) << line.toStdString();
    typeOf[fields[0] + QLatin1Char('.') + fields[1]] = fields[2];
    ++columnsOf[fields[0]];
  }
  std::map<QString, int> perTable;
  for (const Column& c : columns) {
    const QString table = QLatin1String(c.table);
    for (const QString& column : QString::fromLatin1(c.columns).split(QLatin1Char(' '))) {
      SCOPED_TRACE((table + QLatin1Char('.') + column).toStdString());
      // Indexing the map with an unknown key yields an empty string, so an absent column and one
      // without a type are both caught by the next check.
      const QString type = typeOf[table + QLatin1Char('.') + column];
      ASSERT_FALSE(type.isEmpty());
      // The program reads fields by the kind derived from the declared type, so the kind must
      // match, not the exact spelling of the type.
      EXPECT_EQ(SQLiteDeclTypeToFieldType(type), c.kind) << type.toStdString();
      ++perTable[table];
    }
  }
  // Nothing beyond what the program reads, and no autoincrement keys.
  for (const auto& [table, count] : perTable) EXPECT_EQ(columnsOf[table], count) << table.toStdString();
  EXPECT_EQ(perTable.size(), 17u);
  // SQLite creates sqlite_sequence as soon as one autoincrement table exists, so its absence
  // covers every table with a single query.
  EXPECT_EQ(Query(tpl, QStringLiteral("select count(*) from sqlite_master where name = 'sqlite_sequence';")),
            QStringLiteral("0"));
}

TEST_F(UserDBTest, BuiltTemplateHasTheScriptsSchema) {
  // This is the template made by the build, whose path the environment supplies; the other side of
  // the comparison was made from the script in SetUp.
  const QString built = QString::fromLocal8Bit(qgetenv("PALVO_USERDB_TPL"));
  ASSERT_TRUE(QFile::exists(built)) << built.toStdString();
  const QString schema = QStringLiteral("select type, name, tbl_name, sql from sqlite_master order by name;");
  // The statements are compared and not the bytes, since two database files with the same schema
  // may still differ in their headers and pages.
  EXPECT_EQ(Query(built, schema), Query(m_shipped + QStringLiteral("/UserDB.tpl"), schema));
  EXPECT_EQ(Query(built, QStringLiteral("pragma integrity_check;")), QStringLiteral("ok"));
}

// ---- Histories ----

TEST_F(UserDBTest, FirstMessageCreatesTheConversationTableOnce) {
  Open();
  THistoriesTable& histories = m_db->HistoriesTable();
  // After the date and the send state come the receiver, the sender, the remote user and the
  // group, so this is a message from 42 to me. The expected row below shows the same values by
  // column.
  histories.Insert(gtNone, TextMessage(QStringLiteral("one")), 100, 0, kMe, 42, 42, 0);
  histories.Insert(gtNone, TextMessage(QStringLiteral("two")), 101, 0, kMe, 42, 42, 0);
  // A crowd with a negative id: the name needs its quotes.
  histories.Insert(gtCrowd, TextMessage(QStringLiteral("crowd")), 102, 0, 0, 42, 0, -77);
  Idle();
  // The table name is built from group type, group id and remote user: 0, 0 and 42 for the chat,
  // 3, -77 and 0 for the crowd. Two messages in the chat still give one table.
  EXPECT_EQ(Q(QStringLiteral("select name from sqlite_master where name like 'Histories%' order by name;")),
            QStringLiteral("Histories\nHistories_0_0_42\nHistories_3_-77_0"));
  EXPECT_EQ(Q(QStringLiteral(
                "select OwnerUserID, GroupType, GroupID, RemoteUserID, FromUserID, ToUserID, SaveDate, "
                "TransState from Histories_0_0_42 order by ID;")),
            QStringLiteral("1000|0|0|42|42|1000|100|0\n1000|0|0|42|42|1000|101|0"));
  // GetCount takes the remote user before the group, the reverse of their order in the table name.
  EXPECT_EQ(histories.GetCount(gtCrowd, 0, -77), 1);
  EXPECT_EQ(histories.GetCount(gtNone, 42, 0), 2);

  // A send result updates the row of its message.
  TChatData sent = TextMessage(QStringLiteral("sent"));
  histories.Insert(gtNone, sent, 103, 0, 42, kMe, 42, 0);
  // The update is queued behind the insert of the same message. The queue has to keep that order,
  // or the update would find no row and the state would stay 0.
  histories.UpdateTransState(gtNone, sent.MessageID, 7, 42, 0);
  Idle();
  EXPECT_EQ(
      Q(QStringLiteral("select TransState from Histories_0_0_42 where MsgID = '%1';").arg(sent.MessageID)),
      QStringLiteral("7"));
}

TEST_F(UserDBTest, InvalidConversationsAreRefused) {
  // A chat with one person needs a remote user and no group. Crowds, friend groups and discussions
  // need a group and no remote user. The remaining group types listed here are refused even with a
  // group id.
  struct Case {
    TGroupType groupType;
    int64_t remote;
    int64_t group;
    bool valid;
  };
  const Case cases[] = {{gtNone, 42, 0, true},       {gtNone, 0, 0, false},        {gtNone, 42, 5, false},
                        {gtCrowd, 0, 77, true},      {gtCrowd, 5, 77, false},      {gtCrowd, 0, 0, false},
                        {gtFriendGroup, 0, 9, true}, {gtDiscussion, 0, 9, true},   {gtConf, 0, 9, false},
                        {gtPubGroup, 0, 9, false},   {GroupTypeOf(9), 0, 9, false}};
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.groupType << "/" << c.remote << "/" << c.group);
    EXPECT_EQ(THistoriesTable::IsValidConversation(c.groupType, c.remote, c.group), c.valid);
    if (!c.valid) {
      // A refused combination raises an assertion instead of returning 0, so a caller's mistake is
      // not taken for an empty conversation.
      EXPECT_THROW(m_db->HistoriesTable().GetCount(c.groupType, c.remote, c.group), EAssertionFailed);
    }
  }
}

TEST_F(UserDBTest, PagesLatestAndContent) {
  Open();
  THistoriesTable& histories = m_db->HistoriesTable();
  std::vector<QString> ids;
  for (int i = 1; i <= 100; ++i) {
    TChatData data = TextMessage(QStringLiteral("message %1").arg(i));
    ids.push_back(data.MessageID);
    // The dates rise with i, so the order by date and the order of insertion agree.
    histories.Insert(gtNone, data, 1000 + i, 0, kMe, 42, 42, 0);
  }
  // Another conversation in between is not part of the page.
  histories.Insert(gtNone, TextMessage(QStringLiteral("other")), 5, 0, kMe, 43, 43, 0);
  // Flush stores the queue at once, without an idle pass, which is why nothing is left in it
  // afterwards.
  m_db->Flush();
  EXPECT_EQ(PalvoIdle().QueuedCount(), 0);

  THistoryRecordList page;
  // Pages count from 0 and run from old to new: page 2 of 20 skips 40 messages and returns ids[40]
  // to ids[59].
  histories.LoadPage(gtNone, 2, page, 20, 42, 0);
  ASSERT_EQ(page.GetCount(), 20);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(page.GetItem(i)->MsgID, ids[static_cast<size_t>(40 + i)]);

  THistoryRecordList latest;
  // LoadLatest runs the other way, newest first: ids[99] down to ids[90].
  histories.LoadLatest(gtNone, 10, latest, 42, 0);
  ASSERT_EQ(latest.GetCount(), 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(latest.GetItem(i)->MsgID, ids[static_cast<size_t>(99 - i)]);

  // The stored content inflates (python3's zlib) to the XML written.
  TChatData last;
  // The sender decides the origin: this message came from 42 and not from me, so it loads as
  // Remote.
  ASSERT_TRUE(THistoriesTable::LoadChatData(latest.GetItem(0)->Content, latest.GetItem(0)->FromUserID, last));
  EXPECT_EQ(last.Origin(), TChatOrigin::Remote);
  QProcess python;
  // Reading the blob with another zlib implementation pins the stored format. A length prefix such
  // as the one qCompress writes would make the decompression fail.
  python.start(QString::fromLocal8Bit(qgetenv("PALVO_PYTHON3")),
               {QStringLiteral("-c"),
                QStringLiteral("import sqlite3,sys,zlib; c=sqlite3.connect(sys.argv[1]); "
                               "sys.stdout.buffer.write(zlib.decompress(c.execute(\"select MsgContent from "
                               "Histories_0_0_42 where MsgID=?\", (sys.argv[2],)).fetchone()[0]))"),
                m_file, ids.back()});
  ASSERT_TRUE(python.waitForFinished(60000));
  EXPECT_EQ(python.readAllStandardOutput(), last.SaveToXmlUtf8(true));
  // The record already holds the inflated XML, so callers do not unpack Content themselves.
  EXPECT_EQ(latest.GetItem(0)->Content, last.SaveToXmlUtf8(true));

  // What I sent reads back as Local.
  TChatData mine;
  histories.Insert(gtNone, TextMessage(QStringLiteral("mine")), 2000, 0, 42, kMe, 42, 0);
  m_db->Flush();
  histories.LoadLatest(gtNone, 1, latest, 42, 0);
  ASSERT_TRUE(THistoriesTable::LoadChatData(latest.GetItem(0)->Content, latest.GetItem(0)->FromUserID, mine));
  EXPECT_EQ(mine.Origin(), TChatOrigin::Local);
}

TEST_F(UserDBTest, DeleteConversationWholeAndBeforeALocalDate) {
  // A zone without summer time: 2026-01-01 08:00 local is 1767225600 UTC.
  const QByteArray oldTz = qgetenv("TZ");
  qputenv("TZ", "Asia/Shanghai");
  // The C library keeps the zone it has read, so a changed TZ takes effect for certain only after
  // this call.
  tzset();
  Open();
  THistoriesTable& histories = m_db->HistoriesTable();
  // The dates lie one second before the limit, on it and one second after it, which shows on which
  // side the limit itself falls.
  for (const int64_t date : {1767225599, 1767225600, 1767225601}) {
    histories.Insert(gtNone, TextMessage(QStringLiteral("x")), date, 0, kMe, 42, 42, 0);
    histories.Insert(gtCrowd, TextMessage(QStringLiteral("y")), date, 0, 0, 42, 0, 77);
  }
  histories.Insert(gtNone, TextMessage(QStringLiteral("z")), 1, 0, kMe, 43, 43, 0);
  m_db->Flush();
  // In this zone 08:00 local time is 00:00 UTC, that is 1767225600, the middle one of the three
  // dates. Taking the value for UTC would move the limit by eight hours and delete all three rows.
  const TDateTime local = QDateTimeToDateTime(QDateTime(QDate(2026, 1, 1), QTime(8, 0)));
  // Only rows older than the limit go; the row stored exactly on it stays.
  histories.DeleteConversation(gtNone, local, 42, 0);
  EXPECT_EQ(Q(QStringLiteral("select SaveDate from Histories_0_0_42 order by ID;")),
            QStringLiteral("1767225600\n1767225601"));
  // A date of -1 means no limit, so the whole conversation is emptied.
  histories.DeleteConversation(gtCrowd, -1, 0, 77);
  EXPECT_EQ(histories.GetCount(gtCrowd, 0, 77), 0);
  EXPECT_EQ(histories.GetCount(gtNone, 43, 0), 1);
  // An empty message id must not match anything, so the one row of this conversation remains.
  histories.DeleteMessage(gtNone, QString(), 43, 0);
  EXPECT_EQ(histories.GetCount(gtNone, 43, 0), 1);
  // An unset TZ means the system's zone while an empty one means UTC, so the two cases have to be
  // restored differently.
  if (oldTz.isNull())
    qunsetenv("TZ");
  else
    qputenv("TZ", oldTz);
  // Later tests in the same process must see the restored zone.
  tzset();
}

TEST_F(UserDBTest, OldLayoutMessagesAreCopiedAtFirstAccess) {
  // The file is written before Open, so UpdateFile meets an existing database whose messages all
  // sit in Histories under the old column names.
  Sqlite3(
      m_file,
      QStringLiteral("create table Histories (ID integer primary key, OwnerUserID bigint, DstGroupID bigint, "
                     "DstUserID bigint, MsgID nvarchar(100), MsgContent blob, MsgDate datetime);\n"
                     "insert into Histories (OwnerUserID, DstGroupID, DstUserID, MsgID, MsgDate) values "
                     "(1000, 0, 42, 'a', '2025-03-04 05:06:07'), (1000, 0, 43, 'b', '2025-03-04 05:06:08'), "
                     "(1000, 0, 42, 'c', '2025-03-04 05:06:09');\n"));
  Open();
  // The first access to a conversation creates its table and copies the matching old rows: a and c
  // belong to 42, while b belongs to 43 and is left out.
  EXPECT_EQ(m_db->HistoriesTable().GetCount(gtNone, 42, 0), 2);
  // The old text date is read as UTC: 2025-03-04 05:06:07 becomes 1741064767. DstUserID turns into
  // RemoteUserID and DstGroupID into GroupID.
  EXPECT_EQ(
      Q(QStringLiteral(
          "select MsgID, GroupType, GroupID, RemoteUserID, SaveDate from Histories_0_0_42 order by ID;")),
      QStringLiteral("a|0|0|42|1741064767\nc|0|0|42|1741064769"));
  // The old rows are copied and not moved, so Histories still has all three.
  EXPECT_EQ(Q(QStringLiteral("select count(*) from Histories;")), QStringLiteral("3"));
  // A second access copies nothing again.
  m_db.reset();
  // A new object has no memory of the first copy, so it must tell from the file alone that the
  // work is done; otherwise the count would be 4.
  m_db = std::make_unique<TUserDB>(m_file);
  EXPECT_EQ(m_db->HistoriesTable().GetCount(gtNone, 42, 0), 2);
}

TEST_F(UserDBTest, RecentRowsStayOnePerConversation) {
  Open();
  TRecentsTable& recents = m_db->RecentsTable();
  // This is 8589934592, too large for 32 bits; cut down to 32 bits it would become 0 and no longer
  // name a group.
  const int64_t bigGroup = int64_t{1} << 33;
  TChatData first = TextMessage(QStringLiteral("first"));
  TChatData second = TextMessage(QStringLiteral("second"));
  recents.Save(gtCrowd, first, 0, 10, 0, 42, 0, bigGroup);
  // The second save for the same crowd has to replace the first row completely: message, read
  // state, date and sender.
  recents.Save(gtCrowd, second, 1, 20, 0, 43, 0, bigGroup);
  recents.Save(gtNone, first, 0, 5, kMe, 42, 42, 0);
  TRecentRecordList list;
  list.LoadAll(&m_db->Connection());
  // One row for the crowd and one for the chat with 42, although three saves were made.
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetItem(0)->GroupID, bigGroup);
  EXPECT_EQ(list.GetItem(0)->MsgID, second.MessageID);
  EXPECT_EQ(list.GetItem(0)->ReadState, rseHasRead);
  EXPECT_EQ(list.GetItem(0)->FromUserID, 43);
  EXPECT_EQ(list.GetItem(0)->Content, second.SaveToXmlUtf8(true));
  recents.Delete(gtCrowd, 0, bigGroup);
  // LoadAll replaces what the list held before, so the same object can be used again and its count
  // follows the table.
  list.LoadAll(&m_db->Connection());
  ASSERT_EQ(list.GetCount(), 1);
  recents.DeleteAll();
  list.LoadAll(&m_db->Connection());
  EXPECT_EQ(list.GetCount(), 0);
}

// ---- Pictures, voice messages, calls ----

TEST_F(UserDBTest, PicturesVoiceMessagesAndCalls) {
  Open();
  TChatGraphicsTable& graphics = m_db->ChatGraphicsTable();
  graphics.Save(gtNone, QStringLiteral("g1"), 10, -1, QStringLiteral(".png"), kMe, 42, 42, 0);
  // The picture id is already stored, so this call changes nothing: date, state and extension stay
  // those of the first save.
  graphics.Save(gtNone, QStringLiteral("g1"), 20, 0, QStringLiteral(".jpg"), kMe, 42, 42, 0);
  EXPECT_EQ(Q(QStringLiteral("select SaveDate, TransState, FileExt from ChatGraphics;")),
            QStringLiteral("10|-1|.png"));
  // A state of -1 left behind by an unfinished transfer becomes 2.
  graphics.ReplaceTransState();
  EXPECT_EQ(Q(QStringLiteral("select TransState from ChatGraphics;")), QStringLiteral("2"));

  TChatAudiosTable& audios = m_db->ChatAudiosTable();
  // After the id come the read state, the date, the transfer state and the length in seconds, so
  // a1 starts in state -1 and a2 in state 0.
  audios.Save(gtNone, QStringLiteral("a1"), 0, 10, -1, 7, QStringLiteral(".mp3"), kMe, 42, 42, 0);
  audios.Save(gtNone, QStringLiteral("a2"), 0, 10, 0, 3, QStringLiteral(".mp3"), kMe, 42, 42, 0);
  // The program ended in the middle of a1's download.
  m_db.reset();
  // A new object on the same file takes the place of a program restart, so the states below come
  // from the database.
  m_db = std::make_unique<TUserDB>(m_file);
  m_db->ChatAudiosTable().ReplaceTransState();
  EXPECT_EQ(m_db->ChatAudiosTable().GetTransState(QStringLiteral("a1")), 2);
  // Only the unfinished state is rewritten; a2 was stored with 0 and keeps it.
  EXPECT_EQ(m_db->ChatAudiosTable().GetTransState(QStringLiteral("a2")), 0);
  // An unknown voice message answers 1 for its transfer state but 0 for its read state, so callers
  // cannot tell these answers from stored values.
  EXPECT_EQ(m_db->ChatAudiosTable().GetTransState(QStringLiteral("unknown")), 1);
  EXPECT_EQ(m_db->ChatAudiosTable().GetReadState(QStringLiteral("unknown")), 0);
  m_db->ChatAudiosTable().SetReadState(QStringLiteral("a1"), 1);
  EXPECT_EQ(m_db->ChatAudiosTable().GetReadState(QStringLiteral("a1")), 1);

  TChatMediasTable& medias = m_db->ChatMediasTable();
  medias.Insert(QStringLiteral("s1"), 1, 0, 100, 0, kMe, 42, 42);
  medias.SetMediaState(QStringLiteral("s1"), 1, 1);
  medias.SetEndDate(QStringLiteral("s1"), 0, 150);  // another media type: nothing
  // quote() prints the word NULL, which sqlite3 would otherwise show as an empty column. EndDate
  // is still unset because the call before named media type 0 and the row has type 1.
  EXPECT_EQ(Q(QStringLiteral("select MediaState, StartDate, quote(EndDate) from ChatMedias;")),
            QStringLiteral("1|100|NULL"));
  medias.SetEndDate(QStringLiteral("s1"), 1, 160);
  EXPECT_EQ(Q(QStringLiteral("select EndDate from ChatMedias;")), QStringLiteral("160"));
}

// ---- Requests and settings ----

TEST_F(UserDBTest, FriendRequestUpdatesKeepWhatTheirFlagsLeave) {
  Open();
  TAddFriendHistoriesTable& friends = m_db->AddFriendHistoriesTable();
  // Three saves for the same remote user go into one row. What the later ones overwrite depends on
  // their flags and not just on the values they pass.
  friends.Save(QStringLiteral("bob"), true, 10, true, afsWait, QString(), false, QStringLiteral("hi"), kMe,
               42, 42);
  friends.Save(QStringLiteral("x"), false, 20, false, afsRefused, QStringLiteral("no"), true, QString(), 42,
               kMe, 42);
  friends.Save(QStringLiteral("x"), true, 30, true, afsWait, QString(), false, QStringLiteral("again"), kMe,
               42, 42);
  TAddFriendHistoryRecord record;
  ASSERT_TRUE(friends.Load(record, 42));
  // Both later saves passed "x" as the nickname, and the first one still stands.
  EXPECT_EQ(record.RemoteUserNickname, QStringLiteral("bob"));
  EXPECT_EQ(record.ApplyReason, QStringLiteral("again"));
  // The last save passed an empty reason with its flag false, so the "no" of the second save is
  // kept.
  EXPECT_EQ(record.RefuseReason, QStringLiteral("no"));
  EXPECT_EQ(record.SaveDate, 30);
  EXPECT_EQ(record.AddState, afsWait);
  // Exists compares the state together with receiver, sender and remote user, so the same request
  // answers differently for another state.
  EXPECT_TRUE(friends.Exists(afsWait, kMe, 42, 42));
  EXPECT_FALSE(friends.Exists(afsAccepted, kMe, 42, 42));
  friends.SetAddState(afsAccepted, 42);
  EXPECT_TRUE(friends.Exists(afsAccepted, kMe, 42, 42));
  TAddFriendHistoryRecordList all;
  friends.LoadAll(all);
  // The three saves left a single row, so deleting it by its ID must leave nothing for Load to
  // find.
  ASSERT_EQ(all.GetCount(), 1);
  EXPECT_TRUE(friends.Delete(all.GetItem(0)->ID));
  EXPECT_FALSE(friends.Load(record, 42));
}

TEST_F(UserDBTest, GroupSettingsAndContactSetting) {
  Open();
  TGroupSettingsStore& store = m_db->GroupSettings();
  // These start values are unlike the defaults, which shows that LoadSettings does not touch its
  // outputs when it returns false.
  uint8_t msgType = 9;
  bool skip = true;
  EXPECT_FALSE(store.LoadSettings(TGroupKind::Crowd, 77, msgType, skip));
  EXPECT_EQ(msgType, 9);
  EXPECT_TRUE(skip);
  store.SetMsgType(TGroupKind::Crowd, 77, 1);
  // The row exists since the call before, so this must update it: one row with both values, not
  // two rows with one value each.
  store.SetSkipPicMsg(TGroupKind::Crowd, 77, true);
  // A discussion may have the same id as a crowd; the two kinds are kept in separate tables and do
  // not affect each other.
  store.SetSkipPicMsg(TGroupKind::Discussion, 77, false);
  EXPECT_EQ(Q(QStringLiteral("select OwnerUserID, CrowdID, MsgType, SkipPicMsg from Crowds;")),
            QStringLiteral("1000|77|1|1"));
  ASSERT_TRUE(store.LoadSettings(TGroupKind::Discussion, 77, msgType, skip));
  // This row was created by SetSkipPicMsg alone, so its message type reads as 0, replacing the 9
  // in the variable.
  EXPECT_EQ(msgType, 0);
  EXPECT_FALSE(skip);
  m_db->CrowdsTable().Delete(77);
  EXPECT_FALSE(store.LoadSettings(TGroupKind::Crowd, 77, msgType, skip));

  // A contact without a row counts as false, so no row is needed until a setting is changed.
  EXPECT_FALSE(m_db->UsersTable().GetCloseChatAfterSend(42));
  m_db->UsersTable().SetCloseChatAfterSend(true, 42);
  // Setting the same value twice must find the first row again; the count below would otherwise be
  // 2.
  m_db->UsersTable().SetCloseChatAfterSend(true, 42);
  EXPECT_TRUE(m_db->UsersTable().GetCloseChatAfterSend(42));
  EXPECT_EQ(Q(QStringLiteral("select count(*) from Users;")), QStringLiteral("1"));
}

// ---- SMS, phone calls, notices, group files ----

TEST_F(UserDBTest, SmsResultsAndConversations) {
  Open();
  TSMSHistoryRecord sms;
  // Phone numbers are joined by CR LF. The send result uses the same separator, with one
  // "number=result" entry for each number.
  sms.SetPhoneNumbers(QStringLiteral("111\r\n222"));
  sms.SetSendResult(QStringLiteral("111=0"));
  sms.MsgContent = QStringLiteral("hello");
  m_db->SMSHistoriesTable().Insert(sms);
  // Insert writes the new row's ID back into the record, and the result updates below address the
  // row by it.
  ASSERT_NE(sms.ID, 0);
  QString text;
  // The second argument is an output: it receives the complete result text after the change, not
  // just the entry for this number.
  m_db->SMSHistoriesTable().SetNumberResult(QStringLiteral("111"), text, 1, sms.ID);
  EXPECT_EQ(text, QStringLiteral("111=1"));
  m_db->SMSHistoriesTable().SetNumberResult(QStringLiteral("222"), text, 1, sms.ID);
  // 222 had no entry yet, so it is appended, while 111, which had one, was changed in place.
  EXPECT_EQ(text, QStringLiteral("111=1\r\n222=1"));
  TSMSHistoryRecord stored;
  m_db->SMSHistoriesTable().Load(stored, sms.ID);
  EXPECT_EQ(stored.GetSendResult(), text);
  // Every number now has the result 1, which is what IsAllSent asks for.
  EXPECT_TRUE(stored.IsAllSent());
  m_db->SMSHistoriesTable().SetNumberResult(QStringLiteral("111"), text, 1, sms.ID + 100);
  // There is no row with this ID, so the output is cleared and does not keep the text of the
  // previous call.
  EXPECT_EQ(text, QString());

  TSMSHistoryRecord other;
  other.SetPhoneNumbers(QStringLiteral("333"));
  m_db->SMSHistoriesTable().Insert(other);
  TSMSRecentRecord recent;
  recent.Numbers = sms.Numbers;
  recent.HistoryID = sms.ID;
  m_db->SMSRecentsTable().Save(recent);
  // With the ID back at 0 the second save can recognise its conversation only by the phone
  // numbers. It must still update the row, which leaves two conversations in total.
  recent.ID = 0;
  m_db->SMSRecentsTable().Save(recent);
  TSMSRecentRecord otherRecent;
  otherRecent.Numbers = other.Numbers;
  otherRecent.HistoryID = other.ID;
  m_db->SMSRecentsTable().Save(otherRecent);
  EXPECT_EQ(Q(QStringLiteral("select count(*) from SMSRecents;")), QStringLiteral("2"));
  // Deleting by numbers clears both the history and the recent entry, so 333 is left once in each
  // table.
  m_db->SMSRecentsTable().DeleteConversation(sms.Numbers);
  EXPECT_EQ(Q(QStringLiteral(
                "select PhoneNumbers from SMSHistories union all select PhoneNumbers from SMSRecents;")),
            QStringLiteral("333\n333"));

  TSMSDraftRecord draft;
  draft.Numbers = {QStringLiteral("444")};
  draft.MsgContent = QStringLiteral("draft 1");
  m_db->SMSDraftsTable().Save(draft);
  ASSERT_NE(draft.ID, 0);
  // The draft now carries an ID, so the next save replaces the text and does not add a second
  // draft.
  draft.MsgContent = QStringLiteral("draft 2");
  m_db->SMSDraftsTable().Save(draft);
  EXPECT_EQ(Q(QStringLiteral("select MsgContent from SMSDrafts;")), QStringLiteral("draft 2"));
}

TEST_F(UserDBTest, CallsNoticesAndGroupFiles) {
  Open();
  struct Call {
    const char* number;
    int direction;
    bool connected;
  };
  for (const Call& c : {Call{"dialled", 0, true}, Call{"missed", 1, false}, Call{"answered", 1, true}}) {
    TSipHistoryRecord record;
    record.OwnerUserID = kMe;
    record.PhoneNumber = QLatin1String(c.number);
    record.Direction = c.direction;
    record.Connected = c.connected;
    // The first save inserts the call and sets its ID; the save after it updates that row. Three
    // calls of 5 seconds give 3 rows and a sum of 15, where repeated inserts would give 6 rows.
    m_db->SipHistoriesTable().Save(record);
    ASSERT_NE(record.ID, 0);
    record.LastChatSec = 5;
    m_db->SipHistoriesTable().Save(record);
  }
  EXPECT_EQ(Q(QStringLiteral("select count(*), sum(LastChatSec) from SipHistories;")),
            QStringLiteral("3|15"));
  // Of the three calls only the incoming one that was not connected disappears.
  m_db->SipHistoriesTable().DeleteMissed();
  EXPECT_EQ(Q(QStringLiteral("select PhoneNumber from SipHistories order by ID;")),
            QStringLiteral("dialled\nanswered"));

  m_db->ConfSipCallHistoriesTable().Save(QStringLiteral("555"), QStringLiteral("old"), 1.0, 1);
  // The number and the call type together identify an entry: the same number with type 1 is
  // replaced, and with type 2 it gets a row of its own.
  m_db->ConfSipCallHistoriesTable().Save(QStringLiteral("555"), QStringLiteral("new"), 2.0, 1);
  m_db->ConfSipCallHistoriesTable().Save(QStringLiteral("555"), QStringLiteral("h323"), 3.0, 2);
  EXPECT_EQ(Q(QStringLiteral(
                "select DisplayName, SaveDate, SipH323CallType from ConfSipCallHistories order by ID;")),
            QStringLiteral("new|2.0|1\nh323|3.0|2"));

  // Notices are stamped with the server's time from the model context, so a fixed value makes
  // SaveDate predictable.
  m_ctx->serverNow = 46000.5;
  EXPECT_FALSE(m_db->SysNoticesTable().Exists(10, 1));
  m_db->SysNoticesTable().Save(QStringLiteral("t"), QStringLiteral("u"), 10, 2, 1);
  // Both notices end in the same 2 and 1, so the newer one takes the place of the older. One row
  // is left, with issue time 11.
  m_db->SysNoticesTable().Save(QStringLiteral("t2"), QStringLiteral("u"), 11, 2, 1);
  EXPECT_TRUE(m_db->SysNoticesTable().Exists(11, 1));
  EXPECT_EQ(Q(QStringLiteral("select NoticeTitle, IssueTime, SaveDate from SysNotices;")),
            QStringLiteral("t2|11|46000.5"));

  TGroupFileTransTable& files = m_db->GroupFileTransTable();
  int64_t ids[3] = {};
  const int64_t states[3] = {-1, -2, -5};
  for (int i = 0; i < 3; ++i) {
    TGroupFileTransRecord record;
    record.FileID = QStringLiteral("f%1").arg(i);
    record.TransState = states[i];
    record.SaveDate = i;
    // Insert reports success and fills in the row's ID, which the later calls need.
    ASSERT_TRUE(files.Insert(record));
    ids[i] = record.ID;
  }
  // The states -1 and -2 both become 2; -5 is not one of the states this call rewrites.
  files.MarkInterrupted();
  files.SetSaveDate(ids[0], 1767225600);
  TGroupFileTransRecordList list;
  files.LoadAll(list);
  ASSERT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list.GetItem(0)->FileID, QStringLiteral("f0"));
  EXPECT_EQ(list.GetItem(0)->SaveDate, 1767225600);
  EXPECT_EQ(Q(QStringLiteral("select TransState from GroupFileTrans order by ID;")),
            QStringLiteral("2\n2\n-5"));
  files.Delete(ids[1]);
  files.LoadAll(list);
  EXPECT_EQ(list.GetCount(), 2);
}

// ---- A database that did not open ----

TEST_F(UserDBTest, ClosedDatabaseDoesNothingAndAnswersNeutrally) {
  // SQLite creates a missing file but no missing folders, so this open fails. The constructor
  // reports that through Connected and does not throw.
  m_db = std::make_unique<TUserDB>(m_dir.filePath(QStringLiteral("missing/folder/UserDB.db9")));
  ASSERT_FALSE(m_db->Connected());
  TChatData data;
  m_db->HistoriesTable().Insert(gtNone, data, 1, 0, kMe, 42, 42, 0);
  m_db->HistoriesTable().UpdateTransState(gtNone, data.MessageID, 1, 42, 0);
  // On a closed database the calls return before they queue anything; queued work would otherwise
  // wait for a connection that never comes.
  EXPECT_EQ(PalvoIdle().QueuedCount(), 0);
  m_db->HistoriesTable().DeleteConversation(gtNone, -1, 42, 0);
  EXPECT_EQ(m_db->HistoriesTable().GetCount(gtNone, 42, 0), 0);
  THistoryRecordList histories;
  m_db->HistoriesTable().LoadLatest(gtNone, 5, histories, 42, 0);
  EXPECT_EQ(histories.GetCount(), 0);
  m_db->RecentsTable().Save(gtNone, data, 0, 1, kMe, 42, 42, 0);
  // These are the same answers an open database gives for an unknown voice message, so callers
  // need no separate case.
  EXPECT_EQ(m_db->ChatAudiosTable().GetTransState(QStringLiteral("a")), 1);
  EXPECT_EQ(m_db->ChatAudiosTable().GetReadState(QStringLiteral("a")), 0);
  m_db->ChatGraphicsTable().Save(gtNone, QStringLiteral("g"), 1, -1, QString(), kMe, 42, 42, 0);
  m_db->ChatMediasTable().Insert(QStringLiteral("s"), 0, 0, 1, 0, kMe, 42, 42);
  m_db->AddFriendHistoriesTable().Save(QString(), true, 1, true, 0, QString(), true, QString(), kMe, 42, 42);
  TAddFriendHistoryRecord addFriend;
  EXPECT_FALSE(m_db->AddFriendHistoriesTable().Load(addFriend, 42));
  EXPECT_FALSE(m_db->AddFriendHistoriesTable().Exists(0, kMe, 42, 42));
  EXPECT_FALSE(m_db->AddFriendHistoriesTable().Delete(1));
  EXPECT_FALSE(m_db->JoinCrowdHistoriesTable().Delete(1));
  TJoinCrowdHistoryRecordList joins;
  m_db->JoinCrowdHistoriesTable().LoadAll(joins);
  EXPECT_EQ(joins.GetCount(), 0);
  uint8_t msgType = 3;
  bool skip = true;
  // As with an absent row, the result is false and the outputs keep the caller's values.
  EXPECT_FALSE(m_db->GroupSettings().LoadSettings(TGroupKind::Crowd, 1, msgType, skip));
  EXPECT_EQ(msgType, 3);
  EXPECT_FALSE(m_db->UsersTable().GetCloseChatAfterSend(42));
  EXPECT_FALSE(m_db->SysNoticesTable().Exists(1, 1));
  TGroupFileTransRecord file;
  EXPECT_FALSE(m_db->GroupFileTransTable().Insert(file));
  QString text = QStringLiteral("x");
  m_db->SMSHistoriesTable().SetNumberResult(QStringLiteral("1"), text, 1, 1);
  // The output is cleared here too, as it is for an unknown ID, so stale text is not shown as a
  // result.
  EXPECT_EQ(text, QString());
  TSMSHistoryRecord sms;
  m_db->SMSHistoriesTable().Insert(sms);
  // An ID of 0 tells the caller that nothing was stored.
  EXPECT_EQ(sms.ID, 0);
  // A received message reaches nothing and raises nothing.
  TChatRecvTextMessageMsg msg;
  msg.FromUserID = 42;
  msg.SetData(data.SaveToXmlUtf8(true).constData(), data.SaveToXmlUtf8(true).size());
  // The message goes through the monitor, as one from the network would, so this covers the
  // database's message handler and not just its direct methods.
  EXPECT_NO_THROW(MsgMonitor().Send(msg));
}

// ---- A guest ----

QStringList Listing(const QString& dir) {
  // Hidden files and subfolders are included, so a journal or temporary file anywhere below the
  // folder would show up. The iterator promises no order, hence the sort.
  QStringList out;
  QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) out.append(it.next());
  out.sort();
  return out;
}

TEST_F(UserDBTest, GuestDatabaseLeavesNoFile) {
  const QStringList before = Listing(m_dir.path());
  {
    // The braces keep this from being read as the declaration of a function.
    TUserDB guest{QString()};
    ASSERT_TRUE(guest.Connected());
    // There is no file for UpdateFile to work on, so the tables are made directly on the open
    // connection.
    TUserDBUpdater::UpdateDB(guest.Connection());
    guest.HistoriesTable().Insert(gtNone, TextMessage(QStringLiteral("guest")), 1, 0, kMe, 42, 42, 0);
    guest.RecentsTable().Save(gtNone, TextMessage(QStringLiteral("guest")), 0, 1, kMe, 42, 42, 0);
    Idle();
    EXPECT_EQ(guest.HistoriesTable().GetCount(gtNone, 42, 0), 1);
    // The check is made while the database is still open, because SQLite's side files may vanish
    // again on closing.
    EXPECT_EQ(Listing(m_dir.path()), before);
  }
  EXPECT_EQ(Listing(m_dir.path()), before);
}

// The database going (the program's end) writes what waits in the queue:
// no idle pass and no bound came before it here.
TEST_F(UserDBTest, DestroyingTheDatabaseStoresWhatIsQueued) {
  Open();
  for (const char* text : {"one", "two", "three"})
    m_db->HistoriesTable().Insert(gtNone, TextMessage(QLatin1String(text)), 100, 0, kMe, 42, 42, 0);
  // No message has this id, but the update still takes a place in the queue, which makes four
  // entries for three messages.
  m_db->HistoriesTable().UpdateTransState(gtNone, QStringLiteral("none"), 5, 42, 0);
  ASSERT_EQ(PalvoIdle().QueuedCount(), 4);
  // The answer is 0 and not an empty string: the conversation table is made by the insert call
  // itself and only the rows wait.
  EXPECT_EQ(Q(QStringLiteral("select count(*) from Histories_0_0_42;")), QStringLiteral("0"));
  m_db.reset();
  EXPECT_EQ(PalvoIdle().QueuedCount(), 0);
  EXPECT_EQ(Q(QStringLiteral("select count(*) from Histories_0_0_42;")), QStringLiteral("3"));
}

// ---- Writers killed with SIGKILL. The test program runs itself as the
// writer when PALVO_USERDB_WRITER is set, before any test starts.

// Enough that the parent's kill after the "1000" line lands while the writer
// is still storing.
constexpr int kStoringWriterMessages = 10000;
// The flushing writer kills itself from inside the second flush that the
// queue's count bound makes, halfway through its inserts.
constexpr int kFlushingWriterMessages = 4 * TPalvoIdle::kFlushCount;
// One and a half times the bound: the first flush is complete and the second is half done. With a
// bound of 100 this would be insert 150 of 400.
constexpr int kFlushingWriterKillAt = TPalvoIdle::kFlushCount + TPalvoIdle::kFlushCount / 2;
// The sustained writer: this many messages at its rate on the injectable
// clock, with no idle pass at all; the parent kills it at a random line.
constexpr int kSustainedWriterMessages = 3000;

// Six digits with leading zeros, so message 42 is m000042. The checks rebuild the id from a row's
// position.
QString WriterMessageId(int i) { return QStringLiteral("m%1").arg(i, 6, 10, QLatin1Char('0')); }

// How a writer stores: each message through idle passes, into the queue's
// count-bound flushes, or at a sustained rate (messages a second on the
// injectable clock) with no idle pass.
enum class TWriterMode { Idle, Flush, Sustained };

// The message is sent through the monitor like a received one, so a TUserDB has to exist before
// the first call.
void SendWriterMessage(int i) {
  TChatData data = TextMessage(QStringLiteral("text %1").arg(i));
  // The id is set before the XML is made, so the content and TextID agree on it.
  data.MessageID = WriterMessageId(i);
  const QByteArray xml = data.SaveToXmlUtf8(true);
  TChatRecvTextMessageMsg msg;
  msg.FromUserID = 42;
  msg.ToUserID = kMe;
  msg.TimeUTC = i;
  msg.TextID = data.MessageID;
  msg.SetData(xml.constData(), xml.size());
  MsgMonitor().Send(msg);
}

void PrintLine(int i) {
  std::printf("%d\n", i);
  // The flush matters twice: the parent waits for these lines, and SIGKILL would discard whatever
  // is still in the buffer.
  std::fflush(stdout);
}

[[noreturn]] void RunUserDBWriter(const QString& dir, TWriterMode mode, int perSecond) {
  // This runs ahead of main, so the Qt application, the data folder and the services have to be
  // set up here.
  palvotest::EnsureQtApp();
  paths::SetShippedDataDir(dir);
  TGuiServicesScope services;
  auto ctx = std::make_shared<modeltest::TFakeModelContext>();
  auto requests = std::make_shared<modeltest::TFakeRequests>();
  services->Provide<ModelContext>(ctx);
  services->Provide<ModelRequests>(requests);
  services->MyUserId = [] { return kMe; };
  TManualGuiClock clock;
  // With a manual clock time stands still unless the writer moves it. In flush mode it never does,
  // so the age bound cannot cause a flush and the count bound alone does.
  if (mode != TWriterMode::Idle) services->ManualClock = &clock;
  const QString file = dir + QStringLiteral("/UserDB.db9");
  if (!TUserDBUpdater::UpdateFile(file)) _exit(3);
  auto* db = new TUserDB(file);  // never destroyed: the process is killed
  switch (mode) {
    case TWriterMode::Idle:
      for (int i = 0; i < kStoringWriterMessages; ++i) {
        SendWriterMessage(i);
        // The loop goes idle until the queue has stored the message.
        if (!modeltest::RunIdleUntil([] { return PalvoIdle().QueuedCount() == 0; })) _exit(4);
        // Progress while storing: the parent's deadline runs per line, so a
        // slow machine stretches the wait instead of failing it.
        if (i % 100 == 0) PrintLine(i);
      }
      break;
    case TWriterMode::Flush:
      // SQLite calls the hook for each row inserted on this connection, so the process can die at
      // an exact row inside an open transaction, which a kill from the parent could not hit
      // reliably.
      sqlite3_update_hook(
          db->Connection().Handle(),
          [](void*, int op, const char*, const char*, sqlite3_int64) {
            // The lambda must convert to a plain function pointer and so cannot capture; the count
            // lives in a static variable instead.
            static int inserted = 0;
            if (op == SQLITE_INSERT && ++inserted == kFlushingWriterKillAt) raise(SIGKILL);
          },
          nullptr);
      for (int i = 0; i < kFlushingWriterMessages; ++i) SendWriterMessage(i);
      // Not reached: the hook killed the process inside a flush.
      std::printf("flushed\n");
      // If this line ever appears, the parent's check for "flushed" fails and tells that the hook
      // did not fire.
      std::fflush(stdout);
      break;
    case TWriterMode::Sustained: {
      // The clock moves in whole milliseconds, by the messages' share.
      int64_t dueUs = 0;
      for (int i = 0; i < kSustainedWriterMessages; ++i) {
        SendWriterMessage(i);
        // Reported once it has been handed over.
        PrintLine(i);
        // Each message adds its share in microseconds: 100 at 10,000 a second and 10,000 at 100 a
        // second.
        dueUs += 1000000 / perSecond;
        // The step is taken from the running total, so fractions are not lost: at 100 microseconds
        // a message the clock moves 1 ms after every tenth message.
        const int64_t step = dueUs / 1000 - clock.NowMs();
        if (step > 0) clock.Advance(static_cast<int>(step));
      }
      break;
    }
  }
  // No idle pass and no further time: the parent's kill ends it.
  for (;;) pause();
}

// The initialiser does not come back when the variable is set, because the writer never returns;
// gtest therefore does not start in the child. A mode other than "flush" or "sustained" means
// idle, and the rate matters in sustained mode only.
[[maybe_unused]] const bool kUserDBWriterChild = [] {
  const QByteArray dir = qgetenv("PALVO_USERDB_WRITER");
  if (dir.isEmpty()) return false;
  const QByteArray mode = qgetenv("PALVO_USERDB_WRITER_MODE");
  RunUserDBWriter(QString::fromLocal8Bit(dir),
                  mode == "flush"       ? TWriterMode::Flush
                  : mode == "sustained" ? TWriterMode::Sustained
                                        : TWriterMode::Idle,
                  qEnvironmentVariableIntValue("PALVO_USERDB_WRITER_RATE"));
}();

class UserDBKilledWriterTest : public UserDBTest {
 protected:
  // Starts the writer and kills it once its output holds the line; with no
  // line, waits until the writer has killed itself. The writer's whole
  // output, the lines written before the kill included.
  QByteArray RunAndKill(const QString& mode, const QByteArray& killAt, int perSecond = 0) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PALVO_USERDB_WRITER"), m_shipped);
    env.insert(QStringLiteral("PALVO_USERDB_WRITER_MODE"), mode);
    env.insert(QStringLiteral("PALVO_USERDB_WRITER_RATE"), QString::number(perSecond));
    // The child creates a Qt application of its own, and this platform lets it do so without a
    // display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    // Runs share this folder. The side files of a killed writer belong to its old database and
    // must go together with it, before a new one is made under the same name.
    for (const char* suffix : {"", "-wal", "-shm"})
      QFile::remove(m_shipped + QStringLiteral("/UserDB.db9") + QLatin1String(suffix));
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_list_tests")});
    // The helper returns a value, and gtest allows ASSERT only in functions returning void, so it
    // uses EXPECT and goes on.
    EXPECT_TRUE(child.waitForStarted(60000));
    QByteArray out;
    if (killAt.isEmpty()) {
      EXPECT_TRUE(child.waitForFinished(120000)) << "the writer did not kill itself";
      out = child.readAll();
      EXPECT_FALSE(out.contains("flushed")) << out.constData();
    } else {
      // The numbers rise, so the wanted line comes before any longer number with the same ending:
      // "5\n" is met at 5, ahead of 15.
      while (!out.contains(killAt)) {
        if (!child.waitForReadyRead(120000)) {
          // The failure is recorded without leaving the function, so the code after the loop still
          // ends and collects the child.
          ADD_FAILURE() << "the writer stopped: " << out.constData();
          break;
        }
        out += child.readAll();
      }
      ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
      EXPECT_TRUE(child.waitForFinished(60000));
      // Lines may have arrived between the last read and the kill; leaving them out would make the
      // writer seem to have been given fewer messages than it was.
      out += child.readAll();
    }
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    // From here on Q and StoredIds read the writer's database and no longer the one in the
    // fixture's own folder.
    m_file = m_shipped + QStringLiteral("/UserDB.db9");
    // This is the first opening after the kill, so SQLite performs any recovery here, before the
    // ids are read.
    EXPECT_EQ(Q(QStringLiteral("pragma integrity_check;")), QStringLiteral("ok"));
    return out;
  }
  QStringList StoredIds() {
    const QString ids = Q(QStringLiteral("select MsgID from Histories_0_0_42 order by ID;"));
    // Splitting an empty string gives a list with one empty entry, which would count as one stored
    // message.
    return ids.isEmpty() ? QStringList() : ids.split(QLatin1Char('\n'));
  }
};

TEST_F(UserDBKilledWriterTest, KilledWhileStoringKeepsAPrefixInOrder) {
  // In this mode a line is printed for every hundredth message, after it has been stored, so about
  // 9,000 messages are still to come when the kill is sent.
  RunAndKill(QStringLiteral("idle"), "1000\n");
  const QStringList ids = StoredIds();
  EXPECT_GT(ids.size(), 0);
  // The row at position i must hold message i, which rules out gaps, duplicates and a changed
  // order in one check.
  for (int i = 0; i < ids.size(); ++i) ASSERT_EQ(ids[i], WriterMessageId(i));
}

TEST_F(UserDBKilledWriterTest, KilledInsideAFlushKeepsTheEarlierFlushesOnly) {
  RunAndKill(QStringLiteral("flush"), {});
  const QStringList ids = StoredIds();
  // A flush has to be stored as a whole or not at all: the first one is there in full, and the
  // half that the second had inserted is gone.
  ASSERT_EQ(ids.size(), TPalvoIdle::kFlushCount) << "the killed flush stored part of its messages";
  for (int i = 0; i < ids.size(); ++i) ASSERT_EQ(ids[i], WriterMessageId(i));
}

// A sustained input with no idle pass, killed at random lines: what was
// stored is a prefix of what the writer was given, short by no more than
// one flush interval (the count bound at 10,000 a second, the age bound at
// 100 a second).
TEST_F(UserDBKilledWriterTest, KilledUnderSustainedInputLosesAtMostTheLastFlushInterval) {
  // mayLose is the largest number of messages that can wait in the queue at this rate. The fast
  // input reaches the count bound first, so at most one less than the bound is waiting; the slow
  // input has as many as arrive within the age limit.
  struct Rate {
    int perSecond;
    int mayLose;
  };
  const Rate rates[] = {
      {10000, TPalvoIdle::kFlushCount - 1},
      {100, TPalvoIdle::kFlushAgeMs * 100 / 1000},
  };
  // The kill line differs from run to run; the seed goes into the trace so that a failing choice
  // can be repeated.
  const unsigned seed = std::random_device()();
  std::mt19937 random(seed);
  // Both ends are included, so the first and the last line the writer prints can be chosen too.
  std::uniform_int_distribution<int> killLine(0, kSustainedWriterMessages - 1);
  for (const Rate& rate : rates) {
    for (int round = 0; round < 2; ++round) {
      const int line = killLine(random);
      SCOPED_TRACE(testing::Message()
                   << rate.perSecond << " a second, killed after line " << line << " (seed " << seed << ")");
      const QByteArray out =
          RunAndKill(QStringLiteral("sustained"), QByteArray::number(line) + "\n", rate.perSecond);
      // Lines hold indexes starting at 0, so the highest one plus 1 is the number of messages
      // handed over: a last line of 499 means 500.
      int given = 0;
      for (const QByteArray& reported : out.split('\n'))
        if (!reported.isEmpty()) given = std::max(given, reported.toInt() + 1);
      const QStringList ids = StoredIds();
      for (int i = 0; i < ids.size(); ++i) ASSERT_EQ(ids[i], WriterMessageId(i));
      // One more than reported when the kill came while it was handed over.
      EXPECT_LE(ids.size(), given + 1);
      // If 500 were given and 99 might be lost, at least 401 must be stored.
      EXPECT_GE(ids.size(), given - rate.mayLose) << given << " given, " << ids.size() << " stored";
    }
  }
}

}  // namespace
}  // namespace quarv
