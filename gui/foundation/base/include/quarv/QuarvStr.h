#pragma once

// Small persistable value classes: a string, a key-value pair, their lists,
// and a map kept sorted by key. Plain values owned by one thread at a time.

#include "quarv/QuarvPersistent.h"

namespace quarv {

class TQuarvStr : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  QString Str() const { return m_str; }
  virtual void SetStr(const QString& value) { m_str = value; }

 private:
  QString m_str;
};

class TQuarvStrList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  // An empty TQuarvStr for any element name.
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  virtual int AddStr(const QString& text);
  TQuarvStr* GetItem(int index) const { return static_cast<TQuarvStr*>(TQuarvObjectList::GetItem(index)); }
  // The first item whose Str equals the text exactly; -1 when none.
  int IndexOf(const QString& text) const;
  using TQuarvObjectList::IndexOf;
};

class TQuarvStrKV : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  QString m_key;
  QString m_value;
};

class TQuarvStrKVList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  TQuarvStrKV* GetItem(int index) const {
    return static_cast<TQuarvStrKV*>(TQuarvObjectList::GetItem(index));
  }
};

// Pairs kept sorted by key (case-sensitive, by code unit) for binary search.
class TQuarvStrKVMap {
 public:
  TQuarvStrKVMap() = default;
  bool Find(const QString& key, int& index) const;
  // Empty when absent.
  QString GetValue(const QString& key) const;
  // Replaces the value or inserts the pair at its sorted place.
  void SetValue(const QString& key, const QString& value);
  const TQuarvStrKVList& List() const { return m_list; }

 private:
  TQuarvStrKVList m_list;
};

}  // namespace quarv
