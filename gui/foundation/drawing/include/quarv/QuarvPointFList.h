#pragma once

// The points of a drawn shape.

#include <QRectF>
#include <QVector>

#include "quarv/QuarvPointF.h"

namespace quarv {

// XML form: the element's text "x1 y1 x2 y2 ..."; reading takes a space or
// "|" (whichever comes first) as the separator, ignores a trailing odd
// number and raises EConvertError for a coordinate that is not a number.
class TQuarvPointFList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  void SaveToXmlNode(TXmlNode* node) const override;
  void LoadFromXmlNode(const TXmlNode* node) override;

  // A negative index counts from the end: -1 is the last point.
  TQuarvPointF* GetItem(int index) const {
    return static_cast<TQuarvPointF*>(TQuarvObjectList::GetItem(index));
  }
  void AddPoint(float x, float y);
  // (x, y, width, height) around all points; all zero when empty.
  QRectF GetBounds() const;
  QVector<QPointF> GetPointArray() const;
};

void AppendPointCopies(TQuarvPointFList& target, const TQuarvPointFList& source);

}  // namespace quarv
