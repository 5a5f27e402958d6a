#pragma once

// The contact picker that other windows embed: a searchable tree of my
// contacts on the left, the chosen users on the right, buttons, double
// clicks and drops moving users between them, an optional maximum count,
// allowed account types and user filter flags (bit 0 any user, bit 1 only
// users with a mobile number, bit 2 only users with a telephone number).
//
// The contact tree belongs to the main window and the groups to the data
// model: they plug in through ISelUsersTree (made by the registered
// factory) and TSelGroup. The GUI bus's group and user messages reach the
// frame through GroupUserDeleted, GroupDestroyed and UserBaseInfoChanged.
//
// GUI thread only.

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <functional>

#include <QDialog>  // QuarvVclUtils.h, through BaseFram.h, needs it complete

#include "quarv/BaseFram.h"
#include "quarv/NormalUserListBox.h"

namespace quarv {

// A node of the contact tree that stands for several users.
class TSelGroup : public TDrawObject {
 public:
  enum TKind { gkPubGroup = 1, gkFriendGroup = 2, gkOrgServer = 3 };
  virtual TKind Kind() const = 0;
  virtual int64_t GroupId() const = 0;
  // A public group: its users and those of its sub-groups, without me; an
  // organisation server: the users of each of its public groups; a friend
  // group: its members.
  virtual QList<TListUser*> CollectUsers() const = 0;
};

struct TSelUsersTreeOptions {
  bool ShowOrgServers = false;
  unsigned AccountTypes = 0;  // bit n = account type n
  bool MultiSelect = true;
  bool ShowPhoneNumbers = false;
};

// The contact search tree as the picker uses it.
class ISelUsersTree {
 public:
  virtual ~ISelUsersTree() = default;
  // Placed in the frame's tree panel; freeing the tree frees it (the frame
  // frees the tree first).
  virtual QWidget* Widget() = 0;
  // The objects of the selected nodes in order: TListUser or TSelGroup.
  virtual QList<TDrawObject*> SelectedObjects() const = 0;
  virtual bool HasChildren(const TDrawObject* object) const = 0;
  virtual void SetFilterText(const QString& text) = 0;
  virtual void ExpandAll() = 0;
  virtual void RemoveUserNode(int64_t pubGroupId, int64_t userId) = 0;
  virtual void RemoveGroupNode(int groupType, int64_t groupId) = 0;
  virtual void Repaint() = 0;

  std::function<void()> OnDblClick;
  std::function<void()> OnSelectionChanged;
  // Whether users dragged over the tree may be dropped; the frame answers.
  std::function<bool(const QList<TListUser*>& dragged)> OnQueryDrag;
};

using TSelUsersTreeFactory = std::function<ISelUsersTree*(QWidget* parent, const TSelUsersTreeOptions& options)>;

class TSelUsersFrame : public TBaseFrame {
  Q_OBJECT

 public:
  static constexpr unsigned kFilterAnyUser = 1;
  static constexpr unsigned kFilterMobile = 2;
  static constexpr unsigned kFilterTelephone = 4;

  // Set once by the main window; the frame cannot be built without it.
  static void SetTreeFactory(TSelUsersTreeFactory factory);

  TSelUsersFrame(QWidget* owner, const QList<TListUser*>* initialUsers, bool showOrgServers, unsigned accountTypes,
                 bool multiSelect);
  ~TSelUsersFrame() override;

  QString ResSelUsersTooMuchFmt = QStringLiteral("最多可以选择 %d 位联系人。");
  int MaxCount = 0;  // 0: no limit

  void SetUserFilter(unsigned flags) { m_userFilter = flags; }
  unsigned UserFilter() const { return m_userFilter; }
  int GetSelCount() const { return m_listBox->GetShownCount(); }
  int GetSelUsers(QList<TListUser*>& users) const;
  void AddFixedUser(TListUser* user);

  ISelUsersTree* Tree() const { return m_tree; }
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

  // The GUI bus's messages.
  void GroupUserDeleted(int groupType, int64_t groupId, int64_t userId);
  void GroupDestroyed(int groupType, int64_t groupId);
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
  ISelUsersTree* m_tree = nullptr;
  TNormalUserListBox* m_listBox = nullptr;
};

}  // namespace quarv
