#pragma once

// The content of a whiteboard text object: lines of characters, each with
// its own font, the fonts shared by id and counted. It lays itself out
// without wrapping (a line as wide as its characters, as high as the
// tallest) and draws itself character by character. Saved and loaded as
// object XML: "Fonts" with "TRefFont" elements, "Lines" with "TRichLine"
// elements ("Align", "FontID", "Chars" with "TRichChar" elements whose
// "Value" is the UTF-16 code unit in decimal).
//
// Texts come from other clients: loading never fails on a missing font;
// such characters and lines use the default font.
//
// GUI thread only.

#include <QPainter>
#include <QSizeF>

#include "quarv/RichLine.h"

namespace quarv {

class TWBRichText : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  TWBRichText();
  ~TWBRichText() override;

  TRefFontList& Fonts() const { return *m_fonts; }
  TRichLineList& Lines() const { return *m_lines; }

  void Clear();
  // The stored font of the given one's id; a new copy of it when none.
  TRefFont* AddFont(const TRefFont& font);
  // A new empty line in the font; the font's count goes up.
  TRichLine* AddLine(const TRefFont& font);
  // The line (owned from now on) after index, in the font.
  void InsertLine(std::unique_ptr<TRichLine> line, const TRefFont& font, int index);
  // What the line's InsertChar answers.
  int InsertChar(char16_t value, const TRefFont& font, int position, int lineIndex);
  TRefFont* FindFontByID(int id) const;
  // The widest line and the sum of the line heights.
  QSizeF GetSize() const;
  // No line, or one line without characters.
  bool IsEmpty() const;
  // Line by line from (x, y) down.
  void Draw(QPainter& g, double x, double y) const;

 private:
  std::unique_ptr<TRefFontList> m_fonts;
  std::unique_ptr<TRichLineList> m_lines;
};

}  // namespace quarv
