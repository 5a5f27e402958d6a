/*
 * Describes a list class whose items are fonts and creates those items for it.
 */
#include "quarv/QuarvFontList.h"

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

const TClassInfo& TQuarvFontList::StaticClassInfo() {
  static const TClassInfo info = TClassInfoBuilder<TQuarvFontList>(QStringLiteral("TQuarvFontList"),
                                                                   &TQuarvObjectList::StaticClassInfo())
                                     .Build();
  return info;
}

// The string argument is ignored, as the list holds a single kind of item. A new item therefore
// starts with the menu font settings from the TQuarvFont constructor, and the caller owns it
// through the returned pointer.
std::unique_ptr<TQuarvBase> TQuarvFontList::CreateItem(const QString&) const { return New<TQuarvFont>(); }

}  // namespace quarv
