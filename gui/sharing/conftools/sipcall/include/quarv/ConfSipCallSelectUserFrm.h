#pragma once

// Picks the numbers the call-out window calls: contacts that have both a
// mobile and a telephone number (their telephone number is called), or
// numbers called out before (the call-out history, newest first, each with
// its call type). The contact side is the shared contact picker, with its
// filter, buttons, double clicks and drag and drop; the history tab shows
// the history in its place. History entries are phone-only users of this
// dialog, never entered in the user registry.
//
// Keyboard: the checked tab button (the arrow keys switch tabs), the tree
// or the history, the add and remove buttons and the selected list in Tab
// order; Enter answers OK.
//
// GUI thread only.

#include <QHash>
#include <memory>
#include <vector>

#include "quarv/BaseDialogFrm.h"

class QLabel;
class QToolButton;

namespace quarv {

class TGroupDestroyedMsg;
class TGroupUserDeletedMsg;
class TListUser;
class TNormalUserListBox;
class TSelUsersFrame;
class TSipPhoneList;
class TUIIMUserBaseInfoChangedMsg;
class TUser;

class TConfSipCallSelectUserForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 520;
  static constexpr int kClientHeight = 400;

  explicit TConfSipCallSelectUserForm(QWidget* owner = nullptr);
  ~TConfSipCallSelectUserForm() override;

  // Modal over the call-out window; whatever the answer, every selected
  // entry is appended to phones. True on OK.
  static bool Execute(QWidget* owner, TSipPhoneList& phones);

  void Translate() override;

  // Shows the contacts (0) or the history (1).
  void ShowPage(int page);
  int Page() const { return m_page; }
  // Appends one phone per selected entry, in the selected list's order.
  void CollectPhones(TSipPhoneList& phones) const;
  void AddExecute();
  void UpdateActions();

  TSelUsersFrame* frmSelUsers = nullptr;
  QLabel* lblTitle = nullptr;
  QToolButton* btnFromContacts = nullptr;
  QToolButton* btnFromHistory = nullptr;
  TNormalUserListBox* lbHistory = nullptr;

 private:
  void LoadHistory();
  void OnGroupDestroyed(TGroupDestroyedMsg& msg);
  void OnGroupUserDeleted(TGroupUserDeletedMsg& msg);
  void OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg);

  int m_page = 0;
  // The history's entries and their call types.
  std::vector<std::unique_ptr<TUser>> m_historyUsers;
  QHash<const TListUser*, int> m_historyCallTypes;
};

}  // namespace quarv
