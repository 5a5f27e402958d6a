#pragma once

// What the contact trees hand to the Draw operations of friend groups,
// public groups, organisation servers, crowds, discussions and
// conferences: the row, where its content starts, the tree's options, the
// row's state, its action buttons with their pictures and the mouse.
//
// A plain value of the GUI thread.

#include <QPoint>
#include <QRect>
#include <QString>

#include "quarv/BaseAvatarObject.h"

namespace quarv {

class TBaseDrawOptions;
class TQuarvBitmapList;

struct TTextNodeDrawStruct {
  QRect Rect;
  // Where the row's content starts.
  int TextLeft = 0;
  TBaseDrawOptions* DrawOptions = nullptr;
  bool Selected = false;
  bool Hot = false;
  // The group node is expanded (group rows only).
  bool Expanded = false;
  TDestObjectButtons Buttons = 0;
  // One picture per button ordinal: normal state left half, hot state right half.
  const TQuarvBitmapList* ButtonPictures = nullptr;
  // The mouse in the control's coordinates.
  QPoint CursorPos;
  // Group rows: the text drawn instead of the bare name when not empty
  // (a name with its counts), and whether the expand arrow shows.
  QString Caption;
  bool HasChildren = true;
};

}  // namespace quarv
