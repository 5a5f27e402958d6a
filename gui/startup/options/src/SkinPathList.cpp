/*
 * Holds the choosable skins, each with its name and preview picture, in the order TSkinObject
 * lists them.
 */
#include "quarv/SkinPathList.h"

#include "quarv/SkinObject.h"

namespace quarv {

// Callers rely on nullptr to recognise an empty cell or a missing selection.
TSkinPath* TSkinPathList::GetItem(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return m_items[static_cast<std::size_t>(index)].get();
}

TSkinPath* TSkinPathList::Add(const QString& pathName, const QImage& graphic) {
  // Each item is allocated separately, so its address stays valid when more are added.
  auto item = std::make_unique<TSkinPath>();
  item->PathName = pathName;
  item->Graphic = graphic;
  m_items.push_back(std::move(item));
  return m_items.back().get();
}

int TSkinPathList::IndexOfPathName(const QString& name) const {
  for (int i = 0; i < Count(); ++i) {
    if (m_items[static_cast<std::size_t>(i)]->PathName.compare(name, Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

void TSkinPathList::LoadSkins() {
  Clear();
  for (const QString& name : TSkinObject::GetChoosableSkinNames())
    Add(name, QImage(TSkinObject::GetSkinDir(name) + QStringLiteral("Skin.png")));
}

}  // namespace quarv
