#pragma once

// The judo XML document model: a small tree of elements and text nodes that
// is written back as one compact line of XML. Strings are byte strings; the
// model passes bytes at or above 0x80 through untouched.
//
// A tree belongs to one thread at a time; distinct trees are independent.
// Deleting a root deletes everything below it.

#include <cstddef>
#include <string>
#include <string_view>

namespace judo {

class Node {
 public:
  // Code that walks children tells the two node types apart by this value.
  enum Kind : int { KindElement = 0, KindCDATA = 1 };

  virtual ~Node() = default;

  // The node's XML text.
  virtual std::string ToString() const = 0;
  // Appends the node's XML text to out; a whole tree is written into one string.
  virtual void AppendTo(std::string& out) const = 0;

  const std::string& GetName() const { return m_name; }
  Kind GetKind() const { return m_kind; }

 protected:
  Node(std::string_view name, Kind kind) : m_name(name), m_kind(kind) {}
  Node(const Node&) = default;
  Node& operator=(const Node&) = delete;

 private:
  std::string m_name;
  Kind m_kind;
};

// A text node, named "#CDATA". Holds its text decoded; writes it escaped,
// never as a CDATA section.
class CDATA : public Node {
 public:
  // With escaped true the bytes are first decoded by XmlUnescape.
  CDATA(const char* text, std::size_t length, bool escaped);
  CDATA(const CDATA&) = default;

  std::string ToString() const override;
  void AppendTo(std::string& out) const override;

  const std::string& GetText() const { return m_text; }
  std::string& GetText() { return m_text; }

 private:
  std::string m_text;
};

}  // namespace judo
