/*
 * Paints a box that fills itself from a skin section, or draws a plain frame when the skin lacks
 * that section, and repaints whenever the pointer enters or leaves, the section changes or a skin
 * is applied.
 */
#include "quarv/EditPaintBox.h"

#include <QEnterEvent>
#include <QPainter>

#include "quarv/GuiServices.h"
#include "quarv/SkinHooks.h"

namespace quarv {

TEditPaintBox::TEditPaintBox(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_Hover);
  connect(&GuiServices(), &TGuiServices::SkinApplied, this, qOverload<>(&QWidget::update));
}

TEditPaintBox::~TEditPaintBox() = default;

void TEditPaintBox::SetSkinSection(const QString& name) {
  if (name == m_skinSection) return;
  m_skinSection = name;
  update();
}

void TEditPaintBox::paintEvent(QPaintEvent*) {
  if (width() <= 0 || height() <= 0) return;
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  if (skinseam::HasSection(m_skinSection)) {
    skinseam::PaintSection(painter, QRectF(rect()), m_skinSection, m_hot ? 1 : 0);
    return;
  }
  // No skin paints the section: a plain frame in the highlight colour.
  painter.setPen(palette().color(QPalette::Highlight));
  // A one-pixel pen draws the right and bottom edges one pixel past the rectangle's size, so
  // without the adjustment both would fall outside the widget.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TEditPaintBox::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  m_hot = true;
  update();
}

void TEditPaintBox::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  m_hot = false;
  update();
}

}  // namespace quarv
