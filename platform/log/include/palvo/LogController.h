#pragma once

// Stand-in for the makers' logging library.
//
// One process-wide logger, configured from "log_options.xml" (our own
// format), writing under the data folder. Any thread. Lines are cut to
// kMaxLine bytes. Secrets never reach a line: callers mask what they build
// (palvo::log::MaskSecrets), and the logger masks again before writing.

#include <cstdarg>
#include <string>

class CLogController {
 public:
  // Longest line written, in bytes.
  static constexpr std::size_t kMaxLine = 8191;

  static CLogController* getInstance();

  // Reads the options file; a missing or unreadable file keeps the defaults
  // and gives false.
  bool Initialize(const std::string& optionsPath);

  // Lines above this level are not written.
  int GetOutputLevel() const;

  void makeLog(int level, const char* category, const std::string& text);
  // Traffic lines of the network code.
  void debugSend(const std::string& text);
  void debugRecv(const std::string& text);
};
