// The call-history rows and the personal-space files: look-ups, keyword
// filters, documents read from payloads, and the storage and request hooks
// the application installs.

#include "RowsTestSupport.h"
#include "quarv/FadexFile.h"
#include "quarv/PersonalSpaceFile.h"
#include "quarv/Phone.h"
#include "quarv/QuarvSysfn.h"

namespace quarv::modeltest {
namespace {

// Covers three things that lie behind the call-history and file lists: finding and filtering rows,
// filling rows from XML or from a document payload, and handing storage and friend requests to
// functions set in m_services. The first three tests work on lists and objects they build
// themselves. The last one replaces the functions in m_services and follows one record through
// insert, update and delete, so there the order of the calls is what is being checked.
TEST_F(RowsTest, PhoneListFindsRowsByHistoryIdAndRoundTripsItsXml) {
  TPhoneList phones;
  for (int64_t id : {7, 9, 9}) phones.Add(New<TPhone>())->HistoryRecord().ID = id;
  // Two rows carry the id 9, and the look-up gives the first of them, index 1.
  EXPECT_EQ(phones.IndexOfHistoryID(9), 1);
  EXPECT_EQ(phones.IndexOfHistoryID(8), -1);

  TPhone phone;
  phone.UserName = QStringLiteral("Bank");
  phone.HistoryRecord().PhoneNumber = QStringLiteral("95555");
  phone.HistoryRecord().LastChatSec = 30;
  TPhone copy;
  copy.LoadFromXmlText(phone.SaveToXmlText(true));
  EXPECT_EQ(copy.UserName, QStringLiteral("Bank"));
  EXPECT_EQ(copy.HistoryRecord().PhoneNumber, QStringLiteral("95555"));
  EXPECT_EQ(copy.HistoryRecord().LastChatSec, 30);
}

TEST_F(RowsTest, PersonalSpaceKeywordHidesFilesFromCountsAndItems) {
  TPersonalSpaceFileList files;
  // The names mix upper and lower case, so that the keyword 'doc' has to match both REPORT.DOC and
  // notes.doc. With the photo in between, positions in the filtered list differ from those in the
  // full one.
  for (const char* name : {"/space/REPORT.DOC", "/space/photo.jpg", "/space/notes.doc"})
    files.Add(New<TPersonalSpaceFile>())->FileName = QString::fromLatin1(name);
  files.GetItem(1)->Checked = true;
  files.GetItem(2)->Checked = true;
  EXPECT_TRUE(files.GetItem(0)->MatchKeyword(QStringLiteral("doc")));
  // An empty keyword matches every file here, which is why the unfiltered counts can go through
  // the same methods.
  EXPECT_TRUE(files.GetItem(1)->MatchKeyword(QString()));
  EXPECT_EQ(files.GetFilteredCount(QStringLiteral("doc")), 2);
  // The index counts only the files that match: filtered item 1 is the second match, item 2 of the
  // full list. Past the last match, or below zero, the result is null.
  EXPECT_EQ(files.GetFilteredItem(1, QStringLiteral("doc")), files.GetItem(2));
  EXPECT_EQ(files.GetFilteredItem(2, QStringLiteral("doc")), nullptr);
  EXPECT_EQ(files.GetFilteredItem(-1, QString()), nullptr);
  EXPECT_EQ(files.GetCheckedCount(QStringLiteral("doc")), 1) << "the checked photo is hidden";
  EXPECT_EQ(files.GetCheckedCount(QString()), 2);
}

TEST_F(RowsTest, DocumentListPayloadFillsTheFilesInOrder) {
  TFadexDocList docs;
  docs.LoadFromXmlText(QStringLiteral(
      "<filelist><file id='d1' name='REPORT.DOC' page='12' size='2048' time='1767225600' url='/docs/d1'/>"
      "<file id='d2' name='plan.ppt' page='3' size='10' time='0' url='/docs/d2'/></filelist>"));
  ASSERT_EQ(docs.GetCount(), 2);
  TPersonalSpaceFileList files;
  // A row that was there before, to show that loading replaces the content of the list. If it were
  // kept, the count below would be 3.
  files.Add(New<TPersonalSpaceFile>())->FileName = QStringLiteral("stale");
  files.LoadFromFadexDocList(docs);
  ASSERT_EQ(files.GetCount(), 2);
  const TPersonalSpaceFile* first = files.GetItem(0);
  EXPECT_EQ(first->FileID, QStringLiteral("d1"));
  EXPECT_EQ(first->FileName, QStringLiteral("REPORT.DOC"));
  EXPECT_EQ(first->FileSize, 2048);
  EXPECT_EQ(first->PageCount, 12);
  EXPECT_EQ(first->Location, QStringLiteral("/docs/d1"));
  // The document gives the time as Unix seconds in UTC, while the row keeps it converted to local
  // time.
  EXPECT_DOUBLE_EQ(first->UploadDate, TQuarvSysfn::UtcUnixToLocal(1767225600));
  EXPECT_EQ(files.GetItem(1)->FileID, QStringLiteral("d2"));

  // Another payload class changes nothing.
  TFadexPage page;
  TPersonalSpaceFile file;
  file.AssignFromFadexDoc(page);
  EXPECT_TRUE(file.FileID.isEmpty());
}

TEST_F(RowsTest, CallHistoryAndPhoneFriendRequestsGoThroughTheInstalledHooks) {
  TPhone phone;
  phone.HistoryRecord().PhoneNumber = QStringLiteral("10086");
  // Nothing installed: nothing happens.
  phone.SaveHistory();
  phone.DeleteHistory();
  TPhone::CreatePhoneFriend(QStringLiteral("<user/>"));

  // A store that inserts a row the first time and updates it afterwards.
  std::vector<std::pair<QString, int64_t>> writes;
  // The store raises this before using it, so the first inserted row gets id 41.
  int64_t nextId = 40;
  // The record comes by reference that allows writing, so the new id lands in the phone itself.
  // That is what turns the second save into an update. The functions capture locals of this test
  // and must not be called once it has ended.
  m_services->SaveSipHistory = [&](TSipHistoryRecord& record) {
    if (record.ID == 0) {
      record.ID = ++nextId;
      writes.emplace_back(QStringLiteral("insert"), record.ID);
    } else {
      writes.emplace_back(QStringLiteral("update"), record.ID);
    }
  };
  m_services->DeleteSipHistory = [&](const TSipHistoryRecord& record) {
    writes.emplace_back(QStringLiteral("delete"), record.ID);
  };
  QStringList requests;
  m_services->CreatePhoneFriend = [&](const QString& xml) { requests << xml; };
  m_services->UpdatePhoneFriend = [&](int64_t id, const QString& xml) {
    // Joins the id and the document into one string, so that a single comparison covers both
    // arguments: 5 and '<b/>' give '5<b/>'.
    requests << QString::number(id) + xml;
  };
  phone.SaveHistory();
  phone.HistoryRecord().LastChatSec = 12;
  phone.SaveHistory();
  phone.DeleteHistory();
  TPhone::CreatePhoneFriend(QStringLiteral("<a/>"));
  TPhone::UpdatePhoneFriend(5, QStringLiteral("<b/>"));
  const std::vector<std::pair<QString, int64_t>> expected = {
      {QStringLiteral("insert"), 41}, {QStringLiteral("update"), 41}, {QStringLiteral("delete"), 41}};
  // Three entries, although the phone was saved and deleted once before as well: those first
  // calls, made with no function installed, left no trace.
  EXPECT_EQ(writes, expected);
  EXPECT_EQ(requests, (QStringList{QStringLiteral("<a/>"), QStringLiteral("5<b/>")}));
}

}  // namespace
}  // namespace quarv::modeltest
