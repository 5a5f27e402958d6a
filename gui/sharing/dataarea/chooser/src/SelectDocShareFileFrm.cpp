/*
 * Builds the document chooser and turns a choice in it into whiteboard commands. The first show
 * asks for the server's list, the answer arrives over the message bus in OnDocList, and
 * RefreshList brings rows, count text and OK button into line. Checked documents leave through the
 * OK button, CanApply and the queued ShareChecked; a local file goes through ShareLocal, which
 * runs a nested file dialog. Either way a sent share switches the conference to the document
 * layout, and a running modal loop is ended with mrOk. Nested dialogs can outlive the form, so
 * code that continues after one checks a QPointer first.
 */
#include "quarv/SelectDocShareFileFrm.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "quarv/CmdSenders.h"
#include "quarv/Conf.h"
#include "quarv/ConfObject.h"
#include "quarv/EditPaintBox.h"
#include "quarv/FadexFile.h"
#include "quarv/GuiServices.h"
#include "quarv/GuiTimer.h"
#include "quarv/IconSet.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PersonalSpaceFileListBox.h"
#include "quarv/PlaceholderEdit.h"
#include "quarv/QuarvFilefn.h"
#include "quarv/QuarvOpenDialog.h"
#include "quarv/QuarvSystem.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/QuarvWinfn.h"
#include "quarv/SkinHooks.h"
#include "quarv/SkinObject.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/WBoardCmdSender.h"
#include "quarv/WBoardMsgs.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

constexpr int kTopHeight = 36;
constexpr int kHeaderHeight = 24;
constexpr int kSearchWidth = 200;
constexpr int kSearchHeight = 24;
// Starting widths of the header sections: 300 + 150 + 170 = 620 of the form's 644 pixels.
// HeaderResized recomputes the third one from the real header width.
constexpr int kNameColumn = 300;
constexpr int kSizeColumn = 150;
constexpr int kTimeColumn = 170;
// The third header section is this much wider than what the first two leave.
constexpr int kTimeColumnExtra = 10;
constexpr int kShareByWhiteboard = 1;

// The format is a replaceable text, so its placeholder may not fit an int and WideFormat may
// throw. The bare format is shown then, and the exception does not leave RefreshList. With the
// default text a count of 2 gives "共 2 个文件".
QString CountText(const QString& format, int count) {
  try {
    return WideFormat(format, count);
  } catch (const std::exception&) {
    return format;
  }
}

// The conference's data area shows the documents after a share.
void ShowDocumentArea() {
  // The layout value is written before LayoutChanged, so whoever reacts to the change already
  // reads cdleDocShare. Without a current conference only the notification goes out. Callers run
  // this once per share action, not once per document.
  TConfObject& confObject = WindowCtx().Conf();
  if (TConf* conf = confObject.CurrentConf()) conf->Layout().DataOpLayout = cdleDocShare;
  confObject.LayoutChanged(true);
}

}  // namespace

// The widgets come first and the bus listeners near the end, because the handlers use the list,
// the search field and the buttons without null checks. Most captions stay empty here and are
// filled by Translate.
TSelectDocShareFileForm::TSelectDocShareFileForm(QWidget* owner) : TBaseDialogForm(owner) {
  setObjectName(QStringLiteral("SelectDocShareFileForm"));
  resize(kWidth, kHeight);
  SetButtons(kButtonsOkCancel);
  auto* column = new QVBoxLayout(pnlBkClient);
  column->setContentsMargins(kClientBorder, kClientBorder, kClientBorder, 0);
  column->setSpacing(4);

  auto* top = new QHBoxLayout;
  top->setContentsMargins(0, 0, 0, 0);
  top->setSpacing(0);
  btnShareLocal = new QToolButton(pnlBkClient);
  btnShareLocal->setObjectName(QStringLiteral("btnShareLocal"));
  btnShareLocal->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btnShareLocal->setIcon(TIconSet::Icon(QStringLiteral("document-open")));
  btnShareLocal->setFixedHeight(kTopHeight - 8);
  btnShareLocalMenu = new QToolButton(pnlBkClient);
  btnShareLocalMenu->setObjectName(QStringLiteral("btnShareLocalMenu"));
  btnShareLocalMenu->setArrowType(Qt::DownArrow);
  btnShareLocalMenu->setFixedSize(18, kTopHeight - 8);
  ppLocal = new QMenu(this);
  ppLocal->setObjectName(QStringLiteral("ppLocal"));
  acSaveToPersonalSpace = new QAction(QStringLiteral("保存到云"), this);
  acSaveToPersonalSpace->setObjectName(QStringLiteral("acSaveToPersonalSpace"));
  acSaveToPersonalSpace->setCheckable(true);
  // Saving to the personal space is on by default. ShareLocal reads this check state through
  // SaveToPersonalSpace when it sends the file; Execute clears it for guests.
  acSaveToPersonalSpace->setChecked(true);
  ppLocal->addAction(acSaveToPersonalSpace);
  btnShareLocalMenu->setMenu(ppLocal);
  btnShareLocalMenu->setPopupMode(QToolButton::InstantPopup);
  top->addWidget(btnShareLocal);
  top->addWidget(btnShareLocalMenu);
  top->addStretch(1);
  pbSearchEdit = new TEditPaintBox(pnlBkClient);
  pbSearchEdit->setObjectName(QStringLiteral("pbSearchEdit"));
  pbSearchEdit->SetSkinSection(QStringLiteral("CONFUSERLISTSEARCHEDIT"));
  pbSearchEdit->setFixedSize(kSearchWidth, kSearchHeight);
  auto* search = new QHBoxLayout(pbSearchEdit);
  search->setContentsMargins(4, 2, 2, 2);
  search->setSpacing(0);
  edtSearch = new TPlaceholderEdit(pbSearchEdit);
  edtSearch->setObjectName(QStringLiteral("edtSearch"));
  edtSearch->setFrame(false);
  edtSearch->setStyleSheet(QStringLiteral("background: white; color: #1F2933;"));
  btnClear = new QToolButton(pbSearchEdit);
  btnClear->setObjectName(QStringLiteral("btnClear"));
  btnClear->setAutoRaise(true);
  btnClear->setIcon(TIconSet::Icon(QStringLiteral("edit-clear")));
  btnClear->setFixedSize(20, 20);
  skinseam::Attach(btnClear, QStringLiteral("CONFUSERLISTSEARCHCLEARBTN"));
  search->addWidget(edtSearch, 1);
  search->addWidget(btnClear);
  top->addWidget(pbSearchEdit);
  column->addLayout(top);

  hcFiles = new QHeaderView(Qt::Horizontal, pnlBkClient);
  hcFiles->setObjectName(QStringLiteral("hcFiles"));
  // A QHeaderView has no sections without a model, so a model of no rows and three columns is set
  // before resizeSection. Translate casts the model back to QStandardItemModel to set the labels,
  // so the type must stay the same.
  auto* sections = new QStandardItemModel(0, 3, hcFiles);
  hcFiles->setModel(sections);
  hcFiles->resizeSection(0, kNameColumn);
  hcFiles->resizeSection(1, kSizeColumn);
  hcFiles->resizeSection(2, kTimeColumn);
  hcFiles->setSectionsClickable(true);
  hcFiles->setFocusPolicy(Qt::NoFocus);
  hcFiles->setFixedHeight(kHeaderHeight);
  column->addWidget(hcFiles);

  lbFiles = new TPersonalSpaceFileListBox(pnlBkClient);
  lbFiles->setObjectName(QStringLiteral("lbFiles"));
  column->addWidget(lbFiles, 1);
  pnlFileCount = new QLabel(pnlBkClient);
  pnlFileCount->setObjectName(QStringLiteral("pnlFileCount"));
  pnlFileCount->setTextFormat(Qt::PlainText);
  column->addWidget(pnlFileCount);

  btnCheckAll = new QToolButton(pnlBkClient);
  btnCheckAll->setObjectName(QStringLiteral("btnCheckAll"));
  btnCheckAll->setVisible(false);

  acStartShare = new QAction(QStringLiteral("共享该文档"), this);
  acStartShare->setObjectName(QStringLiteral("acStartShare"));
  acDeleteFromServer = new QAction(QStringLiteral("从服务器上删除"), this);
  acDeleteFromServer->setObjectName(QStringLiteral("acDeleteFromServer"));
  ppFiles = new QMenu(this);
  ppFiles->setObjectName(QStringLiteral("ppFiles"));
  ppFiles->addActions({acStartShare, acDeleteFromServer});
  // The list passes the menu pointer by reference and the handler fills in ppFiles, whatever the
  // two int arguments are.
  lbFiles->OnQueryPopupMenu.Set(this, [this](int, int, QMenu*& menu) { menu = ppFiles; });

  tmCheck = new TGuiTimer(this);
  tmCheck->SetInterval(kCheckMs);
  // The Checked flags are plain fields that report no change to this form, so the timer polls
  // them. The OK button can lag behind a check mark by up to one interval, 200 ms.
  connect(tmCheck, &TGuiTimer::Timeout, this, &TSelectDocShareFileForm::CheckTick);

  // Clearing the field with btnClear also ends up here, through textChanged, so the button needs
  // no refresh of its own.
  connect(edtSearch, &QLineEdit::textChanged, this, [this] { RefreshList(); });
  connect(btnClear, &QToolButton::clicked, edtSearch, &QLineEdit::clear);
  connect(hcFiles, &QHeaderView::sectionResized, this, [this] { HeaderResized(); });
  connect(hcFiles, &QHeaderView::sectionClicked, lbFiles, [this] { lbFiles->setFocus(); });
  connect(acStartShare, &QAction::triggered, this, [this] {
    // Sharing from the menu goes through the OK button, so it passes the same online check and
    // hide step in CanApply.
    if (lbFiles->GetCheckedCount() > 0) btnOk->click();
  });
  connect(acDeleteFromServer, &QAction::triggered, this, &TSelectDocShareFileForm::acDeleteFromServerExecute);
  connect(lbFiles, &TBaseDrawListBox::RowActivated, this, [this](int row) { ShareOnly(row); });
  // Mouse events of a scrolling view are delivered to its viewport, not to the view, so the filter
  // has to sit there to see double clicks.
  lbFiles->viewport()->installEventFilter(this);
  // The deferred click: the share runs after the click's events.
  connect(btnShareLocal, &QToolButton::clicked, this, [this] {
    const QPointer<TSelectDocShareFileForm> self(this);
    QTimer::singleShot(0, this, [self] {
      if (self) self->ShareLocal();
    });
  });

  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener<TUIConfMainFormDestroyedMsg>(this, &TSelectDocShareFileForm::OnMainFormDestroyed);
  bus.AddListener<TWBoardServerDocListReportMsg>(this, &TSelectDocShareFileForm::OnDocList);
  tmCheck->Start();
  // The sections were sized before sectionResized was connected, so the list has not heard of the
  // widths yet. This call hands them over.
  HeaderResized();
}

// Listeners go first, so that no message reaches a form that is being destroyed. A file dialog
// still running is rejected; its Execute then returns into ShareLocal, which finds the form gone
// and touches no member.
TSelectDocShareFileForm::~TSelectDocShareFileForm() {
  WindowCtx().Bus().RemoveListener(this);
  if (m_openDialog != nullptr && m_openDialog->Window() != nullptr) m_openDialog->Window()->reject();
}

void TSelectDocShareFileForm::Translate() {
  setWindowTitle(QStringLiteral("文档列表"));
  btnOk->setText(QStringLiteral("共享"));
  btnShareLocal->setText(QStringLiteral("共享本地文档"));
  btnShareLocalMenu->setToolTip(QStringLiteral("保存到云"));
  btnClear->setToolTip(QStringLiteral("清除"));
  ResConfirmDeleteDocFromServer.SetText(QStringLiteral("您确定要从服务器上删除选定的文档吗？"));
  ResFileCountFmt.SetText(QStringLiteral("共 %d 个文件"));
  ResFileName.SetText(QStringLiteral("文件名"));
  ResFileSize.SetText(QStringLiteral("文件大小"));
  ResFileUploadTime.SetText(QStringLiteral("上传时间"));
  ResSearchEditHint.SetText(QStringLiteral("输入关键字搜索"));
  ResSystemPrintingNoShareDocRetry.SetText(
      QStringLiteral("系统正在进行文档打印作业，无法共享新的文档，请稍候再试。"));
  // The texts are assigned before the base call and read back after it, so the header labels,
  // placeholder and accessible names take whatever the base call leaves in them. RefreshList comes
  // last because it rewrites the count with the current format.
  TBaseDialogForm::Translate();
  auto* sections = static_cast<QStandardItemModel*>(hcFiles->model());
  sections->setHorizontalHeaderLabels({ResFileName.Text(), ResFileSize.Text(), ResFileUploadTime.Text()});
  edtSearch->SetPlaceholder(ResSearchEditHint.Text());
  edtSearch->setAccessibleName(ResSearchEditHint.Text());
  btnClear->setAccessibleName(btnClear->toolTip());
  btnShareLocalMenu->setAccessibleName(btnShareLocalMenu->toolTip());
  lbFiles->setAccessibleName(ResFileName.Text());
  RefreshList();
}

// ---- opening and closing ----

bool TSelectDocShareFileForm::Execute(QWidget* owner) {
  QuarvAssert(owner != nullptr, QStringLiteral("TSelectDocShareFileForm::Execute needs its owner"));
  TSelectDocShareFileForm* form = CreateForm<TSelectDocShareFileForm>(owner);
  const QPointer<TSelectDocShareFileForm> alive(form);
  bool ok = false;
  if (WindowCtx().IsGuestUser()) {
    form->acSaveToPersonalSpace->setChecked(false);
    ok = form->ShareLocal();
  } else {
    form->SetBorderStyle(bsDialog);
    const TConf* conf = WindowCtx().Conf().CurrentConf();
    if (conf != nullptr && conf->Layout().MainLayout == cmleDataOpFullScreen)
      TQuarvWinfn::SetTopMost(form, true);
    ok = form->ShowModal() == mrOk;
  }
  // The form may already have been deleted while its modal run or file dialog was on the stack.
  // The QPointer is null then, and deleting null does nothing.
  delete alive.data();
  return ok;
}

void TSelectDocShareFileForm::CloseOpenForm() {
  TSelectDocShareFileForm* form = TQuarvVclfn::FindForm<TSelectDocShareFileForm>();
  if (form == nullptr) return;
  // The inner dialog has to end before the form, since its event loop runs on top of the form's.
  // reject() only asks that loop to finish; ShareLocal is still on the stack when Close runs and
  // continues after it.
  if (form->m_openDialog != nullptr && form->m_openDialog->Window() != nullptr)
    form->m_openDialog->Window()->reject();
  form->Close();
}

void TSelectDocShareFileForm::OnMainFormDestroyed(TUIConfMainFormDestroyedMsg&) { CloseOpenForm(); }

void TSelectDocShareFileForm::showEvent(QShowEvent* event) {
  TBaseDialogForm::showEvent(event);
  // A form can be shown more than once, but the list is requested on the first show only.
  if (m_asked) return;
  m_asked = true;
  WindowCtx().CmdSenders().WBoard().EnumServerDocs();
}

// ---- the list ----

void TSelectDocShareFileForm::OnDocList(TWBoardServerDocListReportMsg& msg) {
  auto docs = New<TFadexDocList>();
  try {
    docs->LoadFromXmlBuffer(msg.GetData(), msg.Data().size());
  } catch (const std::exception&) {
    // An unreadable list shows no documents.
    docs->Clear();
  }
  lbFiles->Files().LoadFromFadexDocList(*docs);
  RefreshList();
}

// The keyword is set before the rows are counted, because GetCount gives the rows that pass the
// filter. With three documents and two matches the text says 2.
void TSelectDocShareFileForm::RefreshList() {
  lbFiles->SetKeyword(edtSearch->text());
  lbFiles->UpdateRowCount();
  pnlFileCount->setText(CountText(ResFileCountFmt.Text(), lbFiles->GetCount()));
  btnOk->setEnabled(lbFiles->GetCheckedCount() > 0);
}

// Keeps the OK button in step with the check marks and holds btnCheckAll hidden.
void TSelectDocShareFileForm::CheckTick() {
  btnCheckAll->setVisible(false);
  btnOk->setEnabled(lbFiles->GetCheckedCount() > 0);
}

void TSelectDocShareFileForm::HeaderResized() {
  lbFiles->SetFileNameColWidth(hcFiles->sectionSize(0));
  lbFiles->SetFileSizeColWidth(hcFiles->sectionSize(1));
  // The third section takes what the first two leave, plus 10. A header 640 wide with sections of
  // 300 and 150 gives 640 - 300 - 150 + 10 = 200. When the first two use up everything and the
  // rest is not positive, the third keeps its width.
  const int rest = hcFiles->width() - hcFiles->sectionSize(0) - hcFiles->sectionSize(1) + kTimeColumnExtra;
  if (rest > 0 && hcFiles->sectionSize(2) != rest) {
    // resizeSection emits sectionResized, which is connected to this very method; the blocker
    // prevents the nested call.
    const QSignalBlocker block(hcFiles);
    hcFiles->resizeSection(2, rest);
  }
}

bool TSelectDocShareFileForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lbFiles->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    const int row = lbFiles->RowAtPos(at.x(), at.y());
    if (row >= 0) {
      ShareOnly(row);
      // The double click ends here once a row was hit, so the list does not handle it as well. A
      // click below the last row goes on to the base class.
      return true;
    }
  }
  return TBaseDialogForm::eventFilter(watched, event);
}

void TSelectDocShareFileForm::ShareOnly(int row) {
  TPersonalSpaceFile* chosen = lbFiles->GetItem(row);
  if (chosen == nullptr) return;
  TPersonalSpaceFileList& files = lbFiles->Files();
  // The row counts filtered rows while Files() holds the whole list, so the two indexes can differ
  // under a keyword. Comparing pointers finds the right document and also unchecks those the
  // keyword hides.
  for (int i = 0; i < files.GetCount(); ++i) files.GetItem(i)->Checked = files.GetItem(i) == chosen;
  lbFiles->viewport()->update();
  // click() does nothing on a disabled button, and the next timer tick may be 200 ms away, so the
  // button is enabled here first.
  btnOk->setEnabled(true);
  btnOk->click();
}

void TSelectDocShareFileForm::acDeleteFromServerExecute() {
  if (lbFiles->GetCheckedCount() == 0) return;
  if (!SkinObject().Confirm(this, ResConfirmDeleteDocFromServer.Text())) return;
  if (!TPalvoFormfn::CheckOnline(this)) return;
  TPersonalSpaceFileList& files = lbFiles->Files();
  TWBoardCmdSender& sender = WindowCtx().CmdSenders().WBoard();
  // Runs from the end, because Delete(i) moves the later entries down. With entries 0 and 2
  // checked, 2 goes first and 0 keeps its index.
  for (int i = files.GetCount() - 1; i >= 0; --i) {
    TPersonalSpaceFile* file = files.GetItem(i);
    // Only documents the user can see are deleted: a checked one that the keyword hides stays on
    // the server and in the list.
    if (!file->Checked || !file->MatchKeyword(lbFiles->Keyword())) continue;
    sender.DeleteServerDoc(file->FileID);
    files.Delete(i);
  }
  RefreshList();
  lbFiles->viewport()->update();
}

// ---- sharing ----

bool TSelectDocShareFileForm::CanApply() {
  if (!TPalvoFormfn::CheckOnline(this)) return false;
  hide();
  // The shares follow once the form is hidden; the modal run ends there.
  const QPointer<TSelectDocShareFileForm> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self) self->ShareChecked();
  });
  return false;
}

void TSelectDocShareFileForm::ShareChecked() {
  WindowContext& app = WindowCtx();
  const TConf* conf = app.Conf().CurrentConf();
  // Without a current conference the id sent is 0; ShareLocal does the same.
  const int64_t confId = conf != nullptr ? conf->ConfID : 0;
  TPersonalSpaceFileList& files = lbFiles->Files();
  int sent = 0;
  for (int i = 0; i < files.GetCount(); ++i) {
    const TPersonalSpaceFile* file = files.GetItem(i);
    if (!file->Checked) continue;
    app.CmdSenders().WBoard().CreateFromServerDoc(gtConf, confId, file->FileID, file->FileName,
                                                  file->FileSize, file->PageCount, file->Location);
    ++sent;
  }
  // One layout change after the loop covers all requests, so two documents still give a single
  // notification.
  if (sent > 0) ShowDocumentArea();
  SetModalResult(mrOk);
}

bool TSelectDocShareFileForm::SaveToPersonalSpace() const { return acSaveToPersonalSpace->isChecked(); }

// Checks what can be known before the file dialog (online, no running print), then what may have
// changed meanwhile or depends on the file. Refusals for printing or an empty file set no modal
// result, so an open chooser stays open for another try.
bool TSelectDocShareFileForm::ShareLocal() {
  WindowContext& app = WindowCtx();
  if (!TPalvoFormfn::CheckOnline(this)) return false;
  if (!app.Conf().PrintingWBoardID.isEmpty()) {
    SkinObject().ShowInfo(this, ResSystemPrintingNoShareDocRetry.Text());
    return false;
  }
  TQuarvOpenDialog dialog;
  dialog.Filter = ConfStr().DocSharingFileFilter;
  // The dialog lives on this stack frame, so the pointer is valid only until Execute returns and
  // is reset right after. CloseOpenForm and the destructor use it to end the dialog from outside.
  m_openDialog = &dialog;
  const QPointer<TSelectDocShareFileForm> self(this);
  const bool chosen = dialog.Execute(this);
  // The form can be deleted while the dialog runs. This test must stay ahead of every member
  // access, the reset of m_openDialog included.
  if (!self) return false;
  m_openDialog = nullptr;
  if (!chosen || dialog.FileName.isEmpty()) return false;
  // The permission is read after the dialog, since the presenter role can be lost while it is
  // open.
  const TUser* me = app.Me();
  if (me == nullptr || !me->HasControlPermission()) {
    // For a guest there is no modal run to end, and the return value alone carries the result.
    if (InModalLoop()) SetModalResult(mrCancel);
    return false;
  }
  if (TQuarvFilefn::GetFileSize(dialog.FileName) == 0) {
    QString text;
    try {
      text = WideFormat(AppStr().CannotShareEmptyFileFmt, dialog.FileName);
    } catch (const std::exception&) {
      text = AppStr().CannotShareEmptyFileFmt;
    }
    SkinObject().ShowInfo(this, text);
    return false;
  }
  hide();
  const TConf* conf = app.Conf().CurrentConf();
  app.CmdSenders().WBoard().CreateDocShare(gtConf, dialog.FileName, SaveToPersonalSpace(), kShareByWhiteboard,
                                           conf != nullptr ? conf->ConfID : 0);
  ShowDocumentArea();
  if (InModalLoop()) SetModalResult(mrOk);
  return true;
}

}  // namespace quarv
