/*
 * Paints a caption that is shortened to "..." when AutoSize is off; with it on, painting goes to
 * TMvsLabel unchanged. ShownText picks the text: Qt elides a single line by width, while
 * FitWrappedText cuts a wrapped one by height. paintEvent draws that result in the same contents
 * rectangle it was measured for.
 */
#include "quarv/AutoEndEllipseLabel.h"

#include <QFontMetrics>
#include <QPainter>

namespace quarv {

TAutoEndEllipseLabel::TAutoEndEllipseLabel(QWidget* parent) : TMvsLabel(parent) {}

void TAutoEndEllipseLabel::SetAutoSize(bool value) {
  if (value == m_autoSize) return;
  m_autoSize = value;
  update();
}

QString TAutoEndEllipseLabel::FitWrappedText(const QString& text, const QFont& font, const QSize& client) {
  const QFontMetrics metrics(font);
  const QString ellipsis = QStringLiteral("...");
  // Wrapping is measured narrower by the width of the dots, and at least 1 pixel wide.
  const int width = std::max(1, client.width() - metrics.horizontalAdvance(ellipsis));
  // The cut goes into the text without its ellipsis, so that every round
  // makes it shorter.
  QString base = text;
  QString shown = text;
  while (!shown.isEmpty()) {
    const QRect measured = metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, shown);
    // A single remaining line is accepted even when the client is lower than it.
    if (measured.height() <= client.height() || measured.height() <= metrics.height()) break;
    // Cuts at the last blank, or by one character when none is left: "one two" gives "one...",
    // then "on...". An empty base ends the loop with no text.
    const qsizetype space = std::max(base.lastIndexOf(QLatin1Char(' ')), base.lastIndexOf(QLatin1Char('\t')));
    base = space >= 0 ? base.left(space) : base.left(base.size() - 1);
    if (base.isEmpty()) return QString();
    shown = base + ellipsis;
  }
  return shown;
}

QString TAutoEndEllipseLabel::ShownText() const {
  const QString caption = text().isEmpty() ? QStringLiteral(" ") : text();
  if (m_autoSize) return caption;
  const QRect client = contentsRect();
  if (wordWrap()) return FitWrappedText(caption, font(), client.size());
  return fontMetrics().elidedText(caption, Qt::ElideRight, client.width());
}

void TAutoEndEllipseLabel::paintEvent(QPaintEvent* event) {
  if (m_autoSize) {
    TMvsLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  painter.setFont(font());
  const QRect client = contentsRect();
  const int flags = static_cast<int>(alignment()) | (wordWrap() ? Qt::TextWordWrap : Qt::TextSingleLine);
  const QString shown = ShownText();
  if (isEnabled()) {
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(client, flags, shown);
  } else {
    painter.setPen(palette().color(QPalette::Light));
    // The light copy, one pixel right and down, goes first so that the dark text lies over it.
    painter.drawText(client.translated(1, 1), flags, shown);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawText(client, flags, shown);
  }
}

}  // namespace quarv
