#pragma once

// The fonts of a whiteboard rich text: each a font with an id unique within
// the text and a count of the characters and lines inserted with it, and
// the list that owns them.
//
// GUI thread only.

#include <functional>

#include "quarv/QuarvFont.h"

namespace quarv {

class TRefFont;

// Answers the font of a text by id, or null.
using TFontLookup = std::function<const TRefFont*(int id)>;

class TRefFont : public TQuarvFont {
  QUARV_RTTI_CLASS()

 public:
  int ID = 0;
  int RefCount = 0;
  // Set by the list that made the font: removes it once unused.
  std::function<void(TRefFont* font)> OnRelease;
  // Hands the font to its release handler.
  void Release();
};

class TRefFontList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  // A new font (the default font, alpha 255) whose release removes it
  // while unused; null for an element of another name.
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  TRefFont* GetItem(int index) const { return static_cast<TRefFont*>(TQuarvObjectList::GetItem(index)); }
  // -1 when no font has the id.
  int IndexOfID(int id) const;
  TRefFont* FindByID(int id) const;
  // The smallest id from 0 up that no font uses.
  int GetFreeID() const;
  // Removes and frees the font when its count is 0.
  void RemoveUnused(TRefFont* font);
};

}  // namespace quarv
