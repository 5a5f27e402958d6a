/*
 * Shows users as rows with selection, hover, buttons and a text filter. m_allUsers holds all added
 * users and m_shownUsers those that pass the filter; a row number is an index into the latter, so
 * after changing it UpdateRowCount must bring the base list into step. Both lists, the selection,
 * the hot user and the pending click hold plain pointers that are not deleted here, so a user has
 * to be removed before it is freed. Mouse and arrow keys share the rules in ChangeSelection.
 */
#include "quarv/NormalUserListBox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <algorithm>

#include "quarv/GuiServices.h"
#include "quarv/IconsForm.h"
#include "quarv/PalvoPictures.h"

namespace quarv {

namespace {
constexpr int kSmallRowHeight = 25;
constexpr int kBigRowHeight = 50;
constexpr int kMarkerColumn = 18;
constexpr int kTextIndent = 4;

TListUser* CurrentUser() {
  const auto& currentUser = GuiServices().CurrentUser;
  return currentUser ? currentUser() : nullptr;
}

// Uses the application's order if one is installed, otherwise the display name without regard to
// case; the stable sort keeps users with equal names in their old order.
void Sort(QList<TListUser*>& users) {
  if (const auto& sort = GuiServices().SortUsers) {
    sort(users);
    return;
  }
  std::stable_sort(users.begin(), users.end(), [](TListUser* a, TListUser* b) {
    return a->GetDisplayName().compare(b->GetDisplayName(), Qt::CaseInsensitive) < 0;
  });
}
}  // namespace

// The options get the viewport as their owner, so a changed option repaints the surface the rows
// are drawn on.
TNormalUserListBox::TNormalUserListBox(QWidget* parent)
    : TBaseDrawListBox(parent), m_drawOptions(new TNormalUserDrawOptions(viewport())) {}

TNormalUserListBox::~TNormalUserListBox() { delete m_drawOptions; }

void TNormalUserListBox::SetDrawDestObjectButtons(bool value) {
  m_drawDestObjectButtons = value;
  viewport()->update();
}

// Gives null for a row out of range, so callers can pass the result of RowAtPos unchecked.
TListUser* TNormalUserListBox::UserAtRow(int row) const {
  return row >= 0 && row < m_shownUsers.size() ? m_shownUsers[row] : nullptr;
}

void TNormalUserListBox::UpdateRowCount() {
  // During a batch the row count stays as it was; EndUpdate catches up in one step.
  if (!m_updating) SetRowCount(static_cast<int>(m_shownUsers.size()));
}

void TNormalUserListBox::EndUpdate() {
  // A flag and not a counter: the first EndUpdate ends the batch, even inside nested calls.
  m_updating = false;
  UpdateRowCount();
}

void TNormalUserListBox::AddUser(TListUser* user) {
  if (!user || m_allUsers.contains(user)) return;
  m_allUsers.append(user);
  if (user->MatchContactFilter(FilterSet, m_filterString) && !m_shownUsers.contains(user)) {
    m_shownUsers.append(user);
    UpdateRowCount();
  }
}

// Sets the row count once for the whole batch. EndUpdate must also run when adding throws, or the
// row count would stay frozen.
void TNormalUserListBox::AddUsers(const QList<TListUser*>& users) {
  BeginUpdate();
  try {
    for (TListUser* user : users) AddUser(user);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// Rebuilds the shown rows in the order of m_allUsers. The selection is left alone, so a user
// hidden by the filter can still be selected.
void TNormalUserListBox::SetFilterString(const QString& text) {
  if (text == m_filterString) return;
  m_filterString = text;
  m_shownUsers.clear();
  for (TListUser* user : m_allUsers)
    if (user->MatchContactFilter(FilterSet, m_filterString)) m_shownUsers.append(user);
  UpdateRowCount();
  viewport()->update();
}

// Drops each pointer to the user that this list keeps, including the hover and the click waiting
// for its release.
void TNormalUserListBox::RemoveUser(TListUser* user) {
  m_allUsers.removeAll(user);
  m_shownUsers.removeAll(user);
  m_drawOptions->Unselect(user);
  if (m_drawOptions->HotObject() == user) m_drawOptions->SetHotObject(nullptr);
  if (m_pendingUser == user) m_pendingUser = nullptr;
  UpdateRowCount();
}

void TNormalUserListBox::RemoveSelected() {
  // A copy, so the loop doesn't depend on the live selection, which is cleared afterwards.
  const QList<TDrawObject*> selection = m_drawOptions->Selection();
  for (auto it = selection.rbegin(); it != selection.rend(); ++it) {
    auto* user = static_cast<TListUser*>(*it);
    m_allUsers.removeAll(user);
    m_shownUsers.removeAll(user);
    if (m_drawOptions->HotObject() == user) m_drawOptions->SetHotObject(nullptr);
  }
  m_drawOptions->ClearSelection();
  m_pendingUser = nullptr;
  UpdateRowCount();
  viewport()->update();
}

void TNormalUserListBox::Clear() {
  m_allUsers.clear();
  m_shownUsers.clear();
  m_drawOptions->ClearSelection();
  m_drawOptions->SetHotObject(nullptr);
  m_pendingUser = nullptr;
  UpdateRowCount();
  viewport()->update();
}

bool TNormalUserListBox::ContainsUser(const TListUser* user) const {
  return m_allUsers.contains(const_cast<TListUser*>(user));
}

bool TNormalUserListBox::ContainsUserId(int64_t id) const {
  return std::any_of(m_allUsers.begin(), m_allUsers.end(), [id](TListUser* u) { return u->UserID() == id; });
}

int TNormalUserListBox::GetOnlineCount() const {
  TListUser* me = CurrentUser();
  int count = 0;
  for (TListUser* user : m_shownUsers)
    if (IsOnlineStatus(user->IMStatus()) || (user == me && user->IMStatus() == usHidden)) ++count;
  return count;
}

void TNormalUserListBox::GetSelectedRange(int& First, int& Last) const {
  // The limits start crossed, so the first selected row sets both. Of 5 rows with 1 and 3 selected
  // the result is 1 and 3; with none selected it stays at 4 and 0.
  First = GetShownCount() - 1;
  Last = 0;
  for (int i = 0; i < m_shownUsers.size(); ++i) {
    if (!m_drawOptions->IsSelected(m_shownUsers[i])) continue;
    First = std::min(First, i);
    Last = std::max(Last, i);
  }
}

QList<TListUser*> TNormalUserListBox::SelectedUsers() const {
  QList<TListUser*> users;
  for (TDrawObject* object : m_drawOptions->Selection()) users.append(static_cast<TListUser*>(object));
  return users;
}

// Puts the user with this id first, the current user next and the rest in sorted order. From B, A,
// me, C, moving C gives C, me, A, B. If the id is the current user's own, that user simply comes
// first.
void TNormalUserListBox::MoveUserToTop(int64_t id) {
  TListUser* me = CurrentUser();
  auto reorder = [&](QList<TListUser*>& list) {
    TListUser* found = nullptr;
    bool hadMe = false;
    // Runs backwards, so that removing an entry doesn't shift those still to be visited.
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
      if (list[i]->UserID() == id && list[i] != me) {
        found = list[i];
        list.removeAt(i);
      } else if (list[i] == me) {
        hadMe = true;
        list.removeAt(i);
      }
    }
    Sort(list);
    if (hadMe) list.prepend(me);
    if (found) list.prepend(found);
  };
  // Both lists are reordered, as the next filter change rebuilds the shown rows from m_allUsers.
  reorder(m_allUsers);
  reorder(m_shownUsers);
  UpdateRowCount();
  viewport()->update();
}

void TNormalUserListBox::SortUsers() {
  Sort(m_allUsers);
  Sort(m_shownUsers);
  UpdateRowCount();
  viewport()->update();
}

// Only end matters: 0 clears the selection, and another value selects all users, even those the
// filter hides. In single-selection mode that second case changes nothing.
void TNormalUserListBox::SetSel(int, int end) {
  if (end != 0) {
    if (m_drawOptions->CanMultiSelect()) {
      m_drawOptions->ClearSelection();
      for (TListUser* user : m_allUsers) m_drawOptions->Select(user);
    }
  } else {
    m_drawOptions->SetSelected(nullptr);
  }
  viewport()->update();
}

int TNormalUserListBox::GetRowHeight(int row) {
  // Big avatars make each row 50 high. Otherwise only the row of the user returned by GetSelected
  // grows from 25 to 50, and only with AvatarSelBig set.
  if (m_drawOptions->AvatarSize() == aseBig) return kBigRowHeight;
  TListUser* user = UserAtRow(row);
  if (user && m_drawOptions->AvatarSelBig() && m_drawOptions->GetSelected() == user) return kBigRowHeight;
  return kSmallRowHeight;
}

void TNormalUserListBox::DoBeforePaintRows(QPainter& g, const QRect& clientRect) {
  g.fillRect(clientRect, Color());
}

void TNormalUserListBox::DoPaintRow(QPainter& g, int row, const QRect& rowRect) {
  if (TListUser* user = UserAtRow(row)) PaintUser(g, user, rowRect);
}

void TNormalUserListBox::PaintUser(QPainter& g, TListUser* user, const QRect& rowRect) {
  TUserGroupDrawStruct ds;
  ds.Rect = rowRect;
  // The marker column is reserved even for users without a mark, so that the names line up.
  ds.TextLeft = rowRect.x() + (ShowAdminMark ? kMarkerColumn : kTextIndent);
  ds.Overlay = IconsForm().GetStatusIcon(user->UEType(), user->IMStatus());
  ds.DrawOptions = m_drawOptions;
  ds.Selected = m_drawOptions->IsSelected(user);
  ds.Hot = m_drawOptions->HotObject() == user;
  const bool bigRow = m_drawOptions->AvatarSize() == aseBig || (m_drawOptions->AvatarSelBig() && ds.Selected);
  // Buttons are offered only on a big row under the mouse; the cursor position goes along in
  // viewport coordinates, like the row rectangle.
  if (bigRow && m_drawDestObjectButtons && ds.Hot) {
    ds.DestObjectButtons = user->GetDestObjectButtons();
    ds.ButtonBitmaps = &IconsForm().GetDestObjectButtons();
    ds.CursorPos = viewport()->mapFromGlobal(QCursor::pos());
  }
  // Drawing returns the clickable areas, and the mouse handlers later find the buttons through
  // RowHits.
  StoreRowHits(user, user->Draw(g, ds));
  if (ShowAdminMark && OnQueryAdminMark) {
    bool show = false;
    OnQueryAdminMark(user, show);
    if (show) {
      const QImage& mark = Pictures().App().CrowdAdmin().GetBitmap().GetGPImage();
      // An empty image is skipped. Otherwise the mark is centred vertically: 16 high in a row of
      // 50, it starts (50 - 16) / 2 = 17 below the top.
      if (!mark.isNull())
        g.drawImage(QPoint(rowRect.x() + 2, rowRect.y() + (rowRect.height() - mark.height()) / 2), mark);
    }
  }
}

// Applies a click or key move to the selection. The row must be the user's valid index in
// m_shownUsers, since the Shift branch indexes the list with it.
void TNormalUserListBox::ChangeSelection(TListUser* user, int row, Qt::KeyboardModifiers modifiers) {
  TNormalUserDrawOptions& options = *m_drawOptions;
  if (!options.CanMultiSelect()) {
    options.SetSelected(user);
  } else if (options.Selection().isEmpty()) {
    // With nothing selected yet there is no range to extend or toggle, so the modifiers don't
    // matter.
    options.Select(user);
  } else if (modifiers & Qt::ShiftModifier) {
    int first = 0;
    int last = 0;
    // Shift only adds rows: with 2 to 4 selected, row 6 adds 5 and 6, row 0 adds 0 and 1, and row
    // 3 changes nothing.
    GetSelectedRange(first, last);
    if (row < first)
      for (int i = row; i <= first - 1; ++i) options.Select(m_shownUsers[i]);
    else if (row > last)
      for (int i = last + 1; i <= row; ++i) options.Select(m_shownUsers[i]);
  } else if (modifiers & Qt::ControlModifier) {
    if (options.IsSelected(user))
      options.Unselect(user);
    else
      options.Select(user);
  } else {
    options.SetSelected(user);
  }
}

void TNormalUserListBox::mousePressEvent(QMouseEvent* event) {
  TBaseDrawListBox::mousePressEvent(event);
  m_pendingUser = nullptr;
  const QPoint pos = event->position().toPoint();
  const int row = RowAtPos(pos.x(), pos.y());
  TListUser* user = UserAtRow(row);
  if (!user) {
    m_drawOptions->SetSelected(nullptr);
    viewport()->update();
    return;
  }
  if (event->button() == Qt::LeftButton) {
    const int button = RowHits().ButtonAt(user, pos);
    if (button >= 0) {
      // In multi-selection mode this adds the user and keeps the others selected. The return then
      // skips the pending click and the drag.
      m_drawOptions->Select(user);
      SetPressedButtonRect(RowHits().Of(user).Button(button));
      Q_EMIT DestObjectButtonClick(user, button);
      return;
    }
  }
  if (!m_drawOptions->IsSelected(user)) {
    ChangeSelection(user, row, event->modifiers());
  } else {
    // A press on a selected user may begin a drag of the whole selection, so the change waits for
    // the release; made now, a plain press would reduce the selection to this one user.
    m_pendingUser = user;
    m_pendingRow = row;
    m_pendingModifiers = event->modifiers();
    m_pressPos = pos;
  }
  viewport()->update();
  // Has to come after the selection change, so that a user just pressed is among those dragged.
  if (const auto& drag = GuiServices().DragUsers) drag(this, pos.x(), pos.y(), SelectedUsers());
}

void TNormalUserListBox::mouseReleaseEvent(QMouseEvent* event) {
  TBaseDrawListBox::mouseReleaseEvent(event);
  const QPoint pos = event->position().toPoint();
  if (m_pendingUser) {
    TListUser* user = m_pendingUser;
    m_pendingUser = nullptr;
    // Only a press that hardly moved is a click. With a drag distance of 10, a move of 3 and 4
    // pixels gives 7 and counts, while 6 and 5 give 11 and leave the selection as it is.
    if ((pos - m_pressPos).manhattanLength() < QApplication::startDragDistance()) {
      ChangeSelection(user, m_pendingRow, m_pendingModifiers);
      viewport()->update();
    }
  }
  if (event->button() != Qt::RightButton) return;
  TListUser* user = UserAtRow(RowAtPos(pos.x(), pos.y()));
  // A right click on a button opens no menu; anywhere else it does, even below the last row.
  if (user && RowHits().ButtonAt(user, pos) >= 0) return;
  PopupMenuAt(pos);
}

void TNormalUserListBox::mouseMoveEvent(QMouseEvent* event) {
  TBaseDrawListBox::mouseMoveEvent(event);
  const QPoint pos = event->position().toPoint();
  TListUser* user = UserAtRow(RowAtPos(pos.x(), pos.y()));
  // Off the rows, hover, hint and cursor shape are all reset, or the last user's would remain.
  if (!user) {
    m_drawOptions->SetHotObject(nullptr);
    SetHint(QString());
    QToolTip::hideText();
    viewport()->unsetCursor();
    return;
  }
  QString hint = user->GetDisplayName();
  if (!user->Sign().isEmpty()) hint += QStringLiteral("\r\n") + user->Sign();
  const int button = RowHits().ButtonAt(user, pos);
  if (button >= 0) {
    viewport()->setCursor(Qt::PointingHandCursor);
    // Over a button its own hint replaces the name and signature, if the application supplies one.
    if (const auto& buttonHint = GuiServices().DestObjectButtonHint) hint = buttonHint(button);
  } else {
    viewport()->unsetCursor();
  }
  // Compared first, so that moving within one row doesn't hide the tooltip each time.
  if (hint != Hint()) {
    QToolTip::hideText();
    SetHint(hint);
  }
  m_drawOptions->SetHotObject(user);
  // Repaints even when the hot user is the same, because the buttons are drawn with the cursor
  // position.
  viewport()->update();
}

QString TNormalUserListBox::RowText(int row) const {
  const TListUser* user = UserAtRow(row);
  return user ? user->GetDisplayName() : QString();
}

void TNormalUserListBox::DoCurrentRowChanged(int row, Qt::KeyboardModifiers modifiers) {
  TListUser* user = UserAtRow(row);
  if (!user) return;
  // Ctrl moves the current row alone; Shift extends, as clicks do.
  if (modifiers & Qt::ControlModifier) return;
  ChangeSelection(user, row, modifiers);
  viewport()->update();
}

void TNormalUserListBox::DoMouseLeave() {
  m_drawOptions->SetHotObject(nullptr);
  viewport()->update();
}

void TNormalUserListBox::keyPressEvent(QKeyEvent* event) {
  // Masks out other modifier bits, such as the keypad's, so that the exact comparison with Shift
  // works; Ctrl+Shift+A goes to the base class.
  const auto mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (event->key() == Qt::Key_A && mods == Qt::ShiftModifier) {
    if (m_drawOptions->CanMultiSelect()) {
      // Cleared first, so that users hidden by the filter leave the selection; only the shown ones
      // are selected again, unlike in SetSel.
      m_drawOptions->ClearSelection();
      for (TListUser* user : m_shownUsers) m_drawOptions->Select(user);
    }
    viewport()->update();
    return;
  }
  TBaseDrawListBox::keyPressEvent(event);
}

}  // namespace quarv
