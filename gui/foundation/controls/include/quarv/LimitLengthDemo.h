#pragma once

// A memo whose text never grows past MaxLength in its unit: typing, input
// methods and pasting are refused or cut.
//
// GUI thread only.

#include <QPlainTextEdit>
#include <QString>

namespace quarv {

// 0: bytes in the system code page (UTF-8 here), 1: UTF-8 bytes, 2: UTF-16
// code units, 3: the SMS count, GB18030 bytes (ASCII 1, Chinese 2, a
// character outside the double-byte code page its four GB18030 bytes).
// Any other unit raises EAssertionFailed.
int CalcTextLength(int lengthUnit, const QString& text);

// A memo whose text never grows past MaxLength in its unit: typing, input
// methods and pasting are refused or cut.
class TLimitLengthDemo : public QPlainTextEdit {
 public:
  static constexpr int kDefaultMaxLength = 300;

  explicit TLimitLengthDemo(QWidget* parent = nullptr);
  int LengthUnit() const { return m_lengthUnit; }
  void SetLengthUnit(int value);
  int MaxLength() const { return m_maxLength; }
  void SetMaxLength(int value);
  int TextLength() const { return CalcTextLength(m_lengthUnit, toPlainText()); }
  // Removes characters from the end until the text fits; the caret stays.
  void CutToLimit();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  bool Fits(const QString& added) const;
  int m_lengthUnit = 0;
  int m_maxLength = kDefaultMaxLength;
};

}  // namespace quarv
