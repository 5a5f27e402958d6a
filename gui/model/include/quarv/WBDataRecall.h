#pragma once

// The remembered drawing tool of a whiteboard canvas: the last drawing
// command and its tool settings (TDesignData). The per-user settings keep
// one for the whiteboard and one for annotating a shared application.
//
// TDesignData holds the seven published drawing objects with the
// whiteboard's defaults and, unpublished, the design points: the points of
// the object being drawn, which the drawing objects take when they are made
// for the current tool (gui/sharing/whiteboard).
//
// GUI thread only.

#include <memory>

#include "quarv/QuarvBrush.h"
#include "quarv/QuarvFont.h"
#include "quarv/QuarvPen.h"
#include "quarv/QuarvPointFList.h"

namespace quarv {

QUARV_ENUM(TWBCmdTypeEnum, cteNone, cteNormalPen, cteAlphaPen, cteLaserPen, cteErasePen, cteDelRange,
           cteDelHand, cteDelAllHand, cteBeeline, cteRectangle, cteRoundRect, cteEllipse, cteText,
           cteRichText, cteHand)

class TDesignData : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  TDesignData();
  ~TDesignData() override;

  TQuarvBrush& Brush() const { return *m_brush; }
  TQuarvPen& ErasePen() const { return *m_erasePen; }
  TQuarvFont& Font() const { return *m_font; }
  TQuarvPen& HighlightPen() const { return *m_highlightPen; }
  TQuarvPen& LaserPen() const { return *m_laserPen; }
  TQuarvPen& NormalPen() const { return *m_normalPen; }
  TQuarvPen& ShapePen() const { return *m_shapePen; }
  // Not saved: the points of the object being drawn.
  TQuarvPointFList& Points() const { return *m_points; }

 private:
  std::unique_ptr<TQuarvBrush> m_brush;
  std::unique_ptr<TQuarvPen> m_erasePen;
  std::unique_ptr<TQuarvFont> m_font;
  std::unique_ptr<TQuarvPen> m_highlightPen;
  std::unique_ptr<TQuarvPen> m_laserPen;
  std::unique_ptr<TQuarvPen> m_normalPen;
  std::unique_ptr<TQuarvPen> m_shapePen;
  std::unique_ptr<TQuarvPointFList> m_points;
};

class TWBDataRecall : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  TWBDataRecall();
  ~TWBDataRecall() override;

  TWBCmdTypeEnum CmdType = cteNormalPen;
  TDesignData& DesignData() const { return *m_designData; }

 private:
  std::unique_ptr<TDesignData> m_designData;
};

}  // namespace quarv
