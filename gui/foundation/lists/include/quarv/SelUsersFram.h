#pragma once

// The contact picker that other windows embed: a searchable tree of my
// contacts on the left, the chosen users on the right, buttons, double
// clicks and drops moving users between them, an optional maximum count,
// allowed account types and user filter flags (bit 0 any user, bit 1 only
// users with a mobile number, bit 2 only users with a telephone number).
//
// The contact tree belongs to the main window and the groups to the data
// model: they plug in through TSelUsersTree (made by the services object)
// and TSelGroup. The GUI bus's group and user messages reach the frame
// through GroupUserDeleted, GroupDestroyed and UserBaseInfoChanged.
//
// GUI thread only.

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "quarv/BaseFram.h"
#include "quarv/NormalUserListBox.h"
#include "quarv/PublishedText.h"
#include "quarv/SelGroup.h"
#include "quarv/SelUsersTree.h"

namespace quarv {

class TSelUsersFrame : public TBaseFrame {
  Q_OBJECT

 public:
  static constexpr unsigned kFilterAnyUser = 1;
  static constexpr unsigned kFilterMobile = 2;
  static constexpr unsigned kFilterTelephone = 4;

  TSelUsersFrame(QWidget* owner, const QList<TListUser*>* initialUsers, bool showOrgServers,
                 unsigned accountTypes, bool multiSelect);
  ~TSelUsersFrame() override;

  // Shown when the maximum count is reached; "%d" is the maximum.
  QUARV_PUBLISHED_TEXT(ResSelUsersTooMuchFmt, QStringLiteral("最多可以选择 %d 位联系人。"));
  // The clear button's hint while a filter is typed.
  QUARV_PUBLISHED_TEXT(ResClearFilterHint, QStringLiteral("清空"));
  int MaxCount = 0;  // 0: no limit

  void SetUserFilter(unsigned flags) { m_userFilter = flags; }
  unsigned UserFilter() const { return m_userFilter; }
  int GetSelCount() const { return m_listBox->GetShownCount(); }
  // Replaces the list's contents by the chosen users; answers their count.
  int GetSelUsers(QList<TListUser*>& users) const;
  void AddFixedUser(TListUser* user);

  TSelUsersTree* Tree() const { return m_tree; }
  TNormalUserListBox* ListBox() const { return m_listBox; }

  void acAddUserExecute();
  void acDelUserExecute();
  void acSelectAllExecute();
  void alSelUsersUpdate();
  // Users dropped on a window of the frame, dragged from the source.
  void DropBMPTargetDrop(QWidget* target, const QList<TListUser*>& users, QObject* source);
  bool QueryTreeDrag(const QList<TListUser*>& dragged) const;
  void edtFilterChange();
  void btnClearFilterClick() { edtFilter->clear(); }

  // The GUI bus's messages, for groups of the kinds the picker shows.
  void GroupUserDeleted(TSelGroup::TKind kind, int64_t groupId, int64_t userId);
  void GroupDestroyed(TSelGroup::TKind kind, int64_t groupId);
  void UserBaseInfoChanged();

  QWidget* pnlAllUsers;
  QLabel* pnlLeftTitle;
  QLineEdit* edtFilter;
  QToolButton* btnClearFilter;
  QWidget* pnlTreeView;
  QWidget* pnlButtons;
  QToolButton* btnAdd;
  QToolButton* btnRemove;
  QWidget* pnlSelUsers;
  QLabel* pnlRightTitle;
  QWidget* pnlListBox;
  QAction* acAddUser;
  QAction* acDelUser;
  QAction* acSelectAll;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Whether to go on with further users.
  bool TryAddUser(TListUser* user);
  bool Qualifies(const TDrawObject* object, unsigned flag) const;

  bool m_multiSelect;
  unsigned m_accountTypes;
  unsigned m_userFilter = 0;
  QList<TListUser*> m_fixedUsers;
  TSelUsersTree* m_tree = nullptr;
  TNormalUserListBox* m_listBox = nullptr;
};

}  // namespace quarv
