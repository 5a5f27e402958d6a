#pragma once

// TChatingItemListBox: the column of open conversations on the left of the
// combined chat window, one 44-pixel row per partner with its avatar, its
// name, a red dot for a message that arrived while another conversation
// was shown, and a close button on the row under the pointer. A left press
// selects the row; its release over a row asks to show that row's
// conversation, or to close it when the release is on its close button. A
// press on empty space moves the window.
//
// The hot row and the close button's state belong to the list (its draw
// options and its own flags), never to the items. GUI thread only.

#include <memory>

#include "quarv/BaseDrawListBox.h"
#include "quarv/BaseDrawOptions.h"
#include "quarv/ChatingItemList.h"

namespace quarv {

class TChatingItemDrawOptions : public TBaseDrawOptions {
 public:
  using TBaseDrawOptions::TBaseDrawOptions;
};

class TChatingItemListBox : public TBaseDrawListBox {
  Q_OBJECT

 public:
  // The list's background.
  static inline const QColor kBackColor = QColor(5, 156, 212);

  explicit TChatingItemListBox(QWidget* parent = nullptr);
  ~TChatingItemListBox() override;

  TChatingItemList& Items() { return m_items; }
  TChatingItemDrawOptions& DrawOptions() { return *m_drawOptions; }

  // The partner's item (added when new); with select it becomes the selected one.
  void AddChatingItem(TDrawObject* partner, bool select);
  void RemoveChatingItem(const TDrawObject* partner);
  // The row count follows the items; repaints.
  void UpdateRows();
  TChatingItem* RowItem(int row) const { return m_items.Item(row); }
  TChatingItem* HotItem() const;
  TChatingItem* SelectedItem() const;
  bool CloseHot() const { return m_closeHot; }
  bool MouseDown() const { return m_mouseDown; }

  QString RowText(int row) const override;
  // The row's rectangle as painted (the whole client width); empty out of range.
  QRect PaintedRowRect(int row);

 Q_SIGNALS:
  void SelectChatingItem(TChatingItem* item);
  void CloseChatingItem(TChatingItem* item);

 protected:
  void DoPaintRow(QPainter& g, int row, const QRect& rowRect) override;
  void DoBeforePaintRows(QPainter& g, const QRect& clientRect) override;
  int GetRowHeight(int row) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  // The hot row, the close button's state and the hint for a point.
  void TrackPointer(const QPoint& pos);
  void ClearHot();

  TChatingItemList m_items;
  std::unique_ptr<TChatingItemDrawOptions> m_drawOptions;
  bool m_mouseDown = false;
  bool m_closeHot = false;
};

}  // namespace quarv
