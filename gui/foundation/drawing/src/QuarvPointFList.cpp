/*
 * Keeps a list of float points and converts it to and from one line of XML text, X before Y for
 * each point. Loading goes through AddPoint, as does AppendPointCopies, so both add newly made
 * points. The list can also be read as a bounding rectangle or a Qt point array.
 */
#include "quarv/QuarvPointFList.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPalette>
#include <QPolygonF>
#include <QScreen>
#include <QTransform>
#include <algorithm>
#include <array>
#include <cmath>

#include "GdipHelpers.h"
#include "Logging.h"
#include "quarv/QuarvConvert.h"
#include "quarv/QuarvSystem.h"

using namespace quarv::gdip;

namespace quarv {

const TClassInfo& TQuarvPointFList::StaticClassInfo() {
  static const TClassInfo info = TClassInfoBuilder<TQuarvPointFList>(QStringLiteral("TQuarvPointFList"),
                                                                     &TQuarvObjectList::StaticClassInfo())
                                     .Build();
  return info;
}

std::unique_ptr<TQuarvBase> TQuarvPointFList::CreateItem(const QString&) const {
  // The class name is ignored because the list creates just one kind of item.
  return std::make_unique<TQuarvPointF>();
}

void TQuarvPointFList::SaveToXmlNode(TXmlNode* node) const {
  // The node must exist when saving, whereas loading accepts null.
  QuarvAssert(node != nullptr, QStringLiteral("SaveToXmlNode: no element"));
  QStringList numbers;
  numbers.reserve(GetCount() * 2);
  for (int i = 0; i < GetCount(); ++i) {
    numbers.append(FloatToText(GetItem(i)->X()));
    numbers.append(FloatToText(GetItem(i)->Y()));
  }
  node->SetValue(numbers.join(QLatin1Char(' ')));
}

void TQuarvPointFList::LoadFromXmlNode(const TXmlNode* node) {
  // Clearing comes first, so a null node or blank text leaves an empty list rather than the old
  // points.
  Clear();
  if (!node) return;
  const QString text = node->GetValue().trimmed();
  if (text.isEmpty()) return;
  const qsizetype space = text.indexOf(QLatin1Char(' '));
  const qsizetype bar = text.indexOf(QLatin1Char('|'));
  QChar separator = QLatin1Char(' ');
  // Whichever separator comes first is used for the whole text: "1|2" and "1| 2" split at the bar,
  // "1 2" at the space.
  if (bar >= 0 && (space < 0 || bar < space)) separator = QLatin1Char('|');
  const QStringList parts = text.split(separator, Qt::SkipEmptyParts);
  std::vector<float> values;
  values.reserve(static_cast<size_t>(parts.size()));
  for (const QString& part : parts) {
    double value = 0;
    // Numbers are gathered before any point is added, so a bad one throws with the list still
    // empty, not half filled.
    if (!TryTextToFloat(part.trimmed(), value)) {
      throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(part));
    }
    values.push_back(static_cast<float>(value));
  }
  // A last number without a partner is dropped: "1 2 3" gives the single point (1, 2). Writing i +
  // 1 < size avoids unsigned underflow when there are no values.
  for (size_t i = 0; i + 1 < values.size(); i += 2) AddPoint(values[i], values[i + 1]);
}

void TQuarvPointFList::AddPoint(float x, float y) { Add(std::make_unique<TQuarvPointF>(x, y)); }

QRectF TQuarvPointFList::GetBounds() const {
  if (GetCount() == 0) return QRectF(0, 0, 0, 0);
  // Starting from the first point, not from zero, keeps the origin out of the result. Points (1,
  // 5) and (4, 2) give left 1, top 2, width 3, height 3; a single point gives a rectangle of zero
  // size.
  double left = GetItem(0)->X();
  double top = GetItem(0)->Y();
  double right = left;
  double bottom = top;
  for (int i = 1; i < GetCount(); ++i) {
    left = std::min<double>(left, GetItem(i)->X());
    right = std::max<double>(right, GetItem(i)->X());
    top = std::min<double>(top, GetItem(i)->Y());
    bottom = std::max<double>(bottom, GetItem(i)->Y());
  }
  return QRectF(left, top, right - left, bottom - top);
}

QVector<QPointF> TQuarvPointFList::GetPointArray() const {
  QVector<QPointF> points;
  points.reserve(GetCount());
  for (int i = 0; i < GetCount(); ++i) points.append(GetItem(i)->ToPointF());
  return points;
}

void AppendPointCopies(TQuarvPointFList& target, const TQuarvPointFList& source) {
  // Counted first: the source may be the target itself.
  const int count = source.GetCount();
  for (int i = 0; i < count; ++i) target.AddPoint(source.GetItem(i)->X(), source.GetItem(i)->Y());
}

}  // namespace quarv
