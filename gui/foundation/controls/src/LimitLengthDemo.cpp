#include "quarv/LimitLengthDemo.h"

#include <iconv.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>
#include <cerrno>

#include "quarv/QuarvErrors.h"

namespace quarv {

namespace limitlength {

// Bytes of the text in GB18030: ASCII 1, a character of the double-byte
// Chinese code page 2, any other character its four GB18030 bytes.
int Gb18030Length(const QString& text) {
  // GUI thread only: one converter, its state reset for each text.
  static iconv_t converter = iconv_open("GB18030", "UTF-8");
  QByteArray utf8 = text.toUtf8();
  if (converter == reinterpret_cast<iconv_t>(-1)) return static_cast<int>(utf8.size());
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  char* in = utf8.data();
  size_t inLeft = static_cast<size_t>(utf8.size());
  int length = 0;
  char buffer[1024];
  while (inLeft > 0) {
    char* out = buffer;
    size_t outLeft = sizeof(buffer);
    const size_t done = iconv(converter, &in, &inLeft, &out, &outLeft);
    length += static_cast<int>(sizeof(buffer) - outLeft);
    if (done != static_cast<size_t>(-1) || errno == E2BIG) continue;
    // Qt's UTF-8 is well formed; a byte the converter still refuses counts
    // as a four-byte character, never less.
    length += 4;
    ++in;
    --inLeft;
    while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80) {
      ++in;
      --inLeft;
    }
  }
  return length;
}

}  // namespace limitlength

int CalcTextLength(int lengthUnit, const QString& text) {
  switch (lengthUnit) {
    case 0:  // the system code page is UTF-8
    case 1:
      return static_cast<int>(text.toUtf8().size());
    case 2:
      return static_cast<int>(text.size());
    case 3:
      return limitlength::Gb18030Length(text);
    default:
      QuarvAssert(false, QStringLiteral("CalcTextLength: unknown length unit %1").arg(lengthUnit));
      return 0;
  }
}

TLimitLengthDemo::TLimitLengthDemo(QWidget* parent) : QPlainTextEdit(parent) {}

void TLimitLengthDemo::SetLengthUnit(int value) {
  if (value == m_lengthUnit) return;
  CalcTextLength(value, QString());  // refuses an unknown unit before storing it
  m_lengthUnit = value;
  CutToLimit();
}

void TLimitLengthDemo::SetMaxLength(int value) {
  if (value == m_maxLength) return;
  m_maxLength = value;
  CutToLimit();
}

bool TLimitLengthDemo::Fits(const QString& added) const {
  // Counted as appended, whatever the caret or the selection.
  return CalcTextLength(m_lengthUnit, toPlainText() + added) <= m_maxLength;
}

void TLimitLengthDemo::CutToLimit() {
  QString text = toPlainText();
  if (CalcTextLength(m_lengthUnit, text) <= m_maxLength) return;
  const int caret = textCursor().position();
  while (!text.isEmpty() && CalcTextLength(m_lengthUnit, text) > m_maxLength) {
    // A surrogate pair goes as one character.
    const qsizetype cut = text.size() >= 2 && text.at(text.size() - 1).isLowSurrogate() &&
                                  text.at(text.size() - 2).isHighSurrogate()
                              ? 2
                              : 1;
    text.chop(cut);
  }
  setPlainText(text);
  QTextCursor cursor = textCursor();
  cursor.setPosition(std::min(caret, static_cast<int>(text.size())));
  setTextCursor(cursor);
}

void TLimitLengthDemo::keyPressEvent(QKeyEvent* event) {
  QString typed = event->text();
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) typed = QStringLiteral("\n");
  // Control characters add no text (copy, select all); backspace always passes.
  const bool adds = !typed.isEmpty() && (typed.at(0).unicode() >= 0x20 || typed == QStringLiteral("\n") ||
                                         typed == QStringLiteral("\t"));
  if (adds && typed.at(0).unicode() != 0x7F && !Fits(typed)) {
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void TLimitLengthDemo::inputMethodEvent(QInputMethodEvent* event) {
  if (!event->commitString().isEmpty() && !Fits(event->commitString())) {
    QInputMethodEvent preeditOnly(event->preeditString(), event->attributes());
    QPlainTextEdit::inputMethodEvent(&preeditOnly);
    return;
  }
  QPlainTextEdit::inputMethodEvent(event);
}

void TLimitLengthDemo::insertFromMimeData(const QMimeData* source) {
  const bool fits = !source || !source->hasText() || Fits(source->text());
  if (fits) {
    QPlainTextEdit::insertFromMimeData(source);
    return;
  }
  setUpdatesEnabled(false);
  QPlainTextEdit::insertFromMimeData(source);
  CutToLimit();
  setUpdatesEnabled(true);
}

}  // namespace quarv
