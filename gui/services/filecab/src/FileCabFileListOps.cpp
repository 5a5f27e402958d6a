// The list frame's operations on the checked entries, their preconditions
// and menu, and how the file-box module's answers and the transfer events
// change the tree.

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QSet>
#include <QTreeView>

#include "FileCabListText.h"
#include "quarv/AllDataList.h"
#include "quarv/ChatCmdSender.h"
#include "quarv/ChatData.h"
#include "quarv/ChatFont.h"
#include "quarv/ChatItems.h"
#include "quarv/CmdSenders.h"
#include "quarv/FadexFile.h"
#include "quarv/FileBoxMsgs.h"
#include "quarv/FileCabFile.h"
#include "quarv/FileCabFileListFram.h"
#include "quarv/FileCabFolder.h"
#include "quarv/FileCabMoveItemList.h"
#include "quarv/FileCabObject.h"
#include "quarv/FileCabSelectFolderFrm.h"
#include "quarv/FileTransMsgs.h"
#include "quarv/GuiServices.h"
#include "quarv/InputQueryFrm.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvOpenDialog.h"
#include "quarv/QuarvSaveDialog.h"
#include "quarv/QuarvStrfn.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/SkinObject.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"
#include "util/SafeName.h"

namespace quarv {

using filecablist::Format;

namespace {

// Files waiting, running or paused in one cabinet.
constexpr int kMaxActiveUploads = 10;
// Handed to the name prompts of create and rename. A file's prompt holds the name without its
// extension, so the extension comes on top of this length.
constexpr int kMaxNameLength = 100;
// The chat link colour of the upload notice, RGB(1, 146, 215).
constexpr int32_t kNoticeColor = kChatLinkColor;

// Ownership is what gates pausing, resuming and cancelling uploads, deleting, renaming and moving.
// Downloads are tested without it, so files of other users can be fetched too.
bool IsMine(const TFileCabItem& item) { return item.UserID == WindowCtx().MyUserID(); }

// Gives null for a folder as well as for null, so callers test one pointer instead of the type.
// The cast relies on every entry that is not a folder being a TFileCabFile.
TFileCabFile* AsFile(TFileCabItem* item) {
  return item != nullptr && !item->IsFolder() ? static_cast<TFileCabFile*>(item) : nullptr;
}

// A server's file name as a local one; a refused name becomes "file".
QString LocalName(const QString& serverName) {
  const std::optional<std::string> safe = palvo::util::SafeLocalFileName(serverName.toUtf8().toStdString());
  return safe ? QString::fromStdString(*safe) : QStringLiteral("file");
}

}  // namespace

// ---- preconditions ----

bool TFileCabFileListFrame::AnyCheckedFile(bool mineOnly,
                                           const std::function<bool(const TFileCabFile&)>& test) const {
  // In select mode, without a folder or offline the answer is no for each transfer test built on
  // this one.
  if (SelectMode || CurrentFolder == nullptr || !WindowCtx().IsOnline()) return false;
  for (int i = 0; i < CurrentFolder->ChildList.GetCount(); ++i) {
    const TFileCabItem* item = CurrentFolder->ChildList.GetItem(i);
    // Folders are dropped here, before the cast below; a folder must not reach it.
    if (!item->Checked || item->IsFolder() || (mineOnly && !IsMine(*item))) continue;
    // One matching entry is enough. With three files checked and one of them uploading, pause is
    // allowed, and the operation itself then filters the entries again.
    if (test(static_cast<const TFileCabFile&>(*item))) return true;
  }
  return false;
}

// An upload still in ftsUploadWaiting does not count here, nor in CanCancelUpload; such an entry
// is taken out through DoDelete.
bool TFileCabFileListFrame::CanPauseUpload() const {
  return AnyCheckedFile(
      true, [](const TFileCabFile& f) { return f.TransState == TFileCabTransState::ftsUploading; });
}

bool TFileCabFileListFrame::CanResumeUpload() const {
  return AnyCheckedFile(
      true, [](const TFileCabFile& f) { return f.TransState == TFileCabTransState::ftsUploadPaused; });
}

bool TFileCabFileListFrame::CanCancelUpload() const {
  return AnyCheckedFile(true, [](const TFileCabFile& f) {
    return f.TransState == TFileCabTransState::ftsUploading ||
           f.TransState == TFileCabTransState::ftsUploadPaused;
  });
}

// The file must be idle, so one that is already being transferred in either direction is not
// offered for a second download.
bool TFileCabFileListFrame::CanDownload() const {
  return AnyCheckedFile(false,
                        [](const TFileCabFile& f) { return f.TransState == TFileCabTransState::ftsIdle; });
}

bool TFileCabFileListFrame::CanPauseDownload() const {
  return AnyCheckedFile(
      false, [](const TFileCabFile& f) { return f.TransState == TFileCabTransState::ftsDownloading; });
}

bool TFileCabFileListFrame::CanResumeDownload() const {
  return AnyCheckedFile(
      false, [](const TFileCabFile& f) { return f.TransState == TFileCabTransState::ftsDownloadPaused; });
}

bool TFileCabFileListFrame::CanCancelDownload() const {
  return AnyCheckedFile(false, [](const TFileCabFile& f) { return IsDownloadState(f.TransState); });
}

// One own entry among the checked ones is enough, file or folder. The transfer state is not asked,
// because DoDelete stops transfers before it deletes.
bool TFileCabFileListFrame::CanDelete() const {
  if (SelectMode || CurrentFolder == nullptr || !WindowCtx().IsOnline()) return false;
  for (const TFileCabItem* item : CheckedItems())
    if (IsMine(*item)) return true;
  return false;
}

bool TFileCabFileListFrame::CanRename() const {
  if (SelectMode || CurrentFolder == nullptr || !WindowCtx().IsOnline()) return false;
  const std::vector<TFileCabItem*> checked = CheckedItems();
  // The size is tested first, since front() on an empty vector is undefined.
  if (checked.size() != 1 || !IsMine(*checked.front())) return false;
  const TFileCabFile* file = AsFile(checked.front());
  // A folder passes whatever its files are doing; a file must have no transfer waiting, running or
  // paused.
  return file == nullptr || file->TransState == TFileCabTransState::ftsIdle;
}

// True as soon as one own folder or one own idle file is checked; entries of other users are
// passed over and do not block the move.
bool TFileCabFileListFrame::CanMove() const {
  if (SelectMode || CurrentFolder == nullptr || !WindowCtx().IsOnline()) return false;
  for (TFileCabItem* item : CheckedItems()) {
    if (!IsMine(*item)) continue;
    const TFileCabFile* file = AsFile(item);
    if (file == nullptr || file->TransState == TFileCabTransState::ftsIdle) return true;
  }
  return false;
}

// Returns a snapshot in list order. The pointers still belong to ChildList and die when an entry
// is removed, so code that opens a modal box keeps ids instead. Because it is a copy, DoDelete can
// take entries out of the list while it walks the result.
std::vector<TFileCabItem*> TFileCabFileListFrame::CheckedItems() const {
  std::vector<TFileCabItem*> items;
  if (CurrentFolder == nullptr) return items;
  for (int i = 0; i < CurrentFolder->ChildList.GetCount(); ++i)
    if (CurrentFolder->ChildList.GetItem(i)->Checked) items.push_back(CurrentFolder->ChildList.GetItem(i));
  return items;
}

// Nothing here is updated by itself: whoever changes check marks, transfer states, the history or
// the shown folder has to call this again afterwards.
void TFileCabFileListFrame::UpdateActions() {
  acFolderBack->setEnabled(History.CanBack());
  acFolderForward->setEnabled(History.CanForward());
  btnBack->setEnabled(History.CanBack());
  btnForward->setEnabled(History.CanForward());
  const int selected =
      lvFiles->selectionModel() != nullptr ? lvFiles->selectionModel()->selectedRows().size() : 0;
  // Opening goes by the selected row, while the operations below go by the check marks.
  acOpenFolder->setEnabled(selected == 1 && GetSelectedFolder() != nullptr);
  acPauseUpload->setEnabled(CanPauseUpload());
  acResumeUpload->setEnabled(CanResumeUpload());
  acCancelUpload->setEnabled(CanCancelUpload());
  acDownloadFile->setEnabled(CanDownload());
  acPauseDownload->setEnabled(CanPauseDownload());
  acResumeDownload->setEnabled(CanResumeDownload());
  acCancelDownload->setEnabled(CanCancelDownload());
  acDelete->setEnabled(CanDelete());
  acRename->setEnabled(CanRename());
  acMoveToFolder->setEnabled(CanMove());
  const bool hasRows = CurrentFolder != nullptr && CurrentFolder->ChildList.GetCount() > 0;
  acCheckAll->setEnabled(hasRows);
  cbCheckAll->setVisible(hasRows);
  // Only select mode turns these off. They stay enabled offline, since DoCreateFolder and DoUpload
  // test the connection themselves after their dialogs.
  for (QAction* action : {acCreateFolder, acUploadFile, acUploadEncryptFile}) action->setEnabled(!SelectMode);
}

// Turns the enabled state into visibility for the time the menu is open. With nothing checked the
// menu offers creating and uploading; with something checked it offers what the Can tests allow
// for those entries.
void TFileCabFileListFrame::ShowMenuAt(const QPoint& globalPos) {
  if (SelectMode || CurrentFolder == nullptr) return;
  // Must come before the visibility is set, because that is read from the enabled flags this call
  // refreshes.
  UpdateActions();
  const int checked = CurrentFolder->ChildList.CheckedCount();
  acOpenFolder->setVisible(acOpenFolder->isEnabled() && checked == 1);
  acCreateFolder->setVisible(acCreateFolder->isEnabled() && checked == 0);
  acUploadFile->setVisible(checked == 0);
  acUploadEncryptFile->setVisible(checked == 0);
  for (QAction* action : {acPauseUpload, acResumeUpload, acCancelUpload, acDelete, acRename, acMoveToFolder,
                          acDownloadFile, acPauseDownload, acResumeDownload, acCancelDownload, acCheckAll})
    action->setVisible(action->isEnabled());
  if (GuiServices().RunPopupMenu)
    GuiServices().RunPopupMenu(ppFileCab, globalPos);
  else
    ppFileCab->exec(globalPos);
  // Hidden entries still answer their shortcuts.
  for (QAction* action : ppFileCab->actions()) action->setVisible(true);
}

// The list takes Delete and F2 itself; an edit box that has the focus
// inside the frame gets them as text commands.
void TFileCabFileListFrame::acDeleteExecute() {
  // The focus is asked of the whole application. del() removes the selected text, or else the
  // character to the right of the cursor, as the key would have done in the edit box.
  if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget()); edit != nullptr) {
    edit->del();
    return;
  }
  DoDelete();
}

void TFileCabFileListFrame::acRenameExecute() {
  // F2 has no meaning for text, so it is swallowed here rather than starting a rename while the
  // user types.
  if (qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr) return;
  // The argument is only passed on in the signal; DoRename takes its entry from the check marks.
  DoRename(nullptr);
}

// ---- operations ----

void TFileCabFileListFrame::DoCreateFolder() {
  if (SelectMode || CurrentFolder == nullptr) return;
  // The id is kept instead of the pointer: the prompt runs its own event loop, and an answer
  // handled there can destroy the folder.
  const int64_t folderId = CurrentFolder->FolderID;
  QString name;
  if (!TInputQueryForm::InputQuery(this, acCreateFolder->text(), ResInputFolderNamePrompt.Text(),
                                   kMaxNameLength, ResFolderNameCannotBeBlank.Text(), name))
    return;
  // Made where the user asked, even when a push moved the view meanwhile.
  TFileCabFolder* folder = RootFolder->FindFolder(folderId);
  if (folder == nullptr) return;
  // A clash is caught locally, before anything is sent.
  if (folder->FolderNameExists(name)) {
    SkinObject().ShowInfo(this, Format(ResFolderNameExistsFmt.Text(), name));
    return;
  }
  // The connection may have dropped while the prompt was open.
  if (!WindowCtx().IsOnline()) return;
  // This only sends the request; the tree is not changed here.
  WindowCtx().CmdSenders().FileCab().CreateFolder(GetFileCabID(), folderId, name);
}

// Puts an entry in ftsUploadWaiting into the shown folder for each picked file and then asks for
// the upload. OnTransBegin later turns it to uploading, OnUploadFileResult fills in the server's
// data, and a failure or a cancel removes it. The value 2 selects the title of the encrypting
// action; whatever the value, it travels with both the entry and the request.
void TFileCabFileListFrame::DoUpload(int encryptType) {
  if (SelectMode || CurrentFolder == nullptr) return;
  TQuarvOpenDialog dialog;
  dialog.AllowMultiSelect = true;
  dialog.Filter = AppStr().AllFile;
  dialog.Title = encryptType == 2 ? acUploadEncryptFile->text() : acUploadFile->text();
  // CurrentFolder is tested again because events handled during the dialog can change the view.
  if (!dialog.Execute(this) || CurrentFolder == nullptr) return;
  if (!TPalvoFormfn::CheckOnline(this)) return;
  WindowContext& ctx = WindowCtx();
  std::vector<TFileCabItem*> added;
  for (const QString& path : dialog.Files) {
    // Asked anew for each file, since the entries added in this loop count as well. With 8 active
    // uploads and four files picked, two are added and the third brings the message.
    if (RootFolder->ActiveUploadCount() >= kMaxActiveUploads) {
      SkinObject().ShowInfo(this, Format(AppStr().FileTransMaxCountFmt, kMaxActiveUploads));
      return;
    }
    // Filling the cabinet exactly is allowed: with 90 used of 100, a size of 10 passes and 11
    // stops the loop. Entries added before that stay.
    const int64_t size = QFileInfo(path).size();
    // Each file alone against the free space; the server refuses what the
    // files of one dialog do not fit together.
    if (FileCab->UsedSpace + size > FileCab->Capacity) {
      SkinObject().ShowInfo(this, ResFileCabIsFull.Text());
      break;
    }
    auto file = std::make_unique<TFileCabFile>();
    // The id is made here, not by the server. It is the key by which the answers and the transfer
    // events find this entry later.
    file->FileID = TQuarvStrfn::NewGuidNoBraces();
    // This is the full local path, which is why the messages about uploads cut it down with
    // FileNamePart.
    file->Name = path;
    file->UserID = ctx.MyUserID();
    file->DateTime = ctx.ServerNow();
    file->TransType = FILETRANSTYPE_UP;
    file->TransState = TFileCabTransState::ftsUploadWaiting;
    file->Size = size;
    file->EncryptType = encryptType;
    TFadexFile payload;
    payload.id = file->FileID;
    // The local file-box module reads the file and gives the server its name.
    payload.name = path;
    payload.encrypttype = encryptType;
    // The list takes ownership; added holds plain pointers for the refresh only.
    added.push_back(CurrentFolder->ChildList.Add(std::move(file)));
    RefreshList(&added);
    UpdateCheckAll();
    // Sent once the entry is in the tree, so that an event about this id finds it.
    ctx.CmdSenders().FileCab().UploadFile(payload, GetFileCabID(), CurrentFolder->FolderID);
  }
  UpdateActions();
  lvFiles->setFocus();
}

// The argument only goes out with the signal. What is downloaded are the checked idle files: one
// file gets a save dialog, several get a folder and names made for them.
void TFileCabFileListFrame::DoDownload(TFileCabFile* file) {
  Q_EMIT OperationRequested(TFileCabOperation::focDownload, file);
  if (SelectMode || CurrentFolder == nullptr) return;
  // Ids are collected, not pointers, because entries can disappear while a dialog is open.
  QStringList ids;
  for (TFileCabItem* item : CheckedItems())
    if (TFileCabFile* f = AsFile(item); f != nullptr && f->TransState == TFileCabTransState::ftsIdle)
      ids << f->FileID;
  if (ids.isEmpty()) return;
  const int64_t shownId = CurrentFolder->FolderID;
  WindowContext& ctx = WindowCtx();
  // Still there after the dialog: the folder shown then, the entry in the
  // folder shown now.
  auto stillThere = [&](const QString& id) -> TFileCabFile* {
    if (RootFolder->FindFolder(shownId) == nullptr || CurrentFolder == nullptr) return nullptr;
    return CurrentFolder->ChildList.FindFile(id);
  };
  if (ids.size() == 1) {
    TQuarvSaveDialog dialog;
    TPalvofn::SetupFileDialog(dialog, LocalName(CurrentFolder->ChildList.FindFile(ids.front())->Name));
    if (!dialog.Execute(this)) return;
    TFileCabFile* entry = stillThere(ids.front());
    if (!ctx.IsOnline() || entry == nullptr) return;
    // Address, id and encrypt type are read from the entry found after the dialog, not from the
    // one seen before it.
    ctx.CmdSenders().FileTrans().DownloadFile(entry->Url, entry->FileID, dialog.FileName, entry->EncryptType);
    // Records the direction only. TransState stays idle until OnTransBegin reports the start, and
    // HandleTransFailure reads this field to tell a download from an upload.
    entry->TransType = FILETRANSTYPE_DOWN;
    return;
  }
  QString folder;
  if (!TQuarvVclfn::SelectFolder(this, AppStr().BrowseForFolder, folder) || !ctx.IsOnline()) return;
  if (!TPalvofn::IsFolderWritable(folder)) {
    SkinObject().ShowInfo(this, Format(AppStr().PathInvalidOrReadOnlyFmt, folder));
    return;
  }
  // Paths already given out in this batch. The downloads are only requested here, so the files
  // need not exist on disk yet; with two entries named a.txt, the second must learn from this set
  // that the first path is gone.
  QSet<QString> taken;
  for (const QString& id : ids) {
    TFileCabFile* entry = stillThere(id);
    // An entry that vanished or began a transfer meanwhile is skipped, and the rest of the batch
    // goes on.
    if (entry == nullptr || entry->TransState != TFileCabTransState::ftsIdle) continue;
    const QString path = TPalvofn::GetUniqueFileName(folder, LocalName(entry->Name), taken);
    taken.insert(path);
    ctx.CmdSenders().FileTrans().DownloadFile(entry->Url, entry->FileID, path, entry->EncryptType);
    entry->TransType = FILETRANSTYPE_DOWN;
  }
}

// Takes a direct child out of the shown folder and holds it until the server answers, so
// CurrentFolder must be set. The folder is remembered by id, because the folder object may be gone
// by then. The check mark is cleared so that an entry put back does not return checked.
void TFileCabFileListFrame::KeepDeleted(TFileCabItem* item) {
  item->Checked = false;
  m_deleted.push_back({CurrentFolder->FolderID, CurrentFolder->ChildList.Extract(item)});
}

// Hands back the kept entry that a delete answer is about and forgets it. With folder set only
// folderId is compared, otherwise only fileId. Without a match it returns null and leaves
// fromFolderId as the caller set it.
std::unique_ptr<TFileCabItem> TFileCabFileListFrame::TakeDeleted(bool folder, const QString& fileId,
                                                                 int64_t folderId, int64_t& fromFolderId) {
  for (auto it = m_deleted.begin(); it != m_deleted.end(); ++it) {
    TFileCabItem* item = it->Item.get();
    const bool match = folder ? item->IsFolder() && static_cast<TFileCabFolder*>(item)->FolderID == folderId
                              : !item->IsFolder() && static_cast<TFileCabFile*>(item)->FileID == fileId;
    if (!match) continue;
    // The entry and its folder id are taken out before erase, which destroys the record and makes
    // the iterator invalid.
    std::unique_ptr<TFileCabItem> taken = std::move(it->Item);
    fromFolderId = it->FromFolderID;
    m_deleted.erase(it);
    return taken;
  }
  return nullptr;
}

// Deletes the checked entries the user owns and passes over the others. They leave the view at
// once; OnDeleteFileResult and OnDeleteFolderResult later either drop the kept entry for good or
// put it back if the server refused.
void TFileCabFileListFrame::DoDelete() {
  Q_EMIT OperationRequested(TFileCabOperation::focDelete, nullptr);
  if (!CanDelete()) return;
  if (!SkinObject().Confirm(this, ResConfirmDeleteFileOrFolder.Text())) return;
  // The confirmation is modal, so the shown folder and the check marks are read afresh after it.
  if (CurrentFolder == nullptr) return;
  TFileCabCmdSender& sender = WindowCtx().CmdSenders().FileCab();
  bool folderRemoved = false;
  for (TFileCabItem* item : CheckedItems()) {
    if (!IsMine(*item)) continue;
    if (item->IsFolder()) {
      auto* folder = static_cast<TFileCabFolder*>(item);
      folder->StopTransfers();
      sender.DeleteFolder(GetFileCabID(), folder->FolderID);
      KeepDeleted(item);
      folderRemoved = true;
      continue;
    }
    auto* file = static_cast<TFileCabFile*>(item);
    // Stopped before the state is tested, because the state it leaves decides the branch below.
    file->StopTransfer();
    if (file->TransState == TFileCabTransState::ftsIdle) {
      sender.DeleteFile(GetFileCabID(), CurrentFolder->FolderID, file->FileID, file->Size);
      KeepDeleted(item);
    } else {
      // An upload that had not begun: the server holds nothing yet.
      CurrentFolder->ChildList.Remove(item);
    }
  }
  if (folderRemoved) RebuildCrumbs();
  lvFiles->selectionModel()->clearSelection();
  RefreshList();
  UpdateCheckAll();
  UpdateActions();
}

// The argument only goes out with the signal; the entry renamed is the single checked one, which
// CanRename guarantees. The new name is not set here but in the result handlers, once the server
// has agreed.
void TFileCabFileListFrame::DoRename(TFileCabItem* item) {
  Q_EMIT OperationRequested(TFileCabOperation::focRename, item);
  if (!CanRename()) return;
  TFileCabItem* entry = CheckedItems().front();
  WindowContext& ctx = WindowCtx();
  const int64_t shownId = CurrentFolder->FolderID;
  if (entry->IsFolder()) {
    auto* folder = static_cast<TFileCabFolder*>(entry);
    // Id and name are copied because the entry may be destroyed while the prompt is open; the
    // folder is then looked up again by id.
    const int64_t folderId = folder->FolderID;
    const QString oldName = folder->Name;
    QString name = oldName;
    if (!TInputQueryForm::InputQuery(this, ResRenameFolder.Text(), ResInputFolderNamePrompt.Text(),
                                     kMaxNameLength, ResFolderNameCannotBeBlank.Text(), name) ||
        !ctx.IsOnline())
      return;
    folder = RootFolder->FindFolder(folderId);
    // Nothing is sent when the folder is gone, has no parent, when the folder it was shown in is
    // gone, or when the name did not change.
    if (folder == nullptr || folder->ParentFolder == nullptr || RootFolder->FindFolder(shownId) == nullptr ||
        name == oldName)
      return;
    // A change of case alone is no clash with the folder itself.
    if (name.compare(oldName, Qt::CaseInsensitive) != 0 && folder->ParentFolder->FolderNameExists(name)) {
      SkinObject().ShowInfo(this, Format(ResFolderNameExistsFmt.Text(), name));
      return;
    }
    ctx.CmdSenders().FileCab().RenameFolder(GetFileCabID(), folderId, name);
    return;
  }
  auto* file = static_cast<TFileCabFile*>(entry);
  const QString fileId = file->FileID;
  const QString oldName = file->Name;
  // suffix() is the part after the last dot. For a.tar.gz it is gz, so the prompt shows a.tar and
  // .gz is put back afterwards. A name without a dot is offered whole.
  const QString suffix = QFileInfo(oldName).suffix();
  const QString extension = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
  QString name = oldName.left(oldName.size() - extension.size());
  if (!TInputQueryForm::InputQuery(this, ResRenameFile.Text(), ResInputFileNamePrompt.Text(), kMaxNameLength,
                                   ResFileNameCannotBeBlank.Text(), name) ||
      !ctx.IsOnline())
    return;
  // Added back before the comparison below, so that an unchanged prompt gives the old name again
  // and sends nothing.
  name += extension;
  if (RootFolder->FindFolder(shownId) == nullptr || CurrentFolder == nullptr) return;
  // Searched in the folder shown now; if the view has moved elsewhere, the file is not found and
  // the rename is dropped.
  TFileCabFile* still = CurrentFolder->ChildList.FindFile(fileId);
  if (still == nullptr || name == still->Name) return;
  ctx.CmdSenders().FileCab().RenameFile(GetFileCabID(), CurrentFolder->FolderID, fileId, name);
}

// Sends one move request per own checked entry. The tree stays as it is until OnMoveFileResult and
// OnMoveFolderResult report success.
void TFileCabFileListFrame::DoMove() {
  if (!CanMove()) return;
  // Two lists of the same entries: moves describes them by class name and id and is what gets read
  // after the dialog, while entries holds the pointers the dialog is given.
  TFileCabMoveItemList moves;
  TFileCabItemList entries;
  // The entries belong to the tree; an owning list would delete them when this function returns.
  entries.SetOwnsObjects(false);
  for (TFileCabItem* item : CheckedItems()) {
    if (!IsMine(*item)) continue;
    moves.Add(item);
    entries.Add(item);
  }
  const int64_t fromId = CurrentFolder->FolderID;
  int64_t freeSpace = 0;
  int64_t target = 0;
  if (!TFileCabSelectFolderForm::Execute(TPalvofn::GetTopParent(this), acMoveToFolder->text(), freeSpace,
                                         target, &entries, false, RootFolder, GetFileCabID()))
    return;
  if (CurrentFolder == nullptr || target == CurrentFolder->FolderID) return;
  TFileCabCmdSender& sender = WindowCtx().CmdSenders().FileCab();
  // The target is looked up before each request, so the loop ends if the target folder has gone.
  for (int i = moves.Count() - 1; i >= 0 && RootFolder->FindFolder(target) != nullptr; --i) {
    const TFileCabMoveItem* move = moves.GetItem(i);
    if (move->ItemClassName == QLatin1String("TFileCabFolder")) {
      // ids are carried as text for both kinds; a folder's is turned back into its 64-bit number.
      const int64_t folderId = move->ItemID.toLongLong();
      if (RootFolder->FindFolder(folderId) != nullptr)
        sender.MoveFolder(GetFileCabID(), fromId, target, folderId);
    } else if (RootFolder->FindFile(move->ItemID) != nullptr) {
      sender.MoveFile(GetFileCabID(), fromId, target, move->ItemID);
    }
  }
}

// The file decides only the direction, upload or download; the operation then covers the checked
// entries in that direction. Resume and cancel work the same way. The direction is read before the
// signal, so a slot that changes the state does not alter it.
void TFileCabFileListFrame::DoPauseTransfer(TFileCabFile* file) {
  const bool upload = file->TransState == TFileCabTransState::ftsUploading;
  Q_EMIT OperationRequested(upload ? TFileCabOperation::focPauseUpload : TFileCabOperation::focPauseDownload,
                            file);
  upload ? DoPauseUpload() : DoPauseDownload();
}

void TFileCabFileListFrame::DoResumeTransfer(TFileCabFile* file) {
  const bool upload = IsUploadState(file->TransState);
  Q_EMIT OperationRequested(
      upload ? TFileCabOperation::focResumeUpload : TFileCabOperation::focResumeDownload, file);
  upload ? DoResumeUpload() : DoResumeDownload();
}

void TFileCabFileListFrame::DoCancelTransfer(TFileCabFile* file) {
  const bool upload = IsUploadState(file->TransState);
  Q_EMIT OperationRequested(
      upload ? TFileCabOperation::focCancelUpload : TFileCabOperation::focCancelDownload, file);
  upload ? DoCancelUpload() : DoCancelDownload();
}

// Sends the request for the checked files that are in state from and moves them to state to. With
// one running and one paused upload checked, pausing touches just the running one. It does not
// test select mode or the connection; the callers do that through their Can tests.
void TFileCabFileListFrame::StepTransfers(TFileCabTransState from, TFileCabTransState to, bool mineOnly,
                                          void (TFileTransCmdSender::*request)(const QString&)) {
  TFileTransCmdSender& sender = WindowCtx().CmdSenders().FileTrans();
  for (TFileCabItem* item : CheckedItems()) {
    TFileCabFile* file = AsFile(item);
    if (file == nullptr || file->TransState != from || (mineOnly && !IsMine(*file))) continue;
    (sender.*request)(file->FileID);
    // Set at once, without waiting for an event, so that the repaint and UpdateActions below
    // already see the new state.
    file->TransState = to;
  }
  RepaintList();
  UpdateActions();
}

void TFileCabFileListFrame::DoPauseUpload() {
  using S = TFileCabTransState;
  if (CanPauseUpload())
    StepTransfers(S::ftsUploading, S::ftsUploadPaused, true, &TFileTransCmdSender::PauseUploadFile);
}

void TFileCabFileListFrame::DoResumeUpload() {
  using S = TFileCabTransState;
  if (CanResumeUpload())
    StepTransfers(S::ftsUploadPaused, S::ftsUploading, true, &TFileTransCmdSender::ResumeUploadFile);
}

void TFileCabFileListFrame::DoPauseDownload() {
  using S = TFileCabTransState;
  if (CanPauseDownload())
    StepTransfers(S::ftsDownloading, S::ftsDownloadPaused, false, &TFileTransCmdSender::PauseDownloadFile);
}

void TFileCabFileListFrame::DoResumeDownload() {
  using S = TFileCabTransState;
  if (CanResumeDownload())
    StepTransfers(S::ftsDownloadPaused, S::ftsDownloading, false, &TFileTransCmdSender::ResumeDownloadFile);
}

// Asks once per file. A refusal ends the loop and leaves the remaining downloads running, while
// those confirmed before it stay cancelled.
void TFileCabFileListFrame::DoCancelDownload() {
  if (!CanCancelDownload()) return;
  QStringList ids;
  for (TFileCabItem* item : CheckedItems())
    if (TFileCabFile* f = AsFile(item); f != nullptr && IsDownloadState(f->TransState)) ids << f->FileID;
  for (const QString& id : ids) {
    const TFileCabFile* asked = RootFolder->FindFile(id);
    if (asked == nullptr) break;
    if (!SkinObject().Confirm(this, Format(ResConfirmCancelDownloadFmt.Text(), asked->Name))) break;
    // Looked up again, because the box was modal and the entry may have been removed while it was
    // open.
    TFileCabFile* file = RootFolder->FindFile(id);
    if (file == nullptr) break;
    // The download may have ended while the question stood; then there is nothing to cancel, and
    // the next file is asked about.
    if (!IsDownloadState(file->TransState)) continue;
    WindowCtx().CmdSenders().FileTrans().CloseRecvFile(id);
    // The file stays: the server still holds it.
    file->TransState = TFileCabTransState::ftsIdle;
  }
  RepaintList();
  UpdateActions();
}

// Like DoCancelDownload, but only for own files and with the entry removed from the tree, since a
// cancelled upload leaves no finished file to show.
void TFileCabFileListFrame::DoCancelUpload() {
  if (!CanCancelUpload()) return;
  QStringList ids;
  for (TFileCabItem* item : CheckedItems())
    if (TFileCabFile* f = AsFile(item); f != nullptr && IsMine(*f) &&
                                        (f->TransState == TFileCabTransState::ftsUploading ||
                                         f->TransState == TFileCabTransState::ftsUploadPaused))
      ids << f->FileID;
  for (const QString& id : ids) {
    const TFileCabFile* asked = RootFolder->FindFile(id);
    if (asked == nullptr) break;
    if (!SkinObject().Confirm(
            this, Format(ResConfirmCancelUploadFmt.Text(), TFileCabFile::FileNamePart(asked->Name))))
      break;
    // The search covers the whole tree, so the folder that holds the file can differ from the one
    // shown by now. Removal has to go through that folder.
    TFileCabFolder* containing = nullptr;
    TFileCabFile* file = RootFolder->FindFile(id, &containing);
    if (file == nullptr) break;
    if (file->TransState != TFileCabTransState::ftsUploading &&
        file->TransState != TFileCabTransState::ftsUploadPaused)
      continue;
    WindowCtx().CmdSenders().FileTrans().CloseSendFile(id);
    containing->ChildList.Remove(file);
  }
  if (CurrentFolder != nullptr) RefreshList();
  UpdateCheckAll();
  UpdateActions();
}

// ---- deferred boxes ----

void TFileCabFileListFrame::ShowDeferredInfo(const QString& text) {
  // Not inside the bus dispatch; dropped with the frame.
  QMetaObject::invokeMethod(
      this, [this, text] { SkinObject().ShowInfo(this, text); }, Qt::QueuedConnection);
}

// ---- the file-box module's answers ----

void TFileCabFileListFrame::OnUploadFileResult(TFileCabUploadFileResultMsg& msg) {
  // The answer names its cabinet; one for another cabinet must not touch this tree. The other
  // result handlers begin with the same test.
  if (msg.FileCabID != GetFileCabID()) return;
  TFadexFile payload;
  // An answer whose XML cannot be read is dropped without a message, as there is no file id to act
  // on.
  try {
    payload.LoadFromXmlText(msg.FileXml);
  } catch (const std::exception&) {
    return;
  }
  const bool mine = msg.UserID == WindowCtx().MyUserID();
  if (msg.DoResult != 0) {
    // Another user's failure leaves nothing on the server to show.
    if (!mine) return;
    TFileCabFolder* containing = nullptr;
    // Takes back the waiting entry that DoUpload added.
    if (TFileCabFile* file = RootFolder->FindFile(payload.id, &containing)) {
      containing->ChildList.Remove(file);
      if (containing == CurrentFolder) {
        RefreshList();
        UpdateCheckAll();
      }
    }
    ShowDeferredInfo(Format(ResUploadFileErrorFmt.Text(), TFileCabFile::FileNamePart(payload.name)));
    return;
  }
  TFileCabFolder* folder = RootFolder->FindFolder(msg.FolderID);
  // Without an id the entry could be neither matched now nor found by later events.
  if (folder == nullptr || payload.id.isEmpty()) return;
  if (TFileCabFile* file = folder->ChildList.FindFile(payload.id)) {
    // A server that gives no upload time leaves the one taken at the begin.
    const TDateTime began = file->DateTime;
    // The existing entry is filled in place, so the user's own upload does not appear twice.
    file->AssignFromFadexFile(payload);
    if (payload.time == 0) file->DateTime = began;
    // The cached texts belong to the old date and size and are cleared together with them.
    file->DateText.clear();
    file->SizeText.clear();
  } else if (folder->Loaded) {
    // A file not yet in the list, such as one uploaded by another user, gets a new entry. A folder
    // whose content is not loaded is left alone.
    auto added = std::make_unique<TFileCabFile>();
    added->AssignFromFadexFile(payload);
    folder->ChildList.Add(std::move(added));
  } else {
    return;
  }
  if (folder == CurrentFolder) {
    RefreshList();
    UpdateCheckAll();
  }
}

void TFileCabFileListFrame::OnDeleteFileResult(TFileCabDeleteFileResultMsg& msg) {
  if (msg.FileCabID != GetFileCabID()) return;
  const bool mine = msg.UserID == WindowCtx().MyUserID();
  // Starts as the answer's folder; TakeDeleted replaces it with the one the entry really came
  // from.
  int64_t fromId = msg.FolderID;
  // On success this pointer is the last owner, and the kept entry is destroyed when the function
  // returns.
  std::unique_ptr<TFileCabItem> kept = mine ? TakeDeleted(false, msg.FileID, 0, fromId) : nullptr;
  TFileCabFolder* folder = RootFolder->FindFolder(msg.FolderID);
  if (msg.DoResult == 0) {
    if (folder == nullptr) return;
    // Reached when the entry is still in the tree, for instance after another user deleted the
    // file.
    if (TFileCabFile* file = folder->ChildList.FindFile(msg.FileID)) {
      file->StopTransfer();
      folder->ChildList.Remove(file);
      if (folder == CurrentFolder) {
        RefreshList();
        UpdateCheckAll();
      }
    }
    return;
  }
  if (!mine) return;
  QString name;
  if (kept != nullptr) {
    name = kept->Name;
    // Back where it was: the server still holds it.
    TFileCabFolder* from = RootFolder->FindFolder(fromId);
    // If the file is already in the folder again, the kept copy is not added a second time and is
    // freed on return.
    if (from != nullptr && from->ChildList.FindFile(msg.FileID) == nullptr) {
      from->ChildList.Add(kept.release());
      if (from == CurrentFolder) {
        SortList();
        UpdateCheckAll();
      }
    }
  } else if (const TFileCabFile* file = RootFolder->FindFile(msg.FileID)) {
    name = file->Name;
  }
  ShowDeferredInfo(Format(ResDeleteFileErrorFmt.Text(), name));
}

void TFileCabFileListFrame::OnDeleteFolderResult(TFileCabDeleteFolderResultMsg& msg) {
  // The root has no parent to be removed from, so an answer naming it is ignored.
  if (msg.FileCabID != GetFileCabID() || msg.FolderID == kFileCabRootFolderID) return;
  const bool mine = msg.UserID == WindowCtx().MyUserID();
  int64_t fromId = 0;
  std::unique_ptr<TFileCabItem> kept = mine ? TakeDeleted(true, QString(), msg.FolderID, fromId) : nullptr;
  TFileCabFolder* folder = RootFolder->FindFolder(msg.FolderID);
  if (msg.DoResult == 0) {
    if (folder == nullptr || folder->ParentFolder == nullptr) return;
    TFileCabFolder* parent = folder->ParentFolder;
    // The view must leave first when it shows the folder or something below it; otherwise
    // CurrentFolder would point to a destroyed object after the removal.
    if (CurrentFolder != nullptr && folder->Contains(CurrentFolder)) ShowFolder(parent);
    // Transfers into or out of it have nowhere to go.
    folder->StopTransfers();
    parent->ChildList.Remove(folder);
    RebuildCrumbs();
    if (CurrentFolder != nullptr) {
      RefreshList();
      UpdateCheckAll();
    }
    return;
  }
  if (!mine) return;
  QString name;
  if (kept != nullptr) {
    name = kept->Name;
    auto* back = static_cast<TFileCabFolder*>(kept.get());
    TFileCabFolder* parent = RootFolder->FindFolder(fromId);
    // Put back only if the old parent still exists and no folder with this id is in the tree
    // already.
    if (parent != nullptr && folder == nullptr) {
      // The old parent object may have been replaced meanwhile, so the link is set to the one
      // found by id.
      back->ParentFolder = parent;
      parent->ChildList.Add(kept.release());
      RebuildCrumbs();
      if (parent == CurrentFolder) {
        SortList();
        UpdateCheckAll();
      }
    }
  } else if (folder != nullptr) {
    name = folder->Name;
  }
  ShowDeferredInfo(Format(ResDeleteFolderErrorFmt.Text(), name));
}

void TFileCabFileListFrame::OnRenameFileResult(TFileCabRenameFileResultMsg& msg) {
  if (msg.FileCabID != GetFileCabID()) return;
  TFileCabFolder* folder = RootFolder->FindFolder(msg.FolderID);
  TFileCabFile* file = folder != nullptr ? folder->ChildList.FindFile(msg.FileID) : nullptr;
  if (file == nullptr) return;
  if (msg.DoResult != 0) {
    // Only the user who asked for the change is told that it failed; the name was not touched in
    // advance, so nothing has to be undone.
    if (msg.UserID == WindowCtx().MyUserID())
      ShowDeferredInfo(Format(ResRenameFileErrorFmt.Text(), file->Name));
    return;
  }
  file->Name = msg.NewName;
  file->ImageIndex = -1;
  if (folder == CurrentFolder) RefreshList();
}

void TFileCabFileListFrame::OnRenameFolderResult(TFileCabRenameFolderResultMsg& msg) {
  if (msg.FileCabID != GetFileCabID()) return;
  TFileCabFolder* folder = RootFolder->FindFolder(msg.FolderID);
  if (folder == nullptr) return;
  if (msg.DoResult != 0) {
    if (msg.UserID == WindowCtx().MyUserID())
      ShowDeferredInfo(Format(ResRenameFolderErrorFmt.Text(), folder->Name));
    return;
  }
  folder->Name = msg.NewName;
  RebuildCrumbs();
  // The folder is a visible row only while its parent is shown, whereas the crumbs are rebuilt in
  // either case.
  if (folder->ParentFolder != nullptr && folder->ParentFolder == CurrentFolder) RefreshList();
}

void TFileCabFileListFrame::OnMoveFileResult(TFileCabMoveFileResultMsg& msg) {
  if (msg.FileCabID != GetFileCabID()) return;
  if (msg.DoResult != 0) {
    if (msg.UserID != WindowCtx().MyUserID()) return;
    const TFileCabFile* file = RootFolder->FindFile(msg.FileID);
    ShowDeferredInfo(Format(ResMoveFileErrorFmt.Text(), file != nullptr ? file->Name : msg.FileID));
    return;
  }
  TFileCabFolder* from = RootFolder->FindFolder(msg.FromFolderID);
  TFileCabFile* file = from != nullptr ? from->ChildList.FindFile(msg.FileID) : nullptr;
  TFileCabFolder* to = RootFolder->FindFolder(msg.ToFolderID);
  // The file must lie directly in the source folder. If the same answer comes twice, the second
  // finds it no longer there and does nothing.
  if (file == nullptr || to == nullptr || to == from) return;
  file->Checked = false;
  // Extract gives up ownership and Add takes it over, so the object itself survives and pointers
  // to it stay valid.
  to->ChildList.Add(from->ChildList.Extract(file).release());
  if (from == CurrentFolder || to == CurrentFolder) {
    RefreshList();
    UpdateCheckAll();
  }
}

void TFileCabFileListFrame::OnMoveFolderResult(TFileCabMoveFolderResultMsg& msg) {
  if (msg.FileCabID != GetFileCabID() || msg.FolderID == kFileCabRootFolderID) return;
  if (msg.DoResult != 0) {
    if (msg.UserID != WindowCtx().MyUserID()) return;
    const TFileCabFolder* folder = RootFolder->FindFolder(msg.FolderID);
    ShowDeferredInfo(Format(ResMoveFolderErrorFmt.Text(),
                            folder != nullptr ? folder->Name : QString::number(msg.FolderID)));
    return;
  }
  TFileCabFolder* from = RootFolder->FindFolder(msg.FromFolderID);
  // Only a direct child of the source folder is accepted, which also makes a repeated answer
  // harmless to the tree.
  TFileCabFolder* folder = from != nullptr ? from->ChildList.FindFolder(msg.FolderID) : nullptr;
  TFileCabFolder* to = RootFolder->FindFolder(msg.ToFolderID);
  // A folder never goes into itself or below itself: the tree would loop.
  if (folder == nullptr || to == nullptr || to == from || folder->Contains(to)) return;
  folder->Checked = false;
  to->ChildList.Add(from->ChildList.Extract(folder).release());
  // The back link has to follow the move, because renaming checks for clashes in ParentFolder and
  // deletion removes the folder through it.
  folder->ParentFolder = to;
  RebuildCrumbs();
  if (from == CurrentFolder || to == CurrentFolder) {
    RefreshList();
    UpdateCheckAll();
  }
}

// ---- transfer events ----

void TFileCabFileListFrame::OnTransBegin(TFileTransBeginMsg& msg) {
  // Transfer events are matched by file id alone, over the whole tree; an id that is not found
  // belongs to something else and is ignored.
  TFileCabFile* file = RootFolder->FindFile(msg.FileID);
  if (file == nullptr) return;
  if (msg.TransType == FILETRANSTYPE_UP) {
    file->Size = msg.FileSize;
    file->DateTime = WindowCtx().ServerNow();
    file->DateText.clear();
    file->SizeText.clear();
    file->TransState = TFileCabTransState::ftsUploading;
  } else if (msg.TransType == FILETRANSTYPE_DOWN) {
    file->TransState = TFileCabTransState::ftsDownloading;
  }
  RepaintList();
}

void TFileCabFileListFrame::OnTransProgress(TFileTransProgressMsg& msg) {
  TFileCabFile* file = RootFolder->FindFile(msg.FileID);
  if (file == nullptr) return;
  file->BytesTransed = msg.BytesTransed;
  RepaintList();
}

void TFileCabFileListFrame::OnTransEnd(TFileTransEndMsg& msg) {
  TFileCabFile* file = RootFolder->FindFile(msg.FileID);
  if (file == nullptr) return;
  // Only the state is reset. TransType keeps the direction, which the test for the notice below
  // still needs.
  file->TransState = TFileCabTransState::ftsIdle;
  RepaintList();
  if (file->TransType == FILETRANSTYPE_UP &&
      FileCab->FileCabType == static_cast<int>(TFileCabKind::fckCompany) &&
      WindowCtx().MyPubGroups().GetCount() > 0)
    SendUploadNotice(*file);
}

void TFileCabFileListFrame::OnTransCanceled(TFileTransCanceledMsg& msg) {
  TFileCabFolder* containing = nullptr;
  TFileCabFile* file = RootFolder->FindFile(msg.FileID, &containing);
  if (file == nullptr) return;
  // After a cancel made in this frame there is nothing left to do: DoCancelUpload has already
  // removed the entry and DoCancelDownload has set it idle. Paused and waiting entries are not
  // changed here.
  if (file->TransState == TFileCabTransState::ftsUploading)
    containing->ChildList.Remove(file);
  else if (file->TransState == TFileCabTransState::ftsDownloading)
    file->TransState = TFileCabTransState::ftsIdle;
  if (containing == CurrentFolder) {
    RefreshList();
    UpdateCheckAll();
  }
}

void TFileCabFileListFrame::OnTransFailure(TFileTransFailureMsg& msg) {
  if (RootFolder->FindFile(msg.FileID) == nullptr) return;
  // The values are copied because the queued call runs after this handler has returned, when the
  // message may no longer exist.
  const QString fileId = msg.FileID;
  const int errorCode = msg.ErrorCode;
  QMetaObject::invokeMethod(
      this, [this, fileId, errorCode] { HandleTransFailure(fileId, errorCode); }, Qt::QueuedConnection);
}

void TFileCabFileListFrame::HandleTransFailure(const QString& fileId, int errorCode) {
  TFileCabFolder* containing = nullptr;
  // Time has passed since the event, so the file is looked up again by id and may be gone.
  TFileCabFile* file = RootFolder->FindFile(fileId, &containing);
  if (file == nullptr) return;
  // Set off by an empty line, with the number behind the text: error 5 ends in (#5).
  const QString detail = QStringLiteral("\r\n\r\n") +
                         WideFormat(QStringLiteral("%s(#%d)"), TPalvofn::GetErrorText(errorCode), errorCode);
  QString text;
  if (file->TransType == FILETRANSTYPE_UP) {
    // The text is built before the entry is removed, since it needs the entry's name.
    text = Format(ImStr().FileUploadFailureFmt, TFileCabFile::FileNamePart(file->Name)) + detail;
    containing->ChildList.Remove(file);
  } else if (file->TransType == FILETRANSTYPE_DOWN) {
    text = Format(ImStr().FileDownloadFailureFmt, TFileCabFile::FileNamePart(file->Name)) + detail;
    file->TransState = TFileCabTransState::ftsIdle;
  }
  if (containing == CurrentFolder) {
    RefreshList();
    UpdateCheckAll();
  }
  UpdateActions();
  // Shown last, when the tree and the list are already in order, because a modal box lets further
  // events in. The text is empty if the file has neither direction.
  if (!text.isEmpty()) SkinObject().ShowInfo(this, text);
}

// ---- the upload notice ----

void TFileCabFileListFrame::SendUploadNotice(const TFileCabFile& file) {
  WindowContext& ctx = WindowCtx();
  const TUser* me = ctx.Me();
  // Without the own user there is no name to show, and without a group there is no receiver;
  // OnTransEnd asks for the group as well.
  if (me == nullptr || ctx.MyPubGroups().GetCount() == 0) return;
  TChatData data;
  auto font = New<TChatFont>();
  TVclFont vcl;
  // Starts from the frame's own font and adds underline and colour so that the line looks like a
  // link.
  vcl.Font = this->font();
  vcl.Font.setUnderline(true);
  font->Assign(vcl);
  font->Color = kNoticeColor;
  // The font moves into the chat data, and the link refers to it by this index.
  const int fontIndex = data.AddFont(std::move(font));
  TUIIMShowFileCabmainFormMsg open;
  open.FileCabType = static_cast<int>(TFileCabKind::fckCompany);
  auto link = New<TLinkTextChatItem>();
  link->Text =
      Format(ResSendFileChatMsgFmt.Text(), me->GetDisplayName(), TFileCabFile::FileNamePart(file.Name));
  // The link carries a whole message as XML instead of a web address; lteQMsgClass marks it as
  // such. The message names the company cabinet, not the single file.
  link->URL = open.SaveToXmlText(true);
  link->LinkType = lteQMsgClass;
  link->FontIndex = fontIndex;
  link->NewLine = true;
  data.ItemList()->Add(std::move(link));
  // Goes to the first of the user's groups only, however many there are.
  ctx.CmdSenders().Chat().SendChatData(gtPubGroup, data, false, 0, ctx.MyPubGroups().GetItem(0)->ID);
}

}  // namespace quarv
