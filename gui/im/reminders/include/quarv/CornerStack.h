#pragma once

// TCornerStack: the notices at the bottom right corner of a screen's
// available area. The first window to join sits at the corner, each newer
// one above the one before it, again from the corner when the next would
// cross the top. A window leaves the stack when it hides or is destroyed,
// and those above it move down to close the gap; one the user takes away
// (Release) stays where it is put. A frame the window manager adds after
// the show moves the stack again, since the stack lays out frames.
//
// GUI thread only.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

namespace quarv {

class TCornerStack {
 public:
  // The gap between a notice and the right edge of the available area.
  static constexpr int kRightMargin = 16;

  // Where windows of these sizes (oldest first) stand in an available area.
  static std::vector<QPoint> Positions(const QRect& available, const std::vector<QSize>& sizes);
  // Puts the window on its screen's stack, above the windows there, and
  // moves it to its place; a window on the stack already keeps its turn.
  static void Join(QWidget* window);
  // Takes the window off the stack without moving it or the others.
  static void Release(QWidget* window);
  static bool Holds(const QWidget* window);
};

}  // namespace quarv
