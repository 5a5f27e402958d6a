#pragma once

// The base of the icons drawn when they are painted (the icon set's and the
// image lists'): painting and plain pixmaps go through scaledPixmap, which
// the subclass draws at the size and pixel ratio asked.
//
// GUI thread only.

#include <QIconEngine>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>

namespace quarv {

class TScaledIconEngine : public QIconEngine {
 public:
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
    painter->drawPixmap(rect, scaledPixmap(rect.size(), mode, state, ratio));
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return scaledPixmap(size, mode, state, 1.0);
  }
};

}  // namespace quarv
