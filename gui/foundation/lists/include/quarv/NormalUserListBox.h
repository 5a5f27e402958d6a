#pragma once

// The ready-made owner-drawn list of users: every user added (in adding
// order) and those of them that pass the filter text, one row each. The
// selection and the hot row live in the draw options. Rows may show action
// buttons; pressing on selected users hands them to the drag handler.
//
// The user classes, their row painting, sorting and the application's drag
// object live in the data model and the application core: they plug in
// through TListUser and the services object (current user, sorting, drag,
// button hints). The keyboard moves the selection as clicks do; type-ahead
// searches the display names. GUI thread only.

#include <QList>

#include "quarv/BaseDrawListBox.h"
#include "quarv/Hook.h"
#include "quarv/ListUser.h"
#include "quarv/NormalUserDrawOptions.h"

namespace quarv {

class TNormalUserListBox : public TBaseDrawListBox {
  Q_OBJECT

 public:
  explicit TNormalUserListBox(QWidget* parent = nullptr);
  ~TNormalUserListBox() override;

  TNormalUserDrawOptions& DrawOptions() { return *m_drawOptions; }
  bool DrawDestObjectButtons() const { return m_drawDestObjectButtons; }
  void SetDrawDestObjectButtons(bool value);
  QString FilterString() const { return m_filterString; }
  void SetFilterString(const QString& text);
  bool ShowAdminMark = false;
  // Which users added to the list it shows: phone contacts only where asked.
  TContactFilterSet FilterSet = cfeShowOfflineContact | cfeShowMe;

  const QList<TListUser*>& AllUsers() const { return m_allUsers; }
  const QList<TListUser*>& ShownUsers() const { return m_shownUsers; }

  void AddUser(TListUser* user);
  void AddUsers(const QList<TListUser*>& users);
  void BeginUpdate() { m_updating = true; }
  void EndUpdate();
  void UpdateRowCount();
  void RemoveUser(TListUser* user);
  void RemoveSelected();
  void Clear();
  bool ContainsUser(const TListUser* user) const;
  bool ContainsUserId(int64_t id) const;
  int GetShownCount() const { return static_cast<int>(m_shownUsers.size()); }
  void GetShownUsers(QList<TListUser*>& list) const { list = m_shownUsers; }
  int GetOnlineCount() const;
  void GetSelectedRange(int& First, int& Last) const;
  void MoveUserToTop(int64_t id);
  void SortUsers();
  // The edit-selection message: a non-zero end selects every user (the
  // hidden ones too) when multi-select is on; zero clears the selection.
  void SetSel(int start, int end);
  // The selected users in selection order.
  QList<TListUser*> SelectedUsers() const;

  // Whether a row shows the administrator mark (asked while ShowAdminMark).
  THook<void(TListUser* user, bool& show)> OnQueryAdminMark;

  // The display name.
  QString RowText(int row) const override;

 Q_SIGNALS:
  // A row's action button was clicked.
  void DestObjectButtonClick(TListUser* user, int button);

 protected:
  int GetRowHeight(int row) override;
  void DoBeforePaintRows(QPainter& g, const QRect& clientRect) override;
  void DoPaintRow(QPainter& g, int row, const QRect& rowRect) override;
  void DoMouseLeave() override;
  void DoCurrentRowChanged(int row, Qt::KeyboardModifiers modifiers) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TListUser* UserAtRow(int row) const;
  void PaintUser(QPainter& g, TListUser* user, const QRect& rowRect);
  void ChangeSelection(TListUser* user, int row, Qt::KeyboardModifiers modifiers);

  TNormalUserDrawOptions* m_drawOptions;
  bool m_drawDestObjectButtons = true;
  QString m_filterString;
  QList<TListUser*> m_allUsers;
  QList<TListUser*> m_shownUsers;
  bool m_updating = false;
  // A press on a selected user changes the selection only when no drag
  // follows: decided at the release.
  TListUser* m_pendingUser = nullptr;
  int m_pendingRow = -1;
  Qt::KeyboardModifiers m_pendingModifiers;
  QPoint m_pressPos;
};

}  // namespace quarv
