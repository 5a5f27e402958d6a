/*
 * Turns a label into a link that mouse and keyboard can both trigger, and reads a text file for
 * display. Both event handlers emit Clicked and end there; other events go on to QLabel.
 */
#include "LinkLabel.h"

#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStringDecoder>

namespace quarv {

namespace {

// The link colour of the GUI ($D79201 as 0x00BBGGRR: RGB 01 92 D7).
constexpr char kLinkColor[] = "#0192D7";
// Notes and agreements are a few pages; a larger file is cut here.
constexpr qint64 kMaxShownTextBytes = 1024 * 1024;

}  // namespace

TLinkLabel::TLinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(kLinkColor)));
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  // A release outside the label does not count, so a press can still be called off by dragging
  // away.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    Q_EMIT Clicked();
    return;
  }
  QLabel::mouseReleaseEvent(event);
}

void TLinkLabel::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    Q_EMIT Clicked();
    return;
  }
  QLabel::keyPressEvent(event);
}

QString ReadShownTextFile(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return QString();
  const QByteArray data = file.read(kMaxShownTextBytes);
  // Only a byte order mark is looked for; without one the result is empty and UTF-8 is used.
  const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(data);
  QStringDecoder decoder(marked.value_or(QStringConverter::Utf8));
  QString text = decoder.decode(data);
  // A mark left by the decoder would otherwise stand as an unseen first character of the shown
  // text.
  if (!text.isEmpty() && text.front() == QChar(0xFEFF)) text.remove(0, 1);
  return text;
}

}  // namespace quarv
