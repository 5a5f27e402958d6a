/*
 * Fills the whole widget with grey, or with Shadow on draws two gradients that meet in full grey
 * at the middle. Align picks the axis they run along: horizontal for top and bottom, vertical for
 * left and right. With Shadow on, any other alignment paints nothing.
 */
#include "quarv/BorderPaintBox.h"

#include <QLinearGradient>
#include <QPainter>

namespace quarv {

TBorderPaintBox::TBorderPaintBox(QWidget* parent) : TAlignedWidget(parent) {}

void TBorderPaintBox::SetShadow(bool value) {
  if (value == m_shadow) return;
  m_shadow = value;
  update();
}

void TBorderPaintBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QColor gray = QColor::fromRgba(kGray);
  if (!m_shadow) {
    painter.fillRect(rect(), gray);
    return;
  }
  // Same grey as kGray with alpha 0, so only the opacity changes along the fade.
  const QColor clear(0x80, 0x80, 0x80, 0);
  const int w = width();
  const int h = height();
  if (Align() == TControlAlign::alTop || Align() == TControlAlign::alBottom) {
    QLinearGradient left(0, 0, w / 2.0, 0);
    left.setColorAt(0, clear);
    left.setColorAt(1, gray);
    // Fractional halves leave no gap at odd sizes: a width of 5 splits into 2.5 and 2.5.
    painter.fillRect(QRectF(0, 0, w / 2.0, h), left);
    QLinearGradient right(w / 2.0, 0, w, 0);
    right.setColorAt(0, gray);
    right.setColorAt(1, clear);
    painter.fillRect(QRectF(w / 2.0, 0, w - w / 2.0, h), right);
  } else if (Align() == TControlAlign::alLeft || Align() == TControlAlign::alRight) {
    QLinearGradient top(0, 0, 0, h / 2.0);
    top.setColorAt(0, clear);
    top.setColorAt(1, gray);
    painter.fillRect(QRectF(0, 0, w, h / 2.0), top);
    QLinearGradient bottom(0, h / 2.0, 0, h);
    bottom.setColorAt(0, gray);
    bottom.setColorAt(1, clear);
    painter.fillRect(QRectF(0, h / 2.0, w, h - h / 2.0), bottom);
  }
}

}  // namespace quarv
