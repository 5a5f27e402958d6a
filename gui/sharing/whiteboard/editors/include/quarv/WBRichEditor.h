#pragma once

// The rich text tool's editor: a small editor of its own on the rich-text
// model TWBRichText, where every character carries its own font. It shows
// the text at the canvas's zoom; positions inside it are rich-text units
// (screen pixels divided by the zoom). The caret is a 1-pixel line that the
// editor paints and blinks itself.
//
// Keys: Backspace, Enter, Home, End, the arrows and Delete edit and move
// (Tab, Enter and the arrows stay in the editor); every other typed
// character, and every UTF-16 unit of an input method's committed text, is
// inserted at the caret in the current font.
//
// GUI thread only.

#include <QWidget>
#include <memory>

#include "quarv/GdipTypes.h"
#include "quarv/WBRichText.h"

namespace quarv {

class TGuiTimer;

class TWBRichEditor : public QWidget {
  Q_OBJECT

 public:
  // Half of the system's usual blink cycle.
  static constexpr int kCaretBlinkMs = 530;

  // The current font (the menu font) and an empty line.
  explicit TWBRichEditor(QWidget* owner);
  ~TWBRichEditor() override;

  TWBRichText& RichText() const { return *m_richText; }
  const TRefFont& CurrentFont() const { return *m_font; }

  // An empty line in the current font at the end, the caret at its start.
  void ResetText();
  // Lines and fonts go, then ResetText.
  void Clear();
  // The next characters take a copy of the font, under a free id.
  void SetFont(const TQuarvFont& font);
  double Zoom() const { return m_zoom; }
  void SetZoom(double zoom);
  TColor Color() const { return m_color; }
  void SetColor(TColor value);

  bool WantReturns = true;
  bool WantTabs = true;

  int CaretLine() const { return m_caretLine; }
  int CaretChar() const { return m_caretChar; }
  // The caret's line in the editor's pixels.
  // Within the text.
  void SetCaret(int line, int position);
  QRect CaretRect() const { return m_caretRect; }
  bool CaretShown() const { return m_caretShown; }
  void UpdateCaret();
  // The caret's rectangle and the current font for the input method.
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 Q_SIGNALS:
  void OnChange();
  // After a key went up: Qt's key code.
  void OnKeyUp(int key);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  TRichLine& Line(int index) const { return *m_richText->Lines().GetItem(index); }
  int LineCount() const { return m_richText->Lines().GetCount(); }
  int LineLength(int index) const { return Line(index).Chars().GetCount(); }
  void InsertText(const QString& text);
  // Deletes the character; its font's count goes down.
  void DeleteChar(int lineIndex, int charIndex);
  // Moves the characters from position on to the end of the target line.
  void MoveChars(int fromLine, int position, int toLine, int toPosition);
  void RemoveLine(int index);
  void ReleaseFont(int fontId);
  void Blink();

  std::unique_ptr<TRefFont> m_font;
  std::unique_ptr<TWBRichText> m_richText;
  int m_caretLine = 0;
  int m_caretChar = 0;
  double m_zoom = 1.0;
  TColor m_color = clWhite;
  QRect m_caretRect;
  bool m_caretShown = false;
  TGuiTimer* m_blink;
};

}  // namespace quarv
