#pragma once

// One line of a whiteboard rich text and the list of lines. A line is as
// wide as its characters together and as high as its tallest character;
// without characters, as high as "Wg" in the line's own font.
//
// GUI thread only.

#include "quarv/GdipTypes.h"
#include "quarv/RichChar.h"

namespace quarv {

class TRichLine : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  TRichLine();
  ~TRichLine() override;

  // Stored and loaded; drawing does not use it.
  TGPStringAlignment Align = StringAlignmentNear;
  TRichCharList& Chars() const { return *m_chars; }
  // The font that sizes the line while it has no characters.
  int FontID = 0;
  // Asks the line list; every character of the line asks the line.
  void SetFontLookup(TFontLookup lookup);
  const TRefFont* GetFont(int id) const { return m_lookup ? m_lookup(id) : nullptr; }

  // A new character at position when the line has some (the result is
  // position + 1), else appended (the result is 1).
  int InsertChar(char16_t value, int fontId, int position);
  double GetWidth() const;
  double GetHeight() const;
  // Characters left to right, each centred vertically in the line.
  void Draw(QPainter& g, double x, double y) const;

 private:
  std::unique_ptr<TRichCharList> m_chars;
  TFontLookup m_lookup;
};

class TRichLineList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  TRichLine* GetItem(int index) const { return static_cast<TRichLine*>(TQuarvObjectList::GetItem(index)); }
  // Asks the text.
  TFontLookup FontLookup;
  const TRefFont* FindFont(int id) const { return FontLookup ? FontLookup(id) : nullptr; }
  void Hook(TRichLine& line) const;
};

}  // namespace quarv
