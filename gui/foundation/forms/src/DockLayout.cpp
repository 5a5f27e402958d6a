/*
 * Docks the children of a widget against its edges and gives what remains to client widgets. Dock
 * keeps one list that pairs each layout item with an alignment, and setGeometry walks that list
 * once per edge, cutting strips off a shrinking free rectangle. List order therefore decides which
 * of two widgets on the same edge sits further out. Dock and takeAt invalidate the layout so that
 * Qt runs setGeometry again.
 */
#include "quarv/DockLayout.h"

#include <QWidget>
#include <algorithm>

namespace quarv {

TDockLayout::TDockLayout(QWidget* parent) : QLayout(parent) {
  setContentsMargins(0, 0, 0, 0);
  setSpacing(0);
}

TDockLayout::~TDockLayout() {
  // The layout owns its items but not the widgets in them: deleting a QWidgetItem leaves its
  // widget alive.
  for (const Item& entry : m_items) delete entry.item;
}

TDockLayout* TDockLayout::Of(QWidget* parent) {
  if (!parent) return nullptr;
  if (auto* dock = qobject_cast<TDockLayout*>(parent->layout())) return dock;
  // A widget holds only one layout, so a parent that has another kind gets nullptr; a parent
  // without any gets a new one, which it owns.
  return parent->layout() ? nullptr : new TDockLayout(parent);
}

int TDockLayout::IndexOf(const QWidget* widget) const {
  for (int i = 0; i < count(); ++i) {
    if (m_items.at(i).item->widget() == widget) return i;
  }
  return -1;
}

void TDockLayout::Dock(QWidget* widget, TControlAlign align) {
  if (!widget) return;
  const int index = IndexOf(widget);
  if (align == TControlAlign::alNone) {
    // Undocking frees only the item; the widget stays a child of its parent.
    if (index >= 0) delete takeAt(index);
    return;
  }
  if (index >= 0) {
    // A widget docked again keeps its place in the list, and so its rank among the widgets of its
    // new edge.
    m_items[index].align = align;
    invalidate();
    return;
  }
  // Makes the widget a child of the layout's parent and takes it out of a layout that managed it
  // before.
  addChildWidget(widget);
  m_items.append({new QWidgetItem(widget), align});
  invalidate();
}

TControlAlign TDockLayout::AlignOf(const QWidget* widget) const {
  const int index = IndexOf(widget);
  return index < 0 ? TControlAlign::alNone : m_items.at(index).align;
}

// Items that come in through QLayout's general interface carry no alignment, so they count as
// client.
void TDockLayout::addItem(QLayoutItem* item) { m_items.append({item, TControlAlign::alClient}); }

QLayoutItem* TDockLayout::itemAt(int index) const {
  return index >= 0 && index < count() ? m_items.at(index).item : nullptr;
}

QLayoutItem* TDockLayout::takeAt(int index) {
  if (index < 0 || index >= count()) return nullptr;
  QLayoutItem* item = m_items.takeAt(index).item;
  invalidate();
  return item;
}

QSize TDockLayout::sizeHint() const {
  QSize size;
  // Takes the largest width and the largest height, not a sum: items of 100x20 and 50x80 give
  // 100x80. Without items the size stays invalid.
  for (const Item& entry : m_items) size = size.expandedTo(entry.item->sizeHint());
  return size;
}

// Lets the parent shrink below its docked widgets; setGeometry then cuts the strips to the room
// left.
QSize TDockLayout::minimumSize() const { return QSize(0, 0); }

void TDockLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  // What the docked widgets leave, shrunk side by side in adding order.
  QRect free = contentsRect();
  // Size across the docking edge: a fixed size counts even if it is not applied yet, otherwise the
  // widget's current size is kept, so a relayout does not undo a resize. Items without a widget
  // use their hint.
  auto thickness = [](QLayoutItem* item, bool horizontal) {
    if (const QWidget* widget = item->widget()) {
      if (horizontal) {
        return widget->minimumHeight() == widget->maximumHeight() ? widget->maximumHeight()
                                                                  : widget->height();
      }
      return widget->minimumWidth() == widget->maximumWidth() ? widget->maximumWidth() : widget->width();
    }
    const QSize hint = item->sizeHint();
    return horizontal ? hint.height() : hint.width();
  };
  // A hidden widget is placed where it would go but takes no room, so that
  // it shows in its place.
  auto place = [](const Item& entry, const QRect& rect) {
    // QWidgetItem ignores setGeometry while its widget is hidden, so the widget is set directly.
    if (entry.item->isEmpty()) {
      if (QWidget* widget = entry.item->widget()) widget->setGeometry(rect);
    } else {
      entry.item->setGeometry(rect);
    }
  };
  // Top widgets first, then bottom, left and right ones, each kind in
  // adding order; client widgets take the rest.
  for (TControlAlign kind :
       {TControlAlign::alTop, TControlAlign::alBottom, TControlAlign::alLeft, TControlAlign::alRight}) {
    for (const Item& entry : m_items) {
      if (entry.align != kind) continue;
      const bool takesRoom = !entry.item->isEmpty();
      switch (entry.align) {
        case TControlAlign::alTop: {
          // Cut to the room left, so the free rectangle never gets a negative height.
          const int h = std::min(thickness(entry.item, true), free.height());
          place(entry, QRect(free.left(), free.top(), free.width(), h));
          if (takesRoom) free.setTop(free.top() + h);
          break;
        }
        case TControlAlign::alBottom: {
          const int h = std::min(thickness(entry.item, true), free.height());
          // QRect::bottom() is the last row inside the rectangle, hence the + 1. With free rows 0
          // to 99 and h = 20 the strip starts at 80 and the free area then ends at 79.
          place(entry, QRect(free.left(), free.bottom() + 1 - h, free.width(), h));
          if (takesRoom) free.setBottom(free.bottom() - h);
          break;
        }
        case TControlAlign::alLeft: {
          const int w = std::min(thickness(entry.item, false), free.width());
          place(entry, QRect(free.left(), free.top(), w, free.height()));
          if (takesRoom) free.setLeft(free.left() + w);
          break;
        }
        case TControlAlign::alRight: {
          const int w = std::min(thickness(entry.item, false), free.width());
          // Same inclusive edge as for the bottom: right() is the last column inside.
          place(entry, QRect(free.right() + 1 - w, free.top(), w, free.height()));
          if (takesRoom) free.setRight(free.right() - w);
          break;
        }
        default:
          break;
      }
    }
  }
  // Client widgets share what is left.
  for (const Item& entry : m_items) {
    // Several client widgets all get the same rectangle and lie on top of each other.
    if (entry.align == TControlAlign::alClient) place(entry, free);
  }
}

}  // namespace quarv
