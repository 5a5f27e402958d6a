/*
 * Tests the application settings and the saved logins against files in a test data folder. The
 * settings tests save with one object and load with another, and check window placement on a
 * layout of two screens, one of them removed in a child process. The login tests follow a password
 * from the account object to the file and back, and check which accounts, keys and pictures are
 * accepted.
 */
#include <sys/stat.h>

#include <QFileInfo>
#include <QFontDatabase>
#include <QProcess>
#include <QScreen>
#include <QWidget>

#include "ModelDataTestSupport.h"
#include "quarv/AppInfo.h"
#include "quarv/LoginAccountList.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuickJoinConf.h"

namespace quarv {
namespace {

using datatest::DataTest;

// Answers the permission bits alone, without the file type bits, so that the result compares
// directly with 0600. A file that cannot be examined gives -1, which no mode equals.
int FileMode(const QString& file) {
  struct stat info {};
  return ::stat(file.toLocal8Bit().constData(), &info) == 0 ? static_cast<int>(info.st_mode & 0777) : -1;
}

class AppSettings : public DataTest {};

TEST_F(AppSettings, FirstStartWithoutFiles) {
  ASSERT_EQ(QGuiApplication::screens().size(), 2);
  TAppInfo info;
  info.Load();
  // Checked after Load, so this also shows that loading does not create the settings file.
  EXPECT_FALSE(QFileInfo::exists(TAppInfo::GetFileName()));
  EXPECT_FALSE(info.AutoLoginEnabled);
  EXPECT_EQ(info.CheckUpdateType, cutAutoUpdate);
  QWidget form;
  info.RestoreFormBounds(&form);
  // With nothing stored the window is centred on the first screen at its default size. In a work
  // area of 1280x800 that is left (1280 - 289) / 2 = 495 and top (800 - 569) / 2 = 115, both
  // rounded down.
  const QRect area = QGuiApplication::screens().at(0)->availableGeometry();
  EXPECT_EQ(form.geometry(),
            QRect(area.left() + (area.width() - 289) / 2, area.top() + (area.height() - 569) / 2, 289, 569));
}

TEST_F(AppSettings, SavedValuesComeBackAndTheLanguageDefaultIsTakenOnce) {
  // The shipped default is ENG while the first object saves and CHS before the second one loads,
  // so en_us at the end can only come from the stored settings.
  datatest::WriteAll(Shipped(QStringLiteral("UIConfig.ini")), "[Settings]\r\nDefaultLanguage=ENG\r\n");
  {
    TAppInfo info;
    info.AutoLoginEnabled = true;
    info.CheckUpdateType = cutDisable;
    // The line break inside the value has to survive the settings file, where a raw one would end
    // the entry.
    info.ServAddrsText = QStringLiteral("10.0.0.1\r\nexample.org");
    info.Save();
  }
  datatest::WriteAll(Shipped(QStringLiteral("UIConfig.ini")), "[Settings]\r\nDefaultLanguage=CHS\r\n");
  TAppInfo loaded;
  loaded.Load();
  EXPECT_TRUE(loaded.AutoLoginEnabled);
  EXPECT_EQ(loaded.CheckUpdateType, cutDisable);
  EXPECT_EQ(loaded.ServAddrsText, QStringLiteral("10.0.0.1\r\nexample.org"));
  // The stored language wins over the changed default.
  EXPECT_TRUE(loaded.DefLangLoaded);
  EXPECT_EQ(loaded.GetDisplayLangFolderName(), QStringLiteral("en_us"));
}

// A position that would pass the right or bottom edge of the work area, or
// start before it, is moved inside.
TEST_F(AppSettings, RestoredBoundsStayInsideTheScreen) {
  // Left and top count from the corner of the named screen, while the expected point is on the
  // whole desktop, where the second screen starts at x 1280. Left 900 on screen 1 would end at 900
  // + 289 = 1189, past its width of 1024, so it moves back to 735, which is 2015 on the desktop.
  struct Case {
    int monitor, left, top;
    QPoint expected;
  } cases[] = {
      {0, 1200, 700, {1280 - 289, 800 - 569}},
      {0, -50, -10, {0, 0}},
      {1, 900, 10, {1280 + 1024 - 289, 10}},
      {1, 20, 30, {1280 + 20, 30}},
      {1, 5000, -4000, {1280 + 1024 - 289, 0}},  // far off every screen: its own
      {7, 20, 30, {20, 30}},                     // no such screen: the first
  };
  for (const Case& c : cases) {
    TAppInfo info;
    info.FormMonitorNum = c.monitor;
    info.FormLeft = c.left;
    info.FormTop = c.top;
    QWidget form;
    info.RestoreFormBounds(&form);
    EXPECT_EQ(form.pos(), c.expected) << c.monitor << " " << c.left << " " << c.top;
    // No size was stored, so the default one applies whatever the position.
    EXPECT_EQ(form.size(), QSize(289, 569));
  }
}

// Saved on the second screen, restored in a process that has only the first.
TEST_F(AppSettings, WindowOfAScreenThatIsGoneOpensOnTheFirst) {
  // The test runs itself a second time as a child process, and this branch is the child's part. It
  // must return before the code below, or each child would start another.
  if (qEnvironmentVariableIsSet("PALVO_TEST_CHILD")) {
    ASSERT_EQ(QGuiApplication::screens().size(), 1);
    // Points the child at the parent's data folder, so that Load reads the bounds the parent
    // saved. It has to come before Load.
    qputenv("XDG_DATA_HOME", qgetenv("PALVO_TEST_DATA_HOME"));
    TAppInfo info;
    info.Load();
    // The stored number still names the second screen, so the move to the first is the work of
    // RestoreFormBounds.
    ASSERT_EQ(info.FormMonitorNum, 1);
    QWidget form;
    info.RestoreFormBounds(&form);
    const QRect area = QGuiApplication::screens().at(0)->availableGeometry();
    EXPECT_TRUE(area.contains(form.geometry())) << form.x() << "," << form.y();
    EXPECT_EQ(form.size(), QSize(300, 500));
    return;
  }
  QWidget form;
  form.setGeometry(1280 + 900, 100, 300, 500);
  form.show();
  // The window system assigns the screen through events, so the test waits until the window has
  // reached the second one before its bounds are saved.
  ASSERT_TRUE(palvotest::ProcessUntil([&] { return form.screen() == QGuiApplication::screens().at(1); }));
  TAppInfo info;
  info.SaveFormBounds(&form);
  EXPECT_EQ(info.FormMonitorNum, 1);
  // The saved left is relative to the screen: 2180 on the desktop less the 1280 where the second
  // screen starts. No Save follows, so the child depends on SaveFormBounds writing the file
  // itself.
  EXPECT_EQ(info.FormLeft, 900);

  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("PALVO_TEST_CHILD"), QStringLiteral("1"));
  env.insert(QStringLiteral("PALVO_TEST_SCREENS"), QStringLiteral("OneScreen.json"));
  env.insert(QStringLiteral("PALVO_TEST_DATA_HOME"), Path(QStringLiteral("home")));
  child.setProcessEnvironment(env);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=AppSettings.WindowOfAScreenThatIsGoneOpensOnTheFirst")});
  ASSERT_TRUE(child.waitForFinished(120000));
  const QByteArray output = child.readAllStandardOutput();
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  // A filter that matches no test also ends with exit code 0, so the output must name one passed
  // test. Renaming this test means changing the filter too.
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

TEST_F(AppSettings, NestedTopMostSuspensions) {
  QWidget a, b, plain;
  a.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  b.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  a.show();
  b.show();
  plain.show();
  auto topMost = [](const QWidget& w) { return w.windowFlags().testFlag(Qt::WindowStaysOnTopHint); };
  TAppInfo info;
  info.RestoreTopMostForms();  // without suspension: nothing
  EXPECT_TRUE(topMost(a));
  // Suspensions nest: the flag goes with the first one and returns only with the restore that
  // matches it. After two suspensions one restore changes nothing, the second brings the flag
  // back.
  info.SuspendTopMostForms();
  info.SuspendTopMostForms();
  EXPECT_FALSE(topMost(a));
  EXPECT_FALSE(topMost(b));
  info.RestoreTopMostForms();
  EXPECT_FALSE(topMost(a));
  info.RestoreTopMostForms();
  EXPECT_TRUE(topMost(a));
  EXPECT_TRUE(topMost(b));
  // Restoring gives the flag only to windows that had it before, not to each visible window.
  EXPECT_FALSE(topMost(plain));
}

TEST_F(AppSettings, PopupsBrushesAndFontNames) {
  TAppInfo info;
  EXPECT_FALSE(info.InPopup());
  info.BeginPopup();
  info.BeginPopup();
  info.EndPopup();
  EXPECT_TRUE(info.InPopup());
  info.EndPopup();
  // This is the third end for two begins. The surplus one must not make the object report a popup
  // again.
  info.EndPopup();
  EXPECT_FALSE(info.InPopup());
  EXPECT_EQ(info.GetHotItemBrush().color(), QColor(244, 244, 244));
  EXPECT_EQ(info.GetSelectedItemBrush().color(), QColor(210, 234, 246));

  const QStringList& names = info.GetFontNames();
  ASSERT_FALSE(names.isEmpty());
  EXPECT_EQ(names.first(), QStringLiteral("Default"));
  // The system may list families that differ only in case. They count once here, and the 1 taken
  // off is the leading "Default" entry.
  EXPECT_EQ(names.size() - 1, [] {
    QStringList lower;
    for (const QString& f : QFontDatabase::families()) lower << f.toLower();
    lower.removeDuplicates();
    return lower.size();
  }());
  // Starts at 2 because "Default" stands outside the alphabetical order. The comparison is strict,
  // so two names that differ only in case would fail as well.
  for (int i = 2; i < names.size(); ++i) {
    EXPECT_LT(names[i - 1].compare(names[i], Qt::CaseInsensitive), 0) << names[i].toStdString();
  }
}

TEST_F(AppSettings, QuickJoinKeepsTheLastJoin) {
  // Both variables start with other values, to show that LoadLast overwrites them with empty and 0
  // when nothing is stored.
  QString name = QStringLiteral("x");
  int64_t id = 5;
  TQuickJoinConf::LoadLast(name, id);
  EXPECT_TRUE(name.isEmpty());
  EXPECT_EQ(id, 0);
  // The id needs more than 32 bits, and the name is not ASCII, so a narrowing or a lossy encoding
  // on the way would show.
  TQuickJoinConf::SaveLast(QStringLiteral("访客"), 1234567890123LL);
  TQuickJoinConf::LoadLast(name, id);
  EXPECT_EQ(name, QStringLiteral("访客"));
  EXPECT_EQ(id, 1234567890123LL);
}

class SavedLogins : public DataTest {};

TEST_F(SavedLogins, ListLookups) {
  TLoginAccountList list;
  for (const char* n : {"alice", "Bob", "carol"}) {
    auto* a = list.Add(New<TLoginAccount>());
    a->LoginName = QString::fromLatin1(n);
    // The count already includes the new account, so the ids are 10, 20 and 30.
    a->UserID = list.GetCount() * 10;
  }
  EXPECT_EQ(list.IndexOfLoginName(QStringLiteral("BOB")), 1);
  // Names match without regard to case but only as a whole, so a mere beginning finds nothing.
  EXPECT_EQ(list.IndexOfLoginName(QStringLiteral("bo")), -1);
  EXPECT_EQ(list.IndexOfUserID(30), 2);
  EXPECT_EQ(list.FindByUserID(40), nullptr);
  EXPECT_EQ(list.IndexOfCurrent(), -1);
  // Making a second account current must take the mark from the first, since one account at most
  // is current.
  list.SetCurrent(list.GetItem(2));
  list.SetCurrent(list.GetItem(0));
  EXPECT_EQ(list.IndexOfCurrent(), 0);
  EXPECT_FALSE(list.GetItem(2)->IsCurrent());
}

TEST_F(SavedLogins, PasswordSurvivesSaveAndLoadAndIsNeverInClear) {
  const QString password = QStringLiteral("s3cret-密码");
  {
    TLoginAccountList list;
    auto* a = list.Add(New<TLoginAccount>());
    a->LoginName = QStringLiteral("Alice");
    a->SavePassword = true;
    a->SetPassword(password);
    auto* b = list.Add(New<TLoginAccount>());
    b->LoginName = QStringLiteral("bob");
    list.Save();
  }
  const QString file = TPalvofn::GetLoginAccountsFile();
  const QByteArray bytes = datatest::ReadAll(file);
  EXPECT_FALSE(bytes.contains(password.toUtf8()));
  // The ASCII part is searched for on its own, because the rest of the password could be written
  // in another encoding and hide a match of the whole.
  EXPECT_FALSE(bytes.contains("s3cret"));
  EXPECT_EQ(FileMode(file), 0600);
  EXPECT_EQ(FileMode(TPalvofn::SecretKeyFile()), 0600);

  TLoginAccountList loaded;
  loaded.Load();
  ASSERT_EQ(loaded.GetCount(), 2);
  EXPECT_EQ(loaded.GetItem(0)->GetPassword(), password);
  // An account that was never given a password stores no sealed text, rather than a sealed empty
  // one.
  EXPECT_TRUE(loaded.GetItem(1)->PasswordEn.isEmpty());
  EXPECT_TRUE(loaded.GetItem(1)->GetPassword().isEmpty());
  // Saving again keeps the file private.
  loaded.Save();
  EXPECT_EQ(FileMode(file), 0600);
}

TEST_F(SavedLogins, SealedTextOpensOnlyForItsAccountAndKey) {
  TLoginAccount alice;
  alice.LoginName = QStringLiteral("alice");
  alice.SetPassword(QStringLiteral("pw-alice"));
  // Stops the test if the ordinary case fails, as the empty answers expected below would then
  // prove nothing.
  ASSERT_EQ(alice.GetPassword(), QStringLiteral("pw-alice"));
  // The context ignores the case of the login name.
  TLoginAccount upper;
  upper.LoginName = QStringLiteral("ALICE");
  upper.PasswordEn = alice.PasswordEn;
  EXPECT_EQ(upper.GetPassword(), QStringLiteral("pw-alice"));

  // The same sealed text under another login name does not open: the name is part of what it is
  // sealed with.
  TLoginAccount mallory;
  mallory.LoginName = QStringLiteral("mallory");
  mallory.PasswordEn = alice.PasswordEn;
  EXPECT_TRUE(mallory.GetPassword().isEmpty());

  QString tampered = alice.PasswordEn;
  const int middle = static_cast<int>(tampered.size()) - 10;
  // Picks A or B depending on what is there, so the character is certain to change.
  tampered[middle] = tampered[middle] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
  for (const QString& text : {tampered, QStringLiteral("0A1B2C3D"), QStringLiteral("aesgcm1:!!")}) {
    TLoginAccount a;
    a.LoginName = QStringLiteral("alice");
    a.PasswordEn = text;
    EXPECT_TRUE(a.GetPassword().isEmpty()) << text.toStdString();
  }
}

TEST_F(SavedLogins, EachUserHasAKeyOfItsOwn) {
  TLoginAccount a;
  a.LoginName = QStringLiteral("alice");
  a.SetPassword(QStringLiteral("pw"));
  const QByteArray firstKey = datatest::ReadAll(TPalvofn::SecretKeyFile());
  ASSERT_EQ(firstKey.size(), 32);

  // Another user: another data home.
  qputenv("XDG_DATA_HOME", Path(QStringLiteral("other-home")).toLocal8Bit());
  // The login name is the same as before, so only the different key can keep the text from
  // opening.
  TLoginAccount b;
  b.LoginName = QStringLiteral("alice");
  b.PasswordEn = a.PasswordEn;
  EXPECT_TRUE(b.GetPassword().isEmpty());
  // Setting a password here creates the second user's key file, which the next line reads.
  b.SetPassword(QStringLiteral("pw"));
  const QByteArray secondKey = datatest::ReadAll(TPalvofn::SecretKeyFile());
  ASSERT_EQ(secondKey.size(), 32);
  EXPECT_NE(firstKey, secondKey);
}

TEST_F(SavedLogins, AvatarFallsBackToTheDefault) {
  QImage red(8, 8, QImage::Format_ARGB32);
  red.fill(Qt::red);
  // The copy shares its pixels with red until fill detaches it, so red stays red.
  QImage blue = red;
  blue.fill(Qt::blue);
  QDir().mkpath(Shipped(QStringLiteral("Avatars")));
  ASSERT_TRUE(blue.save(Shipped(QStringLiteral("Avatars/Default.png"))));
  TLoginAccount missing;
  missing.AvatarType = ateSystem;
  // The name leads out of the avatar folder, and the default picture is given instead.
  missing.AvatarName = QStringLiteral("../../etc/passwd");
  EXPECT_EQ(missing.LoadAvatar().pixelColor(1, 1), QColor(Qt::blue));

  ASSERT_TRUE(red.save(Shipped(QStringLiteral("Avatars/Red.png"))));
  TLoginAccount system;
  system.AvatarType = ateSystem;
  // Differs from the file name Red.png only in case, and is still found.
  system.AvatarName = QStringLiteral("red.PNG");
  EXPECT_EQ(system.LoadAvatar().pixelColor(1, 1), QColor(Qt::red));

  // A custom file outside the data folder is not read.
  ASSERT_TRUE(red.save(Path(QStringLiteral("outside.png"))));
  TLoginAccount custom;
  custom.AvatarType = ateCustom;
  custom.AvatarName = Path(QStringLiteral("outside.png"));
  // The file exists and is a readable red picture, so blue shows that the default was used in its
  // place.
  EXPECT_EQ(custom.LoadAvatar().pixelColor(1, 1), QColor(Qt::blue));
}

}  // namespace
}  // namespace quarv
