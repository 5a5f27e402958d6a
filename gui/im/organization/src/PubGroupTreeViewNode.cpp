/*
 * Clears a tree row's hit rectangles and finds which of its buttons lies under a point.
 */
#include "quarv/PubGroupTreeViewNode.h"

namespace quarv {

void TPubGroupTreeViewNode::ClearRects() {
  ButtonRects.fill(QRect());
  AvatarRect = QRect();
}

bool TPubGroupTreeViewNode::DestObjectButtonAt(const QPoint& point, TDestObjectButtons buttons,
                                               TDestObjectButton& button) const {
  for (int i = 0; i < TBaseAvatarObject::kButtonCount; ++i) {
    const auto candidate = static_cast<TDestObjectButton>(i);
    const QRect& rect = ButtonRects[static_cast<size_t>(i)];
    // Buttons outside the mask or with cleared rectangles never match; where two overlap, the
    // lower index wins.
    if ((buttons & ButtonBit(candidate)) && rect.isValid() && rect.contains(point)) {
      button = candidate;
      return true;
    }
  }
  return false;
}

}  // namespace quarv
