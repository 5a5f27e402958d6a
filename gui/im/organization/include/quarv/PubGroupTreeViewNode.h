#pragma once

// A node of the organisation tree: where the row of a user last painted its
// avatar and its action buttons. A user who belongs to two departments has
// two nodes, so the rectangles live in the node, not in the user.
//
// GUI thread only.

#include <QPoint>
#include <QRect>
#include <array>

#include "quarv/BaseAvatarObject.h"
#include "quarv/DrawNode.h"

namespace quarv {

class TPubGroupTreeViewNode : public TDrawNode {
 public:
  using TDrawNode::TDrawNode;

  std::array<QRect, TBaseAvatarObject::kButtonCount> ButtonRects{};
  QRect AvatarRect;

  void ClearRects();
  // The first button of the set (phone first) whose rectangle holds the
  // point, edges included.
  bool DestObjectButtonAt(const QPoint& point, TDestObjectButtons buttons, TDestObjectButton& button) const;
};

}  // namespace quarv
