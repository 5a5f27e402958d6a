/*
 * Presents a file cabinet as a browsable list: a crumb bar with back and forward, a table of the
 * current folder's items with hand-drawn links and progress bars, and a capacity strip. Navigation
 * runs through ShowFolder, which points the model at a folder, asks for its contents when they are
 * not loaded, then sorts, rebuilds the crumbs and refreshes the rows; history is written by the
 * callers. The model mirrors CurrentFolder's child list, so a change to that list has to be
 * followed by RefreshList before row numbers mean anything. Painting the operation column records
 * link and button rectangles per item in m_hits, and the mouse handlers test against what was last
 * painted. Results from the cabinet arrive as bus messages, change the folder tree first and then
 * redraw the parts that show it.
 */
#include "quarv/FileCabFileListFram.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>
#include <cmath>

#include "FileCabListText.h"
#include "quarv/CmdSenders.h"
#include "quarv/FileBoxMsgs.h"
#include "quarv/FileCabFile.h"
#include "quarv/FileCabFolder.h"
#include "quarv/FileCabListModel.h"
#include "quarv/FileCabObject.h"
#include "quarv/FolderCrumbBtn.h"
#include "quarv/GuiServices.h"
#include "quarv/IconsForm.h"
#include "quarv/PalvoPictures.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvFilefn.h"
#include "quarv/QuarvSystem.h"
#include "quarv/SkinObject.h"
#include "quarv/UIQMsgs.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace filecablist {

// Column widths of the list; every column keeps at least the minimum.
constexpr int kNameWidth = 220;
constexpr int kUserWidth = 100;
constexpr int kTimeWidth = 140;
// The item's padding around a time text.
constexpr int kTimePadding = 24;
constexpr int kSizeWidth = 80;
// Also given to the header as its minimum section size, so dragging a column cannot go below it.
constexpr int kMinColumnWidth = 80;
constexpr int kNavButtonWidth = 32;
constexpr int kNavButtonHeight = 24;
constexpr int kFolderPictureSize = 21;
constexpr int kStatusBarWidth = 16;
constexpr int kLockSize = 18;
// Room left of the progress bar's pause picture and right of the direction icon.
constexpr int kBarGapLeft = 8;
// This is the gap before the pause picture; kBarGapLeft is the one after the direction icon.
constexpr int kBarGapRight = 10;

// Edges included.
bool InRect(const QRect& r, const QPoint& p) {
  // The far edges count as inside, unlike QRect::contains: x = 10 with width 5 accepts 10 to 15.
  // An empty rectangle matches no point, which is how links that were not drawn stay unclickable.
  return !r.isEmpty() && p.x() >= r.x() && p.x() <= r.x() + r.width() && p.y() >= r.y() &&
         p.y() <= r.y() + r.height();
}

// Paints the list's own cells, then lets the frame draw what lies over them.
class TFileCabListDelegate : public QStyledItemDelegate {
 public:
  // The frame is passed as QObject parent because a view does not take ownership of its delegate.
  TFileCabListDelegate(TFileCabFileListFrame* frame, TFileCabListModel* model)
      : QStyledItemDelegate(frame), m_frame(frame), m_model(model) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The base class goes first, so the lock and the links land on top of the background and
    // selection instead of under them.
    QStyledItemDelegate::paint(painter, option, index);
    TFileCabItem* item = m_model->Item(index.row());
    if (item == nullptr) return;
    if (index.column() == TFileCabListModel::kName) {
      QStyleOptionViewItem cell = option;
      // The option handed to paint lacks the item's icon and text; PaintIconCell needs them filled
      // in, because the style computes the icon's place from them.
      initStyleOption(&cell, index);
      m_frame->PaintIconCell(*painter, cell, *item);
    }
    // The raw option is enough here: the operation cell reads just its rectangle and state.
    if (index.column() == TFileCabListModel::kOperation) m_frame->PaintOperationCell(*painter, option, *item);
  }

 private:
  TFileCabFileListFrame* m_frame;
  TFileCabListModel* m_model;
};

const TQuarvBitmap& Bitmap(TState4Picture& picture) { return picture.GetBitmap(); }

}  // namespace filecablist

using namespace filecablist;

// Builds the widgets top to bottom, then subscribes, then shows the root folder. That order
// matters, since showing a folder touches the model, the crumbs, the check box and the actions.
TFileCabFileListFrame::TFileCabFileListFrame(QWidget* owner, bool selectMode, const QString& rootName,
                                             TFileCabObject* fileCab)
    : TBaseFrame(owner),
      RootFolder(new TFileCabFolder(nullptr)),
      FileCab(fileCab),
      History(RootFolder),
      SelectMode(selectMode),
      m_root(RootFolder) {
  // The cabinet must still be alive in the destructor too, which reads its id to end the
  // subscription.
  Q_ASSERT(fileCab != nullptr);
  // The root has no parent and gets the fixed root id. History steps, content reports and create
  // results find folders by id from here, so the id has to be set before any of them runs.
  RootFolder->FolderID = kFileCabRootFolderID;
  RootFolder->Name = rootName;

  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // ---- the top bar: back, forward and the crumbs ----
  sPanel2 = new QWidget(pnlFrameClient);
  sPanel2->setObjectName(QStringLiteral("sPanel2"));
  auto* top = new QHBoxLayout(sPanel2);
  top->setContentsMargins(2, 2, 2, 2);
  top->setSpacing(2);
  sPanel3 = new QWidget(sPanel2);
  sPanel3->setObjectName(QStringLiteral("sPanel3"));
  auto* nav = new QHBoxLayout(sPanel3);
  nav->setContentsMargins(0, 0, 0, 0);
  nav->setSpacing(0);
  btnBack = new QToolButton(sPanel3);
  btnBack->setObjectName(QStringLiteral("btnBack"));
  btnForward = new QToolButton(sPanel3);
  btnForward->setObjectName(QStringLiteral("btnForward"));
  for (QToolButton* button : {btnBack, btnForward}) {
    button->setAutoRaise(true);
    button->setFixedSize(kNavButtonWidth, kNavButtonHeight);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    nav->addWidget(button);
  }
  btnBack->setIcon(IconsForm().pilMenus18X18.GetIcon(kBackPicture));
  btnForward->setIcon(IconsForm().pilMenus18X18.GetIcon(kForwardPicture));
  top->addWidget(sPanel3);
  pnlPosition = new QFrame(sPanel2);
  pnlPosition->setObjectName(QStringLiteral("pnlPosition"));
  pnlPosition->setFrameShape(QFrame::StyledPanel);
  pnlPosition->setLineWidth(1);
  pnlPosition->setFixedHeight(kNavButtonHeight + 2 * kPositionBorder);
  // The crumbs are placed by hand, without a layout, so the filter must see each resize and call
  // LayoutCrumbs.
  pnlPosition->installEventFilter(this);
  imgFolder = new QLabel(pnlPosition);
  imgFolder->setObjectName(QStringLiteral("imgFolder"));
  // The fixed height set above applies at once and can be read before any layout has run. The
  // panel is 24 + 2 * kPositionBorder high, so (height - 21) / 2 puts the picture one pixel below
  // the border.
  imgFolder->setGeometry(kPositionBorder, (pnlPosition->height() - kFolderPictureSize) / 2,
                         kFolderPictureSize, kFolderPictureSize);
  imgFolder->setPixmap(
      QPixmap::fromImage(IconsForm().pil30x30.GetImage(kFolderPicture))
          .scaled(kFolderPictureSize, kFolderPictureSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  top->addWidget(pnlPosition, 1);
  layout->addWidget(sPanel2);

  // ---- the list ----
  lvFiles = new QTreeView(pnlFrameClient);
  lvFiles->setObjectName(QStringLiteral("lvFiles"));
  m_model = new TFileCabListModel(this, SelectMode);
  lvFiles->setModel(m_model);
  lvFiles->setItemDelegate(new TFileCabListDelegate(this, m_model));
  lvFiles->setRootIsDecorated(false);
  lvFiles->setItemsExpandable(false);
  // Spares the view from measuring each row, on the condition that all rows share one height.
  lvFiles->setUniformRowHeights(true);
  lvFiles->setAllColumnsShowFocus(true);
  // Selected rows and checked items are separate states: Space toggles the checks of the selected
  // rows, while a plain click on a row moves both.
  lvFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lvFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Names are not edited in place; F2 and the rename links go to DoRename.
  lvFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvFiles->setFrameShape(QFrame::NoFrame);
  lvFiles->setIconSize(QSize(IconsForm().sil32.Width(), IconsForm().sil32.Height()));
  // With this policy a right click arrives as an ordinary mouse press, and ListMousePress decides
  // whether a menu opens. The Menu key is handled in ListKeyPress for the same reason.
  lvFiles->setContextMenuPolicy(Qt::PreventContextMenu);
  // Without tracking, moves would arrive just while a button is held, and the links would show no
  // hints or hand cursor.
  lvFiles->viewport()->setMouseTracking(true);
  // Two filters are needed: mouse events go to the viewport, key presses to the tree view itself.
  lvFiles->viewport()->installEventFilter(this);
  lvFiles->installEventFilter(this);
  QHeaderView* header = lvFiles->header();
  header->setMinimumSectionSize(kMinColumnWidth);
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(true);
  // The last column gets no width below; it takes whatever the others leave.
  header->setStretchLastSection(true);
  lvFiles->setColumnWidth(TFileCabListModel::kName, kNameWidth);
  lvFiles->setColumnWidth(TFileCabListModel::kUser, kUserWidth);
  // Wide enough for a whole time in the list's font.
  lvFiles->setColumnWidth(
      TFileCabListModel::kTime,
      std::max(kTimeWidth, lvFiles->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) +
                               kTimePadding));
  lvFiles->setColumnWidth(TFileCabListModel::kSize, kSizeWidth);
  connect(header, &QHeaderView::sectionClicked, this, &TFileCabFileListFrame::lvFilesColumnClick);
  // Painting fills the hot rectangles again; a scroll moves every row.
  connect(lvFiles->verticalScrollBar(), &QAbstractSlider::valueChanged, this, [this] { m_hits.clear(); });
  layout->addWidget(lvFiles, 1);

  // ---- the bottom bar: check all and the capacity ----
  pnlBottom = new QWidget(pnlFrameClient);
  pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
  auto* bottom = new QHBoxLayout(pnlBottom);
  bottom->setContentsMargins(4, 2, 2, 2);
  sPanel4 = new QWidget(pnlBottom);
  sPanel4->setObjectName(QStringLiteral("sPanel4"));
  auto* checkRow = new QHBoxLayout(sPanel4);
  checkRow->setContentsMargins(0, 0, 0, 0);
  cbCheckAll = new QCheckBox(sPanel4);
  cbCheckAll->setObjectName(QStringLiteral("cbCheckAll"));
  // Uses clicked and not toggled, so setChecked from code does not come back here and overwrite
  // the items' checks.
  connect(cbCheckAll, &QCheckBox::clicked, this, &TFileCabFileListFrame::cbCheckAllClick);
  checkRow->addWidget(cbCheckAll);
  bottom->addWidget(sPanel4);
  pbCapacity = new QWidget(pnlBottom);
  pbCapacity->setObjectName(QStringLiteral("pbCapacity"));
  pbCapacity->setMinimumHeight(kProgressHeight + 2);
  // A bare QWidget that paints nothing useful itself; eventFilter catches its paint event and
  // calls PaintCapacity.
  pbCapacity->installEventFilter(this);
  bottom->addWidget(pbCapacity, 1);
  StatusBar = new QLabel(pnlBottom);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  StatusBar->setFixedWidth(kStatusBarWidth);
  bottom->addWidget(StatusBar);
  layout->addWidget(pnlBottom);

  // Connects btnBack and btnForward, so both must exist by now, and it has to come before
  // ShowFolder, which ends by updating the actions.
  BuildActions();

  WindowCtx().Bus().AddListener<TUIIMUserBaseInfoChangedMsg>(this,
                                                             &TFileCabFileListFrame::OnUserBaseInfoChanged);
  WindowCtx().Bus().AddListener<TFileCabBaseInfoReportMsg>(this, &TFileCabFileListFrame::OnBaseInfoReport);
  WindowCtx().Bus().AddListener<TFileCabBaseInfoModifiedMsg>(this,
                                                             &TFileCabFileListFrame::OnBaseInfoModified);
  WindowCtx().Bus().AddListener<TFileCabFolderContentReportMsg>(
      this, &TFileCabFileListFrame::OnFolderContentReport);
  WindowCtx().Bus().AddListener<TFileCabCreateFolderResultMsg>(this,
                                                               &TFileCabFileListFrame::OnCreateFolderResult);
  // A selecting frame follows folder contents and new folders but does not listen to uploads,
  // deletions, renames, moves or transfer progress.
  if (!SelectMode) {
    TQMsgMonitor& bus = WindowCtx().Bus();
    bus.AddListener<TFileCabUploadFileResultMsg>(this, &TFileCabFileListFrame::OnUploadFileResult);
    bus.AddListener<TFileCabDeleteFileResultMsg>(this, &TFileCabFileListFrame::OnDeleteFileResult);
    bus.AddListener<TFileCabDeleteFolderResultMsg>(this, &TFileCabFileListFrame::OnDeleteFolderResult);
    bus.AddListener<TFileCabRenameFileResultMsg>(this, &TFileCabFileListFrame::OnRenameFileResult);
    bus.AddListener<TFileCabRenameFolderResultMsg>(this, &TFileCabFileListFrame::OnRenameFolderResult);
    bus.AddListener<TFileCabMoveFileResultMsg>(this, &TFileCabFileListFrame::OnMoveFileResult);
    bus.AddListener<TFileCabMoveFolderResultMsg>(this, &TFileCabFileListFrame::OnMoveFolderResult);
    bus.AddListener<TFileTransBeginMsg>(this, &TFileCabFileListFrame::OnTransBegin);
    bus.AddListener<TFileTransProgressMsg>(this, &TFileCabFileListFrame::OnTransProgress);
    bus.AddListener<TFileTransEndMsg>(this, &TFileCabFileListFrame::OnTransEnd);
    bus.AddListener<TFileTransCanceledMsg>(this, &TFileCabFileListFrame::OnTransCanceled);
    bus.AddListener<TFileTransFailureMsg>(this, &TFileCabFileListFrame::OnTransFailure);
  }
  // Sent once the listeners are in place, so no report can arrive unheard. The destructor sends
  // the matching SubscribeEnd.
  WindowCtx().CmdSenders().FileCab().SubscribeBegin(FileCab->FileCabID);
  // The links, progress bars and capacity strip are drawn by hand, so a new skin shows after an
  // explicit repaint.
  connect(&SkinObject(), &TSkinObject::SkinChanged, this, [this] {
    RepaintList();
    RepaintCapacity();
  });

  ShowFolder(RootFolder);
  // ShowFolder leaves History alone, so the root's entry is added here; it is the place the first
  // Back returns to.
  History.Add(rootName, kFileCabRootFolderID);

  if (SelectMode) {
    StatusBar->hide();
    pbCapacity->hide();
  }
  // ShowFolder has updated the actions once already, but before the root was in History.
  UpdateActions();
}

TFileCabFileListFrame::~TFileCabFileListFrame() {
  // Comes first, so no message can reach the frame while it is being taken apart.
  WindowCtx().Bus().RemoveListener(this);
  WindowCtx().CmdSenders().FileCab().SubscribeEnd(FileCab->FileCabID);
  // Leaves the model without a folder, so the view has no rows pointing at items while the rest is
  // torn down.
  m_model->SetFolder(nullptr);
  m_model->Reload();
  // The list goes while the frame is whole: its scroll bar and header still
  // signal the frame as they are taken down.
  QTreeView* list = lvFiles;
  // Cleared before the delete because eventFilter tests lvFiles for null; events sent while the
  // view dies would otherwise ask a half-destroyed view for its viewport.
  lvFiles = nullptr;
  delete list;
}

void TFileCabFileListFrame::BuildActions() {
  // Creates an action owned by the frame. An empty key means no shortcut at all, and the name
  // doubles as the object name.
  auto make = [this](const char* name, const QKeySequence& key, auto slot) {
    auto* action = new QAction(this);
    action->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) {
      action->setShortcut(key);
      // Limits the shortcut to the time when focus is in the frame or one of its children, so two
      // open frames do not compete for the same keys. It depends on addAction below, which ties
      // the action to this widget.
      action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    connect(action, &QAction::triggered, this, slot);
    addAction(action);
    return action;
  };
  const bool ops = !SelectMode;
  // In select mode these shortcuts become empty, yet the actions are still created, so code may
  // use their pointers without asking for the mode.
  auto key = [ops](const QKeySequence& sequence) { return ops ? sequence : QKeySequence(); };
  acOpenFolder = make("acOpenFolder", QKeySequence(), [this] { OpenSelectedFolder(); });
  acCreateFolder =
      make("acCreateFolder", key(QKeySequence(Qt::CTRL | Qt::Key_N)), [this] { DoCreateFolder(); });
  // The argument tells the two uploads apart: 1 for the plain one, 2 for the encrypted one.
  acUploadFile = make("acUploadFile", key(QKeySequence(Qt::CTRL | Qt::Key_U)), [this] { DoUpload(1); });
  acUploadEncryptFile = make("acUploadEncryptFile", key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U)),
                             [this] { DoUpload(2); });
  acPauseUpload = make("acPauseUpload", QKeySequence(), [this] { DoPauseUpload(); });
  acResumeUpload = make("acResumeUpload", QKeySequence(), [this] { DoResumeUpload(); });
  acCancelUpload = make("acCancelUpload", QKeySequence(), [this] { DoCancelUpload(); });
  acDelete = make("acDelete", QKeySequence(QKeySequence::Delete), [this] { acDeleteExecute(); });
  acRename = make("acRename", QKeySequence(Qt::Key_F2), [this] { acRenameExecute(); });
  acMoveToFolder = make("acMoveToFolder", key(QKeySequence(Qt::CTRL | Qt::Key_M)), [this] { DoMove(); });
  // The action passes no file, whereas the link in a row passes the file it belongs to.
  acDownloadFile =
      make("acDownloadFile", key(QKeySequence(Qt::CTRL | Qt::Key_D)), [this] { DoDownload(nullptr); });
  acPauseDownload = make("acPauseDownload", QKeySequence(), [this] { DoPauseDownload(); });
  acResumeDownload = make("acResumeDownload", QKeySequence(), [this] { DoResumeDownload(); });
  acCancelDownload = make("acCancelDownload", QKeySequence(), [this] { DoCancelDownload(); });
  // Has no shortcut here, because Ctrl+A is caught in ListKeyPress.
  acCheckAll = make("acCheckAll", QKeySequence(), [this] { CheckAll(); });
  acFolderBack = make("acFolderBack", QKeySequence(Qt::Key_Backspace), [this] { acFolderBackExecute(); });
  acFolderForward = make("acFolderForward", QKeySequence(), [this] { acFolderForwardExecute(); });
  // The buttons trigger the actions instead of calling the methods, so a disabled action also
  // stops its button.
  connect(btnBack, &QToolButton::clicked, acFolderBack, &QAction::trigger);
  connect(btnForward, &QToolButton::clicked, acFolderForward, &QAction::trigger);
  ppFileCab = new QMenu(this);
  ppFileCab->setObjectName(QStringLiteral("ppFileCab"));
  // Every action but back and forward, in this order.
  for (QAction* action : {acOpenFolder, acCreateFolder, acUploadFile, acUploadEncryptFile, acPauseUpload,
                          acResumeUpload, acCancelUpload, acDelete, acRename, acMoveToFolder, acDownloadFile,
                          acPauseDownload, acResumeDownload, acCancelDownload, acCheckAll})
    ppFileCab->addAction(action);
}

void TFileCabFileListFrame::Translate() {
  btnBack->setToolTip(QStringLiteral("后退"));
  btnBack->setAccessibleName(QStringLiteral("后退"));
  btnForward->setToolTip(QStringLiteral("前进"));
  btnForward->setAccessibleName(QStringLiteral("前进"));
  pnlPosition->setAccessibleName(QStringLiteral("位置"));
  lvFiles->setAccessibleName(QStringLiteral("文件列表"));
  cbCheckAll->setText(QStringLiteral("全选"));
  pbCapacity->setAccessibleName(QStringLiteral("文件柜容量"));
  acOpenFolder->setText(QStringLiteral("打开"));
  acCreateFolder->setText(QStringLiteral("新建文件夹..."));
  acUploadFile->setText(QStringLiteral("上传文件..."));
  acUploadEncryptFile->setText(QStringLiteral("上传加密文件..."));
  acPauseUpload->setText(QStringLiteral("暂停上传"));
  acResumeUpload->setText(QStringLiteral("继续上传"));
  acCancelUpload->setText(QStringLiteral("取消上传"));
  acDelete->setText(QStringLiteral("删除"));
  acRename->setText(QStringLiteral("重命名..."));
  acMoveToFolder->setText(QStringLiteral("移动到..."));
  acDownloadFile->setText(QStringLiteral("下载文件..."));
  acPauseDownload->setText(QStringLiteral("暂停下载"));
  acResumeDownload->setText(QStringLiteral("继续下载"));
  acCancelDownload->setText(QStringLiteral("取消下载"));
  acCheckAll->setText(QStringLiteral("全选"));
  acFolderBack->setText(QStringLiteral("回退"));
  acFolderForward->setText(QStringLiteral("前进"));
  // The order must match the model's column numbers, and there must be at least columnCount()
  // entries, since at(i) does not tolerate an index past the end.
  const QStringList headers = {QStringLiteral("名称"), QStringLiteral("用户"), QStringLiteral("修改时间"),
                               QStringLiteral("大小"), QStringLiteral("操作")};
  for (int i = 0; i < m_model->columnCount(); ++i)
    m_model->setHeaderData(i, Qt::Horizontal, headers.at(i), Qt::DisplayRole);
  ResInputFileNamePrompt.SetText(QStringLiteral("请输入新文件的名称："));
  ResInputFolderNamePrompt.SetText(QStringLiteral("请输入新文件夹的名称："));
  ResFolderNameCannotBeBlank.SetText(QStringLiteral("文件夹名称不能为空。"));
  ResFolderNameExistsFmt.SetText(QStringLiteral("文件夹 %s 已存在。"));
  ResCreateFolderErrorFmt.SetText(QStringLiteral("创建文件夹 %s 失败。"));
  ResRenameFolder.SetText(QStringLiteral("重命名文件夹"));
  ResDeleteFolderErrorFmt.SetText(QStringLiteral("删除文件夹 %s 失败。"));
  ResRenameFolderErrorFmt.SetText(QStringLiteral("重命名文件夹 %s 失败。"));
  ResMoveFolderErrorFmt.SetText(QStringLiteral("移动文件夹 %s 失败。"));
  ResUploadFileErrorFmt.SetText(QStringLiteral("文件柜剩余空间可能不足，文件 %s 上传失败。"));
  ResFileNameCannotBeBlank.SetText(QStringLiteral("文件名称不能为空。"));
  ResRenameFile.SetText(QStringLiteral("重命名文件"));
  ResDeleteFileErrorFmt.SetText(QStringLiteral("删除文件 %s 失败。"));
  ResRenameFileErrorFmt.SetText(QStringLiteral("重命名文件 %s 失败。"));
  ResMoveFileErrorFmt.SetText(QStringLiteral("移动文件 %s 失败。"));
  ResConfirmDeleteFileOrFolder.SetText(QStringLiteral("您确定要删除选定的文件或文件夹吗？"));
  ResConfirmCancelUploadFmt.SetText(QStringLiteral("您确定要取消上传文件 %s 吗？"));
  ResConfirmCancelDownloadFmt.SetText(QStringLiteral("您确定要取消下载文件 %s 吗？"));
  ResDownloadBtnCaption.SetText(QStringLiteral("下载"));
  ResRenameBtnCaption.SetText(QStringLiteral("重命名"));
  ResDeleteBtnCaption.SetText(QStringLiteral("删除"));
  ResPauseBtnCaption.SetText(QStringLiteral("暂停"));
  ResResumeBtnCaption.SetText(QStringLiteral("继续"));
  ResCancelUploadBtnCaption.SetText(QStringLiteral("取消上传"));
  ResCancelDownloadBtnCaption.SetText(QStringLiteral("取消下载"));
  // CapacityText fills the places in this order: name, used percent, free space, total. A
  // translation has to keep the order and types, and %% prints a single percent sign.
  ResFileCabSpaceFmt.SetText(QStringLiteral("%s：已使用 %d%% (剩余 %s / 共 %s)"));
  ResFileCabIsFull.SetText(QStringLiteral("文件柜剩余空间不足，不能上传文件。"));
  ResMoveFolderFailureBySameNameFmt.SetText(
      QStringLiteral("由于目标文件夹里已存在同名子文件夹，无法移动文件夹“%s”。"));
  ResFolderDeletedOrMovedFmt.SetText(QStringLiteral("文件夹 %s 不存在或已被移动到其它地方。"));
  ResSendFileChatMsgFmt.SetText(QStringLiteral("%s 在企业文件柜里上传了文件 %s"));
  TBaseFrame::Translate();
  // Captions in the cells and on the capacity strip are painted text, so changing the strings
  // shows nothing until both are redrawn. The repaint also measures the link rectangles again for
  // the new caption widths.
  RepaintList();
  RepaintCapacity();
}

// ---- showing folders ----

void TFileCabFileListFrame::ShowFolder(TFileCabFolder* folder) {
  // Showing the current folder again is a no-op, so its contents are not requested twice.
  if (folder == nullptr || folder == CurrentFolder) return;
  CurrentFolder = folder;
  m_model->SetFolder(folder);
  // The answer comes later through OnFolderContentReport. Until then the folder is shown with
  // whatever children it has.
  if (!folder->Loaded) WindowCtx().CmdSenders().FileCab().EnumFiles(GetFileCabID(), folder->FolderID);
  // SortKey and SortDescending belong to the frame, so the chosen order carries over from one
  // folder to the next.
  SortList();
  RebuildCrumbs();
  RefreshList();
  UpdateCheckAll();
  UpdateActions();
  // Emitted last, so receivers find the list, crumbs, checks and actions already matching the new
  // folder.
  Q_EMIT FolderShown(folder);
}

// Reloads the rows from the current folder. Given items to select, it replaces the selection with
// them and scrolls to the last one; without any it makes no selection of its own.
void TFileCabFileListFrame::RefreshList(const std::vector<TFileCabItem*>* select) {
  Q_ASSERT(CurrentFolder != nullptr);
  // The recorded rectangles belong to the old row positions, and their keys are item addresses
  // that may no longer be in the list.
  m_hits.clear();
  m_model->Reload();
  // The sort key's values double as column numbers, here and in lvFilesColumnClick; a new key has
  // to keep that match.
  lvFiles->header()->setSortIndicator(static_cast<int>(SortKey),
                                      SortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
  if (select != nullptr && !select->empty()) {
    QItemSelection selection;
    for (TFileCabItem* item : *select) {
      const int row = m_model->RowOf(item);
      // Spans the whole row, because selectedRows counts a row just when all its columns are
      // selected. A negative row means the item is not in the list, and it is skipped.
      if (row >= 0) selection.select(m_model->index(row, 0), m_model->index(row, m_model->columnCount() - 1));
    }
    lvFiles->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    const int last = m_model->RowOf(select->back());
    if (last >= 0) lvFiles->scrollTo(m_model->index(last, 0));
  }
  lvFiles->viewport()->update();
}

// Sorts the child list in place and carries selection and focus over by item pointer, since row
// numbers change meaning in the sort.
void TFileCabFileListFrame::SortList() {
  if (CurrentFolder == nullptr) return;
  // If children were added or removed since the last reload, say 6 children against 5 rows, the
  // rows must be refreshed before they are turned into items below.
  if (m_model->rowCount() != CurrentFolder->ChildList.GetCount()) RefreshList();
  std::vector<TFileCabItem*> selected;
  for (const QModelIndex& index : lvFiles->selectionModel()->selectedRows())
    if (TFileCabItem* item = m_model->Item(index.row())) selected.push_back(item);
  // Without a current index row() is -1, so Item has to accept a row outside the list.
  TFileCabItem* focused = m_model->Item(lvFiles->currentIndex().row());
  CurrentFolder->ChildList.Sort(SortKey, SortDescending);
  RefreshList();
  QItemSelection selection;
  for (TFileCabItem* item : selected) {
    const int row = m_model->RowOf(item);
    if (row >= 0) selection.select(m_model->index(row, 0), m_model->index(row, m_model->columnCount() - 1));
  }
  lvFiles->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  // NoUpdate moves the focus without disturbing the selection restored just above. An item that
  // has left the list gets no focus.
  if (focused != nullptr && m_model->RowOf(focused) >= 0)
    lvFiles->selectionModel()->setCurrentIndex(m_model->index(m_model->RowOf(focused), 0),
                                               QItemSelectionModel::NoUpdate);
}

void TFileCabFileListFrame::lvFilesColumnClick(int column) {
  // kSize is the last sortable column. The header has already moved its own mark by the time this
  // runs, so ignoring the click means putting the mark back.
  if (CurrentFolder == nullptr || column < 0 || column > TFileCabListModel::kSize) {
    // The operation column does not sort: keep the mark where it was.
    lvFiles->header()->setSortIndicator(static_cast<int>(SortKey),
                                        SortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    return;
  }
  // The direction flips on each accepted click, also when the column changes: from name ascending,
  // a click on the size header gives size descending.
  SortDescending = !SortDescending;
  SortKey = static_cast<TFileCabSortKey>(column);
  SortList();
}

// Picks one folder out of a possibly larger selection: the current row if it is selected,
// otherwise the first selected row. Gives null when that row is a file or nothing is selected.
TFileCabFolder* TFileCabFileListFrame::GetSelectedFolder() const {
  const QModelIndexList rows = lvFiles->selectionModel()->selectedRows();
  QModelIndex pick = lvFiles->currentIndex();
  // The current row can be unselected, for example after Ctrl+click has taken it out of the
  // selection.
  if (!pick.isValid() || !lvFiles->selectionModel()->isRowSelected(pick.row(), QModelIndex()))
    pick = rows.isEmpty() ? QModelIndex() : rows.first();
  TFileCabItem* item = pick.isValid() ? m_model->Item(pick.row()) : nullptr;
  return item != nullptr && item->IsFolder() ? static_cast<TFileCabFolder*>(item) : nullptr;
}

void TFileCabFileListFrame::OpenSelectedFolder() { OpenFolder(GetSelectedFolder()); }

void TFileCabFileListFrame::OpenFolder(TFileCabFolder* folder) {
  // Tested here as well as in ShowFolder, since otherwise a click on the last crumb would add a
  // second history entry for the same folder.
  if (folder == nullptr || folder == CurrentFolder) return;
  ShowFolder(folder);
  History.Add(folder->Name, folder->FolderID);
  // Repeated because ShowFolder updated the actions before the new history entry existed.
  UpdateActions();
}

void TFileCabFileListFrame::acFolderBackExecute() { StepHistory(true); }
void TFileCabFileListFrame::acFolderForwardExecute() { StepHistory(false); }

// History fills in the id and name of the folder stepped to. When it reports failure, the name is
// still used to tell the user which folder is gone.
void TFileCabFileListFrame::StepHistory(bool back) {
  if (back ? !History.CanBack() : !History.CanForward()) return;
  int64_t folderId = 0;
  QString name;
  const bool stepped = back ? History.Back(folderId, name) : History.Forward(folderId, name);
  if (stepped) {
    // Calls ShowFolder and not OpenFolder, so walking through the history does not add to it.
    ShowFolder(RootFolder->FindFolder(folderId));
  } else {
    SkinObject().ShowInfo(this, Format(ResFolderDeletedOrMovedFmt.Text(), name));
  }
  UpdateActions();
}

int64_t TFileCabFileListFrame::GetFileCabID() const { return FileCab->FileCabID; }

bool TFileCabFileListFrame::HasActiveTransfer() const {
  for (int i = 0; i < RootFolder->ChildList.GetCount(); ++i) {
    const TFileCabItem* item = RootFolder->ChildList.GetItem(i);
    if (!item->IsFolder() && IsActiveTransState(static_cast<const TFileCabFile*>(item)->TransState))
      return true;
  }
  return false;
}

TFileCabItem* TFileCabFileListFrame::RowItem(int row) const { return m_model->Item(row); }
int TFileCabFileListFrame::RowOf(const TFileCabItem* item) const { return m_model->RowOf(item); }

// Null means the row's operation cell has not been painted since the rectangles were last cleared;
// callers treat that as nothing to click.
const TFileCabRowHits* TFileCabFileListFrame::RowHits(const TFileCabItem* item) const {
  const auto found = m_hits.find(item);
  return found == m_hits.end() ? nullptr : &found->second;
}

// Enough when values inside the items changed. If items were added, removed or reordered,
// RefreshList is needed instead.
void TFileCabFileListFrame::RepaintList() {
  m_model->Repaint();
  lvFiles->viewport()->update();
}

void TFileCabFileListFrame::RepaintCapacity() { pbCapacity->update(); }

// ---- checks ----

void TFileCabFileListFrame::UpdateCheckAll() {
  const int count = CurrentFolder != nullptr ? CurrentFolder->ChildList.GetCount() : 0;
  const int checked = CurrentFolder != nullptr ? CurrentFolder->ChildList.CheckedCount() : 0;
  // Keeps the box silent until the end of the method, so adjusting it cannot look like a user's
  // change.
  const QSignalBlocker quiet(cbCheckAll);
  // Three of three checked turns the box on, two of three turns it off, and an empty folder leaves
  // it off although zero equals zero.
  cbCheckAll->setChecked(count > 0 && checked == count);
}

void TFileCabFileListFrame::CheckOnlyItem(TFileCabItem* item) {
  if (CurrentFolder == nullptr) return;
  CurrentFolder->ChildList.CheckOnly(item);
  RepaintList();
  UpdateCheckAll();
  UpdateActions();
}

void TFileCabFileListFrame::CheckAll() {
  if (CurrentFolder == nullptr) return;
  for (int i = 0; i < CurrentFolder->ChildList.GetCount(); ++i)
    CurrentFolder->ChildList.GetItem(i)->Checked = true;
  RepaintList();
  UpdateCheckAll();
  UpdateActions();
}

// The box has already switched when clicked arrives, so its new state is simply copied to the
// items and UpdateCheckAll is not needed.
void TFileCabFileListFrame::cbCheckAllClick() {
  if (CurrentFolder == nullptr) return;
  for (int i = 0; i < CurrentFolder->ChildList.GetCount(); ++i)
    CurrentFolder->ChildList.GetItem(i)->Checked = cbCheckAll->isChecked();
  RepaintList();
  UpdateActions();
}

// ---- breadcrumbs ----

void TFileCabFileListFrame::RebuildCrumbs() {
  // Holds back painting while the old crumbs are swapped for new ones; it must be switched on
  // again on the way out.
  pnlPosition->setUpdatesEnabled(false);
  // A crumb may be the one being clicked: it goes when its event is done.
  for (TFolderCrumbBtn* crumb : m_crumbs) {
    // deleteLater leaves the widget alive until control returns to the event loop, so it is hidden
    // now to keep it from showing beside its successors.
    crumb->hide();
    crumb->deleteLater();
  }
  m_crumbs.clear();
  std::vector<TFileCabFolder*> chain;
  // Walks from the current folder up to the root, inserting at the front: for B inside A the chain
  // becomes root, A, B.
  for (TFileCabFolder* f = CurrentFolder; f != nullptr; f = f->ParentFolder) chain.insert(chain.begin(), f);
  // Tab order runs from the back and forward buttons through the crumbs in chain order and on to
  // the list.
  QWidget* previous = sPanel3;
  for (TFileCabFolder* folder : chain) {
    auto* crumb = new TFolderCrumbBtn(pnlPosition, folder);
    // The x of 0 is provisional; LayoutCrumbs places the crumbs once all of them exist.
    crumb->setGeometry(0, kPositionBorder, crumb->CrumbWidth(), pnlPosition->height() - 2 * kPositionBorder);
    connect(crumb, &TFolderCrumbBtn::FolderClick, this,
            [this](TFolderCrumbBtn*, TFileCabFolder* target) { OpenFolder(target); });
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    crumb->show();
    setTabOrder(previous, crumb);
    previous = crumb;
    m_crumbs.push_back(crumb);
  }
  setTabOrder(previous, lvFiles);
  LayoutCrumbs();
  pnlPosition->setUpdatesEnabled(true);
}

void TFileCabFileListFrame::LayoutCrumbs() {
  // The panel can be resized before the first crumbs are built, and back() below needs at least
  // one.
  if (m_crumbs.empty()) return;
  const int start = imgFolder->x() + imgFolder->width() + 2;
  // Leaves 2 pixels on each side: with the picture ending at 23 in a panel 300 wide, crumbs start
  // at 25 and have 273 pixels, up to 298.
  const int available = pnlPosition->width() - (imgFolder->x() + imgFolder->width() + 4);
  // The deepest crumb always stays; those nearer the root go first.
  int first = static_cast<int>(m_crumbs.size()) - 1;
  int used = m_crumbs.back()->CrumbWidth();
  // Adds ancestors while they fit and stops at the first that does not, so the visible crumbs are
  // an unbroken run ending at the current folder. With 200 pixels and widths 80, 70 and 60 from
  // the root, 60 + 70 fits, another 80 makes 210, and the root is hidden.
  while (first > 0 && used + m_crumbs[static_cast<size_t>(first - 1)]->CrumbWidth() <= available) {
    --first;
    used += m_crumbs[static_cast<size_t>(first)]->CrumbWidth();
  }
  int x = start;
  for (int i = 0; i < static_cast<int>(m_crumbs.size()); ++i) {
    TFolderCrumbBtn* crumb = m_crumbs[static_cast<size_t>(i)];
    // Set both ways, because a wider panel has to bring back crumbs that an earlier pass hid.
    crumb->setVisible(i >= first);
    if (i < first) continue;
    crumb->move(x, kPositionBorder);
    x += crumb->CrumbWidth();
  }
}

// ---- painting ----

QString TFileCabFileListFrame::CapacityText() const {
  // Guards the division below and gives an empty text as long as there is no usable capacity.
  if (FileCab->Capacity <= 0) return QString();
  // Rounds halves away from zero, so 3 used of 8 is 37.5 and prints as 38. PaintCapacity rounds
  // the same way, which keeps bar and text in agreement.
  const int used = static_cast<int>(
      std::lround(static_cast<double>(FileCab->UsedSpace) / static_cast<double>(FileCab->Capacity) * 100.0));
  return Format(ResFileCabSpaceFmt.Text(), RootFolder->Name, used,
                TQuarvFilefn::FormatFileSize(FileCab->Capacity - FileCab->UsedSpace),
                TQuarvFilefn::FormatFileSize(FileCab->Capacity));
}

// Must run inside pbCapacity's paint event, as eventFilter arranges, because a widget can be
// painted on just then.
void TFileCabFileListFrame::PaintCapacity() {
  if (FileCab->Capacity <= 0) return;
  QPainter g(pbCapacity);
  g.setRenderHint(QPainter::Antialiasing);
  const double percent =
      std::round(static_cast<double>(FileCab->UsedSpace) / static_cast<double>(FileCab->Capacity) * 100.0);
  const QFont font = pbCapacity->font();
  // One pixel is taken off the right and bottom, since the rectangle's far edge would otherwise
  // lie just past the last pixel of the widget.
  TPalvofn::DrawProgressBar(g, QRectF(pbCapacity->rect().adjusted(0, 0, -1, -1)), CapacityText(), &font,
                            percent);
}

QString TFileCabFileListFrame::ProgressText(const TFileCabFile& file) const {
  // An empty file counts as 0 percent. In the default rounding mode nearbyint takes halves to the
  // even number, so 1 byte of 8 is 12.5 and shows as 12%; PaintOperationCell computes its bar the
  // same way.
  const int percent = file.Size > 0 ? static_cast<int>(std::nearbyint(static_cast<double>(file.BytesTransed) /
                                                                      static_cast<double>(file.Size) * 100.0))
                                    : 0;
  const QString text = QStringLiteral("%1%").arg(percent);
  // A paused transfer adds the pause caption, giving for example 12%(暂停).
  if (file.TransState == TFileCabTransState::ftsUploadPaused ||
      file.TransState == TFileCabTransState::ftsDownloadPaused)
    return QStringLiteral("%1(%2)").arg(text, ResPauseBtnCaption.Text());
  return text;
}

void TFileCabFileListFrame::PaintIconCell(QPainter& painter, const QStyleOptionViewItem& option,
                                          TFileCabItem& item) const {
  // The folder test has to come first, because the cast is valid for files alone. A file whose
  // EncryptType is 1 gets no lock.
  if (item.IsFolder() || static_cast<const TFileCabFile&>(item).EncryptType == 1) return;
  // The lock over the icon's lower left.
  const QRect icon = lvFiles->style()
                         ->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, lvFiles)
                         .adjusted(0, 0, 1, -1);
  // The lock sits at the icon's bottom edge: for an icon 32 high at y = 0 the adjusted bottom is
  // 30, so an 18 pixel lock starts at 12.
  IconsForm().pilMenus18X18.Draw(painter, QPointF(icon.left(), icon.bottom() - kLockSize), kLockPicture);
}

// Draws what the user can do with one item and records where. Folders get links, idle files get
// links, and files in transfer get a progress bar with pause or resume and cancel when there is
// room.
void TFileCabFileListFrame::PaintOperationCell(QPainter& painter, const QStyleOptionViewItem& option,
                                               TFileCabItem& item) {
  TFileCabRowHits& hits = m_hits[&item];
  // Starts from empty rectangles, so a button from the item's previous state cannot be clicked
  // after its picture is gone.
  hits = TFileCabRowHits{};
  const QRect cell = option.rect.adjusted(kCellMargin, 0, -kCellMargin, 0);
  if (cell.width() <= 0) return;
  painter.save();
  // Long captions and the minimum-width bar may be wider than the column, and clipping keeps them
  // out of the neighbouring cell. The painter is shared with the view, so each return after save
  // must restore it.
  painter.setClipRect(option.rect);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  // The link colour gives way to white on the selection of a focused list; a selected row in an
  // unfocused list keeps the link colour.
  const bool white = (option.state & QStyle::State_Selected) && lvFiles->hasFocus();
  painter.setPen(white ? QColor(Qt::white) : QColor::fromRgb(kLinkColor));
  painter.setFont(lvFiles->font());
  const QFontMetrics metrics(lvFiles->font());
  // Each text's measured rectangle, vertically centred on the cell.
  auto place = [&](const QString& text, int x) {
    const QSize size(metrics.horizontalAdvance(text), metrics.height());
    return QRect(QPoint(x, cell.top() + (cell.height() - size.height()) / 2), size);
  };
  auto draw = [&](const QString& text, const QRect& at) {
    painter.drawText(at, Qt::AlignLeft | Qt::AlignVCenter, text);
  };
  const int64_t me = WindowCtx().MyUserID();
  if (item.IsFolder()) {
    // Rename and delete are offered just for the user's own items, here and for files below.
    if (item.UserID == me) {
      const int downloadWidth = metrics.horizontalAdvance(ResDownloadBtnCaption.Text());
      // Folders have no download link, but its width is left free so that rename and delete line
      // up with those in file rows.
      hits.RenameRect = place(ResRenameBtnCaption.Text(), cell.x() + downloadWidth + kLinkGap);
      // QRect::right is the last pixel inside, hence the + 1: a link at x = 50 with width 24 has
      // right 73, and the next one starts at 74 plus the gap.
      hits.DeleteRect = place(ResDeleteBtnCaption.Text(), hits.RenameRect.right() + 1 + kLinkGap);
      draw(ResRenameBtnCaption.Text(), hits.RenameRect);
      draw(ResDeleteBtnCaption.Text(), hits.DeleteRect);
    }
    painter.restore();
    return;
  }
  auto& file = static_cast<TFileCabFile&>(item);
  // An empty file gets neither links nor a bar, which also keeps the division by Size further down
  // from meeting zero.
  if (file.Size == 0) {
    painter.restore();
    return;
  }
  if (file.TransState == TFileCabTransState::ftsIdle) {
    hits.DownloadRect = place(ResDownloadBtnCaption.Text(), cell.x());
    draw(ResDownloadBtnCaption.Text(), hits.DownloadRect);
    if (file.UserID == me) {
      hits.RenameRect = place(ResRenameBtnCaption.Text(), hits.DownloadRect.right() + 1 + kLinkGap);
      hits.DeleteRect = place(ResDeleteBtnCaption.Text(), hits.RenameRect.right() + 1 + kLinkGap);
      draw(ResRenameBtnCaption.Text(), hits.RenameRect);
      draw(ResDeleteBtnCaption.Text(), hits.DeleteRect);
    }
    painter.restore();
    return;
  }
  TCrowdSharePictures& pictures = Pictures().CrowdShare();
  const bool upload = IsUploadState(file.TransState);
  // Decides between the pause and the resume picture. ListMouseRelease and ListMouseMove repeat
  // this test, so the three must change together for the click and the hint to match the picture.
  const bool running = file.TransState == TFileCabTransState::ftsUploading ||
                       file.TransState == TFileCabTransState::ftsDownloading;
  const TQuarvBitmap& direction = Bitmap(upload ? pictures.UploadingArrow() : pictures.DownloadingArrow());
  const TQuarvBitmap& toggle = Bitmap(running ? pictures.PauseBtn() : pictures.ResumeBtn());
  const TQuarvBitmap& cancel = Bitmap(pictures.StopBtn());
  auto centred = [&](const TQuarvBitmap& b, int x) {
    return QRect(x, cell.top() + (cell.height() - b.GetHeight()) / 2, b.GetWidth(), b.GetHeight());
  };
  QRect bar;
  // In a column too narrow for the pictures and the minimum bar, just the bar is drawn; the button
  // rectangles stay empty and nothing there can be clicked.
  if (direction.GetWidth() + toggle.GetWidth() + cancel.GetWidth() + kMinProgressWidth < cell.width()) {
    const QRect directionAt = centred(direction, cell.x());
    // The buttons are placed from the right edge inwards. In a cell 300 wide at x = 0 with 16
    // pixel pictures, cancel starts at 284 and pause at 268 less kCellMargin.
    hits.PauseRect =
        centred(toggle, cell.x() + cell.width() - cancel.GetWidth() - toggle.GetWidth() - kCellMargin);
    hits.CancelRect = centred(cancel, cell.x() + cell.width() - cancel.GetWidth());
    direction.Draw(painter, directionAt.topLeft());
    toggle.Draw(painter, hits.PauseRect.topLeft());
    cancel.Draw(painter, hits.CancelRect.topLeft());
    // The bar fills what lies between: after a direction icon 16 wide at x = 0 it starts at 24,
    // and it ends 10 pixels before the pause picture.
    const int left = directionAt.right() + 1 + kBarGapLeft;
    bar = QRect(left, 0, hits.PauseRect.left() - kBarGapRight - left, kProgressHeight);
  } else {
    bar = QRect(cell.x(), 0, std::max(kMinProgressWidth, cell.width() - 2), kProgressHeight);
  }
  // Both branches leave y at 0; the bar is centred vertically here.
  bar.moveTop(cell.top() + (cell.height() - kProgressHeight) / 2);
  const double percent =
      std::nearbyint(static_cast<double>(file.BytesTransed) / static_cast<double>(file.Size) * 100.0);
  const QFont font = lvFiles->font();
  TPalvofn::DrawProgressBar(painter, QRectF(bar), ProgressText(file), &font, percent);
  painter.restore();
}

// ---- input ----

bool TFileCabFileListFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == pnlPosition && event->type() == QEvent::Resize) {
    LayoutCrumbs();
  } else if (watched == pbCapacity && event->type() == QEvent::Paint) {
    PaintCapacity();
    return true;
  } else if (lvFiles != nullptr && watched == lvFiles->viewport()) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        ListMousePress(static_cast<QMouseEvent*>(event));
        break;
      case QEvent::MouseButtonRelease:
        ListMouseRelease(static_cast<QMouseEvent*>(event));
        break;
      case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
            lvFiles->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).isValid()) {
          // Consumed after opening, so the view does not process the second click against rows
          // that have just been replaced.
          OpenSelectedFolder();
          return true;
        }
        break;
      case QEvent::MouseMove:
        ListMouseMove(static_cast<QMouseEvent*>(event));
        break;
      case QEvent::Leave:
        // Forgotten on leaving, so coming back to the same link counts as a new hint and shows it
        // again.
        m_hint.clear();
        lvFiles->viewport()->unsetCursor();
        break;
      default:
        break;
    }
  } else if (lvFiles != nullptr && watched == lvFiles && event->type() == QEvent::KeyPress) {
    return ListKeyPress(static_cast<QKeyEvent*>(event));
  }
  return TBaseFrame::eventFilter(watched, event);
}

void TFileCabFileListFrame::ListMousePress(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  const QModelIndex index = lvFiles->indexAt(at);
  TFileCabItem* item = index.isValid() ? m_model->Item(index.row()) : nullptr;
  if (event->button() == Qt::LeftButton) {
    // Stored before the test for an item, so a press on empty space also replaces the old point
    // and a later release cannot match a stale one.
    MouseDownPoint = at;
    if (item == nullptr) return;
    QStyleOptionViewItem option;
    option.initFrom(lvFiles);
    const QRect row = lvFiles->visualRect(m_model->index(index.row(), 0));
    const int boxWidth = lvFiles->style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, lvFiles);
    const int boxMargin = lvFiles->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, lvFiles) + 1;
    // In select mode folders cannot be checked with the mouse, so the box area is dead for them.
    const bool hasBox = !(SelectMode && item->IsFolder());
    // The box's hot area reaches a little past the indicator: with an indicator of 13 and a margin
    // of 3 it runs from the row's left edge to 20 pixels beyond it.
    if (hasBox && at.x() >= row.left() && at.x() <= row.left() + boxMargin + boxWidth + 4) {
      // A click on the box changes this one item and keeps the other checks, while a click
      // elsewhere in the row goes to CheckOnlyItem.
      item->Checked = !item->Checked;
      RepaintList();
      UpdateActions();
    } else if (!item->IsFolder() || !SelectMode) {
      CheckOnlyItem(item);
    }
    UpdateCheckAll();
  } else if (event->button() == Qt::RightButton) {
    // A right click on a checked item keeps the whole set, so the menu can apply to several items;
    // on an unchecked one the set is replaced first.
    if (item != nullptr && !item->Checked && (!item->IsFolder() || !SelectMode)) CheckOnlyItem(item);
    if (!SelectMode) ShowMenuAt(event->globalPosition().toPoint());
  }
}

void TFileCabFileListFrame::ListMouseRelease(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  const QModelIndex index = lvFiles->indexAt(at);
  TFileCabItem* item = index.isValid() ? m_model->Item(index.row()) : nullptr;
  const TFileCabRowHits* hits = item != nullptr ? RowHits(item) : nullptr;
  // Happens for empty space and for rows whose operation cell has not been painted yet.
  if (hits == nullptr) return;
  // A link acts only when pressed and released on it.
  auto hit = [&](const QRect& r) { return InRect(r, at) && InRect(r, MouseDownPoint); };
  if (item->IsFolder()) {
    if (hit(hits->RenameRect)) {
      CheckOnlyItem(item);
      DoRename(item);
    } else if (hit(hits->DeleteRect)) {
      // DoDelete takes no item, so the clicked row is made the checked one beforehand.
      CheckOnlyItem(item);
      DoDelete();
    }
    return;
  }
  auto* file = static_cast<TFileCabFile*>(item);
  switch (file->TransState) {
    case TFileCabTransState::ftsIdle:
      if (hit(hits->DownloadRect)) {
        CheckOnlyItem(item);
        DoDownload(file);
      } else if (hit(hits->RenameRect)) {
        CheckOnlyItem(item);
        DoRename(item);
      } else if (hit(hits->DeleteRect)) {
        CheckOnlyItem(item);
        DoDelete();
      }
      break;
    case TFileCabTransState::ftsUploading:
    case TFileCabTransState::ftsDownloading:
    case TFileCabTransState::ftsUploadPaused:
    case TFileCabTransState::ftsDownloadPaused: {
      // Follows the picture that was painted: a running transfer is paused and a paused one
      // resumed.
      const bool running = file->TransState == TFileCabTransState::ftsUploading ||
                           file->TransState == TFileCabTransState::ftsDownloading;
      if (hit(hits->PauseRect)) {
        CheckOnlyItem(item);
        if (running)
          DoPauseTransfer(file);
        else
          DoResumeTransfer(file);
      } else if (hit(hits->CancelRect)) {
        CheckOnlyItem(item);
        DoCancelTransfer(file);
      }
      break;
    }
    case TFileCabTransState::ftsUploadWaiting:
      break;
  }
}

void TFileCabFileListFrame::ListMouseMove(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  const QModelIndex index = lvFiles->indexAt(at);
  TFileCabItem* item = index.isValid() ? m_model->Item(index.row()) : nullptr;
  const TFileCabRowHits* hits = item != nullptr ? RowHits(item) : nullptr;
  QString hint;
  if (hits != nullptr) {
    if (InRect(hits->RenameRect, at)) {
      hint = ResRenameBtnCaption.Text();
    } else if (InRect(hits->DeleteRect, at)) {
      hint = ResDeleteBtnCaption.Text();
    } else if (InRect(hits->DownloadRect, at)) {
      hint = ResDownloadBtnCaption.Text();
    } else if (!item->IsFolder()) {
      const auto* file = static_cast<const TFileCabFile*>(item);
      const bool running = file->TransState == TFileCabTransState::ftsUploading ||
                           file->TransState == TFileCabTransState::ftsDownloading;
      if (InRect(hits->PauseRect, at))
        hint = running ? ResPauseBtnCaption.Text() : ResResumeBtnCaption.Text();
      else if (InRect(hits->CancelRect, at))
        hint = IsUploadState(file->TransState) ? ResCancelUploadBtnCaption.Text()
                                               : ResCancelDownloadBtnCaption.Text();
    }
  }
  // The cursor is set on each move, before the early return, because it may have been reset while
  // the hint stayed the same.
  if (hint.isEmpty())
    lvFiles->viewport()->unsetCursor();
  else
    lvFiles->viewport()->setCursor(Qt::PointingHandCursor);
  // Moving within one link ends here, so the tooltip is not shown again at each pixel.
  if (hint == m_hint) return;
  m_hint = hint;
  lvFiles->viewport()->setToolTip(hint);
  if (hint.isEmpty())
    QToolTip::hideText();
  else
    QToolTip::showText(event->globalPosition().toPoint(), hint, lvFiles->viewport());
}

// Returns true for keys handled here, which stops the view from seeing them; with false the view
// keeps its own behaviour, such as moving with the arrows.
bool TFileCabFileListFrame::ListKeyPress(QKeyEvent* event) {
  // Keys on the numeric pad carry the keypad modifier, so its Enter and Delete count as plain too.
  const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
  if (event->key() == Qt::Key_Space && plain) {
    const QModelIndexList rows = lvFiles->selectionModel()->selectedRows();
    for (const QModelIndex& index : rows) {
      TFileCabItem* item = m_model->Item(index.row());
      // Each row is toggled by itself and not set to a common state: with one of three selected
      // items checked, two are checked afterwards.
      if (item != nullptr && !(SelectMode && item->IsFolder())) item->Checked = !item->Checked;
    }
    if (!rows.isEmpty()) {
      UpdateCheckAll();
      RepaintList();
      UpdateActions();
    }
    // Space is consumed even when nothing is selected, so the view does not act on it.
    return true;
  }
  if (event->key() == Qt::Key_Delete && plain) {
    DoDelete();
    return true;
  }
  if (event->key() == Qt::Key_Backspace && plain) {
    acFolderBackExecute();
    return true;
  }
  if (event->key() == Qt::Key_F2 && plain) {
    DoRename(nullptr);
    return true;
  }
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && plain) {
    OpenSelectedFolder();
    return true;
  }
  // Checks all items instead of letting the view select all rows.
  if (event->key() == Qt::Key_A && event->modifiers() == Qt::ControlModifier) {
    CheckAll();
    return true;
  }
  if (event->key() == Qt::Key_Menu && !SelectMode) {
    const QModelIndex current = lvFiles->currentIndex();
    if (TFileCabItem* item = current.isValid() ? m_model->Item(current.row()) : nullptr)
      if (!item->Checked) CheckOnlyItem(item);
    // The menu opens at the lower left of the current cell, or at the viewport's corner when there
    // is no valid rectangle.
    const QRect at = current.isValid() ? lvFiles->visualRect(current) : QRect();
    ShowMenuAt(lvFiles->viewport()->mapToGlobal(at.isValid() ? at.bottomLeft() : QPoint(0, 0)));
    return true;
  }
  return false;
}

// ---- the cabinet's reports ----

void TFileCabFileListFrame::OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg&) {
  // Names may have changed: the cached ones are made again.
  if (CurrentFolder != nullptr)
    for (int i = 0; i < CurrentFolder->ChildList.GetCount(); ++i)
      CurrentFolder->ChildList.GetItem(i)->UserName.clear();
  RepaintList();
}

void TFileCabFileListFrame::OnBaseInfoReport(TFileCabBaseInfoReportMsg& msg) {
  // Matched by cabinet type and owner object, not by cabinet id. The figures are read from FileCab
  // when the strip is painted, so a repaint suffices.
  if (msg.FileCabType == FileCab->FileCabType && msg.DestObjectID == FileCab->DestObjectID) RepaintCapacity();
}

void TFileCabFileListFrame::OnBaseInfoModified(TFileCabBaseInfoModifiedMsg& msg) {
  // The bus carries messages for other cabinets as well, so the handlers keyed by id filter first.
  if (msg.FileCabID != GetFileCabID()) return;
  FileCab->LoadFromXml(msg.FileCabXml);
  RepaintCapacity();
}

void TFileCabFileListFrame::OnFolderContentReport(TFileCabFolderContentReportMsg& msg) {
  if (msg.FileCabID != GetFileCabID()) return;
  TFileCabFolder* folder = RootFolder->FindFolder(msg.FolderID);
  // Unknown folders and folders loaded already: later changes come as results.
  if (folder == nullptr || folder->Loaded) return;
  // If the content cannot be loaded, the screen stays as it was.
  if (!folder->LoadContent(msg.GetFoldersXmlData(), msg.GetFoldersXmlSize(), msg.GetFilesXmlData(),
                           msg.GetFilesXmlSize()))
    return;
  RebuildCrumbs();
  // The user may have moved on before the answer came. The folder's content is then kept in the
  // tree, and the rows are left alone.
  if (folder == CurrentFolder) {
    SortList();
    RefreshList();
    UpdateCheckAll();
    RepaintCapacity();
  }
}

// A folder made here or by another watcher of the cabinet; only a loaded
// parent takes it (an unloaded one gets it with its content). Mine is
// selected; a failure of mine is named after the dispatch.
void TFileCabFileListFrame::OnCreateFolderResult(TFileCabCreateFolderResultMsg& msg) {
  if (msg.FileCabID != GetFileCabID()) return;
  const bool mine = msg.UserID == WindowCtx().MyUserID();
  // Nonzero means failure. Just the user who asked is told, and not in a selecting frame.
  if (msg.DoResult != 0) {
    if (!mine || SelectMode) return;
    // A throwaway folder outside the tree, used to read the name out of the XML.
    TFileCabFolder named(nullptr);
    named.LoadFromXml(msg.FolderXml);
    ShowDeferredInfo(Format(ResCreateFolderErrorFmt.Text(), named.Name));
    return;
  }
  TFileCabFolder* parent = RootFolder->FindFolder(msg.ParentFolderID);
  if (parent == nullptr || !parent->Loaded) return;
  // Held by a unique_ptr until Add takes it, so a rejected folder is freed on return.
  auto folder = std::make_unique<TFileCabFolder>(parent);
  // Refuses unreadable XML, a folder claiming the root's id, and an id already in the tree, so a
  // repeated message cannot insert the same folder twice.
  if (!folder->LoadFromXml(msg.FolderXml) || folder->FolderID == kFileCabRootFolderID ||
      RootFolder->FindFolder(folder->FolderID) != nullptr)
    return;
  TFileCabItem* added = parent->ChildList.Add(std::move(folder));
  RebuildCrumbs();
  if (parent == CurrentFolder) {
    // Sorting comes first so that the new folder has its final row when the refresh below selects
    // it and scrolls to it.
    SortList();
    if (mine && !SelectMode) {
      const std::vector<TFileCabItem*> select = {added};
      RefreshList(&select);
    }
    // The new folder changes the item count, so a box that stood for all items checked may have to
    // go off.
    UpdateCheckAll();
    UpdateActions();
  }
}

}  // namespace quarv
