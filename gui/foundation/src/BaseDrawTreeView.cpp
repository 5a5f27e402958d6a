/*
 * Shows a scrollable tree of nodes whose size and look come from callbacks. A node links itself
 * into its parent's Children or into the view's roots when constructed, and stores no position:
 * measuring, hit testing and painting walk the tree depth first, adding up heights and entering
 * only expanded nodes. Resize feeds the total height to the scroll bar, so it has to run after a
 * change to what is expanded.
 */
#include "quarv/BaseDrawTreeView.h"

#include <algorithm>

namespace quarv {

// ---- TDrawNodeList ----

TDrawNodeList::~TDrawNodeList() { Clear(); }

// The node leaves the list before it is deleted; a node that is not in the list is left alone.
void TDrawNodeList::Remove(TDrawNode* node) {
  if (m_items.removeOne(node) && m_ownsNodes) delete node;
}

void TDrawNodeList::Clear() {
  // Swapped out first, so the list is already empty while the nodes are being destroyed.
  QList<TDrawNode*> items;
  items.swap(m_items);
  if (m_ownsNodes) qDeleteAll(items);
}

int TRefDrawNodeList::IndexOfData(const TDrawObject* data) const {
  for (int i = 0; i < Count(); ++i)
    if (Item(i)->Data == data) return i;
  return -1;
}

// ---- TDrawNode ----

TDrawNode::TDrawNode(TBaseDrawTreeView* treeView, TDrawNode* parent) : m_treeView(treeView), m_parent(parent) {
  if (parent)
    parent->Children.Add(this);
  else if (treeView)
    treeView->AddRoot(this);
}

// Repaints without measuring again; the inherited mouse handlers call Resize after their
// callbacks.
void TDrawNode::SetExpanded(bool value) {
  if (m_expanded == value) return;
  m_expanded = value;
  if (m_treeView) m_treeView->viewport()->update();
}

// Only sets flags; ExpandAll calls Resize afterwards to measure and repaint.
void TDrawNode::Expand(bool recurse) {
  m_expanded = true;
  if (recurse)
    for (TDrawNode* child : Children.Items()) child->Expand(true);
}

void TDrawNode::Collapse(bool recurse) {
  m_expanded = false;
  if (recurse)
    for (TDrawNode* child : Children.Items()) child->Collapse(true);
}

int TDrawNode::GetLevel() const {
  int level = 0;
  for (const TDrawNode* n = m_parent; n; n = n->m_parent) ++level;
  return level;
}

TDrawNode* TDrawNode::GetRoot() {
  TDrawNode* node = this;
  while (node->m_parent) node = node->m_parent;
  return node;
}

// Searches depth first, the node itself before its children. A null data matches the first node
// without Data.
TDrawNode* TDrawNode::FindByData(const TDrawObject* data) {
  if (Data == data) return this;
  for (TDrawNode* child : Children.Items())
    if (TDrawNode* found = child->FindByData(data)) return found;
  return nullptr;
}

// Width is that of the widest visible node and height is the sum: a 20-pixel node expanded over
// two 20-pixel leaves is 60 high, and 20 when collapsed.
QSize TDrawNode::GetSize() const {
  QSize size = m_treeView ? m_treeView->GetNodeSize(const_cast<TDrawNode*>(this)) : QSize(0, 0);
  if (m_expanded) {
    for (const TDrawNode* child : Children.Items()) {
      const QSize childSize = child->GetSize();
      size.setWidth(std::max(size.width(), childSize.width()));
      size.setHeight(size.height() + childSize.height());
    }
  }
  return size;
}

// ---- TBaseDrawTreeView ----

TBaseDrawTreeView::TBaseDrawTreeView(QWidget* parent) : TWideCustomControl(parent) {}

TBaseDrawTreeView::~TBaseDrawTreeView() { m_roots.Clear(); }

// Yields a factory, not a node. OnQueryNodeClass may replace it, and AddNode calls the result with
// the view and the parent.
TDrawNodeClass TBaseDrawTreeView::GetNodeClass() {
  TDrawNodeClass nodeClass = DrawNodeClass<TDrawNode>();
  if (OnQueryNodeClass) OnQueryNodeClass(this, nodeClass);
  return nodeClass;
}

QSize TBaseDrawTreeView::GetNodeSize(TDrawNode* node) {
  QSize size(0, m_defaultNodeHeight);
  if (OnQueryNodeSize) OnQueryNodeSize(this, node, size);
  return size;
}

TDrawNode* TBaseDrawTreeView::AddNode(TDrawNode* parent) { return GetNodeClass()(this, parent); }

void TBaseDrawTreeView::DeleteNode(TDrawNode* node) {
  if (!node) return;
  if (node->Parent())
    node->Parent()->Children.Remove(node);
  else
    m_roots.Remove(node);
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

// y is shared by reference through the recursion as a running top edge. A miss moves it past the
// node and its visible children, so the next sibling starts at the right place.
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
  if (OnAfterPaintNodes) OnAfterPaintNodes(this, g, clientRect);
}

void TBaseDrawTreeView::DoBeforePaintNodes(QPainter& g, const QRect& clientRect) {
  if (OnBeforePaintNodes) OnBeforePaintNodes(this, g, clientRect);
}

void TBaseDrawTreeView::DoPaintNode(QPainter& g, TDrawNode* node, const QRect& nodeRect) {
  if (OnPaintNode) OnPaintNode(this, g, node, nodeRect);
}

// A false result means the walk has passed the bottom edge, and it stops the levels above too. A
// node above the view still has its children visited, as these may reach into it.
bool TBaseDrawTreeView::PaintNode(QPainter& g, TDrawNode* node, int& y, int width, int height) {
  const int h = GetNodeSize(node).height();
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
      if (!PaintNode(g, child, y, width, height)) return false;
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
    if (!PaintNode(g, root, y, client.width(), client.height())) break;
  DoAfterPaintNodes(g, client);
}

}  // namespace quarv
