/*
 * Paints a small close button from its skin section, or as a drawn cross when no section is set or
 * the skin lacks it.
 */
#include "quarv/IconCloseButton.h"

#include <QPainter>
#include <algorithm>

#include "quarv/SkinHooks.h"

namespace quarv {

TIconCloseButton::TIconCloseButton(QWidget* parent) : QAbstractButton(parent) {
  // Without this a click would take the keyboard focus from another widget.
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_Hover);
}

void TIconCloseButton::SetSkinSection(const QString& section) {
  if (section == m_skinSection) return;
  m_skinSection = section;
  skinseam::Attach(this, section);
  update();
}

void TIconCloseButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (m_skinSection.isEmpty() || !skinseam::HasSection(m_skinSection)) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText), 1.5));
    const QRectF cross = QRectF(rect()).adjusted(3, 3, -3, -3);
    // The shorter side keeps the cross square. At 13 by 25 the inset area is 7 by 19, so a 7 by 7
    // cross is centred at (6.5, 12.5).
    const double side = std::min(cross.width(), cross.height());
    const QRectF square(cross.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    painter.drawLine(square.topLeft(), square.bottomRight());
    painter.drawLine(square.topRight(), square.bottomLeft());
    return;
  }
  const int state = !isEnabled() ? 3 : isDown() ? 2 : underMouse() ? 1 : 0;
  skinseam::PaintSection(painter, QRectF(rect()), m_skinSection, state);
}

}  // namespace quarv
