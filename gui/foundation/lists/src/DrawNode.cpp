/*
 * A tree node that links itself into its parent, or into the view's roots, when constructed, and
 * reports its end to the view. Searches and sizes recurse through Children.
 */
#include "quarv/DrawNode.h"

#include <algorithm>

#include "quarv/BaseDrawTreeView.h"

namespace quarv {

TDrawNode::TDrawNode(TBaseDrawTreeView* treeView, TDrawNode* parent)
    : m_treeView(treeView), m_parent(parent) {
  if (parent)
    parent->Children.Add(this);
  else if (treeView)
    treeView->AddRoot(this);
}

// Lets the view drop its focus pointer before it dangles.
TDrawNode::~TDrawNode() {
  if (m_treeView) m_treeView->NodeDestroyed(this);
}

void TDrawNode::SetExpanded(bool value) {
  if (m_expanded == value) return;
  m_expanded = value;
  if (m_treeView) m_treeView->viewport()->update();
}

// Sets the flag without a repaint, unlike SetExpanded; the caller has to update the view.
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

// Searches collapsed branches too, parent before children, and returns the first match.
TDrawNode* TDrawNode::FindByData(const TDrawObject* data) {
  if (Data == data) return this;
  for (TDrawNode* child : Children.Items())
    if (TDrawNode* found = child->FindByData(data)) return found;
  return nullptr;
}

// Size of the node with its open subtree: a node 20 high with two children of 20 gives 60 when
// expanded and 20 when collapsed.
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

}  // namespace quarv
