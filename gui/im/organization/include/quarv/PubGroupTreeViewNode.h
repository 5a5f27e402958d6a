#pragma once

// A node of the organisation tree: where the row of a user last painted its
// avatar and its action buttons, as the user's Draw returned them. A user
// who belongs to two departments has two nodes, and every tree its own
// nodes, so the rectangles live in the node, never in the user.
//
// GUI thread only.

#include "quarv/DrawNode.h"
#include "quarv/RowHits.h"

namespace quarv {

class TPubGroupTreeViewNode : public TDrawNode {
 public:
  using TDrawNode::TDrawNode;

  TRowHits Hits;
};

}  // namespace quarv
