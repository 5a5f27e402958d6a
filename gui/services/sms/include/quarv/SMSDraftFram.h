#pragma once

// The drafts page of the SMS window: my saved drafts, newest first when
// loaded (a draft saved later joins at the end), with check boxes for
// deleting several at once. A double click or Enter hands a draft to the
// window, which opens it on the new-message page.
//
// GUI thread only.

#include "quarv/BaseFram.h"
#include "quarv/PublishedText.h"
#include "quarv/SMSItems.h"

class QCheckBox;
class QPushButton;
class QTreeView;

namespace quarv {

class TSMSCheckListModel;

class TSMSDraftFrame : public TBaseFrame {
  Q_OBJECT

 public:
  static constexpr int kNameColumnWidth = 200;
  static constexpr int kDateColumnWidth = 120;
  // The picture of every row in the shared 18 by 18 menu images.
  static constexpr int kDraftIcon = 60;

  explicit TSMSDraftFrame(QWidget* owner = nullptr);

  void Translate() override;

  void LoadDrafts();
  void DraftSaved(const TSMSDraftRecord& record);
  void DraftDeleted(int64_t draftId);
  TSMSDraftItemList& Drafts() { return m_drafts; }
  TSMSCheckListModel* DraftsModel() const { return m_model; }

  void btnCheckAllClick();
  void btnDeleteSelectedClick();

  QPushButton* btnDeleteSelected;
  QCheckBox* btnCheckAll;
  QTreeView* lvDrafts;

  QUARV_PUBLISHED_TEXT(ResConfirmDeleteSelDrafts, QStringLiteral("您确定要删除选中的草稿吗？"));

 Q_SIGNALS:
  void DblClickDraft(TSMSDraftItem* draft);

 private:
  void RefreshList();
  void RefreshButtons();
  QString RowText(int row, int column) const;

  TSMSDraftItemList m_drafts;
  TSMSCheckListModel* m_model;
};

}  // namespace quarv
