/*
 * A typed list of chat fonts that can be searched by value, giving the position that text items
 * use as their font index.
 */
#include "quarv/ChatFontList.h"

namespace quarv {

const TClassInfo& TChatFontList::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TChatFontList>(QStringLiteral("TChatFontList"), &TQuarvObjectList::StaticClassInfo())
          .Build();
  return info;
}

// The node name is ignored: every child element becomes a font. GetItem's unchecked cast relies on
// the list holding nothing else.
std::unique_ptr<TQuarvBase> TChatFontList::CreateItem(const QString&) const { return New<TChatFont>(); }

TChatFont* TChatFontList::GetItem(int index) const {
  return static_cast<TChatFont*>(TQuarvObjectList::GetItem(index));
}

int TChatFontList::IndexOfFont(const TChatFont& font) const {
  for (int i = 0; i < GetCount(); ++i) {
    if (GetItem(i)->SameAs(font)) return i;
  }
  return -1;
}

int TChatFontList::IndexOfVclFont(const TVclFont& font) const {
  TChatFont probe;
  // Replaces all four values of the default font, so the search uses the given font's size,
  // without DPI scaling.
  probe.Assign(font);
  return IndexOfFont(probe);
}

}  // namespace quarv
