#pragma once

// An edit whose placeholder (Qt's placeholder text, so the style sheet
// colours it) shows while the edit is empty and does not hold the focus.
// The indents move the placeholder, and the typed text with it, inside the
// edit's frame.
//
// GUI thread only.

#include <QLineEdit>
#include <QString>

namespace quarv {

class TPlaceholderEdit : public QLineEdit {
  Q_OBJECT
  // The placeholder as the translator and the forms see it, also while
  // the focus hides it.
  Q_PROPERTY(QString placeholderText READ Placeholder WRITE SetPlaceholder)

 public:
  explicit TPlaceholderEdit(QWidget* parent = nullptr);
  ~TPlaceholderEdit() override;

  QString Placeholder() const { return m_placeholder; }
  void SetPlaceholder(const QString& text);
  int PlaceholderIndentX() const { return m_indentX; }
  void SetPlaceholderIndentX(int value);
  int PlaceholderIndentY() const { return m_indentY; }
  void SetPlaceholderIndentY(int value);
  int PlaceholderRightIndent() const { return m_rightIndent; }
  void SetPlaceholderRightIndent(int value);

  // Whether the placeholder is drawn now.
  bool PlaceholderShown() const;

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void UpdatePlaceholder();
  void UpdateMargins();

  QString m_placeholder;
  int m_indentX = 0;
  int m_indentY = 0;
  int m_rightIndent = 0;
};

}  // namespace quarv
