#include "quarv/ChatingItemListBox.h"

#include <QMouseEvent>
#include <QToolTip>

#include "quarv/MovableCtrls.h"
#include "quarv/PalvoConsts.h"

namespace quarv {

TChatingItemListBox::TChatingItemListBox(QWidget* parent)
    : TBaseDrawListBox(parent), m_drawOptions(std::make_unique<TChatingItemDrawOptions>(this)) {
  setObjectName(QStringLiteral("ChatingItemListBox"));
  SetDefaulRowHeight(TChatingItem::kRowHeight);
  SetBorderStyle(bsNone);
  SetColor(kBackColor);
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
  // Enter on the current row shows its conversation, as a click does.
  connect(this, &TBaseDrawListBox::RowActivated, this, [this](int row) {
    if (TChatingItem* item = RowItem(row)) Q_EMIT SelectChatingItem(item);
  });
}

TChatingItemListBox::~TChatingItemListBox() = default;

void TChatingItemListBox::AddChatingItem(TDrawObject* partner, bool select) {
  TChatingItem* item = m_items.FindOrAdd(partner);
  if (select) m_drawOptions->SetSelected(item->Partner());
  UpdateRows();
}

void TChatingItemListBox::RemoveChatingItem(const TDrawObject* partner) {
  if (m_items.IndexOf(partner) < 0) return;
  if (m_drawOptions->HotObject() == partner) ClearHot();
  if (m_drawOptions->IsSelected(partner)) m_drawOptions->ClearSelection();
  m_items.Remove(partner);
  UpdateRows();
}

void TChatingItemListBox::UpdateRows() {
  SetRowCount(m_items.Count());
  Resize();
  viewport()->update();
}

TChatingItem* TChatingItemListBox::HotItem() const { return m_items.Find(m_drawOptions->HotObject()); }

TChatingItem* TChatingItemListBox::SelectedItem() const { return m_items.Find(m_drawOptions->GetSelected()); }

QString TChatingItemListBox::RowText(int row) const {
  const TChatingItem* item = RowItem(row);
  return item != nullptr ? item->Name() : QString();
}

int TChatingItemListBox::GetRowHeight(int) { return TChatingItem::kRowHeight; }

void TChatingItemListBox::DoBeforePaintRows(QPainter& g, const QRect& clientRect) {
  g.fillRect(clientRect, kBackColor);
  TBaseDrawListBox::DoBeforePaintRows(g, clientRect);
}

void TChatingItemListBox::DoPaintRow(QPainter& g, int row, const QRect& rowRect) {
  const TChatingItem* item = RowItem(row);
  if (item == nullptr) return;
  TChatingItemDrawState state;
  state.Selected = m_drawOptions->IsSelected(item->Partner());
  state.Hot = m_drawOptions->HotObject() == item->Partner();
  state.CloseHot = state.Hot && m_closeHot;
  state.MouseDown = m_mouseDown;
  state.Font = font();
  item->Draw(g, rowRect, state);
}

QRect TChatingItemListBox::PaintedRowRect(int row) {
  const QRect rect = GetRowRect(row);
  return QRect(0, rect.top(), ClientWidth(), rect.height());
}

void TChatingItemListBox::ClearHot() {
  m_drawOptions->SetHotObject(nullptr);
  m_closeHot = false;
}

void TChatingItemListBox::TrackPointer(const QPoint& pos) {
  const int row = RowAtPos(pos.x(), pos.y());
  TChatingItem* item = RowItem(row);
  if (item == nullptr) {
    ClearHot();
    ChangeHint(QString());
    viewport()->update();
    return;
  }
  m_drawOptions->SetHotObject(item->Partner());
  // Edges included.
  const QRect box = TChatingItem::CloseButtonRect(PaintedRowRect(row));
  m_closeHot = pos.x() >= box.left() && pos.x() <= box.left() + box.width() && pos.y() >= box.top() &&
               pos.y() <= box.top() + box.height();
  const QString hint = m_closeHot ? AppStr().CloseBtnCaption : item->Name();
  if (hint != Hint()) ChangeHint(hint);
  viewport()->update();
}

void TChatingItemListBox::mouseMoveEvent(QMouseEvent* event) {
  TBaseDrawListBox::mouseMoveEvent(event);
  TrackPointer(event->position().toPoint());
}

void TChatingItemListBox::leaveEvent(QEvent* event) {
  TBaseDrawListBox::leaveEvent(event);
  ClearHot();
  viewport()->update();
}

void TChatingItemListBox::mousePressEvent(QMouseEvent* event) {
  m_mouseDown = true;
  if (event->type() == QEvent::MouseButtonDblClick) return;
  TBaseDrawListBox::mousePressEvent(event);
  const QPoint pos = event->position().toPoint();
  TrackPointer(pos);
  TChatingItem* item = RowItem(RowAtPos(pos.x(), pos.y()));
  if (item == nullptr) {
    viewport()->update();
    if (event->button() == Qt::LeftButton)
      DragFormByControl(this, event->buttons(), event->globalPosition().toPoint());
    return;
  }
  // Only the left button chooses a conversation: the mark stays on the one shown.
  if (event->button() == Qt::LeftButton) m_drawOptions->SetSelected(item->Partner());
  viewport()->update();
}

void TChatingItemListBox::mouseReleaseEvent(QMouseEvent* event) {
  TBaseDrawListBox::mouseReleaseEvent(event);
  if (!m_mouseDown) return;
  m_mouseDown = false;
  const QPoint pos = event->position().toPoint();
  TrackPointer(pos);
  if (event->button() != Qt::LeftButton) return;
  TChatingItem* item = RowItem(RowAtPos(pos.x(), pos.y()));
  if (item == nullptr) return;
  if (m_closeHot)
    Q_EMIT CloseChatingItem(item);
  else
    Q_EMIT SelectChatingItem(item);
}

}  // namespace quarv
