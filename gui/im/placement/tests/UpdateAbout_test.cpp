// The update reminder and notes and the about box offscreen: when a
// reminder is offered (declined versions, no-disturb, guests, updates off,
// one at a time), "upgrade now" telling where the file is without starting
// anything, the notes' buttons, the about box's version and links, the
// agreement viewer; their screenshots and language entries.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "../src/LinkLabel.h"
#include "GuiWindowCheck.h"
#include "QStringPrinter.h"
#include "QtTestLoop.h"
#include "quarv/AboutFrm.h"
#include "quarv/AppInfo.h"
#include "quarv/CmdSenders.h"
#include "quarv/Conf.h"
#include "quarv/ConfObject.h"
#include "quarv/CornerStack.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/GuiTimer.h"
#include "quarv/IMWindows.h"
#include "quarv/ImMsgs.h"
#include "quarv/LicenseFrm.h"
#include "quarv/PalvoApp.h"
#include "quarv/PalvoConsts.h"
#include "quarv/QMsgMonitor.h"
#include "quarv/QuarvPaths.h"
#include "quarv/QuarvTranslator.h"
#include "quarv/SimpleTextReminderFrm.h"
#include "quarv/UpdateInfoFrm.h"
#include "quarv/UpdateReminderFrm.h"
#include "quarv/UpdateSender.h"

namespace quarv {
namespace {

using palvotest::ProcessUntil;

// Drives the update reminder, its notes, the about box and the agreement viewer against a
// temporary folder, with recording hooks in place of the services that would reach outside the
// process. SetUp puts the hooks in first, then creates the application object and registers the
// windows; the tests write setup files into the folder, open windows through the form openers and
// read boxes, started, opened and exitCodes afterwards. Time for the forms moves with m_clock,
// while steps that need the event loop are waited for with ProcessUntil. TearDown deletes leftover
// forms before the application object goes.
class UpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    ::setenv("XDG_DATA_HOME", m_dir.path().toLocal8Bit().constData(), 1);
    palvotest::EnsureQtApp();
    paths::SetShippedDataDir(qEnvironmentVariable("PALVO_BIN_DIR"));
    m_services->ManualClock = &m_clock;
    // Every dialog that goes through the hook is answered No at once, so no test blocks in it. A
    // message box is recorded by its text, any other dialog by its window title.
    m_services->RunDialog = [this](QDialog& dialog) {
      auto* box = qobject_cast<QMessageBox*>(&dialog);
      boxes << (box != nullptr ? box->text() : dialog.windowTitle());
      return static_cast<int>(QMessageBox::No);
    };
    // Reports success without starting anything, so an attempt to run the setup file would show up
    // in started.
    m_services->StartProcess = [this](const QString& program, const QStringList&, const QString&) {
      started << program;
      return true;
    };
    m_services->OpenUrl = [this](const QUrl& url) {
      opened << url.toString();
      return true;
    };
    // Built after the hooks are in place, so whatever it does through the services from its
    // construction on meets the test versions.
    m_app = std::make_unique<TPalvoApp>();
    m_app->SetExitFunction([this](int code) { exitCodes.push_back(code); });
    RegisterUpdateWindows(*m_services);
    // The baseline for each test; the "updates off" case changes this value and has to put it
    // back.
    AppInfo().CheckUpdateType = cutAutoUpdate;
  }
  void TearDown() override {
    // Closed forms may still be waiting for deletion and visible ones may be left open by a test.
    // Both are deleted here while m_app still exists; top-level widgets of other classes are left
    // alone.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (qobject_cast<TBaseForm*>(widget) != nullptr) delete widget;
    }
    m_app.reset();
    paths::SetShippedDataDir(QString());
  }

  // A setup file with its content and, unless empty, its version record.
  QString SetupFile(const QString& name, const QByteArray& content, const QByteArray& version = {}) {
    // The checks here are EXPECT because a gtest ASSERT returns without a value and so cannot be
    // used in a function that returns one.
    const QString file = m_dir.filePath(name);
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(content);
    out.close();
    // An empty version leaves no record file at all, which is a different case from a record
    // holding only a line break.
    if (!version.isEmpty()) {
      QFile record(file + QStringLiteral(".version"));
      EXPECT_TRUE(record.open(QIODevice::WriteOnly));
      record.write(version);
    }
    return file;
  }
  QString InfoFile(const QString& text) {
    const QString file = m_dir.filePath(QStringLiteral("notes.txt"));
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("\xFF\xFE");  // UTF-16 LE with its mark
    // QString stores UTF-16 units, so the byte count is twice size(), and a character outside the
    // basic plane is already counted as two units. The units are written in the machine's own
    // order, which matches the mark above on a little-endian machine.
    out.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return file;
  }
  // The window openers' way in, as the hidden main form takes it.
  void Open(const QString& setupFile) {
    // m_info stays empty unless the test has set it, so most tests open the reminder without a
    // notes file.
    GuiServices().Get<TFormOpeners>()->OpenUpdateReminder(setupFile, m_info);
  }
  // Counts visible reminders only: a closed one that still awaits deletion no longer counts, so
  // tests can check right after a close.
  static int OpenReminders() {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (qobject_cast<TUpdateReminderForm*>(widget) != nullptr && widget->isVisible()) ++count;
    }
    return count;
  }

  // Members are destroyed in reverse order, so the clock outlives the services that hold its
  // address, and the folder is removed after both.
  QTemporaryDir m_dir;
  TManualGuiClock m_clock;
  TGuiServicesScope m_services;
  std::unique_ptr<TPalvoApp> m_app;
  QString m_info;
  QStringList boxes;
  QStringList started;
  QStringList opened;
  std::vector<int> exitCodes;
};

TEST_F(UpdateTest, OneReminderInTheCornerWithoutTakingTheFocus) {
  palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
  m_info = InfoFile(QStringLiteral("New: faster start."));
  const QString setup = SetupFile(QStringLiteral("palvo-setup.bin"), "v2", "2.0.0.1\n");
  Open(setup);
  // The second announcement of the same file must not add a second window.
  Open(setup);
  ASSERT_EQ(OpenReminders(), 1);
  TUpdateReminderForm* form = TUpdateReminderForm::Find();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(GuiServices().Get<TFormOpeners>()->FindUpdateReminderForm(), form);
  EXPECT_TRUE(form->testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
  EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_NE(QApplication::activeWindow(), form);
  EXPECT_EQ(form->size(), QSize(265, 137));
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  // QRect::right() and bottom() name the last pixel inside the rectangle. Both sides of these
  // comparisons use that convention, so no correction by one is needed.
  EXPECT_EQ(form->frameGeometry().right(), work.right() - 16);
  EXPECT_EQ(form->frameGeometry().bottom(), work.bottom());
  // The three links share the width with equal gaps.
  const int gap =
      (form->width() - form->lblReadDesc->width() - form->lblUpdate->width() - form->lblLater->width()) / 4;
  // Four gaps surround three links, and the division drops the remainder. With links 60, 50 and 40
  // wide in the 265 pixel form, 115 pixels are left and the gap is 28: the links start at 28, 116
  // and 194, and the 3 spare pixels end up at the right edge.
  EXPECT_EQ(form->lblReadDesc->x(), gap);
  EXPECT_EQ(form->lblUpdate->x(), form->lblReadDesc->geometry().right() + 1 + gap);
  EXPECT_EQ(form->lblLater->x(), form->lblUpdate->geometry().right() + 1 + gap);
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Upgrade reminder"));
  EXPECT_EQ(palvotest::MissingLanguageKeys(form), QStringList());
  EXPECT_EQ(palvotest::HanTexts(form), QStringList());
  EXPECT_TRUE(palvotest::SaveWindowScreenshot(form, QStringLiteral("UpdateReminderForm")));

  // It closes by itself after 10 s, not while the pointer is over it.
  m_clock.Advance(TUpdateReminderForm::kAutoCloseMs - 1);
  EXPECT_EQ(OpenReminders(), 1);
  // The last millisecond reaches the limit exactly, so the two checks pin the timeout to
  // kAutoCloseMs and not merely to somewhere near it.
  m_clock.Advance(1);
  EXPECT_EQ(OpenReminders(), 0);
  // Nothing was declined: the next announcement shows it again; a lost
  // server connection closes it.
  Open(setup);
  ASSERT_EQ(OpenReminders(), 1);
  TImServerDisconnectedMsg lost;
  // The count is checked straight after Send with no event processing between, so the reminder has
  // to hide while the message is being delivered.
  m_app->Bus().Send(lost);
  EXPECT_EQ(OpenReminders(), 0);
}

// The reminder joins the other corner notices' stack instead of covering
// them, and takes the corner when the one below it goes.
TEST_F(UpdateTest, ReminderStacksAboveTheOtherNotices) {
  const QString setup = SetupFile(QStringLiteral("Setup.bin"), "bytes", "9.0.0.0");
  QPointer<TSimpleTextReminderForm> notice = TSimpleTextReminderForm::Show(QStringLiteral("Saved."));
  Open(setup);
  TUpdateReminderForm* form = TUpdateReminderForm::Find();
  ASSERT_NE(form, nullptr);
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(notice->frameGeometry().bottom(), work.bottom());
  // The two frames touch without overlapping: if the notice's top row is 500, the reminder's last
  // row is 499.
  EXPECT_EQ(form->frameGeometry().bottom(), notice->frameGeometry().top() - 1);
  EXPECT_EQ(form->frameGeometry().right(), work.right() - TCornerStack::kRightMargin);
  notice->close();
  // Lets queued events run, so that a move of the remaining form posted by the close has happened
  // before its position is read.
  QCoreApplication::processEvents();
  EXPECT_EQ(form->frameGeometry().bottom(), work.bottom());
}

TEST_F(UpdateTest, NoReminderForADeclinedVersionAGuestNoDisturbOrUpdatesOff) {
  const QString setup = SetupFile(QStringLiteral("a.bin"), "one", "3.1.0.0");
  TConf conf;
  struct Case {
    const char* name;
    std::function<void()> set;
    std::function<void()> reset;
  };
  // Each case sets one obstacle and removes it again, so the cases do not add up. All use the same
  // setup file, which must still be offered afterwards: being refused for one of these reasons
  // must not count as declining the version.
  const Case cases[] = {
      {"guest", [&] { m_app->SetGuestMode(1); }, [&] { m_app->SetGuestMode(0); }},
      {"no-disturb",
       [&] {
         // The configuration is attached before its no-disturb state is switched on. The reset
         // goes the other way round and detaches it, since conf is a local that ends with this
         // test.
         m_app->Conf().SetConf(&conf);
         m_app->Conf().NoDisturb().SetActive(true);
       },
       [&] {
         m_app->Conf().NoDisturb().SetActive(false);
         m_app->Conf().SetConf(nullptr);
       }},
      {"updates off", [] { AppInfo().CheckUpdateType = cutDisable; },
       [] { AppInfo().CheckUpdateType = cutAutoUpdate; }},
      {"missing file", [&] { QFile::rename(setup, setup + QStringLiteral(".gone")); },
       [&] { QFile::rename(setup + QStringLiteral(".gone"), setup); }},
  };
  for (const Case& c : cases) {
    c.set();
    Open(setup);
    EXPECT_EQ(OpenReminders(), 0) << c.name;
    c.reset();
  }
  // "Later" declines the recorded version: that one is not offered again,
  // another one is.
  Open(setup);
  ASSERT_EQ(OpenReminders(), 1);
  TUpdateReminderForm::Find()->LaterClick();
  EXPECT_EQ(m_app->CmdSenders().Update().DeclinedVersions, QStringList{QStringLiteral("3.1.0.0")});
  // Waits for the window to go, so that the counts below concern only the files opened next.
  ASSERT_TRUE(ProcessUntil([] { return OpenReminders() == 0; }));
  Open(SetupFile(QStringLiteral("b.bin"), "same version, other bytes", "3.1.0.0"));
  EXPECT_EQ(OpenReminders(), 0);
  Open(SetupFile(QStringLiteral("c.bin"), "newer", "3.2.0.0"));
  EXPECT_EQ(OpenReminders(), 1);
}

TEST_F(UpdateTest, WithoutAVersionRecordTheFilesHashIsTheKey) {
  struct Case {
    QByteArray record;
    QString key;
  };
  const Case cases[] = {
      {"",
       QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad")},  // SHA-256 "abc"
      {"4.0.1.7\r\nignored", QStringLiteral("4.0.1.7")},
      {"  4.0.1-rc2 \n", QStringLiteral("4.0.1-rc2")},
      {"../../etc\n", QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad")},
      {"\n", QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad")},
  };
  int n = 0;
  for (const Case& c : cases) {
    // The content is "abc" in each case, so the fallback hash is the same everywhere, and the
    // running number keeps one case's record from being read by the next.
    const QString setup = SetupFile(QStringLiteral("s%1.bin").arg(n++), "abc", c.record);
    if (c.record.isEmpty()) QFile::remove(setup + QStringLiteral(".version"));
    EXPECT_EQ(TUpdateReminderForm::VersionKey(setup), c.key) << c.record.toStdString();
  }
  // A setup file that does not exist has neither record nor content to hash, and its key is empty.
  EXPECT_EQ(TUpdateReminderForm::VersionKey(m_dir.filePath(QStringLiteral("none.bin"))), QString());
}

TEST_F(UpdateTest, UpgradeNowTellsWhereTheFileIsAndStartsNothing) {
  const QString setup = SetupFile(QStringLiteral("palvo-setup.bin"), "v5", "5.0.0.0");
  Open(setup);
  ASSERT_EQ(OpenReminders(), 1);
  TUpdateReminderForm* form = TUpdateReminderForm::Find();
  // Pressed from the keyboard, so this also checks that the link label reacts to Return like a
  // click.
  QTest::keyClick(form->lblUpdate, Qt::Key_Return);
  // The message came through the RunDialog hook, which answered No; the text is all that is left
  // of it.
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes.first().contains(QDir::toNativeSeparators(setup))) << boxes.first().toStdString();
  EXPECT_TRUE(started.isEmpty());
  EXPECT_TRUE(exitCodes.empty());
  EXPECT_EQ(OpenReminders(), 0);
  // Upgrading declines nothing.
  EXPECT_TRUE(m_app->CmdSenders().Update().DeclinedVersions.isEmpty());
}

TEST_F(UpdateTest, NotesShowTheTextAndOfferTheSameChoice) {
  palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
  const QString notes = QStringLiteral("Palvo 6.0\n- Faster start\n- Café menu ✓");
  m_info = InfoFile(notes);
  const QString setup = SetupFile(QStringLiteral("palvo-setup.bin"), "v6", "6.0.0.0");
  Open(setup);
  TUpdateReminderForm::Find()->ReadDescClick();
  TUpdateInfoForm* info = TUpdateInfoForm::Find();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(GuiServices().Get<TFormOpeners>()->FindUpdateInfoForm(), info);
  EXPECT_TRUE(ProcessUntil([] { return OpenReminders() == 0; }));
  // The accented letter and the check mark would not survive being read as single bytes, so this
  // comparison also proves the decoding of the UTF-16 file.
  EXPECT_EQ(info->memInfo->toPlainText(), notes);
  EXPECT_TRUE(info->memInfo->isReadOnly());
  EXPECT_EQ(info->btnOk->text(), QStringLiteral("Upgrade now"));
  EXPECT_EQ(info->btnCancel->text(), QStringLiteral("Later"));
  EXPECT_EQ(palvotest::MissingLanguageKeys(info), QStringList());
  EXPECT_EQ(palvotest::HanTexts(info), QStringList());
  EXPECT_TRUE(palvotest::SaveWindowScreenshot(info, QStringLiteral("UpdateInfoForm")));
  // Asked again: the same dialog.
  EXPECT_EQ(TUpdateInfoForm::ShowNotes(setup, m_info), info);

  // Escape only closes; OK tells where the file is; Cancel declines.
  QTest::keyClick(info, Qt::Key_Escape);
  EXPECT_FALSE(info->isVisible());
  EXPECT_TRUE(m_app->CmdSenders().Update().DeclinedVersions.isEmpty());
  // Closing may free the form later, so the pointer is taken again from ShowNotes after each close
  // instead of being reused.
  info = TUpdateInfoForm::ShowNotes(setup, m_info);
  info->btnOk->click();
  EXPECT_EQ(boxes.size(), 1);
  EXPECT_TRUE(started.isEmpty());
  EXPECT_TRUE(exitCodes.empty());
  info = TUpdateInfoForm::ShowNotes(setup, m_info);
  info->btnCancel->click();
  EXPECT_FALSE(info->isVisible());
  EXPECT_EQ(m_app->CmdSenders().Update().DeclinedVersions, QStringList{QStringLiteral("6.0.0.0")});
  // The reminder and the notes share one list of declined versions, so declining in the notes also
  // silences the reminder.
  Open(setup);
  EXPECT_EQ(OpenReminders(), 0);
}

// Runs a modal dialog's Execute; act works on the shown dialog of class T
// inside the modal loop and must end it.
template <class T>
void RunModal(const std::function<void()>& execute, const std::function<void(T&)>& act) {
  // Set before act runs, so an early return from a failed assertion inside act still counts as
  // having found the dialog.
  bool acted = false;
  // Looks for the dialog every 10 ms and stops rescheduling itself once found. It is a named
  // std::function because it has to pass itself to the next timer.
  std::function<void()> poll = [&] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      // Being visible is not enough: act is to end the modal loop, so it waits until the form
      // reports that it is inside one.
      if (auto* form = qobject_cast<T*>(widget);
          form != nullptr && form->isVisible() && form->InModalLoop()) {
        acted = true;
        act(*form);
        return;
      }
    }
    QTimer::singleShot(10, poll);
  };
  // Scheduled before execute, which does not return until the dialog ends; the timer fires inside
  // the dialog's own event loop.
  QTimer::singleShot(0, poll);
  execute();
  EXPECT_TRUE(acted);
}

TEST_F(UpdateTest, AboutBoxShowsTheCompiledVersionAndOpensTheAgreement) {
  // English in force, its folder's texts shown.
  LoadLanguage(QStringLiteral("en_us"), QStringLiteral("Palvo"), QStringLiteral("zh_cn"));
  palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
  QWidget owner;
  bool licenseShown = false;
  RunModal<TAboutForm>(
      [&] { TAboutForm::Execute(&owner); },
      [&](TAboutForm& about) {
        // The expected version comes in as a string macro from the build and is joined to the
        // neighbouring literals at compile time.
        EXPECT_EQ(about.lblAppTitle->text(),
                  AppStr().AppTitle + QStringLiteral(" (" PALVO_EXPECTED_VERSION ")"));
        EXPECT_EQ(about.windowTitle(), QStringLiteral("About ") + AppStr().AppTitle);
        EXPECT_EQ(about.lblUrl->text(), AppStr().AppHomePageUrl);
        // The language's Copyright.txt: the name, the rights, the parts it is built on.
        EXPECT_TRUE(about.memCopyright->toPlainText().startsWith(QStringLiteral("Kovela")))
            << about.memCopyright->toPlainText().left(80).toStdString();
        EXPECT_TRUE(about.memCopyright->toPlainText().contains(QStringLiteral("Breeze")));
        ASSERT_NE(about.imgAbout->pixmap().isNull(), true);
        EXPECT_EQ(about.imgAbout->height(), TAboutForm::kPictureHeight);
        EXPECT_TRUE(about.btnCancel->isHidden());
        EXPECT_EQ(palvotest::MissingLanguageKeys(&about), QStringList());
        // The rights notice is the operator's text, in whatever language it came.
        QStringList han = palvotest::HanTexts(&about);
        // Entries begin with the label's name and a dot, so the prefix drops this one label and
        // leaves Han text in other controls to fail the check.
        han.removeIf([](const QString& t) { return t.startsWith(QStringLiteral("lblCopyright.")); });
        EXPECT_EQ(han, QStringList());
        EXPECT_TRUE(palvotest::SaveWindowScreenshot(&about, QStringLiteral("AboutForm")));
        EXPECT_TRUE(about.UrlClick());
        // A modal dialog inside a modal dialog: the key press does not return until the agreement
        // closes, so the about box is still open for the Return that ends it below.
        RunModal<TLicenseForm>(
            [&] { QTest::keyClick(about.lblLicense, Qt::Key_Space); },
            [&](TLicenseForm& license) {
              licenseShown = true;
              EXPECT_EQ(license.parentWidget(), &about);
              // The language's License.txt, as plain text.
              EXPECT_TRUE(license.memLicense->toPlainText().startsWith(
                  QStringLiteral("Kovela software licence and service agreement")))
                  << license.memLicense->toPlainText().left(80).toStdString();
              EXPECT_EQ(palvotest::MissingLanguageKeys(&license), QStringList());
              EXPECT_EQ(palvotest::HanTexts(&license), QStringList());
              EXPECT_TRUE(palvotest::SaveWindowScreenshot(&license, QStringLiteral("LicenseForm")));
              QTest::keyClick(license.btnOk, Qt::Key_Return);
            });
        QTest::keyClick(about.btnOk, Qt::Key_Return);
      });
  EXPECT_TRUE(licenseShown);
  // Comparing the whole list also shows that the address was opened just once and that viewing the
  // agreement opened none.
  EXPECT_EQ(opened, QStringList{AppStr().AppHomePageUrl});
}

TEST_F(UpdateTest, AgreementAndRightsTextsComeFromTheLanguageFolder) {
  // A data folder of the test's own with the operator's two files.
  QTemporaryDir data;
  // Must come before GetLanguageDir, so that the language folder is looked up under this test's
  // own data; TearDown resets the path.
  paths::SetShippedDataDir(data.path());
  const QString language = GetLanguageDir();
  ASSERT_TRUE(QDir().mkpath(language));
  const QString agreement = QStringLiteral("第一条 协议\nArticle 1");
  QFile license(language + QStringLiteral("/license.TXT"));  // names match without regard to case
  ASSERT_TRUE(license.open(QIODevice::WriteOnly));
  license.write("\xFE\xFF");  // UTF-16 BE with its mark
  // Writes each UTF-16 unit with its high byte first: the first character, U+7B2C, becomes 7B 2C,
  // and the letter A becomes 00 41.
  for (const QChar ch : agreement) {
    license.putChar(static_cast<char>(ch.unicode() >> 8));
    license.putChar(static_cast<char>(ch.unicode() & 0xFF));
  }
  // Closing flushes the buffered bytes to disk before the viewer reads the file.
  license.close();
  QFile rights(language + QStringLiteral("/Copyright.txt"));
  ASSERT_TRUE(rights.open(QIODevice::WriteOnly));
  // The UTF-8 mark must not appear in the shown text. A hex escape takes in as many hex digits as
  // follow, so the last one ends here only because the text begins with a bracket.
  rights.write("\xEF\xBB\xBF(c) Operator");
  rights.close();
  // Created without a parent and not run modally, so the unique_ptr owns the form and its text can
  // be read at once.
  std::unique_ptr<TLicenseForm> viewer(CreateForm<TLicenseForm>(nullptr));
  EXPECT_EQ(viewer->memLicense->toPlainText(), agreement);
  std::unique_ptr<TAboutForm> about(CreateForm<TAboutForm>(nullptr));
  EXPECT_EQ(about->memCopyright->toPlainText(), QStringLiteral("(c) Operator"));
}

}  // namespace
}  // namespace quarv
