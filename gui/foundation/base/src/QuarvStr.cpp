/*
 * Provides string and key-value items, the lists that hold them, and a map kept on top of such a
 * list. Each class description is a function-local static, built on first use, and asking for the
 * parent's description there makes sure the parent is built before the child. The map has no
 * storage of its own: reads and writes both go through its Find, which yields an index into the
 * list.
 */
#include "quarv/QuarvStr.h"

namespace quarv {

const TClassInfo& TQuarvStr::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TQuarvStr>(QStringLiteral("TQuarvStr"), &TQuarvPersistent::StaticClassInfo())
          .Prop(QStringLiteral("Str"), &TQuarvStr::Str, &TQuarvStr::SetStr)
          .Build();
  return info;
}

const TClassInfo& TQuarvStrList::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TQuarvStrList>(QStringLiteral("TQuarvStrList"), &TQuarvObjectList::StaticClassInfo())
          .Build();
  return info;
}

// Ignores the class name and makes the same item type each time, which is what lets AddStr cast
// the result without a check.
std::unique_ptr<TQuarvBase> TQuarvStrList::CreateItem(const QString&) const { return New<TQuarvStr>(); }

int TQuarvStrList::AddStr(const QString& text) {
  std::unique_ptr<TQuarvBase> item = CreateItem(TQuarvStr::StaticClassInfo().ClassName());
  static_cast<TQuarvStr*>(item.get())->SetStr(text);
  // The item stays in the unique_ptr until its text is set, so an exception before this point
  // frees it; release() then hands it to the list.
  return Add(item.release());
}

// Linear search with an exact, case-sensitive comparison; returns the first match or -1.
int TQuarvStrList::IndexOf(const QString& text) const {
  for (int i = 0; i < GetCount(); ++i) {
    if (GetItem(i)->Str() == text) return i;
  }
  return -1;
}

const TClassInfo& TQuarvStrKV::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TQuarvStrKV>(QStringLiteral("TQuarvStrKV"), &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("Key"), &TQuarvStrKV::m_key)
          .Field(QStringLiteral("Value"), &TQuarvStrKV::m_value)
          .Build();
  return info;
}

const TClassInfo& TQuarvStrKVList::StaticClassInfo() {
  static const TClassInfo info = TClassInfoBuilder<TQuarvStrKVList>(QStringLiteral("TQuarvStrKVList"),
                                                                    &TQuarvObjectList::StaticClassInfo())
                                     .Build();
  return info;
}

std::unique_ptr<TQuarvBase> TQuarvStrKVList::CreateItem(const QString&) const { return New<TQuarvStrKV>(); }

// Keys are compared case-sensitively, by character code and not by locale. On a miss, SetValue
// uses index as the insertion place.
bool TQuarvStrKVMap::Find(const QString& key, int& index) const {
  const std::function<int(const TQuarvBase*, const QString&)> byKey = [](const TQuarvBase* item,
                                                                         const QString& k) {
    return static_cast<const TQuarvStrKV*>(item)->m_key.compare(k, Qt::CaseSensitive);
  };
  return m_list.Find(key, byKey, index);
}

// A missing key gives an empty string, just like a key stored with an empty value; use Find to
// tell them apart.
QString TQuarvStrKVMap::GetValue(const QString& key) const {
  int index = 0;
  return Find(key, index) ? m_list.GetItem(index)->m_value : QString();
}

void TQuarvStrKVMap::SetValue(const QString& key, const QString& value) {
  int index = 0;
  if (Find(key, index)) {
    m_list.GetItem(index)->m_value = value;
    return;
  }
  auto pair = New<TQuarvStrKV>();
  pair->m_key = key;
  pair->m_value = value;
  // Inserting at the index from the failed Find keeps the list in key order, which later searches
  // depend on.
  m_list.Insert(index, pair.release());
}

}  // namespace quarv
