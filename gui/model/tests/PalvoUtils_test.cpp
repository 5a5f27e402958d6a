#include "quarv/PalvoUtils.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QProcess>
#include <QUrlQuery>
#include <QWidget>

#include "ModelDataTestSupport.h"
#include "quarv/QuarvSysfn.h"

namespace quarv {
namespace {

using datatest::DataTest;

class Palvofn : public DataTest {
 protected:
  static QString ScreenshotDir() {
    const QString folder = QString::fromLocal8Bit(qgetenv("PALVO_BIN_DIR")) + QStringLiteral("/../screenshots/GuiModel");
    QDir().mkpath(folder);
    return folder;
  }
  // zbarimg's reading of a picture file.
  static QString Decode(const QString& file) {
    QProcess p;
    p.start(QString::fromLocal8Bit(qgetenv("PALVO_ZBARIMG")), {QStringLiteral("--raw"), QStringLiteral("-q"), file});
    EXPECT_TRUE(p.waitForFinished(120000));
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    return text;
  }
};

TEST_F(Palvofn, FormatDuration) {
  struct Case {
    int64_t ms;
    const char* text;
  } cases[] = {{0, "0 秒"},           {59999, "59 秒"},          {60000, "1 分 0 秒"},
               {3599999, "59 分 59 秒"}, {3600000, "1 小时 0 分 0 秒"}, {3725000, "1 小时 2 分 5 秒"}};
  for (const Case& c : cases) EXPECT_EQ(TPalvofn::FormatDuration(c.ms), QString::fromUtf8(c.text)) << c.ms;
  EXPECT_EQ(TPalvofn::FormatHHMMSS(3725), QStringLiteral("01:02:05"));
}

TEST_F(Palvofn, FormatChatTimeAgainstTheServerDay) {
  auto at = [](int y, int m, int d, int h, int n) {
    return QDateTimeToDateTime(QDateTime(QDate(y, m, d), QTime(h, n)));
  };
  const TDateTime now = at(2026, 6, 15, 12, 0);
  struct Case {
    TDateTime date;
    const char* text;
  } cases[] = {
      {at(2026, 6, 15, 8, 5), "08:05"},       {at(2026, 6, 14, 23, 59), "昨天"},
      {at(2026, 6, 16, 9, 30), "明天 09:30"}, {at(2026, 3, 2, 10, 0), "3-2"},
      {at(2026, 9, 2, 10, 0), "9-2 10:00"},   {at(2025, 12, 31, 22, 0), "2025-12-31"},
      {at(2027, 1, 5, 7, 0), "2027-1-5 07:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(TPalvofn::FormatChatTimeAt(c.date, now), QString::fromUtf8(c.text)) << c.text;
}

TEST_F(Palvofn, UniqueFileNames) {
  const QString folder = Path(QStringLiteral("new/sub"));
  EXPECT_EQ(TPalvofn::GetUniqueFileName(folder, QStringLiteral("/elsewhere/a.txt")), folder + QStringLiteral("/a.txt"));
  EXPECT_TRUE(QFileInfo(folder).isDir());
  for (const char* taken : {"a.txt", "a(1).txt", "noext", "noext(1)", "noext(2)"}) {
    datatest::WriteAll(folder + QLatin1Char('/') + QLatin1String(taken), "x");
  }
  EXPECT_EQ(TPalvofn::GetUniqueFileName(folder, QStringLiteral("a.txt")), folder + QStringLiteral("/a(2).txt"));
  EXPECT_EQ(TPalvofn::GetUniqueFileName(folder, QStringLiteral("noext")), folder + QStringLiteral("/noext(3)"));
  EXPECT_TRUE(TPalvofn::IsFolderWritable(Path(QStringLiteral("w/x"))));
  EXPECT_FALSE(TPalvofn::IsFolderWritable(QString()));
  EXPECT_EQ(QDir(Path(QStringLiteral("w/x"))).entryList(QDir::Files).size(), 0);
}

TEST_F(Palvofn, ValidEmail) {
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {{"a@b.cn", true},      {"first.last+tag@mail.example.org", true}, {"see a@b.cn", false},
               {"我a@b.cn", false},   {"", false},                               {"a@b", false},
               {"x<a@b.cn>", true},   {"@b.cn", false}};
  for (const Case& c : cases) EXPECT_EQ(TPalvofn::IsValidEmail(QString::fromUtf8(c.text)), c.valid) << c.text;
}

TEST_F(Palvofn, DefaultLanguage) {
  struct Case {
    const char* value;
    const char* code;
  } cases[] = {{"CHS", "zh_cn"}, {"zh_CN", "zh_cn"}, {"cht", "zh_tw"}, {"ENG", "en_us"}, {"en_us", "en_us"},
               {"JPN", "ja_jp"}, {"ko_kr", "ko_kr"}, {"fr_fr", ""},     {"", ""}};
  for (const Case& c : cases) {
    datatest::WriteAll(Shipped(QStringLiteral("UIConfig.ini")),
                       QByteArray("[Settings]\r\nDefaultLanguage=") + c.value + "\r\n");
    EXPECT_EQ(TPalvofn::GetDefaultLanguage(), QString::fromLatin1(c.code)) << c.value;
  }
  QFile::remove(Shipped(QStringLiteral("UIConfig.ini")));
  EXPECT_TRUE(TPalvofn::GetDefaultLanguage().isEmpty());
}

TEST_F(Palvofn, ChangePasswordAddressKeepsTheAccountOneValue) {
  const QUrl url(TPalvofn::MakeChangePasswordUrl(QStringLiteral("http://h:8080/pwd/change.jsp"), QStringLiteral("a&b c")));
  EXPECT_EQ(url.host(), QStringLiteral("h"));
  EXPECT_EQ(url.path(), QStringLiteral("/pwd/change.jsp"));
  const QUrlQuery query(url);
  EXPECT_EQ(query.queryItems().size(), 1);
  EXPECT_EQ(query.queryItemValue(QStringLiteral("account"), QUrl::FullyDecoded), QStringLiteral("a&b c"));
}

TEST_F(Palvofn, NestedUpdateLock) {
  QWidget top;
  auto* child = new QWidget(&top);
  auto* grandChild = new QWidget(child);
  EXPECT_EQ(TPalvofn::GetTopParent(grandChild), &top);
  TPalvofn::BeginUpdate(grandChild);
  TPalvofn::BeginUpdate(child);
  EXPECT_FALSE(top.updatesEnabled());
  TPalvofn::EndUpdate();
  EXPECT_FALSE(top.updatesEnabled());
  TPalvofn::EndUpdate();
  EXPECT_TRUE(top.updatesEnabled());
  TPalvofn::EndUpdate();  // one too many: stays unlocked at 0
  EXPECT_EQ(TPalvofn::UpdateLockCount(), 0);
  EXPECT_TRUE(top.updatesEnabled());
  EXPECT_THROW(TPalvofn::BeginUpdate(nullptr), EAssertionFailed);
}

TEST_F(Palvofn, UserCardQRCodesDecodeBack) {
  struct Case {
    QString card;
    const char* file;
  } cases[] = {
      {TPalvofn::MakeUserCardText(QStringLiteral("Alice"), QString(), QString(), QString(), QStringLiteral("19900102")),
       "UserCardQRCode.png"},
      {TPalvofn::MakeUserCardText(QStringLiteral("Bartholomew Longname-Example"),
                                  QStringLiteral("bartholomew.longname@departments.example.org"),
                                  QStringLiteral("+86-10-12345678"), QStringLiteral("13800138000"),
                                  QStringLiteral("19851231")),
       "UserCardQRCodeLong.png"},
  };
  EXPECT_EQ(cases[0].card, QStringLiteral("MECARD:N:Alice;BDAY:19900102;;"));
  // Version 6 at level M holds 106 bytes: the long card needs a larger one.
  ASSERT_GT(cases[1].card.toUtf8().size(), 106);
  QImage avatar(40, 40, QImage::Format_ARGB32);
  avatar.fill(QColor(3, 166, 245));
  for (const Case& c : cases) {
    QImage code;
    ASSERT_TRUE(TPalvofn::DrawQRCode(c.card, code, avatar, 330));
    EXPECT_EQ(code.size(), QSize(330, 330));
    const QString file = ScreenshotDir() + QLatin1Char('/') + QLatin1String(c.file);
    ASSERT_TRUE(code.save(file));
    EXPECT_EQ(Decode(file), c.card);
  }
  QImage tooLong;
  EXPECT_FALSE(TPalvofn::DrawQRCode(QString(4000, QLatin1Char('x')), tooLong, QImage(), 100));
}

// The downloaded setup file is never started: the user is told where it is,
// and its folder opens only on request.
TEST_F(Palvofn, RunSetupShowsWhereTheFileIs) {
  const QString setup = Path(QStringLiteral("update/setup.bin"));
  datatest::WriteAll(setup, "MZ");
  QStringList shown;
  QList<QUrl> opened;
  int started = 0;
  QWidget owner;
  QWidget* boxOwner = nullptr;
  QMessageBox::StandardButton press = QMessageBox::No;
  services->RunDialog = [&](QDialog& dialog) {
    auto& box = static_cast<QMessageBox&>(dialog);
    shown << box.text();
    boxOwner = box.parentWidget();
    box.button(press)->click();
    return 0;
  };
  services->OpenUrl = [&](const QUrl& url) {
    opened << url;
    return true;
  };
  services->StartProcess = [&](const QString&, const QStringList&, const QString&) {
    ++started;
    return true;
  };
  TPalvofn::RunSetup(&owner, setup);
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown[0].contains(setup)) << shown[0].toStdString();
  EXPECT_EQ(boxOwner, &owner);
  EXPECT_TRUE(opened.isEmpty());

  press = QMessageBox::Yes;
  TPalvofn::RunSetup(&owner, setup);
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0], QUrl::fromLocalFile(Path(QStringLiteral("update"))));
  EXPECT_EQ(started, 0);
}

}  // namespace
}  // namespace quarv
