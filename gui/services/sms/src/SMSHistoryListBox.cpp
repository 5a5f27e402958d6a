/*
 * Draws the SMS of one conversation as balloons, received ones on the left and the others on the
 * right. Row heights are measured when first asked for and kept in the items until the width
 * changes. Each paint records where the bubbles landed in m_bubbleRects, and the mouse handlers
 * find bubbles through these rectangles, so a row that was not painted cannot be hit. Whoever
 * changes the items directly has to call ItemsChanged before the next paint.
 */
#include "quarv/SMSHistoryListBox.h"

#include <QContextMenuEvent>
#include <QMouseEvent>

#include "quarv/PalvoPictures.h"

namespace quarv {

namespace smshistorylist {

// The bubbles are drawn on white paper in every skin, so their text is dark.
const QColor kPaper(Qt::white);
const QColor kText(0x1F, 0x29, 0x33);
// The text starts 13 below the bubble's top, and its box is the row height less 21.
constexpr int kTextTop = 13;
constexpr int kTextBottom = 21;
constexpr int kSideGap = 4;
// Extra is what a bubble is wider than its text, TextLeft where the text starts in it. A received
// text 100 wide gives a bubble of 149, with 32 to the left of the text and 17 to the right.
constexpr int kReceivedExtra = 49;
constexpr int kReceivedTextLeft = 32;
// The sent side is wider because the status picture sits before the text: a text 100 wide gives
// 189, with 54 on the left and 35 on the right.
constexpr int kSentExtra = 89;
constexpr int kSentTextLeft = 54;
constexpr int kStatusLeft = 16;
constexpr int kMeasureHeight = 1000;

}  // namespace smshistorylist

TSMSHistoryListBox::TSMSHistoryListBox(QWidget* parent) : TBaseDrawListBox(parent) {
  setObjectName(QStringLiteral("SMSHistoryListBox"));
  SetColor(smshistorylist::kPaper);
  // Without tracking, move events come only while a button is held, and no bubble would turn hot
  // under a free pointer.
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
}

// Brings the box in line with m_items. The rectangles must match the item count before painting,
// because DoPaintRow writes to them by row without a range check. A hot or selected row past the
// new end is reset to -1.
void TSMSHistoryListBox::ItemsChanged() {
  m_bubbleRects.assign(static_cast<std::size_t>(m_items.GetCount()), QRect());
  if (m_hotRow >= m_items.GetCount()) m_hotRow = -1;
  if (ItemIndex() >= m_items.GetCount()) SetItemIndex(-1);
  SetRowCount(m_items.GetCount());
  Resize();
  ScrollToBottom();
  viewport()->update();
}

void TSMSHistoryListBox::AppendItem(std::unique_ptr<TSMSHistoryItem> item) {
  m_items.Add(std::move(item));
  ItemsChanged();
}

// Empties the box. Both row indexes are reset as well, so that neither points at an item that is
// gone.
void TSMSHistoryListBox::ClearItems() {
  m_items.Clear();
  m_hotRow = -1;
  SetItemIndex(-1);
  m_bubbleRects.clear();
  SetRowCount(0);
  Resize();
  viewport()->update();
}

TSMSHistoryItem* TSMSHistoryListBox::SelectedItem() const { return m_items.GetItem(ItemIndex()); }

// An empty rectangle means that the row is out of range or was not drawn in the last paint.
QRect TSMSHistoryListBox::BubbleRect(int row) const {
  return row >= 0 && row < static_cast<int>(m_bubbleRects.size())
             ? m_bubbleRects[static_cast<std::size_t>(row)]
             : QRect();
}

// The bubble without its tail, which is on the left for a received SMS and on the right otherwise.
QRect TSMSHistoryListBox::BubbleBody(int row) const {
  QRect body = BubbleRect(row);
  const TSMSHistoryItem* item = m_items.GetItem(row);
  if (body.isEmpty() || item == nullptr) return QRect();
  if (item->HistoryRecord().Direction == 1)
    body.setLeft(body.left() + kTail);
  else
    body.setRight(body.right() - kTail);
  return body;
}

// Returns the plain content, while measuring and painting use the display text.
QString TSMSHistoryListBox::RowText(int row) const {
  const TSMSHistoryItem* item = m_items.GetItem(row);
  return item != nullptr ? item->HistoryRecord().MsgContent : QString();
}

// Wraps the text with the same flag that painting uses; the two have to agree, or the drawn text
// would not fit its bubble. The width is kept at 1 or more for a very narrow box. The row height
// is the padded text height or the minimum, whichever is larger, plus the gap.
void TSMSHistoryListBox::Measure(TSMSHistoryItem& item) {
  const int width = std::max(1, ClientWidth() - kTextMargin);
  const QRect box(0, 0, width, smshistorylist::kMeasureHeight);
  const QRect used = fontMetrics().boundingRect(box, Qt::TextWordWrap, item.HistoryRecord().GetDisplayText());
  item.TextWidth = used.width() + 1;
  item.TextHeight = used.height();
  const int height = used.height() + kBubblePadding;
  item.RowHeight = (height > kMinBubbleHeight ? height : kMinBubbleHeight) + kRowGap;
}

int TSMSHistoryListBox::GetRowHeight(int row) {
  TSMSHistoryItem* item = m_items.GetItem(row);
  if (item == nullptr) return 0;
  // A height of 0 marks an item that is not measured yet.
  if (item->RowHeight == 0) Measure(*item);
  return item->RowHeight;
}

void TSMSHistoryListBox::paintEvent(QPaintEvent* event) {
  // Forgets the last positions first, so that a bubble scrolled out of view stops answering the
  // mouse.
  for (QRect& rect : m_bubbleRects) rect = QRect();
  TBaseDrawListBox::paintEvent(event);
}

// Relies on the sizes that GetRowHeight has measured for the item.
void TSMSHistoryListBox::DoPaintRow(QPainter& g, int row, const QRect& rowRect) {
  TSMSHistoryItem* item = m_items.GetItem(row);
  if (item == nullptr) return;
  using namespace smshistorylist;
  const TSMSHistoryRecord& record = item->HistoryRecord();
  const int height = item->RowHeight - kRowGap;
  const int top = rowRect.top() + (rowRect.height() - height) / 2;
  QRect bubble;
  int textLeft = 0;
  if (record.Direction == 1) {
    bubble = QRect(rowRect.left() + kSideGap, top, item->TextWidth + kReceivedExtra, height);
    Pictures().DrawBalloonLeft(g, bubble);
    textLeft = bubble.left() + kReceivedTextLeft;
  } else {
    const int width = item->TextWidth + kSentExtra;
    // QRect::right() is the last pixel inside, hence the + 1. For a row from 0 to 399 and a width
    // of 189 the bubble starts at 400 - 4 - 189 = 207 and ends at 395, leaving the side gap of 4.
    bubble = QRect(rowRect.right() + 1 - kSideGap - width, top, width, height);
    Pictures().DrawBalloonRight(g, bubble);
    TState4Picture& status =
        record.IsAllSent() ? Pictures().SMS().MsgSendOK() : Pictures().SMS().MsgSendFailure();
    const TQuarvBitmap& picture = status.GetBitmap();
    if (!picture.IsEmpty()) {
      const QRect place(bubble.left() + kStatusLeft,
                        rowRect.top() + (rowRect.height() - kStatusPicture.height()) / 2,
                        kStatusPicture.width(), kStatusPicture.height());
      g.drawImage(place, picture.GetGPImage());
    }
    textLeft = bubble.left() + kSentTextLeft;
  }
  if (row == ItemIndex() || row == m_hotRow) {
    // The selected and the hot bubble are outlined, the selected one stronger.
    g.save();
    g.setPen(QPen(palette().color(QPalette::Highlight), row == ItemIndex() ? 2 : 1, Qt::DotLine));
    g.setBrush(Qt::NoBrush);
    g.drawRoundedRect(bubble.adjusted(2, 2, -2, -2), 6, 6);
    g.restore();
  }
  g.save();
  g.setPen(kText);
  g.setFont(font());
  g.drawText(QRect(textLeft, bubble.top() + kTextTop, item->TextWidth, item->RowHeight - kTextBottom),
             Qt::TextWordWrap, record.GetDisplayText());
  g.restore();
  // From here on BubbleAt can find this row.
  m_bubbleRects[static_cast<std::size_t>(row)] = bubble;
}

int TSMSHistoryListBox::BubbleAt(const QPoint& pos) const {
  for (int row = 0; row < static_cast<int>(m_bubbleRects.size()); ++row)
    if (m_bubbleRects[static_cast<std::size_t>(row)].contains(pos)) return row;
  return -1;
}

void TSMSHistoryListBox::mousePressEvent(QMouseEvent* event) {
  // Calls past TBaseDrawListBox on purpose of selection: the bubble under the pointer decides, and
  // a press beside the bubbles gives -1 and clears it. The right button selects too, so the menu
  // acts on the bubble it was opened on.
  TWideCustomControl::mousePressEvent(event);
  if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) return;
  SetItemIndex(BubbleAt(event->position().toPoint()));
  viewport()->update();
}

void TSMSHistoryListBox::mouseMoveEvent(QMouseEvent* event) {
  TBaseDrawListBox::mouseMoveEvent(event);
  const int hot = BubbleAt(event->position().toPoint());
  // Repaints just when another bubble turns hot, not on each move.
  if (hot == m_hotRow) return;
  m_hotRow = hot;
  viewport()->update();
}

void TSMSHistoryListBox::mouseReleaseEvent(QMouseEvent* event) {
  TBaseDrawListBox::mouseReleaseEvent(event);
  if (event->button() != Qt::RightButton) return;
  const QPoint pos = event->position().toPoint();
  const int row = BubbleAt(pos);
  if (row < 0) return;
  // While a bubble is hot only its body answers: a release over the tail
  // (or over another bubble) does nothing.
  if (m_hotRow >= 0 && !BubbleBody(m_hotRow).contains(pos)) return;
  Q_EMIT BubbleMenuRequested(event->globalPosition().toPoint());
}

void TSMSHistoryListBox::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  // The mouse menu is opened by mouseReleaseEvent, so answering mouse requests here as well would
  // ask for it twice.
  if (event->reason() != QContextMenuEvent::Keyboard || SelectedItem() == nullptr) return;
  const QRect bubble = BubbleRect(ItemIndex());
  // A selected bubble that is scrolled out of view has no rectangle; the menu then opens at the
  // viewport's corner.
  Q_EMIT BubbleMenuRequested(viewport()->mapToGlobal(bubble.isEmpty() ? QPoint() : bubble.center()));
}

void TSMSHistoryListBox::resizeEvent(QResizeEvent* event) {
  TBaseDrawListBox::resizeEvent(event);
  // Texts wrap in the client width: measured again for a new width.
  if (ClientWidth() == m_measuredWidth) return;
  m_measuredWidth = ClientWidth();
  // Setting 0 makes GetRowHeight measure each text again.
  for (int i = 0; i < m_items.GetCount(); ++i) m_items.GetItem(i)->RowHeight = 0;
  Resize();
}

void TSMSHistoryListBox::DoMouseLeave() {
  if (m_hotRow < 0) return;
  m_hotRow = -1;
  viewport()->update();
}

}  // namespace quarv
