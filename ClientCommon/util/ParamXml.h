#pragma once

// The typed XML parameter list: the argument text of every bus message.
//
// Root element "xml", one child per argument in call order, named by type,
// each with attribute value (and length for the two buffer types):
//   <xml><int value='5'></int><bytes length='12' value='00007F3A1C0012A8'></bytes></xml>
//   int       decimal 32-bit            longlong  decimal 64-bit
//   bool      "0" or "1"                string    the text, escaped
//   pointer   address                   bytes     address + length (two cells)
//   quarvmessage  address + length of one serialized envelope (one cell)
// Addresses are 16 upper-case hex digits, no prefix; a null one is all zeros.
// At most hubrix::kMaxCells cells per list; the reader refuses more.
//
// The text never leaves the process: buffer and pointer items carry
// in-process addresses, which the reader trusts. A buffer must stay valid
// until the Invoke or Post that carries the text has returned.
//
// A list is built and written by one thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "hubrix/BusArgs.h"

class ParamXml {
 public:
  ParamXml() = default;
  ParamXml(const ParamXml&) = delete;
  ParamXml& operator=(const ParamXml&) = delete;
  ~ParamXml() = default;

  // Drops every item; the next add starts a new list.
  void Clear();

  ParamXml& AddInt(int value);
  ParamXml& AddLong(std::int32_t value);
  ParamXml& AddLongLong(std::int64_t value);
  ParamXml& AddBool(bool value);
  // The whole string; a control byte in it reaches the handler as U+FFFD
  // (tab, line feed and carriage return survive), and so does each invalid
  // UTF-8 sequence (RepairUtf8).
  ParamXml& AddString(const std::string& value);
  // A "string" item, or a null "pointer" item for a null text.
  ParamXml& AddCString(const char* value);
  ParamXml& AddPointer(const void* address);
  ParamXml& AddBytes(const void* address, int length);
  ParamXml& AddQuarvMessage(const void* address, int length);

  // Appends <keyword [length='...'] value='...'></keyword>, both values
  // escaped, as it stands: the list is text only from then on.
  ParamXml& AddItem(std::string_view keyword, std::string_view value, const char* length);

  // "" for an empty list.
  std::string ToString() const;

  // The list as its handlers receive it, for a post without the text
  // (CoreInterface::PostList): each item as palvo::ParseParamXml reads it
  // from ToString()'s text, strings already as the reader decodes them
  // (valid until the next change of the list). Not for a list that only the
  // text can carry: one with an item written by AddItem, or with more items
  // than a list may hold.
  bool HasTypedItems() const { return !m_textOnly; }
  std::size_t TypedCount() const { return m_count; }
  hubrix::Arg TypedItem(std::size_t index) const;

 private:
  struct Item {
    hubrix::ItemKind kind;
    std::int64_t number;  // int, bool, longlong; the length of a buffer; where a string's text starts
    const void* address;  // pointer and buffers; a string's text once Resolved
  };
  void Push(hubrix::ItemKind kind, std::int64_t number, const void* address);
  // Writes the items so far as text; every later item is written at once.
  void BecomeText();
  Item Resolved(const Item& item) const;
  static void AppendText(std::string& out, const Item& item);

  // Until BecomeText: the items (at most hubrix::kMaxCells) and the texts of
  // the string items, each followed by a NUL.
  Item m_items[hubrix::kMaxCells];
  std::size_t m_count = 0;
  std::string m_strings;
  bool m_textOnly = false;
  // After it: the root's start tag and the items so far; empty for no items.
  std::string m_text;
};

namespace palvo {

enum class ParamXmlErrorCode {
  Malformed,     // not a complete XML document
  TooManyCells,  // more than hubrix::kMaxCells cells
  UnknownItem,   // an element name that is none of the seven keywords
  BadBuffer,     // a buffer length that is negative, out of range, or non-zero at a null address
};

struct ParamXmlError {
  ParamXmlErrorCode code;
  std::string detail;  // the parser's message, or the offending item
};

struct ParamXmlResult {
  hubrix::ArgList args;  // empty on error
  std::optional<ParamXmlError> error;
  bool ok() const { return !error.has_value(); }
};

// Where a reader may put its copies instead of a block that the list keeps:
// asked at most once, for all the room the list's copies need, aligned as
// std::max_align_t; the room must outlive the list's use.
class ParamXmlRoom {
 public:
  virtual void* Place(std::size_t bytes) = 0;

 protected:
  ~ParamXmlRoom() = default;
};

// Reads a parameter list written by ParamXml. A null or empty text is the
// empty list. Strings are always copied into the list (ArgList::keep). With
// copy on, "bytes" buffers (length bytes and two zero bytes) and
// "quarvmessage" buffers are copied too, so the sender may free them; with
// copy off their addresses are handed over as they are. A "quarvmessage"
// item leaves its buffer in Arg::address for the core to parse.
// Missing attributes read as 0 or null; text and the root's name are ignored.
// The writer's own text is read without the XML parser; any other text goes
// through it, with the same results. With place, the copies of the
// writer's own text go into the room place gives (other texts keep copies
// of their own).
ParamXmlResult ParseParamXml(const char* text, bool copy, ParamXmlRoom* place = nullptr);

}  // namespace palvo
