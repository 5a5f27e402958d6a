#pragma once

// The conference file manager: the files of the conference's common store
// (TConfObject::FileList(), kept by the conference state, so they outlive a
// closed window) with check boxes, sortable columns and an operation column
// (links for idle files, a progress bar with pause and cancel buttons for
// transfers); uploads of local files, plain or encrypted, and of file
// cabinet files; downloads to the disk or into a file cabinet; transfer
// control, delete and rename. The list is asked for once, when the window
// is made; the file-transfer and group-file events keep it current.
//
// Closing hides the window; it goes with the conference window, its owner,
// so a running transfer keeps its row and Show brings the same window back.
//
// Where the links and buttons were drawn is this view's own state, one
// entry per painted row, filled while it paints; a click acts only when
// press and release lie on the same element.
//
// Keyboard: arrows move, Space checks the selected rows, Ctrl+A checks all,
// Delete and F2 delete and rename, the menu key opens the list's menu on
// the selected row, Alt+Down opens the download or upload button's menu.
//
// GUI thread only.

#include <QHash>
#include <QIcon>
#include <QPoint>
#include <QRect>
#include <functional>
#include <unordered_map>
#include <vector>

#include "quarv/BaseFile.h"
#include "quarv/BaseFrm.h"
#include "quarv/PublishedText.h"

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QModelIndex;
class QPainter;
class QStyleOptionViewItem;
class QToolButton;

namespace quarv {

class TConfChairChangedMsg;
class TConfFile;
class TConfFileList;
class TFileTransBeginMsg;
class TFileTransCanceledMsg;
class TFileTransCmdSender;
class TFileTransEndMsg;
class TFileTransFailureMsg;
class TFileTransGroupFileAddedMsg;
class TFileTransGroupFileDeletedMsg;
class TFileTransGroupFileRenamedMsg;
class TFileTransGroupFilesReportMsg;
class TFileTransProgressMsg;
class TTntOrderListView;
class TUIConfMainFormDestroyedMsg;
class TUIIMUserBaseInfoChangedMsg;

// What one painted row's links and buttons cover, in the list's viewport;
// an element not drawn is empty.
struct TConfFileRowHits {
  QRect CancelRect;
  QRect DeleteRect;
  QRect DownloadRect;
  QRect PauseRect;
  QRect RenameRect;
};

class TConfFileMgrForm : public TBaseForm {
  Q_OBJECT
  // What the GUI probe reports: one "<name>|<uploader>|<status>|<percent>"
  // per row in list order, the status a TFileTransStatusEnum name.
  Q_CLASSINFO("ProbeProperties", "Files")
  Q_PROPERTY(QStringList Files READ Files)

 public:
  // Room for the English links of the operation column beside a whole time.
  static constexpr int kClientWidth = 770;
  static constexpr int kClientHeight = 420;
  // Uploads of the window that wait or run at one time.
  static constexpr int kMaxUploads = 10;
  static constexpr int kMaxNameLength = 100;
  static constexpr int kCellMargin = 8;
  static constexpr int kLinkGap = 16;
  static constexpr int kProgressHeight = 16;
  static constexpr int kMinProgressWidth = 64;
  // The lock of pilMenus18X18 over an encrypted file's icon.
  static constexpr int kLockPicture = 75;
  // The link colour of the operation column, RGB(1, 146, 215).
  static constexpr unsigned kLinkColor = 0x0192D7;
  enum TColumn { kName, kUser, kTime, kSize, kOperation, kColumnCount };

  explicit TConfFileMgrForm(QWidget* owner);
  ~TConfFileMgrForm() override;

  void Translate() override;

  // The open window brought up, or one made with the owner (the conference
  // window) and the callback, which is called (with the window) after every
  // transfer begin of a listed file. Shown and activated in both cases.
  static TConfFileMgrForm* Show(QWidget* owner, const std::function<void(QWidget*)>& onTransferBegin);
  static TConfFileMgrForm* Find();
  // A listed file is uploading, downloading or paused.
  bool IsTransferring() const;

  // The conference's files, the conference state's own.
  TConfFileList& FileList() const;
  QStringList Files() const;

  // The rows again: their count, the sort arrow; the added files selected
  // and the last one scrolled into view.
  void RefreshList(const std::vector<TConfFile*>* added = nullptr);
  // Sorts by the current column and direction, keeping the selected and
  // the focused files.
  void SortList();
  void RepaintList();
  void UpdateCheckAll();
  void CheckOnlyFile(TConfFile* file);
  void CheckAll();
  void cbCheckAllClick();
  void lvFilesColumnClick(int column);
  // Updates the states, shows what the rules allow, then the menu.
  void ShowMenuAt(const QPoint& globalPos);

  TConfFile* RowFile(int row) const;
  int RowOf(const TConfFile* file) const;
  // The row's hot rectangles as last painted; null when not painted.
  const TConfFileRowHits* RowHits(const TConfFile* file) const;
  // "40%", or "40%(<pause text>)" while paused.
  QString ProgressText(const TConfFile& file) const;
  // I uploaded the file or chair the conference.
  bool CanManage(const TConfFile& file) const;
  // What the row's data shows; the list asks as it paints.
  QVariant RowData(int row, int column, int role) const;

  // ---- commands on the checked files ----
  // 1 plain, 2 encrypted.
  void DoUpload(int encryptType);
  void DoUploadFromFileCab(bool company);
  void DoDownload();
  void DoDownloadToFileCab(bool company);
  void DoPauseUpload();
  void DoResumeUpload();
  void DoCancelUpload();
  void DoPauseDownload();
  void DoResumeDownload();
  void DoCancelDownload();
  void DoDelete();
  void DoRename();

  bool CanPauseUpload() const;
  bool CanResumeUpload() const;
  bool CanCancelUpload() const;
  bool CanDownload() const;
  bool CanPauseDownload() const;
  bool CanResumeDownload() const;
  bool CanCancelDownload() const;
  bool CanDelete() const;
  bool CanRename() const;
  // The commands' states by the rules above.
  void UpdateActions();

  int SortColumn = kName;
  bool SortDescending = false;
  QPoint MouseDownPoint;

  QWidget* sPanel2 = nullptr;
  QToolButton* btnDownload = nullptr;
  QToolButton* btnUpload = nullptr;
  QToolButton* btnRename = nullptr;
  QToolButton* btnDelete = nullptr;
  TTntOrderListView* lvFiles = nullptr;
  QWidget* pnlBottom = nullptr;
  QLabel* StatusBar = nullptr;
  QCheckBox* cbCheckAll = nullptr;
  QMenu* ppConfFiles = nullptr;
  QMenu* ppUpload = nullptr;
  QMenu* ppDownload = nullptr;
  QAction* acUploadFile = nullptr;
  QAction* acUploadEncryptFile = nullptr;
  QAction* acUploadFromMyFileCab = nullptr;
  QAction* acUploadFromCompanyFileCab = nullptr;
  QAction* acDownloadFile = nullptr;
  QAction* acDownloadToMyFileCab = nullptr;
  QAction* acDownloadToCompanyFileCab = nullptr;
  QAction* acPauseUpload = nullptr;
  QAction* acResumeUpload = nullptr;
  QAction* acCancelUpload = nullptr;
  QAction* acPauseDownload = nullptr;
  QAction* acResumeDownload = nullptr;
  QAction* acCancelDownload = nullptr;
  QAction* acDelete = nullptr;
  QAction* acRename = nullptr;
  QAction* acCheckAll = nullptr;

  QUARV_PUBLISHED_TEXT(ResFileNameCannotBeBlank, QStringLiteral("文件名称不能为空。"));
  QUARV_PUBLISHED_TEXT(ResRenameFile, QStringLiteral("重命名文件"));
  QUARV_PUBLISHED_TEXT(ResInputFileNamePrompt, QStringLiteral("请输入新文件的名称："));
  QUARV_PUBLISHED_TEXT(ResDeleteFileErrorFmt, QStringLiteral("删除文件 %s 失败。"));
  QUARV_PUBLISHED_TEXT(ResRenameFileErrorFmt, QStringLiteral("重命名文件 %s 失败。"));
  QUARV_PUBLISHED_TEXT(ResConfirmDeleteFile, QStringLiteral("您确定要删除选定的文件吗？"));
  QUARV_PUBLISHED_TEXT(ResConfirmCancelUpload, QStringLiteral("您确定要取消上传选定的文件吗？"));
  QUARV_PUBLISHED_TEXT(ResConfirmCancelDownload, QStringLiteral("您确定要取消下载选下的文件吗？"));
  QUARV_PUBLISHED_TEXT(ResDownloadBtnCaption, QStringLiteral("下载"));
  QUARV_PUBLISHED_TEXT(ResRenameBtnCaption, QStringLiteral("重命名"));
  QUARV_PUBLISHED_TEXT(ResDeleteBtnCaption, QStringLiteral("删除"));
  QUARV_PUBLISHED_TEXT(ResPauseBtnCaption, QStringLiteral("暂停"));
  QUARV_PUBLISHED_TEXT(ResResumeBtnCaption, QStringLiteral("继续"));
  QUARV_PUBLISHED_TEXT(ResCancelUploadBtnCaption, QStringLiteral("取消上传"));
  QUARV_PUBLISHED_TEXT(ResCancelDownloadBtnCaption, QStringLiteral("取消下载"));
  QUARV_PUBLISHED_TEXT(ResMyFileCab, QStringLiteral("个人文件柜"));
  QUARV_PUBLISHED_TEXT(ResCompanyFileCab, QStringLiteral("企业文件柜"));
  QUARV_PUBLISHED_TEXT(ResFileCabSpaceNotEnough, QStringLiteral("文件柜空间不足，无法转存。"));

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildActions();
  void ListMousePress(QMouseEvent* event);
  void ListMouseRelease(QMouseEvent* event);
  void ListMouseMove(QMouseEvent* event);
  bool ListKeyPress(QKeyEvent* event);
  // Paints over the row's own painting: the lock on the icon, the operation cell.
  void CustomDrawItem(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index);
  void PaintOperationCell(QPainter& painter, const QRect& rowRect, TConfFile& file, bool selected);
  // Updates the states, then opens the menu at the point (a button's or a
  // link's lower left).
  void DropDown(QMenu* menu, const QPoint& at);
  // The checked files in list order.
  std::vector<TConfFile*> CheckedFiles() const;
  bool AnyChecked(bool needsOnline, const std::function<bool(const TConfFile&)>& test) const;
  // Each checked file in the state gets the request and the new state.
  void StepTransfers(TFileTransStatusEnum from, TFileTransStatusEnum to,
                     void (TFileTransCmdSender::*request)(const QString&));
  bool IsMyConf(int groupType, int64_t groupId) const;
  int64_t ConfID() const;

  void OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg);
  void OnGroupFilesReport(TFileTransGroupFilesReportMsg& msg);
  void OnGroupFileAdded(TFileTransGroupFileAddedMsg& msg);
  void OnGroupFileRenamed(TFileTransGroupFileRenamedMsg& msg);
  void OnGroupFileDeleted(TFileTransGroupFileDeletedMsg& msg);
  void OnTransBegin(TFileTransBeginMsg& msg);
  void OnTransProgress(TFileTransProgressMsg& msg);
  void OnTransEnd(TFileTransEndMsg& msg);
  void OnTransCanceled(TFileTransCanceledMsg& msg);
  void OnTransFailure(TFileTransFailureMsg& msg);
  void OnConfChairChanged(TConfChairChangedMsg& msg);
  void OnConfMainFormDestroyed(TUIConfMainFormDestroyedMsg& msg);
  // The failure after the bus dispatch, from the copy of its message.
  void HandleTransFailure(const QString& fileId, int errorCode);

  std::function<void(QWidget*)> m_onTransferBegin;
  std::unordered_map<const TConfFile*, TConfFileRowHits> m_hits;
  QString m_hint;
  // The file icons by their index in the system list, made once.
  mutable QHash<int, QIcon> m_icons;
};

}  // namespace quarv
