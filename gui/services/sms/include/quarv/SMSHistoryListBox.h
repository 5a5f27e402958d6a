#pragma once

// The bubbles of one SMS conversation, oldest first: received SMS in left
// balloons, sent ones in right balloons with the sent or failed picture.
// The list owns its items; each item keeps only its measured text size and
// row height, the list keeps where each bubble was painted and which one is
// hot and selected.
//
// Mouse: a press selects the bubble under the pointer (or clears the
// selection over empty space); a right release over the body of the hot
// bubble (its tail excluded) asks for the bubble menu. Keyboard: the arrow
// keys move the selection, the context-menu key asks for the menu of the
// selected bubble.
//
// GUI thread only.

#include <QRect>
#include <vector>

#include "quarv/BaseDrawListBox.h"
#include "quarv/SMSItems.h"

namespace quarv {

class TSMSHistoryListBox : public TBaseDrawListBox {
  Q_OBJECT

 public:
  // The text box is the client width less this.
  static constexpr int kTextMargin = 209;
  static constexpr int kMinBubbleHeight = 72;
  static constexpr int kBubblePadding = 26;
  static constexpr int kRowGap = 8;
  // The balloon's pointed end, which no release answers.
  static constexpr int kTail = 32;
  static constexpr QSize kStatusPicture{30, 28};

  explicit TSMSHistoryListBox(QWidget* parent = nullptr);

  TSMSHistoryItemList& Items() { return m_items; }
  // After items were appended, replaced or removed: the rows, the scroll
  // range, and the end in view.
  void ItemsChanged();
  void AppendItem(std::unique_ptr<TSMSHistoryItem> item);
  void ClearItems();
  // The selected bubble, or null.
  TSMSHistoryItem* SelectedItem() const;
  int HotRow() const { return m_hotRow; }
  // Where the last paint put each row's bubble (empty for rows not painted).
  QRect BubbleRect(int row) const;
  // The bubble less its tail: the part a release answers.
  QRect BubbleBody(int row) const;
  QString RowText(int row) const override;

 Q_SIGNALS:
  void BubbleMenuRequested(const QPoint& globalPos);

 protected:
  int GetRowHeight(int row) override;
  void DoPaintRow(QPainter& g, int row, const QRect& rowRect) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void DoMouseLeave() override;

 private:
  void Measure(TSMSHistoryItem& item);
  int BubbleAt(const QPoint& pos) const;

  TSMSHistoryItemList m_items;
  std::vector<QRect> m_bubbleRects;
  int m_hotRow = -1;
  int m_measuredWidth = -1;
};

}  // namespace quarv
