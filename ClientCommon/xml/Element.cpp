/*
 * Implements a tree node that owns its children, with construction, editing, lookup and writing as
 * XML. Attribute reads and writes go through LowerBound, whose binary search relies on every
 * insertion keeping the vector sorted. Writing is recursive: AppendTo emits the compact form and
 * AppendIndented the laid-out one, both through AppendStartTag. IndentsChildren decides which
 * elements may be laid out, and DropIndentation applies the same test to undo it.
 */
#include "xml/Element.h"

#include <algorithm>

#include "xml/XmlEscape.h"

namespace judo {

Element::Element(std::string_view name, const char* const* attributes) : Node(name, KindElement) {
  if (attributes == nullptr) return;
  // a[0] is tested first, so nothing is read beyond the terminating null.
  for (const char* const* a = attributes; a[0] != nullptr && a[1] != nullptr; a += 2) {
    std::string_view key = a[0];
    auto it = LowerBound(key);
    if (it != m_attributes.end() && it->first == key) continue;  // first value wins
    m_attributes.emplace(it, std::string(key), std::string(a[1]));
  }
}

Element::Element(const Element& other) : Node(other), m_attributes(other.m_attributes) {
  m_children.reserve(other.m_children.size());
  for (const auto& child : other.m_children) {
    // The kind picks the concrete type to copy, recursing for elements. Whatever is not an element
    // is cast to CDATA, so a further node kind would need its own branch.
    if (child->GetKind() == KindElement) {
      m_children.push_back(std::make_unique<Element>(static_cast<const Element&>(*child)));
    } else {
      m_children.push_back(std::make_unique<CDATA>(static_cast<const CDATA&>(*child)));
    }
  }
}

Element::~Element() = default;

std::string Element::ToString() const {
  std::string out;
  AppendTo(out);
  return out;
}

// Leaves the tag open, so that the caller ends it with a slash for an empty element or goes on to
// children. Only values are escaped; names are written as they stand.
void Element::AppendStartTag(std::string& out) const {
  out += '<';
  out += GetName();
  for (const Attribute& attribute : m_attributes) {
    out += ' ';
    out += attribute.first;
    out += "='";
    XmlEscapeAppend(out, attribute.second);
    out += '\'';
  }
}

std::string Element::ToIndentedString() const {
  std::string out;
  AppendIndented(out, 0);
  return out;
}

namespace {

bool IsBlankText(const Node& node) {
  if (node.GetKind() != Node::KindCDATA) return false;
  const std::string& text = static_cast<const CDATA&>(node).GetText();
  // An empty text counts as blank too.
  return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

}  // namespace

// False without any element child, so an element holding nothing but blanks keeps them as its
// content.
bool Element::IndentsChildren() const {
  bool elements = false;
  for (const auto& child : m_children) {
    if (child->GetKind() == KindElement)
      elements = true;
    else if (!IsBlankText(*child))
      return false;
  }
  return elements;
}

void Element::AppendIndented(std::string& out, int depth) const {
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
  // AppendTo writes the whole subtree, so nothing below an element with mixed content is indented
  // either.
  if (!IndentsChildren()) {
    AppendTo(out);
    return;
  }
  AppendStartTag(out);
  out += ">\n";
  for (const auto& child : m_children) {
    // Only blank text can be skipped here, because IndentsChildren has ruled out any other.
    if (child->GetKind() != KindElement) continue;
    static_cast<const Element&>(*child).AppendIndented(out, depth + 1);
    out += '\n';
  }
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
  out += "</";
  out += GetName();
  out += '>';
}

// Each element is judged by its own children: with blank, b, blank inside a, only b remains, while
// a single blank inside b stays.
void Element::DropIndentation() {
  if (IndentsChildren())
    std::erase_if(m_children, [](const std::unique_ptr<Node>& child) { return IsBlankText(*child); });
  for (const auto& child : m_children)
    if (child->GetKind() == KindElement) static_cast<Element&>(*child).DropIndentation();
}

void Element::AppendTo(std::string& out) const {
  AppendStartTag(out);
  if (m_children.empty()) {
    out += "/>";
    return;
  }
  out += '>';
  for (const auto& child : m_children) child->AppendTo(out);
  out += "</";
  out += GetName();
  out += '>';
}

// The returned pointer survives later additions: a growing vector moves the owning pointers, not
// the nodes.
Element* Element::AddElement(std::string_view name, const char* const* attributes) {
  auto child = std::make_unique<Element>(name, attributes);
  Element* raw = child.get();
  m_children.push_back(std::move(child));
  return raw;
}

Element* Element::AddElement(std::string_view name, std::string_view text, bool escaped) {
  Element* child = AddElement(name);
  child->AddCDATA(text.data(), text.size(), escaped);
  return child;
}

// Text followed by an element does not count, so merging never moves text across an element.
CDATA* Element::TrailingText() const {
  if (m_children.empty() || m_children.back()->GetKind() != KindCDATA) return nullptr;
  return static_cast<CDATA*>(m_children.back().get());
}

CDATA* Element::AddCDATA(const char* text, std::size_t length, bool escaped) {
  if (CDATA* last = TrailingText()) {
    if (escaped) {
      XmlUnescape(last->GetText(), text, length, true);
    } else if (length > 0) {
      last->GetText().append(text, length);
    }
    return last;
  }
  auto node = std::make_unique<CDATA>(text, length, escaped);
  CDATA* raw = node.get();
  m_children.push_back(std::move(node));
  return raw;
}

// Earlier text nodes stay: setting "d" on the children "x", b, "c" gives "x", b, "d", and GetCDATA
// still returns "x".
CDATA* Element::SetCDATA(const char* text, std::size_t length) {
  if (CDATA* last = TrailingText()) {
    if (length > 0) {
      last->GetText().assign(text, length);
    } else {
      last->GetText().clear();
    }
    return last;
  }
  return AddCDATA(text, length, false);
}

// The child must not be null, since every walk dereferences it. Text is not merged here, so
// neighbouring text nodes can arise.
Node* Element::AppendChild(std::unique_ptr<Node> child) {
  Node* raw = child.get();
  m_children.push_back(std::move(child));
  return raw;
}

std::string Element::GetCDATA() const {
  for (const auto& child : m_children) {
    if (child->GetKind() == KindCDATA) return static_cast<const CDATA&>(*child).GetText();
  }
  return {};
}

// Looks at direct children only, in document order.
Element* Element::FindElement(std::string_view name) const {
  for (const auto& child : m_children) {
    if (child->GetKind() == KindElement && child->GetName() == name) {
      return static_cast<Element*>(child.get());
    }
  }
  return nullptr;
}

// Gives the first attribute not below name, which may be the end or another name, so callers
// compare. With "a" and "c" stored, "b" yields the place of "c", and inserting there keeps the
// order.
std::vector<Element::Attribute>::const_iterator Element::LowerBound(std::string_view name) const {
  return std::lower_bound(
      m_attributes.begin(), m_attributes.end(), name,
      [](const Attribute& a, std::string_view n) { return std::string_view(a.first) < n; });
}

const std::string* Element::FindAttrib(std::string_view name) const {
  auto it = LowerBound(name);
  if (it == m_attributes.end() || it->first != name) return nullptr;
  return &it->second;
}

std::string Element::GetAttrib(std::string_view name) const {
  const std::string* value = FindAttrib(name);
  return value ? *value : std::string();
}

bool Element::HasAttrib(std::string_view name) const { return FindAttrib(name) != nullptr; }

void Element::PutAttrib(std::string_view name, std::string_view value) {
  auto it = LowerBound(name);
  if (it != m_attributes.end() && it->first == name) {
    // LowerBound returns a const iterator, so the pair is reached again by index to be written.
    m_attributes[static_cast<std::size_t>(it - m_attributes.begin())].second.assign(value);
    return;
  }
  // Inserting may move other pairs, so a pointer from FindAttrib must not be kept across it,
  // whatever its name.
  m_attributes.emplace(it, std::string(name), std::string(value));
}

}  // namespace judo
