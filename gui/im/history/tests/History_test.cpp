// The history export and import dialogs against the real application
// object of the GUI-core test folder: real SQLite files in the test's own
// data folder, seeded and checked with the sqlite3 program; the archive's
// hostile inputs; the stop question and the keyboard; and the IP camera
// viewer's tree.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <optional>

#include "AppCoreTest.h"
#include "GuiWindowCheck.h"
#include "WhenShown.h"
#include "quarv/AllDataList.h"
#include "quarv/ChatData.h"
#include "quarv/ExportHistoryFrm.h"
#include "quarv/FadexDevice.h"
#include "quarv/FormOpeners.h"
#include "quarv/HistoryArchive.h"
#include "quarv/IMWindows.h"
#include "quarv/IPCameraMainFrm.h"
#include "quarv/ImportHistoryFrm.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoUtils.h"
#include "quarv/SkinObject.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/UserDB.h"
#include "quarv/UserInfo.h"
#include "quarv/VideoMsgs.h"

namespace quarv::appcoretest {
namespace historytest {

constexpr int64_t kMyId = 5001;

// Gives each test its own home folder, a logged-in user with a real database, and an owner window.
// Message boxes are answered by the fixture, and the Run helper drives a dialog from OK to the end
// of its run without a modal loop.
class HistoryTest : public AppCoreTest {
 protected:
  void SetUp() override {
    AppCoreTest::SetUp();
    ASSERT_TRUE(m_homeDir.isValid());
    m_oldHome = qgetenv("HOME");
    // The dialogs resolve relative file names from the home folder, so HOME points to a temporary
    // one until TearDown puts the old value back.
    qputenv("HOME", m_homeDir.path().toLocal8Bit());
    // Stands in for the modal loop of message boxes: it records the text and clicks the button
    // that matches the current answer, so the box also knows which button was clicked. Tests
    // change the answer between steps.
    m_services->RunDialog = [this](QDialog& dialog) {
      // A box's answer is the button clicked.
      if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
        boxes << box->text();
        if (QAbstractButton* button = box->button(static_cast<QMessageBox::StandardButton>(answer)))
          button->click();
      }
      return answer;
    };
    // The fixture provides its own openers and gate and keeps pointers to them, so registration
    // fills the very object whose functions the tests call, and tests can set the gate's hook at
    // any time.
    m_services->Provide<TFormOpeners>(m_openers);
    m_services->Provide<THistoryRunGate>(m_gate);
    RegisterHistoryWindows(*m_services);
    LogIn(kMyId, 1700000000, usOnline, QStringLiteral("db1"));
    m_owner = std::make_unique<QWidget>();
    m_owner->show();
  }

  void TearDown() override {
    // The hook refers to local variables of the test body, which are gone by now, so it is cleared
    // first. Then the owner goes, and the deferred deletes are carried out while the application
    // object still exists.
    m_gate->BeforeFile = nullptr;
    m_owner.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AppCoreTest::TearDown();
    qputenv("HOME", m_oldHome);
  }

  QString DbFile() const { return m_app->MyUserDB()->FileName(); }
  static QString UserFolder() { return TPalvofn::GetUserFolder(); }
  QString Home() const { return m_homeDir.path() + QLatin1Char('/'); }

  // Writes count files of distinct content into the user folder's folder.
  static void SeedFiles(const QString& folder, const QString& prefix, int count, int size) {
    ASSERT_TRUE(QDir().mkpath(UserFolder() + folder));
    for (int i = 0; i < count; ++i) {
      QFile file(UserFolder() + folder + QLatin1Char('/') + prefix + QString::number(i));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      QByteArray bytes(size, '\0');
      // File 0 starts with the bytes 0, 7, 14 and file 1 with 31, 38, 45. As 31 is odd, the first
      // byte alone differs between any two files with indexes below 256, which covers the 250
      // files used here.
      for (int b = 0; b < size; ++b) bytes[b] = static_cast<char>((i * 31 + b * 7) & 0xFF);
      file.write(bytes);
    }
  }

  // The name and SHA-1 of every file directly in the folder.
  static QStringList Digests(const QString& folder) {
    QStringList digests;
    // Sorting by name makes the lists of two folders comparable as a whole, and hidden files count
    // too. A folder that does not exist gives an empty list.
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& info : files) {
      QFile file(info.filePath());
      file.open(QIODevice::ReadOnly);
      digests << info.fileName() + QLatin1Char('=') +
                     QString::fromLatin1(
                         QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex());
    }
    return digests;
  }

  // The remote user id serves as a marker: reading it back from Recents tells which rows, and so
  // which state of the database, a test is looking at.
  QString Recent(int64_t remoteUserId) {
    return QStringLiteral(
               "insert into Recents (OwnerUserID, GroupType, GroupID, RemoteUserID, SaveDate, ReadState) "
               "values (%1, 0, 0, %2, 1700000000, 1);")
        .arg(kMyId)
        .arg(remoteUserId);
  }

  // Runs a dialog without its modal loop: OK pressed, until the run ended.
  template <class T>
  THistoryArchive::TResult Run(const QString& fileName) {
    T* form = CreateForm<T>(m_owner.get());
    // Becomes null if the form is destroyed in the meantime, so that the delete below cannot hit
    // it twice.
    const QPointer<T> alive(form);
    form->edtFile->setText(fileName);
    std::optional<THistoryArchive::TResult> result;
    QObject::connect(form, &T::RunEnded, form, [&](THistoryArchive::TResult r) { result = r; });
    form->btnOk->click();
    // A dialog that refuses its input does so within the click and starts no run, so there is
    // nothing to wait for.
    if (form->Running()) {
      EXPECT_TRUE(palvotest::ProcessUntil([&] { return result.has_value(); }));
    }
    // Saved before the form is deleted, for the tests to check afterwards.
    lastModalResult = form->ModalResult();
    delete alive.data();
    // CreateFailed also stands for a run that was not started, since RunEnded then gave no result.
    // Tests tell the two apart by the text of the message box.
    return result.value_or(THistoryArchive::TResult::CreateFailed);
  }

  THistoryArchive::TResult Export(const QString& fileName) { return Run<TExportHistoryForm>(fileName); }
  THistoryArchive::TResult Import(const QString& fileName) { return Run<TImportHistoryForm>(fileName); }

  // An archive made by the sqlite3 program from the template's SQL and the
  // statements.
  QString MakeArchive(const QString& name, const QString& statements) {
    const QString file = Home() + name;
    QFile::remove(file);
    QFile sql(qEnvironmentVariable("PALVO_USERDB_SQL"));
    // The page size is set ahead of the template's statements because SQLite applies it only
    // before the database has its first table. No output from sqlite3 means that no statement
    // failed.
    EXPECT_TRUE(sql.open(QIODevice::ReadOnly));
    // The script starts with a comment: sqlite3 would take its "--" for an option.
    EXPECT_EQ(Sqlite3(file, QStringLiteral("pragma page_size = 4096;\n") + QString::fromUtf8(sql.readAll()) +
                                statements)
                  .toStdString(),
              "");
    return file;
  }

  QTemporaryDir m_homeDir;
  QByteArray m_oldHome;
  std::shared_ptr<TFormOpeners> m_openers = std::make_shared<TFormOpeners>();
  // Its hook is called before each media file of a run. A test that blocks in it holds the run at
  // a known file.
  std::shared_ptr<THistoryRunGate> m_gate = std::make_shared<THistoryRunGate>();
  std::unique_ptr<QWidget> m_owner;
  QStringList boxes;
  int answer = QMessageBox::Yes;
  int lastModalResult = mrNone;
};

// Runs the action once the condition holds, from the event loop that runs
// (a dialog's own loop acts on a key only after the key's handler returned).
void When(std::function<bool()> condition, std::function<void()> action) {
  auto* timer = new QTimer(qApp);
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, condition, action] {
    if (!condition()) return;
    // The timer stops before the action, so an action that runs an event loop cannot be started a
    // second time. It is deleted later because the lambda now running belongs to its connection.
    timer->stop();
    timer->deleteLater();
    action();
  });
  timer->start();
}

// ---- export and import ----

TEST_F(HistoryTest, RoundTripCarriesHistoryAndMediaAndReplacesTheDatabaseWhole) {
  // The same counts come back from the archive's tables below, and the digests taken here show
  // whether the import restores every file with its exact content.
  SeedFiles(QStringLiteral("Images"), QStringLiteral("pic"), 250, 700);
  SeedFiles(QStringLiteral("Audios"), QStringLiteral("voice"), 250, 300);
  const QStringList images = Digests(UserFolder() + QStringLiteral("Images"));
  const QStringList audios = Digests(UserFolder() + QStringLiteral("Audios"));
  // A row beside the program, and a message of the program still waiting
  // in its idle queue.
  ASSERT_EQ(Sqlite3(DbFile(), Recent(11)), QString());
  // The export has to write this waiting message out before it copies the database; the archive
  // must then hold one row in Histories_0_0_12, the table of the conversation with user 12.
  m_app->MyUserDB()->HistoriesTable().Insert(gtNone, TChatData(), 1700000100, 0, 12, kMyId, 12, 0);
  const QString archive = Home() + QStringLiteral("out/all.db9");

  // The name is relative, has no extension, and its folder does not exist yet, so the export must
  // turn it into out/all.db9 under the home folder and create the folder.
  ASSERT_EQ(Export(QStringLiteral("out/all")), THistoryArchive::TResult::Done);
  EXPECT_EQ(lastModalResult, mrOk);
  ASSERT_FALSE(boxes.isEmpty());
  EXPECT_TRUE(boxes.last().contains(archive)) << boxes.last().toStdString();
  EXPECT_EQ(Sqlite3(archive, QStringLiteral("select (select count(*) from TempImages), (select count(*) from "
                                            "TempAudios), (select group_concat(RemoteUserID) from Recents), "
                                            "(select count(*) from Histories_0_0_12);")),
            QStringLiteral("250|250|11|1"));
  // In delete mode the archive is a single complete file; in write-ahead mode, part of its content
  // could sit in a second file beside it.
  EXPECT_EQ(Sqlite3(archive, QStringLiteral("pragma journal_mode;")), QStringLiteral("delete"));

  // A fresh user folder: the media gone, a later row that the import drops.
  ASSERT_TRUE(QDir(UserFolder() + QStringLiteral("Images")).removeRecursively());
  ASSERT_TRUE(QDir(UserFolder() + QStringLiteral("Audios")).removeRecursively());
  // Row 13 is newer than the archive. An import that merged would keep it next to row 11, while
  // one that replaces the database drops it.
  ASSERT_EQ(Sqlite3(DbFile(), Recent(13)), QString());
  int imported = 0;
  QObject listener;
  m_app->Bus().AddListener<TUIIMHistoryImportedMsg>(&listener, [&](TUIIMHistoryImportedMsg&) { ++imported; });

  answer = QMessageBox::Yes;
  ASSERT_EQ(Import(archive), THistoryArchive::TResult::Done);
  EXPECT_EQ(lastModalResult, mrOk);
  EXPECT_EQ(imported, 1);
  // A second dialog is created only to read its text, since the one that ran is already deleted.
  EXPECT_EQ(boxes.last(),
            std::unique_ptr<TImportHistoryForm>(CreateForm<TImportHistoryForm>())->ResImportSuccess.Text());
  EXPECT_EQ(Digests(UserFolder() + QStringLiteral("Images")), images);
  EXPECT_EQ(Digests(UserFolder() + QStringLiteral("Audios")), audios);
  // The expected 11 shows that row 13 is gone, and the 0 that the archive's media tables did not
  // come along into the user's database.
  EXPECT_EQ(Sqlite3(DbFile(),
                    QStringLiteral("select group_concat(RemoteUserID) from (select RemoteUserID from Recents "
                                   "order by RemoteUserID); select count(*) from sqlite_master where name "
                                   "like 'Temp%';")),
            QStringLiteral("11\n0"));
  // No work file is left, and the program goes on with the new database.
  EXPECT_FALSE(QFileInfo::exists(THistoryArchive::ArchiveCopyName(DbFile())));
  EXPECT_FALSE(QFileInfo::exists(THistoryArchive::NewDatabaseName(DbFile())));
  // User 12 already has one message from the archive, so this makes two; user 14 has no table yet
  // and gets one with a single row. Flush writes both out of the idle queue, so that sqlite3 can
  // see them.
  m_app->MyUserDB()->HistoriesTable().Insert(gtNone, TChatData(), 1700000200, 0, 12, kMyId, 12, 0);
  m_app->MyUserDB()->HistoriesTable().Insert(gtNone, TChatData(), 1700000300, 0, 14, kMyId, 14, 0);
  m_app->MyUserDB()->Flush();
  EXPECT_EQ(
      Sqlite3(DbFile(), QStringLiteral("select (select count(*) from Histories_0_0_12), (select count(*) "
                                       "from Histories_0_0_14);")),
      QStringLiteral("2|1"));
}

// The archive is the template's schema changed backwards, with objects added that the import
// should not take over. The import has to bring the known tables up to the current schema while
// copying their rows.
TEST_F(HistoryTest, OlderArchiveGainsTheCurrentSchemaAndBringsOnlyKnownTables) {
  // An older schema: Recents without ReadState; old conversation rows in
  // Histories; and what no history holds: a trigger, a view, a stray table.
  const QString archive = MakeArchive(
      QStringLiteral("old.db9"),
      QStringLiteral(
          "alter table Recents drop column ReadState;"
          "alter table Histories add DstGroupID integer; alter table Histories add DstUserID integer;"
          "alter table Histories add MsgDate datetime;"
          "insert into Recents (OwnerUserID, GroupType, GroupID, RemoteUserID, SaveDate) "
          "values (%1, 0, 0, 77, 1600000000);"
          "insert into Histories (OwnerUserID, MsgID, DstGroupID, DstUserID, MsgDate) "
          "values (%1, 'old-1', 0, 77, '2010-01-02 03:04:05');"
          "create table Histories_0_0_78 as select * from Histories where 0;"
          "insert into Histories_0_0_78 (OwnerUserID, MsgID) values (%1, 'new-1');"
          "create table Stray (x); insert into Stray values (1);"
          "create view Sneaky as select 1;"
          "create trigger Wipe after insert on Recents begin delete from Histories; end;"
          "create table TempImages(FileName text, FileContent blob);"
          "insert into TempImages values ('a.png', x'010203');")
          .arg(kMyId));
  ASSERT_EQ(Import(archive), THistoryArchive::TResult::Done);
  // The answers come in order: ReadState exists once, the recent row of user 77, the old row with
  // its DstUserID, and the row of the per-conversation table. The last query finds none of the
  // four names, so the expected text ends at new-1.
  EXPECT_EQ(
      Sqlite3(DbFile(), QStringLiteral("select count(*) from pragma_table_info('Recents') where name = "
                                       "'ReadState'; select RemoteUserID from Recents; select MsgID, "
                                       "DstUserID from Histories; select MsgID from Histories_0_0_78; select "
                                       "group_concat(name) from sqlite_master where name in ('Stray', "
                                       "'Sneaky', 'Wipe', 'TempImages');")),
      QStringLiteral("1\n77\nold-1|77\nnew-1"));
  // An old conversation row still reaches its conversation.
  EXPECT_EQ(m_app->MyUserDB()->HistoriesTable().GetCount(gtNone, 77, 0), 1);
  // The digest is the SHA-1 of the bytes 01 02 03, the content stored for a.png in the archive.
  EXPECT_EQ(
      Digests(UserFolder() + QStringLiteral("Images")),
      QStringList{QStringLiteral("a.png=") + QStringLiteral("7037807198c22a7d2b0807371d763779a84fdfcf")});
  // No Audios table: the voice folder stays as it was.
  EXPECT_FALSE(QFileInfo::exists(UserFolder() + QStringLiteral("Audios")));
}

// Each name is cut to its last component, with both kinds of slash as separators: 'a\..\b' becomes
// b and '../../Config.ini' becomes Config.ini. An empty name, '..' and null leave nothing to use
// and are skipped, while '.hidden' is kept as _hidden. A null content still gives a file, d.amr.
TEST_F(HistoryTest, HostileNamesWriteNothingOutsideTheMediaFolders) {
  const QString archive = MakeArchive(
      QStringLiteral("names.db9"),
      QStringLiteral("create table TempImages(FileName text, FileContent blob);"
                     "create table TempAudios(FileName text, FileContent blob);"
                     "insert into TempImages values ('../x', x'01'), ('/etc/x', x'02'), ('a\\..\\b', x'03'), "
                     "('', x'04'), ('..', x'05'), (null, x'06'), ('.hidden', x'07');"
                     "insert into TempAudios values ('../../Config.ini', x'08'), ('c\\d.amr', null);"));
  // The whole data folder is listed, not just the user's part, so a file that lands one or two
  // levels too high shows up as added.
  const QStringList before = FilesUnder(DataFolder());
  ASSERT_EQ(Import(archive), THistoryArchive::TResult::Done);
  QStringList added;
  for (const QString& file : FilesUnder(DataFolder()))
    if (!before.contains(file)) added << file;
  // FilesUnder gives paths relative to the data folder, so the allowed prefixes need the same
  // form.
  const QString user = UserFolder().mid(DataFolder().size());
  for (const QString& file : added) {
    // The program's own log of the left-out names aside.
    if (file.startsWith(QStringLiteral("Log/"))) continue;
    EXPECT_TRUE(file.startsWith(user + QStringLiteral("Images/")) ||
                file.startsWith(user + QStringLiteral("Audios/")) ||
                file.startsWith(user + QStringLiteral("UserDB.db9")))
        << file.toStdString();
  }
  // The last component of each name; refused names are left out.
  EXPECT_EQ(QDir(UserFolder() + QStringLiteral("Images")).entryList(QDir::Files | QDir::Hidden, QDir::Name),
            (QStringList{QStringLiteral("_hidden"), QStringLiteral("b"), QStringLiteral("x")}));
  EXPECT_EQ(QDir(UserFolder() + QStringLiteral("Audios")).entryList(QDir::Files | QDir::Hidden, QDir::Name),
            (QStringList{QStringLiteral("Config.ini"), QStringLiteral("d.amr")}));
  QFile x(UserFolder() + QStringLiteral("Images/x"));
  ASSERT_TRUE(x.open(QIODevice::ReadOnly));
  // Both '../x' and '/etc/x' end in x. The row read later overwrites the earlier file, which
  // leaves the byte 02.
  EXPECT_EQ(x.readAll(), QByteArray("\x02", 1));
}

TEST_F(HistoryTest, RefusedInputsReportTheirTextAndLeaveTheHistory) {
  // Row 11 is the history that must still be there, alone, after each refused case.
  ASSERT_EQ(Sqlite3(DbFile(), Recent(11)), QString());
  // These two dialogs are not run; they only supply the texts that the message boxes are compared
  // with.
  const std::unique_ptr<TExportHistoryForm> exportForm(CreateForm<TExportHistoryForm>());
  const std::unique_ptr<TImportHistoryForm> importForm(CreateForm<TImportHistoryForm>());
  TExportHistoryForm& exportTexts = *exportForm;
  TImportHistoryForm& importTexts = *importForm;
  // Puts the file name in the place of %s, so that the whole text of the box can be compared.
  const auto fill = [](const QString& format, const QString& file) {
    return QString(format).replace(QStringLiteral("%s"), file);
  };

  QFile text(Home() + QStringLiteral("notes.db9"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("these are my notes, not a database\n");
  text.close();
  QFile::copy(text.fileName(), Home() + QStringLiteral("empty.db9"));
  // SQLite opens a file of zero bytes as a valid empty database, so the import has to recognise
  // this one as no archive by itself.
  QFile(Home() + QStringLiteral("empty.db9")).resize(0);
  QFile readOnly(Home() + QStringLiteral("locked.db9"));
  ASSERT_TRUE(readOnly.open(QIODevice::WriteOnly));
  readOnly.write("keep");
  readOnly.close();
  ASSERT_TRUE(readOnly.setPermissions(QFileDevice::ReadOwner));

  // One refused input: the dialog to use, the name typed into it, the result Run must return and
  // the text of the last box.
  struct Case {
    bool isExport;
    QString name;
    THistoryArchive::TResult result;
    QString box;
  };
  // The blank export name and the missing import file are turned down before a run, where Run
  // falls back to CreateFailed. Exporting onto the user's own open database must give the same
  // message as a file that cannot be written.
  const Case cases[] = {
      {true, QStringLiteral("  "), THistoryArchive::TResult::CreateFailed,
       exportTexts.ResNeedExportDstFile.Text()},
      {true, QStringLiteral("locked.db9"), THistoryArchive::TResult::CreateFailed,
       fill(exportTexts.ResFileInUseFmt.Text(), Home() + QStringLiteral("locked.db9"))},
      {true, DbFile(), THistoryArchive::TResult::CreateFailed,
       fill(exportTexts.ResFileInUseFmt.Text(), DbFile())},
      {false, QStringLiteral("missing.db9"), THistoryArchive::TResult::CreateFailed,
       importTexts.ResNeedImportSrcFile.Text()},
      {false, QStringLiteral("notes.db9"), THistoryArchive::TResult::SourceInvalid,
       fill(importTexts.ResSrcFileInvalidateFmt.Text(), Home() + QStringLiteral("notes.db9"))},
      {false, QStringLiteral("empty.db9"), THistoryArchive::TResult::SourceInvalid,
       fill(importTexts.ResSrcFileInvalidateFmt.Text(), Home() + QStringLiteral("empty.db9"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    boxes.clear();
    const THistoryArchive::TResult result = c.isExport ? Export(c.name) : Import(c.name);
    EXPECT_EQ(result, c.result);
    EXPECT_NE(lastModalResult, mrOk);
    // Reading through value gives an empty text when no box appeared, so the comparison fails
    // cleanly instead of reading past an empty list.
    EXPECT_EQ(boxes.value(boxes.size() - 1).toStdString(), c.box.toStdString());
    EXPECT_EQ(Sqlite3(DbFile(), QStringLiteral("select RemoteUserID from Recents;")), QStringLiteral("11"));
  }
  QFile kept(readOnly.fileName());
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  // A refused export must not have emptied or replaced the file it could not write.
  EXPECT_EQ(kept.readAll(), QByteArray("keep"));

  // A bare name lands in the home folder with ".db9".
  EXPECT_EQ(Export(QStringLiteral("bare")), THistoryArchive::TResult::Done);
  EXPECT_TRUE(QFileInfo::exists(Home() + QStringLiteral("bare.db9")));
  // Answering No to the warning imports nothing.
  answer = QMessageBox::No;
  boxes.clear();
  // The result says nothing here, since no run starts. That the warning is the only box shows the
  // import went no further.
  Import(Home() + QStringLiteral("bare.db9"));
  EXPECT_EQ(boxes, QStringList{importTexts.ResImportHistoryWarning.Text()});
}

TEST_F(HistoryTest, AStoppedImportLeavesTheHistoryAndNoWorkFiles) {
  ASSERT_EQ(Sqlite3(DbFile(), Recent(11)), QString());
  const QString archive = MakeArchive(
      QStringLiteral("three.db9"), QStringLiteral("create table TempImages(FileName text, FileContent blob);"
                                                  "insert into TempImages values ('a', x'01'), ('b', "
                                                  "x'02'), ('c', x'03');"));
  // The run calls the hook on its own thread and waits there for a permit, while the test goes on
  // handling events. The counter is atomic because both threads use it.
  QSemaphore proceed;
  std::atomic<int> reached{0};
  m_gate->BeforeFile = [&](int, int) {
    ++reached;
    proceed.acquire();
  };
  int imported = 0;
  QObject listener;
  m_app->Bus().AddListener<TUIIMHistoryImportedMsg>(&listener, [&](TUIIMHistoryImportedMsg&) { ++imported; });
  std::unique_ptr<TImportHistoryForm> form(CreateForm<TImportHistoryForm>(m_owner.get()));
  std::optional<THistoryArchive::TResult> result;
  QObject::connect(form.get(), &TImportHistoryForm::RunEnded, form.get(),
                   [&](THistoryArchive::TResult r) { result = r; });
  form->edtFile->setText(archive);
  form->btnOk->click();
  // One call means that the run is waiting before file a. The value is kept and asserted only
  // after the permits are released, since leaving the test here would keep the run blocked.
  const bool started = palvotest::ProcessUntil([&] { return reached.load() == 1; });
  // Closing asks; Yes stops the run before its next file.
  form->close();
  // The stop has been requested by now, so the run can continue. With 100 permits no later call of
  // the hook can block.
  proceed.release(100);
  ASSERT_TRUE(started);
  ASSERT_TRUE(palvotest::ProcessUntil([&] { return result.has_value(); }));
  EXPECT_EQ(*result, THistoryArchive::TResult::Stopped);
  // The stop question is the last box: a stopped import shows neither a success nor a failure
  // text.
  EXPECT_EQ(boxes.last(), form->ResConfirmStopImport.Text());
  EXPECT_EQ(imported, 0);
  EXPECT_EQ(Sqlite3(DbFile(), QStringLiteral("select RemoteUserID from Recents;")), QStringLiteral("11"));
  EXPECT_FALSE(QFileInfo::exists(THistoryArchive::ArchiveCopyName(DbFile())));
  EXPECT_FALSE(QFileInfo::exists(THistoryArchive::NewDatabaseName(DbFile())));
  // File a had already passed the point where the run looks for a stop, so it is still written.
  // The run ends before b, and media written until then stays in the folder.
  EXPECT_EQ(QDir(UserFolder() + QStringLiteral("Images")).entryList(QDir::Files),
            QStringList{QStringLiteral("a")});
}

// ---- the stop question, keyboard and screenshots ----

TEST_F(HistoryTest, EscapeAsksBeforeStoppingAndAStoppedExportLeavesNoArchive) {
  SkinObject().SetSkinName(TSkinObject::DefaultSkinName());
  palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
  // Five files leave enough of the run to stop: it will be held before the second, with three more
  // to come.
  SeedFiles(QStringLiteral("Images"), QStringLiteral("pic"), 5, 100);
  QSemaphore proceed;
  std::atomic<int> reached{0};
  m_gate->BeforeFile = [&](int, int) {
    ++reached;
    proceed.acquire();
  };
  const QString archive = Home() + QStringLiteral("stopped.db9");
  bool checked = false;
  // This must be set up before the dialog is opened, because the opener returns only after the
  // dialog has closed. The function runs inside the dialog's own loop.
  palvotest::WhenShown<TExportHistoryForm>([&](TExportHistoryForm* form) {
    EXPECT_EQ(palvotest::MissingLanguageKeys(form).join(QLatin1Char('\n')).toStdString(), "");
    form->edtFile->setFocus();
    QTest::keyClicks(form->edtFile, QStringLiteral("stopped"));
    // Return in the file field acts like the OK button, and the typed name becomes stopped.db9 in
    // the home folder.
    QTest::keyClick(form->edtFile, Qt::Key_Return);
    ASSERT_TRUE(palvotest::ProcessUntil([&] { return reached.load() == 1; }));
    // A single permit lets the first file through, and the run then waits before the second. This
    // gives the screenshot a fixed progress of 2.
    proceed.release();
    const bool second =
        palvotest::ProcessUntil([&] { return reached.load() == 2 && form->ProgressBar->value() == 2; });
    // A failed assertion leaves only this lambda, and the dialog would then wait on a blocked run,
    // so the permits are given out first.
    if (!second) proceed.release(100);
    ASSERT_TRUE(second);
    EXPECT_TRUE(form->Running());
    EXPECT_FALSE(form->btnOk->isEnabled());
    // Any Chinese text left in the dialog would be a source text that the English language file
    // did not replace.
    EXPECT_EQ(palvotest::HanTexts(form).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(form, QStringLiteral("ExportHistoryForm-Running")));
    // No keeps the run going; Yes stops it before its next file. The
    // dialog's loop asks once each key has been handled.
    answer = QMessageBox::No;
    boxes.clear();
    QTest::keyClick(form, Qt::Key_Escape);
    // The key's handler has to return before the question is asked, so the check waits for the box
    // instead of following directly. The second Escape is sent from there, with the answer changed
    // to Yes.
    When([&] { return !boxes.isEmpty(); },
         [&, form] {
           EXPECT_EQ(boxes, QStringList{form->ResConfirmStopExport.Text()});
           EXPECT_TRUE(form->isVisible());
           EXPECT_TRUE(form->Running());
           answer = QMessageBox::Yes;
           QTest::keyClick(form, Qt::Key_Escape);
           When([&] { return boxes.size() == 2; },
                [&] {
                  checked = true;
                  // Only now may the run continue: both questions have been asked while it was
                  // held before the second file.
                  proceed.release(100);
                });
         });
  });
  m_openers->ExportHistory(m_owner.get());
  // The assertions inside the lambdas end only the lambda, so this flag proves that the steps were
  // carried out up to the second question.
  EXPECT_TRUE(checked);
  // Still 2 although plenty of permits were available: the run stopped before it reached the third
  // file.
  EXPECT_EQ(reached.load(), 2);
  EXPECT_FALSE(QFileInfo::exists(archive));
  // One question answered No and one answered Yes, with no box after them to report success or
  // failure.
  EXPECT_EQ(boxes.size(), 2);
}

TEST_F(HistoryTest, ImportDialogRunsFromTheKeyboardWithItsEntriesAndScreenshot) {
  SkinObject().SetSkinName(TSkinObject::DefaultSkinName());
  palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
  // Two sound files and no image table, so the whole run consists of two media files and the
  // progress bar must end at 2.
  const QString archive =
      MakeArchive(QStringLiteral("keys.db9"),
                  QStringLiteral("create table TempAudios(FileName text, FileContent blob);"
                                 "insert into TempAudios values ('a', x'01'), ('b', x'02');"));
  QSemaphore proceed;
  std::atomic<int> reached{0};
  m_gate->BeforeFile = [&](int, int) {
    ++reached;
    proceed.acquire();
  };
  int imported = 0;
  QObject listener;
  m_app->Bus().AddListener<TUIIMHistoryImportedMsg>(&listener, [&](TUIIMHistoryImportedMsg&) { ++imported; });
  palvotest::WhenShown<TImportHistoryForm>([&](TImportHistoryForm* form) {
    EXPECT_EQ(palvotest::MissingLanguageKeys(form).join(QLatin1Char('\n')).toStdString(), "");
    form->edtFile->setFocus();
    QTest::keyClicks(form->edtFile, archive);
    QTest::keyClick(form->edtFile, Qt::Key_Return);
    // The first call of the hook alone is not enough: the progress reaches the dialog through its
    // event loop, so the test also waits for the maximum to be set before it takes the picture.
    const bool running =
        palvotest::ProcessUntil([&] { return reached.load() == 1 && form->ProgressBar->maximum() == 2; });
    // Without the permits, a failed assertion below would leave the run blocked and the dialog
    // open.
    if (!running) proceed.release(100);
    ASSERT_TRUE(running);
    EXPECT_EQ(palvotest::HanTexts(form).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(form, QStringLiteral("ImportHistoryForm-Running")));
    proceed.release(100);
  });
  // Returns when the import has finished, since success sets the modal result. The warning on the
  // way is answered Yes, the fixture's default.
  m_openers->ImportHistory(m_owner.get());
  EXPECT_EQ(imported, 1);
  EXPECT_EQ(Digests(UserFolder() + QStringLiteral("Audios")).size(), 2);
}

// ---- the IP camera viewer ----

class IPCameraTest : public HistoryTest {
 protected:
  // Creates an online user and enters it in both lists. AllUsers receives the object through a
  // base-class pointer and returns its index; OtherUsers gets the same user and is the list the
  // viewer reads. Another account type gives a user the tree must leave out.
  TUser* NewCamera(int64_t id, const QString& name, int accountType = TIPCameraMainForm::kCameraAccountType) {
    auto object = std::make_unique<TUser>();
    object->SetUserID(id);
    object->BaseInfo().Nickname = name;
    object->BaseInfo().AccountType = static_cast<uint8_t>(accountType);
    object->IMUserInfo().SetStatus(usOnline);
    std::unique_ptr<TQuarvBase> base = std::move(object);
    auto* user = static_cast<TUser*>(m_app->AllUsers().GetItem(m_app->AllUsers().Insert(base)));
    m_app->OtherUsers().Add(user);
    return user;
  }

  // A device report as the video module sends it.
  void Report(int64_t userId, const QString& videos) {
    TVideoUserDevicesReportMsg msg;
    msg.UserID = userId;
    const QByteArray xml = videos.toUtf8();
    msg.SetData(xml.constData(), xml.size());
    m_app->Bus().Send(msg);
  }

  // The new status must be in place before the message goes out, because the viewer reads it from
  // the user and not from the message.
  void SetStatus(TUser* user, TUserStatusEnum status) {
    user->IMUserInfo().SetStatus(status);
    m_app->SendUserBaseInfoChanged(user->GetUserID(), TUserBaseInfoTypeSet{ubiStatus});
  }

  // "<camera>: <stream>, ..." per camera node.
  static QStringList Tree(TIPCameraMainForm* form) {
    QStringList lines;
    for (int i = 0; i < form->tvUsers->topLevelItemCount(); ++i) {
      QTreeWidgetItem* node = form->tvUsers->topLevelItem(i);
      QStringList streams;
      for (int c = 0; c < node->childCount(); ++c) streams << node->child(c)->text(0);
      lines << node->text(0) + QStringLiteral(": ") + streams.join(QStringLiteral(", "));
    }
    return lines;
  }
};

TEST_F(IPCameraTest, TreeShowsCamerasOnceKeepsStreamsAndFollowsTheirStatus) {
  TUser* gate = NewCamera(7001, QStringLiteral("Gate"));
  TUser* hall = NewCamera(7002, QStringLiteral("Hall"));
  // Account type 1 makes this an ordinary user, who must not appear even though it reports a
  // device later.
  NewCamera(7003, QStringLiteral("Visitor"), 1);
  // Both reports arrive before the viewer exists, so its constructor has to find the devices in
  // the users themselves.
  Report(7001,
         QStringLiteral("<videolist><video id=\"0\" desc=\"Front____1\"/><video id=\"0\" desc=\"Front\"/>"
                        "</videolist>"));
  Report(7002, QStringLiteral("<videolist><video id=\"0\" desc=\"Lobby\"/></videolist>"));
  TIPCameraMainForm* form = TIPCameraMainForm::ShowViewer(m_owner.get());
  // The second call must return the window already open and not create another.
  EXPECT_EQ(TIPCameraMainForm::ShowViewer(m_owner.get()), form);
  // Two cameras may both have a device "0"; a device reported twice shows once.
  EXPECT_EQ(Tree(form), (QStringList{QStringLiteral("Gate: Front"), QStringLiteral("Hall: Lobby")}));

  // A new device appears; one left out of a report stays; others never show.
  Report(7001, QStringLiteral("<videolist><video id=\"1\" desc=\"Back\"/></videolist>"));
  // This report comes from the user who is no camera, so the tree must stay without a third entry.
  Report(7003, QStringLiteral("<videolist><video id=\"5\" desc=\"Phone\"/></videolist>"));
  EXPECT_EQ(Tree(form), (QStringList{QStringLiteral("Gate: Front, Back"), QStringLiteral("Hall: Lobby")}));

  SetStatus(gate, usOffline);
  EXPECT_EQ(Tree(form), QStringList{QStringLiteral("Hall: Lobby")});
  SetStatus(gate, usOnline);
  // Front is gone now. Going offline removed the node with its streams, and the new node is built
  // from the latest report, which listed only Back. Gate also moves behind Hall, as new nodes go
  // to the end.
  EXPECT_EQ(Tree(form), (QStringList{QStringLiteral("Hall: Lobby"), QStringLiteral("Gate: Back")}));
  SetStatus(hall, usAway);
  // Away is not offline, so Hall keeps its place and both cameras remain.
  EXPECT_EQ(form->tvUsers->topLevelItemCount(), 2);
  EXPECT_TRUE(form->pnlVideos->findChildren<QWidget*>().isEmpty());

  // Arrow keys walk the tree; translation, skin and the screenshot.
  form->tvUsers->setFocus();
  // The first item is Hall by now. Its node is expanded, so one step down lands on its stream
  // Lobby and not on the next camera.
  form->tvUsers->setCurrentItem(form->tvUsers->topLevelItem(0));
  QTest::keyClick(form->tvUsers, Qt::Key_Down);
  EXPECT_EQ(form->tvUsers->currentItem()->text(0), QStringLiteral("Lobby"));
  SkinObject().SetSkinName(TSkinObject::DefaultSkinName());
  {
    palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
    // The form was built before the language changed, so its texts are set again by hand before
    // they are checked.
    form->Translate();
    EXPECT_EQ(palvotest::MissingLanguageKeys(form).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(palvotest::HanTexts(form).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(form, QStringLiteral("IPCameraMainForm")));
  }
  // Closing only schedules the deletion, so the deferred deletes are carried out here before the
  // search for the form, which must then find none.
  form->Close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(TQuarvVclfn::FindForm<TIPCameraMainForm>(), nullptr);
}

}  // namespace historytest
}  // namespace quarv::appcoretest
