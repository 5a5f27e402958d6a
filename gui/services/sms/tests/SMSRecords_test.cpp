// The SMS rows and items: conversations by their key, per-recipient
// results, the filter, the names a number is shown by, the sent text, the
// recipient list the module gets, and the SMS count of the memo.

#include <QClipboard>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>

#include "ServicesTest.h"
#include "quarv/CmdSenders.h"
#include "quarv/LimitLengthDemo.h"
#include "quarv/PalvoConsts.h"
#include "quarv/QuarvSysfn.h"
#include "quarv/QuarvSystem.h"
#include "quarv/SMSComposeBox.h"
#include "quarv/SMSItems.h"
#include "quarv/SMSStore.h"

namespace quarv::servicestest {
namespace {

// Tests the SMS rows and list items without opening the SMS window. The store functions write a
// history row and the matching conversation row into my user database, and the tests read them
// back by SQL, through the tables or through items filled from the rows. Sent stores an SMS and
// returns its ID, which later results refer to; Conversations rebuilds the list from the database
// on each call. The later tests cover the text and recipient list handed to the SMS module and the
// length limit of the input box.
class SMSRecordsTest : public ServicesTest {
 protected:
  int64_t Sent(const QStringList& numbers, const QString& text) {
    TSMSHistoryRecord history;
    TSMSRecentRecord recent;
    EXPECT_TRUE(StoreSentSMS(numbers, text, history, recent));
    // The conversation row must point at the SMS just stored, since the list takes its text and
    // date from there.
    EXPECT_EQ(recent.HistoryID, history.ID);
    return history.ID;
  }
  // The conversations as stored: "<numbers joined by ,>:<text of the newest SMS>".
  QStringList Conversations() {
    TSMSRecentItemList list;
    TSMSRecentRecordList rows;
    rows.LoadAll(&m_app->MyUserDB()->Connection());
    for (int i = 0; i < rows.GetCount(); ++i) {
      auto item = std::make_unique<TSMSRecentItem>();
      // An item starts with just the numbers and the ID of the newest SMS; the SMS itself is
      // loaded later.
      item->PhoneNumbers = rows.GetItem(i)->Numbers;
      item->SetHistoryID(rows.GetItem(i)->HistoryID);
      list.Add(std::move(item));
    }
    list.SortByLastMsgDate();
    QStringList texts;
    for (int i = 0; i < list.GetCount(); ++i)
      texts << list.GetItem(i)->PhoneNumbers.join(QLatin1Char(',')) + QLatin1Char(':') +
                   list.GetItem(i)->HistoryRecord().MsgContent;
    return texts;
  }
};

TEST_F(SMSRecordsTest, TheKeyIsTheOrderedNumbersAndResultsMakeAnSMSAllSent) {
  const int64_t ab = Sent({QStringLiteral("100"), QStringLiteral("200")}, QStringLiteral("one"));
  Sent({QStringLiteral("200"), QStringLiteral("100")}, QStringLiteral("two"));
  // Same numbers in the same order as the first SMS, so it joins that conversation and becomes its
  // newest. The reversed pair in between stays apart: three SMS, two conversations.
  const int64_t again = Sent({QStringLiteral("100"), QStringLiteral("200")}, QStringLiteral("three"));
  EXPECT_EQ(Sql(QStringLiteral("select count(*) from SMSRecents")), QStringLiteral("2"));
  EXPECT_EQ(Sql(QStringLiteral("select OwnerUserID, Direction from SMSHistories where ID = %1").arg(ab)),
            QStringLiteral("%1|0").arg(kMyId));
  EXPECT_EQ(Conversations().size(), 2);
  EXPECT_TRUE(Conversations().contains(QStringLiteral("100,200:three")));
  EXPECT_TRUE(Conversations().contains(QStringLiteral("200,100:two")));

  // Loads the row afresh each time, so the answer comes from what was stored and not from a record
  // in memory.
  const auto allSent = [](int64_t id) {
    TSMSHistoryRecord record;
    WindowCtx().MyUserDB()->SMSHistoriesTable().Load(record, id);
    return record.IsAllSent();
  };
  struct Step {
    const char* number;
    int result;
    const char* stored;
    bool allSent;
  };
  // The results are kept as one line per number, joined by CR LF. The second result for 200
  // replaces its line, 200=0 becoming 200=1, and does not add another. With two lines for two
  // numbers, both 1, the SMS is all sent.
  const Step steps[] = {
      {"100", 1, "100=1", false},
      {"200", 0, "100=1\r\n200=0", false},
      {"200", 1, "100=1\r\n200=1", true},
      // A number that is no recipient adds a line: more lines than numbers.
      {"300", 1, "100=1\r\n200=1\r\n300=1", false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.stored);
    EXPECT_EQ(StoreSMSResult(again, QString::fromLatin1(step.number), step.result),
              QString::fromLatin1(step.stored));
    EXPECT_EQ(allSent(again), step.allSent);
  }
  EXPECT_EQ(StoreSMSResult(987654, QStringLiteral("100"), 1), QString()) << "an unknown SMS";
}

TEST_F(SMSRecordsTest, AReceivedSMSIsAOneNumberConversationAtItsLocalTime) {
  TSMSHistoryRecord history;
  TSMSRecentRecord recent;
  ASSERT_TRUE(StoreReceivedSMS(kStranger, QStringLiteral("hello [可直接回复]"), kNow + 60, history, recent));
  EXPECT_EQ(history.Direction, 1);
  EXPECT_EQ(history.Numbers, QStringList{kStranger});
  // The time comes in as seconds since 1970 in UTC and is stored as local time, so the expected
  // value is converted the same way.
  EXPECT_EQ(DateTimeToQDateTime(history.MsgDate), QDateTime::fromSecsSinceEpoch(kNow + 60).toLocalTime());
  // A received SMS has no send results, and that must not be read as sent to all.
  EXPECT_FALSE(history.IsAllSent());
  EXPECT_EQ(Conversations(), QStringList{kStranger + QStringLiteral(":hello [可直接回复]")});
}

TEST_F(SMSRecordsTest, TheFilterReadsTheNewestSMSWithItsLetterCase) {
  Sent({kCarolMobile}, QStringLiteral("Older lunch plans"));
  Sent({kCarolMobile}, QStringLiteral("Dinner tonight"));
  Sent({kDaveMobile}, QStringLiteral("Report due"));
  TSMSRecentItemList list;
  TSMSRecentRecordList rows;
  rows.LoadAll(&m_app->MyUserDB()->Connection());
  for (int i = 0; i < rows.GetCount(); ++i) {
    auto item = std::make_unique<TSMSRecentItem>();
    item->PhoneNumbers = rows.GetItem(i)->Numbers;
    item->SetHistoryID(rows.GetItem(i)->HistoryID);
    list.Add(std::move(item));
  }
  // Nothing is loaded by the filter itself: an unloaded conversation matches only the empty filter.
  EXPECT_EQ(list.GetFilteredCount(QString()), 2);
  EXPECT_EQ(list.GetFilteredCount(QStringLiteral("138")), 0);
  // Sorting needs the dates and so loads the newest SMS of each conversation. From here on the
  // filter has something to read.
  list.SortByLastMsgDate();
  // "lunch" finds nothing although Carol's older SMS contains it, because just the newest one is
  // searched. "dinner" fails on its letter case. "1" is found in both conversations.
  const struct {
    const char* filter;
    int count;
  } cases[] = {{"", 2}, {"1380", 1}, {"Dinner", 1}, {"lunch", 0}, {"dinner", 0}, {"1", 2}, {"xyz", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    EXPECT_EQ(list.GetFilteredCount(QString::fromLatin1(c.filter)), c.count);
  }
  TSMSRecentItem* dinner = list.GetFilteredItem(QStringLiteral("Dinner"), 0);
  ASSERT_NE(dinner, nullptr);
  EXPECT_EQ(dinner->PhoneNumbers, QStringList{kCarolMobile});
  // Carol's is the only match, so index 1 is past the end and gives null.
  EXPECT_EQ(list.GetFilteredItem(QStringLiteral("Dinner"), 1), nullptr);
  dinner->Checked = true;
  // Checked items are counted among the filtered ones: Carol's is checked but hidden by "Report",
  // so the count is 0, and 1 without a filter.
  EXPECT_EQ(list.GetCheckedCount(QStringLiteral("Report")), 0);
  EXPECT_EQ(list.GetCheckedCount(QString()), 1);

  // The date text follows the newest SMS's date, also after it changed;
  // several numbers are read as one text.
  const QLocale locale = QLocale::system();
  const auto dateText = [&locale](TDateTime date) {
    return locale.toString(DateTimeToQDateTime(date), locale.dateFormat(QLocale::ShortFormat));
  };
  // A reference into the item, so the changes below reach the record the filter reads.
  TSMSHistoryRecord& newest = dinner->HistoryRecord();
  const QString before = dateText(newest.MsgDate);
  EXPECT_TRUE(dinner->MatchesFilter(before));
  newest.MsgDate = QDateTimeToDateTime(QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)));
  EXPECT_TRUE(dinner->MatchesFilter(dateText(newest.MsgDate)));
  // Would still match if the item kept its date text from the first call.
  EXPECT_FALSE(dinner->MatchesFilter(before));
  newest.Numbers = {kCarolMobile, kDaveMobile};
  EXPECT_TRUE(dinner->MatchesFilter(kDaveMobile));
}

TEST_F(SMSRecordsTest, NumbersAreShownByTheirUsersNamesElseThemselves) {
  // A user without a nickname has an empty display name; the number must then be shown, not a
  // blank.
  TUser* nameless = NewMobileUser(kDaveId, QString(), kDaveMobile);
  ASSERT_TRUE(nameless->GetDisplayName().isEmpty());
  EXPECT_EQ(GetSMSNumberName(kCarolMobile), QStringLiteral("Carol"));
  EXPECT_EQ(GetSMSNumberName(kStranger), kStranger);
  EXPECT_EQ(GetSMSNumberName(kDaveMobile), kDaveMobile);
  // This caption joins the names with a comma and a space, whereas the draft's caption below uses
  // a space alone.
  EXPECT_EQ(GetSMSNumbersCaption({kCarolMobile, kStranger}), QStringLiteral("Carol, ") + kStranger);
  TSMSDraftItem draft;
  TSMSDraftRecord record;
  record.Numbers = {kCarolMobile, kStranger};
  draft.SetDraftRecord(record);
  EXPECT_EQ(draft.Caption(), QStringLiteral("Carol ") + kStranger);
  // The draft builds its caption once and keeps it. Whoever changes a name has to call
  // ClearCaption before the new one shows.
  carol->BaseInfo().Nickname = QStringLiteral("Caroline");
  EXPECT_EQ(draft.Caption(), QStringLiteral("Carol ") + kStranger) << "kept until cleared";
  draft.ClearCaption();
  EXPECT_EQ(draft.Caption(), QStringLiteral("Caroline ") + kStranger);
  // A number nobody has gets a phone-only user once.
  TUser* made = SMSUserForNumber(kStranger);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->BaseInfo().Nickname, kStranger);
  // The second call must return the same user; a new one per call would fill the user list with
  // duplicates.
  EXPECT_EQ(SMSUserForNumber(kStranger), made);
  EXPECT_EQ(SMSUserForNumber(kCarolMobile), carol);
}

TEST_F(SMSRecordsTest, TheSentTextCarriesTheSignatureAndWhetherAReplyReachesMe) {
  // The number goes in brackets only when it is asked for and not empty, so the third case has no
  // empty brackets. The ending depends on SMSNO alone: with 0 the text asks not to reply,
  // otherwise it says a reply is possible. For example true, "555" and 0 give "Hi Alice(555)" and
  // the no-reply ending.
  const struct {
    bool attach;
    const char* number;
    int smsNo;
    const char* text;
  } cases[] = {{false, "13900000001", 1, "Hi Alice [可直接回复]"},
               {true, "13900000001", 1, "Hi Alice(13900000001) [可直接回复]"},
               {true, "", 1, "Hi Alice [可直接回复]"},
               {true, "555", 0, "Hi Alice(555) [请勿回复]"},
               {false, "", 0, "Hi Alice [请勿回复]"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    m_app->Me()->BaseInfo().SMSNO = c.smsNo;
    EXPECT_EQ(MakeSMSText(QStringLiteral("Hi"), c.attach, QString::fromLatin1(c.number)),
              QString::fromUtf8(c.text));
  }
}

TEST_F(SMSRecordsTest, TheRecipientListIsWellFormedXmlInTheRecipientsOrder) {
  const QStringList sent = SentTexts([&] {
    WindowCtx().CmdSenders().SMS().SendText({kCarolMobile, kStranger, kCarolMobile}, QStringLiteral("hi"),
                                            42);
  });
  ASSERT_EQ(sent.size(), 1);
  const QStringList parts = sent.first().split(QLatin1Char('|'));
  // The recorded command has three parts, the SMS ID, the recipient list and the text, so none of
  // them may contain the separator here.
  ASSERT_EQ(parts.size(), 3);
  EXPECT_EQ(parts[0], QStringLiteral("42"));
  EXPECT_EQ(parts[2], QStringLiteral("hi"));
  // The recorded list shows its line breaks as backslash sequences; they are turned back into real
  // CR LF before the comparison.
  const QString xml = QString(parts[1])
                          .replace(QStringLiteral("\\r"), QStringLiteral("\r"))
                          .replace(QStringLiteral("\\n"), QStringLiteral("\n"));
  EXPECT_EQ(xml, QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                                "<TFadexMobilePhoneList>\r\n"
                                "    <mobilephone mobileno=\"13800000003\"/>\r\n"
                                "    <mobilephone mobileno=\"13511112222\"/>\r\n"
                                "    <mobilephone mobileno=\"13800000003\"/>\r\n"
                                "</TFadexMobilePhoneList>\r\n"))
      << xml.toStdString();
  QTemporaryDir dir;
  QFile file(dir.filePath(QStringLiteral("phones.xml")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(xml.toUtf8());
  // Closing writes out the buffered text; xmllint would otherwise read an incomplete file.
  file.close();
  QProcess lint;
  lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file.fileName()});
  // Needs xmllint on the machine: if it cannot be started, the wait fails and so does the test.
  ASSERT_TRUE(lint.waitForFinished());
  EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
}

TEST_F(SMSRecordsTest, TheMemoCountsDoubleByteChineseAndCutsPastesToThreeHundred) {
  QWidget host;
  // The host owns the box as its child and deletes it at the end of the test.
  auto* box = new TSMSComposeBox(&host);
  host.resize(500, 300);
  host.show();
  TLimitLengthDemo* memo = box->memContent;
  // A Chinese character counts 2, so 150 of them fill the limit of 300 just as 300 Latin letters
  // do.
  const QString chinese = QString(150, QChar(0x4E2D));
  const QString latin = QString(300, QLatin1Char('a'));
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
  // In the first mixed paste 295 plus "xy" is 297, and the first Chinese character makes 299. The
  // second would make 301, so it goes, and the "z" after it goes too although it would fit. The
  // next case ends at 299 for the same reason: what remains is always the start of the paste.
  const struct {
    QString start;
    QString paste;
    QString result;
    int count;
  } cases[] = {
      // Full: a further character is refused.
      {chinese, QStringLiteral("b"), chinese, 300},
      {latin, QStringLiteral("\u4E2D"), latin, 300},
      // A mixed paste is cut back from its end.
      {QString(295, QLatin1Char('a')), QStringLiteral("xy\u4E2D\u6587z"),
       QString(295, QLatin1Char('a')) + QStringLiteral("xy\u4E2D"), 299},
      {QString(298, QLatin1Char('a')), QStringLiteral("b\u4E2Dc"),
       QString(298, QLatin1Char('a')) + QStringLiteral("b"), 299},
      // An emoji counts its four GB18030 bytes.
      {QString(296, QLatin1Char('a')), emoji + QStringLiteral("z"), QString(296, QLatin1Char('a')) + emoji,
       300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    memo->setPlainText(c.start);
    // setPlainText leaves the cursor at the start, and the paste has to go behind the existing
    // text.
    memo->moveCursor(QTextCursor::End);
    QApplication::clipboard()->setText(c.paste);
    memo->paste();
    EXPECT_EQ(memo->toPlainText(), c.result);
    EXPECT_EQ(memo->TextLength(), c.count);
    EXPECT_EQ(box->lblSMSLength->text(), WideFormat(SMSStr().TextLengthFmt, c.count));
  }
  // Typing into a full memo is refused too.
  memo->setPlainText(chinese);
  memo->moveCursor(QTextCursor::End);
  memo->setFocus();
  QTest::keyClicks(memo, QStringLiteral("x"));
  EXPECT_EQ(memo->toPlainText(), chinese);
}

}  // namespace
}  // namespace quarv::servicestest
