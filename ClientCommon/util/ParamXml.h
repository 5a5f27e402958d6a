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
  void Clear() { m_text.clear(); }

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

  // The common step: appends <keyword [length='...'] value='...'></keyword>,
  // both values escaped.
  ParamXml& AddItem(std::string_view keyword, std::string_view value, const char* length);

  // "" for an empty list.
  std::string ToString() const;

 private:
  std::string m_text;  // the root's start tag and the items so far; empty for no items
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

// Reads a parameter list written by ParamXml. A null or empty text is the
// empty list. Strings are always copied into the list (ArgList::keep). With
// copy on, "bytes" buffers (length bytes and two zero bytes) and
// "quarvmessage" buffers are copied too, so the sender may free them; with
// copy off their addresses are handed over as they are. A "quarvmessage"
// item leaves its buffer in Arg::address for the core to parse.
// Missing attributes read as 0 or null; text and the root's name are ignored.
// The writer's own text is read without the XML parser; any other text goes
// through it, with the same results.
ParamXmlResult ParseParamXml(const char* text, bool copy);

}  // namespace palvo
