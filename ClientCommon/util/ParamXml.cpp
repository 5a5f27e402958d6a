#include "util/ParamXml.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>

#include "hubrix/CoreInterface.h"
#include "util/ParamXmlDetail.h"
#include "util/Utility.h"
#include "xml/BufferParser.h"
#include "xml/XmlEscape.h"

namespace {

constexpr std::string_view kRootName = "xml";
constexpr std::string_view kValue = "value";
constexpr std::string_view kLength = "length";

// Holds the decimal text of any 64-bit integer.
using NumberText = char[24];

std::string_view FormatNumber(NumberText& buffer, std::int64_t value) {
  auto result = std::to_chars(buffer, buffer + sizeof(NumberText), value);
  return {buffer, static_cast<std::size_t>(result.ptr - buffer)};
}

// 16 upper-case hex digits, no prefix: the 64-bit form of an address.
using AddressText = char[16];

std::string_view FormatAddress(AddressText& text, const void* address) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(address));
  for (int i = 15; i >= 0; --i) {
    text[i] = kDigits[bits & 0xF];
    bits >>= 4;
  }
  return {text, sizeof(AddressText)};
}

}  // namespace

namespace {

// The root's start tag, written first into an empty text.
void AppendRootTag(std::string& out) {
  if (!out.empty()) return;
  out.reserve(256);
  out += '<';
  out += kRootName;
  out += '>';
}

// The common step of every item: appends <keyword [length='...']
// value='...'></keyword>, both values escaped, after the root's start tag.
// Attributes in name order: what the reader's fast path expects.
void AppendItem(std::string& out, std::string_view keyword, std::string_view value, const char* length) {
  AppendRootTag(out);
  out += '<';
  out += keyword;
  if (length != nullptr) {
    out += ' ';
    out += kLength;
    out += "='";
    XmlEscapeAppend(out, length);
    out += '\'';
  }
  out += ' ';
  out += kValue;
  out += "='";
  XmlEscapeAppend(out, value);
  out += "'></";
  out += keyword;
  out += '>';
}

// What the reader gives for a string item's text: each control byte but
// tab, line feed and carriage return as U+FFFD, as the writer's escaping
// leaves it (every other byte stands for itself).
void AppendAsRead(std::string& out, std::string_view text) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r') continue;
    out.append(text.data() + run, i - run);
    out.append(kReplacement);
    run = i + 1;
  }
  out.append(text.data() + run, text.size() - run);
}

}  // namespace

void ParamXml::Clear() {
  m_count = 0;
  m_strings.clear();
  m_textOnly = false;
  m_text.clear();
}

void ParamXml::Push(hubrix::ItemKind kind, std::int64_t number, const void* address) {
  // More items than a list may hold: the reader refuses the text, and the
  // text alone carries the list to that refusal.
  if (!m_textOnly && m_count == static_cast<std::size_t>(hubrix::kMaxCells)) BecomeText();
  const Item item{kind, number, address};
  if (m_textOnly) {
    AppendText(m_text, item);
  } else {
    m_items[m_count++] = item;
  }
}

void ParamXml::BecomeText() {
  if (m_textOnly) return;
  m_text.clear();
  for (std::size_t i = 0; i < m_count; ++i) AppendText(m_text, Resolved(m_items[i]));
  m_textOnly = true;
  m_count = 0;
  m_strings.clear();
}

ParamXml::Item ParamXml::Resolved(const Item& item) const {
  Item resolved = item;
  if (item.kind == hubrix::ItemKind::String) resolved.address = m_strings.data() + item.number;
  return resolved;
}

void ParamXml::AppendText(std::string& out, const Item& item) {
  // What AppendItem writes for each kind, in a few appends: numbers and
  // addresses need no escaping, the tags are fixed.
  NumberText number;
  AddressText address;
  const auto plain = [&out](std::initializer_list<std::string_view> pieces) {
    AppendRootTag(out);
    for (std::string_view piece : pieces) out.append(piece);
  };
  switch (item.kind) {
    case hubrix::ItemKind::Int:
      plain({"<int value='", FormatNumber(number, item.number), "'></int>"});
      return;
    case hubrix::ItemKind::LongLong:
      plain({"<longlong value='", FormatNumber(number, item.number), "'></longlong>"});
      return;
    case hubrix::ItemKind::Bool:
      plain({item.number != 0 ? "<bool value='1'></bool>" : "<bool value='0'></bool>"});
      return;
    case hubrix::ItemKind::String:
      AppendRootTag(out);
      out.append("<string value='");
      XmlEscapeAppend(out, static_cast<const char*>(item.address));
      out.append("'></string>");
      return;
    case hubrix::ItemKind::Pointer:
      plain({"<pointer value='", FormatAddress(address, item.address), "'></pointer>"});
      return;
    case hubrix::ItemKind::Bytes:
      plain({"<bytes length='", FormatNumber(number, item.number), "' value='",
             FormatAddress(address, item.address), "'></bytes>"});
      return;
    case hubrix::ItemKind::QuarvMessage:
      plain({"<quarvmessage length='", FormatNumber(number, item.number), "' value='",
             FormatAddress(address, item.address), "'></quarvmessage>"});
      return;
  }
}

ParamXml& ParamXml::AddItem(std::string_view keyword, std::string_view value, const char* length) {
  BecomeText();
  AppendItem(m_text, keyword, value, length);
  return *this;
}

ParamXml& ParamXml::AddInt(int value) {
  Push(hubrix::ItemKind::Int, value, nullptr);
  return *this;
}

ParamXml& ParamXml::AddLong(std::int32_t value) { return AddInt(value); }

ParamXml& ParamXml::AddLongLong(std::int64_t value) {
  Push(hubrix::ItemKind::LongLong, value, nullptr);
  return *this;
}

ParamXml& ParamXml::AddBool(bool value) {
  Push(hubrix::ItemKind::Bool, value ? 1 : 0, nullptr);
  return *this;
}

ParamXml& ParamXml::AddString(const std::string& value) {
  // Text that is not UTF-8 would make the whole list unreadable for its
  // handlers: it goes in repaired.
  std::string repaired;
  std::string_view text = value;
  if (!IsValidUtf8(value)) {
    repaired = RepairUtf8(value);
    text = repaired;
  }
  if (!m_textOnly && m_count == static_cast<std::size_t>(hubrix::kMaxCells)) BecomeText();
  if (m_textOnly) {
    AppendItem(m_text, "string", text, nullptr);
    return *this;
  }
  // The text as the reader decodes it, kept with the list; its address is
  // taken when the list is read or written, since the room may move.
  const std::size_t start = m_strings.size();
  AppendAsRead(m_strings, text);
  m_strings += '\0';
  m_items[m_count++] = Item{hubrix::ItemKind::String, static_cast<std::int64_t>(start), nullptr};
  return *this;
}

ParamXml& ParamXml::AddCString(const char* value) {
  if (value == nullptr) return AddPointer(nullptr);
  return AddString(value);
}

ParamXml& ParamXml::AddPointer(const void* address) {
  Push(hubrix::ItemKind::Pointer, 0, address);
  return *this;
}

ParamXml& ParamXml::AddBytes(const void* address, int length) {
  Push(hubrix::ItemKind::Bytes, length, address);
  return *this;
}

ParamXml& ParamXml::AddQuarvMessage(const void* address, int length) {
  Push(hubrix::ItemKind::QuarvMessage, length, address);
  return *this;
}

hubrix::Arg ParamXml::TypedItem(std::size_t index) const {
  const Item& item = m_items[index];
  hubrix::Arg arg;
  arg.kind = item.kind;
  if (item.kind == hubrix::ItemKind::String) {
    arg.text = m_strings.data() + item.number;
  } else {
    arg.number = item.number;
    arg.address = const_cast<void*>(item.address);
  }
  return arg;
}

std::string ParamXmlText(const ParamXml& list) { return list.ToString(); }

std::string ParamXml::ToString() const {
  std::string text;
  if (m_textOnly) {
    if (m_text.empty()) return text;
    text.reserve(m_text.size() + kRootName.size() + 3);
    text += m_text;
  } else {
    if (m_count == 0) return text;
    for (std::size_t i = 0; i < m_count; ++i) AppendText(text, Resolved(m_items[i]));
  }
  text += "</";
  text += kRootName;
  text += '>';
  return text;
}

namespace palvo {

namespace {

struct Keyword {
  std::string_view name;
  hubrix::ItemKind kind;
};

constexpr Keyword kKeywords[] = {
    {"int", hubrix::ItemKind::Int},
    {"longlong", hubrix::ItemKind::LongLong},
    {"bool", hubrix::ItemKind::Bool},
    {"string", hubrix::ItemKind::String},
    {"pointer", hubrix::ItemKind::Pointer},
    {"bytes", hubrix::ItemKind::Bytes},
    {"quarvmessage", hubrix::ItemKind::QuarvMessage},
};

std::optional<hubrix::ItemKind> KindOf(const std::string& name) {
  for (const Keyword& k : kKeywords) {
    if (k.name == name) return k.kind;
  }
  return std::nullopt;
}

ParamXmlResult Failure(ParamXmlErrorCode code, std::string detail) {
  ParamXmlResult result;
  result.error = ParamXmlError{code, std::move(detail)};
  return result;
}

// The two errors both readers give, word for word.
ParamXmlResult TooManyCellsFailure() {
  return Failure(ParamXmlErrorCode::TooManyCells, "more than " + std::to_string(hubrix::kMaxCells));
}

ParamXmlResult BadBufferFailure(std::string_view keyword, std::int64_t length) {
  return Failure(ParamXmlErrorCode::BadBuffer, std::string(keyword) + " length " + std::to_string(length));
}

bool IsBadBuffer(std::int64_t length, const void* address) {
  return length < 0 || length > std::numeric_limits<std::int32_t>::max() ||
         (address == nullptr && length != 0);
}

// Missing attributes read as 0, as do texts without leading digits.
std::int64_t ReadDecimal(const std::string* text) {
  return text ? std::strtoll(text->c_str(), nullptr, 10) : 0;
}

void* ReadAddress(const std::string* text) {
  if (text == nullptr) return nullptr;
  auto bits = static_cast<std::uintptr_t>(std::strtoull(text->c_str(), nullptr, 16));
  return reinterpret_cast<void*>(bits);
}

// A copy that the list owns, with two zero bytes after it (so a text buffer
// can be read as a C string).
void* KeepCopy(hubrix::ArgList& list, const void* data, std::size_t length) {
  auto copy = std::make_shared_for_overwrite<std::uint8_t[]>(length + 2);
  if (length > 0) std::memcpy(copy.get(), data, length);
  copy[length] = 0;
  copy[length + 1] = 0;
  void* raw = copy.get();
  list.keep(std::move(copy));
  return raw;
}

const char* KeepString(hubrix::ArgList& list, const std::string* text) {
  if (text == nullptr) return static_cast<const char*>(KeepCopy(list, nullptr, 0));
  return static_cast<const char*>(KeepCopy(list, text->data(), text->size()));
}

// ---- The writer's own text, read without a parser ----
//
// Everything here reads a NUL-terminated text one byte at a time and stops at
// the first byte that does not fit, so nothing reads past the NUL.

// One attribute value between its apostrophes, as it stands in the text.
// No member initialisers: a list's worth of items sits uninitialised on the
// stack, and each item is set in full before it is used.
struct RawValue {
  const char* begin;  // null: the attribute is absent
  const char* end;
  std::size_t size;  // after decoding
  bool escaped;      // holds at least one reference
};

constexpr RawValue kAbsent{nullptr, nullptr, 0, false};

struct RawItem {
  hubrix::ItemKind kind;
  RawValue length;
  RawValue value;
};

struct Escape {
  std::string_view spelling;
  char decoded;
};

// Exactly the references XmlEscape writes; numeric ones in other spellings
// (&#x9;, &#09;) go to the reference reader.
constexpr Escape kEscapes[] = {
    {"&quot;", '"'}, {"&amp;", '&'}, {"&apos;", '\''}, {"&lt;", '<'},
    {"&gt;", '>'},   {"&#9;", '\t'}, {"&#10;", '\n'},  {"&#13;", '\r'},
};

// Advances p past word when the text at p starts with it.
bool Skip(const char*& p, std::string_view word) {
  const char* q = p;
  for (char c : word) {
    if (*q != c) return false;
    ++q;
  }
  p = q;
  return true;
}

const Escape* EscapeAt(const char* p) {
  for (const Escape& e : kEscapes) {
    const char* q = p;
    if (Skip(q, e.spelling)) return &e;
  }
  return nullptr;
}

// How each byte of a value is read.
enum class ByteClass : std::uint8_t {
  Plain,      // stands for itself
  Refused,    // never written bare: control bytes, '"', '<', '>'
  Close,      // the closing apostrophe
  Reference,  // '&'
  Multibyte,  // starts (or wrongly continues) a UTF-8 sequence
};

constexpr std::array<ByteClass, 256> MakeByteClasses() {
  std::array<ByteClass, 256> classes{};
  for (int c = 0; c < 0x20; ++c) classes[c] = ByteClass::Refused;
  for (int c = 0x20; c < 0x80; ++c) classes[c] = ByteClass::Plain;
  for (int c = 0x80; c < 0x100; ++c) classes[c] = ByteClass::Multibyte;
  classes['"'] = ByteClass::Refused;
  classes['<'] = ByteClass::Refused;
  classes['>'] = ByteClass::Refused;
  classes['\''] = ByteClass::Close;
  classes['&'] = ByteClass::Reference;
  return classes;
}

constexpr std::array<ByteClass, 256> kByteClasses = MakeByteClasses();

bool IsTail(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the UTF-8 sequence of two to four bytes at p, or 0 when it is not
// one a document may hold: overlong forms, surrogates, U+FFFE, U+FFFF, past
// U+10FFFF and stray continuation bytes all give 0.
int MultibyteLength(const unsigned char* p) {
  const unsigned char lead = p[0];
  if (lead >= 0xC2 && lead <= 0xDF) return IsTail(p[1]) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
    if (p[1] < low || p[1] > high || !IsTail(p[2])) return 0;
    if (lead == 0xEF && p[1] == 0xBF && p[2] >= 0xBE) return 0;
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
    if (p[1] < low || p[1] > high || !IsTail(p[2]) || !IsTail(p[3])) return 0;
    return 4;
  }
  return 0;
}

// Reads a value up to and past its closing apostrophe; p starts just after
// the opening one. False for any byte the writer would not have put there.
bool ScanValue(const char*& p, RawValue& value) {
  value.begin = p;
  std::size_t size = 0;
  bool escaped = false;
  for (;;) {
    const char* run = p;
    while (kByteClasses[static_cast<unsigned char>(*p)] == ByteClass::Plain) ++p;
    size += static_cast<std::size_t>(p - run);
    switch (kByteClasses[static_cast<unsigned char>(*p)]) {
      case ByteClass::Plain:
        break;
      case ByteClass::Refused:
        return false;
      case ByteClass::Close:
        value.end = p++;
        value.size = size;
        value.escaped = escaped;
        return true;
      case ByteClass::Reference: {
        const Escape* e = EscapeAt(p);
        if (e == nullptr) return false;
        p += e->spelling.size();
        ++size;
        escaped = true;
        break;
      }
      case ByteClass::Multibyte: {
        const int n = MultibyteLength(reinterpret_cast<const unsigned char*>(p));
        if (n == 0) return false;
        p += n;
        size += static_cast<std::size_t>(n);
        break;
      }
    }
  }
}

// Writes the value.size decoded bytes of a scanned value to out.
void Decode(const RawValue& value, char* out) {
  if (value.size == 0) return;
  if (!value.escaped) {
    std::memcpy(out, value.begin, value.size);
    return;
  }
  const char* p = value.begin;
  while (p < value.end) {
    const auto* amp = static_cast<const char*>(std::memchr(p, '&', static_cast<std::size_t>(value.end - p)));
    const char* stop = amp ? amp : value.end;
    std::memcpy(out, p, static_cast<std::size_t>(stop - p));
    out += stop - p;
    p = stop;
    if (amp != nullptr) {
      const Escape* e = EscapeAt(amp);  // known good: the scan checked it
      *out++ = e->decoded;
      p = amp + e->spelling.size();
    }
  }
}

std::string DecodeToString(const RawValue& value) {
  std::string text(value.size, '\0');
  Decode(value, text.data());
  return text;
}

// As ReadDecimal on the decoded text. The writer's form, a plain decimal of at
// most 18 digits, cannot overflow and is read here; any other goes to strtoll.
std::int64_t ReadDecimal(const RawValue& value) {
  if (value.begin == nullptr) return 0;
  if (!value.escaped) {
    const char* p = value.begin;
    const bool negative = p < value.end && *p == '-';
    if (negative) ++p;
    const auto digits = value.end - p;
    if (digits >= 1 && digits <= 18) {
      std::int64_t number = 0;
      for (; p < value.end && *p >= '0' && *p <= '9'; ++p) number = number * 10 + (*p - '0');
      if (p == value.end) return negative ? -number : number;
    }
  }
  const std::string text = DecodeToString(value);
  return ReadDecimal(&text);
}

// The value of each hex digit; -1 for every other byte.
constexpr std::array<std::int8_t, 256> MakeHexDigits() {
  std::array<std::int8_t, 256> digits{};
  for (auto& d : digits) d = -1;
  for (int c = '0'; c <= '9'; ++c) digits[c] = static_cast<std::int8_t>(c - '0');
  for (int c = 'A'; c <= 'F'; ++c) digits[c] = static_cast<std::int8_t>(c - 'A' + 10);
  for (int c = 'a'; c <= 'f'; ++c) digits[c] = static_cast<std::int8_t>(c - 'a' + 10);
  return digits;
}

constexpr std::array<std::int8_t, 256> kHexDigits = MakeHexDigits();

// As ReadAddress on the decoded text; the writer's 16 hex digits are read here.
void* ReadAddress(const RawValue& value) {
  if (value.begin == nullptr) return nullptr;
  if (!value.escaped && value.size == 16) {
    std::uint64_t bits = 0;
    const char* p = value.begin;
    for (int digit; p < value.end && (digit = kHexDigits[static_cast<unsigned char>(*p)]) >= 0; ++p) {
      bits = bits << 4 | static_cast<std::uint64_t>(digit);
    }
    if (p == value.end) return reinterpret_cast<void*>(static_cast<std::uintptr_t>(bits));
  }
  const std::string text = DecodeToString(value);
  return ReadAddress(&text);
}

// Room for a copy of size bytes in a CopyBlock: two zero bytes after it
// (so a text buffer can be read as a C string), rounded up so that every
// copy starts as aligned as one of its own would.
constexpr std::size_t kCopyAlign = alignof(std::max_align_t);
std::size_t CopyRoom(std::size_t size) { return (size + 2 + kCopyAlign - 1) / kCopyAlign * kCopyAlign; }

// The copies of one list, carved from one block the list keeps, or from the
// caller's room.
class CopyBlock {
 public:
  CopyBlock(hubrix::ArgList& list, std::size_t room, ParamXmlRoom* place) {
    if (room == 0) return;
    if (place != nullptr) {
      m_next = static_cast<std::uint8_t*>(place->Place(room));
      return;
    }
    auto block = std::make_shared_for_overwrite<std::max_align_t[]>(room / kCopyAlign);
    m_next = reinterpret_cast<std::uint8_t*>(block.get());
    list.keep(std::move(block));
  }
  // Room for size bytes and their two zero bytes, which are written here.
  void* Take(std::size_t size) {
    std::uint8_t* copy = m_next;
    copy[size] = 0;
    copy[size + 1] = 0;
    m_next += CopyRoom(size);
    return copy;
  }

 private:
  std::uint8_t* m_next = nullptr;
};

// The keyword after '<', when a space or the end of the start tag follows it.
const Keyword* ReadKeyword(const char*& p) {
  for (const Keyword& k : kKeywords) {
    if (*p != k.name[0]) continue;
    const char* q = p;
    if (Skip(q, k.name) && (*q == ' ' || *q == '>')) {
      p = q;
      return &k;
    }
  }
  return nullptr;
}

}  // namespace

namespace detail {

std::optional<ParamXmlResult> ParseParamXmlFast(const char* text, bool copy, ParamXmlRoom* place) {
  if (text == nullptr || *text == '\0') return ParamXmlResult{};

  // First the whole text is checked, so that nothing is read or copied for a
  // text that goes to the reference reader after all.
  const char* p = text;
  if (!Skip(p, "<xml>")) return std::nullopt;
  RawItem items[hubrix::kMaxCells];
  RawItem spare;  // items past the limit, read only to check the text
  int count = 0;
  int cells = 0;
  bool tooMany = false;
  while (!Skip(p, "</xml>")) {
    if (!Skip(p, "<")) return std::nullopt;
    const Keyword* keyword = ReadKeyword(p);
    if (keyword == nullptr) return std::nullopt;
    // cells >= count, so a full array means that this item is one too many.
    RawItem& item = tooMany || count == hubrix::kMaxCells ? spare : items[count];
    item.kind = keyword->kind;
    item.length = kAbsent;
    item.value = kAbsent;
    if (Skip(p, " length='") && !ScanValue(p, item.length)) return std::nullopt;
    if (Skip(p, " value='") && !ScanValue(p, item.value)) return std::nullopt;
    if (!Skip(p, "></") || !Skip(p, keyword->name) || !Skip(p, ">")) return std::nullopt;
    // Past the limit the rest is still checked: the reference refuses a
    // malformed text as such, however many items come before the fault.
    if (tooMany) continue;
    cells += hubrix::CellCount(item.kind);
    if (cells > hubrix::kMaxCells) {
      tooMany = true;
    } else {
      ++count;
    }
  }
  if (*p != '\0') return std::nullopt;

  // Then the items in order, as the reference reads them. Every copy goes
  // into one block that the list keeps: one allocation per list, whatever
  // it carries.
  // Default-initialised: a value-initialised result (std::in_place) would
  // first clear the room of every item a list may hold.
  ParamXmlResult result;
  hubrix::ArgList& list = result.args;
  std::size_t room = 0;
  for (int i = 0; i < count; ++i) {
    const RawItem& item = items[i];
    if (item.kind == hubrix::ItemKind::String) {
      room += CopyRoom(item.value.size);
    } else if (copy &&
               (item.kind == hubrix::ItemKind::Bytes || item.kind == hubrix::ItemKind::QuarvMessage)) {
      const std::int64_t length = ReadDecimal(item.length);
      if (!IsBadBuffer(length, ReadAddress(item.value))) room += CopyRoom(static_cast<std::size_t>(length));
    }
  }
  CopyBlock block(list, room, place);
  for (int i = 0; i < count; ++i) {
    const RawItem& item = items[i];
    hubrix::Arg arg;
    arg.kind = item.kind;
    switch (item.kind) {
      case hubrix::ItemKind::Int:
      case hubrix::ItemKind::Bool:
        arg.number = static_cast<std::int32_t>(ReadDecimal(item.value));
        break;
      case hubrix::ItemKind::LongLong:
        arg.number = ReadDecimal(item.value);
        break;
      case hubrix::ItemKind::String: {
        char* text = static_cast<char*>(block.Take(item.value.size));
        Decode(item.value, text);
        arg.text = text;
        break;
      }
      case hubrix::ItemKind::Pointer:
        arg.address = ReadAddress(item.value);
        break;
      case hubrix::ItemKind::Bytes:
      case hubrix::ItemKind::QuarvMessage: {
        std::int64_t length = ReadDecimal(item.length);
        void* address = ReadAddress(item.value);
        if (IsBadBuffer(length, address)) return BadBufferFailure(hubrix::ItemKeyword(item.kind), length);
        arg.number = length;
        if (copy) {
          void* bytes = block.Take(static_cast<std::size_t>(length));
          if (length > 0) std::memcpy(bytes, address, static_cast<std::size_t>(length));
          address = bytes;
        }
        arg.address = address;
        break;
      }
    }
    list.push(arg);
  }
  if (tooMany) return TooManyCellsFailure();
  return result;
}

ParamXmlResult ParseParamXmlReference(const char* text, bool copy) {
  // An empty list is written as the empty text.
  if (text == nullptr || *text == '\0') return {};

  std::unique_ptr<judo::Element> root;
  try {
    root = BufferParser::Parse(text);
  } catch (const judo::ElementStream::exception::ParserError& e) {
    return Failure(ParamXmlErrorCode::Malformed, e.message);
  } catch (const judo::ElementStream::exception::IncompleteParse&) {
    return Failure(ParamXmlErrorCode::Malformed, "incomplete document");
  }

  ParamXmlResult result;
  hubrix::ArgList& list = result.args;
  int cells = 0;
  for (judo::Node* node : *root) {
    if (node->GetKind() != judo::Node::KindElement) continue;
    const auto& item = static_cast<const judo::Element&>(*node);
    std::optional<hubrix::ItemKind> kind = KindOf(item.GetName());
    if (!kind) return Failure(ParamXmlErrorCode::UnknownItem, item.GetName());
    cells += hubrix::CellCount(*kind);
    if (cells > hubrix::kMaxCells) return TooManyCellsFailure();

    const std::string* value = item.FindAttrib(kValue);
    hubrix::Arg arg;
    arg.kind = *kind;
    switch (*kind) {
      case hubrix::ItemKind::Int:
      case hubrix::ItemKind::Bool:
        arg.number = static_cast<std::int32_t>(ReadDecimal(value));
        break;
      case hubrix::ItemKind::LongLong:
        arg.number = ReadDecimal(value);
        break;
      case hubrix::ItemKind::String:
        arg.text = KeepString(list, value);
        break;
      case hubrix::ItemKind::Pointer:
        arg.address = ReadAddress(value);
        break;
      case hubrix::ItemKind::Bytes:
      case hubrix::ItemKind::QuarvMessage: {
        std::int64_t length = ReadDecimal(item.FindAttrib(kLength));
        void* address = ReadAddress(value);
        if (IsBadBuffer(length, address)) return BadBufferFailure(item.GetName(), length);
        arg.number = length;
        arg.address = copy ? KeepCopy(list, address, static_cast<std::size_t>(length)) : address;
        break;
      }
    }
    list.push(arg);
  }
  return result;
}

}  // namespace detail

ParamXmlResult ParseParamXml(const char* text, bool copy, ParamXmlRoom* place) {
  // Nearly every text is the writer's own and never reaches the XML parser.
  if (std::optional<ParamXmlResult> fast = detail::ParseParamXmlFast(text, copy, place))
    return std::move(*fast);
  return detail::ParseParamXmlReference(text, copy);
}

}  // namespace palvo
