#pragma once

// One cabinet shown as a file manager: back and forward, a breadcrumb path
// of the folders down to the one shown, the folder's entries with check
// boxes, sortable columns and an operation column (links for idle entries,
// a progress bar with pause and cancel buttons for transfers), a check-all
// box and the capacity bar. Folders are asked for as they are opened and
// loaded once; the file-box module pushes the cabinet's changes while the
// frame lives (subscribed at creation, unsubscribed at destruction).
//
// Where the links were drawn is this view's own state, one entry per
// painted row, so two frames over one tree hit their own links. The
// operations the links, keys and menu start go through the Do... entry
// points, which announce them with OperationRequested and carry them out.
//
// In select mode (the file picker) there is no operation column, no
// capacity bar, no menu, and folders have no check box.
//
// Keyboard: arrows move, Enter opens a folder, Backspace goes back, Space
// checks the selected rows, Ctrl+A checks all, Delete and F2 delete and
// rename, Ctrl+N a new folder, Ctrl+U and Ctrl+Shift+U upload, Ctrl+D
// downloads, Ctrl+M moves, the menu key opens the menu; the crumbs are in the Tab order and
// Alt+Down opens a crumb's list of sub-folders.
//
// GUI thread only.

#include <QPoint>
#include <QRect>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "quarv/BaseFram.h"
#include "quarv/FileCabTypes.h"
#include "quarv/FolderReUndoList.h"
#include "quarv/PublishedText.h"

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QStyleOptionViewItem;
class QToolButton;
class QTreeView;

namespace quarv {

class TFileCabBaseInfoModifiedMsg;
class TFileCabBaseInfoReportMsg;
class TFileCabCreateFolderResultMsg;
class TFileCabDeleteFileResultMsg;
class TFileCabDeleteFolderResultMsg;
class TFileCabMoveFileResultMsg;
class TFileCabMoveFolderResultMsg;
class TFileCabRenameFileResultMsg;
class TFileCabRenameFolderResultMsg;
class TFileCabUploadFileResultMsg;
class TFileTransBeginMsg;
class TFileTransCmdSender;
class TFileTransCanceledMsg;
class TFileTransEndMsg;
class TFileTransFailureMsg;
class TFileTransProgressMsg;
class TFileCabFile;
class TFileCabFolder;
class TFileCabFolderContentReportMsg;
class TFileCabItem;
class TFileCabListModel;
class TFileCabObject;
class TFolderCrumbBtn;
class TUIIMUserBaseInfoChangedMsg;

// What one painted row's links and buttons cover, in the list's viewport.
struct TFileCabRowHits {
  QRect DownloadRect;
  QRect RenameRect;
  QRect DeleteRect;
  QRect PauseRect;
  QRect CancelRect;
};

enum class TFileCabOperation {
  focDownload,
  focRename,
  focDelete,
  focPauseUpload,
  focResumeUpload,
  focCancelUpload,
  focPauseDownload,
  focResumeDownload,
  focCancelDownload,
};

class TFileCabFileListFrame : public TBaseFrame {
  Q_OBJECT

 public:
  static constexpr int kCellMargin = 8;
  static constexpr int kLinkGap = 16;
  static constexpr int kProgressHeight = 16;
  static constexpr int kMinProgressWidth = 64;
  // Pictures of the shared lists.
  static constexpr int kBackPicture = 76;
  static constexpr int kForwardPicture = 77;
  static constexpr int kLockPicture = 75;
  static constexpr int kFolderPicture = 10;
  static constexpr int kPositionBorder = 3;
  // The link colour of the operation column.
  static constexpr unsigned kLinkColor = 0x0192D7;

  // The frame owns the tree it makes; the cabinet object is the creator's.
  TFileCabFileListFrame(QWidget* owner, bool selectMode, const QString& rootName, TFileCabObject* fileCab);
  ~TFileCabFileListFrame() override;

  void Translate() override;

  // Shows the folder (asking for its content once); the history is the
  // caller's.
  void ShowFolder(TFileCabFolder* folder);
  // The rows again; the given entries selected, the last scrolled to.
  void RefreshList(const std::vector<TFileCabItem*>* select = nullptr);
  // Sorts by the current key, keeping the selection.
  void SortList();
  void RebuildCrumbs();
  void LayoutCrumbs();
  void UpdateCheckAll();
  void CheckOnlyItem(TFileCabItem* item);
  void CheckAll();
  TFileCabFolder* GetSelectedFolder() const;
  void OpenSelectedFolder();
  // Opens the folder and adds it to the history (crumbs, menus, Enter).
  void OpenFolder(TFileCabFolder* folder);
  int64_t GetFileCabID() const;
  // A transfer runs or is paused for a file directly in the root.
  bool HasActiveTransfer() const;
  void RepaintCapacity();
  void RepaintList();

  // The capacity bar's text; empty while the capacity is unknown.
  QString CapacityText() const;
  // The progress bar's text of a file in a transfer state.
  QString ProgressText(const TFileCabFile& file) const;
  // The hot rectangles of the row as last painted; none when not painted.
  const TFileCabRowHits* RowHits(const TFileCabItem* item) const;
  TFileCabItem* RowItem(int row) const;
  int RowOf(const TFileCabItem* item) const;
  // The crumbs from the root down.
  const std::vector<TFolderCrumbBtn*>& Crumbs() const { return m_crumbs; }

  void lvFilesColumnClick(int column);
  void acFolderBackExecute();
  void acFolderForwardExecute();
  void cbCheckAllClick();

  // ---- operations on the checked entries of the folder shown ----
  // Each announces itself with OperationRequested, then runs its dialogs
  // and sends its requests; entries change when the answers come, except
  // a new upload (added at once), deleted entries and cancelled uploads.
  void DoCreateFolder();
  // 1 plain, 2 encrypted.
  void DoUpload(int encryptType);
  // The link's file is checked alone before; null: the checked files.
  void DoDownload(TFileCabFile* file = nullptr);
  void DoDelete();
  void DoRename(TFileCabItem* item = nullptr);
  void DoMove();
  void DoPauseUpload();
  void DoResumeUpload();
  void DoCancelUpload();
  void DoPauseDownload();
  void DoResumeDownload();
  void DoCancelDownload();
  // A row's pause, resume and cancel buttons: the direction by its state.
  void DoPauseTransfer(TFileCabFile* file);
  void DoResumeTransfer(TFileCabFile* file);
  void DoCancelTransfer(TFileCabFile* file);

  // Online, a folder shown, and then by the checked entries.
  bool CanPauseUpload() const;
  bool CanResumeUpload() const;
  bool CanCancelUpload() const;
  bool CanDownload() const;
  bool CanPauseDownload() const;
  bool CanResumeDownload() const;
  bool CanCancelDownload() const;
  bool CanDelete() const;
  bool CanRename() const;
  bool CanMove() const;
  // The actions by the rules above and the history.
  void UpdateActions();
  // The context menu's entries by the number of checked entries, then the menu.
  void ShowMenuAt(const QPoint& globalPos);

  // Paints the icon cell's overlay and the operation cell (the list's
  // delegate calls these after the row's own painting).
  void PaintIconCell(QPainter& painter, const QStyleOptionViewItem& option, TFileCabItem& item) const;
  void PaintOperationCell(QPainter& painter, const QStyleOptionViewItem& option, TFileCabItem& item);

  TFileCabFolder* RootFolder;
  TFileCabFolder* CurrentFolder = nullptr;
  TFileCabObject* FileCab;
  TFolderReUndoList History;
  QPoint MouseDownPoint;
  const bool SelectMode;
  bool SortDescending = false;
  TFileCabSortKey SortKey = TFileCabSortKey::fskName;

  QWidget* sPanel2 = nullptr;
  QWidget* sPanel3 = nullptr;
  QToolButton* btnBack = nullptr;
  QToolButton* btnForward = nullptr;
  QFrame* pnlPosition = nullptr;
  QLabel* imgFolder = nullptr;
  QTreeView* lvFiles = nullptr;
  QWidget* pnlBottom = nullptr;
  QWidget* sPanel4 = nullptr;
  QCheckBox* cbCheckAll = nullptr;
  QWidget* pbCapacity = nullptr;
  QLabel* StatusBar = nullptr;
  QMenu* ppFileCab = nullptr;
  QAction* acOpenFolder = nullptr;
  QAction* acCreateFolder = nullptr;
  QAction* acUploadFile = nullptr;
  QAction* acUploadEncryptFile = nullptr;
  QAction* acPauseUpload = nullptr;
  QAction* acResumeUpload = nullptr;
  QAction* acCancelUpload = nullptr;
  QAction* acDelete = nullptr;
  QAction* acRename = nullptr;
  QAction* acMoveToFolder = nullptr;
  QAction* acDownloadFile = nullptr;
  QAction* acPauseDownload = nullptr;
  QAction* acResumeDownload = nullptr;
  QAction* acCancelDownload = nullptr;
  QAction* acCheckAll = nullptr;
  QAction* acFolderBack = nullptr;
  QAction* acFolderForward = nullptr;

  QUARV_PUBLISHED_TEXT(ResInputFileNamePrompt, QStringLiteral("请输入新文件的名称："));
  QUARV_PUBLISHED_TEXT(ResInputFolderNamePrompt, QStringLiteral("请输入新文件夹的名称："));
  QUARV_PUBLISHED_TEXT(ResFolderNameCannotBeBlank, QStringLiteral("文件夹名称不能为空。"));
  QUARV_PUBLISHED_TEXT(ResFolderNameExistsFmt, QStringLiteral("文件夹 %s 已存在。"));
  QUARV_PUBLISHED_TEXT(ResCreateFolderErrorFmt, QStringLiteral("创建文件夹 %s 失败。"));
  QUARV_PUBLISHED_TEXT(ResRenameFolder, QStringLiteral("重命名文件夹"));
  QUARV_PUBLISHED_TEXT(ResDeleteFolderErrorFmt, QStringLiteral("删除文件夹 %s 失败。"));
  QUARV_PUBLISHED_TEXT(ResRenameFolderErrorFmt, QStringLiteral("重命名文件夹 %s 失败。"));
  QUARV_PUBLISHED_TEXT(ResMoveFolderErrorFmt, QStringLiteral("移动文件夹 %s 失败。"));
  QUARV_PUBLISHED_TEXT(ResUploadFileErrorFmt, QStringLiteral("文件柜剩余空间可能不足，文件 %s 上传失败。"));
  QUARV_PUBLISHED_TEXT(ResFileNameCannotBeBlank, QStringLiteral("文件名称不能为空。"));
  QUARV_PUBLISHED_TEXT(ResRenameFile, QStringLiteral("重命名文件"));
  QUARV_PUBLISHED_TEXT(ResDeleteFileErrorFmt, QStringLiteral("删除文件 %s 失败。"));
  QUARV_PUBLISHED_TEXT(ResRenameFileErrorFmt, QStringLiteral("重命名文件 %s 失败。"));
  QUARV_PUBLISHED_TEXT(ResMoveFileErrorFmt, QStringLiteral("移动文件 %s 失败。"));
  QUARV_PUBLISHED_TEXT(ResConfirmDeleteFileOrFolder, QStringLiteral("您确定要删除选定的文件或文件夹吗？"));
  QUARV_PUBLISHED_TEXT(ResConfirmCancelUploadFmt, QStringLiteral("您确定要取消上传文件 %s 吗？"));
  QUARV_PUBLISHED_TEXT(ResConfirmCancelDownloadFmt, QStringLiteral("您确定要取消下载文件 %s 吗？"));
  QUARV_PUBLISHED_TEXT(ResDownloadBtnCaption, QStringLiteral("下载"));
  QUARV_PUBLISHED_TEXT(ResRenameBtnCaption, QStringLiteral("重命名"));
  QUARV_PUBLISHED_TEXT(ResDeleteBtnCaption, QStringLiteral("删除"));
  QUARV_PUBLISHED_TEXT(ResPauseBtnCaption, QStringLiteral("暂停"));
  QUARV_PUBLISHED_TEXT(ResResumeBtnCaption, QStringLiteral("继续"));
  QUARV_PUBLISHED_TEXT(ResCancelUploadBtnCaption, QStringLiteral("取消上传"));
  QUARV_PUBLISHED_TEXT(ResCancelDownloadBtnCaption, QStringLiteral("取消下载"));
  QUARV_PUBLISHED_TEXT(ResFileCabSpaceFmt, QStringLiteral("%s：已使用 %d%% (剩余 %s / 共 %s)"));
  QUARV_PUBLISHED_TEXT(ResFileCabIsFull, QStringLiteral("文件柜剩余空间不足，不能上传文件。"));
  QUARV_PUBLISHED_TEXT(ResMoveFolderFailureBySameNameFmt,
                       QStringLiteral("由于目标文件夹里已存在同名子文件夹，无法移动文件夹“%s”。"));
  QUARV_PUBLISHED_TEXT(ResFolderDeletedOrMovedFmt, QStringLiteral("文件夹 %s 不存在或已被移动到其它地方。"));
  QUARV_PUBLISHED_TEXT(ResSendFileChatMsgFmt, QStringLiteral("%s 在企业文件柜里上传了文件 %s"));

 Q_SIGNALS:
  // An operation the frame's input started; the item is null for those on
  // the checked entries.
  void OperationRequested(TFileCabOperation operation, TFileCabItem* item);
  // The folder shown changed.
  void FolderShown(TFileCabFolder* folder);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildActions();
  void acDeleteExecute();
  void acRenameExecute();
  void ListMousePress(QMouseEvent* event);
  void ListMouseRelease(QMouseEvent* event);
  void ListMouseMove(QMouseEvent* event);
  bool ListKeyPress(QKeyEvent* event);
  void PaintCapacity();
  void StepHistory(bool back);
  void OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg);
  void OnBaseInfoReport(TFileCabBaseInfoReportMsg& msg);
  void OnBaseInfoModified(TFileCabBaseInfoModifiedMsg& msg);
  void OnFolderContentReport(TFileCabFolderContentReportMsg& msg);
  void OnCreateFolderResult(TFileCabCreateFolderResultMsg& msg);
  void OnUploadFileResult(TFileCabUploadFileResultMsg& msg);
  void OnDeleteFileResult(TFileCabDeleteFileResultMsg& msg);
  void OnDeleteFolderResult(TFileCabDeleteFolderResultMsg& msg);
  void OnRenameFileResult(TFileCabRenameFileResultMsg& msg);
  void OnRenameFolderResult(TFileCabRenameFolderResultMsg& msg);
  void OnMoveFileResult(TFileCabMoveFileResultMsg& msg);
  void OnMoveFolderResult(TFileCabMoveFolderResultMsg& msg);
  void OnTransBegin(TFileTransBeginMsg& msg);
  void OnTransProgress(TFileTransProgressMsg& msg);
  void OnTransEnd(TFileTransEndMsg& msg);
  void OnTransCanceled(TFileTransCanceledMsg& msg);
  void OnTransFailure(TFileTransFailureMsg& msg);
  // The failure after the bus dispatch; nothing once the frame is gone.
  void HandleTransFailure(const QString& fileId, int errorCode);
  // An information box after the bus dispatch.
  void ShowDeferredInfo(const QString& text);
  void SendUploadNotice(const TFileCabFile& file);
  // Each checked file in the state gets the request and the new state.
  void StepTransfers(TFileCabTransState from, TFileCabTransState to, bool mineOnly,
                     void (TFileTransCmdSender::*request)(const QString&));
  // Any checked file of the folder shown that the test accepts.
  bool AnyCheckedFile(bool mineOnly, const std::function<bool(const TFileCabFile&)>& test) const;
  // The checked entries in list order.
  std::vector<TFileCabItem*> CheckedItems() const;
  // Takes a deleted entry of mine out of the tree until the server answers.
  void KeepDeleted(TFileCabItem* item);
  // The kept entry of a deletion answer, with the folder it came from.
  std::unique_ptr<TFileCabItem> TakeDeleted(bool folder, const QString& fileId, int64_t folderId,
                                            int64_t& fromFolderId);

  // Owns the tree; the destructor detaches the rows from it first.
  std::unique_ptr<TFileCabFolder> m_root;
  TFileCabListModel* m_model = nullptr;
  std::vector<TFolderCrumbBtn*> m_crumbs;
  std::unordered_map<const TFileCabItem*, TFileCabRowHits> m_hits;
  // Deleted entries of mine while their answers are due, with the folder
  // each came from.
  struct TDeletedEntry {
    int64_t FromFolderID = 0;
    std::unique_ptr<TFileCabItem> Item;
  };
  std::vector<TDeletedEntry> m_deleted;
  QString m_hint;
};

}  // namespace quarv
