#pragma once

// The log of a fuzz target: error lines only, into one small file in the
// temporary folder that every target shares, so that the lines about bad
// input are still formatted (and masked) but the terminal stays quiet and the
// disk does not fill.

#include <filesystem>
#include <fstream>
#include <string>

#include "palvo/LogController.h"

namespace palvo::fuzz {

inline bool QuietLog() {
  const std::string folder = (std::filesystem::temp_directory_path() / "palvo-fuzz-log").string();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const std::string options = folder + "/log_options.xml";
  std::ofstream(options)
      << "<log_options><level>2</level><folder>" << folder
      << "</folder><file>fuzz.log</file><max_size>1048576</max_size><max_files>1</max_files>"
         "</log_options>";
  return CLogController::getInstance()->Initialize(options);
}

}  // namespace palvo::fuzz
