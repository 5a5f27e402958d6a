// Fuzz target for the XML reader and the typed parameter-list reader.
//
// Besides "no crash, no leak", it checks two round trips: a parsed tree,
// written and parsed again, writes the same text (and so does its copy);
// a parameter list that the reader accepts, written again item by item,
// reads back to the same arguments.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hubrix/BusArgs.h"
#include "util/ParamXml.h"
#include "xml/BufferParser.h"

namespace {

using ParserError = judo::ElementStream::exception::ParserError;
using IncompleteParse = judo::ElementStream::exception::IncompleteParse;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_param_xml: %s\n", what);
  std::abort();
}

void CheckTreeRoundTrip(const char* text) {
  std::unique_ptr<judo::Element> root;
  try {
    root = BufferParser::Parse(text);
  } catch (const ParserError&) {
    return;
  } catch (const IncompleteParse&) {
    return;
  }
  const std::string written = root->ToString();
  if (judo::Element(*root).ToString() != written) Fail("copy writes other text");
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The readers take NUL-terminated text and stop at the first NUL.
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckTreeRoundTrip(text.c_str());
  CheckParamList(text.c_str());
  return 0;
}
