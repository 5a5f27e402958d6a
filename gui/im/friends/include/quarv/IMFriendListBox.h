#pragma once

// The owner-drawn list of the friends tab: my friend groups and their
// users flattened into rows (a group row, then, when the group is
// expanded, one row per user that passes the contact filter). It keeps the
// header of the group being scrolled through frozen at the top, opens the
// user card over an avatar, reports clicks on a user row's action buttons,
// asks its owner for the menu of a right click, starts the drag of the
// selected users and takes local files dropped on a user.
//
// The list is a view: it changes nothing of the groups but their Expanded
// flag. Its owner keeps the groups current and calls RefreshRows after
// every change (the rows are resolved then, not at each paint). Hit tests
// use the rectangles the list's last paint kept (RowHits).
//
// Keyboard: Up and Down select rows (a user row selects its user); Left
// collapses and Right expands a group row; Enter activates (the frame opens
// the chat as on a double click); the menu key asks for the row's menu.
//
// GUI thread only.

#include <QStringList>

#include "quarv/BaseAvatarObject.h"
#include "quarv/FriendListRows.h"
#include "quarv/FriendUserDrawOptions.h"
#include "quarv/IMObjectListBox.h"

class QMimeData;

namespace quarv {

class TFriendGroup;
class TFriendGroupList;
class TUser;

class TIMFriendListBox : public TIMObjectListBox {
  Q_OBJECT

 public:
  // groups: not owned; null makes an empty list of the box's own.
  explicit TIMFriendListBox(QWidget* owner, TFriendGroupList* groups = nullptr);
  ~TIMFriendListBox() override;

  TFriendUserDrawOptions& DrawOptions() { return *m_drawOptions; }
  TFriendGroupList& Groups() { return *m_groups; }
  // The group whose header the last paint drew frozen; null when none.
  TFriendGroup* FrozenGroup() const { return m_frozenGroup; }
  bool CardEnabled() const { return m_cardEnabled; }

  // Row count from the groups and the filter; repaint.
  void RefreshRows();
  void ShowOfflineUsers();
  void ShowOnlineUsersOnly();

  // The row's group or user and its group; null past the end.
  TDrawObject* RowObject(int row, TFriendGroup*& group) const;
  TUser* SelectedUser() const;
  QString RowText(int row) const override;

  // Of the dropped data, the local regular files (folders, links to
  // folders and remote URLs are left out), in order.
  static QStringList DroppedLocalFiles(const QMimeData* data);
  // A drop at a client point: local files on a user's row are handed on
  // (FilesDropped); anything else does nothing. True when files went.
  bool DropFiles(const QPoint& pos, const QMimeData* data);

 Q_SIGNALS:
  // A left click on an action button of the user's row.
  void DestObjectButtonClick(TUser* user, TDestObjectButton button);
  // Local files were dropped on the user's row.
  void FilesDropped(TUser* user, const QStringList& files);
  // Enter on the current row.
  void ActivateRow();

 protected:
  TBaseDrawOptions& RowOptions() const override { return *m_drawOptions; }
  // User rows only: a group row selects nothing.
  TDrawObject* RowSelectable(int row) const override;
  // The buttons of a user row.
  bool ActionButtonAt(int row, const QPoint& pos, int& button) const override;
  QPoint NoRowMenuPoint() override { return QPoint(0, 0); }
  // The menu of a right click counts as an open popup of the application.
  void PopupReleaseMenuAt(const QPoint& pos) override;
  int GetRowHeight(int row) override;
  void DoPaintRow(QPainter& g, int row, const QRect& rowRect) override;
  void DoAfterPaintRows(QPainter& g, const QRect& clientRect, int fromRow, int toRow) override;
  void DoCurrentRowChanged(int row, Qt::KeyboardModifiers modifiers) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  // Every double click is told, also over a button (the frame checks
  // ButtonHot); it arms no menu.
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    TWideCustomControl::mouseDoubleClickEvent(event);
  }
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void PaintGroup(QPainter& g, TFriendGroup& group, const QRect& rect, bool hot);
  void PaintUser(QPainter& g, TUser& user, const QRect& rect);
  // Selects the user or group under the point (a drag over the list).
  void SelectForDrop(const QPoint& pos);

  // The rows as of the last RefreshRows (the owner calls it after every
  // change of groups, members, filter or presence): paints and hit tests
  // resolve a row in constant time.
  void InvalidateRows() { m_rowsValid = false; }
  const TFriendRowTable& Rows() const;

  TFriendUserDrawOptions* m_drawOptions;
  mutable TFriendRowTable m_rows;
  mutable bool m_rowsValid = false;
  TFriendGroupList* m_groups;
  bool m_ownsGroups = false;
  TFriendGroup* m_frozenGroup = nullptr;
  bool m_cardEnabled = true;
};

}  // namespace quarv
