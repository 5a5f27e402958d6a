/*
 * Erases by painting over: the path is a freehand line's, but it is stroked with a pen obtained
 * through OnQueryErasePen.
 */
#include "quarv/EraseLineMeta.h"

#include <QPainter>

#include "quarv/WBDataRecall.h"

namespace quarv {

const TClassInfo& TEraseLineMeta::StaticClassInfo() {
  static const TClassInfo info = TClassInfoBuilder<TEraseLineMeta>(QStringLiteral("TEraseLineMeta"),
                                                                   &TFreedomLineMeta::StaticClassInfo())
                                     .Event(QStringLiteral("OnQueryErasePen"))
                                     .Build();
  return info;
}

void TEraseLineMeta::Draw(QPainter& g) {
  CheckGeometry();
  QPen* erasePen = nullptr;
  if (OnQueryErasePen) OnQueryErasePen(this, erasePen);
  if (!erasePen) return;
  // The stroke's own pen gives just the width. The borrowed pen is changed in place and keeps that
  // width afterwards.
  if (erasePen->widthF() != Pen().Width()) erasePen->setWidthF(Pen().Width());
  g.strokePath(GetPath(), *erasePen);
}

void TEraseLineMeta::ApplyDesignData(const TDesignData& data) {
  TFreedomLineMeta::ApplyDesignData(data);
  // Must follow the base call, which assigns the normal pen.
  Pen().Assign(&data.ErasePen());
}

}  // namespace quarv
