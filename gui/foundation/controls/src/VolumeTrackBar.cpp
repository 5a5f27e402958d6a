/*
 * A horizontal slider that paints a level bar over itself and jumps to the clicked position.
 * SetLevel stores the level and requests a repaint; paintEvent then draws the rectangle that
 * LevelRect computes from it.
 */
#include "quarv/VolumeTrackBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionSlider>
#include <cmath>

namespace quarv {

TVolumeTrackBar::TVolumeTrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

void TVolumeTrackBar::SetLevel(int value) {
  if (value == m_level) return;
  // The level is capped at the slider's position: 80 with the slider at 50 is stored as 50.
  m_level = std::min(value, sliderPosition());
  update();
}

int TVolumeTrackBar::ThumbLength() const {
  QStyleOptionSlider option;
  initStyleOption(&option);
  return style()->pixelMetric(QStyle::PM_SliderLength, &option, this);
}

QRect TVolumeTrackBar::LevelRect() const {
  // Nothing to scale against without a maximum.
  if (maximum() <= 0 || m_level <= 0) return QRect();
  // At width 200, thumb 16 and maximum 100, level 50 gives 12 + 160 * 50 / 100 = 92, so the bar is
  // 80 wide.
  const int right =
      12 +
      static_cast<int>(std::lround(static_cast<double>(width() - ThumbLength() - 24) * m_level / maximum()));
  if (right <= 12) return QRect();
  return QRect(12, (height() - 7) / 2, right - 12, 7);
}

void TVolumeTrackBar::mousePressEvent(QMouseEvent* event) {
  // The slider's own press handling (paging, dragging) is not wanted.
  if (event->button() == Qt::LeftButton && width() > 0) {
    const double x = event->position().x();
    // The full width maps to the range: x 50 of 200 over 0 to 100 sets 25. setValue clamps results
    // outside the range.
    setValue(minimum() + static_cast<int>(std::lround((maximum() - minimum()) * x / width())));
  }
  event->accept();
}

void TVolumeTrackBar::paintEvent(QPaintEvent* event) {
  QSlider::paintEvent(event);
  if (!isEnabled()) return;
  const QRect bar = LevelRect();
  if (bar.isEmpty()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgba(kLevelColor));
  painter.drawRoundedRect(bar, 2, 2);
}

bool TVolumeTrackBar::IsStepKey(int key) {
  switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
      return true;
    default:
      return false;
  }
}

}  // namespace quarv
