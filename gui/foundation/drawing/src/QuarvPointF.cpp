/*
 * Describes a point class to the class-information system by tying the names X and Y to their
 * getters and setters, on top of the persistent base class's own description.
 */
#include "quarv/QuarvPointF.h"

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

const TClassInfo& TQuarvPointF::StaticClassInfo() {
  // Built once, on the first call; later calls return the same object, so references to it stay
  // valid.
  static const TClassInfo info =
      TClassInfoBuilder<TQuarvPointF>(QStringLiteral("TQuarvPointF"), &TQuarvPersistent::StaticClassInfo())
          .Prop(QStringLiteral("X"), &TQuarvPointF::X, &TQuarvPointF::SetX)
          .Prop(QStringLiteral("Y"), &TQuarvPointF::Y, &TQuarvPointF::SetY)
          .Build();
  return info;
}

}  // namespace quarv
