/*
 * Gives the whole program one shared, read-only set of stock brushes.
 */
#include "quarv/StockBrushes.h"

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

const TStockBrushes& StockBrushes() {
  // Created on the first call, not at program start, so nothing is built until a caller needs a
  // brush.
  static const TStockBrushes brushes;
  return brushes;
}

}  // namespace quarv
