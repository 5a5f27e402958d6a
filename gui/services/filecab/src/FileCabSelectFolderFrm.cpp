/*
 * Lets the user pick a target folder from a cabinet's folder tree, and create new folders on the
 * way. Execute fills in the form's fields, asks for the cabinet's size figures, draws the tree
 * from RootFolder and runs the dialog. Tree nodes carry folder ids, not pointers, and each use
 * looks the folder up again under RootFolder. Content and new folders arrive later as bus
 * messages, whose handlers update the tree while the dialog is open. RootFolder and the excluded
 * items belong to the caller and must outlive the dialog.
 */
#include "quarv/FileCabSelectFolderFrm.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "quarv/CmdSenders.h"
#include "quarv/FileBoxMsgs.h"
#include "quarv/FileCabFolder.h"
#include "quarv/FileCabTypes.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/IconsForm.h"
#include "quarv/InputQueryFrm.h"
#include "quarv/PubGroup.h"
#include "quarv/QuarvSystem.h"
#include "quarv/SkinObject.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace filecabselectfolder {

// Item data role under which each node stores its folder id.
constexpr int kIdRole = Qt::UserRole + 1;
constexpr int kNewFolderWidth = 110;
constexpr int kWidth = 360;
constexpr int kHeight = 420;

}  // namespace filecabselectfolder

using namespace filecabselectfolder;

TFileCabSelectFolderForm::TFileCabSelectFolderForm(QWidget* owner) : TBaseDialogForm(owner) {
  SetButtons(kButtonsOkCancel);
  resize(kWidth, kHeight);
  auto* layout = new QVBoxLayout(pnlBkClient);
  layout->setContentsMargins(0, 0, 0, 0);
  lvFolders = new QTreeWidget(pnlBkClient);
  lvFolders->setObjectName(QStringLiteral("lvFolders"));
  lvFolders->setHeaderHidden(true);
  lvFolders->setColumnCount(1);
  lvFolders->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvFolders->setSelectionMode(QAbstractItemView::SingleSelection);
  lvFolders->setIconSize(QSize(IconsForm().sil16.Width(), IconsForm().sil16.Height()));
  layout->addWidget(lvFolders);
  btnNewFolder = new QPushButton(pnlBkButtons);
  btnNewFolder->setObjectName(QStringLiteral("btnNewFolder"));
  btnNewFolder->setGeometry(kRightMargin, kButtonTop, kNewFolderWidth, kButtonHeight);
  connect(btnNewFolder, &QPushButton::clicked, this, &TFileCabSelectFolderForm::btnNewFolderClick);
  connect(lvFolders, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* now, QTreeWidgetItem* was) {
            // The open-folder icon marks the selected node.
            const QIcon closed = IconsForm().sil16.GetIcon(IconsForm().sil16.GetFolderIconIndex(false));
            const QIcon open = IconsForm().sil16.GetIcon(IconsForm().sil16.GetFolderIconIndex(true));
            // Either node can be null: there is no previous one at the first selection and no new
            // one when the tree is emptied.
            if (was != nullptr) was->setIcon(0, closed);
            if (now != nullptr) now->setIcon(0, open);
            lvFoldersChange();
          });
  WindowCtx().Bus().AddListener<TFileCabFolderContentReportMsg>(
      this, &TFileCabSelectFolderForm::OnFolderContentReport);
  WindowCtx().Bus().AddListener<TFileCabCreateFolderResultMsg>(
      this, &TFileCabSelectFolderForm::OnCreateFolderResult);
  WindowCtx().Bus().AddListener<TFileCabBaseInfoReportMsg>(this, &TFileCabSelectFolderForm::OnBaseInfoReport);
}

// The bus was given this form as listener in the constructor, so it has to be removed before the
// form is gone, or a later message would reach a deleted object.
TFileCabSelectFolderForm::~TFileCabSelectFolderForm() { WindowCtx().Bus().RemoveListener(this); }

void TFileCabSelectFolderForm::Translate() {
  setWindowTitle(QStringLiteral("移动到"));
  btnNewFolder->setText(QStringLiteral("新建文件夹..."));
  lvFolders->setAccessibleName(QStringLiteral("文件夹"));
  lvFolders->setHeaderLabel(QStringLiteral("文件夹"));
  ResInputFolderNamePrompt.SetText(QStringLiteral("请输入新文件夹的名称："));
  ResFolderNameCannotBeBlank.SetText(QStringLiteral("文件夹名称不能为空。"));
  ResFolderNameExistsFmt.SetText(QStringLiteral("文件夹 %s 已存在。"));
  TBaseDialogForm::Translate();
}

// folderId and freeSpace are written only when the user confirms. excludedItems may be null,
// rootFolder may not. With a capacity of 1000 and 300 used, freeSpace comes back as 700.
bool TFileCabSelectFolderForm::Execute(QWidget* owner, const QString& caption, int64_t& freeSpace,
                                       int64_t& folderId, const TFileCabItemList* excludedItems,
                                       bool loadOnDemand, TFileCabFolder* rootFolder, int64_t fileCabId) {
  Q_ASSERT(owner != nullptr && rootFolder != nullptr);
  auto* form = CreateForm<TFileCabSelectFolderForm>(owner);
  form->FileCabID = fileCabId;
  form->RootFolder = rootFolder;
  form->ExcludedItems = excludedItems;
  form->LoadOnDemand = loadOnDemand;
  form->setWindowTitle(caption);
  // Free space is known only for my own and my company's cabinet.
  WindowContext& ctx = WindowCtx();
  if (TUser* me = ctx.Me()) {
    if (fileCabId == me->BaseInfo().UserFileCabID) {
      ctx.CmdSenders().FileCab().GetBaseInfo(static_cast<int>(TFileCabKind::fckUser), ctx.MyUserID());
    } else if (fileCabId == me->BaseInfo().CompanyFileCabID) {
      Q_ASSERT(ctx.MyPubGroups().GetCount() > 0);
      // The test repeats the assertion because Q_ASSERT does nothing in release builds, and
      // GetItem(0) needs at least one group.
      if (ctx.MyPubGroups().GetCount() > 0)
        ctx.CmdSenders().FileCab().GetBaseInfo(static_cast<int>(TFileCabKind::fckCompany),
                                               ctx.MyPubGroups().GetItem(0)->ID);
    }
  }
  // Comes after the fields are set: filling the tree reads RootFolder and ExcludedItems, and
  // selecting the root may already send a request with FileCabID.
  form->FillTree();
  const bool ok = form->ShowModal() == mrOk;
  if (ok) {
    folderId = form->NodeFolderID(form->lvFolders->currentItem());
    freeSpace = form->FileCab.Capacity - form->FileCab.UsedSpace;
  }
  delete form;
  return ok;
}

bool TFileCabSelectFolderForm::IsExcluded(const TFileCabFolder* folder) const {
  return ExcludedItems != nullptr && ExcludedItems->IndexOf(folder) >= 0;
}

// A null parent makes a top-level node, which is how FillTree adds the root.
QTreeWidgetItem* TFileCabSelectFolderForm::NewNode(QTreeWidgetItem* parent, TFileCabFolder* folder) {
  auto* node = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(lvFolders);
  node->setText(0, folder->Name);
  node->setData(0, kIdRole, QVariant::fromValue<qint64>(NodeIDs.GetOrAdd(folder->FolderID)->FolderID));
  node->setIcon(0, IconsForm().sil16.GetIcon(IconsForm().sil16.GetFolderIconIndex(false)));
  return node;
}

// Goes down the folder tree depth first and leaves files out. An excluded folder is skipped with
// everything below it: with A > B > C and B excluded, only A is shown, so neither B nor C can be
// picked.
void TFileCabSelectFolderForm::AddChildren(QTreeWidgetItem* node, TFileCabFolder* folder) {
  for (int i = 0; i < folder->ChildList.GetCount(); ++i) {
    TFileCabItem* item = folder->ChildList.GetItem(i);
    if (!item->IsFolder()) continue;
    auto* child = static_cast<TFileCabFolder*>(item);
    if (IsExcluded(child)) continue;
    AddChildren(NewNode(node, child), child);
  }
}

void TFileCabSelectFolderForm::FillTree() {
  lvFolders->clear();
  QTreeWidgetItem* root = NewNode(nullptr, RootFolder);
  AddChildren(root, RootFolder);
  lvFolders->expandAll();
  lvFolders->setCurrentItem(root);
  lvFolders->scrollToItem(root);
  lvFolders->setFocus();
  // Selecting the root has normally run this already through currentItemChanged; a second run
  // sends no second request, as m_asked remembers the folder.
  lvFoldersChange();
}

QTreeWidgetItem* TFileCabSelectFolderForm::NodeOf(int64_t folderId) const {
  QTreeWidgetItemIterator it(lvFolders);
  for (; *it != nullptr; ++it)
    if (NodeFolderID(*it) == folderId) return *it;
  return nullptr;
}

// Gives -1 for a null node, so callers may pass currentItem() unchecked.
int64_t TFileCabSelectFolderForm::NodeFolderID(const QTreeWidgetItem* node) const {
  return node != nullptr ? node->data(0, kIdRole).toLongLong() : -1;
}

void TFileCabSelectFolderForm::lvFoldersChange() {
  QTreeWidgetItem* node = lvFolders->currentItem();
  btnOk->setEnabled(node != nullptr);
  btnNewFolder->setEnabled(node != nullptr);
  if (node == nullptr || RootFolder == nullptr) return;
  TFileCabFolder* folder = RootFolder->FindFolder(NodeFolderID(node));
  // The insert succeeds only the first time, so each unloaded folder is asked for once per dialog.
  // Selecting folder 7 twice sends one EnumFiles; a folder already loaded never enters m_asked.
  if (folder != nullptr && !folder->Loaded && m_asked.insert(folder->FolderID).second)
    WindowCtx().CmdSenders().FileCab().EnumFiles(FileCabID, folder->FolderID);
}

void TFileCabSelectFolderForm::btnNewFolderClick() {
  QTreeWidgetItem* node = lvFolders->currentItem();
  const int64_t parentId = NodeFolderID(node);
  // The parent must still exist before the user is asked for a name; only its id is kept across
  // the input box.
  if (node == nullptr || RootFolder->FindFolder(parentId) == nullptr) return;
  QString name;
  if (!TInputQueryForm::InputQuery(this, btnNewFolder->text(), ResInputFolderNamePrompt.Text(),
                                   kMaxFolderName, ResFolderNameCannotBeBlank.Text(), name))
    return;
  // The tree may have changed while the box was open.
  TFileCabFolder* parent = RootFolder->FindFolder(parentId);
  if (parent == nullptr) return;
  if (parent->FolderNameExists(name)) {
    QString text = ResFolderNameExistsFmt.Text();
    SkinObject().ShowInfo(this, text.replace(QStringLiteral("%s"), name));
    return;
  }
  if (!WindowCtx().IsOnline()) return;
  // No node is added here; the tree grows only when OnCreateFolderResult receives the reply.
  WindowCtx().CmdSenders().FileCab().CreateFolder(FileCabID, parentId, name);
}

void TFileCabSelectFolderForm::OnFolderContentReport(TFileCabFolderContentReportMsg& msg) {
  // Another cabinet's folder may have the same id.
  if (msg.FileCabID != FileCabID) return;
  QTreeWidgetItem* node = NodeOf(msg.FolderID);
  TFileCabFolder* folder = RootFolder->FindFolder(msg.FolderID);
  if (node == nullptr || folder == nullptr) return;
  // With LoadOnDemand the dialog itself reads the message's XML into the folder, and stops if that
  // fails. Without it the XML is ignored and the nodes are drawn from ChildList as it stands.
  if (LoadOnDemand && !folder->LoadContent(msg.GetFoldersXmlData(), msg.GetFoldersXmlSize(),
                                           msg.GetFilesXmlData(), msg.GetFilesXmlSize()))
    return;
  // The old child nodes are removed first, since a repeated report would otherwise show each
  // subfolder twice. takeChildren only detaches them, so they must be deleted here.
  qDeleteAll(node->takeChildren());
  AddChildren(node, folder);
  node->setExpanded(true);
}

// Only a result of 0 for this cabinet adds a node. With LoadOnDemand the new folder is added to
// the parent's ChildList here; otherwise it is expected to be in the folder tree already and is
// just looked up.
void TFileCabSelectFolderForm::OnCreateFolderResult(TFileCabCreateFolderResultMsg& msg) {
  if (msg.FileCabID != FileCabID || msg.DoResult != 0) return;
  TFileCabFolder* parent = RootFolder->FindFolder(msg.ParentFolderID);
  if (parent == nullptr) return;
  TFileCabFolder* created = nullptr;
  if (LoadOnDemand) {
    auto folder = std::make_unique<TFileCabFolder>(parent);
    if (!folder->LoadFromXml(msg.FolderXml)) return;
    created = parent->ChildList.Add(std::move(folder));
  } else {
    // The probe serves only to read the new folder's id from the XML and never joins the tree.
    TFileCabFolder probe;
    if (!probe.LoadFromXml(msg.FolderXml)) return;
    created = parent->FindFolder(probe.FolderID);
  }
  QTreeWidgetItem* node = NodeOf(msg.ParentFolderID);
  if (created == nullptr || node == nullptr) return;
  NewNode(node, created);
  node->setExpanded(true);
}

void TFileCabSelectFolderForm::OnBaseInfoReport(TFileCabBaseInfoReportMsg& msg) {
  // Supplies the Capacity and UsedSpace that Execute subtracts once the dialog is confirmed.
  FileCab.LoadFromXml(msg.FileCabXml);
}

QUARV_REGISTER_FORM_CLASS(TFileCabSelectFolderForm, [](QWidget* owner) -> QWidget* {
  return CreateForm<TFileCabSelectFolderForm>(owner);
});

}  // namespace quarv
