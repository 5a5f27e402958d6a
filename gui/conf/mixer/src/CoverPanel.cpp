#include "quarv/CoverPanel.h"

#include <QPainter>

namespace quarv {

TCoverPanel::TCoverPanel(QWidget* parent, int position) : QWidget(parent), m_position(position) {
  setObjectName(QStringLiteral("pnlMixerCover"));
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TCoverPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  QFont number = font();
  number.setPointSize(kNumberPointSize);
  painter.setFont(number);
  painter.setPen(Qt::white);
  painter.drawText(rect().adjusted(0, 0, -kNumberRightGap, 0),
                   Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine, QString::number(m_position));
}

}  // namespace quarv
