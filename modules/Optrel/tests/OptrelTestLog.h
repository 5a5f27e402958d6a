#pragma once

// The log of the module's tests: every line up to the detail level, in a
// folder of the suite's, and read back whole.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "TestMedia.h"
#include "palvo/LogController.h"

namespace optrel::test {

inline void StartLog(const mediolo::test::TempDir& dir) {
  const std::string options = dir.File("log_options.xml");
  std::ofstream(options) << "<log_options><level>5</level></log_options>\n";
  ASSERT_TRUE(CLogController::getInstance()->Initialize(options, dir.File("data")));
}

inline std::string ReadLog() {
  std::ifstream in(CLogController::getInstance()->GetLogFilePath());
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace optrel::test
