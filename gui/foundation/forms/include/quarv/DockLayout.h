#pragma once

// Docking by layout: each widget of a TDockLayout keeps to one side of its
// parent (top, bottom, left, right) or fills what the others leave
// (client), as the forms were designed: top widgets take their room first,
// then bottom, left and right ones, each kind in adding order. A
// docked widget keeps its thickness across the side it is docked to: the
// height of a top or bottom widget and the width of a left or right one
// (a fixed height or width when it has one, else its current size).
//
// GUI thread only.

#include <QLayout>
#include <QList>

namespace quarv {

enum class TControlAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

class TDockLayout : public QLayout {
  Q_OBJECT

 public:
  explicit TDockLayout(QWidget* parent = nullptr);
  ~TDockLayout() override;

  // Adds or moves the widget to the side; alNone takes it out of the layout.
  void Dock(QWidget* widget, TControlAlign align);
  TControlAlign AlignOf(const QWidget* widget) const;
  // The parent's dock layout, created when the parent has no layout; null
  // when the parent lays its children out otherwise.
  static TDockLayout* Of(QWidget* parent);

  void addItem(QLayoutItem* item) override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  int count() const override { return static_cast<int>(m_items.size()); }
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;

 private:
  struct Item {
    QLayoutItem* item;
    TControlAlign align;
  };
  int IndexOf(const QWidget* widget) const;

  QList<Item> m_items;
};

}  // namespace quarv
