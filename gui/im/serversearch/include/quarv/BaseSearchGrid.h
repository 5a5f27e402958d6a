#pragma once

// The result grid of a find-window page: up to nine results in equal cells.
// Each cell paints its object above a button bar; in the hot cell (under
// the mouse, or the current cell while the grid has the focus) the bar shows
// the view picture and, where it applies, the act picture (add as a friend,
// apply to join). A release of the left button on a picture runs it.
//
// Keyboard: the arrow keys move the current cell, Enter views its object,
// Ctrl+Enter acts on it where the act applies.
//
// The grid owns its draw options, not its objects: they live in the
// registries, and the page removes what goes away.
//
// GUI thread only.

#include <QList>
#include <QPoint>
#include <QStringList>
#include <memory>

#include "quarv/SimpleDrawGrid.h"

namespace quarv {

class TDrawObject;
class TSearchDrawOptions;

class TBaseSearchGrid : public TSimpleDrawGrid {
  Q_OBJECT
  // What the probe and screen readers read: one text per result.
  Q_PROPERTY(QStringList RowTexts READ RowTexts)

 public:
  // Room around a cell's content.
  static constexpr int kCellInset = 4;
  // The bar's pictures stand this far in from the cell's edge.
  static constexpr int kPictureMargin = 2;
  // The most results a grid shows (a page of the search).
  static constexpr int kMaxObjects = 9;
  static const QColor kBarColor;
  static const QColor kHotBarColor;
  static const QColor kBorderColor;

  explicit TBaseSearchGrid(QWidget* parent = nullptr);
  ~TBaseSearchGrid() override;

  TSearchDrawOptions& DrawOptions() const { return *m_options; }
  const QList<TDrawObject*>& Objects() const { return m_objects; }
  // At most kMaxObjects are kept; repaints.
  void SetObjects(const QList<TDrawObject*>& objects);
  // Removes every occurrence of the object; repaints.
  void RemoveObject(TDrawObject* object);
  QStringList RowTexts() const;

  // Where a cell's parts are painted.
  QRect CellContentRect(int index) const;
  QRect BarRect(int index) const;
  QRect ActPictureRect(int index) const;
  QRect ViewPictureRect(int index) const;
  // The result at a cell; null when the cell holds none.
  TDrawObject* ObjectAt(int index) const;

  // The operations of the two kinds of results.
  virtual void DoAct(TDrawObject* object) = 0;
  virtual bool CanAct(TDrawObject* object) const = 0;
  virtual void PaintObject(QPainter& canvas, TDrawObject* object, const QRect& rect) = 0;
  virtual QString ActHint() const = 0;
  virtual QString ViewHint() const = 0;
  virtual void DoView(TDrawObject* object) = 0;
  // The line an empty grid shows after a search.
  virtual QString NoResultText() const = 0;
  // The text of a result for RowTexts.
  virtual QString ObjectText(TDrawObject* object) const = 0;

 protected:
  void DrawCell(QPainter& canvas, int cellIndex) override;
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  // The cell whose bar shows its pictures; -1 when none.
  int PictureCell() const;
  void UpdateHint();

  std::unique_ptr<TSearchDrawOptions> m_options;
  QList<TDrawObject*> m_objects;
  // The last mouse position; outside the grid when the mouse left.
  QPoint m_mousePos{-1, -1};
  bool m_mouseInside = false;
};

}  // namespace quarv
