/*
 * Replaces the user's history database with one made from an archive file. CanApply checks the
 * file name, asks for confirmation, clears an old work file and starts the run, which builds a new
 * database file. RunFinished then swaps that file in, announces the import on the bus and closes
 * the dialog. It relies on the two file names that CanApply stores before the run starts.
 */
#include "quarv/ImportHistoryFrm.h"

#include <QFileInfo>

#include "quarv/FormClassRegistry.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvOpenDialog.h"
#include "quarv/SkinObject.h"
#include "quarv/UIQMsgs.h"
#include "quarv/UserDB.h"
#include "quarv/WindowContext.h"

namespace quarv {

QUARV_REGISTER_FORM_CLASS(TImportHistoryForm,
                          [](QWidget* owner) { return CreateForm<TImportHistoryForm>(owner); });

TImportHistoryForm::TImportHistoryForm(QWidget* owner) : TBaseHistoryForm(owner) {
  setObjectName(QStringLiteral("ImportHistoryForm"));
  lblFile->setObjectName(QStringLiteral("lblSrcFile"));
  edtFile->setObjectName(QStringLiteral("edtSrcFile"));
}

TImportHistoryForm::~TImportHistoryForm() = default;

void TImportHistoryForm::Translate() {
  setWindowTitle(QStringLiteral("导入历史记录"));
  lblFile->setText(QStringLiteral("从以下文件导入历史记录:"));
  btnBrowse->setText(QStringLiteral("浏览..."));
  lblProgress->setText(QStringLiteral("导入进度:"));
  ProgressBar->setAccessibleName(QStringLiteral("导入进度"));
  btnOk->setText(QStringLiteral("开始导入"));
  TBaseHistoryForm::Translate();
}

void TImportHistoryForm::Execute(QWidget* owner) {
  if (owner == nullptr) throw EInvalidOperation(QStringLiteral("TImportHistoryForm.Execute: Owner <> nil"));
  TImportHistoryForm* form = CreateForm<TImportHistoryForm>(owner);
  form->ShowModal();
  delete form;
}

bool TImportHistoryForm::BrowseFile(QString& fileName) {
  TQuarvOpenDialog dialog;
  dialog.Filter = ResHistoryFileFilter.Text();
  StartFileDialogAt(dialog, fileName);
  if (!dialog.Execute(this)) return false;
  fileName = dialog.FileName;
  return true;
}

// Returns false even after it has started a run, because pressing OK must not close the dialog
// yet; RunFinished sets the modal result once the import has worked.
bool TImportHistoryForm::CanApply() {
  if (Running()) return false;
  const QString typed = edtFile->text().trimmed();
  const QString source = typed.isEmpty() ? QString() : AbsoluteFromHome(typed);
  if (source.isEmpty() || !QFileInfo(source).isFile()) {
    SkinObject().ShowInfo(this, ResNeedImportSrcFile.Text());
    FocusFile();
    return false;
  }
  if (!SkinObject().Confirm(this, ResImportHistoryWarning.Text())) return false;
  TUserDB* db = WindowCtx().MyUserDB();
  const QString dbFile = db != nullptr ? db->FileName() : QString();
  if (dbFile.isEmpty()) {
    // Without an open database there is no file name to show, so the message falls back to this
    // one.
    ShowMessage(ResCreateDstFileFailureFmt.Text(), TPalvofn::GetUserFolder() + QStringLiteral("UserDB.db9_"));
    return false;
  }
  const QString work = THistoryArchive::ArchiveCopyName(dbFile);
  // A copy left from an earlier run is removed first; if it is still there afterwards, the import
  // is refused before it starts.
  THistoryArchive::RemoveDatabaseFile(work);
  if (QFileInfo::exists(work)) {
    ShowMessage(ResCreateDstFileFailureFmt.Text(), work);
    return false;
  }
  m_sourceFile = source;
  m_userDbFile = dbFile;
  const QString userFolder = TPalvofn::GetUserFolder();
  // The run goes on while the dialog keeps handling events, so it gets its own copies of the names
  // and does not read the form's fields.
  StartRun([source, dbFile, userFolder](THistoryArchive::TRun& run) {
    return THistoryArchive::Import(source, dbFile, userFolder, run);
  });
  return false;
}

void TImportHistoryForm::RunFinished(THistoryArchive::TResult result, const THistoryArchive::TRun& run) {
  switch (result) {
    case THistoryArchive::TResult::Done: {
      const QString fresh = THistoryArchive::NewDatabaseName(m_userDbFile);
      TUserDB* db = WindowCtx().MyUserDB();
      QString why;
      // The open database may have changed during the run, so the new file is swapped in only if
      // the same one is still open. Otherwise the new file is deleted and the dialog stays open.
      if (db == nullptr || db->FileName() != m_userDbFile || !db->ReplaceFile(fresh, &why)) {
        THistoryArchive::RemoveDatabaseFile(fresh);
        ShowMessage(ResCreateDstFileFailureFmt.Text(), m_userDbFile);
        return;
      }
      WindowCtx().SendNewMsg(TUIIMHistoryImportedMsg::StaticClassInfo());
      SkinObject().ShowInfo(this, ResImportSuccess.Text());
      SetModalResult(mrOk);
      break;
    }
    // The user asked for the stop, so no message follows.
    case THistoryArchive::TResult::Stopped:
      break;
    case THistoryArchive::TResult::SourceInvalid:
      ShowMessage(ResSrcFileInvalidateFmt.Text(), m_sourceFile);
      FocusFile();
      break;
    default:
      ShowMessage(ResCreateDstFileFailureFmt.Text(), run.FailedFile);
      break;
  }
}

}  // namespace quarv
