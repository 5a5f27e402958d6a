/*
 * Wraps a TContentImage that it stretches to its own size at every resize, and passes the opaque
 * setting on so that both switch their white background together.
 */
#include "quarv/ImageContainer.h"

#include <QPainter>

#include "quarv/ContentImage.h"

namespace quarv {

TImageContainer::TImageContainer(QWidget* parent) : QWidget(parent), m_image(new TContentImage(this)) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TImageContainer::SetOpaque(bool value) {
  m_opaque = value;
  setAttribute(Qt::WA_OpaquePaintEvent, value);
  m_image->SetOpaque(value);
  update();
}

void TImageContainer::paintEvent(QPaintEvent*) {
  if (!m_opaque) return;
  QPainter g(this);
  g.fillRect(rect(), Qt::white);
}

void TImageContainer::resizeEvent(QResizeEvent*) { m_image->setGeometry(rect()); }

}  // namespace quarv
