#pragma once

// The owner-drawn list of the recent conversations tab: one row per
// conversation that passes the view (all, users, groups) and the search
// keyword, with avatar, name, the summary of the last message and its time.
// Hovering a user's avatar opens the user card; pressing closes it, selects
// the row and hands users to the drag; the hot row drawn 60 pixels high
// shows its action buttons, and every other row clears their rectangles,
// so a click never hits a button that is not drawn.
//
// GUI thread only.

#include <QPoint>

#include "quarv/BaseDrawListBox.h"
#include "quarv/RecentDrawOptions.h"
#include "quarv/RecentItemList.h"

namespace quarv {

class TBaseAvatarObject;

class TIMRecentListBox : public TBaseDrawListBox {
  Q_OBJECT

 public:
  // Phone friends never appear; offline users and I do.
  static constexpr TContactFilterSet kContactFilter = cfeShowOfflineContact | cfeShowMe;
  static constexpr int kSmallRowHeight = 30;
  static constexpr int kBigRowHeight = 60;

  explicit TIMRecentListBox(QWidget* parent = nullptr);
  ~TIMRecentListBox() override;

  TRecentDrawOptions& DrawOptions() { return *m_drawOptions; }
  TRecentItemList& Items() { return m_items; }

  void RefreshRows();
  TRecentItem* GetRowItem(int row) const;
  // The partner of the first selected item, or null.
  TDrawObject* GetSelectedObject() const;
  QString FilterString() const { return m_filterString; }
  void SetFilterString(const QString& text);
  bool ButtonHot() const { return m_buttonHot; }

  QString RowText(int row) const override;

 Q_SIGNALS:
  // A left click on an action button of a row's partner.
  void DestObjectButtonClick(TDrawObject* object, int button);

 protected:
  int GetRowHeight(int row) override;
  void DoBeforePaintRows(QPainter& g, const QRect& clientRect) override;
  void DoAfterPaintRows(QPainter& g, const QRect& clientRect, int fromRow, int toRow) override;
  void DoPaintRow(QPainter& g, int row, const QRect& rowRect) override;
  void DoCurrentRowChanged(int row, Qt::KeyboardModifiers modifiers) override;
  void DoMouseLeave() override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool IsBigRow(const TRecentItem* item) const;
  // The action button of the item's partner at a point, from the
  // rectangles of the last paint.
  bool ButtonAt(const TRecentItem* item, const QPoint& pos, int& button) const;
  void PressRow(TRecentItem* item, Qt::MouseButton button, const QPoint& pos);

  TRecentDrawOptions* m_drawOptions;
  TRecentItemList m_items;
  QString m_filterString;
  bool m_cardEnabled = true;
  bool m_buttonHot = false;
  bool m_mousePressed = false;
  QPoint m_mousePos{-1, -1};
};

}  // namespace quarv
