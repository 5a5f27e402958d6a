/*
 * Shows phone entries one per row and handles their hover, selection and popup menu. Rows map
 * directly to indexes in m_phones, with PhoneAt turning a row that doesn't exist into nullptr.
 * AddPhone appends a call while AddRecentPhone puts its entry at the top; after adding, both must
 * update the row count before the repaint.
 */
#include "quarv/PhoneListBox.h"

#include <QMouseEvent>
#include <QToolTip>
#include <algorithm>

#include "quarv/GuiServices.h"
#include "quarv/QuarvSysfn.h"
#include "quarv/StockBrushes.h"

namespace quarv {

namespace {
int64_t MyUserId() {
  const auto& myUserId = GuiServices().MyUserId;
  // 0 stands for the user when no callback is registered.
  return myUserId ? myUserId() : 0;
}
}  // namespace

TPhoneListBox::TPhoneListBox(QWidget* parent)
    : TBaseDrawListBox(parent), m_drawOptions(new TPhoneDrawOptions(viewport())) {}

TPhoneListBox::~TPhoneListBox() { delete m_drawOptions; }

TPhone* TPhoneListBox::PhoneAt(int row) const {
  return row >= 0 && row < m_phones.GetCount() ? m_phones.GetItem(row) : nullptr;
}

void TPhoneListBox::AddPhone(const QString& number, int callLength, const QDateTime& callDate) {
  auto* phone = m_phones.Add(New<TPhone>());
  TSipHistoryRecord& record = phone->HistoryRecord();
  record.OwnerUserID = MyUserId();
  record.PhoneNumber = number;
  record.LastChatDate = QDateTimeToDateTime(callDate);
  record.LastChatSec = callLength;
  UpdateRowCount();
  viewport()->update();
}

// Returns the entry for historyId, moved to the top, or a new one inserted there. An existing
// entry keeps its number and user name; the arguments are used only for a new one.
TPhone* TPhoneListBox::AddRecentPhone(const QString& number, const QString& userName, int64_t historyId) {
  // A historyId of 0 means there is no ID to look up, so a new entry is made.
  const int index = historyId == 0 ? -1 : m_phones.IndexOfHistoryID(historyId);
  if (index >= 0) {
    TPhone* phone = m_phones.GetItem(index);
    if (index > 0) {
      // Move it to the top; the list keeps owning every row.
      auto& rows = m_phones.SetOwnsObjects(true);
      // Rotates just the range up to the found row, so the others keep their order. With index 2,
      // the rows a, b, c, d become c, a, b, d. Pointers to the phones stay valid because only
      // their places change.
      std::rotate(rows.begin(), rows.begin() + index, rows.begin() + index + 1);
      viewport()->update();
    }
    return phone;
  }
  auto phone = New<TPhone>();
  phone->HistoryRecord().OwnerUserID = MyUserId();
  phone->HistoryRecord().PhoneNumber = number;
  phone->UserName = userName;
  // Insert takes a raw pointer, so the unique_ptr must let go first; otherwise it would delete the
  // phone at the end of this method while the list still refers to it.
  TPhone* added = phone.release();
  m_phones.Insert(0, added);
  UpdateRowCount();
  viewport()->update();
  return added;
}

void TPhoneListBox::UpdateRowCount() { SetRowCount(m_phones.GetCount()); }

int TPhoneListBox::GetRowHeight(int) { return kRowHeight; }

void TPhoneListBox::DoBeforePaintRows(QPainter& g, const QRect& clientRect) {
  g.fillRect(clientRect, StockBrushes().WhiteBrush());
}

void TPhoneListBox::DoPaintRow(QPainter& g, int row, const QRect& rowRect) {
  TPhone* phone = PhoneAt(row);
  if (!phone) return;
  phone->Draw(g, *m_drawOptions, rowRect.adjusted(0, 1, 0, -1), rowRect.x() + 4,
              m_drawOptions->HotObject() == phone);
}

QString TPhoneListBox::RowText(int row) const {
  const TPhone* phone = PhoneAt(row);
  return phone ? phone->Caption() : QString();
}

void TPhoneListBox::DoCurrentRowChanged(int row, Qt::KeyboardModifiers) {
  TPhone* phone = PhoneAt(row);
  // With multiple selection on, a change of the current row leaves the selected phones alone here.
  if (phone && !m_drawOptions->CanMultiSelect()) m_drawOptions->SetSelected(phone);
}

void TPhoneListBox::mousePressEvent(QMouseEvent* event) {
  TBaseDrawListBox::mousePressEvent(event);
  const QPoint pos = event->position().toPoint();
  TPhone* phone = PhoneAt(RowAtPos(pos.x(), pos.y()));
  // A press on empty space clears the selection in both selection modes, while a press on a phone
  // sets it only in single mode.
  if (!phone) {
    m_drawOptions->SetSelected(nullptr);
    viewport()->update();
  } else if (!m_drawOptions->CanMultiSelect()) {
    m_drawOptions->SetSelected(phone);
  }
}

void TPhoneListBox::mouseReleaseEvent(QMouseEvent* event) {
  TBaseDrawListBox::mouseReleaseEvent(event);
  if (event->button() == Qt::RightButton) PopupMenuAt(event->position().toPoint());
}

void TPhoneListBox::mouseMoveEvent(QMouseEvent* event) {
  TBaseDrawListBox::mouseMoveEvent(event);
  const QPoint pos = event->position().toPoint();
  TPhone* phone = PhoneAt(RowAtPos(pos.x(), pos.y()));
  m_drawOptions->SetHotObject(phone);
  // The hint is the bare number, even where the row shows a user name in front of it.
  const QString hint = phone ? phone->HistoryRecord().PhoneNumber : QString();
  if (hint != Hint()) {
    // A tooltip still on screen belongs to the previous row, so it is hidden before the hint
    // changes.
    QToolTip::hideText();
    SetHint(hint);
  }
  viewport()->update();
}

}  // namespace quarv
