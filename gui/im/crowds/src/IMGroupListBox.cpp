/*
 * Shows a list of groups without storing rows: a row number is turned into an object on demand by
 * walking the object list and counting the drawable items that pass the filter. Selection and hot
 * state are kept as object pointers in the draw options, apart from the row count and current row,
 * so RefreshRows has to run after the object list changes. Painting stores the button rectangles
 * of a row under its object, and the mouse handlers read them back to tell a button press from a
 * row press.
 */
#include "quarv/IMGroupListBox.h"

#include <QMouseEvent>

#include "quarv/IconsForm.h"
#include "quarv/MovableCtrls.h"
#include "quarv/QuarvPersistent.h"
#include "quarv/TextNodeDrawStruct.h"

namespace quarv {

namespace {

TBaseAvatarObject* GlAvatarOf(TDrawObject* object) { return dynamic_cast<TBaseAvatarObject*>(object); }

}  // namespace

TIMGroupListBox::TIMGroupListBox(QWidget* parent, TQuarvObjectList& list)
    : TIMObjectListBox(parent), m_list(list), m_options(std::make_unique<TBaseDrawOptions>(this)) {}

TIMGroupListBox::~TIMGroupListBox() = default;

// With items A, B, C and a filter matching A and C, row 1 skips B and gives C, and row 2 runs off
// the end and gives null. The test here must stay the same as in RowOf and RefreshRows, or row
// numbers and objects drift apart.
TDrawObject* TIMGroupListBox::RowObject(int row) const {
  if (row < 0) return nullptr;
  int accepted = 0;
  for (int i = 0; i < m_list.GetCount(); ++i) {
    auto* object = dynamic_cast<TDrawObject*>(m_list.GetItem(i));
    if (object == nullptr || !Matches(*object, m_filterString)) continue;
    if (accepted++ == row) return object;
  }
  return nullptr;
}

// The inverse of RowObject. A listed object hidden by the filter gives -1, just like one that is
// not listed.
int TIMGroupListBox::RowOf(const TDrawObject* object) const {
  if (object == nullptr) return -1;
  int accepted = 0;
  for (int i = 0; i < m_list.GetCount(); ++i) {
    auto* listed = dynamic_cast<TDrawObject*>(m_list.GetItem(i));
    if (listed == nullptr || !Matches(*listed, m_filterString)) continue;
    if (listed == object) return accepted;
    ++accepted;
  }
  return -1;
}

void TIMGroupListBox::RefreshRows() {
  int count = 0;
  for (int i = 0; i < m_list.GetCount(); ++i) {
    const auto* object = dynamic_cast<const TDrawObject*>(m_list.GetItem(i));
    if (object != nullptr && Matches(*object, m_filterString)) ++count;
  }
  // Stale selections go first, because row heights depend on the selected object.
  PruneState();
  SetRowCount(count);
  Resize();
  viewport()->update();
}

// Membership is tested against the whole list, not the filter, so a selection that the filter
// hides survives.
void TIMGroupListBox::PruneState() {
  const auto listed = [this](TDrawObject* object) {
    return m_list.IndexOf(dynamic_cast<TQuarvBase*>(object)) >= 0;
  };
  if (m_options->HotObject() != nullptr && !listed(m_options->HotObject())) DropHotObject();
  // The loop walks its own copy, since Unselect changes the selection held by the options.
  const QList<TDrawObject*> selection = m_options->Selection();
  for (TDrawObject* object : selection)
    if (!listed(object)) m_options->Unselect(object);
}

void TIMGroupListBox::SetFilterString(const QString& keyword) {
  if (keyword == m_filterString) return;
  m_filterString = keyword;
  RefreshRows();
  TDrawObject* first = RowObject(0);
  // Without a match the earlier selection stays.
  if (first == nullptr) return;
  if (m_options->CanMultiSelect())
    m_options->Select(first);
  else
    m_options->SetSelected(first);
  SetItemIndex(0);
  // RefreshRows sized the rows before this selection was made, and a selected row may be taller.
  Resize();
}

// The selection comes before Resize because it can change row heights, and scrolling comes last
// because it needs the final positions.
bool TIMGroupListBox::Locate(TDrawObject* object) {
  const int row = RowOf(object);
  if (row < 0) return false;
  m_options->SetSelected(object);
  Resize();
  SetItemIndex(row);
  ScrollIntoView(row);
  return true;
}

QString TIMGroupListBox::RowText(int row) const {
  const TDrawObject* object = RowObject(row);
  return object != nullptr ? NameOf(*object) : QString();
}

bool TIMGroupListBox::IsBig(const TDrawObject* object) const {
  if (m_options->AvatarSize() == aseBig) return true;
  return m_options->AvatarSelBig() && object != nullptr && m_options->GetSelected() == object;
}

int TIMGroupListBox::GetRowHeight(int row) { return IsBig(RowObject(row)) ? kBigRowHeight : kSmallRowHeight; }

void TIMGroupListBox::DoPaintRow(QPainter& g, int row, const QRect& rowRect) {
  TDrawObject* object = RowObject(row);
  TBaseAvatarObject* avatar = GlAvatarOf(object);
  if (object == nullptr || avatar == nullptr) return;
  TTextNodeDrawStruct ds;
  ds.Rect = rowRect;
  ds.TextLeft = rowRect.left() + kTextIndent;
  ds.DrawOptions = m_options.get();
  ds.Selected = m_options->IsSelected(object);
  ds.Hot = m_options->HotObject() == object;
  ds.ButtonPictures = &IconsForm().GetDestObjectButtons();
  ds.CursorPos = MousePos();
  const bool big = m_options->AvatarSize() == aseBig || (m_options->AvatarSelBig() && ds.Selected);
  // Only the hot row drawn big shows buttons, and only they are hit.
  if (ds.Hot && big) ds.Buttons = avatar->GetDestObjectButtons();
  // Stored for rows without buttons too, so the rectangles of a row that is no longer hot are
  // replaced.
  StoreRowHits(object, DrawObject(g, *object, ds));
}

// The rectangles are those of the last paint; button is written only on a hit.
bool TIMGroupListBox::ActionButtonAt(int row, const QPoint& pos, int& button) const {
  const TDrawObject* object = RowObject(row);
  const int found = object != nullptr ? RowHits().ButtonAt(object, pos) : -1;
  if (found < 0) return false;
  button = found;
  return true;
}

QPoint TIMGroupListBox::NoRowMenuPoint() {
  return QPoint(ClientWidth() / 2, RowCount() == 0 ? 4 : GetTotalHeight() + 4);
}

void TIMGroupListBox::DoCurrentRowChanged(int row, Qt::KeyboardModifiers modifiers) {
  (void)modifiers;
  if (TDrawObject* object = RowObject(row)) m_options->SetSelected(object);
  Resize();
}

void TIMGroupListBox::mouseMoveEvent(QMouseEvent* event) {
  TBaseDrawListBox::mouseMoveEvent(event);
  const QPoint pos = event->position().toPoint();
  SetMousePos(pos);
  const int row = RowAtPos(pos.x(), pos.y());
  TDrawObject* object = RowObject(row);
  if (object == nullptr) {
    ClearHotRow();
    return;
  }
  m_options->SetHotObject(object);
  ShowRowHint(HintOf(*object), ActionButtonUnder(row, pos));
}

void TIMGroupListBox::mousePressEvent(QMouseEvent* event) {
  TBaseDrawListBox::mousePressEvent(event);
  // Every press here, on rows or not, lets its right release ask for a menu.
  ArmMenu();
  if (RowCount() == 0) {
    // An empty list moves the main window.
    if (event->button() == Qt::LeftButton)
      DragFormByControl(this, event->buttons(), event->globalPosition().toPoint());
    return;
  }
  const QPoint pos = event->position().toPoint();
  const int row = RowAtPos(pos.x(), pos.y());
  TDrawObject* object = RowObject(row);
  // A press beside the rows clears both the selected object and the current row.
  if (object == nullptr) {
    m_options->SetSelected(nullptr);
    SetItemIndex(-1);
    Resize();
    viewport()->update();
    return;
  }
  int button = -1;
  if (event->button() == Qt::LeftButton && ActionButtonAt(row, pos, button)) {
    // Selected before the signal goes out, so its handlers already find this group as the
    // selection.
    m_options->SetSelected(object);
    SetPressedButtonRect(RowHits().Of(object).Button(button));
    Resize();
    Q_EMIT DestObjectButtonClick(object, static_cast<TDestObjectButton>(button));
    return;
  }
  if (!m_options->CanMultiSelect()) m_options->SetSelected(object);
  Resize();
  viewport()->update();
}

void TIMGroupListBox::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press selects and presses nothing; over a button the
  // button's own action already ran.
  ArmMenu();
  if (RowCount() == 0) return;
  const QPoint pos = event->position().toPoint();
  // The first press of the pair has already sent DestObjectButtonClick.
  if (ButtonHot() || ActionButtonUnder(RowAtPos(pos.x(), pos.y()), pos) >= 0) return;
  Q_EMIT DblClick();
}

}  // namespace quarv
