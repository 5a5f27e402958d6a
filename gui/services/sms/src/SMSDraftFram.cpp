/*
 * The drafts page: it loads the user's drafts into m_drafts and shows them through a
 * TSMSCheckListModel whose callbacks read that list directly. Any change to the list must
 * therefore be followed by RefreshList, while a change of check marks needs only a repaint and
 * RefreshButtons. Drafts stored or removed elsewhere arrive through DraftSaved and DraftDeleted,
 * which update the list but not the database. Only btnDeleteSelectedClick deletes database rows
 * here.
 */
#include "quarv/SMSDraftFram.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "quarv/IconsForm.h"
#include "quarv/PalvoLog.h"
#include "quarv/QuarvSysfn.h"
#include "quarv/SMSCheckListModel.h"
#include "quarv/SMSDraftsTable.h"
#include "quarv/SkinObject.h"
#include "quarv/UserDB.h"
#include "quarv/WindowContext.h"

namespace quarv {

TSMSDraftFrame::TSMSDraftFrame(QWidget* owner) : TBaseFrame(owner) {
  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(8, 8, 8, 8);
  auto* tools = new QHBoxLayout;
  btnCheckAll = new QCheckBox(pnlFrameClient);
  btnCheckAll->setObjectName(QStringLiteral("btnCheckAll"));
  btnDeleteSelected = new QPushButton(pnlFrameClient);
  btnDeleteSelected->setObjectName(QStringLiteral("btnDeleteSelected"));
  tools->addStretch(1);
  tools->addWidget(btnCheckAll);
  tools->addWidget(btnDeleteSelected);
  layout->addLayout(tools);
  lvDrafts = new QTreeView(pnlFrameClient);
  lvDrafts->setObjectName(QStringLiteral("lvDrafts"));
  // The callbacks look the item up at each call and keep no pointers. GetItem returns null for a
  // row out of range, which the model answers with empty data.
  m_model = new TSMSCheckListModel(this, {[this] { return m_drafts.GetCount(); },
                                          [this](int row) -> TBaseSMSItem* { return m_drafts.GetItem(row); },
                                          [this](int row, int column) { return RowText(row, column); },
                                          [](int) { return IconsForm().pilMenus18X18.GetIcon(kDraftIcon); }});
  m_model->Attach(lvDrafts);
  layout->addWidget(lvDrafts, 1);

  // Bound to clicked, not toggled, so that setting the box from code does not run the handler and
  // change every check mark.
  connect(btnCheckAll, &QCheckBox::clicked, this, &TSMSDraftFrame::btnCheckAllClick);
  connect(btnDeleteSelected, &QPushButton::clicked, this, &TSMSDraftFrame::btnDeleteSelectedClick);
  connect(m_model, &TSMSCheckListModel::CheckToggled, this, [this] { RefreshButtons(); });
  connect(m_model, &TSMSCheckListModel::RowActivated, this, [this](int row) {
    // The draft still belongs to m_drafts: the pointer is good only until that item is deleted or
    // the list is loaded again.
    if (TSMSDraftItem* draft = m_drafts.GetItem(row)) Q_EMIT DblClickDraft(draft);
  });
  setTabOrder(btnCheckAll, btnDeleteSelected);
  setTabOrder(btnDeleteSelected, lvDrafts);
  // Last, because it ends in RefreshList, which uses the model and both buttons.
  LoadDrafts();
}

void TSMSDraftFrame::Translate() {
  btnCheckAll->setText(QStringLiteral("全选"));
  btnDeleteSelected->setText(QStringLiteral("删除所选"));
  lvDrafts->setAccessibleName(QStringLiteral("草稿"));
  ResConfirmDeleteSelDrafts.SetText(QStringLiteral("您确定要删除选中的草稿吗？"));
  m_model->SetHeaders({QStringLiteral("接收人"), QStringLiteral("内容"), QStringLiteral("保存时间")});
  TBaseFrame::Translate();
  m_model->SetColumnWidths(kNameColumnWidth, kDateColumnWidth);
}

QString TSMSDraftFrame::RowText(int row, int column) const {
  const TSMSDraftItem* draft = m_drafts.GetItem(row);
  if (draft == nullptr) return QString();
  switch (column) {
    case 0:
      return draft->Caption();
    case 1:
      return draft->DraftRecord().MsgContent;
    default:
      return DateTimeToQDateTime(draft->DraftRecord().SaveDate)
          .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
  }
}

// Rebuilds the list from the database, check marks included; without an open user database the
// page is simply empty.
void TSMSDraftFrame::LoadDrafts() {
  m_drafts.Clear();
  if (TUserDB* db = WindowCtx().MyUserDB()) {
    TSMSDraftRecordList rows;
    try {
      rows.LoadAll(&db->Connection());
    } catch (const std::exception& error) {
      // Drops the rows read before the failure, so a failed load shows no drafts instead of an
      // arbitrary part of them.
      rows.Clear();
      PalvoLog().Log(this, QStringLiteral("LoadDrafts"), lmtWarning, QString::fromUtf8(error.what()));
    }
    for (int i = 0; i < rows.GetCount(); ++i) {
      auto item = std::make_unique<TSMSDraftItem>();
      // The item takes a copy, since rows and its records end with this block.
      item->SetDraftRecord(*rows.GetItem(i));
      m_drafts.Add(std::move(item));
    }
  }
  m_drafts.SortBySaveDate();
  RefreshList();
}

// A known ID updates its item in place, so pointers to it and its position stay valid; an unknown
// one is appended as a new item.
void TSMSDraftFrame::DraftSaved(const TSMSDraftRecord& record) {
  TSMSDraftItem* item = m_drafts.FindByDraftID(record.ID);
  if (item == nullptr) item = m_drafts.Add(std::make_unique<TSMSDraftItem>());
  item->SetDraftRecord(record);
  RefreshList();
}

void TSMSDraftFrame::DraftDeleted(int64_t draftId) {
  const int index = m_drafts.IndexOfDraftID(draftId);
  // A draft that is not listed changes nothing, and the view keeps its selection because no reset
  // is made.
  if (index < 0) return;
  m_drafts.Delete(index);
  RefreshList();
}

void TSMSDraftFrame::RefreshList() {
  m_model->Reload();
  RefreshButtons();
}

void TSMSDraftFrame::RefreshButtons() {
  btnCheckAll->setEnabled(m_drafts.GetCount() > 0);
  btnDeleteSelected->setEnabled(m_drafts.GetCheckedCount() > 0);
}

void TSMSDraftFrame::btnCheckAllClick() {
  const bool checked = btnCheckAll->isChecked();
  // Writes the items directly, bypassing setData, so no CheckToggled comes per row; the repaint
  // and the button refresh are done once afterwards.
  for (int i = 0; i < m_drafts.GetCount(); ++i) m_drafts.GetItem(i)->Checked = checked;
  m_model->Repaint();
  RefreshButtons();
}

void TSMSDraftFrame::btnDeleteSelectedClick() {
  if (m_drafts.GetCheckedCount() == 0) return;
  if (!SkinObject().Confirm(this, ResConfirmDeleteSelDrafts.Text())) return;
  TUserDB* db = WindowCtx().MyUserDB();
  // Runs backwards because each deletion moves the later items down. Going forwards with rows 1
  // and 2 checked, deleting 1 would move 2 into its place and the loop would step over it.
  for (int i = m_drafts.GetCount() - 1; i >= 0; --i) {
    if (!m_drafts.GetItem(i)->Checked) continue;
    // The database row goes first: its ID is read from the item, which the next line destroys.
    if (db != nullptr) db->SMSDraftsTable().Delete(m_drafts.GetItem(i)->DraftRecord().ID);
    m_drafts.Delete(i);
  }
  // The remaining drafts are all unchecked, so the box must not stay ticked. setChecked emits no
  // clicked, so btnCheckAllClick does not run.
  btnCheckAll->setChecked(false);
  RefreshList();
}

}  // namespace quarv
