#pragma once

// Palvo's logger: a small thread-safe file logger.
//
// One process-wide logger, configured from "log_options.xml" (our own
// format, described in LogOptions.h and shipped as data/log_options.xml),
// writing under the data folder it is given (<data>/log unless the options
// name another folder), so that every client's data folder has a log of its
// own. Any thread: lines from several threads never mix.
//
// A line reads "2024-05-01 12:34:56.789 [pid:tid] L3 NOTIFY text": local
// time, process id, kernel thread id, level, category, text. Line breaks and other control
// characters in the text are escaped so that one call is one line, and the
// line is cut to kMaxLine bytes. Secrets never reach a line: callers mask
// what they build (palvo::log::MaskSecrets), and makeLog masks again before
// writing.
//
// Before Initialize (and when the log file cannot be opened) lines at level
// 2 or below go to standard error and all others are dropped.

#include <cstdarg>
#include <memory>
#include <string>

class CLogController {
 public:
  // Longest line written, in bytes, without its line feed.
  static constexpr std::size_t kMaxLine = 8191;
  // Output level until the options say otherwise.
  static constexpr int kDefaultLevel = 3;
  // Lines at or below this level reach standard error before Initialize.
  static constexpr int kEarlyStderrLevel = 2;

  static CLogController* getInstance();

  // The product uses getInstance; tests make loggers of their own.
  CLogController();
  ~CLogController();
  CLogController(const CLogController&) = delete;
  CLogController& operator=(const CLogController&) = delete;

  // Reads the options file and opens the log file under dataFolder (the
  // default data folder, $XDG_DATA_HOME/Palvo, when it is empty); may be
  // called again to switch files. A missing or unreadable options file keeps
  // the defaults and gives false, as does a log file that cannot be opened.
  bool Initialize(const std::string& optionsPath, const std::string& dataFolder = {});

  // Lines above this level are not written.
  int GetOutputLevel() const;

  void makeLog(int level, const char* category, const std::string& text);
  // Traffic lines of the network code, level 5, categories "SEND" and "RECV".
  void debugSend(const std::string& text);
  void debugRecv(const std::string& text);

  // The file lines go to; empty while lines go to standard error only.
  std::string GetLogFilePath() const;

 private:
  struct State;
  std::unique_ptr<State> m_state;
};
