#pragma once

// The classes a drawing payload may name, found by their name without
// regard to case: the rectangle eraser, straight line, freehand,
// highlighter and eraser strokes, rectangle, rounded rectangle, ellipse,
// plain and rich text, laser and hand. The picture and the abstract bases
// are not among them.
//
// Any thread: the one instance is built at its first use and never changes.

#include "quarv/QuarvPersistent.h"

namespace quarv {

class TMetaClassList : public TSortedClassList {
 public:
  // The twelve readable classes.
  TMetaClassList();
};

const TMetaClassList& MetaClassList();

}  // namespace quarv
