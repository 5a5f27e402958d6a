// Fuzz target for the user database read back at start-up (gui/model): any
// bytes as a user's "UserDB.db9", brought up to the template as the login
// does (TUserDBUpdater::UpdateFile), then opened, read and written once.
// Besides "no crash, no leak": a file is never lost. One that is no
// database is kept byte for byte as "UserDB.db9.broken-<timestamp>" beside
// a fresh copy of the template; one the updater refuses stays as it was;
// one it merges keeps every table it had.

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>

#include "FuzzCheck.h"
#include "FuzzFiles.h"
#include "ScratchModelContext.h"
#include "quarv/ChatData.h"
#include "quarv/ChatItemList.h"
#include "quarv/ChatItems.h"
#include "quarv/GuiServices.h"
#include "quarv/PalvoDBClasses.h"
#include "quarv/QuarvErrors.h"
#include "quarv/QuarvPaths.h"
#include "quarv/UserDB.h"
#include "quarv/UserDBClasses.h"
#include "quarv/UserDBUpdater.h"

namespace quarv {
namespace {

using palvo::fuzz::Check;
using palvo::fuzz::ReadAll;
using palvo::fuzz::WriteAll;

constexpr int64_t kFuzzMe = 1000;
constexpr int64_t kFuzzPeer = 42;

struct TScratch {
  QTemporaryDir root;
  QString userFolder;
  QString dbFile;
  QString probeFile;
  QByteArray templateBytes;
};

// The application, the template beside the build's programs, a model
// context with me logged in: made once.
TScratch& Scratch() {
  static TScratch* scratch = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_user_db";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
    // The GUI log goes to a data folder of its own, away from the checked one.
    static QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    paths::SetShippedDataDir(QStringLiteral(PALVO_FUZZ_BIN_DIR));
    GuiServices().Provide<ModelContext>(std::make_shared<TScratchModelContext>());
    GuiServices().Provide<ModelRequests>(std::make_shared<TNoModelRequests>());
    GuiServices().MyUserId = [] { return kFuzzMe; };
    auto* s = new TScratch;
    s->userFolder = s->root.path() + QStringLiteral("/user/");
    s->dbFile = s->userFolder + QStringLiteral("UserDB.db9");
    s->probeFile = s->root.path() + QStringLiteral("/probe.db");
    s->templateBytes = ReadAll(TUserDBUpdater::TemplateFileName());
    Check(!s->templateBytes.isEmpty(), "the template is there");
    return s;
  }();
  return *scratch;
}

// The tables of a database file, read from a copy of it (reading may leave
// side files); empty when it is no database.
QSet<QString> TablesOf(const QString& fileName, const QString& copy) {
  QSet<QString> names;
  QFile::remove(copy);
  if (!QFile::copy(fileName, copy)) return names;
  try {
    TDBConnection db;
    if (db.Open(copy, TSQLiteConnection::TOpenMode::ReadOnly)) {
      QStringList list;
      TUserDBUpdater::GetTableNames(db, list);
      for (const QString& table : list) names.insert(table.toLower());
    }
  } catch (const EQuarvError&) {
    names.clear();
  }
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) QFile::remove(copy + QLatin1String(suffix));
  return names;
}

// What the program does with the database once it is open: the latest
// messages of a conversation read back for a view, the recent list, one
// message stored. A damaged database answers with typed errors only.
void UseDatabase(const QString& fileName) {
  TUserDB db(fileName);
  try {
    THistoryRecordList latest;
    db.HistoriesTable().LoadLatest(quarv::gtNone, 20, latest, kFuzzPeer, 0);
    for (int i = 0; i < latest.GetCount(); ++i) {
      TChatData shown;
      THistoriesTable::LoadChatData(latest.GetItem(i)->Content, latest.GetItem(i)->FromUserID, shown);
    }
    TRecentRecordList recents;
    recents.LoadAll(&db.Connection());
    TChatData message;
    auto text = New<TTextChatItem>();
    text->Text = QStringLiteral("fuzz");
    message.ItemList()->Add(std::move(text));
    db.HistoriesTable().Insert(quarv::gtNone, message, 1, 0, kFuzzMe, kFuzzPeer, kFuzzPeer, 0);
    db.Flush();
  } catch (const EQuarvError&) {
  }
}

}  // namespace
}  // namespace quarv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quarv;
  TScratch& s = Scratch();
  QDir(s.userFolder).removeRecursively();
  QDir().mkpath(s.userFolder);
  const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  Check(WriteAll(s.dbFile, input), "the database file is written");
  const QSet<QString> before = TablesOf(s.dbFile, s.probeFile);

  const bool updated = TUserDBUpdater::UpdateFile(s.dbFile);
  const QStringList broken =
      QDir(s.userFolder)
          .entryList({QStringLiteral("UserDB.db9.broken-*")}, QDir::Files)
          .filter(QRegularExpression(QStringLiteral("^UserDB\\.db9\\.broken-[0-9]{8}-[0-9]{6}$")));
  if (!broken.isEmpty()) {
    Check(broken.size() == 1, "one file is moved aside");
    Check(ReadAll(s.userFolder + broken.first()) == input,
          "the file moved aside holds the bytes as they were");
    Check(updated, "a file moved aside is replaced by the template");
    Check(ReadAll(s.dbFile) == s.templateBytes, "the replacement is the template");
  } else if (!updated) {
    Check(ReadAll(s.dbFile) == input, "a file the updater refuses stays as it was");
  } else {
    Check(TablesOf(s.dbFile, s.probeFile).contains(before), "a merged file keeps every table it had");
  }
  if (updated) UseDatabase(s.dbFile);
  return 0;
}
