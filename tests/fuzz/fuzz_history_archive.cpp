// Fuzz target for the history archive's import (gui/im): any bytes written
// as an archive file and imported into a scratch user folder. Besides "no
// crash, no leak": nothing is written outside the folder's "Images/" and
// "Audios/" (the user database aside), and the scratch user database is
// either untouched or replaced whole by a database that passes the
// engine's integrity check.

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

#include "FuzzCheck.h"
#include "FuzzFiles.h"
#include "quarv/HistoryArchive.h"
#include "quarv/PalvoDBClasses.h"
#include "quarv/QuarvPaths.h"
#include "quarv/UserDBUpdater.h"

namespace {

using palvo::fuzz::ReadAll;
using palvo::fuzz::WriteAll;

struct TScratch {
  QTemporaryDir root;
  QString userFolder;
  QString dbFile;
  QString archive;
  QByteArray baseline;
};

// The application, the template beside the build's programs and a user
// database with one row, made once.
TScratch& Scratch() {
  static TScratch* scratch = [] {
    static int argc = 1;
    static char name[] = "fuzz_history_archive";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
    // The GUI log goes to a data folder of its own, away from the checked one.
    static QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    quarv::paths::SetShippedDataDir(QStringLiteral(PALVO_FUZZ_BIN_DIR));
    auto* s = new TScratch;
    s->userFolder = s->root.path() + QStringLiteral("/user/");
    s->dbFile = s->userFolder + QStringLiteral("UserDB.db9");
    s->archive = s->root.path() + QStringLiteral("/archive.db9");
    QDir().mkpath(s->userFolder);
    palvo::fuzz::Check(quarv::TUserDBUpdater::UpdateFile(s->dbFile), "the template is there");
    {
      quarv::TDBConnection db;
      palvo::fuzz::Check(db.Open(s->dbFile), "the scratch database opens");
      db.Execute(QStringLiteral("insert into Recents (OwnerUserID, RemoteUserID) values (1, 2)"));
    }
    s->baseline = ReadAll(s->dbFile);
    return s;
  }();
  return *scratch;
}

bool IntegrityOk(const QString& fileName) {
  quarv::TDBConnection db;
  if (!db.Open(fileName, quarv::TSQLiteConnection::TOpenMode::ReadOnly)) return false;
  quarv::TDBQuery check(&db, QStringLiteral("pragma integrity_check"));
  check.Open();
  return check.GetRecordCount() == 1 && check.GetFields().Item(0)->GetAsString() == QLatin1String("ok") &&
         db.TableExists(QStringLiteral("Recents"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TScratch& s = Scratch();
  QDir(s.userFolder).removeRecursively();
  QDir().mkpath(s.userFolder);
  palvo::fuzz::Check(WriteAll(s.dbFile, s.baseline), "the scratch database is written");
  palvo::fuzz::Check(
      WriteAll(s.archive, QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))),
      "the archive is written");

  quarv::THistoryArchive::TRun run;
  const auto result = quarv::THistoryArchive::Import(s.archive, s.dbFile, s.userFolder, run);
  const QString fresh = quarv::THistoryArchive::NewDatabaseName(s.dbFile);
  if (result == quarv::THistoryArchive::TResult::Done) {
    palvo::fuzz::Check(IntegrityOk(fresh), "the new database is whole");
    QFile::remove(s.dbFile);
    palvo::fuzz::Check(QFile::rename(fresh, s.dbFile), "the new database takes the place of the old");
  } else {
    palvo::fuzz::Check(!QFile::exists(fresh), "a failed import leaves no new database");
    palvo::fuzz::Check(ReadAll(s.dbFile) == s.baseline, "a failed import leaves the database untouched");
  }

  // Nothing beside the archive and the user folder; inside it the database
  // and plain files directly in the two media folders.
  const QStringList top =
      QDir(s.root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  palvo::fuzz::Check(top == (QStringList{QStringLiteral("archive.db9"), QStringLiteral("user")}),
                     "nothing is written beside the user folder");
  QDirIterator it(s.userFolder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next().mid(s.userFolder.size());
    const QStringList parts = path.split(QLatin1Char('/'));
    const bool media =
        parts.size() == 2 && (parts[0] == QLatin1String("Images") || parts[0] == QLatin1String("Audios"));
    const bool folder =
        parts.size() == 1 && (parts[0] == QLatin1String("Images") || parts[0] == QLatin1String("Audios"));
    palvo::fuzz::Check(media || folder || path == QLatin1String("UserDB.db9"),
                       "a file outside the media folders");
  }
  return 0;
}
