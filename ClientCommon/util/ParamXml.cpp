#include "util/ParamXml.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "xml/BufferParser.h"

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
std::string FormatAddress(const void* address) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(address));
  std::string text(16, '0');
  for (int i = 15; i >= 0; --i) {
    text[static_cast<std::size_t>(i)] = kDigits[bits & 0xF];
    bits >>= 4;
  }
  return text;
}

}  // namespace

judo::Element* ParamXml::AddItem(std::string_view keyword, std::string_view value, const char* length) {
  if (!m_root) m_root = std::make_unique<judo::Element>(kRootName);
  judo::Element* item = m_root->AddElement(keyword, std::string_view(), false);
  item->PutAttrib(kValue, value);
  if (length != nullptr) item->PutAttrib(kLength, length);
  return item;
}

ParamXml& ParamXml::AddInt(int value) {
  NumberText buffer;
  AddItem("int", FormatNumber(buffer, value), nullptr);
  return *this;
}

ParamXml& ParamXml::AddLong(std::int32_t value) { return AddInt(value); }

ParamXml& ParamXml::AddLongLong(std::int64_t value) {
  NumberText buffer;
  AddItem("longlong", FormatNumber(buffer, value), nullptr);
  return *this;
}

ParamXml& ParamXml::AddBool(bool value) {
  AddItem("bool", value ? "1" : "0", nullptr);
  return *this;
}

ParamXml& ParamXml::AddString(const std::string& value) {
  AddItem("string", value, nullptr);
  return *this;
}

ParamXml& ParamXml::AddCString(const char* value) {
  if (value == nullptr) return AddPointer(nullptr);
  AddItem("string", value, nullptr);
  return *this;
}

ParamXml& ParamXml::AddPointer(const void* address) {
  AddItem("pointer", FormatAddress(address), nullptr);
  return *this;
}

ParamXml& ParamXml::AddBytes(const void* address, int length) {
  NumberText buffer;
  std::string_view count = FormatNumber(buffer, length);
  buffer[count.size()] = '\0';
  AddItem("bytes", FormatAddress(address), buffer);
  return *this;
}

ParamXml& ParamXml::AddQuarvMessage(const void* address, int length) {
  NumberText buffer;
  std::string_view count = FormatNumber(buffer, length);
  buffer[count.size()] = '\0';
  AddItem("quarvmessage", FormatAddress(address), buffer);
  return *this;
}

std::string ParamXml::ToString() const { return m_root ? m_root->ToString() : std::string(); }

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

}  // namespace

ParamXmlResult ParseParamXml(const char* text, bool copy) {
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
  list.items().reserve(hubrix::kMaxCells);
  int cells = 0;
  for (judo::Node* node : *root) {
    if (node->GetKind() != judo::Node::KindElement) continue;
    const auto& item = static_cast<const judo::Element&>(*node);
    std::optional<hubrix::ItemKind> kind = KindOf(item.GetName());
    if (!kind) return Failure(ParamXmlErrorCode::UnknownItem, item.GetName());
    cells += hubrix::CellCount(*kind);
    if (cells > hubrix::kMaxCells) {
      return Failure(ParamXmlErrorCode::TooManyCells, "more than " + std::to_string(hubrix::kMaxCells));
    }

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
        if (length < 0 || length > std::numeric_limits<std::int32_t>::max() ||
            (address == nullptr && length != 0)) {
          return Failure(ParamXmlErrorCode::BadBuffer, item.GetName() + " length " + std::to_string(length));
        }
        arg.number = length;
        arg.address = copy ? KeepCopy(list, address, static_cast<std::size_t>(length)) : address;
        break;
      }
    }
    list.push(arg);
  }
  return result;
}

}  // namespace palvo
