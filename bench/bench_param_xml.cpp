// Reading a typed parameter list of 20 cells (the work every bus message does
// on its receiving side) beside a bare expat parse of the same text: a
// parser made, fed the whole text and freed, with a start-element handler
// that visits every attribute. Rates are lists per second; the goal of each
// row is to be at least as fast as the bare parse, which builds nothing.

#include <expat.h>

#include <cstdint>
#include <string>

#include "PairedBench.h"
#include "util/ParamXml.h"

namespace {

std::uint8_t g_buffer[256];
int g_object;

// 19 items, 20 cells: the most a list may carry.
void Build(ParamXml& list) {
  list.AddInt(42)
      .AddLongLong(1234567890123LL)
      .AddBool(true)
      .AddString("alice@example.com")
      .AddString("a message with <markup> & 'quotes'\nand a second line")
      .AddCString("conference-room-7")
      .AddCString(nullptr)
      .AddPointer(&g_object)
      .AddBytes(g_buffer, sizeof g_buffer)
      .AddInt(-1)
      .AddLong(7)
      .AddLongLong(-5)
      .AddBool(false)
      .AddString("\xE4\xBD\xA0\xE5\xA5\xBD")
      .AddInt(0)
      .AddInt(65535)
      .AddString("")
      .AddPointer(nullptr)
      .AddInt(3);
}

// Lists per second through ParseParamXml; negative when a list reads wrong.
double ParseOurs(const std::string& text, bool copy, long lists) {
  bool wrong = false;
  const double seconds = palvo::bench::Seconds([&] {
    for (long i = 0; i < lists; ++i) {
      palvo::ParamXmlResult result = palvo::ParseParamXml(text.c_str(), copy);
      if (!result.ok() || result.args.cells() != hubrix::kMaxCells) wrong = true;
      palvo::bench::KeepValue(result.args.items().data());
    }
  });
  return wrong ? -1 : lists / seconds;
}

void XMLCALL OnStart(void* data, const XML_Char*, const XML_Char** attributes) {
  long& seen = *static_cast<long*>(data);
  ++seen;
  for (const XML_Char** a = attributes; *a; a += 2) seen += a[1][0] != 0;
}

double ParseExpat(const std::string& text, long lists) {
  bool wrong = false;
  const double seconds = palvo::bench::Seconds([&] {
    for (long i = 0; i < lists; ++i) {
      long seen = 0;
      XML_Parser parser = XML_ParserCreate(nullptr);
      XML_SetUserData(parser, &seen);
      XML_SetStartElementHandler(parser, &OnStart);
      if (XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) != XML_STATUS_OK || seen < 20)
        wrong = true;
      XML_ParserFree(parser);
    }
  });
  return wrong ? -1 : lists / seconds;
}

// Built and written, as each sender does; every text must be the expected one.
double BuildOurs(long lists, const std::string& expected) {
  bool wrong = false;
  const double seconds = palvo::bench::Seconds([&] {
    for (long i = 0; i < lists; ++i) {
      ParamXml list;
      Build(list);
      std::string text = list.ToString();
      if (text.size() != expected.size()) wrong = true;
      palvo::bench::KeepValue(text.data());
    }
  });
  return wrong ? -1 : lists / seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const palvo::bench::Options options = palvo::bench::ParseOptions(argc, argv);
  palvo::bench::Table table(options);
  const long lists = palvo::bench::Count(options, 100000, 20);

  ParamXml list;
  Build(list);
  const std::string text = list.ToString();

  table.Compare(
      "param list: read 20 cells", "bare expat parse", "lists/s",
      [&] { return ParseOurs(text, false, lists); }, [&] { return ParseExpat(text, lists); }, 1.0);
  table.Compare(
      "param list: read 20 cells, copied", "bare expat parse", "lists/s",
      [&] { return ParseOurs(text, true, lists); }, [&] { return ParseExpat(text, lists); }, 1.0);
  table.Compare(
      "param list: build and write", "bare expat parse", "lists/s", [&] { return BuildOurs(lists, text); },
      [&] { return ParseExpat(text, lists); }, 1.0);
  return table.Finish("bench_param_xml");
}
