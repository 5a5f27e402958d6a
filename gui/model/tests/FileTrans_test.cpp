/*
 * Tests transferred files and the TPalvofn helpers around them. The first half covers the chat
 * notices a file writes about itself, stopping a transfer, and the lists with their lookups,
 * sorting and cached texts; the second covers user folders, server-clock texts, device boxes, QR
 * cards, public groups, image strips and the double screen. The fixtures share a context that
 * holds the user store, a server time the test can set, and a recorder: requests to the server end
 * up there as short strings such as "closesend:F". Whatever depends on the user's folder needs
 * LogIn first, since without a user that folder is empty.
 */
#include <QComboBox>
#include <QProcess>

#include "ModelDataTestSupport.h"
#include "quarv/AllDataList.h"
#include "quarv/ChatData.h"
#include "quarv/Conf.h"
#include "quarv/ConfFileClasses.h"
#include "quarv/FadexDevice.h"
#include "quarv/FadexFile.h"
#include "quarv/FadexUser.h"
#include "quarv/FileLists.h"
#include "quarv/ImageList.h"
#include "quarv/PalvoUtils.h"
#include "quarv/PubGroup.h"
#include "quarv/QuarvSysfn.h"

namespace quarv {
namespace {

using datatest::ContextTest;

// "class:text" of each item, with the link type and URL of links.
QStringList Items(const TChatData& data) {
  // Flattens a message so that a whole notice can be compared in one go, and a failure prints both
  // sides. "|nl" marks an item that starts a new line.
  QStringList list;
  for (int i = 0; i < data.ItemList()->GetCount(); ++i) {
    const TBaseChatItem* item = data.ItemList()->GetItem(i);
    QString line = item->ClassName() + (item->NewLine ? QStringLiteral("|nl") : QString());
    // Links are tested before plain text, so a link that is also a text item keeps its type and
    // URL. Giving arg all three values at once fills them in a single pass, so a "%1" inside a
    // file name is left alone.
    if (const auto* link = dynamic_cast<const TLinkTextChatItem*>(item)) {
      line += QStringLiteral("|%1|%2|%3")
                  .arg(link->Text, QuarvEnumInfo(TLinkTypeEnum{}).Name(link->LinkType), link->URL);
    } else if (const auto* text = dynamic_cast<const TTextChatItem*>(item)) {
      line += QLatin1Char('|') + text->Text;
    } else if (const auto* picture = dynamic_cast<const TLinkPictureChatItem*>(item)) {
      line += QStringLiteral("|%1|%2|%3")
                  .arg(picture->GUID, QuarvEnumInfo(TLinkTypeEnum{}).Name(picture->LinkType), picture->URL);
    }
    // An item of another kind still gives a line with its class name, so nothing unexpected in a
    // notice goes unseen.
    list << line;
  }
  return list;
}

class FileTrans : public ContextTest {
 protected:
  // The original name and the place it was saved to differ, so a notice that uses the wrong one is
  // caught. 2048 bytes show up as "2.00 KB".
  TIMFile File(EFILETRANSTYPE type, const QString& name = QStringLiteral("/home/u/report.doc")) {
    TIMFile file;
    file.FileName = name;
    file.FileSize = 2048;
    file.SaveFileName = QStringLiteral("/home/u/Downloads/report.doc");
    file.TransType = type;
    return file;
  }
};

TEST_F(FileTrans, ReceivedFileNoticeHasTheIconAndFourLinks) {
  LogIn(42);
  QImage icon(16, 16, QImage::Format_ARGB32);
  icon.fill(Qt::blue);
  TChatData data;
  // The name links to FileName, while the icon, open, open folder and forward links all use
  // SaveFileName.
  File(FILETRANSTYPE_DOWN).AppendFinishedNotice(data, icon);
  const QString save = QStringLiteral("/home/u/Downloads/report.doc");
  EXPECT_EQ(Items(data),
            (QStringList{
                QStringLiteral("TTextChatItem|nl|文件接收成功。"),
                QStringLiteral("TFileExtLinkPictureChatItem|nl|Icons/.doc|lteFile|") + save,
                QStringLiteral("TLinkTextChatItem|nl|report.doc (2.00 KB)|lteFile|/home/u/report.doc"),
                QStringLiteral("TTextChatItem|nl| "),
                QStringLiteral("TLinkTextChatItem|nl|打开|lteFile|") + save,
                QStringLiteral("TTextChatItem|    "),
                QStringLiteral("TLinkTextChatItem|打开文件夹|lteFileLocation|") + save,
                QStringLiteral("TTextChatItem|    "),
                QStringLiteral("TLinkTextChatItem|转发|lteFileForward|") + save,
            }));
  EXPECT_EQ(data.FontList()->GetItem(0)->Color, kChatGrayColor);
  EXPECT_EQ(data.FontList()->GetItem(1)->Color, kChatLinkColor);
  const auto* picture = static_cast<const TPictureChatItem*>(data.ItemList()->GetItem(1));
  EXPECT_FALSE(picture->AutoResize);
  EXPECT_FALSE(picture->ShowHint);
  EXPECT_EQ(picture->Width, 16);
  // The icon is written to disk as well, where the GUID leads: "Icons/.doc" plus ".png" below the
  // user's Images folder. Files with the same extension thus share one picture.
  EXPECT_TRUE(QFileInfo::exists(TPalvofn::GetUserFolder() + QStringLiteral("Images/Icons/.doc.png")));

  // Without extension: "Icons/" alone and no picture file.
  TChatData bare;
  File(FILETRANSTYPE_DOWN, QStringLiteral("README")).AppendFinishedNotice(bare, icon);
  EXPECT_EQ(static_cast<const TPictureChatItem*>(bare.ItemList()->GetItem(1))->GUID,
            QStringLiteral("Icons/"));
}

TEST_F(FileTrans, SentFileNoticeIsTheGreyLineAlone) {
  LogIn(42);
  TChatData data;
  // A sent file shows no icon, so an empty image will do here.
  File(FILETRANSTYPE_UP).AppendFinishedNotice(data, QImage());
  EXPECT_EQ(Items(data), QStringList{QStringLiteral("TTextChatItem|nl|“report.doc”(2.00 KB)发送成功。")});
  TIMFile offline = File(FILETRANSTYPE_UP);
  // A file sent by the offline way has only reached the server, so the text asks to tell the
  // friend instead of reporting a delivery.
  offline.LineType = TIMFile::kOfflineLineType;
  TChatData later;
  offline.AppendFinishedNotice(later, QImage());
  EXPECT_EQ(Items(later),
            QStringList{QStringLiteral(
                "TTextChatItem|nl|文件 “report.doc”(2.00 KB)已成功上传至服务器，请通知您的好友及时下载。")});
}

TEST_F(FileTrans, CancelRefusalAndErrorTexts) {
  TUser* me = LogIn(42);
  // The reasons are tried in order: being offline oneself wins even when the other side is offline
  // too (first row), then the other side being offline, and only then who cancelled.
  struct Case {
    TUserStatusEnum myStatus;
    bool byMe, remoteOffline;
    const char* text;
  } cases[] = {
      {usOffline, true, true, "您已离线，“report.doc”(2.00 KB)传输失败。"},
      {usOnline, true, true, "对方已离线，“report.doc”(2.00 KB)传输失败。"},
      {usOnline, true, false, "您取消了“report.doc”(2.00 KB)的传输。 "},
      {usOnline, false, false, "对方取消了“report.doc”(2.00 KB)的发送。 "},
  };
  for (const Case& c : cases) {
    me->IMUserInfo().SetStatus(c.myStatus);
    TChatData data;
    File(FILETRANSTYPE_DOWN).AppendCanceledNotice(data, c.byMe, c.remoteOffline);
    EXPECT_EQ(Items(data), QStringList{QStringLiteral("TTextChatItem|nl|") + QString::fromUtf8(c.text)});
  }
  TChatData refused, refusedByThem, error;
  File(FILETRANSTYPE_DOWN).AppendRefusedNotice(refused, true);
  File(FILETRANSTYPE_UP).AppendRefusedNotice(refusedByThem, false);
  // For this code the number itself fills the place of the error text, giving "99999(#99999)".
  // Unlike the other notices, this one leaves out the size.
  File(FILETRANSTYPE_UP).AppendErrorNotice(error, 99999);
  EXPECT_EQ(Items(refused),
            QStringList{QStringLiteral("TTextChatItem|nl|您拒绝接收“report.doc”(2.00 KB)，文件传输失败。 ")});
  EXPECT_EQ(
      Items(refusedByThem),
      QStringList{QStringLiteral("TTextChatItem|nl|对方拒绝接收“report.doc”(2.00 KB)，文件传输失败。 ")});
  EXPECT_EQ(Items(error),
            QStringList{QStringLiteral("TTextChatItem|nl|文件 report.doc 传输失败：99999(#99999)。")});
}

TEST_F(FileTrans, GroupFileNotice) {
  LogIn(42);
  TGroupFile file;
  file.FileName = QStringLiteral("plan.pdf");
  file.FileSize = 10;
  TChatData data;
  // The caller's line comes first, then the icon and the name, both with the link type and URL
  // passed in. Sizes below one KB are given in bytes.
  file.AppendToChatData(data, QImage(), QStringLiteral("http://f/plan.pdf"), lteHttp,
                        QStringLiteral("x 上传了文件"));
  EXPECT_EQ(
      Items(data),
      (QStringList{QStringLiteral("TTextChatItem|nl|x 上传了文件"),
                   QStringLiteral("TFileExtLinkPictureChatItem|nl|Icons/.pdf|lteHttp|http://f/plan.pdf"),
                   QStringLiteral("TLinkTextChatItem|nl|plan.pdf (10 bytes)|lteHttp|http://f/plan.pdf")}));
}

TEST_F(FileTrans, StopTransferPerState) {
  // Stopping an upload puts the file back to waiting and stopping a download makes it idle, paused
  // or not; each asks the server to close its own direction. Files that are idle or waiting have
  // nothing running, so neither state nor server is touched.
  struct Case {
    TFileTransStatusEnum from, to;
    const char* asked;
  } cases[] = {
      {ftsIdle, ftsIdle, nullptr},
      {ftsWaitFor, ftsWaitFor, nullptr},
      {ftsUploading, ftsWaitFor, "closesend:F"},
      {ftsUploadPaused, ftsWaitFor, "closesend:F"},
      {ftsDownloading, ftsIdle, "closerecv:F"},
      {ftsDownloadPaused, ftsIdle, "closerecv:F"},
  };
  for (const Case& c : cases) {
    // The recorder is shared by all cases, so what the last one asked has to go first.
    m_requests->asked.clear();
    TGroupFile file;
    file.FileID = QStringLiteral("F");
    file.Status = c.from;
    file.StopTransfer();
    EXPECT_EQ(file.Status, c.to) << c.from;
    EXPECT_EQ(m_requests->asked, c.asked ? QStringList{QString::fromLatin1(c.asked)} : QStringList())
        << c.from;
  }
}

TEST_F(FileTrans, ListLookups) {
  TIMFileList list;
  auto add = [&](const char* id, const char* name, EFILETRANSTYPE type, TFileTransStatusEnum status) {
    TIMFile* f = list.Add(New<TIMFile>());
    f->FileID = QString::fromLatin1(id);
    f->FileName = QString::fromLatin1(name);
    f->TransType = type;
    f->Status = status;
  };
  add("a", "/x/Report.doc", FILETRANSTYPE_UP, ftsUploading);
  add("b", "report.doc", FILETRANSTYPE_DOWN, ftsWaitFor);
  add("c", "other.doc", FILETRANSTYPE_DOWN, ftsWaitFor);
  // Names are compared in full and without case, and the direction must match too. "/x/report.doc"
  // is therefore not found among the downloads, although "report.doc" is there.
  EXPECT_EQ(list.IndexOfFileName(QStringLiteral("REPORT.DOC"), FILETRANSTYPE_DOWN), 1);
  EXPECT_EQ(list.IndexOfFileName(QStringLiteral("/x/report.doc"), FILETRANSTYPE_UP), 0);
  EXPECT_EQ(list.IndexOfFileName(QStringLiteral("/x/report.doc"), FILETRANSTYPE_DOWN), -1);
  // File IDs, unlike names, are compared with case.
  EXPECT_EQ(list.IndexOfFileID(QStringLiteral("B")), -1);
  EXPECT_EQ(list.FindByFileID(QStringLiteral("c")), list.GetItem(2));
  // Counts b and c; a is an upload and already running.
  EXPECT_EQ(list.GetWaitingDownloadCount(), 2);
  EXPECT_EQ(list.GetItem(0)->FileIconIndex, -1);
}

TEST_F(FileTrans, BeginTimeKeepsTicksBeyondThirtyTwoBits) {
  // Fifty days of uptime pass 2^32 milliseconds; the begin must survive a
  // copy through the file's XML unchanged.
  constexpr int64_t kLongUptimeMs = (int64_t{1} << 32) + 1234;
  TIMFile file;
  file.FileID = QStringLiteral("f1");
  file.BeginTime = kLongUptimeMs;
  TIMFile copy;
  copy.LoadFromXmlText(ObjectToXmlText(file, false));
  EXPECT_EQ(copy.BeginTime, kLongUptimeMs);
}

TEST_F(FileTrans, GroupFilesSortAndPayloads) {
  // Every field set here has to survive the way into a TGroupFile and back. Comparing the XML of
  // both payloads covers them all at once.
  TFadexFile payload;
  payload.id = QStringLiteral("id1");
  payload.name = QStringLiteral("b.txt");
  payload.uploader = 7;
  payload.time = 1700000000;
  payload.size = 30;
  payload.url = QStringLiteral("http://f/1");
  payload.encrypttype = 2;
  TGroupFileList list;
  list.Add(New<TGroupFile>())->AssignFromFadexFile(payload);
  TFadexFile back;
  list.GetItem(0)->AssignToFadexFile(back);
  EXPECT_EQ(back.SaveToXmlUtf8(false), payload.SaveToXmlUtf8(false));
  auto add = [&](const char* name, int64_t uploader, double date, int64_t size) {
    TGroupFile* f = list.Add(New<TGroupFile>());
    f->FileName = QString::fromLatin1(name);
    f->FromUserID = uploader;
    f->UploadDate = date;
    f->FileSize = size;
  };
  // Dates count in days, so the other two files lie one day before and one day after b.txt.
  const double day = list.GetItem(0)->UploadDate;
  add("a.txt", 5, day - 1, 10);
  add("c.txt", 6, day + 1, 20);
  auto names = [&] {
    QStringList n;
    for (int i = 0; i < list.GetCount(); ++i) n << list.GetItem(i)->FileName;
    return n.join(QLatin1Char(','));
  };
  // The first argument is the column: 0 name, 1 uploader, 2 date, 3 size. The second asks for
  // descending order, so sizes 30, 20, 10 give b, c, a.
  list.Sort(0, false);
  EXPECT_EQ(names(), QStringLiteral("a.txt,b.txt,c.txt"));
  list.Sort(3, true);
  EXPECT_EQ(names(), QStringLiteral("b.txt,c.txt,a.txt"));
  list.Sort(2, false);
  EXPECT_EQ(names(), QStringLiteral("a.txt,b.txt,c.txt"));
  // By uploader: unknown uploaders become registry users, asked for once.
  m_ctx->store.AllUsers().GetOrCreateFromXml(QStringLiteral("<user id='7' nickname='Zed'/>"));
  // Clears earlier requests so that only those made by the sort are counted: users 5 and 6 are
  // unknown and asked for, 7 is already in the registry.
  m_requests->baseInfoRequests.clear();
  list.Sort(1, false);
  EXPECT_NE(m_ctx->store.AllUsers().FindUser(5), nullptr);
  EXPECT_NE(m_ctx->store.AllUsers().FindUser(6), nullptr);
  EXPECT_EQ(m_requests->baseInfoRequests.size(), 2u);
  // Only the last place is checked, where Zed belongs; the other two uploaders have no known names
  // yet.
  EXPECT_EQ(list.GetItem(2)->FileName, QStringLiteral("b.txt")) << names().toStdString();

  list.CheckOnly(list.GetItem(1));
  EXPECT_EQ(list.GetCheckedCount(), 1);
  // Paused and waiting files count as uploading too, so the result is 2 although neither is in the
  // state ftsUploading.
  list.GetItem(0)->Status = ftsUploadPaused;
  list.GetItem(1)->Status = ftsWaitFor;
  EXPECT_EQ(list.GetUploadingCount(), 2);
}

TEST_F(FileTrans, ConfFileTextsAreCachedUntilCleared) {
  TConfFileList list;
  auto add = [&](const char* id, const char* name, int64_t size, int64_t uploader) {
    // The list makes its own kind of item.
    auto* f = static_cast<TConfFile*>(list.Add(list.CreateItem(QString())));
    f->FileID = QString::fromLatin1(id);
    f->FileName = QString::fromLatin1(name);
    f->FileSize = size;
    f->FromUserID = uploader;
    return f;
  };
  add("s1", "a/b\\c.txt", 1536, 7);
  add("s2", "d.txt", 10, 8);
  ASSERT_EQ(list.GetCount(), 2);
  TConfFile* mine = list.FindByFileID(QStringLiteral("s1"));
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(list.GetItem(1), list.FindByFileID(QStringLiteral("s2")));
  EXPECT_EQ(list.FindByFileID(QStringLiteral("S1")), nullptr);
  EXPECT_EQ(mine->GetShortName(), QStringLiteral("c.txt"));
  EXPECT_EQ(mine->GetSizeText(), QStringLiteral("1.50 KB"));
  // The size text was built by the call above (1536 / 1024 = 1.50) and is kept, so a later change
  // of the field does not show.
  mine->FileSize = 0;
  EXPECT_EQ(mine->GetSizeText(), QStringLiteral("1.50 KB"));

  // An uploader not in the registry stays unnamed and is not made up.
  EXPECT_EQ(mine->GetUploaderText(), QString());
  EXPECT_EQ(m_ctx->store.AllUsers().FindUser(7), nullptr);
  TUser* zed = m_ctx->store.AllUsers().GetOrCreateFromXml(QStringLiteral("<user id='7' nickname='Zed'/>"));
  m_ctx->store.AllUsers().GetOrCreateFromXml(QStringLiteral("<user id='8' nickname='Ann'/>"));
  // The empty answer given before was not cached, or the name would not appear now that the user
  // is known.
  EXPECT_EQ(mine->GetUploaderText(), QStringLiteral("Zed"));
  EXPECT_EQ(list.GetItem(1)->GetUploaderText(), QStringLiteral("Ann"));
  // Both users are renamed, but both texts are already cached. Clearing for user 7 refreshes only
  // that uploader's files, so the second file goes on showing Ann although the registry now says
  // Bea.
  zed->BaseInfo().Nickname = QStringLiteral("Zoe");
  m_ctx->store.AllUsers().FindUser(8)->BaseInfo().Nickname = QStringLiteral("Bea");
  EXPECT_EQ(mine->GetUploaderText(), QStringLiteral("Zed"));
  list.ClearUploaderTexts(7);
  EXPECT_EQ(mine->GetUploaderText(), QStringLiteral("Zoe"));
  EXPECT_EQ(list.GetItem(1)->GetUploaderText(), QStringLiteral("Ann"));

  // A waiting upload has no time yet; once the server has it, its date shows.
  TConfFile* upload = add("u1", "/home/me/plan.pdf", 5, 42);
  // The date is already set while the file waits, so the empty text comes from the state alone. It
  // must not be cached either, or the date could not show after the upload starts.
  upload->UploadDate = TQuarvSysfn::UtcUnixToLocal(1700000000);
  upload->Status = ftsWaitFor;
  EXPECT_EQ(upload->GetUploadTimeText(), QString());
  upload->Status = ftsUploading;
  // Worked out in the machine's own time zone, so the test holds wherever it runs.
  const QString shown =
      QDateTime::fromSecsSinceEpoch(1700000000).toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
  EXPECT_EQ(upload->GetUploadTimeText(), shown);
  // One day later, yet the cached text stays.
  upload->UploadDate += 1;
  EXPECT_EQ(upload->GetUploadTimeText(), shown);
}

class PalvofnContext : public ContextTest {};

TEST_F(PalvofnContext, UserFolders) {
  // Nobody is logged in yet, so there is no folder to give.
  EXPECT_TRUE(TPalvofn::GetUserFolder().isEmpty());
  // A plain dbid becomes a folder level of its own above Users. One with dots and slashes is
  // ignored as a whole rather than cut, so it cannot point outside the data folder: "a/b" gives
  // Users/42/ and not b/Users/42/.
  struct Case {
    const char* dbid;
    const char* folder;
  } cases[] = {
      {"", "Users/42/"}, {"org_1-A", "org_1-A/Users/42/"}, {"../x", "Users/42/"}, {"a/b", "Users/42/"}};
  for (const Case& c : cases) {
    LogIn(42, QString::fromLatin1(c.dbid));
    EXPECT_EQ(TPalvofn::GetUserFolder(), DataPath(QString::fromLatin1(c.folder))) << c.dbid;
  }
  EXPECT_TRUE(QFileInfo(DataPath(QStringLiteral("Users/42"))).isDir());
  EXPECT_EQ(TPalvofn::GetUserConfigFile(), DataPath(QStringLiteral("Users/42/Config.ini")));
  // A path in the file ID is cut to its last part, but an extension with a slash in it gives no
  // file name at all.
  EXPECT_EQ(TPalvofn::GetAudioFileName(QStringLiteral("../v1"), QStringLiteral(".mp3")),
            DataPath(QStringLiteral("Users/42/Audios/v1.mp3")));
  EXPECT_TRUE(TPalvofn::GetAudioFileName(QStringLiteral("v1"), QStringLiteral(".mp3/x")).isEmpty());

  // Clearing the cache removes a link inside, never what it points to.
  const QString keep = Path(QStringLiteral("keep/file.txt"));
  datatest::WriteAll(keep, "x");
  // The folder name ends in a slash, so file names can be appended directly.
  const QString cache = TPalvofn::GetUserCacheFolder();
  datatest::WriteAll(cache + QStringLiteral("a/b.bin"), "y");
  ASSERT_TRUE(QFile::link(Path(QStringLiteral("keep")), cache + QStringLiteral("link")));
  TPalvofn::ClearUserCache();
  EXPECT_FALSE(QFileInfo::exists(cache));
  EXPECT_TRUE(QFileInfo::exists(keep));
  // A cache folder that is itself a link.
  QDir().mkpath(DataPath(QStringLiteral("Users/42")));
  // The slash at the end is chopped off because the link itself has to be named; with the slash,
  // the path would mean the folder behind it.
  ASSERT_TRUE(QFile::link(Path(QStringLiteral("keep")), cache.chopped(1)));
  TPalvofn::ClearUserCache();
  // The link must be gone while the file behind it stays: clearing may not follow it and empty the
  // target.
  EXPECT_FALSE(QFileInfo(cache.chopped(1)).isSymLink());
  EXPECT_TRUE(QFileInfo::exists(keep));
}

TEST_F(PalvofnContext, ServerClockTexts) {
  // Noon of a fixed day. 9:00 on the day before is 27 hours back and still reads as yesterday, so
  // the calendar day counts and not a span of 24 hours.
  m_ctx->serverNow = QDateTimeToDateTime(QDateTime(QDate(2026, 6, 15), QTime(12, 0)));
  EXPECT_EQ(TPalvofn::FormatChatTime(QDateTimeToDateTime(QDateTime(QDate(2026, 6, 14), QTime(9, 0)))),
            QStringLiteral("昨天"));
  // 0.4 days are 9.6 hours, which leads to 02:24 on the same day.
  EXPECT_TRUE(TPalvofn::IsServerToday(m_ctx->serverNow - 0.4));
  EXPECT_FALSE(TPalvofn::IsServerToday(TPalvofn::GetServerTomorrow()));
  TUser* me = LogIn(1);
  // Without an SMS number the title says not to reply; once SMSNO is set it says replies are
  // possible. The brackets around the last argument vanish when it is empty.
  EXPECT_EQ(TPalvofn::MakeUserTitle(QStringLiteral("短信"), true, QStringLiteral("2")),
            QStringLiteral("短信 Me(2) [请勿回复]"));
  me->BaseInfo().SMSNO = 5;
  EXPECT_EQ(TPalvofn::MakeUserTitle(QStringLiteral("短信"), true, QString()),
            QStringLiteral("短信 Me [可直接回复]"));
}

TEST_F(PalvofnContext, ChangePasswordPageAndChatBinaries) {
  LogIn(1)->BaseInfo().AccountName = QStringLiteral("a&b c");
  m_requests->changePasswordUrl = QStringLiteral("http://h/pwd.jsp");
  // The account is percent-encoded. A bare "&" would end the value early, and the server would see
  // the account "a".
  EXPECT_EQ(TPalvofn::GetChangePasswordUrl(), QStringLiteral("http://h/pwd.jsp?account=a%26b%20c"));

  TChatData data;
  auto picture = New<TPictureChatItem>();
  picture->GUID = QStringLiteral("P");
  data.ItemList()->Add(std::move(picture));
  data.ItemList()->Add(New<TFileExtLinkPictureChatItem>());
  auto audio = New<TAudioChatItem>();
  audio->FileID = QStringLiteral("V");
  data.ItemList()->Add(std::move(audio));
  // Only the picture and the audio item are asked for, in message order; the file icon between
  // them causes no request.
  data.MonitorRecvBinaries();
  EXPECT_EQ(m_requests->asked, (QStringList{QStringLiteral("picture:P"), QStringLiteral("audio:V")}));
}

TEST_F(PalvofnContext, FillDeviceComboBox) {
  TFadexDeviceList devices;
  // d1 appears twice on purpose, to show which of two equal devices gets selected.
  for (const char* id : {"d1", "d2", "d1"}) {
    auto* d = static_cast<TFadexDevice*>(devices.CreateItem(QStringLiteral("device")).release());
    ASSERT_NE(d, nullptr);
    devices.Add(d);
    d->id = QString::fromLatin1(id);
    d->desc = QStringLiteral("Mic %1____usb").arg(QString::fromLatin1(id));
  }
  TFadexDeviceList none;
  // The last match wins, so d1 selects index 2 and not 0. An ID that is not found selects the last
  // entry, which is the disabled one if it was added, otherwise the last device. With no entries
  // at all the index is -1.
  struct Case {
    const TFadexDeviceList* list;
    bool addDisabled;
    const char* selected;
    int count, index;
  } cases[] = {
      {&devices, false, "d1", 3, 2}, {&devices, true, "d2", 4, 1}, {&devices, true, "zz", 4, 3},
      {&devices, false, "zz", 3, 2}, {&none, true, "d1", 1, 0},    {&none, false, "d1", 0, -1},
  };
  QComboBox box;
  int changes = 0;
  QObject::connect(&box, &QComboBox::currentIndexChanged, [&] { ++changes; });
  for (const Case& c : cases) {
    // A leftover entry that filling must remove; it would raise the count by one otherwise.
    box.addItem(QStringLiteral("stale"));
    // Adding the entry above may itself change the index, so the counter starts after it. Filling
    // must stay silent, or listeners would take it for a choice made by the user.
    changes = 0;
    TPalvofn::FillDeviceComboBox(&box, *c.list, c.addDisabled, QString::fromLatin1(c.selected));
    EXPECT_EQ(box.count(), c.count) << c.selected;
    EXPECT_EQ(box.currentIndex(), c.index) << c.selected << " " << c.addDisabled;
    EXPECT_EQ(changes, 0) << c.selected;
  }
  TPalvofn::FillDeviceComboBox(&box, devices, true, QStringLiteral("d2"));
  // The text is cut at the run of underscores, so "Mic d1____usb" shows as "Mic d1".
  EXPECT_EQ(box.itemText(0), QStringLiteral("Mic d1"));
  EXPECT_EQ(box.itemText(3), QStringLiteral("禁用"));
  // Each entry carries a pointer to its device in the list, so the list has to live as long as the
  // box is used.
  EXPECT_EQ(box.itemData(1).value<void*>(), devices.GetItem(1));
}

TEST_F(PalvofnContext, UserCardWithOnlyANickname) {
  TFadexUser user;
  user.nickname = QStringLiteral("Alice");
  user.SetBirthdayDate(QDateTimeToDateTime(QDateTime(QDate(1990, 1, 2), QTime())));
  QImage code;
  ASSERT_TRUE(TPalvofn::DrawUserCardQRCode(user, code, QImage(), 200));
  const QString file = Path(QStringLiteral("card.png"));
  ASSERT_TRUE(code.save(file));
  QProcess p;
  // The drawn code is read back by an outside program, whose path the environment variable has to
  // give. It prints the bare content, so the check does not depend on how the picture looks.
  p.start(QString::fromLocal8Bit(qgetenv("PALVO_ZBARIMG")),
          {QStringLiteral("--raw"), QStringLiteral("-q"), file});
  ASSERT_TRUE(p.waitForFinished(120000));
  // Fields without a value are left out of the card altogether. Trimming removes the line break
  // the program adds.
  EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
            QStringLiteral("MECARD:N:Alice;BDAY:19900102;;"));
}

}  // namespace
}  // namespace quarv

namespace quarv {
namespace {

class PalvofnGroups : public datatest::ContextTest {};

// Company(1) > Sales(2) > East(4); Company > Dev(3); Lab(10); the user is a
// member of Company, Sales, East and Lab.
TEST_F(PalvofnGroups, PublicGroupsOfAUser) {
  TUser* user = LogIn(7);
  TAllPubGroupList& groups = m_ctx->store.AllPubGroups();
  TPubGroup* company =
      groups.GetOrCreateFromXml(QStringLiteral("<pubgroup id='1' name='Company'><pubgroup id='2' "
                                               "name='Sales'><pubgroup id='4' name='East'/></pubgroup>"
                                               "<pubgroup id='3' name='Dev'/></pubgroup>"));
  TPubGroup* lab = groups.GetOrCreateFromXml(QStringLiteral("<pubgroup id='10' name='Lab'/>"));
  ASSERT_NE(company, nullptr);
  ASSERT_NE(lab, nullptr);
  // Only the two top groups are added; Sales, East and Dev are reached through Company.
  m_ctx->store.MyPubGroups().Add(company);
  m_ctx->store.MyPubGroups().Add(lab);
  for (int64_t id : {1, 2, 4, 10}) groups.FindPubGroup(id)->RefUserList().Add(user);

  // One text names the top group and the other the group one level below it. East and Lab appear
  // in neither, though the user is a member of both.
  EXPECT_EQ(TPalvofn::GetUserPubGroupsText(user), QStringLiteral("Company"));
  EXPECT_EQ(TPalvofn::GetPubGroupPathText(user), QStringLiteral("Sales"));
  TUser* stranger = m_ctx->store.AllUsers().GetOrCreateFromXml(QStringLiteral("<user id='8' nickname='S'/>"));
  EXPECT_TRUE(TPalvofn::GetUserPubGroupsText(stranger).isEmpty());
}

TEST_F(PalvofnGroups, GroupListPayloads) {
  // The group type chooses the class of the list, and the XML then fills it.
  std::unique_ptr<TQuarvObjectList> crowds = TPalvofn::CreateFadexGroupList(
      gtCrowd, "<crowdlist><crowd id='5' name='c'/><crowd id='6' name='d'/></crowdlist>");
  ASSERT_NE(crowds, nullptr);
  EXPECT_EQ(crowds->ClassName(), QStringLiteral("TFadexCrowdList"));
  EXPECT_EQ(crowds->GetCount(), 2);
  EXPECT_EQ(TPalvofn::CreateFadexGroupList(GroupTypeOf(9), "<x/>"), nullptr);
  // Null means only that the type is unknown. Broken XML still gives a list of the right class, so
  // callers cannot tell from the pointer whether the text was read in full.
  std::unique_ptr<TQuarvObjectList> broken =
      TPalvofn::CreateFadexGroupList(gtDiscussion, "<discussionlist><discuss");
  ASSERT_NE(broken, nullptr);
  EXPECT_EQ(broken->ClassName(), QStringLiteral("TFadexDiscussionList"));
}

}  // namespace
}  // namespace quarv

namespace quarv {
namespace {

class PalvofnWindows : public datatest::ContextTest {};

TEST_F(PalvofnWindows, ImageListStripsReplaceOnlyAtTheirExactSize) {
  // Two pictures of 4 by 4 need a strip of exactly 8 by 4. The 12 by 4 one would hold three and is
  // refused.
  TImageList list(4, 4);
  QImage red(4, 4, QImage::Format_ARGB32);
  red.fill(Qt::red);
  list.Add(red);
  list.Add(red);
  EXPECT_FALSE(TPalvofn::LoadImageListFromFile(list, QStringLiteral("TForm"), QStringLiteral("pilA")));
  QDir().mkpath(Shipped(QStringLiteral("Images/ImageList")));
  QImage wrong(12, 4, QImage::Format_ARGB32);
  wrong.fill(Qt::green);
  ASSERT_TRUE(wrong.save(Shipped(QStringLiteral("Images/ImageList/TForm_pilA.png"))));
  EXPECT_FALSE(TPalvofn::LoadImageListFromFile(list, QStringLiteral("TForm"), QStringLiteral("pilA")));
  QImage strip(8, 4, QImage::Format_ARGB32);
  strip.fill(Qt::green);
  // The name differs in case from the one asked for and must still be found. The wrong strip is
  // removed before loading, so only this file can match.
  ASSERT_TRUE(strip.save(Shipped(QStringLiteral("Images/ImageList/tform_pila.PNG"))));
  QFile::remove(Shipped(QStringLiteral("Images/ImageList/TForm_pilA.png")));
  EXPECT_TRUE(TPalvofn::LoadImageListFromFile(list, QStringLiteral("TForm"), QStringLiteral("pilA")));
  // The second picture was red, so green here shows that the whole strip was taken over and not
  // just its first cell.
  EXPECT_EQ(list.GetImage(1).pixelColor(1, 1), QColor(Qt::green));
}

TEST_F(PalvofnWindows, DoubleScreenNeedsTheModeAndASecondScreen) {
  QWidget form;
  // Without a current conference the answer is no, and a conference alone is not enough either
  // until its layout has the double screen mode on.
  EXPECT_FALSE(TPalvofn::IsDoubleScreenActive(&form));
  TConf conf;
  m_ctx->currentConf = &conf;
  EXPECT_FALSE(TPalvofn::IsDoubleScreenActive(&form));
  conf.Layout().DoubleScreenMode = true;
  EXPECT_TRUE(TPalvofn::IsDoubleScreenActive(&form));
  // The conference is local to this test while the context belongs to the fixture and lives
  // longer, so the pointer has to be cleared before conf goes away.
  m_ctx->currentConf = nullptr;
}

}  // namespace
}  // namespace quarv
