/*
 * Builds the file cabinet window, whose tabs each stand for a kind of cabinet, and keeps one list
 * frame per cabinet opened. ShowTab is the hub: it shows the frame of a cabinet found in FileCabs,
 * or else hides the frames, notes the wanted cabinet in PendingType and PendingDestID and asks for
 * its base info. OnBaseInfoReport stores the answer and, if it is the one awaited, clicks the tab
 * again so that ShowTab finds it. The tool bar actions act on CurrentFrame, which is null while no
 * list is shown, and a timer refreshes their enabled state.
 */
#include "quarv/FileCabMainFrm.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "quarv/AllDataList.h"
#include "quarv/FileBoxMsgs.h"
#include "quarv/FileCabFileListFram.h"
#include "quarv/FileCabFolder.h"
#include "quarv/FileCabObject.h"
#include "quarv/FileCabTypes.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiTimer.h"
#include "quarv/IconSet.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PalvoUtils.h"
#include "quarv/PubGroup.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/ServiceWindows.h"
#include "quarv/SimpleTextReminderFrm.h"
#include "quarv/SkinHooks.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"
#include "quarv/WindowMessage.h"

namespace quarv {

namespace filecabmain {

// The tool bar's pictures from the icon set, in pilFileCab's order.
const char* const kPictures[] = {"cloud-upload", "document-encrypt", "folder-new", "cloud-download",
                                 "edit-delete"};

}  // namespace filecabmain

TFileCabMainForm::TFileCabMainForm(QWidget* owner) : TBaseForm(owner) {
  setObjectName(QStringLiteral("FileCabMainForm"));
  SetBorderStyle(bsSizeable);
  SetBorderIcons(true, false, true);
  setMinimumSize(kMinWidth, kMinHeight);
  resize(kMinWidth + 50, kMinHeight + 60);
  // The icon set fills the list first, so that it is complete even when no strip loads below. Its
  // order must match the picture indexes passed in BuildActions.
  for (const char* picture : filecabmain::kPictures)
    pilFileCab.Add(TIconSet::Render(QLatin1String(picture), QSize(kPictureWidth, kPictureHeight)));
  // A strip in the shipped or the language's pictures replaces them;
  // without one the icon set draws them in the skin's colours.
  m_pictureStrip = TPalvofn::LoadImageListFromFile(pilFileCab, QStringLiteral("TFileCabMainForm"),
                                                   QStringLiteral("pilFileCab"));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // ---- the tabs ----
  pnlTabs = new QWidget(this);
  pnlTabs->setObjectName(QStringLiteral("pnlTabs"));
  pnlTabs->setFixedHeight(kBarHeight);
  pnlTabs->setAttribute(Qt::WA_StyledBackground);
  skinseam::Attach(pnlTabs, QStringLiteral("IMTABPAGEPANEL"));
  auto* tabs = new QHBoxLayout(pnlTabs);
  tabs->setContentsMargins(0, 0, 0, 0);
  tabs->setSpacing(0);
  m_tabs = new QButtonGroup(this);
  m_tabs->setExclusive(true);
  auto tab = [&](const char* name) {
    auto* button = new QToolButton(pnlTabs);
    button->setObjectName(QLatin1String(name));
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setFixedSize(kTabWidth, kBarHeight);
    skinseam::Attach(button, QStringLiteral("FileCabTabButton"));
    m_tabs->addButton(button);
    tabs->addWidget(button);
    return button;
  };
  btnMyFileCab = tab("btnMyFileCab");
  btnCompanyFileCab = tab("btnCompanyFileCab");
  btnPubGroupFileCab = tab("btnPubGroupFileCab");
  btnPubGroupFileCab->hide();
  tabs->addStretch(1);
  connect(btnMyFileCab, &QToolButton::clicked, this, &TFileCabMainForm::btnMyFileCabClick);
  connect(btnCompanyFileCab, &QToolButton::clicked, this, &TFileCabMainForm::btnCompanyFileCabClick);
  connect(btnPubGroupFileCab, &QToolButton::clicked, this, &TFileCabMainForm::btnPubGroupFileCabClick);
  layout->addWidget(pnlTabs);

  // ---- the tool bar ----
  pnlButtons = new QWidget(this);
  pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
  pnlButtons->setFixedHeight(kBarHeight);
  pnlButtons->setAttribute(Qt::WA_StyledBackground);
  skinseam::Attach(pnlButtons, QStringLiteral("FileCabToolBar"));
  // cbxPubGroups is not in the bar's layout, so the filter has to place it again on resize and
  // show.
  pnlButtons->installEventFilter(this);
  auto* buttons = new QHBoxLayout(pnlButtons);
  buttons->setContentsMargins(4, 0, 0, 0);
  buttons->setSpacing(2);
  auto button = [&](const char* name) {
    auto* b = new QToolButton(pnlButtons);
    b->setObjectName(QLatin1String(name));
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::StrongFocus);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setFixedSize(kButtonWidth, kButtonHeight);
    b->setIconSize(QSize(kPictureWidth, kPictureHeight));
    buttons->addWidget(b);
    return b;
  };
  btnUploadFile = button("btnUploadFile");
  btnUploadEncryptFile = button("btnUploadEncryptFile");
  btnCreateFolder = button("btnCreateFolder");
  btnDownloadFile = button("btnDownloadFile");
  btnDelete = button("btnDelete");
  buttons->addStretch(1);
  // Placed by pnlButtonsResize.
  cbxPubGroups = new QComboBox(pnlButtons);
  cbxPubGroups->setObjectName(QStringLiteral("cbxPubGroups"));
  cbxPubGroups->hide();
  // This signal also fires when code changes the index, so the methods below that set it do so
  // under a QSignalBlocker.
  connect(cbxPubGroups, &QComboBox::currentIndexChanged, this, &TFileCabMainForm::cbxPubGroupsChange);
  pnlButtons->hide();
  layout->addWidget(pnlButtons);

  // ---- the frames ----
  pnlFileCabList = new QWidget(this);
  pnlFileCabList->setObjectName(QStringLiteral("pnlFileCabList"));
  m_frameLayout = new QVBoxLayout(pnlFileCabList);
  m_frameLayout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(pnlFileCabList, 1);

  // Needs pnlTabs, pnlButtons, the five tool buttons and m_pictureStrip, all set above.
  BuildActions();
  setTabOrder(btnMyFileCab, btnCompanyFileCab);
  setTabOrder(btnCompanyFileCab, btnPubGroupFileCab);
  setTabOrder(btnPubGroupFileCab, btnUploadFile);

  SetupTabs();
  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener<TFileCabBaseInfoReportMsg>(this, &TFileCabMainForm::OnBaseInfoReport);
  bus.AddListener<TUIIMUserBaseInfoChangedMsg>(this, &TFileCabMainForm::OnUserBaseInfoChanged);
  tmActions = new TGuiTimer(this);
  tmActions->SetInterval(kActionsMs);
  connect(tmActions, &TGuiTimer::Timeout, this, &TFileCabMainForm::UpdateActions);
  tmActions->Start();
  UpdateActions();
}

// The frames are deleted by hand because Qt would destroy child widgets only in the base
// destructor, after this class's own members are gone.
TFileCabMainForm::~TFileCabMainForm() {
  WindowCtx().Bus().RemoveListener(this);
  // The frames end their subscriptions while their cabinet objects live.
  for (TFileCabFileListFrame* frame : m_frames) delete frame;
  m_frames.clear();
  CurrentFrame = nullptr;
}

void TFileCabMainForm::BuildActions() {
  // The picture number indexes both pilFileCab and kPictures, whose orders must agree; -1 makes an
  // action without an icon.
  auto make = [this](const char* name, const QKeySequence& key, int picture, auto slot) {
    auto* action = new QAction(this);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(key);
    // The list has the same keys for itself: these act from the tabs and
    // the tool bar only, so that no key is claimed twice.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    if (picture >= 0)
      action->setIcon(m_pictureStrip ? pilFileCab.GetIcon(picture)
                                     : TIconSet::Icon(QLatin1String(filecabmain::kPictures[picture])));
    connect(action, &QAction::triggered, this, slot);
    // With this shortcut context a key works only while the focus is in a widget that holds the
    // action or in one of its children, hence both panels.
    pnlTabs->addAction(action);
    pnlButtons->addAction(action);
    return action;
  };
  // Read at the moment of the trigger, as CurrentFrame changes with the tabs.
  auto frame = [this] { return CurrentFrame; };
  // DoUpload takes 1 for a plain upload and 2 for an encrypted one.
  acUploadFile = make("acUploadFile", QKeySequence(Qt::CTRL | Qt::Key_U), kUploadPicture, [frame] {
    if (TFileCabFileListFrame* f = frame()) f->DoUpload(1);
  });
  acUploadEncryptFile = make("acUploadEncryptFile", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U),
                             kUploadEncryptPicture, [frame] {
                               if (TFileCabFileListFrame* f = frame()) f->DoUpload(2);
                             });
  acCreateFolder = make("acCreateFolder", QKeySequence(Qt::CTRL | Qt::Key_N), kCreateFolderPicture, [frame] {
    if (TFileCabFileListFrame* f = frame()) f->DoCreateFolder();
  });
  // The Can tests are repeated in the slots because the enabled state is refreshed by a timer and
  // may lag behind the frame.
  acDelete = make("acDelete", QKeySequence(QKeySequence::Delete), kDeletePicture, [frame] {
    if (TFileCabFileListFrame* f = frame(); f != nullptr && f->CanDelete()) f->DoDelete();
  });
  acRename = make("acRename", QKeySequence(Qt::Key_F2), -1, [frame] {
    if (TFileCabFileListFrame* f = frame(); f != nullptr && f->CanRename()) f->DoRename();
  });
  acMoveToFolder = make("acMoveToFolder", QKeySequence(Qt::CTRL | Qt::Key_M), -1, [frame] {
    if (TFileCabFileListFrame* f = frame(); f != nullptr && f->CanMove()) f->DoMove();
  });
  acDownloadFile = make("acDownloadFile", QKeySequence(Qt::CTRL | Qt::Key_D), kDownloadPicture, [frame] {
    if (TFileCabFileListFrame* f = frame(); f != nullptr && f->CanDownload()) f->DoDownload();
  });
  // A button takes its icon, text, tool tip and enabled state from its default action, so
  // UpdateActions needs to touch only the actions.
  btnUploadFile->setDefaultAction(acUploadFile);
  btnUploadEncryptFile->setDefaultAction(acUploadEncryptFile);
  btnCreateFolder->setDefaultAction(acCreateFolder);
  btnDownloadFile->setDefaultAction(acDownloadFile);
  btnDelete->setDefaultAction(acDelete);
}

void TFileCabMainForm::Translate() {
  setWindowTitle(QStringLiteral("网络文件柜"));
  btnMyFileCab->setText(QStringLiteral("我的文件柜"));
  btnCompanyFileCab->setText(QStringLiteral("企业文件柜"));
  btnPubGroupFileCab->setText(QStringLiteral("部门文件柜"));
  acUploadFile->setText(QStringLiteral("上传文件..."));
  acUploadEncryptFile->setText(QStringLiteral("上传加密文件..."));
  acCreateFolder->setText(QStringLiteral("新建文件夹..."));
  acDelete->setText(QStringLiteral("删除所选"));
  acRename->setText(QStringLiteral("重命名..."));
  acMoveToFolder->setText(QStringLiteral("移动到..."));
  acDownloadFile->setText(QStringLiteral("下载文件..."));
  cbxPubGroups->setAccessibleName(QStringLiteral("部门"));
  TBaseForm::Translate();
  // Runs after the base call so that tool tips and accessible names repeat the texts as they stand
  // then. The actions are used here, so BuildActions must have run.
  for (QAction* action : {acUploadFile, acUploadEncryptFile, acCreateFolder, acDelete, acRename,
                          acMoveToFolder, acDownloadFile})
    action->setToolTip(action->text());
  for (QToolButton* b : {btnMyFileCab, btnCompanyFileCab, btnPubGroupFileCab})
    b->setAccessibleName(b->text());
  for (QToolButton* b : {btnUploadFile, btnUploadEncryptFile, btnCreateFolder, btnDownloadFile, btnDelete})
    b->setAccessibleName(b->defaultAction()->text());
}

// Opens the window at the user or company tab and returns null for any other type, the department
// one included. A form that already exists is reused without being centred again; monitor counts
// only for a new one.
TFileCabMainForm* TFileCabMainForm::ShowFileCab(QWidget* owner, QScreen* monitor, int fileCabType) {
  if (fileCabType != static_cast<int>(TFileCabKind::fckUser) &&
      fileCabType != static_cast<int>(TFileCabKind::fckCompany))
    return nullptr;
  auto* form = TQuarvVclfn::FindForm<TFileCabMainForm>();
  if (form == nullptr) {
    form = CreateForm<TFileCabMainForm>(owner);
    TPalvoFormfn::CenterForm(form, monitor);
  }
  QToolButton* tab =
      fileCabType == static_cast<int>(TFileCabKind::fckUser) ? form->btnMyFileCab : form->btnCompanyFileCab;
  tab->click();
  TPalvoFormfn::ShowAndActivate(form);
  tab->setFocus();
  return form;
}

// The first group in MyPubGroups is taken as the company; 0 means there is none.
int64_t TFileCabMainForm::CompanyGroupID() {
  TRefPubGroupList& groups = WindowCtx().MyPubGroups();
  return groups.GetCount() > 0 ? groups.GetItem(0)->ID : 0;
}

// Hides tabs that have no cabinet behind them: no group rules out both group tabs, and a company
// without sub-groups rules out the department tab. Otherwise the sub-groups fill cbxPubGroups,
// with the group ID as item data for cbxPubGroupsChange and IndexOfPubGroup.
void TFileCabMainForm::SetupTabs() {
  TRefPubGroupList& groups = WindowCtx().MyPubGroups();
  if (groups.GetCount() == 0) {
    btnCompanyFileCab->hide();
    btnPubGroupFileCab->hide();
    return;
  }
  const TRefPubGroupList& subGroups = groups.GetItem(0)->RefSubGroupList();
  if (subGroups.GetCount() == 0) {
    btnPubGroupFileCab->hide();
    return;
  }
  // Filling the box would otherwise call cbxPubGroupsChange, and so ShowTab, before any tab was
  // clicked.
  const QSignalBlocker quiet(cbxPubGroups);
  cbxPubGroups->clear();
  for (int i = 0; i < subGroups.GetCount(); ++i)
    cbxPubGroups->addItem(subGroups.GetItem(i)->Name,
                          QVariant::fromValue<qlonglong>(subGroups.GetItem(i)->ID));
  // Adding to an empty box selects entry 0. Back at -1, nothing is chosen until
  // btnPubGroupFileCabClick picks the first entry.
  cbxPubGroups->setCurrentIndex(-1);
}

void TFileCabMainForm::btnMyFileCabClick() {
  ShowTab(static_cast<int>(TFileCabKind::fckUser), WindowCtx().MyUserID(), btnMyFileCab);
}

void TFileCabMainForm::btnCompanyFileCabClick() {
  ShowTab(static_cast<int>(TFileCabKind::fckCompany), CompanyGroupID(), btnCompanyFileCab);
}

void TFileCabMainForm::btnPubGroupFileCabClick() {
  if (cbxPubGroups->count() == 0) return;
  {
    // Blocked so that ShowTab runs once, through the call below, whether or not the index changes
    // here.
    const QSignalBlocker quiet(cbxPubGroups);
    if (cbxPubGroups->currentIndex() < 0) cbxPubGroups->setCurrentIndex(0);
  }
  cbxPubGroupsChange();
}

void TFileCabMainForm::cbxPubGroupsChange() {
  const int64_t groupId = cbxPubGroups->currentIndex() >= 0 ? cbxPubGroups->currentData().toLongLong() : 0;
  ShowTab(static_cast<int>(TFileCabKind::fckDepartment), groupId, btnPubGroupFileCab);
}

// Say the company's ID is 42 and its cabinet is not in FileCabs: PendingDestID becomes 42 and a
// request is sent. The report for 42 leads to a second call, which finds the cabinet, sets
// PendingDestID back to 0 and shows the frame.
void TFileCabMainForm::ShowTab(int kind, int64_t ownerId, QToolButton* tab) {
  // Paired with EndUpdate at the end, so no path in between may return early.
  TPalvofn::BeginUpdate(this);
  pnlButtons->show();
  // Needed when the call comes from cbxPubGroups rather than from a click on the tab.
  tab->setChecked(true);
  cbxPubGroups->setVisible(tab == btnPubGroupFileCab);
  if (ownerId != 0) {
    if (TFileCabObject* cab = FileCabs.Find(kind, ownerId)) {
      // Drops an earlier wait, so that a late report for another cabinet is stored but does not
      // switch the tab.
      PendingDestID = 0;
      CurrentFrame = GetOrCreateFrame(cab, tab->text());
      for (TFileCabFileListFrame* frame : m_frames) frame->setVisible(frame == CurrentFrame);
      CurrentFrame->raise();
    } else {
      // Noted before the request goes out, so that the report can be matched however soon it
      // comes.
      PendingType = kind;
      PendingDestID = ownerId;
      // Also hides the tool bar shown above and clears CurrentFrame, so UpdateActions disables the
      // actions until the cabinet arrives.
      HideFrames();
      WindowCtx().CmdSenders().FileCab().GetBaseInfo(kind, ownerId);
    }
  }
  UpdateActions();
  TPalvofn::EndUpdate();
}

void TFileCabMainForm::HideFrames() {
  pnlButtons->hide();
  for (TFileCabFileListFrame* frame : m_frames) frame->hide();
  CurrentFrame = nullptr;
}

// Matches by FileCabID, not by pointer.
TFileCabFileListFrame* TFileCabMainForm::FindFrame(const TFileCabObject* fileCab) const {
  for (TFileCabFileListFrame* frame : m_frames)
    if (frame->GetFileCabID() == fileCab->FileCabID) return frame;
  return nullptr;
}

// rootName counts only when the frame is created; a frame found is returned unchanged.
TFileCabFileListFrame* TFileCabMainForm::GetOrCreateFrame(TFileCabObject* fileCab, const QString& rootName) {
  if (TFileCabFileListFrame* frame = FindFrame(fileCab)) return frame;
  auto* frame = CreateFrame<TFileCabFileListFrame>(pnlFileCabList, false, rootName, fileCab);
  m_frameLayout->addWidget(frame);
  m_frames.push_back(frame);
  frame->show();
  frame->raise();
  update();
  return frame;
}

int TFileCabMainForm::IndexOfPubGroup(int64_t groupId) const {
  for (int i = 0; i < cbxPubGroups->count(); ++i)
    if (cbxPubGroups->itemData(i).toLongLong() == groupId) return i;
  return -1;
}

// Runs on the timer and at the end of ShowTab. Uploading and creating a folder need only a frame;
// the other actions ask the frame itself.
void TFileCabMainForm::UpdateActions() {
  TFileCabFileListFrame* frame = CurrentFrame;
  for (QAction* action : {acUploadFile, acUploadEncryptFile, acCreateFolder})
    action->setEnabled(frame != nullptr);
  acDelete->setEnabled(frame != nullptr && frame->CanDelete());
  acRename->setEnabled(frame != nullptr && frame->CanRename());
  acMoveToFolder->setEnabled(frame != nullptr && frame->CanMove());
  acDownloadFile->setEnabled(frame != nullptr && frame->CanDownload());
  if (frame != nullptr) frame->UpdateActions();
}

// Asks the frames of other tabs as well, not just CurrentFrame, since DoClose must not free a
// frame that is still transferring.
bool TFileCabMainForm::HasActiveTransfer() const {
  for (const TFileCabFileListFrame* frame : m_frames)
    if (frame->HasActiveTransfer()) return true;
  return false;
}

int TFileCabMainForm::ShownFileCabType() const {
  return CurrentFrame != nullptr ? CurrentFrame->FileCab->FileCabType : 0;
}

QString TFileCabMainForm::ShownFolder() const {
  return CurrentFrame != nullptr && CurrentFrame->CurrentFolder != nullptr ? CurrentFrame->CurrentFolder->Name
                                                                           : QString();
}

QStringList TFileCabMainForm::ShownNames() const {
  QStringList names;
  if (CurrentFrame == nullptr || CurrentFrame->CurrentFolder == nullptr) return names;
  for (int i = 0; i < CurrentFrame->CurrentFolder->ChildList.GetCount(); ++i)
    names << CurrentFrame->CurrentFolder->ChildList.GetItem(i)->Name;
  return names;
}

void TFileCabMainForm::OnBaseInfoReport(TFileCabBaseInfoReportMsg& msg) {
  // Stored even when nobody waits for it, so a later ShowTab can find the cabinet without asking.
  FileCabs.FindOrAdd(msg.FileCabType, msg.FileCabXml, msg.DestObjectID);
  if (PendingDestID == 0 || PendingType != msg.FileCabType || PendingDestID != msg.DestObjectID) return;
  WindowContext& ctx = WindowCtx();
  if (msg.FileCabType == static_cast<int>(TFileCabKind::fckUser) && msg.DestObjectID == ctx.MyUserID()) {
    btnMyFileCab->click();
  } else if (msg.FileCabType == static_cast<int>(TFileCabKind::fckDepartment)) {
    const int index = IndexOfPubGroup(msg.DestObjectID);
    if (index < 0) return;
    {
      // Without the block the new index would already call ShowTab, and the click below would do
      // so again.
      const QSignalBlocker quiet(cbxPubGroups);
      cbxPubGroups->setCurrentIndex(index);
    }
    btnPubGroupFileCab->click();
  } else if (msg.FileCabType == static_cast<int>(TFileCabKind::fckCompany) &&
             msg.DestObjectID == CompanyGroupID()) {
    btnCompanyFileCab->click();
  }
}

void TFileCabMainForm::OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg) {
  WindowContext& ctx = WindowCtx();
  const TUser* me = ctx.Me();
  // Only a permission change of the signed-in user matters, and below only one that leaves the
  // file cabinet forbidden.
  if (me == nullptr || msg.UserID != me->UserID() || !msg.InfoTypes.Contains(ubiPermission)) return;
  if (me->PermissionInfo().CanFileCab) return;
  TSimpleTextReminderForm::ShowText(ImStr().CanFileCabDisabledByAdmin);
  // Its boxes (a name being typed, the move picker) go first.
  ctx.SendOwnerComponentDestroying(this);
  // Posted rather than closed here: closing can free the form, and this handler is still running
  // in it.
  PostWindowMessage(this, kWmClose);
}

void TFileCabMainForm::DoClose(TCloseAction& action) {
  // Transfers go on in a hidden window; ShowFileCab shows it again.
  action = HasActiveTransfer() ? caHide : caFree;
  TBaseForm::DoClose(action);
}

bool TFileCabMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == pnlButtons && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
    pnlButtonsResize();
  return TBaseForm::eventFilter(watched, event);
}

// Right-aligned and centred in height: a bar 30 high and a box 24 high give a top of (30 - 24) / 2
// = 3.
void TFileCabMainForm::pnlButtonsResize() {
  const QSize size = cbxPubGroups->sizeHint();
  cbxPubGroups->setGeometry(pnlButtons->width() - kComboMargin - size.width(),
                            (pnlButtons->height() - size.height()) / 2, size.width(), size.height());
}

// The opener passes no owner, so a form it creates has none. The returned form is dropped, so
// callers of the opener do not learn whether the type was refused.
void RegisterFileCabWindows(TGuiServices& services) {
  FormOpenersIn(services).ShowFileCab = [](QScreen* monitor, int fileCabType) {
    TFileCabMainForm::ShowFileCab(nullptr, monitor, fileCabType);
  };
}

QUARV_REGISTER_FORM_CLASS(TFileCabMainForm,
                          [](QWidget* owner) -> QWidget* { return CreateForm<TFileCabMainForm>(owner); });

}  // namespace quarv
