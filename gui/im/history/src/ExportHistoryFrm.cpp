/*
 * Asks for a destination and packs the signed-in user's history into it. CanApply makes a full
 * path of the typed name, clears the destination, flushes the database and hands
 * THistoryArchive::Export to StartRun; it returns false on each path, so the dialog stays open to
 * show the progress. RunFinished later receives the outcome and closes the dialog with mrOk only
 * on Done. m_archiveFile carries the path from the one to the other for the messages.
 */
#include "quarv/ExportHistoryFrm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "quarv/FormClassRegistry.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvSaveDialog.h"
#include "quarv/SkinObject.h"
#include "quarv/UserDB.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

const QString kExtension = QStringLiteral("db9");

// The database file or one of its journals: never a destination.
bool IsDatabaseFile(const QString& fileName, const QString& dbFile) {
  const QFileInfo target(fileName);
  const QString canonicalDb = QFileInfo(dbFile).canonicalFilePath();
  // For "user.db" the names are "user.db", "user.db-wal", "user.db-shm" and "user.db-journal". The
  // absolute path also catches a journal that does not exist at the moment; the canonical path
  // catches a link that leads to one of them.
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    const QString name = QFileInfo(dbFile).absoluteFilePath() + QLatin1String(suffix);
    if (target.absoluteFilePath() == name) return true;
    if (target.exists() && !canonicalDb.isEmpty() &&
        target.canonicalFilePath() == canonicalDb + QLatin1String(suffix))
      return true;
  }
  return false;
}

}  // namespace

QUARV_REGISTER_FORM_CLASS(TExportHistoryForm,
                          [](QWidget* owner) { return CreateForm<TExportHistoryForm>(owner); });

TExportHistoryForm::TExportHistoryForm(QWidget* owner) : TBaseHistoryForm(owner) {
  setObjectName(QStringLiteral("ExportHistoryForm"));
  lblFile->setObjectName(QStringLiteral("lblDstFile"));
  edtFile->setObjectName(QStringLiteral("edtDstFile"));
}

TExportHistoryForm::~TExportHistoryForm() = default;

void TExportHistoryForm::Translate() {
  setWindowTitle(QStringLiteral("导出历史记录"));
  lblFile->setText(QStringLiteral("将历史记录导出到以下文件:"));
  btnBrowse->setText(QStringLiteral("浏览..."));
  lblProgress->setText(QStringLiteral("导出进度:"));
  ProgressBar->setAccessibleName(QStringLiteral("导出进度"));
  btnOk->setText(QStringLiteral("开始导出"));
  TBaseHistoryForm::Translate();
}

void TExportHistoryForm::Execute(QWidget* owner) {
  if (owner == nullptr) throw EInvalidOperation(QStringLiteral("TExportHistoryForm.Execute: Owner <> nil"));
  TExportHistoryForm* form = CreateForm<TExportHistoryForm>(owner);
  form->ShowModal();
  delete form;
}

// "history" becomes "history.db9" in the home folder, while "history.bak" keeps the suffix it has.
QString TExportHistoryForm::ArchiveFileName(const QString& typed) {
  QString name = AbsoluteFromHome(typed);
  if (QFileInfo(name).suffix().isEmpty()) name += QLatin1Char('.') + kExtension;
  return name;
}

bool TExportHistoryForm::BrowseFile(QString& fileName) {
  TQuarvSaveDialog dialog;
  dialog.Filter = ResHistoryFileFilter.Text();
  dialog.DefaultExt = kExtension;
  StartFileDialogAt(dialog, fileName);
  if (!dialog.Execute(this)) return false;
  fileName = dialog.FileName;
  return true;
}

bool TExportHistoryForm::CanApply() {
  if (Running()) return false;
  const QString typed = edtFile->text().trimmed();
  if (typed.isEmpty()) {
    SkinObject().ShowInfo(this, ResNeedExportDstFile.Text());
    FocusFile();
    return false;
  }
  const QString file = ArchiveFileName(typed);
  TUserDB* db = WindowCtx().MyUserDB();
  if (db == nullptr || db->FileName().isEmpty()) {
    ShowMessage(ResCreateFileFailureFmt.Text(), file);
    return false;
  }
  const QFileInfo info(file);
  // Deleting a read-only file would succeed in a writable folder: such a
  // file is left alone, as one in use is.
  // (by its mode: the superuser may write to anything).
  const bool readOnly = !info.isWritable() || !(info.permissions() & QFileDevice::WriteOwner);
  // The order matters: the file is removed only after the tests for the database, a folder and a
  // read-only file have let it through. A missing file also reads as not writable, but that is
  // looked at only when something stands at the path. isSymLink covers a link whose target is
  // gone, for which exists() is false.
  const bool inUse = IsDatabaseFile(file, db->FileName()) ||
                     ((info.exists() || info.isSymLink()) &&
                      (info.isDir() || readOnly || !QFile::remove(file) || QFileInfo::exists(file)));
  if (inUse) {
    ShowMessage(ResFileInUseFmt.Text(), file);
    FocusFile();
    return false;
  }
  if (!QDir().mkpath(info.absolutePath())) {
    ShowMessage(ResCreateFileFailureFmt.Text(), file);
    FocusFile();
    return false;
  }
  // The history waiting in the idle queue belongs in the archive.
  db->Flush();
  m_archiveFile = file;
  const QString dbFile = db->FileName();
  const QString userFolder = TPalvofn::GetUserFolder();
  // The strings are captured by value, so the worker uses neither the form nor the open TUserDB.
  StartRun([dbFile, userFolder, file](THistoryArchive::TRun& run) {
    return THistoryArchive::Export(dbFile, userFolder, file, run);
  });
  return false;
}

void TExportHistoryForm::RunFinished(THistoryArchive::TResult result, const THistoryArchive::TRun& run) {
  switch (result) {
    case THistoryArchive::TResult::Done:
      ShowMessage(ResExportSuccessFmt.Text(), m_archiveFile);
      SetModalResult(mrOk);
      break;
    // No message: the user has asked for the stop, and OnRunEnded closes the dialog after this
    // returns.
    case THistoryArchive::TResult::Stopped:
      break;
    case THistoryArchive::TResult::ReadFailed:
      // FailedFile is here the picture or voice message that could not be opened, not the archive.
      ShowMessage(ResReadFileFailureFmt.Text(), run.FailedFile);
      break;
    default:
      ShowMessage(ResCreateFileFailureFmt.Text(), m_archiveFile);
      FocusFile();
      break;
  }
}

}  // namespace quarv
