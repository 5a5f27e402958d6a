/*
 * Shows a hint text in a line edit only while the edit lacks the focus, by handing the text to Qt
 * or taking it back on each focus change, and turns the indents into text margins.
 */
#include "quarv/PlaceholderEdit.h"

#include <QFocusEvent>

namespace quarv {

TPlaceholderEdit::TPlaceholderEdit(QWidget* parent) : QLineEdit(parent) {}

TPlaceholderEdit::~TPlaceholderEdit() = default;

void TPlaceholderEdit::SetPlaceholder(const QString& text) {
  if (text == m_placeholder) return;
  // The text is kept here because Qt's own copy is emptied during focus.
  m_placeholder = text;
  UpdatePlaceholder();
}

void TPlaceholderEdit::SetPlaceholderIndentX(int value) {
  if (value == m_indentX) return;
  m_indentX = value;
  UpdateMargins();
}

void TPlaceholderEdit::SetPlaceholderIndentY(int value) {
  if (value == m_indentY) return;
  m_indentY = value;
  UpdateMargins();
}

void TPlaceholderEdit::SetPlaceholderRightIndent(int value) {
  if (value == m_rightIndent) return;
  m_rightIndent = value;
  UpdateMargins();
}

bool TPlaceholderEdit::PlaceholderShown() const {
  return isVisible() && text().isEmpty() && !QLineEdit::placeholderText().isEmpty();
}

void TPlaceholderEdit::UpdatePlaceholder() {
  // Qt shows a placeholder also in a focused edit: the focus takes it away.
  QLineEdit::setPlaceholderText(hasFocus() ? QString() : m_placeholder);
}

void TPlaceholderEdit::UpdateMargins() {
  // The horizontal indent applies on both sides and the right indent is added to it. Indents 4 and
  // 2 with a right indent of 10 give margins 4, 2, 14, 2.
  setTextMargins(m_indentX, m_indentY, m_indentX + m_rightIndent, m_indentY);
}

void TPlaceholderEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  UpdatePlaceholder();
}

void TPlaceholderEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  UpdatePlaceholder();
}

}  // namespace quarv
