/*
 * Shows a picture with a square frame over it and cuts out what the frame holds. The frame and the
 * shown picture are kept in widget coordinates; MakeCut turns them into picture pixels and emits
 * Change. A press records the part hit and the frame as it was, moves work out a new frame from
 * that record, and the release makes the cut. Whoever changes the picture has to call ResetCrop
 * afterwards, as nothing here fits the frame to a new picture by itself.
 */
#include "quarv/AvatarCutter.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "quarv/QuarvMathfn.h"

namespace quarv {

namespace {

// The dimming over the picture outside the frame, the grid and the frame.
const QColor kDimColour(128, 128, 128, 128);
const QColor kGridColour(255, 255, 255, 200);
const QColor kFrameColour(0, 124, 202);

// Rounds half to even, as the cut's arithmetic asks.
int RoundEven(double value) { return static_cast<int>(std::nearbyint(value)); }

struct TEdges {
  int left, top, right, bottom;
};

// Right and bottom lie one past the last pixel, unlike QRect::right() and bottom(), so a
// difference of edges is a size: x 10 and width 20 give 10 and 30, where right() says 29.
TEdges EdgesOf(const QRect& r) { return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }

// An edge handle's square: the side from the moved edge, then the square
// kept on the centre line c between lo and hi, shrunk to the nearer bound
// when it would pass one. Answers the start of the square along that line.
int CentreOnLine(int c, int lo, int hi, int& side) {
  // With c 10, lo 0, hi 100 and side 30 the start would be -5, so the side shrinks to 20 and the
  // start becomes 0. The caller's side changes too, and it must build its square from the changed
  // value.
  int start = c - side / 2;
  if (start < lo) {
    side = 2 * (c - lo);
    start = lo;
  }
  if (start + side > hi) {
    side = 2 * (hi - c);
    start = hi - side;
  }
  return start;
}

}  // namespace

TAvatarCutter::TAvatarCutter(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("AvatarCutter"));
  // Without tracking, Qt sends move events only while a button is down, and the cursor could not
  // follow the handles.
  setMouseTracking(true);
  setAccessibleName(QStringLiteral("AvatarCutter"));
}

void TAvatarCutter::SetShowGrid(bool value) {
  if (m_showGrid == value) return;
  m_showGrid = value;
  update();
}

QRect TAvatarCutter::PictureRect() const {
  // Worked out afresh on each call from the widget's size and the picture's, so it follows a
  // rotation without any stored state.
  return TQuarvMathfn::CenterFitRect(m_picture.GetBoundsRect(), QRect(0, 0, width(), height()));
}

QRect TAvatarCutter::HandleRect(const QRect& frame, int handle) {
  const int x = frame.x();
  const int y = frame.y();
  const int w = frame.width();
  const int h = frame.height();
  // Each square is centred on its corner or edge middle, so about half of it lies outside the
  // frame.
  constexpr int half = kHandleSide / 2;
  QPoint at;
  switch (handle) {
    case kHandleTopLeft:
      at = {x - half, y - half};
      break;
    case kHandleTop:
      at = {x + w / 2 - half, y - half};
      break;
    case kHandleTopRight:
      at = {x + w - half, y - half};
      break;
    case kHandleRight:
      at = {x + w - half, y + h / 2 - half};
      break;
    case kHandleBottomRight:
      at = {x + w - half, y + h - half};
      break;
    case kHandleBottom:
      at = {x + w / 2 - half, y + h - half};
      break;
    case kHandleBottomLeft:
      at = {x - half, y + h - half};
      break;
    default:
      at = {x - half, y + h / 2 - half};
      break;
  }
  return QRect(at, QSize(kHandleSide, kHandleSide));
}

// The handles are tried before the inside because they overlap the frame. The loop needs their
// constants to be consecutive, from kHandleTopLeft to kHandleLeft; where two handles overlap, the
// lower constant wins.
int TAvatarCutter::HitTest(const QPoint& point) const {
  // QRect::contains takes the left and top edges in, the right and bottom out.
  for (int handle = kHandleTopLeft; handle <= kHandleLeft; ++handle)
    if (HandleRect(m_crop, handle).contains(point)) return handle;
  return m_crop.contains(point) ? kInside : kOutside;
}

// Works from the frame at the press and the whole offset since then, so rounding does not add up
// over many moves. The corner or edge opposite the dragged one stays where it was.
QRect TAvatarCutter::DraggedFrame(int part, const QRect& atPress, const QRect& picture, int dx, int dy) {
  const TEdges r = EdgesOf(picture);
  const TEdges f = EdgesOf(atPress);
  // The moved edges, each inside the picture and kMinSide from the kept one.
  const auto newLeft = [&] { return std::min(std::max(r.left, f.left + dx), f.right - kMinSide); };
  const auto newTop = [&] { return std::min(std::max(r.top, f.top + dy), f.bottom - kMinSide); };
  const auto newRight = [&] { return std::max(std::min(r.right, f.right + dx), f.left + kMinSide); };
  const auto newBottom = [&] { return std::max(std::min(r.bottom, f.bottom + dy), f.top + kMinSide); };
  switch (part) {
    case kHandleTopLeft: {
      // The smaller of the two extents keeps the frame square. With a picture of 0 to 100 both
      // ways and a frame of 20 to 60, an offset of -10, -5 gives extents 50 and 45, so the frame
      // becomes 15 to 60 both ways.
      const int side = std::min(f.right - newLeft(), f.bottom - newTop());
      return QRect(f.right - side, f.bottom - side, side, side);
    }
    case kHandleTopRight: {
      const int side = std::min(newRight() - f.left, f.bottom - newTop());
      return QRect(f.left, f.bottom - side, side, side);
    }
    case kHandleBottomRight: {
      const int side = std::min(newRight() - f.left, newBottom() - f.top);
      return QRect(f.left, f.top, side, side);
    }
    case kHandleBottomLeft: {
      const int side = std::min(f.right - newLeft(), newBottom() - f.top);
      return QRect(f.right - side, f.top, side, side);
    }
    case kHandleTop: {
      // An edge handle sets the side from one direction only; the other direction grows or shrinks
      // evenly about the frame's centre line.
      int side = f.bottom - newTop();
      const int left = CentreOnLine((f.left + f.right) / 2, r.left, r.right, side);
      return QRect(left, f.bottom - side, side, side);
    }
    case kHandleBottom: {
      int side = newBottom() - f.top;
      const int left = CentreOnLine((f.left + f.right) / 2, r.left, r.right, side);
      return QRect(left, f.top, side, side);
    }
    case kHandleRight: {
      int side = newRight() - f.left;
      const int top = CentreOnLine((f.top + f.bottom) / 2, r.top, r.bottom, side);
      return QRect(f.left, top, side, side);
    }
    case kHandleLeft: {
      int side = f.right - newLeft();
      const int top = CentreOnLine((f.top + f.bottom) / 2, r.top, r.bottom, side);
      return QRect(f.right - side, top, side, side);
    }
    case kInside: {
      // Moving keeps the size and stops at the picture's edges: a frame 40 wide at 50, moved by 30
      // in a picture ending at 100, stops at 60.
      const int left = std::max(r.left, std::min(f.left + dx, r.right - atPress.width()));
      const int top = std::max(r.top, std::min(f.top + dy, r.bottom - atPress.height()));
      return QRect(left, top, atPress.width(), atPress.height());
    }
    default:
      return atPress;
  }
}

void TAvatarCutter::ResetCrop() {
  const QRect r = PictureRect();
  // The division comes first and drops the remainder: a shown side of 57 gives 45, not 51.
  const int side = std::min((r.width() / 10) * 9, (r.height() / 10) * 9);
  m_crop = QRect((width() - side) / 2, (height() - side) / 2, side, side);
  // The cut is made at once, so listeners get Change for a new or turned picture before the user
  // touches the frame.
  MakeCut();
  update();
}

void TAvatarCutter::MakeCut() {
  const QRect r = PictureRect();
  // Without a picture the last cut stays and no Change is emitted; the width test also guards the
  // division below.
  if (m_picture.IsEmpty() || r.width() <= 0) return;
  // One scale serves both directions, which relies on the picture being shown in its own
  // proportions. A picture 800 wide shown at 400 gives 2, so a frame 100 wide, 30 from the
  // picture's left, cuts 200 pixels from 60.
  const double scale = static_cast<double>(m_picture.GetWidth()) / r.width();
  const int cutWidth = std::max(1, RoundEven(scale * m_crop.width()));
  const int cutHeight = std::max(1, RoundEven(scale * m_crop.height()));
  const int sourceLeft = RoundEven(scale * (m_crop.x() - r.x()));
  const int sourceTop = RoundEven(scale * (m_crop.y() - r.y()));
  // Rounding may carry the rectangle a pixel past the picture; QImage::copy accepts that and fills
  // the part outside with zero pixels.
  m_cut.LoadFromGPImage(m_picture.GetGPImage().copy(sourceLeft, sourceTop, cutWidth, cutHeight));
  Q_EMIT Change();
}

void TAvatarCutter::paintEvent(QPaintEvent*) {
  if (m_picture.IsEmpty()) return;
  QPainter painter(this);
  const QRect r = PictureRect();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(r, m_picture.GetGPImage());

  QPainterPath outside;
  outside.addRect(r);
  QPainterPath frame;
  frame.addRect(m_crop);
  // Taking the frame out of the path leaves the picture inside it undimmed.
  painter.fillPath(outside.subtracted(frame), kDimColour);

  if (m_showGrid) {
    QPen grid(kGridColour, 1, Qt::DashLine);
    painter.setPen(grid);
    const int x = m_crop.x();
    const int y = m_crop.y();
    const int w = m_crop.width();
    const int h = m_crop.height();
    // Thirds are whole pixels: a width of 100 puts the lines at 33 and 66.
    for (const int at : {x + w / 3, x + (w / 3) * 2}) painter.drawLine(at, y, at, y + h);
    for (const int at : {y + h / 3, y + (h / 3) * 2}) painter.drawLine(x, at, x + w, at);
  }

  painter.setPen(QPen(kFrameColour, 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(m_crop);
  for (int handle = kHandleTopLeft; handle <= kHandleLeft; ++handle)
    painter.fillRect(HandleRect(m_crop, handle), kFrameColour);
}

void TAvatarCutter::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || m_picture.IsEmpty()) return;
  m_downPoint = event->position().toPoint();
  m_downPart = HitTest(m_downPoint);
  m_downCrop = m_crop;
  // Set for a press outside the frame too, so the cursor keeps its shape until the release.
  m_dragging = true;
}

void TAvatarCutter::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (!m_dragging) {
    switch (HitTest(at)) {
      case kHandleTop:
      case kHandleBottom:
        setCursor(Qt::SizeVerCursor);
        break;
      case kHandleTopRight:
      case kHandleBottomLeft:
        setCursor(Qt::SizeBDiagCursor);
        break;
      case kHandleRight:
      case kHandleLeft:
        setCursor(Qt::SizeHorCursor);
        break;
      case kHandleTopLeft:
      case kHandleBottomRight:
        setCursor(Qt::SizeFDiagCursor);
        break;
      case kInside:
        setCursor(Qt::SizeAllCursor);
        break;
      default:
        unsetCursor();
        break;
    }
    return;
  }
  if (m_downPart == kOutside) return;
  const QPoint delta = at - m_downPoint;
  // Starts from m_downCrop, not m_crop, because the offset counts from the press; adding it to the
  // moved frame would apply earlier moves again.
  m_crop = DraggedFrame(m_downPart, m_downCrop, PictureRect(), delta.x(), delta.y());
  // Only the frame is redrawn during a drag; Cut() keeps the former picture until the release.
  update();
}

void TAvatarCutter::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !m_dragging) return;
  m_dragging = false;
  if (m_downPart != kOutside) MakeCut();
}

}  // namespace quarv
