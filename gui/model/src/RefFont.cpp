/*
 * Provides fonts that are shared by ID and dropped from their list when unused. The list gives
 * each font it creates a callback; Release fires it, and the list then removes the font if its
 * RefCount is zero.
 */
#include "quarv/RefFont.h"

#include <set>

namespace quarv {

const TClassInfo& TRefFont::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TRefFont>(QStringLiteral("TRefFont"), &TQuarvFont::StaticClassInfo())
          .Field(QStringLiteral("ID"), &TRefFont::ID)
          .Field(QStringLiteral("RefCount"), &TRefFont::RefCount)
          .Event(QStringLiteral("OnRelease"))
          .Build();
  return info;
}

// Does not change RefCount: the caller has to lower it first, or the font stays in the list.
void TRefFont::Release() {
  if (OnRelease) OnRelease(this);
}

const TClassInfo& TRefFontList::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TRefFontList>(QStringLiteral("TRefFontList"), &TQuarvObjectList::StaticClassInfo())
          .Build();
  return info;
}

std::unique_ptr<TQuarvBase> TRefFontList::CreateItem(const QString& nodeName) const {
  if (nodeName.compare(QLatin1String("TRefFont"), Qt::CaseInsensitive) != 0) return nullptr;
  auto font = New<TRefFont>();
  // CreateItem is const, but the callback must modify the list. It holds a plain pointer, so the
  // list must outlive its use.
  auto* self = const_cast<TRefFontList*>(this);
  font->OnRelease = [self](TRefFont* released) { self->RemoveUnused(released); };
  return font;
}

int TRefFontList::IndexOfID(int id) const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetItem(i)->ID == id) return i;
  return -1;
}

TRefFont* TRefFontList::FindByID(int id) const {
  const int index = IndexOfID(id);
  return index < 0 ? nullptr : GetItem(index);
}

int TRefFontList::GetFreeID() const {
  std::set<int> used;
  for (int i = 0; i < GetCount(); ++i) used.insert(GetItem(i)->ID);
  // Finds the smallest unused ID from 0 up: with 0, 1 and 3 taken, the result is 2.
  int id = 0;
  while (used.count(id) != 0) ++id;
  return id;
}

void TRefFontList::RemoveUnused(TRefFont* font) {
  if (font && font->RefCount == 0 && IndexOf(font) >= 0) Remove(font);
}

}  // namespace quarv
