/*
 * Shows a tree of owner-drawn nodes in a scrolling viewport. Painting, hit testing, node
 * rectangles and keyboard moves walk the nodes parent first, enter only expanded ones and add up
 * the heights from GetNodeSize, so a change to the order or height in one walk must be made in the
 * others too. Callbacks supply node class and size, and signals do the drawing. The focused node
 * is held as a plain pointer, which NodeDestroyed resets when that node dies.
 */
#include "quarv/BaseDrawTreeView.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

#include "DrawAccessible.h"
#include "quarv/TypeAhead.h"

namespace quarv {

namespace {

void CollectLaidOut(TDrawNode* node, QList<TDrawNode*>& out) {
  out.append(node);
  if (!node->Expanded()) return;
  for (TDrawNode* child : node->Children.Items()) CollectLaidOut(child, out);
}

}  // namespace

TBaseDrawTreeView::TBaseDrawTreeView(QWidget* parent)
    : TWideCustomControl(parent), m_typeAhead(new TTypeAhead(this)) {
  InstallListAccessibility();
}

// Clears the roots while the members are still alive, because a node deleted by this calls back
// into NodeDestroyed, which reads m_focused.
TBaseDrawTreeView::~TBaseDrawTreeView() {
  m_focused = nullptr;
  m_roots.Clear();
}

void TBaseDrawTreeView::NodeDestroyed(TDrawNode* node) {
  if (m_focused == node) m_focused = nullptr;
}

TDrawNodeClass TBaseDrawTreeView::GetNodeClass() {
  TDrawNodeClass nodeClass = DrawNodeClass<TDrawNode>();
  if (OnQueryNodeClass) OnQueryNodeClass(nodeClass);
  return nodeClass;
}

QSize TBaseDrawTreeView::GetNodeSize(TDrawNode* node) {
  // Unless the handler changes it, a node has the default height and a width of 0; rows are
  // painted across the whole client width anyway.
  QSize size(0, m_defaultNodeHeight);
  if (OnQueryNodeSize) OnQueryNodeSize(node, size);
  return size;
}

// The node isn't added to a list here: the TDrawNode constructor links it to the parent's
// children, or to the roots when parent is null.
TDrawNode* TBaseDrawTreeView::AddNode(TDrawNode* parent) { return GetNodeClass()(this, parent); }

void TBaseDrawTreeView::DeleteNode(TDrawNode* node) {
  if (!node) return;
  if (node->Parent())
    node->Parent()->Children.Remove(node);
  else
    m_roots.Remove(node);
  // Must follow the removal, so that the new total no longer counts the node and its subtree.
  Resize();
  viewport()->update();
}

void TBaseDrawTreeView::Clear() {
  if (m_roots.Count() == 0) return;
  m_roots.Clear();
  viewport()->update();
}

void TBaseDrawTreeView::ExpandAll() {
  for (TDrawNode* root : m_roots.Items()) root->Expand(true);
  Resize();
}

void TBaseDrawTreeView::CollapseAll() {
  for (TDrawNode* root : m_roots.Items()) root->Collapse(true);
  Resize();
}

TDrawNode* TBaseDrawTreeView::FindNode(const TDrawObject* data) {
  for (TDrawNode* root : m_roots.Items())
    if (TDrawNode* found = root->FindByData(data)) return found;
  return nullptr;
}

// Widths take the maximum and heights add up: roots of 100x20 and 80x30 give 100x50.
QSize TBaseDrawTreeView::GetTotalSize() {
  QSize total(0, 0);
  for (TDrawNode* root : m_roots.Items()) {
    const QSize size = root->GetSize();
    total.setWidth(std::max(total.width(), size.width()));
    total.setHeight(total.height() + size.height());
  }
  return total;
}

void TBaseDrawTreeView::Resize() { UpdateScrollBar(GetTotalSize().height()); }

QList<TDrawNode*> TBaseDrawTreeView::LaidOutNodes() const {
  QList<TDrawNode*> nodes;
  for (TDrawNode* root : m_roots.Items()) CollectLaidOut(root, nodes);
  return nodes;
}

// The rectangle is in viewport coordinates, so it can lie above the view: with rows 20 high and a
// scroll position of 30, the second row starts at -30 + 20 = -10. A node under a collapsed parent
// isn't laid out and gets an empty rectangle.
QRect TBaseDrawTreeView::GetNodeRect(TDrawNode* node) {
  int y = -ScrollPos();
  for (TDrawNode* laidOut : LaidOutNodes()) {
    const int h = GetNodeSize(laidOut).height();
    if (laidOut == node) return QRect(0, y, ClientWidth(), h);
    y += h;
  }
  return QRect();
}

QString TBaseDrawTreeView::NodeText(TDrawNode*) const { return QString(); }

QStringList TBaseDrawTreeView::NodeTexts() const {
  QStringList texts;
  for (TDrawNode* node : LaidOutNodes()) texts << NodeText(node);
  return texts;
}

void TBaseDrawTreeView::SetFocusedNode(TDrawNode* node) {
  if (node == m_focused) return;
  m_focused = node;
  if (node) {
    // The least scrolling that shows the node wholly; its top when it is
    // taller than the view.
    Resize();
    const QRect r = GetNodeRect(node);
    if (ScrollBarShown() && !r.isEmpty()) {
      // Back to content coordinates, which is what the scroll position counts in.
      const int top = r.top() + ScrollPos();
      int pos = ScrollPos();
      // In a view 100 high at position 0, a node at 120 with height 20 moves the position to 40.
      // With height 150 this line gives 170, and the next one brings it back to 120; the test for
      // the top has to come last for that.
      if (top + r.height() > pos + ClientHeight()) pos = top + r.height() - ClientHeight();
      if (top < pos) pos = top;
      VScroll(SB_THUMBPOSITION, pos);
    }
  }
  viewport()->update();
  Q_EMIT FocusedNodeChanged(node);
  if (node && QAccessible::isActive() && hasFocus()) {
    QAccessibleEvent event(this, QAccessible::Focus);
    // The child number is the index among the laid-out nodes, the same numbering the accessible
    // tree uses for its children.
    event.setChild(static_cast<int>(LaidOutNodes().indexOf(node)));
    QAccessible::updateAccessibility(&event);
  }
}

void TBaseDrawTreeView::MoveFocus(TDrawNode* node, Qt::KeyboardModifiers modifiers) {
  if (!node) return;
  SetFocusedNode(node);
  DoFocusedNodeChanged(node, modifiers);
}

void TBaseDrawTreeView::DoFocusedNodeChanged(TDrawNode*, Qt::KeyboardModifiers) {}

// Finds the node a navigation key leads to; null means the focus stays. Left and Right may instead
// collapse or expand the focused node, and then return null as well.
TDrawNode* TBaseDrawTreeView::NodeForKey(int key) {
  QList<TDrawNode*> nodes = LaidOutNodes();
  // Nodes without height are never painted: the keys pass over them.
  nodes.removeIf([this](TDrawNode* node) { return GetNodeSize(node).height() <= 0; });
  if (nodes.isEmpty()) return nullptr;
  // -1 stands for no focus, or a focused node that is hidden or has no height. Down then lands on
  // index 0, and Up is sent to the last node.
  const qsizetype current = m_focused ? nodes.indexOf(m_focused) : -1;
  switch (key) {
    case Qt::Key_Up:
      return current < 0 ? nodes.last() : nodes.value(current - 1, nullptr);
    case Qt::Key_Down:
      return nodes.value(current + 1, nullptr);
    case Qt::Key_Home:
      return nodes.first();
    case Qt::Key_End:
      return nodes.last();
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
      const int direction = key == Qt::Key_PageDown ? 1 : -1;
      qsizetype index = current < 0 ? (direction > 0 ? 0 : nodes.size() - 1) : current;
      const int page = std::max(1, ClientHeight());
      int travelled = 0;
      for (qsizetype next = index + direction; next >= 0 && next < nodes.size(); next += direction) {
        // Adds the distance between the tops of neighbouring rows: going down that is the height
        // of the row left, going up that of the row entered. With rows of 20 and a page of 50,
        // PageDown from index 3 passes 20 and 40, stops at 60 and lands on index 5.
        travelled += GetNodeSize(nodes.at(direction > 0 ? next - 1 : next)).height();
        if (travelled > page) break;
        index = next;
      }
      return nodes.at(index);
    }
    case Qt::Key_Left:
      if (!m_focused) return nullptr;
      // The first Left closes an open node, and only the next one goes to the parent.
      if (m_focused->Expanded() && m_focused->HasChildren()) {
        m_focused->SetExpanded(false);
        Resize();
        return nullptr;
      }
      return m_focused->Parent();
    case Qt::Key_Right:
      if (!m_focused || !m_focused->HasChildren()) return nullptr;
      if (!m_focused->Expanded()) {
        m_focused->SetExpanded(true);
        Resize();
        return nullptr;
      }
      // Children without height are passed over here too, since this walk doesn't use the filtered
      // list.
      for (TDrawNode* child : m_focused->Children.Items())
        if (GetNodeSize(child).height() > 0) return child;
      return nullptr;
    default:
      return nullptr;
  }
}

void TBaseDrawTreeView::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_focused) {
    Q_EMIT NodeActivated(m_focused);
    return;
  }
  switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Left:
    case Qt::Key_Right:
      // The key is consumed even when NodeForKey returns null, because MoveFocus ignores null.
      MoveFocus(NodeForKey(key), event->modifiers());
      return;
    default:
      break;
  }
  const QString typed = event->text();
  // Spaces, control characters and Ctrl or Alt combinations don't start a search; they go on to
  // the base class.
  const bool letter = !typed.isEmpty() && typed.at(0).isPrint() && !typed.at(0).isSpace() &&
                      !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
  if (letter) {
    const QList<TDrawNode*> nodes = LaidOutNodes();
    const int found = m_typeAhead->Search(
        typed, static_cast<int>(nodes.indexOf(m_focused)), static_cast<int>(nodes.size()), [&](int i) {
          TDrawNode* node = nodes.at(i);
          // A node without height offers empty text in place of its own, as it is never painted.
          return GetNodeSize(node).height() > 0 ? NodeText(node) : QString();
        });
    if (found >= 0) MoveFocus(nodes.at(found), Qt::NoModifier);
    return;
  }
  TWideCustomControl::keyPressEvent(event);
}

void TBaseDrawTreeView::mousePressEvent(QMouseEvent* event) {
  TWideCustomControl::mousePressEvent(event);
  const QPoint pos = event->position().toPoint();
  if (TDrawNode* node = NodeAtPos(pos.x(), pos.y())) {
    // Sets the focus directly and not through SetFocusedNode, so a click doesn't scroll the view,
    // and the signal is sent even when the node already had the focus.
    m_focused = node;
    viewport()->update();
    Q_EMIT FocusedNodeChanged(node);
  }
}

void TBaseDrawTreeView::focusInEvent(QFocusEvent* event) {
  TWideCustomControl::focusInEvent(event);
  viewport()->update();
}

void TBaseDrawTreeView::focusOutEvent(QFocusEvent* event) {
  TWideCustomControl::focusOutEvent(event);
  viewport()->update();
}

// y is shared by the whole recursion: on entry it is the top of this node, and each node that
// isn't hit moves it on by its own height, so the next node visited finds its top there.
TDrawNode* TBaseDrawTreeView::HitNode(TDrawNode* node, int X, int Y, int& y, int width) {
  const int h = GetNodeSize(node).height();
  if (X > 0 && X < width && Y > y && Y < y + h) return node;
  y += h;
  if (node->Expanded()) {
    for (TDrawNode* child : node->Children.Items())
      if (TDrawNode* hit = HitNode(child, X, Y, y, width)) return hit;
  }
  return nullptr;
}

TDrawNode* TBaseDrawTreeView::NodeAtPos(int X, int Y) {
  int y = -ScrollPos();
  const int width = ClientWidth();
  for (TDrawNode* root : m_roots.Items())
    if (TDrawNode* hit = HitNode(root, X, Y, y, width)) return hit;
  return nullptr;
}

void TBaseDrawTreeView::DoAfterPaintNodes(QPainter& g, const QRect& clientRect) {
  Q_EMIT AfterPaintNodes(g, clientRect);
}

void TBaseDrawTreeView::DoBeforePaintNodes(QPainter& g, const QRect& clientRect) {
  Q_EMIT BeforePaintNodes(g, clientRect);
}

void TBaseDrawTreeView::DoPaintNode(QPainter& g, TDrawNode* node, const QRect& nodeRect) {
  Q_EMIT PaintNode(g, node, nodeRect);
}

// Paints a node and its expanded subtree, moving the shared y down as it goes. False means that a
// node started below the view; since later nodes lie lower still, the callers then stop the whole
// walk.
bool TBaseDrawTreeView::PaintNodeAt(QPainter& g, TDrawNode* node, int& y, int width, int height) {
  const int h = GetNodeSize(node).height();
  // A node above the view is not painted, but its children are still visited, as they may reach
  // into it.
  if (y + h < 0) {
    y += h;
  } else if (y <= height) {
    if (width > 0 && h > 0) DoPaintNode(g, node, QRect(0, y, width, h));
    y += h;
  } else {
    return false;
  }
  if (node->Expanded()) {
    for (TDrawNode* child : node->Children.Items())
      if (!PaintNodeAt(g, child, y, width, height)) return false;
  }
  return true;
}

void TBaseDrawTreeView::paintEvent(QPaintEvent*) {
  QPainter g(viewport());
  const QRect client(0, 0, ClientWidth(), ClientHeight());
  g.fillRect(client, Color());
  DoBeforePaintNodes(g, client);
  int y = -ScrollPos();
  for (TDrawNode* root : m_roots.Items())
    if (!PaintNodeAt(g, root, y, client.width(), client.height())) break;
  DoAfterPaintNodes(g, client);
  // Drawn last, so that neither the nodes nor the AfterPaintNodes handlers cover it.
  if (m_focused) DrawFocusRect(g, GetNodeRect(m_focused));
}

}  // namespace quarv
