#pragma once

// The owner-drawn list of the recent conversations tab: one row per
// conversation that passes the view (all, users, groups) and the search
// keyword, with avatar, name, the summary of the last message and its time.
// Hovering a user's avatar opens the user card; pressing closes it, selects
// the row and hands users to the drag; the hot row drawn 60 pixels high
// shows its action buttons. Hit tests use the rectangles the list's last
// paint kept (RowHits), so a click never hits a button that is not drawn.
//
// GUI thread only.

#include <QPoint>

#include "quarv/IMObjectListBox.h"
#include "quarv/RecentDrawOptions.h"
#include "quarv/RecentItemList.h"

namespace quarv {

class TBaseAvatarObject;

class TIMRecentListBox : public TIMObjectListBox {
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

  QString RowText(int row) const override;

 Q_SIGNALS:
  // A left click on an action button of a row's partner.
  void DestObjectButtonClick(TDrawObject* object, int button);

 protected:
  TBaseDrawOptions& RowOptions() const override { return *m_drawOptions; }
  TDrawObject* RowSelectable(int row) const override;
  // The action button of the item's partner, from the rectangles of the
  // last paint.
  bool ActionButtonAt(int row, const QPoint& pos, int& button) const override;
  // All conversations, whatever the view and the keyword.
  bool HasNoItems() const override { return m_items.Count() == 0; }
  int GetRowHeight(int row) override;
  void DoAfterPaintRows(QPainter& g, const QRect& clientRect, int fromRow, int toRow) override;
  void DoPaintRow(QPainter& g, int row, const QRect& rowRect) override;
  void DoCurrentRowChanged(int row, Qt::KeyboardModifiers modifiers) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  bool IsBigRow(const TRecentItem* item) const;
  void PressRow(int row, Qt::MouseButton button, const QPoint& pos);

  TRecentDrawOptions* m_drawOptions;
  TRecentItemList m_items;
  QString m_filterString;
  bool m_cardEnabled = true;
};

}  // namespace quarv
