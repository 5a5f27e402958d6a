#pragma once

// Side-by-side measurement of one of our paths against a peer doing the same
// work in the same program: the two run alternately (which goes first swaps
// every pair), each pair gives one ratio, and the median ratio of all pairs
// is what a row reports. A machine that is busy with other work slows both
// sides of a pair alike, so the ratio stays meaningful where absolute
// figures do not. Where no other program does the same work a row gives an
// absolute figure (a median) instead.
//
// Every row has a goal: a ratio at least as high, or a figure at most or at
// least as large, and prints whether it met it. A row whose work went wrong
// (a lost, cut or corrupted message, a count that does not add up) is
// FAILED, and a program with a failed row exits non-zero; a missed goal does
// not change the exit status (CTest's smoke runs check the work, never the
// time).
//
// Every benchmark program takes:
//   --tiny       (or PALVO_BENCH_TINY=1) a smoke run with tiny counts, for CI
//   --pairs N    pairs per row (default 9, at least 5 unless tiny)
//   --only ours|peer  runs one side alone, for a profiler (no ratios)
//   --row TEXT   measures only the rows whose name holds TEXT
// and appends its rows to the file named by PALVO_BENCH_TABLE, when set, for
// scripts/run.sh's summary, one line per row, fields separated by tabs:
//   program, measured, peer ("-" for a figure), unit, ours, peer's,
//   figure (the ratio, or the absolute figure), goal, ">=" or "<=",
//   pairs or runs, 1 when the row failed
// (scripts/run.sh prints them).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace palvo::bench {

struct Options {
  bool tiny = false;
  int pairs = 9;
  // 0 both sides; 1 ours alone; 2 the peer alone.
  int only = 0;
  // Only the rows whose name holds this text; all when empty.
  std::string row;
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
    } else if (std::strcmp(argv[i], "--row") == 0 && i + 1 < argc) {
      options.row = argv[++i];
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

// Which side of its goal a row's figure must be on.
enum class Goal { AtLeast, AtMost };

struct Row {
  std::string name;  // what is measured
  std::string peer;  // what it is measured against; "-" for an absolute figure
  std::string unit;  // of the two rates, or of the figure
  double ours = 0;   // median rate of our side (the figure itself for an absolute row)
  double theirs = 0;
  // The median of the per-pair ratios ours/theirs (above 1, ours is
  // faster), or the absolute figure.
  double figure = 0;
  double goal = 0;
  Goal direction = Goal::AtLeast;
  int pairs = 0;  // pairs, or runs of an absolute figure
  bool failed = false;

  bool Met() const { return !failed && (direction == Goal::AtLeast ? figure >= goal : figure <= goal); }
  const char* Verdict() const { return failed ? "FAILED" : Met() ? "met" : "missed"; }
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
  // side) and prints it at once. goal: the least ratio that meets it.
  // A side that throws fails the row.
  const Row& Compare(std::string name, std::string peer, std::string unit, const Side& ours,
                     const Side& theirs, double goal) {
    const Side checkedOurs = Checked(ours), checkedTheirs = Checked(theirs);
    return CompareSides(std::move(name), std::move(peer), std::move(unit), checkedOurs, checkedTheirs, goal);
  }

 private:
  static Side Checked(const Side& side) {
    return [&side]() -> double {
      try {
        return side();
      } catch (const std::exception& e) {
        std::printf("a side failed: %s\n", e.what());
      } catch (...) {
        std::printf("a side failed\n");
      }
      return -1;
    };
  }

  const Row& CompareSides(std::string name, std::string peer, std::string unit, const Side& ours,
                          const Side& theirs, double goal) {
    Row row{std::move(name), std::move(peer), std::move(unit)};
    row.goal = goal;
    if (!Wanted(row.name)) return m_skipped;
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
    row.figure = Median(ratios);
    return Add(std::move(row));
  }

 public:
  // A ratio measured elsewhere (Google Benchmark's interleaved repetitions):
  // the rates of the two sides, higher is better.
  const Row& Ratio(std::string name, std::string peer, std::string unit, double ours, double theirs,
                   double goal, int pairs, bool failed = false) {
    Row row{std::move(name), std::move(peer), std::move(unit)};
    row.ours = ours;
    row.theirs = theirs;
    row.figure = theirs > 0 ? ours / theirs : 0;
    row.goal = goal;
    row.pairs = pairs;
    row.failed = failed || ours <= 0 || theirs <= 0;
    return Add(std::move(row));
  }

  // An absolute figure against its goal (no other program does the work).
  const Row& Figure(std::string name, std::string unit, double figure, Goal direction, double goal, int runs,
                    bool failed = false) {
    Row row{std::move(name), "-", std::move(unit)};
    row.ours = figure;
    row.figure = figure;
    row.direction = direction;
    row.goal = goal;
    row.pairs = runs;
    row.failed = failed || runs == 0;
    return Add(std::move(row));
  }
  // The median of the runs' figures; a row without runs failed.
  const Row& Figure(std::string name, std::string unit, const std::vector<double>& runs, Goal direction,
                    double goal, bool failed = false) {
    return Figure(std::move(name), std::move(unit), Median(runs), direction, goal,
                  static_cast<int>(runs.size()), failed);
  }

  // Whether a row of that name is to be measured (--row).
  bool Wanted(const std::string& name) const {
    return m_options.row.empty() || name.find(m_options.row) != std::string::npos;
  }

  // Whether every row ran without a wrong result.
  bool Ok() const {
    return std::none_of(m_rows.begin(), m_rows.end(), [](const Row& r) { return r.failed; });
  }

  // Writes the rows to PALVO_BENCH_TABLE and prints the closing line; the
  // exit status for main.
  int Finish(const char* program) const {
    if (const char* path = std::getenv("PALVO_BENCH_TABLE"); path && *path) {
      if (FILE* file = std::fopen(path, "a")) {
        for (const Row& r : m_rows) {
          std::fprintf(file, "%s\t%s\t%s\t%s\t%.4g\t%.4g\t%.4g\t%.4g\t%s\t%d\t%d\n", program, r.name.c_str(),
                       r.peer.c_str(), r.unit.c_str(), r.ours, r.theirs, r.figure, r.goal,
                       r.direction == Goal::AtLeast ? ">=" : "<=", r.pairs, r.failed ? 1 : 0);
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
  const Row& Add(Row row) {
    if (!Wanted(row.name)) return m_skipped;
    if (m_rows.empty()) PrintHeader();
    m_rows.push_back(std::move(row));
    if (m_options.only == 0) Print(m_rows.back());
    return m_rows.back();
  }

  static void PrintHeader() {
    std::printf("%-40s %-30s %12s %12s %-10s %9s %10s %s\n", "measured", "peer", "ours", "peer", "unit",
                "figure", "goal", "");
  }

  static void Print(const Row& r) {
    char theirs[24] = "-";
    if (r.peer != "-") std::snprintf(theirs, sizeof theirs, "%.4g", r.theirs);
    char goal[24];
    std::snprintf(goal, sizeof goal, "%s %.3g", r.direction == Goal::AtLeast ? ">=" : "<=", r.goal);
    std::printf("%-40s %-30s %12.4g %12s %-10s %9.3g %10s %s\n", r.name.c_str(), r.peer.c_str(), r.ours,
                theirs, r.unit.c_str(), r.figure, goal, r.Verdict());
    std::fflush(stdout);
  }

  Options m_options;
  std::vector<Row> m_rows;
  Row m_skipped;  // what a row left out by --row gives back
};

// Keeps the compiler from dropping a computed value.
template <typename T>
inline void KeepValue(const T& value) {
  asm volatile("" : : "r,m"(value) : "memory");
}

}  // namespace palvo::bench
