#pragma once

// What the document benchmarks share: a temporary folder of their own, the
// command lines of their peers, and a count of the files they wrote.

#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "office/Process.h"

namespace palvo::bench {

struct TempFolder {
  std::string path;
  explicit TempFolder(const std::string& name) {
    std::string pattern = "/tmp/palvo-bench-" + name + "-XXXXXX";
    if (::mkdtemp(pattern.data())) path = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
};

// Runs a command line from its argument vector; true when it exited with 0.
inline bool Command(const std::vector<std::string>& argv, const std::string& output = {}) {
  palvo::office::Process p;
  return p.Start(argv, {}, output) &&
         p.Wait(std::chrono::minutes(10)) == palvo::office::Process::End::Exited && p.ExitCode() == 0;
}

inline std::size_t FilesIn(const std::string& folder, const std::string& extension) {
  std::size_t n = 0;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec))
    n += e.path().extension() == extension;
  return n;
}

}  // namespace palvo::bench
