/*
 * The rows hold no text of their own: each asks RowData for the file now at its index, so a
 * changed file needs only a repaint, while a changed number of files needs RefreshList. Painting
 * an operation cell records its links or buttons in m_hits; a press stores MouseDownPoint and sets
 * the check marks, and the release compares both points with those rectangles before it runs a
 * command. Commands work on the checked files, so a clicked link first makes its file the only
 * checked one. After a sort RefreshList must follow, as SortList moves the files but does not
 * repaint.
 */
#include "quarv/ConfFileMgrFrm.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <cmath>

#include "quarv/CmdSenders.h"
#include "quarv/ConfFileClasses.h"
#include "quarv/ConfMsgs.h"
#include "quarv/ConfObject.h"
#include "quarv/FileTransMsgs.h"
#include "quarv/GuiServices.h"
#include "quarv/IconsForm.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PalvoPictures.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/SkinHooks.h"
#include "quarv/SkinObject.h"
#include "quarv/TntOrderListView.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// Column widths; every column keeps at least the minimum.
constexpr int kConfNameWidth = 220;
constexpr int kConfUserWidth = 100;
// A lower bound only: the constructor widens the column when a whole time in the list's font needs
// more.
constexpr int kConfTimeWidth = 140;
constexpr int kConfSizeWidth = 80;
constexpr int kConfMinColumnWidth = 80;
// The item's padding around a time text.
constexpr int kTimePadding = 24;
// Height of the lock picture, taken off the icon's bottom edge to find where the lock starts.
constexpr int kConfLockSize = 18;
// Room right of the direction picture and left of the toggle picture.
constexpr int kConfBarGapLeft = 8;
constexpr int kConfBarGapRight = 10;
// Beyond the check box picture, a press still toggles it.
constexpr int kConfCheckSlack = 4;

// Edges included; an empty rectangle is never hit.
bool ConfInRect(const QRect& r, const QPoint& p) {
  // The far edges count, unlike in QRect::contains: x 10 with width 20 takes 10 to 30, where
  // right() is 29. The isEmpty test is needed because a default rectangle would otherwise be hit
  // at point (0, 0).
  return !r.isEmpty() && p.x() >= r.x() && p.x() <= r.x() + r.width() && p.y() >= r.y() &&
         p.y() <= r.y() + r.height();
}

// A waiting upload counts as one, so its row gets the upload arrow although nothing has been sent.
bool IsUploadStatus(TFileTransStatusEnum status) {
  return status == ftsWaitFor || status == ftsUploading || status == ftsUploadPaused;
}

// Paused and waiting files both answer false, which gives them the resume picture in place of the
// pause picture.
bool IsRunning(TFileTransStatusEnum status) { return status == ftsUploading || status == ftsDownloading; }

// A row of the list: its data is the file's at that row, asked for as it paints.
class TConfFileRow : public QTreeWidgetItem {
 public:
  // The row is a fixed number, not a file. Sorting reorders the files under the items, so item 2
  // shows whatever file is third at that moment. This holds only while items are added and removed
  // at the end of the list, as RefreshList does.
  TConfFileRow(const TConfFileMgrForm* form, int row) : m_form(form), m_row(row) {
    // Without Qt::ItemIsUserCheckable the view draws the check box but does not toggle it itself;
    // ListMousePress and the Space key do that, so a click is not counted twice.
    setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  }

  QVariant data(int column, int role) const override { return m_form->RowData(m_row, column, role); }

 private:
  // Not owned. The rows must go before the form does, which the form's destructor sees to.
  const TConfFileMgrForm* m_form;
  const int m_row;
};

}  // namespace

// The order matters: the widgets come first, then BuildActions, which wires the buttons, then the
// bus listeners, whose handlers need both, then the first filling of the list, and last the
// request for the files.
TConfFileMgrForm::TConfFileMgrForm(QWidget* owner) : TBaseForm(owner) {
  setObjectName(QStringLiteral("ConfFileMgrForm"));
  SetBorderStyle(bsSizeable);
  resize(kClientWidth, kClientHeight);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // ---- the tool bar ----
  sPanel2 = new QWidget(this);
  sPanel2->setObjectName(QStringLiteral("sPanel2"));
  skinseam::Attach(sPanel2, QStringLiteral("ConfFileMgrToolBar"));
  auto* top = new QHBoxLayout(sPanel2);
  top->setContentsMargins(6, 4, 6, 4);
  top->setSpacing(4);
  // The buttons are made without a caption; Translate gives the texts, so a change of language
  // needs no rebuilding.
  auto button = [this, top](const char* name) {
    auto* b = new QToolButton(sPanel2);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    skinseam::Attach(b, QStringLiteral("ConfFileMgrButton"));
    top->addWidget(b);
    return b;
  };
  btnDownload = button("btnDownload");
  btnUpload = button("btnUpload");
  btnRename = button("btnRename");
  btnDelete = button("btnDelete");
  top->addStretch(1);
  layout->addWidget(sPanel2);

  // ---- the list ----
  lvFiles = new TTntOrderListView(this);
  lvFiles->setObjectName(QStringLiteral("lvFiles"));
  lvFiles->setColumnCount(kColumnCount);
  lvFiles->setUniformRowHeights(true);
  lvFiles->setAllColumnsShowFocus(true);
  lvFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lvFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvFiles->setFrameShape(QFrame::NoFrame);
  // The same image list supplies the icons in RowData, and CustomDrawItem uses this size to find
  // where the icon lies, so the three must agree.
  lvFiles->setIconSize(QSize(IconsForm().sil32.Width(), IconsForm().sil32.Height()));
  // The menu is opened by the right press in ListMousePress and by the menu key in ListKeyPress; a
  // context menu event handled as well would bring a second one.
  lvFiles->setContextMenuPolicy(Qt::PreventContextMenu);
  // Without tracking, moves arrive only while a button is held, and the hand cursor and hints over
  // the links would not appear.
  lvFiles->viewport()->setMouseTracking(true);
  // Mouse events go to the viewport and key events to the list itself, so both need the filter.
  lvFiles->viewport()->installEventFilter(this);
  lvFiles->installEventFilter(this);
  QHeaderView* header = lvFiles->header();
  header->setMinimumSectionSize(kConfMinColumnWidth);
  header->setSectionsClickable(true);
  // The operation column takes what is left: with the time column at its 140, the other four use
  // 220 + 100 + 140 + 80 = 540 of the window's 770, leaving about 230.
  header->setStretchLastSection(true);
  lvFiles->setColumnWidth(kName, kConfNameWidth);
  lvFiles->setColumnWidth(kUser, kConfUserWidth);
  // Wide enough for a whole time in the list's font.
  lvFiles->setColumnWidth(kTime, std::max(kConfTimeWidth, lvFiles->fontMetrics().horizontalAdvance(
                                                              QStringLiteral("0000-00-00 00:00:00")) +
                                                              kTimePadding));
  lvFiles->setColumnWidth(kSize, kConfSizeWidth);
  lvFiles->SetSortColumn(SortColumn);
  lvFiles->SetSortDesc(SortDescending);
  connect(header, &QHeaderView::sectionClicked, this, &TConfFileMgrForm::lvFilesColumnClick);
  // A direct connection, because the painter is usable only during the paint event that sends the
  // signal.
  connect(lvFiles, &TTntListViewFix::CustomDrawItem, this, &TConfFileMgrForm::CustomDrawItem,
          Qt::DirectConnection);
  // Painting fills the hot rectangles again; a scroll or a column's new
  // width moves every row's.
  connect(lvFiles->verticalScrollBar(), &QAbstractSlider::valueChanged, this, [this] { m_hits.clear(); });
  connect(lvFiles->horizontalScrollBar(), &QAbstractSlider::valueChanged, this, [this] { m_hits.clear(); });
  connect(header, &QHeaderView::sectionResized, this, [this] { m_hits.clear(); });
  // UpdateActions uses the actions that BuildActions makes further down. That works because the
  // list has no rows, and so no selection to change, until RefreshList runs after it.
  connect(lvFiles, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
  layout->addWidget(lvFiles, 1);

  // ---- the bottom bar ----
  pnlBottom = new QWidget(this);
  pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
  skinseam::Attach(pnlBottom, QStringLiteral("ConfFileMgrStatusBar"));
  auto* bottom = new QHBoxLayout(pnlBottom);
  bottom->setContentsMargins(6, 3, 6, 3);
  cbCheckAll = new QCheckBox(pnlBottom);
  cbCheckAll->setObjectName(QStringLiteral("cbCheckAll"));
  // The clicked signal comes from the user only, so when UpdateCheckAll sets the box from the
  // files' marks, the files are not written back.
  connect(cbCheckAll, &QCheckBox::clicked, this, &TConfFileMgrForm::cbCheckAllClick);
  bottom->addWidget(cbCheckAll);
  StatusBar = new QLabel(pnlBottom);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  bottom->addWidget(StatusBar, 1);
  layout->addWidget(pnlBottom);

  BuildActions();
  // Each call puts its second widget straight after its first, so the calls follow the chain from
  // the download button to the check box.
  setTabOrder(btnDownload, btnUpload);
  setTabOrder(btnUpload, btnRename);
  setTabOrder(btnRename, btnDelete);
  setTabOrder(btnDelete, lvFiles);
  setTabOrder(lvFiles, cbCheckAll);

  WindowContext& ctx = WindowCtx();
  const TUser* me = ctx.Me();
  // With no current user both flags are false: the file cabinet entries are hidden, and so are the
  // upload, rename and delete buttons, leaving download.
  const bool fileCab = me != nullptr && me->PermissionInfo().CanFileCab;
  for (QAction* action :
       {acUploadFromMyFileCab, acUploadFromCompanyFileCab, acDownloadToMyFileCab, acDownloadToCompanyFileCab})
    action->setVisible(fileCab);
  const bool registered = me != nullptr && me->BaseInfo().AccountType == 1;
  for (QToolButton* b : {btnUpload, btnRename, btnDelete}) b->setVisible(registered);

  // Registered after the widgets and actions exist, since the handlers may be called from here on.
  TQMsgMonitor& bus = ctx.Bus();
  bus.AddListener<TUIIMUserBaseInfoChangedMsg>(this, &TConfFileMgrForm::OnUserBaseInfoChanged);
  bus.AddListener<TFileTransGroupFilesReportMsg>(this, &TConfFileMgrForm::OnGroupFilesReport);
  bus.AddListener<TFileTransGroupFileAddedMsg>(this, &TConfFileMgrForm::OnGroupFileAdded);
  bus.AddListener<TFileTransGroupFileRenamedMsg>(this, &TConfFileMgrForm::OnGroupFileRenamed);
  bus.AddListener<TFileTransGroupFileDeletedMsg>(this, &TConfFileMgrForm::OnGroupFileDeleted);
  bus.AddListener<TFileTransBeginMsg>(this, &TConfFileMgrForm::OnTransBegin);
  bus.AddListener<TFileTransProgressMsg>(this, &TConfFileMgrForm::OnTransProgress);
  bus.AddListener<TFileTransEndMsg>(this, &TConfFileMgrForm::OnTransEnd);
  bus.AddListener<TFileTransCanceledMsg>(this, &TConfFileMgrForm::OnTransCanceled);
  bus.AddListener<TFileTransFailureMsg>(this, &TConfFileMgrForm::OnTransFailure);
  bus.AddListener<TConfChairChangedMsg>(this, &TConfFileMgrForm::OnConfChairChanged);
  bus.AddListener<TUIConfMainFormDestroyedMsg>(this, &TConfFileMgrForm::OnConfMainFormDestroyed);
  connect(&SkinObject(), &TSkinObject::SkinChanged, this, [this] { RepaintList(); });

  // The files a closed window left are shown until the report replaces them.
  SortList();
  // Follows SortList so that the new rows meet the files in their sorted order; before this call
  // the list has no rows to keep selected.
  RefreshList();
  UpdateCheckAll();
  UpdateActions();
  // Sent last, when the listener for the report is already in place and the stored files are on
  // show. Without a current conference the ID is 0.
  ctx.CmdSenders().FileTrans().EnumGroupFiles(gtConf, ConfID());
}

TConfFileMgrForm::~TConfFileMgrForm() {
  // First of all, so that no bus message reaches a form that is being taken apart.
  WindowCtx().Bus().RemoveListener(this);
  // The list goes while the form is whole: its rows ask the form for their
  // data and its scroll bars signal the form as they are taken down.
  TTntOrderListView* list = lvFiles;
  // Cleared before the delete: eventFilter tests the pointer, so events sent while the list goes
  // down pass to the base class instead of to handlers that would use the dying list.
  lvFiles = nullptr;
  delete list;
}

// One action serves each command wherever it appears, in a menu, on a button or as a key, so
// UpdateActions sets its state once for all of them.
void TConfFileMgrForm::BuildActions() {
  auto make = [this](const char* name, const QKeySequence& key, auto slot) {
    auto* action = new QAction(this);
    action->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) {
      action->setShortcut(key);
      // The key works whichever control of the window has the focus, not only the list.
      action->setShortcutContext(Qt::WindowShortcut);
    }
    connect(action, &QAction::triggered, this, slot);
    // A shortcut is live only while its action belongs to a widget; adding the action to the form
    // makes Delete and F2 work with no menu open.
    addAction(action);
    return action;
  };
  acUploadFile = make("acUploadFile", QKeySequence(), [this] { DoUpload(1); });
  acUploadEncryptFile = make("acUploadEncryptFile", QKeySequence(), [this] { DoUpload(2); });
  acUploadFromMyFileCab =
      make("acUploadFromMyFileCab", QKeySequence(), [this] { DoUploadFromFileCab(false); });
  acUploadFromCompanyFileCab =
      make("acUploadFromCompanyFileCab", QKeySequence(), [this] { DoUploadFromFileCab(true); });
  acDownloadFile = make("acDownloadFile", QKeySequence(), [this] { DoDownload(); });
  acDownloadToMyFileCab =
      make("acDownloadToMyFileCab", QKeySequence(), [this] { DoDownloadToFileCab(false); });
  acDownloadToCompanyFileCab =
      make("acDownloadToCompanyFileCab", QKeySequence(), [this] { DoDownloadToFileCab(true); });
  acPauseUpload = make("acPauseUpload", QKeySequence(), [this] { DoPauseUpload(); });
  acResumeUpload = make("acResumeUpload", QKeySequence(), [this] { DoResumeUpload(); });
  acCancelUpload = make("acCancelUpload", QKeySequence(), [this] { DoCancelUpload(); });
  acPauseDownload = make("acPauseDownload", QKeySequence(), [this] { DoPauseDownload(); });
  acResumeDownload = make("acResumeDownload", QKeySequence(), [this] { DoResumeDownload(); });
  acCancelDownload = make("acCancelDownload", QKeySequence(), [this] { DoCancelDownload(); });
  acDelete = make("acDelete", QKeySequence(QKeySequence::Delete), [this] { DoDelete(); });
  acRename = make("acRename", QKeySequence(Qt::Key_F2), [this] { DoRename(); });
  acCheckAll = make("acCheckAll", QKeySequence(Qt::CTRL | Qt::Key_A), [this] {
    // The shortcut can come from any control of the window. With the focus on the list, a
    // following Space or arrow key acts on the rows and not on a button.
    lvFiles->setFocus();
    CheckAll();
  });

  ppUpload = new QMenu(this);
  ppUpload->setObjectName(QStringLiteral("ppUpload"));
  ppUpload->addActions(
      {acUploadFile, acUploadEncryptFile, acUploadFromMyFileCab, acUploadFromCompanyFileCab});
  ppDownload = new QMenu(this);
  ppDownload->setObjectName(QStringLiteral("ppDownload"));
  ppDownload->addActions({acDownloadFile, acDownloadToMyFileCab, acDownloadToCompanyFileCab});
  ppConfFiles = new QMenu(this);
  ppConfFiles->setObjectName(QStringLiteral("ppConfFiles"));
  // This menu holds every action of the form; ShowMenuAt decides before each opening which of them
  // are visible.
  ppConfFiles->addActions(
      {acUploadFile, acUploadEncryptFile, acUploadFromMyFileCab, acUploadFromCompanyFileCab});
  ppConfFiles->addSeparator();
  ppConfFiles->addActions({acPauseUpload, acResumeUpload, acCancelUpload});
  ppConfFiles->addSeparator();
  ppConfFiles->addActions({acDownloadFile, acDownloadToMyFileCab, acDownloadToCompanyFileCab, acPauseDownload,
                           acResumeDownload, acCancelDownload});
  ppConfFiles->addSeparator();
  ppConfFiles->addActions({acDelete, acRename});
  ppConfFiles->addSeparator();
  ppConfFiles->addAction(acCheckAll);

  // The menu is not attached to the button. A click opens it through DropDown, which brings the
  // states up to date first; the point (0, height) is the button's lower left.
  connect(btnDownload, &QToolButton::clicked, this,
          [this] { DropDown(ppDownload, btnDownload->mapToGlobal(QPoint(0, btnDownload->height()))); });
  connect(btnUpload, &QToolButton::clicked, this,
          [this] { DropDown(ppUpload, btnUpload->mapToGlobal(QPoint(0, btnUpload->height()))); });
  // As default actions these two pass their enabled state to the buttons, so UpdateActions greys
  // the buttons as well. The download and upload buttons have no such action and stay enabled.
  btnRename->setDefaultAction(acRename);
  btnDelete->setDefaultAction(acDelete);
  // For Alt+Down, which eventFilter turns into the button's menu.
  for (QToolButton* b : {btnDownload, btnUpload}) b->installEventFilter(this);
}

// Widget and action texts take effect at once, but the Res texts used as link captions are read
// only while a cell is painted, hence the repaint at the end. Link widths are measured anew then,
// so captions of another length need no further care.
void TConfFileMgrForm::Translate() {
  setWindowTitle(QStringLiteral("会议文件共享"));
  btnDownload->setText(QStringLiteral("下载"));
  btnDownload->setAccessibleName(QStringLiteral("下载"));
  btnUpload->setText(QStringLiteral("上传"));
  btnUpload->setAccessibleName(QStringLiteral("上传"));
  lvFiles->setAccessibleName(QStringLiteral("会议文件"));
  cbCheckAll->setText(QStringLiteral("全选"));
  acUploadFile->setText(QStringLiteral("上传文件..."));
  acUploadEncryptFile->setText(QStringLiteral("上传加密文件..."));
  acUploadFromMyFileCab->setText(QStringLiteral("从个人文件柜转存..."));
  acUploadFromCompanyFileCab->setText(QStringLiteral("从企业文件柜转存..."));
  acDownloadFile->setText(QStringLiteral("下载到本地..."));
  acDownloadToMyFileCab->setText(QStringLiteral("转存到个人文件柜..."));
  acDownloadToCompanyFileCab->setText(QStringLiteral("转存到企业文件柜..."));
  acPauseUpload->setText(QStringLiteral("暂停上传"));
  acResumeUpload->setText(QStringLiteral("继续上传"));
  acCancelUpload->setText(QStringLiteral("取消上传"));
  acPauseDownload->setText(QStringLiteral("暂停下载"));
  acResumeDownload->setText(QStringLiteral("继续下载"));
  acCancelDownload->setText(QStringLiteral("取消下载"));
  acDelete->setText(QStringLiteral("删除"));
  acRename->setText(QStringLiteral("重命名..."));
  acCheckAll->setText(QStringLiteral("全选"));
  // Five labels in the order of TColumn; a new column needs its label at the same place.
  lvFiles->setHeaderLabels({QStringLiteral("名称"), QStringLiteral("用户"), QStringLiteral("上传时间"),
                            QStringLiteral("大小"), QStringLiteral("操作")});
  ResFileNameCannotBeBlank.SetText(QStringLiteral("文件名称不能为空。"));
  ResRenameFile.SetText(QStringLiteral("重命名文件"));
  ResInputFileNamePrompt.SetText(QStringLiteral("请输入新文件的名称："));
  ResDeleteFileErrorFmt.SetText(QStringLiteral("删除文件 %s 失败。"));
  ResRenameFileErrorFmt.SetText(QStringLiteral("重命名文件 %s 失败。"));
  ResConfirmDeleteFile.SetText(QStringLiteral("您确定要删除选定的文件吗？"));
  ResConfirmCancelUpload.SetText(QStringLiteral("您确定要取消上传选定的文件吗？"));
  ResConfirmCancelDownload.SetText(QStringLiteral("您确定要取消下载选下的文件吗？"));
  ResDownloadBtnCaption.SetText(QStringLiteral("下载"));
  ResRenameBtnCaption.SetText(QStringLiteral("重命名"));
  ResDeleteBtnCaption.SetText(QStringLiteral("删除"));
  ResPauseBtnCaption.SetText(QStringLiteral("暂停"));
  ResResumeBtnCaption.SetText(QStringLiteral("继续"));
  ResCancelUploadBtnCaption.SetText(QStringLiteral("取消上传"));
  ResCancelDownloadBtnCaption.SetText(QStringLiteral("取消下载"));
  ResMyFileCab.SetText(QStringLiteral("个人文件柜"));
  ResCompanyFileCab.SetText(QStringLiteral("企业文件柜"));
  ResFileCabSpaceNotEnough.SetText(QStringLiteral("文件柜空间不足，无法转存。"));
  TBaseForm::Translate();
  // The buttons show their actions' captions without the dots.
  btnRename->setText(acRename->text().remove(QStringLiteral("...")));
  // Both button texts are set after the actions' texts, because a QToolButton takes over the text
  // of its default action when the action changes.
  btnDelete->setText(acDelete->text());
  RepaintList();
}

// ---- opening ----

TConfFileMgrForm* TConfFileMgrForm::Find() { return TQuarvVclfn::FindForm<TConfFileMgrForm>(); }

// The owner and the callback count only when the window is made. If it exists already, it keeps
// the callback of the first call and the new arguments have no effect.
TConfFileMgrForm* TConfFileMgrForm::Show(QWidget* owner,
                                         const std::function<void(QWidget*)>& onTransferBegin) {
  TConfFileMgrForm* form = Find();
  if (form == nullptr) {
    form = CreateForm<TConfFileMgrForm>(owner);
    form->m_onTransferBegin = onTransferBegin;
  }
  TPalvoFormfn::ShowAndActivate(form);
  return form;
}

// A file in ftsWaitFor does not count: an upload that is queued but not begun gives false here.
bool TConfFileMgrForm::IsTransferring() const {
  const TConfFileList& files = FileList();
  for (int i = 0; i < files.GetCount(); ++i) {
    const TFileTransStatusEnum status = files.GetItem(i)->Status;
    if (status == ftsUploading || status == ftsUploadPaused || status == ftsDownloading ||
        status == ftsDownloadPaused)
      return true;
  }
  return false;
}

// Fetched anew at each call and not kept, since the list belongs to the conference state and not
// to this window.
TConfFileList& TConfFileMgrForm::FileList() const { return WindowCtx().Conf().FileList(); }

int64_t TConfFileMgrForm::ConfID() const {
  const TConf* conf = WindowCtx().Conf().CurrentConf();
  return conf != nullptr ? conf->ConfID : 0;
}

// The test for 0 is needed because ConfID() is 0 without a conference: a message for group 0 would
// then compare equal and be taken for ours.
bool TConfFileMgrForm::IsMyConf(int groupType, int64_t groupId) const {
  return groupType == gtConf && groupId != 0 && groupId == ConfID();
}

// False without a current user. The answer can change while the window is open, as the chair
// passes to someone else, so it is worked out at each use.
bool TConfFileMgrForm::CanManage(const TConfFile& file) const {
  const TUser* me = WindowCtx().Me();
  return me != nullptr && (file.FromUserID == me->GetUserID() || me->IsConfChair());
}

QStringList TConfFileMgrForm::Files() const {
  QStringList rows;
  const TConfFileList& files = FileList();
  for (int i = 0; i < files.GetCount(); ++i) {
    TConfFile* file = files.GetItem(i);
    // Rounded, not cut: 3 of 8 bytes is 37.5 and gives 38. In the default rounding mode a half
    // goes to the even number, so 1 of 8, 12.5, gives 12. A file of size 0 reports 0 and avoids
    // the division.
    const int percent = file->FileSize > 0
                            ? static_cast<int>(std::nearbyint(static_cast<double>(file->BytesTransed) /
                                                              static_cast<double>(file->FileSize) * 100.0))
                            : 0;
    rows << QStringLiteral("%1|%2|%3|%4")
                .arg(file->GetShortName(), file->GetUploaderText(),
                     QuarvEnumInfo(file->Status).Name(file->Status))
                .arg(percent);
  }
  return rows;
}

// ---- rows ----

TConfFile* TConfFileMgrForm::RowFile(int row) const {
  // Null for an index outside the list. Callers pass the result of indexOfTopLevelItem, which is
  // -1 for an item it does not know, and rely on this test.
  const TConfFileList& files = FileList();
  return row >= 0 && row < files.GetCount() ? files.GetItem(row) : nullptr;
}

int TConfFileMgrForm::RowOf(const TConfFile* file) const { return FileList().IndexOf(file); }

QVariant TConfFileMgrForm::RowData(int row, int column, int role) const {
  TConfFile* file = RowFile(row);
  // The files may have become fewer than the rows until RefreshList runs; a row without a file
  // then shows as blank.
  if (file == nullptr) return {};
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
    switch (column) {
      case kName:
        return file->GetShortName();
      case kUser:
        return file->GetUploaderText();
      case kTime:
        return file->GetUploadTimeText();
      case kSize:
        return file->GetSizeText();
      case kOperation:
        // The cell is painted by hand, so the display text stays empty, or the view would draw it
        // under the links. Assistive tools cannot read that painting and get the progress text
        // instead, for a file with a size that is not idle.
        return role == Qt::AccessibleTextRole && file->FileSize > 0 && file->Status != ftsIdle
                   ? ProgressText(*file)
                   : QVariant();
      default:
        return {};
    }
  }
  // The icon and the check box belong to the name column alone.
  if (column != kName) return {};
  if (role == Qt::DecorationRole) {
    // The icon goes by the file's name, and files with the same index share one entry of m_icons,
    // so a repaint does not make the icon again.
    const int index = IconsForm().sil32.GetFileIconIndex(file->GetShortName());
    auto it = m_icons.find(index);
    if (it == m_icons.end()) it = m_icons.insert(index, IconsForm().sil32.GetIcon(index));
    return *it;
  }
  // The view asks for this at each paint, which is why a changed Checked mark needs nothing more
  // than RepaintList.
  if (role == Qt::CheckStateRole) return static_cast<int>(file->Checked ? Qt::Checked : Qt::Unchecked);
  return {};
}

void TConfFileMgrForm::RefreshList(const std::vector<TConfFile*>* added) {
  // The entries are keyed by the file's address. A deleted file's entry must not stay, as a new
  // file could be made at the same address and inherit its rectangles.
  m_hits.clear();
  const int count = FileList().GetCount();
  // Rows come and go only at the end, which keeps each row's stored number equal to its place.
  // With 5 rows and 8 files, rows 5, 6 and 7 are added in one go; with 5 rows and 3 files, items 4
  // and 3 are removed.
  if (lvFiles->topLevelItemCount() < count) {
    QList<QTreeWidgetItem*> rows;
    for (int row = lvFiles->topLevelItemCount(); row < count; ++row) rows << new TConfFileRow(this, row);
    lvFiles->addTopLevelItems(rows);
  }
  while (lvFiles->topLevelItemCount() > count)
    delete lvFiles->takeTopLevelItem(lvFiles->topLevelItemCount() - 1);
  lvFiles->SetSortColumn(SortColumn);
  lvFiles->SetSortDesc(SortDescending);
  if (added != nullptr && !added->empty()) {
    // The new files replace the old selection. This touches only the selection, not the check
    // marks the commands work on.
    lvFiles->clearSelection();
    for (TConfFile* file : *added)
      if (QTreeWidgetItem* item = lvFiles->topLevelItem(RowOf(file))) item->setSelected(true);
    if (QTreeWidgetItem* last = lvFiles->topLevelItem(RowOf(added->back()))) {
      // NoUpdate moves the focus alone; the default would reduce the selection to this one row and
      // lose the other added files.
      lvFiles->setCurrentItem(last, 0, QItemSelectionModel::NoUpdate);
      lvFiles->scrollToItem(last);
    }
  }
  RepaintList();
}

// Selection and focus belong to item positions, while the sort moves the files beneath them. So
// the files are noted first and their new rows selected afterwards: a selected file going from row
// 2 to row 0 leaves item 2 and selects item 0.
void TConfFileMgrForm::SortList() {
  std::vector<const TConfFile*> selected;
  for (QTreeWidgetItem* item : lvFiles->selectedItems())
    selected.push_back(RowFile(lvFiles->indexOfTopLevelItem(item)));
  const TConfFile* current = lvFiles->currentItem() != nullptr
                                 ? RowFile(lvFiles->indexOfTopLevelItem(lvFiles->currentItem()))
                                 : nullptr;
  FileList().Sort(SortColumn, SortDescending);
  if (selected.empty() && current == nullptr) return;
  // Keeps itemSelectionChanged from running UpdateActions for each step of the restoring. Nothing
  // is missed, as the command states depend on the check marks and a sort leaves those alone.
  const QSignalBlocker block(lvFiles);
  lvFiles->clearSelection();
  for (const TConfFile* file : selected)
    if (QTreeWidgetItem* item = lvFiles->topLevelItem(RowOf(file))) item->setSelected(true);
  if (current != nullptr)
    if (QTreeWidgetItem* item = lvFiles->topLevelItem(RowOf(current)))
      lvFiles->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
}

// The painted rows keep their hot rectangles: a click whose press already
// repainted the row still finds the element it was released on.
void TConfFileMgrForm::RepaintList() { lvFiles->viewport()->update(); }

// Each accepted click turns the direction round, also on a different column. From the start, name
// ascending, a click on the time column sorts by time descending and a second click ascending.
void TConfFileMgrForm::lvFilesColumnClick(int column) {
  // The operation column has no order of its own, so a click on its header changes nothing.
  if (column < kName || column > kSize) return;
  SortDescending = !SortDescending;
  SortColumn = column;
  SortList();
  RefreshList();
}

// ---- checking ----

void TConfFileMgrForm::UpdateCheckAll() {
  const int count = FileList().GetCount();
  const QSignalBlocker block(cbCheckAll);
  // The count test keeps the box clear for an empty list, where 0 checked of 0 would otherwise
  // tick it. With 3 files it is ticked at 3 checked and clear at 2.
  cbCheckAll->setChecked(count > 0 && FileList().GetCheckedCount() == count);
}

// Goes before a command started from a single row, so that the command meets this file only. The
// list's selection is left as it is.
void TConfFileMgrForm::CheckOnlyFile(TConfFile* file) {
  FileList().CheckOnly(file);
  RepaintList();
  UpdateCheckAll();
  UpdateActions();
}

void TConfFileMgrForm::CheckAll() {
  TConfFileList& files = FileList();
  for (int i = 0; i < files.GetCount(); ++i) files.GetItem(i)->Checked = true;
  RepaintList();
  UpdateCheckAll();
  UpdateActions();
}

void TConfFileMgrForm::cbCheckAllClick() {
  TConfFileList& files = FileList();
  // When the click arrives the box already has its new state, which is copied to the files; so
  // UpdateCheckAll is not needed afterwards.
  for (int i = 0; i < files.GetCount(); ++i) files.GetItem(i)->Checked = cbCheckAll->isChecked();
  RepaintList();
  UpdateActions();
}

// The pointers are borrowed from the conference's list and hold only until a file is removed from
// it, so the result should not be kept across events.
std::vector<TConfFile*> TConfFileMgrForm::CheckedFiles() const {
  std::vector<TConfFile*> checked;
  const TConfFileList& files = FileList();
  for (int i = 0; i < files.GetCount(); ++i)
    if (files.GetItem(i)->Checked) checked.push_back(files.GetItem(i));
  return checked;
}

// ---- command states ----

bool TConfFileMgrForm::AnyChecked(bool needsOnline, const std::function<bool(const TConfFile&)>& test) const {
  // Offline is decided before the files are looked at. Commands that pass false stay available
  // without a connection.
  if (needsOnline && !WindowCtx().IsOnline()) return false;
  // One fitting file is enough. With an idle and an uploading file checked, both download and
  // pause upload are enabled, and each command has to pick the files in its own state.
  for (const TConfFile* file : CheckedFiles())
    if (test(*file)) return true;
  return false;
}

bool TConfFileMgrForm::CanPauseUpload() const {
  return AnyChecked(true, [](const TConfFile& f) { return f.Status == ftsUploading; });
}

bool TConfFileMgrForm::CanResumeUpload() const {
  return AnyChecked(true, [](const TConfFile& f) { return f.Status == ftsUploadPaused; });
}

bool TConfFileMgrForm::CanCancelUpload() const {
  // The two cancel commands do not ask for a connection, so a transfer can be given up while
  // offline.
  return AnyChecked(
      false, [](const TConfFile& f) { return f.Status == ftsUploading || f.Status == ftsUploadPaused; });
}

bool TConfFileMgrForm::CanDownload() const {
  return AnyChecked(true, [](const TConfFile& f) { return f.Status == ftsIdle; });
}

bool TConfFileMgrForm::CanPauseDownload() const {
  return AnyChecked(true, [](const TConfFile& f) { return f.Status == ftsDownloading; });
}

bool TConfFileMgrForm::CanResumeDownload() const {
  return AnyChecked(true, [](const TConfFile& f) { return f.Status == ftsDownloadPaused; });
}

bool TConfFileMgrForm::CanCancelDownload() const {
  return AnyChecked(
      false, [](const TConfFile& f) { return f.Status == ftsDownloading || f.Status == ftsDownloadPaused; });
}

bool TConfFileMgrForm::CanDelete() const {
  // Enabled as soon as one checked file is idle and mine to manage, even if other checked files
  // are not.
  return AnyChecked(true, [this](const TConfFile& f) { return f.Status == ftsIdle && CanManage(f); });
}

bool TConfFileMgrForm::CanRename() const {
  if (!WindowCtx().IsOnline()) return false;
  const std::vector<TConfFile*> checked = CheckedFiles();
  // The size is tested first because front() on an empty vector is undefined. Renaming takes
  // exactly one file: with two checked it is off, even if both could be renamed singly.
  return checked.size() == 1 && checked.front()->Status == ftsIdle && CanManage(*checked.front());
}

// Must run after any change to check marks, file status, connection or rights, as the actions keep
// the states last set. The upload entries are not touched here.
void TConfFileMgrForm::UpdateActions() {
  acPauseUpload->setEnabled(CanPauseUpload());
  acResumeUpload->setEnabled(CanResumeUpload());
  acCancelUpload->setEnabled(CanCancelUpload());
  const bool download = CanDownload();
  for (QAction* action : {acDownloadFile, acDownloadToMyFileCab, acDownloadToCompanyFileCab})
    action->setEnabled(download);
  acPauseDownload->setEnabled(CanPauseDownload());
  acResumeDownload->setEnabled(CanResumeDownload());
  acCancelDownload->setEnabled(CanCancelDownload());
  acDelete->setEnabled(CanDelete());
  acRename->setEnabled(CanRename());
  const bool hasRows = FileList().GetCount() > 0;
  acCheckAll->setEnabled(hasRows);
  cbCheckAll->setVisible(hasRows);
}

void TConfFileMgrForm::ShowMenuAt(const QPoint& globalPos) {
  // Comes first, because the visibility below is read from the enabled states it sets.
  UpdateActions();
  const TUser* me = WindowCtx().Me();
  const bool registered = me != nullptr && me->BaseInfo().AccountType == 1;
  const bool fileCab = me != nullptr && me->PermissionInfo().CanFileCab;
  // Uploads concern no listed file, so they are offered only when nothing is checked, as after a
  // right click on the blank area with no marks set.
  const bool noneChecked = FileList().GetCheckedCount() == 0;
  for (QAction* action : {acUploadFile, acUploadEncryptFile})
    action->setVisible(registered && action->isEnabled() && noneChecked);
  for (QAction* action : {acUploadFromMyFileCab, acUploadFromCompanyFileCab})
    action->setVisible(registered && fileCab && action->isEnabled() && noneChecked);
  for (QAction* action : {acPauseUpload, acResumeUpload, acCancelUpload, acDelete, acRename})
    action->setVisible(registered && action->isEnabled());
  // These need no registered account; the copies into a file cabinet below need both the account
  // and the cabinet right.
  for (QAction* action : {acDownloadFile, acPauseDownload, acResumeDownload, acCancelDownload, acCheckAll})
    action->setVisible(action->isEnabled());
  for (QAction* action : {acDownloadToMyFileCab, acDownloadToCompanyFileCab})
    action->setVisible(registered && fileCab && action->isEnabled());
  // A set hook takes the place of exec. Either way the menu must have closed when the call
  // returns, since all entries are made visible again right after.
  if (GuiServices().RunPopupMenu)
    GuiServices().RunPopupMenu(ppConfFiles, globalPos);
  else
    ppConfFiles->exec(globalPos);
  // Hidden entries still answer their keys; the file-cabinet ones keep the right.
  for (QAction* action : ppConfFiles->actions()) action->setVisible(true);
  for (QAction* action :
       {acUploadFromMyFileCab, acUploadFromCompanyFileCab, acDownloadToMyFileCab, acDownloadToCompanyFileCab})
    action->setVisible(fileCab);
}

// Unlike ShowMenuAt this leaves the visibility alone: entries that cannot be used now are shown
// greyed.
void TConfFileMgrForm::DropDown(QMenu* menu, const QPoint& at) {
  UpdateActions();
  if (GuiServices().RunPopupMenu)
    GuiServices().RunPopupMenu(menu, at);
  else
    menu->exec(at);
}

// ---- painting ----

QString TConfFileMgrForm::ProgressText(const TConfFile& file) const {
  const double percent =
      file.FileSize > 0 ? static_cast<double>(file.BytesTransed) / static_cast<double>(file.FileSize) * 100.0
                        : 0;
  // Only the %1 is a place marker; the second % has no digit after it and stays as text. 410 of
  // 1024 bytes is 40.04 and gives "40%".
  const QString text = QStringLiteral("%1%").arg(static_cast<int>(std::nearbyint(percent)));
  if (file.Status == ftsUploadPaused || file.Status == ftsDownloadPaused)
    return QStringLiteral("%1(%2)").arg(text, ResPauseBtnCaption.Text());
  return text;
}

// The pointer leads into m_hits, where the next paint of the row overwrites the entry and
// RefreshList or scrolling removes it; copy the entry before doing anything that may cause either.
const TConfFileRowHits* TConfFileMgrForm::RowHits(const TConfFile* file) const {
  const auto it = m_hits.find(file);
  return it != m_hits.end() ? &it->second : nullptr;
}

void TConfFileMgrForm::CustomDrawItem(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
  if (lvFiles->GetCustomDrawStage() != 1) return;
  TConfFile* file = RowFile(index.row());
  if (file == nullptr) return;
  // Any value other than 1 gets the lock, not just the 2 that stands for an encrypted upload.
  if (index.column() == kName && file->EncryptType != 1) {
    // The lock over the icon's lower left.
    QStyleOptionViewItem cell = option;
    // The style has to know of the check box as well as the icon, since the box moves the icon to
    // the right; without these flags the lock could land beside it.
    cell.features |= QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasCheckIndicator;
    cell.decorationSize = lvFiles->iconSize();
    const QRect icon = lvFiles->style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &cell, lvFiles);
    // QRect::bottom() is the last row inside, hence the + 1. An icon from y 4 with height 32 has
    // its bottom at 35, so the lock starts at 18 and ends on 35 too.
    IconsForm().pilMenus18X18.Draw(*painter, QPointF(icon.left(), icon.bottom() + 1 - kConfLockSize),
                                   kLockPicture);
  } else if (index.column() == kOperation) {
    // White only while the row is selected and the list has the focus; a selected row in an
    // unfocused list keeps the link colour.
    const bool selected = (option.state & QStyle::State_Selected) && lvFiles->hasFocus();
    PaintOperationCell(*painter, option.rect, *file, selected);
  }
}

void TConfFileMgrForm::PaintOperationCell(QPainter& painter, const QRect& rowRect, TConfFile& file,
                                          bool selected) {
  // The entry is made if missing and emptied before anything else, so that the early return below,
  // or a change from links to buttons, leaves no old element to be clicked.
  TConfFileRowHits& hits = m_hits[&file];
  hits = TConfFileRowHits{};
  const QRect cell = rowRect.adjusted(kCellMargin, 0, -kCellMargin, 0);
  // An empty file shows neither links nor a bar. The return also keeps the size from being 0 in
  // the division further down.
  if (cell.width() <= 0 || file.FileSize == 0) return;
  painter.save();
  painter.setClipRect(rowRect);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const QFont font = lvFiles->font();
  if (file.Status == ftsIdle) {
    painter.setPen(selected ? QColor(Qt::white) : QColor::fromRgb(kLinkColor));
    painter.setFont(font);
    const QFontMetrics metrics(font);
    auto link = [&](const QString& text, int x) {
      // The measured width with the list's font is both the drawing area and the area that reacts
      // to the mouse, so the two cannot drift apart.
      const QRect at(x, cell.top() + (cell.height() - metrics.height()) / 2, metrics.horizontalAdvance(text),
                     metrics.height());
      painter.drawText(at, Qt::AlignLeft | Qt::AlignVCenter, text);
      return at;
    };
    hits.DownloadRect = link(ResDownloadBtnCaption.Text(), cell.x());
    if (CanManage(file)) {
      // right() is the last column inside, hence the + 1. A first link at x 8 with width 24 ends
      // at 31, and the next starts at 31 + 1 + 16 = 48.
      hits.RenameRect = link(ResRenameBtnCaption.Text(), hits.DownloadRect.right() + 1 + kLinkGap);
      hits.DeleteRect = link(ResDeleteBtnCaption.Text(), hits.RenameRect.right() + 1 + kLinkGap);
    }
    painter.restore();
    return;
  }
  TCrowdSharePictures& pictures = Pictures().CrowdShare();
  // The arrow shows the direction and the toggle picture whether the transfer runs, so a paused
  // upload has the upload arrow with the resume button.
  const TQuarvBitmap& direction =
      (IsUploadStatus(file.Status) ? pictures.UploadingArrow() : pictures.DownloadingArrow()).GetBitmap();
  const TQuarvBitmap& toggle =
      (IsRunning(file.Status) ? pictures.PauseBtn() : pictures.ResumeBtn()).GetBitmap();
  const TQuarvBitmap& cancel = pictures.StopBtn().GetBitmap();
  auto centred = [&](const TQuarvBitmap& b, int x) {
    return QRect(x, cell.top() + (cell.height() - b.GetHeight()) / 2, b.GetWidth(), b.GetHeight());
  };
  QRect bar;
  // The gaps are not in the sum and come off the bar. With three pictures of 16 the cell must be
  // wider than 48 + 64 = 112; at 113 the gaps of 8, 10 and 8 leave a bar of 39.
  if (direction.GetWidth() + toggle.GetWidth() + cancel.GetWidth() + kMinProgressWidth < cell.width()) {
    const QRect directionAt = centred(direction, cell.x());
    const QRect cancelAt = centred(cancel, cell.x() + cell.width() - cancel.GetWidth());
    const QRect toggleAt = centred(toggle, cancelAt.left() - kCellMargin - toggle.GetWidth());
    direction.Draw(painter, directionAt.topLeft());
    toggle.Draw(painter, toggleAt.topLeft());
    cancel.Draw(painter, cancelAt.topLeft());
    // A waiting upload has nothing to pause or cancel yet.
    if (file.Status != ftsWaitFor) {
      hits.PauseRect = toggleAt;
      hits.CancelRect = cancelAt;
    }
    const int left = directionAt.right() + 1 + kConfBarGapLeft;
    bar = QRect(left, 0, toggleAt.left() - kConfBarGapRight - left, kProgressHeight);
  } else {
    // In a narrow cell the bar stands alone and both button rectangles stay empty. It may be wider
    // than the cell at its least width of 64; the clip set above cuts it off.
    bar = QRect(cell.x(), 0, std::max(kMinProgressWidth, cell.width() - 2), kProgressHeight);
  }
  bar.moveTop(cell.top() + (cell.height() - kProgressHeight) / 2);
  // Rounded like the number in ProgressText, so the filled part and the printed percentage agree.
  const double percent =
      std::nearbyint(static_cast<double>(file.BytesTransed) / static_cast<double>(file.FileSize) * 100.0);
  TPalvofn::DrawProgressBar(painter, QRectF(bar), ProgressText(file), &font, percent);
  painter.restore();
}

// ---- input ----

bool TConfFileMgrForm::eventFilter(QObject* watched, QEvent* event) {
  // The mouse cases break and do not return, so the list still gets the event for its own
  // selection and focus; only handled keys are kept from it. The null test covers the time while
  // the list is being deleted.
  if (lvFiles != nullptr && watched == lvFiles->viewport()) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        ListMousePress(static_cast<QMouseEvent*>(event));
        break;
      case QEvent::MouseButtonRelease:
        ListMouseRelease(static_cast<QMouseEvent*>(event));
        break;
      case QEvent::MouseMove:
        ListMouseMove(static_cast<QMouseEvent*>(event));
        break;
      case QEvent::Leave:
        // Forgotten so that coming back to the same element counts as a change and shows the hint
        // again.
        m_hint.clear();
        lvFiles->viewport()->unsetCursor();
        break;
      default:
        break;
    }
  } else if (lvFiles != nullptr && watched == lvFiles && event->type() == QEvent::KeyPress) {
    return ListKeyPress(static_cast<QKeyEvent*>(event));
  } else if ((watched == btnDownload || watched == btnUpload) && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Down && key->modifiers() == Qt::AltModifier) {
      if (watched == btnDownload)
        DropDown(ppDownload, btnDownload->mapToGlobal(QPoint(0, btnDownload->height())));
      else
        DropDown(ppUpload, btnUpload->mapToGlobal(QPoint(0, btnUpload->height())));
      return true;
    }
  }
  return TBaseForm::eventFilter(watched, event);
}

void TConfFileMgrForm::ListMousePress(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  QTreeWidgetItem* row = lvFiles->itemAt(at);
  TConfFile* file = row != nullptr ? RowFile(lvFiles->indexOfTopLevelItem(row)) : nullptr;
  if (event->button() == Qt::LeftButton) {
    // Stored before the row is looked up, so that a press on the blank area also replaces the old
    // point; otherwise a later release on a link could match an earlier press there.
    MouseDownPoint = at;
    if (file == nullptr) return;
    QStyleOptionViewItem option;
    option.initFrom(lvFiles);
    const QRect rowRect = lvFiles->visualItemRect(row);
    const int boxWidth = lvFiles->style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, lvFiles);
    const int boxMargin = lvFiles->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, lvFiles) + 1;
    // The box area runs the full height of the row and scrolls with it. With a box of 13 and a
    // margin of 3 it covers the first 13 + 3 + 4 = 20 pixels, both ends included.
    if (at.x() >= rowRect.left() && at.x() <= rowRect.left() + boxMargin + boxWidth + kConfCheckSlack) {
      // A press on the box changes this file and leaves the other marks, which is how several
      // files are gathered; a press elsewhere in the row checks this file alone.
      file->Checked = !file->Checked;
      RepaintList();
      UpdateActions();
    } else {
      CheckOnlyFile(file);
    }
    UpdateCheckAll();
  } else if (event->button() == Qt::RightButton) {
    // A checked file keeps the whole group, so the menu works on all of it; an unchecked one
    // becomes the only checked file. On the blank area the marks stay as they are.
    if (file != nullptr && !file->Checked) CheckOnlyFile(file);
    ShowMenuAt(event->globalPosition().toPoint());
  }
}

// The second half of a click: the press has already set the marks, and here the element under both
// points decides on the command. A row not painted since m_hits was cleared has no entry and is
// ignored.
void TConfFileMgrForm::ListMouseRelease(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  QTreeWidgetItem* row = lvFiles->itemAt(at);
  TConfFile* file = row != nullptr ? RowFile(lvFiles->indexOfTopLevelItem(row)) : nullptr;
  const TConfFileRowHits* painted = file != nullptr ? RowHits(file) : nullptr;
  if (painted == nullptr) return;
  // A copy: checking repaints, which clears the painted rows' state.
  const TConfFileRowHits hits = *painted;
  // An element acts only when pressed and released on it.
  auto hit = [&](const QRect& r) { return ConfInRect(r, at) && ConfInRect(r, MouseDownPoint); };
  // The status is the current one, the rectangles are from the last paint. Idle rows fill only the
  // link rectangles and transfers only the button ones, so a row that changed from one to the
  // other without a repaint has nothing to hit.
  switch (file->Status) {
    case ftsIdle:
      if (hit(hits.DownloadRect)) {
        // The commands take no file but go by the check marks, so the clicked file is made the
        // only checked one first.
        CheckOnlyFile(file);
        DropDown(ppDownload, lvFiles->viewport()->mapToGlobal(hits.DownloadRect.bottomLeft()));
      } else if (hit(hits.RenameRect)) {
        CheckOnlyFile(file);
        DoRename();
      } else if (hit(hits.DeleteRect)) {
        CheckOnlyFile(file);
        DoDelete();
      }
      break;
    case ftsUploading:
    case ftsUploadPaused:
      if (hit(hits.PauseRect)) {
        CheckOnlyFile(file);
        // One rectangle serves both directions; the status tells whether the button now shows
        // pause or resume.
        file->Status == ftsUploading ? DoPauseUpload() : DoResumeUpload();
      } else if (hit(hits.CancelRect)) {
        CheckOnlyFile(file);
        DoCancelUpload();
      }
      break;
    case ftsDownloading:
    case ftsDownloadPaused:
      if (hit(hits.PauseRect)) {
        CheckOnlyFile(file);
        file->Status == ftsDownloading ? DoPauseDownload() : DoResumeDownload();
      } else if (hit(hits.CancelRect)) {
        CheckOnlyFile(file);
        DoCancelDownload();
      }
      break;
    // Its buttons are drawn but have no rectangles, so there is nothing to act on.
    case ftsWaitFor:
      break;
  }
}

void TConfFileMgrForm::ListMouseMove(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  QTreeWidgetItem* row = lvFiles->itemAt(at);
  const TConfFile* file = row != nullptr ? RowFile(lvFiles->indexOfTopLevelItem(row)) : nullptr;
  const TConfFileRowHits* hits = file != nullptr ? RowHits(file) : nullptr;
  QString hint;
  if (hits != nullptr) {
    if (ConfInRect(hits->DownloadRect, at))
      hint = ResDownloadBtnCaption.Text();
    else if (ConfInRect(hits->RenameRect, at))
      hint = ResRenameBtnCaption.Text();
    else if (ConfInRect(hits->DeleteRect, at))
      hint = ResDeleteBtnCaption.Text();
    else if (ConfInRect(hits->PauseRect, at))
      hint = IsRunning(file->Status) ? ResPauseBtnCaption.Text() : ResResumeBtnCaption.Text();
    else if (ConfInRect(hits->CancelRect, at))
      hint = IsUploadStatus(file->Status) ? ResCancelUploadBtnCaption.Text()
                                          : ResCancelDownloadBtnCaption.Text();
  }
  if (hint.isEmpty())
    lvFiles->viewport()->unsetCursor();
  else
    lvFiles->viewport()->setCursor(Qt::PointingHandCursor);
  // Moves within one element end here, so the tip is not shown anew at each pixel. Going from one
  // row's download link to the next gives the same text and counts as no change, unless a move
  // between them cleared it.
  if (hint == m_hint) return;
  m_hint = hint;
  lvFiles->viewport()->setToolTip(hint);
  // Shown or hidden at once, without the usual delay; the tool tip set on the viewport keeps Qt's
  // own delayed tip in line with it.
  if (hint.isEmpty())
    QToolTip::hideText();
  else
    QToolTip::showText(event->globalPosition().toPoint(), hint, lvFiles->viewport());
}

// True means the key is used up; false hands it on to the list, which moves with the arrows and
// extends the selection itself.
bool TConfFileMgrForm::ListKeyPress(QKeyEvent* event) {
  // Keys of the number pad carry KeypadModifier, so its Delete key would be missed if only
  // NoModifier were accepted.
  const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
  if (event->key() == Qt::Key_Space && plain) {
    const QList<QTreeWidgetItem*> rows = lvFiles->selectedItems();
    // Each selected row is turned by itself: of two rows with only the first checked, Space leaves
    // only the second checked.
    for (QTreeWidgetItem* row : rows)
      if (TConfFile* file = RowFile(lvFiles->indexOfTopLevelItem(row))) file->Checked = !file->Checked;
    if (!rows.isEmpty()) {
      UpdateCheckAll();
      RepaintList();
      UpdateActions();
    }
    // Used up even with nothing selected, so the list does not apply its own meaning of Space.
    return true;
  }
  // The list's own keys come first where it takes them for itself.
  if (event->key() == Qt::Key_A && event->modifiers() == Qt::ControlModifier) {
    // Goes through the action, which does nothing while it is disabled, as it is for an empty
    // list.
    acCheckAll->trigger();
    return true;
  }
  if (event->key() == Qt::Key_Delete && plain) {
    DoDelete();
    return true;
  }
  if (event->key() == Qt::Key_F2 && plain) {
    DoRename();
    return true;
  }
  if (event->key() == Qt::Key_Menu) {
    QTreeWidgetItem* current = lvFiles->currentItem();
    // As with a right click, an unchecked row becomes the only checked file while a checked one
    // keeps its group.
    if (TConfFile* file = current != nullptr ? RowFile(lvFiles->indexOfTopLevelItem(current)) : nullptr)
      if (!file->Checked) CheckOnlyFile(file);
    const QRect at = current != nullptr ? lvFiles->visualItemRect(current) : QRect();
    // The menu opens at the lower left of the focused row, or in the viewport's top left corner if
    // there is no such row or it has no visible place.
    ShowMenuAt(lvFiles->viewport()->mapToGlobal(at.isValid() ? at.bottomLeft() : QPoint(0, 0)));
    return true;
  }
  return false;
}

}  // namespace quarv
