#pragma once

// The automatic test mode: "PerformanceTest.txt" beside the program, present
// at start, switches it on, and only in builds configured for testing
// (PALVO_TEST_MODE). Then message boxes answer themselves and reminder
// windows accept at once. A release build never does either because of a
// file. The flag is fixed at start and logged once when on.
//
// Any thread.

#include <QString>

namespace quarv {

class TPerformanceTestFlag {
 public:
  static constexpr const char* kFileName = "PerformanceTest.txt";

  // Reads the folder once, now.
  TPerformanceTestFlag(const QString& programDir, bool buildAllows);
  bool Value() const { return m_value; }

 private:
  bool m_value;
};

// Whether this build lets the file switch the mode on.
bool PerformanceTestAllowedByBuild();
// The flag of this process, fixed at its first call.
bool IsPerformanceTest();

}  // namespace quarv
