// Fuzz target for the XML reader and the typed parameter-list reader.
//
// Besides "no crash, no leak", it checks three things: a parsed tree,
// written and parsed again, writes the same text (and so does its copy); a
// parameter list that the reader accepts, written again item by item, reads
// back to the same arguments, and that writer's text is one the fast reader
// takes; and wherever the fast reader answers at all, its answer is the
// reference reader's, error for error, copy for copy.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "FuzzCheck.h"
#include "hubrix/BusArgs.h"
#include "util/ParamXml.h"
#include "util/ParamXmlDetail.h"
#include "xml/BufferParser.h"

namespace {

using ParserError = judo::ElementStream::exception::ParserError;
using IncompleteParse = judo::ElementStream::exception::IncompleteParse;

using palvo::fuzz::Fail;

// Null when the XML reader refuses the text.
std::unique_ptr<judo::Element> ParseTree(const char* text) {
  try {
    return BufferParser::Parse(text);
  } catch (const ParserError&) {
  } catch (const IncompleteParse&) {
  }
  return nullptr;
}

void CheckTreeRoundTrip(const judo::Element& root) {
  const std::string written = root.ToString();
  if (judo::Element(root).ToString() != written) Fail("copy writes other text");
  std::unique_ptr<judo::Element> again;
  try {
    again = BufferParser::Parse(written.c_str());
  } catch (...) {
    Fail("written tree does not parse");
  }
  if (again->ToString() != written) Fail("tree round trip changed the text");
}

// Writes args again with the builder.
std::string Rewrite(const hubrix::ArgList& args) {
  ParamXml list;
  for (const hubrix::Arg& arg : args.items()) {
    switch (arg.kind) {
      case hubrix::ItemKind::Int:
        list.AddInt(static_cast<int>(arg.number));
        break;
      case hubrix::ItemKind::Bool:
        list.AddItem("bool", std::to_string(arg.number), nullptr);
        break;
      case hubrix::ItemKind::LongLong:
        list.AddLongLong(arg.number);
        break;
      case hubrix::ItemKind::String:
        list.AddString(arg.text);
        break;
      case hubrix::ItemKind::Pointer:
        list.AddPointer(arg.address);
        break;
      case hubrix::ItemKind::Bytes:
        list.AddBytes(arg.address, static_cast<int>(arg.number));
        break;
      case hubrix::ItemKind::QuarvMessage:
        list.AddQuarvMessage(arg.address, static_cast<int>(arg.number));
        break;
    }
  }
  return list.ToString();
}

bool IsBuffer(const hubrix::Arg& arg) {
  return arg.kind == hubrix::ItemKind::Bytes || arg.kind == hubrix::ItemKind::QuarvMessage;
}

void CompareLists(const hubrix::ArgList& a, const hubrix::ArgList& b, bool compareBufferAddresses) {
  if (a.size() != b.size()) Fail("list round trip changed the count");
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].kind != b[i].kind || a[i].number != b[i].number) Fail("list round trip changed an item");
    if ((a[i].text == nullptr) != (b[i].text == nullptr)) Fail("list round trip changed a string");
    if (a[i].text && std::strcmp(a[i].text, b[i].text) != 0) Fail("list round trip changed a string");
    if ((!IsBuffer(a[i]) || compareBufferAddresses) && a[i].address != b[i].address) {
      Fail("list round trip changed an address");
    }
  }
}

void CheckParamList(const char* text) {
  // Addresses in outside text are never followed: copy off.
  palvo::ParamXmlResult result = palvo::ParseParamXml(text, false);
  if (!result.ok()) {
    if (!result.args.empty()) Fail("failed read left arguments");
    return;
  }
  if (result.args.cells() > hubrix::kMaxCells) Fail("too many cells accepted");

  const std::string written = Rewrite(result.args);
  if (!palvo::detail::ParseParamXmlFast(written.c_str(), false))
    Fail("fast reader refused the writer's text");
  palvo::ParamXmlResult again = palvo::ParseParamXml(written.c_str(), false);
  if (!again.ok()) Fail("rewritten list does not read");
  CompareLists(result.args, again.args, true);

  // Copying is safe only when no buffer would be read.
  for (const hubrix::Arg& arg : result.args.items()) {
    if (IsBuffer(arg) && arg.number != 0) return;
  }
  palvo::ParamXmlResult copied = palvo::ParseParamXml(text, true);
  if (!copied.ok()) Fail("copying read failed");
  CompareLists(result.args, copied.args, false);
}

// Whether the reference reader, copying, would read a buffer through an
// address in the text: only then is a copying read unsafe on outside text.
bool CopyReadsABuffer(const judo::Element& root) {
  for (const judo::Node* node : root) {
    if (node->GetKind() != judo::Node::KindElement) continue;
    const auto& item = static_cast<const judo::Element&>(*node);
    if (item.GetName() != "bytes" && item.GetName() != "quarvmessage") continue;
    const std::string* length = item.FindAttrib("length");
    const std::string* value = item.FindAttrib("value");
    const long long count = length ? std::strtoll(length->c_str(), nullptr, 10) : 0;
    const unsigned long long address = value ? std::strtoull(value->c_str(), nullptr, 16) : 0;
    if (count > 0 && count <= std::numeric_limits<std::int32_t>::max() && address != 0) return true;
  }
  return false;
}

bool Inside(const void* p, const char* text, std::size_t size) {
  const auto* byte = static_cast<const char*>(p);
  return byte >= text && byte <= text + size;
}

void CompareFastWithReference(const palvo::ParamXmlResult& fast, const palvo::ParamXmlResult& reference,
                              bool copy, const char* text, std::size_t size) {
  if (fast.ok() != reference.ok()) Fail("fast reader: other outcome");
  if (!reference.ok()) {
    if (fast.error->code != reference.error->code) Fail("fast reader: other error");
    if (fast.error->detail != reference.error->detail) Fail("fast reader: other error detail");
    if (!fast.args.empty()) Fail("fast reader: failed read left arguments");
    return;
  }
  const hubrix::ArgList& a = fast.args;
  const hubrix::ArgList& b = reference.args;
  if (a.size() != b.size()) Fail("fast reader: other count");
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].kind != b[i].kind) Fail("fast reader: other kind");
    if (a[i].number != b[i].number) Fail("fast reader: other number");
    if ((a[i].text == nullptr) != (b[i].text == nullptr)) Fail("fast reader: other string");
    if (a[i].text != nullptr) {
      if (std::strcmp(a[i].text, b[i].text) != 0) Fail("fast reader: other string");
      if (a[i].text[std::strlen(a[i].text) + 1] != '\0') Fail("fast reader: string without two zero bytes");
      if (Inside(a[i].text, text, size)) Fail("fast reader: string not copied");
    }
    if (IsBuffer(b[i]) && copy) {
      // Copies of no bytes here (see CopyReadsABuffer): only the zero bytes after them.
      if (a[i].address == nullptr || Inside(a[i].address, text, size)) Fail("fast reader: buffer not copied");
      if (std::memcmp(a[i].address, b[i].address, static_cast<std::size_t>(b[i].number) + 2) != 0) {
        Fail("fast reader: other buffer copy");
      }
    } else if (a[i].address != b[i].address) {
      Fail("fast reader: other address");
    }
  }
}

void CheckFastReader(const char* text, std::size_t size, const judo::Element* root) {
  for (bool copy : {false, true}) {
    if (copy && (root == nullptr || CopyReadsABuffer(*root))) continue;
    std::optional<palvo::ParamXmlResult> fast = palvo::detail::ParseParamXmlFast(text, copy);
    if (!fast) continue;
    CompareFastWithReference(*fast, palvo::detail::ParseParamXmlReference(text, copy), copy, text, size);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The readers take NUL-terminated text and stop at the first NUL.
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::unique_ptr<judo::Element> root = ParseTree(text.c_str());
  if (root) CheckTreeRoundTrip(*root);
  CheckParamList(text.c_str());
  CheckFastReader(text.c_str(), std::strlen(text.c_str()), root.get());
  return 0;
}
