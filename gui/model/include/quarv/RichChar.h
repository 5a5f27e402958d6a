#pragma once

// One character of a whiteboard rich text with the id of its font, and the
// list of a line's characters. A character measures itself once (tight
// bounds; the space and the ideographic space by their advance, the latter
// doubled) and again only after its value or font id changes.
//
// Rich text comes from other clients: a font id the text does not hold is
// measured and drawn with the default font, with a warning.
//
// GUI thread only.

#include <QPainter>
#include <QSizeF>

#include "quarv/RefFont.h"

namespace quarv {

class TRichChar : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  int FontID() const { return m_fontID; }
  void SetFontID(int value);
  char16_t Value() const { return m_value; }
  void SetValue(char16_t value);
  // The UTF-16 code unit as published; a number outside 0..65535 is refused.
  int ValueCode() const { return m_value; }
  void SetValueCode(int value);

  // Set by whoever creates the character.
  TFontLookup FontLookup;

  QSizeF GetSize() const;
  // The glyph's top-left at (x, y).
  void Draw(QPainter& g, double x, double y) const;
  // The font of the id, else the default font.
  const TQuarvFont& GetFont() const;

 private:
  int m_fontID = 0;
  char16_t m_value = 0;
  mutable bool m_stale = true;
  mutable QSizeF m_size;
  mutable QPointF m_glyphOffset;
};

class TRichCharList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  // A new character hooked to this list; null for an element of another name.
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  TRichChar* GetItem(int index) const { return static_cast<TRichChar*>(TQuarvObjectList::GetItem(index)); }
  // Asks the line.
  TFontLookup FontLookup;
  const TRefFont* FindFont(int id) const { return FontLookup ? FontLookup(id) : nullptr; }
  // Lets the character ask this list for its font.
  void Hook(TRichChar& c) const;
};

// The font every missing id falls back to.
const TQuarvFont& DefaultRichTextFont();
// The font's drawing font, its size kept within what a whiteboard shows
// (the size comes from another client).
QFont RichTextGPFont(const TQuarvFont& font);

}  // namespace quarv
