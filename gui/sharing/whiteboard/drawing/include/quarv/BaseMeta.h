#pragma once

// A drawing object of a whiteboard page (a meta): a freehand, highlighter
// or eraser stroke, a straight line, a rectangle, a rounded rectangle, an
// ellipse, a plain or rich text, a laser dot, a raised hand, or the frame
// of a range being deleted. Each is a persistent object: its XML text is
// the drawing payload that members exchange (MetaPayload.h). Each draws
// itself with QPainter in page coordinates (page pixels, origin at the
// page's top-left, y down) through the painter's transform.
//
// TBaseMeta holds the data id (a new GUID without braces; a received object
// keeps its own) and the points, whose meaning depends on the class.
//
// Threads: the line objects (freehand, highlighter, eraser, straight line)
// may be made, filled, written and drawn on any thread, one object by one
// thread at a time; they use no QPixmap, no widget and no shared mutable
// state. Texts, pictures and hands (fonts, shipped pictures) are GUI
// thread only.

#include <QPainterPath>
#include <QRectF>
#include <memory>

#include "quarv/QuarvPersistent.h"
#include "quarv/QuarvPointFList.h"

class QPainter;

namespace quarv {

class TDesignData;

class TBaseMeta : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  TBaseMeta();
  ~TBaseMeta() override;

  // The data id, unique within its whiteboard.
  QString ID;
  TQuarvPointFList& Points() const { return *m_points; }
  // (x, y, width, height) around the points; all zero without points.
  QRectF GetBounds() const { return m_points->GetBounds(); }

  // Draws into a painter whose transform maps page coordinates to the
  // target. Nothing here. Raises EQuarvError with the reason when the
  // object cannot be drawn (geometry that is not finite, a dot of no size);
  // the page's list logs it and draws on.
  virtual void Draw(QPainter& g);
  // The area the object covers, in page coordinates; empty here.
  virtual QPainterPath GetRegion();
  // Takes the design points and the tool of its kind.
  virtual void ApplyDesignData(const TDesignData& data);

 protected:
  // Raises EQuarvError unless every coordinate is finite.
  void CheckPoints() const;

 private:
  std::unique_ptr<TQuarvPointFList> m_points;
};

}  // namespace quarv
