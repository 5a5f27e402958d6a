#include "quarv/PhoneListBox.h"

#include <QMouseEvent>
#include <QToolTip>

#include "quarv/GuiServices.h"
#include "quarv/QuarvSysfn.h"
#include "quarv/StockBrushes.h"

namespace quarv {

namespace {
int64_t MyUserId() {
  const auto& myUserId = GuiServices().MyUserId;
  return myUserId ? myUserId() : 0;
}
}  // namespace

TPhoneListBox::TPhoneListBox(QWidget* parent)
    : TBaseDrawListBox(parent), m_drawOptions(new TPhoneDrawOptions(viewport())) {}

TPhoneListBox::~TPhoneListBox() { delete m_drawOptions; }

TPhone* TPhoneListBox::PhoneAt(int row) const {
  return row >= 0 && row < static_cast<int>(m_phones.size()) ? m_phones[static_cast<size_t>(row)].get()
                                                             : nullptr;
}

void TPhoneListBox::AddPhone(const QString& number, int callLength, const QDateTime& callDate) {
  auto phone = std::make_unique<TPhone>();
  phone->Record.OwnerUserID = MyUserId();
  phone->Record.PhoneNumber = number;
  phone->Record.LastChatDate = QDateTimeToDateTime(callDate);
  phone->Record.LastChatSec = callLength;
  m_phones.push_back(std::move(phone));
  UpdateRowCount();
  viewport()->update();
}

TPhone* TPhoneListBox::AddRecentPhone(const QString& number, const QString& userName, int64_t historyId) {
  for (size_t i = 0; i < m_phones.size(); ++i) {
    if (historyId == 0 || m_phones[i]->Record.ID != historyId) continue;
    if (i > 0) {
      std::unique_ptr<TPhone> phone = std::move(m_phones[i]);
      m_phones.erase(m_phones.begin() + static_cast<std::ptrdiff_t>(i));
      m_phones.insert(m_phones.begin(), std::move(phone));
      viewport()->update();
    }
    return m_phones.front().get();
  }
  auto phone = std::make_unique<TPhone>();
  phone->Record.OwnerUserID = MyUserId();
  phone->Record.PhoneNumber = number;
  phone->UserName = userName;
  m_phones.insert(m_phones.begin(), std::move(phone));
  UpdateRowCount();
  viewport()->update();
  return m_phones.front().get();
}

void TPhoneListBox::UpdateRowCount() { SetRowCount(static_cast<int>(m_phones.size())); }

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
  if (phone && !m_drawOptions->CanMultiSelect()) m_drawOptions->SetSelected(phone);
}

void TPhoneListBox::mousePressEvent(QMouseEvent* event) {
  TBaseDrawListBox::mousePressEvent(event);
  const QPoint pos = event->position().toPoint();
  TPhone* phone = PhoneAt(RowAtPos(pos.x(), pos.y()));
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
  const QString hint = phone ? phone->Record.PhoneNumber : QString();
  if (hint != Hint()) {
    QToolTip::hideText();
    SetHint(hint);
  }
  viewport()->update();
}

}  // namespace quarv
