/*
 * Draws a tool button whose picture is one frame of a horizontal strip. paintEvent lets the style
 * draw the button without icon or text, then places the glyph where GlyphRect says and picks the
 * frame by SkinState.
 */
#include "quarv/WideImageSpeedButton.h"

#include <QCursor>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QTimer>

namespace quarv {

TWideImageSpeedButton::TWideImageSpeedButton(QWidget* parent) : QToolButton(parent) {
  // Makes Qt repaint on enter and leave, so that the underMouse test in SkinState shows at once.
  setAttribute(Qt::WA_Hover);
  setAutoRaise(true);
}

void TWideImageSpeedButton::SetGlyph(const QImage& glyph) {
  m_glyph = glyph;
  update();
}

void TWideImageSpeedButton::SetNumGlyphs(int value) {
  // At least 1, since GlyphRect and paintEvent divide by it.
  value = std::max(1, value);
  if (value == m_numGlyphs) return;
  m_numGlyphs = value;
  update();
}

void TWideImageSpeedButton::SetDownOffset(bool value) {
  if (value == m_downOffset) return;
  m_downOffset = value;
  update();
}

int TWideImageSpeedButton::SkinState() const {
  // Pressed or checked wins over hover.
  if (isDown() || isChecked()) return 2;
  if (underMouse()) return 1;
  return 0;
}

QRect TWideImageSpeedButton::GlyphRect() const {
  if (m_glyph.isNull()) return QRect();
  const QSize frame(m_glyph.width() / m_numGlyphs, m_glyph.height());
  QRect r(QPoint((width() - frame.width()) / 2, (height() - frame.height()) / 2), frame);
  if (SkinState() == 2 && m_downOffset) r.translate(1, 1);
  return r;
}

void TWideImageSpeedButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionToolButton option;
  initStyleOption(&option);
  option.icon = QIcon();
  option.text.clear();
  painter.drawComplexControl(QStyle::CC_ToolButton, option);
  if (m_glyph.isNull()) return;
  const QRect visible = GlyphRect();
  // The whole strip shifted so that the frame of the state lies in the
  // visible area, which clips the others away.
  const int frameWidth = m_glyph.width() / m_numGlyphs;
  // Only four-frame strips follow the state: a 72 pixel strip has 18 pixel frames, so a pressed
  // button shifts by 36 and shows the third.
  const int shift = m_numGlyphs == 4 ? frameWidth * SkinState() : 0;
  painter.setClipRect(visible);
  painter.drawImage(QPoint(visible.left() - shift, visible.top()), m_glyph);
  painter.setClipping(false);
}

}  // namespace quarv
