// Building, writing and reading a typed parameter list of 20 cells: the work
// every bus message does once on each side.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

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

void BM_Build(benchmark::State& state) {
  for (auto _ : state) {
    ParamXml list;
    Build(list);
    benchmark::DoNotOptimize(list);
  }
}
BENCHMARK(BM_Build);

void BM_ToString(benchmark::State& state) {
  ParamXml list;
  Build(list);
  for (auto _ : state) {
    std::string text = list.ToString();
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_ToString);

void BM_Parse(benchmark::State& state) {
  ParamXml list;
  Build(list);
  const std::string text = list.ToString();
  const bool copy = state.range(0) != 0;
  for (auto _ : state) {
    palvo::ParamXmlResult result = palvo::ParseParamXml(text.c_str(), copy);
    if (!result.ok() || result.args.cells() != hubrix::kMaxCells) state.SkipWithError("bad list");
    benchmark::DoNotOptimize(result.args.items().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Parse)->ArgName("copy")->Arg(0)->Arg(1);

// Sender and reader of one posted message.
void BM_BuildWriteParse(benchmark::State& state) {
  for (auto _ : state) {
    ParamXml list;
    Build(list);
    std::string text = list.ToString();
    palvo::ParamXmlResult result = palvo::ParseParamXml(text.c_str(), true);
    benchmark::DoNotOptimize(result.args.items().data());
  }
}
BENCHMARK(BM_BuildWriteParse);

}  // namespace

BENCHMARK_MAIN();
