#pragma once

// The GUI's own small XML tree: elements with attributes, a tolerant parser
// over UTF-8 and a writer of the indented UTF-8 files the GUI stores
// (declaration line, four spaces per level, CR LF after every line).
// No namespaces, no DTD; element and attribute names match without regard
// to case. Names and values are held in their escaped UTF-8 form so that the
// writer copies them verbatim.
//
// What the writer puts out reads back equal: a name that the writer could
// not put into a tag so that the reader takes it back as the same name (an
// empty one, one that starts or ends with a blank or control byte, an
// element name with a space or ">" or that starts with "!", "/" or "?" or
// ends with "/", an attribute name with "=" or ">") is refused when it is
// set or read, and elements nest at most kMaxXmlDepth levels deep, when read
// and when built. Both raise EXmlException with a message of their own.
//
// Not thread-safe: one document belongs to one thread at a time.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "quarv/QuarvErrors.h"

class QIODevice;

namespace quarv {

// Deeper than any document the GUI writes; the same limit as ClientCommon's
// parser. The root is level 1.
inline constexpr int kMaxXmlDepth = 256;

// Structural faults of the parser and of the escaped text, names that
// cannot be written, and nesting beyond kMaxXmlDepth.
class EXmlException : public EQuarvError {
 public:
  EXmlException();
  explicit EXmlException(const QString& message);
};

// The UTF-8 text with TAB, LF, CR, both quotes, ampersand, less-than and
// greater-than replaced by their references.
QByteArray XmlEncodeText(const QString& text);
// The inverse; also reads decimal and hexadecimal character numbers and the
// five entity names in any case. An "&" without ";" raises EXmlException; a
// reference that cannot be read stays in the text as it stands (logged once).
QString XmlDecodeText(const QByteArray& text);

class TXmlKey {
 public:
  virtual ~TXmlKey() = default;

  bool IsCData() const { return m_isCData; }
  void SetIsCData(bool value) { m_isCData = value; }
  // The stored (escaped) forms. SetRawName and SetName raise EXmlException
  // for a name that cannot be written (see the top of this file).
  const QByteArray& RawName() const { return m_name; }
  void SetRawName(const QByteArray& name);
  const QByteArray& RawValue() const { return m_value; }
  void SetRawValue(const QByteArray& value) { m_value = value; }

  QString GetName() const;
  void SetName(const QString& name);
  QString GetValue() const;
  void SetValue(const QString& value);
  void SetIntValue(int64_t value);
  // General format, up to 15 significant digits, always with "." (files
  // travel between clients with different regional settings).
  void SetFloatValue(double value);
  // The stored text as a decimal 64-bit integer; 0 when it does not parse.
  int64_t GetInt64Value() const;

 protected:
  // Whether the writer can put the stored name so that it reads back equal.
  virtual bool IsWritableName(const QByteArray& name) const = 0;

 private:
  bool m_isCData = false;
  QByteArray m_name;
  QByteArray m_value;
};

class TXmlAttribute : public TXmlKey {
 protected:
  bool IsWritableName(const QByteArray& name) const override;
};

// An owning list of keys in document order; several may bear the same name
// and lookups find the first.
template <class T>
class TXmlKeyList {
 public:
  int Count() const { return static_cast<int>(m_items.size()); }
  T* GetItem(int index) const { return m_items.at(static_cast<size_t>(index)).get(); }
  int IndexOf(const QString& name) const {
    const QByteArray encoded = XmlEncodeText(name);
    for (size_t i = 0; i < m_items.size(); ++i) {
      if (m_items[i]->RawName().compare(encoded, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    }
    return -1;
  }
  T* FindByName(const QString& name) const {
    const int i = IndexOf(name);
    return i < 0 ? nullptr : GetItem(i);
  }
  T* Append(std::unique_ptr<T> item) {
    m_items.push_back(std::move(item));
    return m_items.back().get();
  }
  void Clear() { m_items.clear(); }
  auto begin() const { return m_items.begin(); }
  auto end() const { return m_items.end(); }

 private:
  std::vector<std::unique_ptr<T>> m_items;
};

class TXmlNode;
using TXmlAttributeList = TXmlKeyList<TXmlAttribute>;
using TXmlNodeList = TXmlKeyList<TXmlNode>;

// One element; its Value is the element's text.
class TXmlNode : public TXmlKey {
 public:
  explicit TXmlNode(TXmlNode* parent = nullptr) : m_parent(parent) {}

  TXmlNode* Parent() const { return m_parent; }
  // 1 for an element without a parent.
  int Depth() const;
  const TXmlAttributeList& Attributes() const { return m_attributes; }
  TXmlAttributeList& Attributes() { return m_attributes; }
  const TXmlNodeList& Nodes() const { return m_nodes; }
  TXmlNodeList& Nodes() { return m_nodes; }

  // Always appends a new child element; raises EXmlException when this
  // element is kMaxXmlDepth levels deep.
  TXmlNode* AddChild(const QString& name);
  TXmlNode* FindChild(const QString& name) const { return m_nodes.FindByName(name); }
  TXmlNode* GetOrAddChild(const QString& name);
  TXmlAttribute* FindAttribute(const QString& name) const { return m_attributes.FindByName(name); }
  // The attribute, appended with an empty value when missing.
  TXmlAttribute* GetOrAddAttribute(const QString& name);
  bool HasAttribute(const QString& name) const { return FindAttribute(name) != nullptr; }

 protected:
  bool IsWritableName(const QByteArray& name) const override;

 private:
  TXmlNode* m_parent;
  TXmlAttributeList m_attributes;
  TXmlNodeList m_nodes;
};

class TXmlDocument {
 public:
  // A document whose root is an element without a name.
  TXmlDocument();
  // CreateNamed: the root element named.
  explicit TXmlDocument(const QString& rootName);

  // Null after parsing a text that holds no element.
  TXmlNode* Root() const { return m_root.get(); }
  bool Formatted() const { return m_formatted; }
  void SetFormatted(bool value) { m_formatted = value; }
  bool WriteHeader() const { return m_writeHeader; }
  void SetWriteHeader(bool value) { m_writeHeader = value; }

  // Parses UTF-8 bytes in place. Raises EXmlException on a structural fault,
  // a name that cannot be written or nesting deeper than kMaxXmlDepth; the
  // document then keeps what was built up to that point.
  void LoadFromBuffer(const char* data, qsizetype length);
  void LoadFromUtf8(const QByteArray& utf8) { LoadFromBuffer(utf8.constData(), utf8.size()); }
  void LoadFromText(const QString& text) { LoadFromUtf8(text.toUtf8()); }
  // A borrowed-memory stream at 0 is parsed in place; otherwise the rest of
  // the stream from its position.
  void LoadFromStream(QIODevice& stream);
  // Raises EFOpenError when the file cannot be opened.
  void LoadFromFile(const QString& fileName);

  // Raises EXmlException for an element without a name (a new document's
  // root until it is named) and for a tree deeper than kMaxXmlDepth (built
  // through Nodes().Append). Values that cannot stand as they are in the
  // file (a CDATA text holding "]]>", a CDATA attribute) are written escaped,
  // so they read back equal as plain text.
  QByteArray SaveToUtf8() const;
  QString SaveToText() const { return QString::fromUtf8(SaveToUtf8()); }
  // Writes the UTF-8 text at the stream's position, without a byte-order mark.
  void SaveToStream(QIODevice& stream) const;
  // Writes the file atomically (a temporary file renamed over the old one);
  // raises EFCreateError (or, before anything is written, EXmlException) and
  // leaves the old file when it cannot.
  void SaveToFile(const QString& fileName) const;

 private:
  std::unique_ptr<TXmlNode> m_root;
  bool m_formatted = true;
  bool m_writeHeader = true;
};

}  // namespace quarv
