/*
 * Draws a notice between the chat balloons as one line of text in a centred gray box.
 */
#include "quarv/TextLineChatBalloon.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace quarv {

namespace {
// The notice box's corner radius, its fill and outline.
constexpr double kNoticeRadius = 4;
const QColor kNoticeColor(192, 192, 192);
}  // namespace

TTextLineChatBalloon::TTextLineChatBalloon(TChatRecvBalloonView* view, const QString& text, const QFont& font)
    : TBaseChatBalloon(view, kSideLeft), m_text(text), m_font(font) {
  // A notice is one line: line breaks and other controls show as spaces.
  for (QChar& c : m_text) {
    if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
      c = QLatin1Char(' ');
  }
}

QRectF TTextLineChatBalloon::BoxRect(const QRect& row) const {
  const double textWidth = QFontMetricsF(m_font).horizontalAdvance(m_text);
  // Adds 8 pixels on each side: a text of 200, if above the minimum, makes a box of 216, placed 92
  // pixels into a row of 400. The height is 4 less than the row, which leaves a gap below.
  const double width = std::max(textWidth, double(kMinBoxWidth)) + 16;
  return QRectF(row.x() + (row.width() - width) / 2, row.y(), width, row.height() - 4);
}

void TTextLineChatBalloon::Draw(QPainter& g, const QRect& row) {
  const QRectF box = BoxRect(row);
  // Keeps antialiasing and the fill away from the text drawn afterwards; the font and black pen
  // set below stay on the painter.
  g.save();
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(QPen(kNoticeColor, 1));
  g.setBrush(kNoticeColor);
  g.drawRoundedRect(box, kNoticeRadius, kNoticeRadius);
  g.restore();
  g.setFont(m_font);
  g.setPen(Qt::black);
  g.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, m_text);
}

}  // namespace quarv
