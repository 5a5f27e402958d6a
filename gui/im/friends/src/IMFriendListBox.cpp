/*
 * Paints the friend rows and turns mouse, keyboard and drops into selection, expansion and
 * signals. The handlers share one path: RowAtPos gives the row, RowObject its object and group,
 * and IsGroupRow decides whether the object is treated as a group or cast to a user. RowObject
 * reads a cached table, so a change of the groups or of an Expanded flag shows up after
 * RefreshRows. Painting leaves state for the mouse: the rectangles of the user rows and the frozen
 * group. Pressing a group row, or reaching it by keyboard, focuses the group and clears the
 * selection.
 */
#include "quarv/IMFriendListBox.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolTip>
#include <QUrl>

#include "quarv/AppInfo.h"
#include "quarv/DragObject.h"
#include "quarv/FriendGroup.h"
#include "quarv/FriendListRows.h"
#include "quarv/IconsForm.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoPictures.h"
#include "quarv/TextNodeDrawStruct.h"
#include "quarv/User.h"
#include "quarv/UserCardPopupFrm.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {
// Where a user row's content starts.
constexpr int kUserIndent = 4;
// The frozen header's picture reaches past the scroll bar.
constexpr int kFrozenOverhang = 32;
}  // namespace

// No rows are built here; the frame calls RefreshRows once it has applied the stored settings,
// since the filter decides the rows.
TIMFriendListBox::TIMFriendListBox(QWidget* owner, TFriendGroupList* groups)
    : TIMObjectListBox(owner), m_drawOptions(new TFriendUserDrawOptions(viewport())), m_groups(groups) {
  setObjectName(QStringLiteral("lbFriends"));
  if (m_groups == nullptr) {
    m_groups = new TRefFriendGroupList;
    m_ownsGroups = true;
  }
  m_drawOptions->SetCanMultiSelect(false);
  SetDefaulRowHeight(TFriendListRows::kSmallRowHeight);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
}

// The options are deleted while the viewport they were made with still exists, as the base classes
// are destroyed after this body.
TIMFriendListBox::~TIMFriendListBox() {
  delete m_drawOptions;
  if (m_ownsGroups) delete m_groups;
}

// Selection and hot object are not checked here: code that takes a user out of his last group has
// to unselect him first, as OnGroupUserDeleted does in the frame.
void TIMFriendListBox::RefreshRows() {
  // Objects the groups no longer hold must not be hit or drawn.
  if (m_frozenGroup != nullptr && m_groups->IndexOf(m_frozenGroup) < 0) m_frozenGroup = nullptr;
  if (m_drawOptions->FocusedGroup != nullptr && m_groups->IndexOf(m_drawOptions->FocusedGroup) < 0)
    m_drawOptions->FocusedGroup = nullptr;
  // Rows() rebuilds only an invalid table, so the mark has to come before the count is read;
  // otherwise the old count would be set again.
  InvalidateRows();
  SetRowCount(Rows().Count());
  Resize();
  viewport()->update();
}

void TIMFriendListBox::ShowOfflineUsers() {
  // Just the offline bit is touched; the other bits of the filter, such as cfeShowMe, keep their
  // value.
  m_drawOptions->SetContactShowSet(m_drawOptions->ContactShowSet() | cfeShowOfflineContact);
  RefreshRows();
}

void TIMFriendListBox::ShowOnlineUsersOnly() {
  m_drawOptions->SetContactShowSet(m_drawOptions->ContactShowSet() & ~cfeShowOfflineContact);
  RefreshRows();
}

// Built on first use after InvalidateRows; the members are mutable so that const hit tests can
// trigger it. Setting the filter does not invalidate the table, which is why the two Show methods
// call RefreshRows themselves.
const TFriendRowTable& TIMFriendListBox::Rows() const {
  if (!m_rowsValid) {
    m_rows.Build(*m_groups, m_drawOptions->ContactShowSet());
    m_rowsValid = true;
  }
  return m_rows;
}

TDrawObject* TIMFriendListBox::RowObject(int row, TFriendGroup*& group) const {
  return Rows().Object(row, group);
}

// The selection can also hold a group, because SelectForDrop selects whatever row is under a drag;
// the cast then gives null.
TUser* TIMFriendListBox::SelectedUser() const {
  TDrawObject* selected = m_drawOptions->GetSelected();
  return dynamic_cast<TUser*>(selected);
}

QString TIMFriendListBox::RowText(int row) const {
  TFriendGroup* group = nullptr;
  TDrawObject* object = RowObject(row, group);
  if (object == nullptr) return QString();
  if (TFriendListRows::IsGroupRow(object, group))
    return TFriendListRows::GroupCaption(*group, m_drawOptions->ContactShowSet());
  return static_cast<TUser*>(object)->GetDisplayName();
}

// Dropping a file, a folder and a web link together gives a list with the file alone. Null data
// gives an empty list.
QStringList TIMFriendListBox::DroppedLocalFiles(const QMimeData* data) {
  QStringList files;
  if (data == nullptr || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) continue;
    const QFileInfo info(url.toLocalFile());
    // Only regular files: a folder (or a link to one) is never sent.
    if (info.exists() && info.isFile()) files << info.absoluteFilePath();
  }
  return files;
}

// ---- painting ----

int TIMFriendListBox::GetRowHeight(int row) {
  TFriendGroup* group = nullptr;
  TDrawObject* object = RowObject(row, group);
  // A row past the end has a null object and gets height 0.
  return TFriendListRows::RowHeight(object, TFriendListRows::IsGroupRow(object, group), *m_drawOptions);
}

void TIMFriendListBox::DoPaintRow(QPainter& g, int row, const QRect& rowRect) {
  TFriendGroup* group = nullptr;
  TDrawObject* object = RowObject(row, group);
  if (object == nullptr) return;
  // One pixel stays free above and below: a row at y 60 with height 30 is painted from y 61 with
  // height 28, which leaves two pixels between neighbours.
  const QRect rect(rowRect.x(), rowRect.y() + 1, rowRect.width(), rowRect.height() - 2);
  const bool hot = m_drawOptions->HotObject() == object;
  if (TFriendListRows::IsGroupRow(object, group)) {
    PaintGroup(g, *group, rect, hot);
  } else {
    PaintUser(g, *static_cast<TUser*>(object), rect);
  }
}

void TIMFriendListBox::PaintGroup(QPainter& g, TFriendGroup& group, const QRect& rect, bool hot) {
  const TContactFilterSet filter = m_drawOptions->ContactShowSet();
  TTextNodeDrawStruct ds;
  ds.Rect = rect;
  ds.TextLeft = rect.x();
  ds.DrawOptions = m_drawOptions;
  ds.Expanded = group.Expanded;
  ds.Hot = hot;
  // The hot row gets the group background picture.
  ds.Selected = hot;
  // Counted with the current filter, so a group whose members are all hidden counts as having no
  // children, although its caption may show a total above zero.
  ds.HasChildren = group.RefUserList().GetFilteredCount(filter) > 0;
  ds.Caption = TFriendListRows::GroupCaption(group, filter);
  group.Draw(g, ds);
}

void TIMFriendListBox::PaintUser(QPainter& g, TUser& user, const QRect& rect) {
  TUserGroupDrawStruct ds;
  ds.Rect = rect;
  ds.TextLeft = rect.x() + kUserIndent;
  ds.Overlay = IconsForm().GetStatusIcon(user.UEType(), user.IMStatus());
  ds.DrawOptions = m_drawOptions;
  ds.Hot = m_drawOptions->HotObject() == &user;
  ds.Selected = m_drawOptions->IsSelected(&user);
  // The rectangle handed in is the row less a pixel at top and bottom.
  const bool bigRow = rect.height() + 2 >= TFriendListRows::kBigRowHeight;
  // Small rows get no buttons. With small avatars and AvatarSelBig on, they therefore appear just
  // on the selected user's row, and there while it is hot.
  if (ds.Hot && bigRow) {
    ds.DestObjectButtons = user.GetDestObjectButtons();
    ds.ButtonBitmaps = &IconsForm().GetDestObjectButtons();
    // A paint carries no mouse position, so the cursor is asked for and mapped into the viewport,
    // the coordinates the row is drawn in.
    ds.CursorPos = viewport()->mapFromGlobal(QCursor::pos());
  }
  // Only the buttons drawn here are hit here.
  StoreRowHits(&user, user.Draw(g, ds));
}

void TIMFriendListBox::DoAfterPaintRows(QPainter& g, const QRect& clientRect, int fromRow, int toRow) {
  TBaseDrawListBox::DoAfterPaintRows(g, clientRect, fromRow, toRow);
  // Reset before the checks, so each early return below leaves no frozen group and presses at the
  // top reach the ordinary rows.
  m_frozenGroup = nullptr;
  // Probes the row four pixels below the top edge, which is the row the header would cover.
  const int row = RowAtPos(ClientWidth() / 2, 4);
  if (row < 0) return;
  const TQuarvBitmap& back = Pictures().IMMainForm().FrozenGroupBg().GetBitmap();
  if (back.IsEmpty()) return;
  TFriendGroup* group = nullptr;
  TDrawObject* object = RowObject(row, group);
  // When the top row is a user, group is the one he is listed under, so the header stays while its
  // members scroll by. When it is the group's own row, the header appears once the row is partly
  // cut off, for example with its top at -10.
  if (group == nullptr || !group->Expanded) return;
  // The group's own row, not cut off: nothing to freeze.
  if (TFriendListRows::IsGroupRow(object, group) && GetRowRect(row).top() >= 0) return;
  const TContactFilterSet filter = m_drawOptions->ContactShowSet();
  if (group->RefUserList().GetFilteredCount(filter) == 0) return;
  // The band covers at least the header's clickable height.
  const int height = std::max(back.GetHeight(), TFriendListRows::kFrozenHeaderHeight);
  g.drawImage(QRect(0, 0, ClientWidth() + kFrozenOverhang, height), back.GetGPImage());
  TTextNodeDrawStruct ds;
  ds.Rect = QRect(clientRect.x(), clientRect.y(), clientRect.width(), TFriendListRows::kFrozenGroupHeight);
  ds.TextLeft = clientRect.x();
  ds.DrawOptions = m_drawOptions;
  ds.Expanded = true;
  ds.Hot = true;
  ds.HasChildren = true;
  ds.Caption = TFriendListRows::FrozenCaption(*group, filter);
  group->Draw(g, ds);
  // Set last, after the header has been drawn: mousePressEvent and the frame's menu query take it
  // as the sign that the band is on screen.
  m_frozenGroup = group;
}

// ---- mouse ----

void TIMFriendListBox::mousePressEvent(QMouseEvent* event) {
  TBaseDrawListBox::mousePressEvent(event);
  ArmMenu();
  // Keeps the card from opening again over the same avatar after the press; mouseMoveEvent allows
  // it once the pointer has left the avatar.
  m_cardEnabled = false;
  TUserCardPopupForm::CloseCard();
  const QPoint pos = event->position().toPoint();
  const bool left = event->button() == Qt::LeftButton;
  // Tested before the row lookup, because the band lies over rows that RowAtPos would find
  // instead. A left press on it collapses the group whose members are being scrolled.
  if (left && m_frozenGroup != nullptr && pos.y() <= TFriendListRows::kFrozenHeaderHeight) {
    m_frozenGroup->Expanded = false;
    m_frozenGroup = nullptr;
    RefreshRows();
    return;
  }
  const int row = RowAtPos(pos.x(), pos.y());
  TFriendGroup* group = nullptr;
  TDrawObject* object = RowObject(row, group);
  if (object == nullptr) {
    m_drawOptions->SetSelected(nullptr);
    m_drawOptions->FocusedGroup = nullptr;
    viewport()->update();
    return;
  }
  if (TFriendListRows::IsGroupRow(object, group)) {
    m_drawOptions->FocusedGroup = group;
    m_drawOptions->ClearSelection();
    // Other buttons focus the group without toggling it, so a right click can open the group menu
    // on an unchanged list.
    if (left) {
      group->Expanded = !group->Expanded;
      RefreshRows();
    }
    viewport()->update();
    return;
  }
  auto* user = static_cast<TUser*>(object);
  const int button = RowHits().ButtonAt(user, pos);
  if (left && button >= 0) {
    m_drawOptions->SetSelected(user);
    // Stored before the signal goes out: the frame's handler reads PressedButtonRect to place what
    // the button opens. The return below keeps a button press from starting a drag.
    SetPressedButtonRect(RowHits().Of(user).Button(button));
    Q_EMIT DestObjectButtonClick(user, static_cast<TDestObjectButton>(button));
    return;
  }
  m_drawOptions->FocusedGroup = nullptr;
  // The constructor turns multi-selection off, which makes every press select one user. With it
  // on, Ctrl toggles the user and Shift leaves the selection as it is.
  if (!m_drawOptions->CanMultiSelect()) {
    m_drawOptions->SetSelected(user);
  } else if (event->modifiers() & Qt::ControlModifier) {
    if (m_drawOptions->IsSelected(user))
      m_drawOptions->Unselect(user);
    else
      m_drawOptions->Select(user);
  } else if (!(event->modifiers() & Qt::ShiftModifier)) {
    m_drawOptions->SetSelected(user);
  }
  // With AvatarSelBig the newly selected row may have grown and the former one shrunk.
  Resize();
  viewport()->update();
  // Only the left button drags; me never.
  if (!left || user->IsMe()) return;
  // The drag takes the whole selection, not just the pressed user; objects that are not users are
  // left out.
  QList<TUser*> users;
  for (TDrawObject* selected : m_drawOptions->Selection())
    if (auto* u = dynamic_cast<TUser*>(selected)) users << u;
  if (!users.isEmpty()) WindowCtx().DragObject().DragUsers(this, pos, users);
}

void TIMFriendListBox::mouseMoveEvent(QMouseEvent* event) {
  TBaseDrawListBox::mouseMoveEvent(event);
  const QPoint pos = event->position().toPoint();
  SetMousePos(pos);
  const int row = RowAtPos(pos.x(), pos.y());
  TFriendGroup* group = nullptr;
  TDrawObject* object = RowObject(row, group);
  // Off the rows there is nothing to hint at or highlight, and a card held back by a press may
  // open again.
  if (object == nullptr) {
    QToolTip::hideText();
    m_cardEnabled = true;
    ClearHotRow();
    return;
  }
  m_drawOptions->SetHotObject(object);
  auto* user = TFriendListRows::IsGroupRow(object, group) ? nullptr : static_cast<TUser*>(object);
  // The rectangle comes from the last paint; for a group row it stays empty, so the card test
  // below fails.
  const QRect avatar = user != nullptr ? RowHits().Of(user).Avatar : QRect();
  if (!avatar.isEmpty() && avatar.contains(pos)) {
    if (m_cardEnabled) TUserCardPopupForm::ShowCard(user, this, window(), avatar);
    // The card takes the place of the text hint while the pointer is over the avatar.
    ShowRowHint(QString(), -1);
    return;
  }
  m_cardEnabled = true;
  QString hint;
  if (user != nullptr) {
    hint = user->GetDisplayName();
    if (!user->Sign().isEmpty()) hint += QStringLiteral("\r\n") + user->Sign();
  }
  ShowRowHint(hint, ActionButtonUnder(row, pos));
}

TDrawObject* TIMFriendListBox::RowSelectable(int row) const {
  TFriendGroup* group = nullptr;
  TDrawObject* object = RowObject(row, group);
  return object != nullptr && !TFriendListRows::IsGroupRow(object, group) ? object : nullptr;
}

// The output is written on a hit alone; when false is returned, button keeps the caller's value.
bool TIMFriendListBox::ActionButtonAt(int row, const QPoint& pos, int& button) const {
  const TDrawObject* user = RowSelectable(row);
  const int found = user != nullptr ? RowHits().ButtonAt(user, pos) : -1;
  if (found < 0) return false;
  button = found;
  return true;
}

void TIMFriendListBox::PopupReleaseMenuAt(const QPoint& pos) {
  AppInfo().BeginPopup();
  PopupMenuAt(pos);
  AppInfo().EndPopup();
}

// ---- keyboard ----

void TIMFriendListBox::DoCurrentRowChanged(int row, Qt::KeyboardModifiers) {
  TFriendGroup* group = nullptr;
  TDrawObject* object = RowObject(row, group);
  if (object == nullptr) return;
  // Keeps the same either-or as a mouse press: a group row is focused with nothing selected, a
  // user row is selected with no group focused. The modifiers are ignored, so Shift and Ctrl do
  // not extend the selection.
  if (TFriendListRows::IsGroupRow(object, group)) {
    m_drawOptions->FocusedGroup = group;
    m_drawOptions->ClearSelection();
  } else {
    m_drawOptions->FocusedGroup = nullptr;
    m_drawOptions->SetSelected(object);
  }
  Resize();
  viewport()->update();
}

void TIMFriendListBox::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    // Enter is consumed even without a current row, but the signal needs one.
    if (ItemIndex() >= 0) Q_EMIT ActivateRow();
    return;
  }
  if (key == Qt::Key_Left || key == Qt::Key_Right) {
    TFriendGroup* group = nullptr;
    TDrawObject* object = RowObject(ItemIndex(), group);
    // Null when there is no current row; the key is then consumed without effect.
    if (group != nullptr) {
      const bool expand = key == Qt::Key_Right;
      if (!TFriendListRows::IsGroupRow(object, group) && !expand) {
        // Left on a user goes to his group's row.
        TFriendGroup* found = nullptr;
        // Walks up until the row's object is the group itself. From a user at row 5 whose group is
        // at row 3, it looks at rows 4 and 3 and moves to 3.
        for (int row = ItemIndex() - 1; row >= 0; --row) {
          if (RowObject(row, found) == group) {
            MoveCurrentRow(row, Qt::NoModifier);
            break;
          }
        }
      } else if (TFriendListRows::IsGroupRow(object, group) && group->Expanded != expand) {
        // Reached when the flag really changes, so Right on an expanded group or Left on a
        // collapsed one rebuilds nothing.
        group->Expanded = expand;
        RefreshRows();
      }
    }
    return;
  }
  TIMObjectListBox::keyPressEvent(event);
}

// ---- files from outside ----

void TIMFriendListBox::SelectForDrop(const QPoint& pos) {
  // Group rows are selected too, as feedback during the drag, although DropFiles refuses them. Off
  // the rows the selection is cleared.
  TFriendGroup* group = nullptr;
  TDrawObject* object = RowObject(RowAtPos(pos.x(), pos.y()), group);
  m_drawOptions->SetSelected(object);
  Resize();
  viewport()->update();
}

void TIMFriendListBox::dragEnterEvent(QDragEnterEvent* event) {
  // Any URL is enough to accept the drag; whether it names a local regular file is decided at the
  // drop.
  if (event->mimeData()->hasUrls()) {
    SelectForDrop(event->position().toPoint());
    event->acceptProposedAction();
  }
}

void TIMFriendListBox::dragMoveEvent(QDragMoveEvent* event) {
  if (!event->mimeData()->hasUrls()) return;
  SelectForDrop(event->position().toPoint());
  event->acceptProposedAction();
}

void TIMFriendListBox::dropEvent(QDropEvent* event) {
  if (DropFiles(event->position().toPoint(), event->mimeData())) event->acceptProposedAction();
}

// Finds the row again from the drop point instead of using the selection left by the drag. On
// false, dropEvent leaves the drop unaccepted.
bool TIMFriendListBox::DropFiles(const QPoint& pos, const QMimeData* data) {
  TFriendGroup* group = nullptr;
  TDrawObject* object = RowObject(RowAtPos(pos.x(), pos.y()), group);
  if (object == nullptr || TFriendListRows::IsGroupRow(object, group)) return false;
  const QStringList files = DroppedLocalFiles(data);
  if (files.isEmpty()) return false;
  Q_EMIT FilesDropped(static_cast<TUser*>(object), files);
  return true;
}

}  // namespace quarv
