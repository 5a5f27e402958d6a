// The file manager's commands with their dialogs and requests, and how the
// file-transfer and group-file events change the conference's files.

#include <QFileInfo>
#include <QSet>
#include <QTreeWidget>

#include "quarv/CmdSenders.h"
#include "quarv/Conf.h"
#include "quarv/ConfFileClasses.h"
#include "quarv/ConfFileMgrFrm.h"
#include "quarv/ConfMsgs.h"
#include "quarv/ConfObject.h"
#include "quarv/FadexFile.h"
#include "quarv/FileCabFolder.h"
#include "quarv/FileCabSelectFilesFrm.h"
#include "quarv/FileCabSelectFolderFrm.h"
#include "quarv/FileTransMsgs.h"
#include "quarv/InputQueryFrm.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PalvoLog.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvOpenDialog.h"
#include "quarv/QuarvSaveDialog.h"
#include "quarv/QuarvStrfn.h"
#include "quarv/QuarvSystem.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/SkinObject.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"
#include "util/SafeName.h"

namespace quarv {

namespace {

// A translated format that does not match its arguments shows as it stands.
template <class... Args>
QString ConfFileText(const QString& format, const Args&... args) {
  try {
    return WideFormat(format, args...);
  } catch (const std::exception&) {
    return format;
  }
}

void LogConfFile(const QString& where, const QString& text) {
  PalvoLog().Log(QStringLiteral("TConfFileMgrForm"), where, lmtWarning, text);
}

// A server's file name as a local one; nothing for a name that cannot be
// one ("", ".", "..", control characters).
std::optional<QString> ConfLocalName(const QString& serverName) {
  // SafeLocalFileName works on std::string, so the name goes through UTF-8 in both directions and
  // characters outside ASCII survive.
  const std::optional<std::string> safe = palvo::util::SafeLocalFileName(serverName.toUtf8().toStdString());
  if (!safe) {
    // The refused name is logged percent-encoded, which keeps control characters out of the log: a
    // name of "a", a line feed and "b" is written as a%0Ab. Space, dot, slash and backslash are
    // exempt and stay readable.
    LogConfFile(QStringLiteral("DoDownload"),
                QStringLiteral("refused the file name ") +
                    QString::fromLatin1(serverName.toUtf8().toPercentEncoding(" ./\\")));
    return std::nullopt;
  }
  return QString::fromStdString(*safe);
}

}  // namespace

// ---- uploads ----

void TConfFileMgrForm::DoUpload(int encryptType) {
  TQuarvOpenDialog dialog;
  dialog.AllowMultiSelect = true;
  dialog.Filter = AppStr().AllFile;
  dialog.Title = encryptType == 2 ? acUploadEncryptFile->text() : acUploadFile->text();
  if (!dialog.Execute(this) || dialog.Files.isEmpty()) return;
  // Checked after the dialog, because the connection can drop while the dialog is open.
  if (!TPalvoFormfn::CheckOnline(this)) return;
  WindowContext& ctx = WindowCtx();
  TConfFileList& files = FileList();
  for (const QString& path : dialog.Files) {
    // Tested again before each file, so a selection that runs over the limit is cut there: the
    // files before it are already handed over, the rest are left out.
    if (files.GetUploadingCount() >= kMaxUploads) {
      SkinObject().ShowInfo(this, ConfFileText(AppStr().FileTransMaxCountFmt, kMaxUploads));
      return;
    }
    auto file = std::make_unique<TConfFile>();
    // The id is made here and sent with the request. The transfer events carry only this id, and
    // their handlers find the entry by it.
    file->FileID = TQuarvStrfn::NewGuidNoBraces();
    file->FileName = path;
    file->FromUserID = ctx.MyUserID();
    // Date and size are provisional; OnTransBegin overwrites both when the upload really starts.
    file->UploadDate = ctx.ServerNow();
    file->TransType = FILETRANSTYPE_UP;
    // The entry stays in this state until OnTransBegin moves it to ftsUploading.
    file->Status = ftsWaitFor;
    file->FileSize = QFileInfo(path).size();
    file->EncryptType = encryptType;
    TFadexFile payload;
    payload.id = file->FileID;
    // The local conference module reads the file and gives the server its name.
    payload.name = path;
    payload.encrypttype = encryptType;
    // The list owns the entry from here on and file is null, so the payload had to be filled
    // first. The entry is listed before the request goes out, so that a begin event for this id
    // finds it.
    const std::vector<TConfFile*> added = {files.Add(std::move(file))};
    RefreshList(&added);
    UpdateCheckAll();
    ctx.CmdSenders().FileTrans().UploadFile(gtConf, ConfID(), payload.SaveToXmlText(true));
  }
  UpdateActions();
  lvFiles->setFocus();
}

// Asks the server to copy files from a file cabinet into the conference. Nothing is read locally
// and no entry is added to the list here; OnGroupFileAdded adds one when the server reports a
// file.
void TConfFileMgrForm::DoUploadFromFileCab(bool company) {
  const TUser* me = WindowCtx().Me();
  if (me == nullptr) return;
  const int64_t cabId = company ? me->BaseInfo().CompanyFileCabID : me->BaseInfo().UserFileCabID;
  QAction* action = company ? acUploadFromCompanyFileCab : acUploadFromMyFileCab;
  TFadexFileList chosen;
  if (!TFileCabSelectFilesForm::Execute(this, company ? ResCompanyFileCab.Text() : ResMyFileCab.Text(),
                                        chosen, action->text(), cabId))
    return;
  TFileTransCmdSender& sender = WindowCtx().CmdSenders().FileTrans();
  for (int i = 0; i < chosen.GetCount(); ++i)
    sender.UploadFileFromServer(gtConf, TQuarvStrfn::NewGuidNoBraces(), *chosen.GetItem(i), ConfID());
}

// ---- downloads ----

void TConfFileMgrForm::DoDownload() {
  const std::vector<TConfFile*> checked = CheckedFiles();
  if (checked.empty()) return;
  WindowContext& ctx = WindowCtx();
  if (checked.size() == 1) {
    // A file that is waiting, moving or paused is not requested a second time.
    if (checked.front()->Status != ftsIdle) return;
    // The id is kept instead of the pointer: events still arrive while the save dialog is open,
    // and one of them can remove the entry. That is why the file is looked up again afterwards.
    const QString fileId = checked.front()->FileID;
    const std::optional<QString> name = ConfLocalName(checked.front()->GetShortName());
    if (!name) return;
    TQuarvSaveDialog dialog;
    TPalvofn::SetupFileDialog(dialog, *name);
    if (!dialog.Execute(this)) return;
    TConfFile* file = FileList().FindByFileID(fileId);
    if (!ctx.IsOnline() || file == nullptr) return;
    ctx.CmdSenders().FileTrans().DownloadFile(file->URL, file->FileID, dialog.FileName, file->EncryptType);
    // Status stays ftsIdle until OnTransBegin. The direction is recorded now so that
    // HandleTransFailure can treat a failure as a download even if the transfer never began.
    file->TransType = FILETRANSTYPE_DOWN;
    return;
  }
  // Several files go into one folder. As with a single file, ids are held across the folder
  // dialog, not pointers.
  QStringList ids;
  for (const TConfFile* file : checked) ids << file->FileID;
  QString folder;
  if (!TQuarvVclfn::SelectFolder(this, AppStr().BrowseForFolder, folder) || !ctx.IsOnline()) return;
  if (!TPalvofn::IsFolderWritable(folder)) {
    SkinObject().ShowInfo(this, ConfFileText(AppStr().PathInvalidOrReadOnlyFmt, folder));
    return;
  }
  // Paths already given out in this run. Two entries may both be called a.txt, and the first
  // download may not be on disk yet when the second needs its path, so a look at the folder alone
  // would not tell them apart.
  QSet<QString> taken;
  for (const QString& id : ids) {
    TConfFile* file = FileList().FindByFileID(id);
    // Entries deleted while the folder dialog was open, and those not idle, are passed over; the
    // others still download.
    if (file == nullptr || file->Status != ftsIdle) continue;
    const std::optional<QString> name = ConfLocalName(file->GetShortName());
    if (!name) continue;
    const QString path = TPalvofn::GetUniqueFileName(folder, *name, taken);
    taken.insert(path);
    ctx.CmdSenders().FileTrans().DownloadFile(file->URL, file->FileID, path, file->EncryptType);
    file->TransType = FILETRANSTYPE_DOWN;
  }
}

void TConfFileMgrForm::DoDownloadToFileCab(bool company) {
  const TUser* me = WindowCtx().Me();
  if (me == nullptr || !CanDownload()) return;
  const int64_t cabId = company ? me->BaseInfo().CompanyFileCabID : me->BaseInfo().UserFileCabID;
  QAction* action = company ? acDownloadToCompanyFileCab : acDownloadToMyFileCab;
  TFileCabFolder root(nullptr);
  root.Name = company ? ResCompanyFileCab.Text() : ResMyFileCab.Text();
  root.FolderID = 0;
  int64_t freeSpace = 0;
  int64_t folderId = 0;
  if (!TFileCabSelectFolderForm::Execute(this, action->text(), freeSpace, folderId, nullptr, true, &root,
                                         cabId))
    return;
  // Read after the dialog has closed, so the pointers match the list as it is now.
  const std::vector<TConfFile*> checked = CheckedFiles();
  int64_t needed = 0;
  // The sum decides for the whole selection: with 100 bytes free, files of 60 and 50 need 110 and
  // none is sent. A sum equal to the free space is accepted.
  for (const TConfFile* file : checked) needed += file->FileSize;
  if (freeSpace < needed) {
    SkinObject().ShowInfo(this, ResFileCabSpaceNotEnough.Text());
    return;
  }
  TFileCabCmdSender& sender = WindowCtx().CmdSenders().FileCab();
  for (const TConfFile* file : checked) {
    TFadexFile payload;
    file->AssignToFadexFile(payload);
    // Each copy gets an id of its own in the cabinet. The payload describes the server's file, so
    // nothing is downloaded here and the entry's status does not change.
    sender.UploadServerFile(TQuarvStrfn::NewGuidNoBraces(), payload, cabId, folderId);
  }
}

// ---- transfer control ----

void TConfFileMgrForm::StepTransfers(TFileTransStatusEnum from, TFileTransStatusEnum to,
                                     void (TFileTransCmdSender::*request)(const QString&)) {
  // Checked files in another state than from are skipped, so a mixed selection is allowed. The new
  // status is set at once, without waiting for an event: none of the transfer handlers below sets
  // a paused state.
  TFileTransCmdSender& sender = WindowCtx().CmdSenders().FileTrans();
  for (TConfFile* file : CheckedFiles()) {
    if (file->Status != from) continue;
    (sender.*request)(file->FileID);
    file->Status = to;
  }
  RepaintList();
  UpdateActions();
}

void TConfFileMgrForm::DoPauseUpload() {
  if (CanPauseUpload()) StepTransfers(ftsUploading, ftsUploadPaused, &TFileTransCmdSender::PauseUploadFile);
}

void TConfFileMgrForm::DoPauseDownload() {
  if (CanPauseDownload())
    StepTransfers(ftsDownloading, ftsDownloadPaused, &TFileTransCmdSender::PauseDownloadFile);
}

void TConfFileMgrForm::DoResumeUpload() {
  // Resuming needs exactly one checked file, while pausing takes all that are checked.
  if (CanResumeUpload() && FileList().GetCheckedCount() == 1)
    StepTransfers(ftsUploadPaused, ftsUploading, &TFileTransCmdSender::ResumeUploadFile);
}

void TConfFileMgrForm::DoResumeDownload() {
  if (CanResumeDownload() && FileList().GetCheckedCount() == 1)
    StepTransfers(ftsDownloadPaused, ftsDownloading, &TFileTransCmdSender::ResumeDownloadFile);
}

void TConfFileMgrForm::DoCancelUpload() {
  if (!CanCancelUpload() || !SkinObject().Confirm(this, ResConfirmCancelUpload.Text())) return;
  TConfFileList& files = FileList();
  // Backwards, because Delete shifts the later entries down: after deleting index 1 of 4, the old
  // index 2 becomes 1 but has already been visited.
  for (int i = files.GetCount() - 1; i >= 0; --i) {
    TConfFile* file = files.GetItem(i);
    // Uploads still waiting to start are not touched here.
    if (!file->Checked || (file->Status != ftsUploading && file->Status != ftsUploadPaused)) continue;
    WindowCtx().CmdSenders().FileTrans().CloseSendFile(file->FileID);
    files.Delete(i);
  }
  RefreshList();
  UpdateCheckAll();
  UpdateActions();
}

void TConfFileMgrForm::DoCancelDownload() {
  if (!CanCancelDownload() || !SkinObject().Confirm(this, ResConfirmCancelDownload.Text())) return;
  for (TConfFile* file : CheckedFiles()) {
    if (file->Status != ftsDownloading && file->Status != ftsDownloadPaused) continue;
    WindowCtx().CmdSenders().FileTrans().CloseRecvFile(file->FileID);
    // Unlike a canceled upload, the entry stays in the list: the conference still has the file,
    // and ftsIdle lets it be downloaded again.
    file->Status = ftsIdle;
  }
  RepaintList();
  UpdateActions();
}

// ---- delete and rename ----

void TConfFileMgrForm::DoDelete() {
  if (!CanDelete() || !SkinObject().Confirm(this, ResConfirmDeleteFile.Text())) return;
  TConfFileList& files = FileList();
  for (int i = files.GetCount() - 1; i >= 0; --i) {
    TConfFile* file = files.GetItem(i);
    // The right to manage is tested for each file, so checked files the user may not manage stay
    // in the list.
    if (!file->Checked || !CanManage(*file)) continue;
    // Stopped while the entry still exists; Delete below takes it out of the list.
    file->StopTransfer();
    // An upload that never completed is only dropped: the server holds nothing.
    if (file->Status == ftsIdle)
      WindowCtx().CmdSenders().FileTrans().DeleteGroupFile(gtConf, ConfID(), file->FileID);
    files.Delete(i);
  }
  lvFiles->clearSelection();
  RefreshList();
  UpdateCheckAll();
  UpdateActions();
}

void TConfFileMgrForm::DoRename() {
  if (!CanRename()) return;
  // Relies on CanRename being true only when a file is checked, since front() on an empty vector
  // is undefined.
  const TConfFile* file = CheckedFiles().front();
  const QString fileId = file->FileID;
  const QString shortName = file->GetShortName();
  // suffix() is the part after the last dot: report.tar.gz gives gz, and the user is offered
  // report.tar to edit.
  const QString suffix = QFileInfo(shortName).suffix();
  const QString extension = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
  QString name = shortName.left(shortName.size() - extension.size());
  if (!TInputQueryForm::InputQuery(this, ResRenameFile.Text(), ResInputFileNamePrompt.Text(), kMaxNameLength,
                                   ResFileNameCannotBeBlank.Text(), name))
    return;
  // The old extension returns only if the typed name has none: for a .gz file, notes becomes
  // notes.gz, while notes.txt is kept as typed.
  if (QFileInfo(name).suffix().isEmpty()) name += extension;
  const TConfFile* still = FileList().FindByFileID(fileId);
  // The file may have been deleted while the dialog was open. The entry's name is not changed
  // here; OnGroupFileRenamed sets it when the server reports the new name.
  if (!WindowCtx().IsOnline() || still == nullptr || name == still->FileName) return;
  WindowCtx().CmdSenders().FileTrans().RenameGroupFile(gtConf, ConfID(), fileId, name);
}

// ---- the group-file events ----

void TConfFileMgrForm::OnGroupFilesReport(TFileTransGroupFilesReportMsg& msg) {
  if (!IsMyConf(msg.GroupType, msg.GroupID)) return;
  // Parsed completely before the list is touched, so a report that cannot be read leaves the
  // current files in place. A report without data is valid and empties the list.
  TFadexFileList payload;
  try {
    if (msg.GetDataSize() > 0) payload.LoadFromXmlBuffer(msg.GetData(), msg.GetDataSize());
  } catch (const std::exception& error) {
    LogConfFile(QStringLiteral("OnGroupFilesReport"), QString::fromUtf8(error.what()));
    return;
  }
  TConfFileList& files = FileList();
  // Pointers taken from the list earlier must not be used after this.
  files.Clear();
  for (int i = 0; i < payload.GetCount(); ++i) {
    auto file = std::make_unique<TConfFile>();
    file->AssignFromFadexFile(*payload.GetItem(i));
    files.Add(std::move(file));
  }
  SortList();
  RefreshList();
  UpdateCheckAll();
  UpdateActions();
}

void TConfFileMgrForm::OnGroupFileAdded(TFileTransGroupFileAddedMsg& msg) {
  if (!IsMyConf(msg.GroupType, msg.GroupID)) return;
  TFadexFile payload;
  try {
    payload.LoadFromXmlText(msg.FileXml);
  } catch (const std::exception& error) {
    LogConfFile(QStringLiteral("OnGroupFileAdded"), QString::fromUtf8(error.what()));
    return;
  }
  if (payload.id.isEmpty()) return;
  TConfFileList& files = FileList();
  // An entry with this id, such as one made by DoUpload, is updated in place, so the same file
  // does not appear twice.
  if (TConfFile* file = files.FindByFileID(payload.id)) {
    file->AssignFromFadexFile(payload);
    file->ClearTexts();
  } else {
    auto added = std::make_unique<TConfFile>();
    added->AssignFromFadexFile(payload);
    files.Add(std::move(added));
  }
  SortList();
  RefreshList();
  UpdateCheckAll();
  UpdateActions();
}

void TConfFileMgrForm::OnGroupFileRenamed(TFileTransGroupFileRenamedMsg& msg) {
  if (!IsMyConf(msg.GroupType, msg.GroupID)) return;
  TConfFile* file = FileList().FindByFileID(msg.FileID);
  if (file == nullptr) return;
  // The list is not sorted again, so the row keeps its place under the new name.
  file->FileName = msg.NewName;
  RepaintList();
}

void TConfFileMgrForm::OnGroupFileDeleted(TFileTransGroupFileDeletedMsg& msg) {
  if (!IsMyConf(msg.GroupType, msg.GroupID)) return;
  TConfFile* file = FileList().FindByFileID(msg.FileID);
  if (file == nullptr) return;
  // A download of a file that is gone has nothing to fetch.
  file->StopTransfer();
  FileList().Remove(file);
  RefreshList();
  UpdateCheckAll();
  UpdateActions();
}

// ---- the transfer events ----

void TConfFileMgrForm::OnTransBegin(TFileTransBeginMsg& msg) {
  // Transfer messages are matched by FileID alone, here and in the handlers below; an id that is
  // not in this list is ignored.
  TConfFile* file = FileList().FindByFileID(msg.FileID);
  if (file == nullptr) return;
  if (msg.TransType == FILETRANSTYPE_UP) {
    // The values set by DoUpload give way to the reported size and the server's time of the start,
    // and ClearTexts follows because both have changed.
    file->FileSize = msg.FileSize;
    file->UploadDate = WindowCtx().ServerNow();
    file->ClearTexts();
    file->Status = ftsUploading;
  } else if (msg.TransType == FILETRANSTYPE_DOWN) {
    file->Status = ftsDownloading;
  }
  RepaintList();
  UpdateActions();
  // Called last, when the entry and the actions already show the new state.
  if (m_onTransferBegin) m_onTransferBegin(this);
}

void TConfFileMgrForm::OnTransProgress(TFileTransProgressMsg& msg) {
  TConfFile* file = FileList().FindByFileID(msg.FileID);
  if (file == nullptr) return;
  // Stored even when the file has no row: topLevelItem returns null for an index out of range, and
  // then nothing is repainted.
  file->BytesTransed = msg.BytesTransed;
  // Only the row: transfers report many times a second.
  if (QTreeWidgetItem* row = lvFiles->topLevelItem(RowOf(file)))
    lvFiles->viewport()->update(lvFiles->visualItemRect(row));
}

void TConfFileMgrForm::OnTransEnd(TFileTransEndMsg& msg) {
  TConfFile* file = FileList().FindByFileID(msg.FileID);
  if (file == nullptr) return;
  // Both directions end here. A finished upload keeps its entry and, being idle, can now be
  // downloaded.
  file->Status = ftsIdle;
  RepaintList();
  UpdateActions();
}

void TConfFileMgrForm::OnTransCanceled(TFileTransCanceledMsg& msg) {
  TConfFile* file = FileList().FindByFileID(msg.FileID);
  if (file == nullptr) return;
  // A canceled upload leaves no file to list, a canceled download leaves the conference's file as
  // it was. After DoCancelUpload the entry is already gone, and after DoCancelDownload it is
  // already idle, so neither branch applies then.
  if (file->Status == ftsUploading)
    FileList().Remove(file);
  else if (file->Status == ftsDownloading)
    file->Status = ftsIdle;
  RefreshList();
  UpdateCheckAll();
  UpdateActions();
}

void TConfFileMgrForm::OnTransFailure(TFileTransFailureMsg& msg) {
  if (FileList().FindByFileID(msg.FileID) == nullptr) return;
  // After the dispatch, from a copy; dropped with the window.
  const QString fileId = msg.FileID;
  const int errorCode = msg.ErrorCode;
  // HandleTransFailure ends by showing a message to the user; queued, it runs after this handler
  // has returned.
  QMetaObject::invokeMethod(
      this, [this, fileId, errorCode] { HandleTransFailure(fileId, errorCode); }, Qt::QueuedConnection);
}

void TConfFileMgrForm::HandleTransFailure(const QString& fileId, int errorCode) {
  // Searched again, because the entry can be removed between the event and this queued call.
  TConfFile* file = FileList().FindByFileID(fileId);
  if (file == nullptr) return;
  const QString detail =
      QStringLiteral("\r\n\r\n") +
      ConfFileText(QStringLiteral("%s(#%d)"), TPalvofn::GetErrorText(errorCode), errorCode);
  QString text;
  // Decided by TransType and not by Status, so a transfer that fails before OnTransBegin, still
  // waiting or idle, is handled too.
  if (file->TransType == FILETRANSTYPE_UP) {
    // The text is built before Remove, since it needs the entry's name.
    text = ConfFileText(ImStr().FileUploadFailureFmt, file->GetShortName()) + detail;
    FileList().Remove(file);
  } else if (file->TransType == FILETRANSTYPE_DOWN) {
    text = ConfFileText(ImStr().FileDownloadFailureFmt, file->GetShortName()) + detail;
    file->Status = ftsIdle;
  }
  RefreshList();
  UpdateCheckAll();
  UpdateActions();
  // Shown last, when the list is up to date and file is no longer used. The text is empty if the
  // entry had neither direction.
  if (!text.isEmpty()) SkinObject().ShowInfo(this, text);
}

// ---- the others ----

void TConfFileMgrForm::OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg) {
  // Only a new nickname or memo name affects the uploader's name shown with the files; other
  // changes leave those texts alone.
  if (msg.InfoTypes.Contains(ubiNickname) || msg.InfoTypes.Contains(ubiMemoName))
    FileList().ClearUploaderTexts(msg.UserID);
  RepaintList();
}

void TConfFileMgrForm::OnConfChairChanged(TConfChairChangedMsg&) {
  // A new chair changes no file, so the list is repainted and not rebuilt.
  UpdateActions();
  RepaintList();
}

// The window goes with the conference window.
void TConfFileMgrForm::OnConfMainFormDestroyed(TUIConfMainFormDestroyedMsg&) { deleteLater(); }

}  // namespace quarv
