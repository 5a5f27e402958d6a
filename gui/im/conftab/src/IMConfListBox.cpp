/*
 * Shows the conferences of a list as rows, looking each row up in the filtered list whenever it is
 * needed, so a row number is good only until the list or the filter changes. The selected and the
 * hot conference are kept in the draw options, and row heights depend on the selection, which is
 * why SelectObject and a change of the current row lay the rows out again. Painting stores where
 * each row's buttons were drawn, and the mouse handlers test clicks against those stored places.
 */
#include "quarv/IMConfListBox.h"

#include <QMouseEvent>

#include "quarv/Conf.h"
#include "quarv/IconsForm.h"
#include "quarv/MovableCtrls.h"
#include "quarv/TextNodeDrawStruct.h"

namespace quarv {

TIMConfListBox::TIMConfListBox(QWidget* parent, TConfList* confList)
    : TIMObjectListBox(parent), m_drawOptions(new TConfDrawOptions(this)), m_confList(confList) {
  setObjectName(QStringLiteral("IMConfListBox"));
  m_drawOptions->SetCanMultiSelect(false);
  setAccessibleName(QStringLiteral("Conferences"));
}

TIMConfListBox::~TIMConfListBox() { delete m_drawOptions; }

// The row count is fixed here until the next call, so this has to run after conferences are added
// or removed.
void TIMConfListBox::RefreshRows() {
  SetRowCount(m_confList != nullptr ? m_confList->GetFilteredCount(m_filterString) : 0);
  Resize();
}

// Null means there is no such row; painting, heights and mouse handling all rely on that answer.
TConf* TIMConfListBox::GetRowConf(int row) const {
  if (m_confList == nullptr || row < 0) return nullptr;
  return m_confList->GetFilteredItem(row, m_filterString);
}

// Walks the filtered rows, so a conference hidden by the filter gives -1 just like an unknown one.
int TIMConfListBox::RowOfConf(const TConf* conf) const {
  if (conf == nullptr) return -1;
  for (int row = 0; row < RowCount(); ++row)
    if (GetRowConf(row) == conf) return row;
  return -1;
}

// On false the previous selection stays.
bool TIMConfListBox::SelectObject(TConf* conf) {
  const int row = RowOfConf(conf);
  if (row < 0) return false;
  m_drawOptions->SetSelected(conf);
  SetItemIndex(row);
  // The selected row may have grown: lay the rows out before scrolling.
  Resize();
  ScrollIntoView(row);
  viewport()->update();
  return true;
}

TConf* TIMConfListBox::GetSelectedConf() const { return dynamic_cast<TConf*>(m_drawOptions->GetSelected()); }

TConf* TIMConfListBox::GetHotConf() const { return dynamic_cast<TConf*>(m_drawOptions->HotObject()); }

void TIMConfListBox::SetFilterString(const QString& text) {
  if (text == m_filterString) return;
  m_filterString = text;
  RefreshRows();
}

QString TIMConfListBox::RowText(int row) const {
  const TConf* conf = GetRowConf(row);
  return conf != nullptr ? conf->Subject : QString();
}

bool TIMConfListBox::IsBigRow(const TConf* conf) const {
  return m_drawOptions->AvatarSize() == aseBig ||
         (m_drawOptions->AvatarSelBig() && m_drawOptions->IsSelected(conf));
}

// With small icons and the selected row enlarged, ten rows with one selected take 9 * 30 + 60 =
// 330 pixels.
int TIMConfListBox::GetRowHeight(int row) {
  const TConf* conf = GetRowConf(row);
  if (conf == nullptr) return 0;
  return IsBigRow(conf) ? kBigRowHeight : kSmallRowHeight;
}

void TIMConfListBox::DoPaintRow(QPainter& g, int row, const QRect& rowRect) {
  TConf* conf = GetRowConf(row);
  if (conf == nullptr) return;
  TTextNodeDrawStruct ds;
  // Leaves one pixel free above and below: a row at y 100, 30 high, is drawn from 101 with height
  // 28.
  ds.Rect = QRect(rowRect.x(), rowRect.y() + 1, rowRect.width(), rowRect.height() - 2);
  ds.TextLeft = rowRect.left() + kRowIndent;
  ds.DrawOptions = m_drawOptions;
  ds.Selected = m_drawOptions->IsSelected(conf);
  ds.Hot = m_drawOptions->HotObject() == conf;
  // Buttons only on the hot row drawn 60 pixels high, and only they are hit.
  if (ds.Hot && rowRect.height() >= kBigRowHeight) {
    ds.Buttons = conf->GetDestObjectButtons();
    ds.ButtonPictures = &IconsForm().GetDestObjectButtons();
    ds.CursorPos = MousePos();
  }
  // Stored for rows without buttons too, so a click is judged by the row's latest paint.
  StoreRowHits(conf, conf->Draw(g, ds));
}

bool TIMConfListBox::HasNoItems() const { return m_confList == nullptr || m_confList->GetCount() == 0; }

TDrawObject* TIMConfListBox::RowSelectable(int row) const { return GetRowConf(row); }

// Sets button only when it returns true.
bool TIMConfListBox::ActionButtonAt(int row, const QPoint& pos, int& button) const {
  const TConf* conf = GetRowConf(row);
  const int found = conf != nullptr ? RowHits().ButtonAt(conf, pos) : -1;
  if (found < 0) return false;
  button = found;
  return true;
}

// Selects the new current row as well, so moving by keyboard takes the selection along.
void TIMConfListBox::DoCurrentRowChanged(int row, Qt::KeyboardModifiers modifiers) {
  (void)modifiers;
  if (TConf* conf = GetRowConf(row)) m_drawOptions->SetSelected(conf);
  Resize();
}

void TIMConfListBox::mousePressEvent(QMouseEvent* event) {
  if (HasNoItems()) {
    // An empty list moves the main window.
    DragFormByControl(this, event->buttons(), event->globalPosition().toPoint());
    return;
  }
  ArmMenu();
  const QPoint pos = event->position().toPoint();
  const int row = RowAtPos(pos.x(), pos.y());
  TConf* conf = row >= 0 ? GetRowConf(row) : nullptr;
  if (conf == nullptr) {
    m_drawOptions->SetSelected(nullptr);
    viewport()->update();
  } else {
    int button = -1;
    if (event->button() == Qt::LeftButton && ActionButtonAt(row, pos, button)) {
      // Selected before the signals, so their receivers already find this conference selected. The
      // inherited press is skipped on this path.
      m_drawOptions->SetSelected(conf);
      SetPressedButtonRect(RowHits().Of(conf).Button(button));
      Q_EMIT DestObjectButtonClick(conf, button);
      Q_EMIT MouseDown(event->button(), pos);
      return;
    }
    if (!m_drawOptions->CanMultiSelect()) m_drawOptions->SetSelected(conf);
    Resize();
    viewport()->update();
  }
  // The inherited press takes the focus and moves the current row.
  TBaseDrawListBox::mousePressEvent(event);
  Q_EMIT MouseDown(event->button(), pos);
}

void TIMConfListBox::mouseMoveEvent(QMouseEvent* event) {
  TBaseDrawListBox::mouseMoveEvent(event);
  const QPoint pos = event->position().toPoint();
  // Kept for DoPaintRow, which passes it on as the cursor position for the hot row's buttons.
  SetMousePos(pos);
  const int row = RowAtPos(pos.x(), pos.y());
  TConf* conf = row >= 0 ? GetRowConf(row) : nullptr;
  if (conf == nullptr) {
    ClearHotRow();
    return;
  }
  m_drawOptions->SetHotObject(conf);
  ShowRowHint(conf->Subject, ActionButtonUnder(row, pos));
}

}  // namespace quarv
