#pragma once

// TSelectDocShareFileForm ("文档列表"): the presenter picks the document to
// share in the document area, either a local file (converted and uploaded
// by the whiteboard module, optionally kept in the personal space with
// "保存到云") or documents of the personal space, checked in the list. It
// only asks: the tab comes with the whiteboard module's announcement.
//
// A guest has no personal space: Execute opens the file dialog at once.
// The form closes, with its file dialog, when the conference window goes;
// a local share by a member who is no longer the presenter ends it with
// Cancel. The shares run after the form hid, as queued steps dropped with
// the form.
//
// GUI thread only.

#include <QPointer>

#include "quarv/BaseDialogFrm.h"
#include "quarv/PublishedText.h"

class QAction;
class QHeaderView;
class QLabel;
class QMenu;
class QToolButton;

namespace quarv {

class TEditPaintBox;
class TGuiTimer;
class TPersonalSpaceFileListBox;
class TPlaceholderEdit;
class TQuarvOpenDialog;
class TUIConfMainFormDestroyedMsg;
class TWBoardServerDocListReportMsg;

class TSelectDocShareFileForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  static constexpr int kWidth = 644;
  static constexpr int kHeight = 452;
  // How often the check state of the list is looked at.
  static constexpr int kCheckMs = 200;

  explicit TSelectDocShareFileForm(QWidget* owner = nullptr);
  ~TSelectDocShareFileForm() override;

  // Modal for the owner (the conference window); true when a share was asked for.
  static bool Execute(QWidget* owner);
  // The open form and its file dialog close (the conference window goes).
  static void CloseOpenForm();

  void Translate() override;
  QUARV_PUBLISHED_TEXT(ResConfirmDeleteDocFromServer, QStringLiteral("您确定要从服务器上删除选定的文档吗？"));
  QUARV_PUBLISHED_TEXT(ResFileCountFmt, QStringLiteral("共 %d 个文件"));
  QUARV_PUBLISHED_TEXT(ResFileName, QStringLiteral("文件名"));
  QUARV_PUBLISHED_TEXT(ResFileSize, QStringLiteral("文件大小"));
  QUARV_PUBLISHED_TEXT(ResFileUploadTime, QStringLiteral("上传时间"));
  QUARV_PUBLISHED_TEXT(ResSearchEditHint, QStringLiteral("输入关键字搜索"));
  QUARV_PUBLISHED_TEXT(ResSystemPrintingNoShareDocRetry,
                       QStringLiteral("系统正在进行文档打印作业，无法共享新的文档，请稍候再试。"));

  // Asks for a local file and shares it; false when nothing was shared.
  bool ShareLocal();
  // The list's rows as the keyword shows them, and the count text.
  void RefreshList();
  // The file becomes the only checked one, and it is shared.
  void ShareOnly(int row);
  bool SaveToPersonalSpace() const;
  TQuarvOpenDialog* OpenDialog() const { return m_openDialog; }

  QToolButton* btnShareLocal = nullptr;
  QToolButton* btnShareLocalMenu = nullptr;
  QMenu* ppLocal = nullptr;
  QAction* acSaveToPersonalSpace = nullptr;
  TEditPaintBox* pbSearchEdit = nullptr;
  TPlaceholderEdit* edtSearch = nullptr;
  QToolButton* btnClear = nullptr;
  QHeaderView* hcFiles = nullptr;
  TPersonalSpaceFileListBox* lbFiles = nullptr;
  QLabel* pnlFileCount = nullptr;
  QMenu* ppFiles = nullptr;
  QAction* acStartShare = nullptr;
  QAction* acDeleteFromServer = nullptr;
  TGuiTimer* tmCheck = nullptr;
  QToolButton* btnCheckAll = nullptr;

 protected:
  bool CanApply() override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CheckTick();
  void HeaderResized();
  void ShareChecked();
  void acDeleteFromServerExecute();
  void OnDocList(TWBoardServerDocListReportMsg& msg);
  void OnMainFormDestroyed(TUIConfMainFormDestroyedMsg& msg);

  // The running file dialog (its Execute is on the stack).
  TQuarvOpenDialog* m_openDialog = nullptr;
  bool m_asked = false;
};

}  // namespace quarv
