#pragma once

// Objects that save themselves to XML (and JSON) by their published
// properties and load themselves back the same way: settings files, saved
// accounts, event payloads, domain classes. No class writes its own field
// list; it publishes properties (QuarvRtti.h) and inherits load, save, copy,
// compare and "save only what differs".
//
// The XML form of one object is one element: scalar properties are
// attributes in property order (integers and 64-bit integers in decimal,
// enumerations by name, floats with "." and up to 15 digits, sets as
// comma-separated names), class-typed properties are child elements named
// after the property, list items are child elements named by the item's
// GetXmlNodeName. Files are UTF-8 with the declaration line, four spaces of
// indentation and CR LF.
//
// Outside input never raises an assertion: unknown enumeration and set names
// are skipped with a warning and the rest loads. Programming faults (an
// unimplemented operation, an unknown property kind) raise EAssertionFailed.
//
// Objects are plain values owned by one thread at a time.

#include <QJsonArray>
#include <QJsonObject>
#include <functional>
#include <memory>
#include <vector>

#include "quarv/QuarvRtti.h"
#include "quarv/XmlDocument.h"

class QIODevice;

namespace quarv {

class TQuarvBase : public TRttiObject {
  QUARV_RTTI_CLASS()

 public:
  // Unimplemented here: each raises "<class> 没有实现 <operation> 方法".
  virtual std::unique_ptr<TQuarvBase> Clone() const;
  virtual bool Equal(const TQuarvBase* other) const;
  virtual void LoadFromJsonObject(const QJsonObject& json);
  virtual void LoadFromXmlNode(const TXmlNode* node);
  virtual void SaveDiffToJsonObject(const TQuarvBase* base, QJsonObject& json) const;
  virtual void SaveDiffToXmlNode(const TQuarvBase* base, TXmlNode* node) const;
  // A document whose root is named by GetXmlNodeName, filled by SaveDiffToXmlNode.
  virtual QString SaveDiffToXmlText(const TQuarvBase* base, bool writeDeclaration) const;
  virtual void SaveToJsonObject(QJsonObject& json) const;
  virtual void SaveToXmlNode(TXmlNode* node) const;
  // The element name of this class; the class name unless overridden.
  virtual QString GetXmlNodeName() const;

  // Raises EFOpenError when the file cannot be opened and EXmlException on
  // structural faults; properties read before a fault keep their new values.
  void LoadFromXmlFile(const QString& fileName);
  // Parses the caller's memory in place (the payloads of API events).
  void LoadFromXmlBuffer(const void* data, qsizetype length);
  void LoadFromXmlStream(QIODevice& stream);
  void LoadFromXmlText(const QString& text);
  void LoadFromXmlUtf8(const QByteArray& utf8);
  // Creates the folder; writes atomically, so a failed save leaves the old file.
  void SaveToXmlFile(const QString& fileName) const;
  void SaveToXmlStream(QIODevice& stream) const;
  QString SaveToXmlText(bool writeDeclaration) const;
  QByteArray SaveToXmlUtf8(bool writeDeclaration) const;

  template <class T>
  std::unique_ptr<T> CloneAs() const {
    std::unique_ptr<TQuarvBase> copy = Clone();
    T* typed = dynamic_cast<T*>(copy.get());
    QuarvAssert(typed != nullptr, ClassName() + QStringLiteral(" 没有实现 Clone 方法"));
    copy.release();
    return std::unique_ptr<T>(typed);
  }

 protected:
  [[noreturn]] void NotImplemented(const char* operation) const;
};

class TQuarvPersistent : public TQuarvBase {
  QUARV_RTTI_CLASS()

 public:
  // From another persistable object of any class: copies the properties of
  // the same names. Anything else goes to the standard assignment.
  void Assign(const TRttiObject* source) override;
  // Create-and-assign through the class's factory.
  std::unique_ptr<TQuarvBase> Clone() const override;
  // False unless the other object is of exactly the same class and every
  // property that takes part is equal.
  bool Equal(const TQuarvBase* other) const override;
  void LoadFromJsonObject(const QJsonObject& json) override;
  void LoadFromXmlNode(const TXmlNode* node) override;
  void SaveDiffToJsonObject(const TQuarvBase* base, QJsonObject& json) const override;
  void SaveDiffToXmlNode(const TQuarvBase* base, TXmlNode* node) const override;
  void SaveToJsonObject(QJsonObject& json) const override;
  void SaveToXmlNode(TXmlNode* node) const override;
};

// An ordered list of persistable items; owns them unless told otherwise.
class TQuarvObjectList : public TQuarvBase {
  QUARV_RTTI_CLASS()

 public:
  using CompareItems = std::function<int(const TQuarvBase*, const TQuarvBase*)>;

  TQuarvObjectList() = default;
  TQuarvObjectList(const TQuarvObjectList&) = delete;
  TQuarvObjectList& operator=(const TQuarvObjectList&) = delete;
  ~TQuarvObjectList() override;

  // A new item for an element name, or null to skip the element.
  virtual std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const = 0;

  void Assign(const TRttiObject* source) override;
  std::unique_ptr<TQuarvBase> Clone() const override;
  // Same count and each item Equal to the item at the same index.
  bool Equal(const TQuarvBase* other) const override;
  void LoadFromJsonObject(const QJsonObject& json) override;
  void LoadFromXmlNode(const TXmlNode* node) override;
  void SaveDiffToJsonObject(const TQuarvBase* base, QJsonObject& json) const override;
  void SaveDiffToXmlNode(const TQuarvBase* base, TXmlNode* node) const override;
  void SaveToJsonObject(QJsonObject& json) const override;
  void SaveToXmlNode(TXmlNode* node) const override;
  // The JSON list form: one object per item with "XJNodeName".
  void LoadFromJsonArray(const QJsonArray& array);
  QJsonArray SaveToJsonArray() const;

  // Takes ownership when the list owns its items.
  int Add(TQuarvBase* item);
  template <class T>
  T* Add(std::unique_ptr<T> item) {
    T* raw = item.release();
    Add(raw);
    return raw;
  }
  void Insert(int index, TQuarvBase* item);
  void Delete(int index);
  int Remove(TQuarvBase* item);
  int IndexOf(const TQuarvBase* item) const;
  void Clear();
  int GetCount() const { return static_cast<int>(m_items.size()); }
  // A negative index counts from the end: -1 is the last item.
  TQuarvBase* GetItem(int index) const;
  // A stable sort by the compare function.
  void Sort(const CompareItems& compare);
  // Binary search of a list the caller keeps sorted. When not found, index is
  // the place where the key would be inserted.
  template <class Key>
  bool Find(const Key& key, const std::function<int(const TQuarvBase*, const Key&)>& compare,
            int& index) const {
    int low = 0;
    int high = GetCount() - 1;
    while (low <= high) {
      const int middle = (low + high) / 2;
      const int c = compare(m_items[static_cast<size_t>(middle)], key);
      if (c < 0) {
        low = middle + 1;
      } else if (c > 0) {
        high = middle - 1;
      } else {
        index = middle;
        return true;
      }
    }
    index = low;
    return false;
  }
  std::vector<TQuarvBase*>& SetOwnsObjects(bool owns);
  bool OwnsObjects() const { return m_ownsObjects; }

 private:
  std::vector<TQuarvBase*> m_items;
  bool m_ownsObjects = true;
};

// Classes kept sorted by name (compared without regard to case), for lists
// whose items are of several classes: an element name gives its class back.
class TSortedClassList {
 public:
  // The index of the class; an existing class of the same name is kept.
  int Add(const TClassInfo& info);
  // The first position whose name is not smaller than the name.
  bool Find(const QString& name, int& index) const;
  const TClassInfo* FindClass(const QString& name) const;
  int IndexOf(const TClassInfo& info) const;
  int IndexOfName(const QString& name) const;
  int Count() const { return static_cast<int>(m_items.size()); }
  // A negative index counts from the end.
  const TClassInfo* GetItem(int index) const;

 private:
  std::vector<const TClassInfo*> m_items;
};

// The property walks, for any object with published properties.
void ObjectToXmlNode(const TRttiObject& object, TXmlNode* node);
void XmlNodeToObject(TRttiObject& object, const TXmlNode* node);
// A formatted document whose root element is the object's class name.
QString ObjectToXmlText(const TRttiObject& object, bool writeDeclaration);

}  // namespace quarv
