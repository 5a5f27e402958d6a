#pragma once

// The crop control of the avatar dialog: the picture fitted into the
// control, everything outside a square crop frame dimmed, the frame moved
// and resized with the left mouse button by its inside and its eight
// handles, and the cut: the part of the picture under the frame at the
// picture's own resolution. The arithmetic is integer (divisions truncate,
// the cut rounds half to even); the frame never leaves the picture
// rectangle and never gets smaller than kMinSide.
//
// GUI thread only.

#include <QRect>
#include <QWidget>

#include "quarv/QuarvBitmap.h"

namespace quarv {

class TAvatarCutter : public QWidget {
  Q_OBJECT

 public:
  // The parts a point can hit: handles 0 to 7 clockwise from the top-left
  // corner, then the inside and the outside of the frame.
  static constexpr int kHandleTopLeft = 0;
  static constexpr int kHandleTop = 1;
  static constexpr int kHandleTopRight = 2;
  static constexpr int kHandleRight = 3;
  static constexpr int kHandleBottomRight = 4;
  static constexpr int kHandleBottom = 5;
  static constexpr int kHandleBottomLeft = 6;
  static constexpr int kHandleLeft = 7;
  static constexpr int kInside = 8;
  static constexpr int kOutside = 9;
  // A handle is a square of this side centred on its point.
  static constexpr int kHandleSide = 6;
  // The smallest side a drag leaves the frame.
  static constexpr int kMinSide = 8;

  explicit TAvatarCutter(QWidget* parent = nullptr);

  // The owner loads, rotates and scales it, then calls ResetCrop.
  TQuarvBitmap& Picture() { return m_picture; }
  const TQuarvBitmap& Picture() const { return m_picture; }
  // The part of the picture under the frame, made by the last cut.
  const TQuarvBitmap& Cut() const { return m_cut; }

  bool ShowGrid() const { return m_showGrid; }
  void SetShowGrid(bool value);

  // The picture's size fitted into the control and centred (x, y, width, height).
  QRect PictureRect() const;
  QRect CropRect() const { return m_crop; }
  // The part under the point (kHandleTopLeft .. kOutside).
  int HitTest(const QPoint& point) const;
  // The handle's square of the frame.
  static QRect HandleRect(const QRect& frame, int handle);
  // The frame a drag of the part by (dx, dy) makes from the frame at the
  // press, within the picture rectangle.
  static QRect DraggedFrame(int part, const QRect& atPress, const QRect& picture, int dx, int dy);

  // A new frame centred in the control, nine tenths of the picture
  // rectangle's shorter side (in tenths), then a new cut.
  void ResetCrop();
  // The cut of the frame; nothing while the picture is empty.
  void MakeCut();

 Q_SIGNALS:
  // A new cut was made.
  void Change();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TQuarvBitmap m_picture;
  TQuarvBitmap m_cut;
  QRect m_crop;
  bool m_showGrid = true;
  bool m_dragging = false;
  QPoint m_downPoint;
  int m_downPart = kOutside;
  QRect m_downCrop;
};

}  // namespace quarv
