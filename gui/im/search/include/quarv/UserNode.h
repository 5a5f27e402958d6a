#pragma once

// A user's node of the contact search tree: the user is its data, and the
// node keeps where its row last painted the avatar and the action buttons
// (a user listed under two groups has rectangles per node).
//
// GUI thread only.

#include "quarv/PubGroupTreeViewNode.h"

namespace quarv {

class TUser;

class TUserNode : public TPubGroupTreeViewNode {
 public:
  using TPubGroupTreeViewNode::TPubGroupTreeViewNode;

  // The user the node was made for: while Data still is it, the filter
  // reaches the user without asking what Data is.
  const TUser* User = nullptr;
};

}  // namespace quarv
