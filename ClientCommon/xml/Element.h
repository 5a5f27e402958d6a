#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xml/Node.h"

namespace judo {

// An element: a name, attributes kept sorted by name (byte order), and an
// ordered list of children (elements and text nodes mixed), all owned.
// The add operations return the new node; it stays owned by this element.
class Element : public Node {
  using Children = std::vector<std::unique_ptr<Node>>;

 public:
  // Walks the children in order, each as a Node pointer.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Node*;
    using difference_type = std::ptrdiff_t;
    using pointer = Node* const*;
    using reference = Node*;

    const_iterator() = default;
    Node* operator*() const { return m_it->get(); }
    const_iterator& operator++() {
      ++m_it;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator old = *this;
      ++m_it;
      return old;
    }
    bool operator==(const const_iterator&) const = default;

   private:
    friend class Element;
    explicit const_iterator(Children::const_iterator it) : m_it(it) {}
    Children::const_iterator m_it;
  };

  // attributes: null, or name, value, name, value, ..., null (the parser's
  // form). When a name occurs twice the first value wins.
  explicit Element(std::string_view name, const char* const* attributes = nullptr);
  // Deep copy: attributes and every child.
  Element(const Element& other);
  Element& operator=(const Element&) = delete;
  ~Element() override;

  std::string ToString() const override;
  void AppendTo(std::string& out) const override;
  // The same document for people to read and edit: one element a line,
  // indented by two blanks a level, without the blank text between
  // elements. An element holding text (and no element) stays on its line
  // with its text; one that mixes text and elements is written as ToString
  // writes it, so no text changes. No line break after the last line.
  std::string ToIndentedString() const;
  // Undoes that layout after a read: in this element and below, an element
  // whose children are elements and blank text only loses the blank text,
  // so an indented file reads as the same document as a compact one.
  void DropIndentation();

  // Appends a child element built as by the constructor.
  Element* AddElement(std::string_view name, const char* const* attributes = nullptr);
  // Appends a child element without attributes holding one text node, which
  // is created even for an empty text (the child is then written as a start
  // and an end tag).
  Element* AddElement(std::string_view name, std::string_view text, bool escaped);
  // Adds text at the end: merged into a trailing text node, else a new one.
  CDATA* AddCDATA(const char* text, std::size_t length, bool escaped);
  // Makes the element end with this text: replaces the text of a trailing
  // text node, else appends a new one. Never decodes.
  CDATA* SetCDATA(const char* text, std::size_t length);
  // Takes a node built elsewhere as the last child.
  Node* AppendChild(std::unique_ptr<Node> child);

  // The text of the first text child, or "" without one. Split text is not joined.
  std::string GetCDATA() const;
  // The first child element of that name (text nodes never match), or null.
  Element* FindElement(std::string_view name) const;

  // The value, or "" when missing.
  std::string GetAttrib(std::string_view name) const;
  // The value, or null when missing; valid until the attribute changes.
  const std::string* FindAttrib(std::string_view name) const;
  bool HasAttrib(std::string_view name) const;
  // Inserts, or replaces an existing value.
  void PutAttrib(std::string_view name, std::string_view value);

  const_iterator begin() const { return const_iterator(m_children.begin()); }
  const_iterator end() const { return const_iterator(m_children.end()); }
  std::size_t ChildCount() const { return m_children.size(); }

 private:
  using Attribute = std::pair<std::string, std::string>;

  void AppendIndented(std::string& out, int depth) const;
  // Whether its children would be laid out one element a line.
  bool IndentsChildren() const;
  void AppendStartTag(std::string& out) const;

  // Where name is or would be inserted.
  std::vector<Attribute>::const_iterator LowerBound(std::string_view name) const;
  CDATA* TrailingText() const;

  std::vector<Attribute> m_attributes;  // sorted by name; usually one or two
  Children m_children;
};

}  // namespace judo
