#pragma once

// Side-by-side measurement of one of our paths against a peer doing the same
// work in the same program: the two run alternately (which goes first swaps
// every pair), each pair gives one ratio, and the median ratio of all pairs
// is what a row reports. A machine that is busy with other work slows both
// sides of a pair alike, so the ratio stays meaningful where absolute
// figures do not.
//
// Every benchmark program takes:
//   --tiny       (or PALVO_BENCH_TINY=1) a smoke run with tiny counts, for CI
//   --pairs N    pairs per row (default 9, at least 5 unless tiny)
//   --only ours|peer  runs one side alone, for a profiler (no ratios)
// and appends its rows to the file named by PALVO_BENCH_TABLE, when set, for
// scripts/run.sh's summary. A side that finds its work done wrong (a lost or
// corrupted message) makes the program exit non-zero.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace palvo::bench {

struct Options {
  bool tiny = false;
  int pairs = 9;
  // 0 both sides; 1 ours alone; 2 the peer alone.
  int only = 0;
};

inline Options ParseOptions(int argc, char** argv) {
  Options options;
  const char* env = std::getenv("PALVO_BENCH_TINY");
  options.tiny = env && *env && std::strcmp(env, "0") != 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--tiny") == 0) {
      options.tiny = true;
    } else if (std::strcmp(argv[i], "--pairs") == 0 && i + 1 < argc) {
      options.pairs = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
      ++i;
      options.only = std::strcmp(argv[i], "ours") == 0 ? 1 : std::strcmp(argv[i], "peer") == 0 ? 2 : 0;
    }
  }
  if (options.tiny) {
    options.pairs = 1;
  } else {
    options.pairs = std::max(options.pairs, 5);
  }
  return options;
}

// Picks the normal or the tiny count.
inline long Count(const Options& options, long normal, long tiny) { return options.tiny ? tiny : normal; }

// One timed run of one side: returns operations per second (higher is
// better), or a negative value when the work went wrong.
using Side = std::function<double()>;

// Wall-clock seconds of work().
template <typename F>
double Seconds(F&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Row {
  std::string name;  // what is measured
  std::string peer;  // what it is measured against
  std::string unit;  // of the two rates
  double ours = 0;   // median rate of our side
  double theirs = 0;
  double ratio = 0;  // median of the per-pair ratios ours/theirs: above 1, ours is faster
  double goal = 0;   // the ratio we aim for; 0: none
  int pairs = 0;
  bool failed = false;
};

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

class Table {
 public:
  explicit Table(Options options) : m_options(options) {}

  // Runs the pairs of one row (after one unmeasured warm-up run of each
  // side) and prints it at once.
  const Row& Compare(std::string name, std::string peer, std::string unit, const Side& ours,
                     const Side& theirs, double goal = 0) {
    Row row{std::move(name), std::move(peer), std::move(unit)};
    row.goal = goal;
    if (m_options.only != 0) {
      const Side& side = m_options.only == 1 ? ours : theirs;
      for (int i = 0; i < m_options.pairs && !row.failed; ++i) row.failed = side() < 0;
      m_rows.push_back(row);
      return m_rows.back();
    }
    if (!m_options.tiny && (ours() < 0 || theirs() < 0)) row.failed = true;
    std::vector<double> oursRates, theirRates, ratios;
    for (int i = 0; i < m_options.pairs && !row.failed; ++i) {
      double a, b;
      if (i % 2 == 0) {
        a = ours();
        b = theirs();
      } else {
        b = theirs();
        a = ours();
      }
      if (a < 0 || b < 0) {
        row.failed = true;
        break;
      }
      oursRates.push_back(a);
      theirRates.push_back(b);
      ratios.push_back(b > 0 ? a / b : 0);
    }
    row.pairs = static_cast<int>(ratios.size());
    row.ours = Median(oursRates);
    row.theirs = Median(theirRates);
    row.ratio = Median(ratios);
    if (m_rows.empty()) PrintHeader();
    m_rows.push_back(row);
    Print(row);
    return m_rows.back();
  }

  // Whether every row ran without a wrong result.
  bool Ok() const {
    return std::none_of(m_rows.begin(), m_rows.end(), [](const Row& r) { return r.failed; });
  }

  // Prints the closing line; exit status for main.
  int Finish(const char* program) const {
    if (const char* path = std::getenv("PALVO_BENCH_TABLE"); path && *path) {
      if (FILE* file = std::fopen(path, "a")) {
        for (const Row& r : m_rows) {
          std::fprintf(file, "%s\t%s\t%s\t%s\t%.4g\t%.4g\t%.3f\t%.2f\t%d\t%d\n", program, r.name.c_str(),
                       r.peer.c_str(), r.unit.c_str(), r.ours, r.theirs, r.ratio, r.goal, r.pairs,
                       r.failed ? 1 : 0);
        }
        std::fclose(file);
      }
    }
    if (!Ok()) {
      std::printf("%s: a side delivered wrong or incomplete results\n", program);
      return 1;
    }
    return 0;
  }

  const Options& options() const { return m_options; }

 private:
  static void PrintHeader() {
    std::printf("%-34s %-30s %12s %12s %-10s %7s %6s %s\n", "measured", "peer", "ours", "peer", "unit",
                "ratio", "goal", "");
  }

  static void Print(const Row& r) {
    const char* verdict = r.failed ? "FAILED" : r.goal <= 0 ? "" : r.ratio >= r.goal ? "met" : "missed";
    char goal[16] = "-";
    if (r.goal > 0) std::snprintf(goal, sizeof goal, "%.2f", r.goal);
    std::printf("%-34s %-30s %12.4g %12.4g %-10s %7.2f %6s %s\n", r.name.c_str(), r.peer.c_str(), r.ours,
                r.theirs, r.unit.c_str(), r.ratio, goal, verdict);
    std::fflush(stdout);
  }

  Options m_options;
  std::vector<Row> m_rows;
};

// Keeps the compiler from dropping a computed value.
template <typename T>
inline void KeepValue(const T& value) {
  asm volatile("" : : "r,m"(value) : "memory");
}

}  // namespace palvo::bench
