/*
 * A changed text schedules a repaint of the tree's viewport; equal text does nothing.
 */
#include "quarv/TextNode.h"

#include "quarv/BaseDrawTreeView.h"

namespace quarv {

void TTextNode::SetText(const QString& value) {
  if (m_text == value) return;
  m_text = value;
  if (TreeView() != nullptr) TreeView()->viewport()->update();
}

}  // namespace quarv
