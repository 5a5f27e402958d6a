// The record classes read rows generically, inflate stored chat messages and
// convert rows of the old layout.
#include "quarv/UserDBClasses.h"

#include <QDateTime>
#include <QProcess>
#include <optional>

#include "ModelTestSupport.h"
#include "quarv/GuiServices.h"
#include "quarv/PhoneListBox.h"
#include "quarv/QuarvSysfn.h"

namespace quarv {
namespace {

using modeltest::StorageTest;

// These tests fill SQLite tables through plain SQL, bound parameters or an outside Python process,
// then load them through the record lists and compare the resulting objects. The fixture opens
// UserDB.db9 and makes 7 the current user, so LoadAll returns rows owned by 7 and leaves out those
// of other owners. Most checks turn on how NULLs, odd values and older columns become fields, and
// on which input gives an empty list and which an exception.
class UserDBClassesTest : public StorageTest {
 protected:
  void SetUp() override {
    m_db = OpenDB(QStringLiteral("UserDB.db9"));
    m_services->MyUserId = [] { return int64_t{7}; };
  }
  // Declared before the connection, so it is destroyed after it and the services outlast the open
  // database.
  TGuiServicesScope m_services;
  std::unique_ptr<TDBConnection> m_db;
};

TEST_F(UserDBClassesTest, HistoryRowsKeepDefaultsForNullsAndInflateContent) {
  m_db->Execute(QStringLiteral(
      "create table Histories (ID integer primary key, OwnerUserID bigint, GroupType integer, GroupID "
      "bigint, "
      "RemoteUserID bigint, FromUserID bigint, ToUserID bigint, MsgID nvarchar(4000), MsgContent blob, "
      "SaveDate bigint, TransState bigint, Extra text)"));
  // The Python process writes to the same file, so this connection is closed first and opened
  // again once the process has ended.
  m_db->Close();
  // The content as python's zlib writes it: a bare RFC 1950 stream at level 9.
  const QString xml =
      QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<TChatData Text=\"你好 &amp; hi\"/>\r\n");
  QProcess python;
  // The second row gives an empty blob and a TransState that is no number. SQLite keeps such a
  // text as text even in a bigint column, so the loader really meets it.
  python.start(
      QString::fromLocal8Bit(qgetenv("PALVO_PYTHON3")),
      {QStringLiteral("-c"),
       QStringLiteral("import sqlite3, sys, zlib\n"
                      "db = sqlite3.connect(sys.argv[1])\n"
                      "text = sys.stdin.buffer.read()\n"
                      "db.execute('insert into Histories (OwnerUserID, GroupType, GroupID, FromUserID, "
                      "MsgID, MsgContent, SaveDate, TransState, Extra) values (7, 3, 77, 5, ?, ?, "
                      "1700000000, NULL, ?)', ('m-1', zlib.compress(text, 9), 'x'))\n"
                      "db.execute(\"insert into Histories (OwnerUserID, MsgID, MsgContent, TransState) "
                      "values (7, 'm-2', x'', 'not a number')\")\n"
                      "db.commit()\n"),
       Path(QStringLiteral("UserDB.db9"))});
  python.write(xml.toUtf8());
  // The script reads its input to the end; without closing the channel it would wait until the
  // timeout.
  python.closeWriteChannel();
  ASSERT_TRUE(python.waitForFinished(60000));
  ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().constData();
  ASSERT_TRUE(m_db->Open(Path(QStringLiteral("UserDB.db9"))));

  THistoryRecordList list;
  list.LoadFromSQL(m_db.get(), QStringLiteral("select * from Histories order by ID"));
  ASSERT_EQ(list.GetCount(), 2);
  const THistoryRecord* first = list.GetItem(0);
  EXPECT_EQ(first->OwnerUserID, 7);
  EXPECT_EQ(first->GroupType, 3);
  EXPECT_EQ(first->GroupID, 77);
  EXPECT_EQ(first->FromUserID, 5);
  EXPECT_EQ(first->MsgID, QStringLiteral("m-1"));
  EXPECT_EQ(first->SaveDate, 1700000000);
  EXPECT_EQ(first->TransState, 0);  // NULL keeps the default
  EXPECT_EQ(first->Content, xml.toUtf8());
  const THistoryRecord* second = list.GetItem(1);
  // A zero-length blob counts as no content and is not inflated into an error, unlike the damaged
  // stream further down.
  EXPECT_TRUE(second->Content.isEmpty());
  EXPECT_EQ(second->TransState, 0);  // a text that is no integer leaves the property

  // A corrupt content is an error, not an empty message.
  m_db->Execute(QStringLiteral("update Histories set MsgContent = x'78da0102' where MsgID = 'm-1'"));
  // Four bytes cannot be a whole zlib stream, whose header and checksum alone take six, so
  // inflating has to fail.
  EXPECT_THROW(list.LoadFromSQL(m_db.get(), QStringLiteral("select * from Histories")), EZlibError);
}

TEST_F(UserDBClassesTest, RecentsOfTheOldLayoutAreConverted) {
  m_db->Execute(QStringLiteral(
      "create table Recents (ID integer primary key, OwnerUserID bigint, GroupType integer, GroupID bigint, "
      "RemoteUserID bigint, ReadState integer, SaveDate bigint, MsgContent blob, RecentType integer, "
      "RecentID bigint, DstUserID bigint, LastChatDate datetime)"));
  const TDateTime lastChat = QDateTimeToDateTime(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
  const QString insertSql = QStringLiteral(
      "insert into Recents (ID, OwnerUserID, GroupType, GroupID, RemoteUserID, ReadState, SaveDate, "
      "RecentType, "
      "RecentID, DstUserID, LastChatDate) values (:ID, 7, :GroupType, :GroupID, :RemoteUserID, 1, :SaveDate, "
      ":RecentType, :RecentID, :DstUserID, :LastChatDate)");
  TDBQuery insert(m_db.get());
  // An empty optional stands for a NULL column. The want fields hold what the record must show
  // after conversion.
  struct Row {
    int64_t id;
    std::optional<int64_t> groupType, groupID, remote, saveDate, recentType, recentID, dstUser;
    int64_t wantType, wantGroup, wantRemote, wantSaveDate;
  };
  // The expected date goes through the same local-to-UTC conversion as the stored one, so the test
  // holds in any time zone.
  const int64_t lastChatUnix = TQuarvSysfn::LocalToUtcUnix(lastChat);
  // A NULL GroupType marks the old layout. In row 1, RecentType 2 with RecentID 77 becomes
  // GroupType 3 and GroupID 77. In row 2 the remote user 5 comes from DstUserID. Row 4 has an id
  // beyond 32 bits. Row 5 has an unmapped type, which gives 0, and no SaveDate, so LastChatDate
  // supplies it. Row 6 has a GroupType, so its RecentID 77 does not replace 44.
  const Row rows[] = {
      {1, {}, {}, {}, 100, 2, 77, {}, 3, 77, 0, 100},
      {2, {}, {}, {}, 101, 1, 0, 5, 0, 0, 5, 101},
      {3, {}, {}, {}, 102, 3, 8, {}, 1, 8, 0, 102},
      {4, {}, {}, {}, 103, 4, INT64_C(3000000000), {}, 5, INT64_C(3000000000), 0, 103},
      {5, {}, {}, 9, {}, 9, 1, {}, 0, 0, 9, lastChatUnix},
      {6, 3, 44, 0, 104, 2, 77, {}, 3, 44, 0, 104},  // the current layout is read as it is
  };
  // A value left unset after a new text is bound as NULL.
  auto bind = [&insert](const char* name, std::optional<int64_t> v) {
    if (v) insert.ParamByName(QString::fromLatin1(name))->SetAsInt64(*v);
  };
  m_db->Execute(QStringLiteral("begin"));
  for (const Row& r : rows) {
    // The text is set again for each row so that the parameters start unset; otherwise bind, which
    // skips empty optionals, could not rely on NULL.
    insert.SetSQL(insertSql);
    insert.ParamByName(QStringLiteral("ID"))->SetAsInt64(r.id);
    bind("GroupType", r.groupType);
    bind("GroupID", r.groupID);
    bind("RemoteUserID", r.remote);
    bind("SaveDate", r.saveDate);
    bind("RecentType", r.recentType);
    bind("RecentID", r.recentID);
    bind("DstUserID", r.dstUser);
    insert.ParamByName(QStringLiteral("LastChatDate"))->SetAsDateTime(lastChat);
    insert.ExecSQL();
  }
  m_db->Execute(QStringLiteral("commit"));

  TRecentRecordList list;
  list.LoadFromSQL(m_db.get(), QStringLiteral("select * from Recents order by ID"));
  ASSERT_EQ(list.GetCount(), 6);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const TRecentRecord* r = list.GetItem(i);
    EXPECT_EQ(r->GroupType, rows[i].wantType);
    EXPECT_EQ(r->GroupID, rows[i].wantGroup);
    EXPECT_EQ(r->RemoteUserID, rows[i].wantRemote);
    EXPECT_EQ(r->SaveDate, rows[i].wantSaveDate);
    EXPECT_EQ(r->ReadState, rseHasRead);
  }
  // LoadAll binds my user id and orders by SaveDate.
  m_db->Execute(QStringLiteral("update Recents set OwnerUserID = 8 where ID = 6"));
  // Of the stored dates 100 to 103 the highest comes first. Row 5 is last although its converted
  // date is by far the largest, because the order is taken from the column and not from the
  // converted field.
  list.LoadAll(m_db.get());
  ASSERT_EQ(list.GetCount(), 5);
  EXPECT_EQ(list.GetItem(0)->ID, 4);  // the stored SaveDate orders; NULL last
  EXPECT_EQ(list.GetItem(4)->ID, 5);
}

TEST_F(UserDBClassesTest, SmsAllSent) {
  struct Case {
    const char* results;
    bool allSent;
  };
  // Every number needs its own entry with the value 1. The order of the entries does not matter,
  // but the case of the number does: "a=1" does not count for "A".
  const Case cases[] = {{"A=1\r\nB=1", true}, {"A=1", false},        {"A=1\r\nB=0", false},
                        {"B=1\r\nA=1", true}, {"a=1\r\nB=1", false}, {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.results);
    TSMSHistoryRecord sms;
    sms.SetPhoneNumbers(QStringLiteral("A\r\nB\r\n"));
    sms.SetSendResult(QString::fromLatin1(c.results));
    EXPECT_EQ(sms.IsAllSent(), c.allSent);
    // The line break after the last number is not kept.
    EXPECT_EQ(sms.GetPhoneNumbers(), QStringLiteral("A\r\nB"));
  }
  // A record read from its table, then its result updated.
  m_db->Execute(QStringLiteral(
      "create table SMSHistories (ID integer primary key, OwnerUserID bigint, PhoneNumbers nvarchar(4000), "
      "MsgDate datetime, MsgContent nvarchar(4000), Direction integer, SendResult nvarchar(4000))"));
  m_db->Execute(
      QStringLiteral("insert into SMSHistories values (1, 7, 'A' || char(13,10) || 'B', 45000.5, 'hi', 0, "
                     "'A=1' || char(13,10) || 'B=0')"));
  TSMSHistoryRecordList list;
  list.LoadByPhoneNumbers(m_db.get(), {QStringLiteral("A"), QStringLiteral("B")});
  ASSERT_EQ(list.GetCount(), 1);
  TSMSHistoryRecord* sms = list.GetItem(0);
  EXPECT_FALSE(sms->IsAllSent());
  // The record must answer with the new result at once, without being loaded again.
  sms->UpdateSendResult(QStringLiteral("A=1\r\nB=1"));
  EXPECT_TRUE(sms->IsAllSent());
  // Day 45000 counted from 1899-12-30 is 2023-03-15, and the fraction .5 is noon.
  EXPECT_EQ(sms->GetDisplayText(), QStringLiteral("hi\r\n\r\n2023-03-15 12:00:00"));
  // The clone must carry the parsed numbers as well as the result, or IsAllSent would answer
  // differently on it.
  const auto copy = sms->CloneAs<TSMSHistoryRecord>();
  EXPECT_EQ(copy->Numbers, sms->Numbers);
  EXPECT_TRUE(copy->IsAllSent());
}

TEST_F(UserDBClassesTest, ClosedConnectionGivesEmptyLists) {
  TSysNoticeRecordList notices;
  TDBConnection closed;
  EXPECT_NO_THROW(notices.LoadAll(&closed));
  EXPECT_EQ(notices.GetCount(), 0);
  TGroupFileTransRecordList files;
  // A null connection is treated like a closed one: the list stays empty and nothing is thrown,
  // whatever the statement.
  EXPECT_NO_THROW(files.LoadFromSQL(nullptr, QStringLiteral("select 1")));
  EXPECT_EQ(files.GetCount(), 0);
  EXPECT_FALSE(files.HasRunningTransfer());
  EXPECT_EQ(files.IndexOfFileID(QStringLiteral("f")), -1);
  // A missing table is an error, not an empty list.
  EXPECT_THROW(notices.LoadAll(m_db.get()), ESQLiteException);
}

TEST_F(UserDBClassesTest, PhoneListBoxShowsLoadedCallRecords) {
  m_db->Execute(QStringLiteral(
      "create table SipHistories (ID integer primary key, OwnerUserID bigint, PhoneNumber nvarchar(4000), "
      "LastChatDate datetime, LastChatSec bigint, Connected boolean, Direction integer)"));
  // The third call belongs to user 9 and must not be loaded. Of the other two, 45001.5 is later
  // than 45000.25, so ID 2 comes first.
  m_db->Execute(
      QStringLiteral("insert into SipHistories values (1, 7, '10086', 45000.25, 30, 1, 1), "
                     "(2, 7, '10010', 45001.5, 0, 0, 0), (3, 9, '999', 45002, 5, 1, 0)"));
  TSipHistoryRecordList calls;
  calls.LoadAll(m_db.get());
  ASSERT_EQ(calls.GetCount(), 2);
  const TSipHistoryRecord* newest = calls.GetItem(0);
  EXPECT_EQ(newest->ID, 2);
  EXPECT_EQ(newest->OwnerUserID, 7);
  EXPECT_EQ(newest->PhoneNumber, QStringLiteral("10010"));
  EXPECT_FALSE(newest->Connected);
  EXPECT_TRUE(calls.GetItem(1)->Connected);
  EXPECT_EQ(calls.GetItem(1)->LastChatSec, 30);
  EXPECT_DOUBLE_EQ(calls.GetItem(1)->LastChatDate, 45000.25);

  TPhoneListBox box;
  box.resize(300, 200);
  for (int i = 0; i < calls.GetCount(); ++i) {
    const TSipHistoryRecord* r = calls.GetItem(i);
    box.AddPhone(r->PhoneNumber, static_cast<int>(r->LastChatSec), DateTimeToQDateTime(r->LastChatDate));
    // Index -1 reaches the item just added, which then receives the whole record; the checks below
    // find ID 1 in the second row.
    box.Phones().GetItem(-1)->HistoryRecord().Assign(r);
  }
  ASSERT_EQ(box.Phones().GetCount(), 2);
  EXPECT_EQ(box.RowText(0), QStringLiteral("10010"));
  EXPECT_EQ(box.Phones().GetItem(1)->HistoryRecord().ID, 1);
  EXPECT_EQ(box.Phones().GetItem(1)->HistoryRecord().LastChatSec, 30);
  // Grabbing the widget makes it paint, so the drawing code runs on the loaded rows too.
  EXPECT_FALSE(box.grab().isNull());
}

}  // namespace
}  // namespace quarv
