#pragma once

// The parsed form of a typed parameter list, as bus handlers receive it.
//
// A message on the bus carries its arguments as a typed XML parameter list
// (written by ParamXml). The core parses that text once into an ArgList and
// calls each handler through a typed adapter (hubrix::MakeHandler) that checks
// the list against the handler's own parameter types before the call: a
// handler is never called with a list that does not match what it was
// registered for. A "bytes" item reaches a handler as one hubrix::Bytes
// argument (it counts as two of the 20 cells, address and length).

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace hubrix {

// Most cells a list may carry; a "bytes" item counts as two.
inline constexpr int kMaxCells = 20;

enum class ItemKind : std::uint8_t {
  Int,           // "int": 32-bit signed
  LongLong,      // "longlong": 64-bit signed
  Bool,          // "bool": 32-bit 0 or 1
  String,        // "string": NUL-terminated UTF-8
  Pointer,       // "pointer": an in-process address
  Bytes,         // "bytes": address and length
  QuarvMessage,  // "quarvmessage": one serialized envelope, parsed by the core
};

// The element name of each kind in the text form.
constexpr std::string_view ItemKeyword(ItemKind kind) {
  switch (kind) {
    case ItemKind::Int:
      return "int";
    case ItemKind::LongLong:
      return "longlong";
    case ItemKind::Bool:
      return "bool";
    case ItemKind::String:
      return "string";
    case ItemKind::Pointer:
      return "pointer";
    case ItemKind::Bytes:
      return "bytes";
    case ItemKind::QuarvMessage:
      return "quarvmessage";
  }
  return {};
}

constexpr int CellCount(ItemKind kind) { return kind == ItemKind::Bytes ? 2 : 1; }

// A "bytes" item as a handler receives it.
struct Bytes {
  const std::uint8_t* data = nullptr;
  std::int32_t size = 0;
};

struct Arg {
  ItemKind kind = ItemKind::Int;
  std::int64_t number = 0;     // int, bool, longlong; the length of bytes and quarvmessage
  const char* text = nullptr;  // string
  void* address = nullptr;     // pointer, bytes; for quarvmessage the buffer until the core
                               // replaces it with the parsed envelope
};

// One parsed list with whatever it owns (string and buffer copies, parsed
// envelopes). Freed after the last handler of a post, or at the end of a send.
// The items of a list the bus can deliver (at most kMaxCells) are held in
// the list itself: reading one allocates nothing for them.
class ArgList {
 public:
  ArgList() = default;
  ArgList(const ArgList&) = delete;
  ArgList& operator=(const ArgList&) = delete;
  ArgList(ArgList&& other) noexcept { Take(other); }
  ArgList& operator=(ArgList&& other) noexcept {
    if (this != &other) {
      m_spilled.clear();
      m_owned.clear();
      Take(other);
    }
    return *this;
  }
  ~ArgList() = default;

  std::span<const Arg> items() const { return {data(), m_size}; }
  std::span<Arg> items() { return {data(), m_size}; }
  std::size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  const Arg& operator[](std::size_t i) const { return data()[i]; }

  int cells() const {
    int n = 0;
    for (const Arg& a : items()) n += CellCount(a.kind);
    return n;
  }

  // Beyond kMaxCells items (a list no handler accepts) they move to the heap.
  void push(const Arg& arg) {
    if (m_size < kMaxCells && m_spilled.empty()) {
      m_inline.items[m_size++] = arg;
      return;
    }
    if (m_spilled.empty()) m_spilled.assign(m_inline.items, m_inline.items + m_size);
    m_spilled.push_back(arg);
    ++m_size;
  }

  // Keeps an owned object (a copy, a parsed envelope) alive as long as the list.
  void keep(std::shared_ptr<void> owned) { m_owned.push_back(std::move(owned)); }

 private:
  const Arg* data() const { return m_spilled.empty() ? m_inline.items : m_spilled.data(); }
  Arg* data() { return m_spilled.empty() ? m_inline.items : m_spilled.data(); }
  void Take(ArgList& other) {
    m_size = other.m_size;
    if (other.m_spilled.empty())
      std::copy(other.m_inline.items, other.m_inline.items + m_size, m_inline.items);
    m_spilled = std::move(other.m_spilled);
    m_owned = std::move(other.m_owned);
    other.m_spilled.clear();
    other.m_size = 0;
  }

  std::size_t m_size = 0;
  // Written as items are pushed, never before: a list is made several times
  // on the way from a post to its handlers, nearly always with few items.
  union Inline {
    Inline() {}
    Arg items[kMaxCells];
  } m_inline;
  std::vector<Arg> m_spilled;
  std::vector<std::shared_ptr<void>> m_owned;
};

}  // namespace hubrix
