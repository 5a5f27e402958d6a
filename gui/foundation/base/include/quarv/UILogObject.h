#pragma once

// The GUI program's log file: one text line per entry, filtered by entry
// type, with a size limit and roll-over. Configured once, at creation, from
// the section [LogConfig] of UIConfig.ini. Passwords and one-time codes are
// masked in every line.
//
// Any thread may write; one lock serialises the whole write, including
// opening and roll-over. The nesting depth is shared by all threads.

#include <QDateTime>
#include <QFile>
#include <QString>
#include <cstdint>
#include <functional>
#include <mutex>

#include "quarv/QuarvRtti.h"

namespace quarv {

QUARV_ENUM(TLogMsgType, lmtEmpty, lmtInfo, lmtWarning, lmtError, lmtAssert, lmtExcept, lmtEnter, lmtLeave,
           lmtSend, lmtPost, lmtRecv, lmtDebug)

// Replaces the values of passwords, authorisations and one-time codes in a
// text ("key=value", "key: value", quoted values, "<key>value</key>") with "******".
QString MaskLogSecrets(const QString& text);

// The log file's path: the given folder (created when missing) or, without
// one, the "Log" folder of the per-user data folder; then the program's name
// and ".log".
QString GetLogFileName(const QString& logFolder);

class TUILogObject {
 public:
  using Clock = std::function<QDateTime()>;
  using DebugOutput = std::function<void(const QString&)>;

  // Defaults in force before any file is read.
  static constexpr int64_t kDefaultMaxSize = 1048576;
  static constexpr uint32_t kDefaultMask =
      (1u << lmtWarning) | (1u << lmtError) | (1u << lmtAssert) | (1u << lmtExcept);

  // Reads UIConfig.ini; the clock gives local time (the system clock when
  // empty) and the debug output stands in for the debugger's output (stderr
  // when empty).
  explicit TUILogObject(const QString& configFile, Clock clock = {}, DebugOutput debugOutput = {});
  ~TUILogObject();
  TUILogObject(const TUILogObject&) = delete;
  TUILogObject& operator=(const TUILogObject&) = delete;

  // Reads [LogConfig]; a missing file or section keeps the defaults.
  void LoadConfig(const QString& configFile);
  // Writes one entry. module: an address inside the module that writes
  // (null for the program).
  void WriteLog(const void* module, const QString& text, const QString& logFolder, TLogMsgType type);

  uint32_t TypeMask() const { return m_mask; }
  int64_t MaxSize() const { return m_maxSize; }
  bool Overwrite() const { return m_overwrite; }
  bool DebugOutputEnabled() const { return m_debugOutputEnabled; }

 private:
  bool OpenLocked(const QString& fileName);
  void RollOverLocked(const QString& fileName);
  void DebugLine(const QString& line) const;

  std::mutex m_lock;
  uint32_t m_mask = kDefaultMask;
  int64_t m_maxSize = kDefaultMaxSize;
  bool m_overwrite = true;
  bool m_debugOutputEnabled = false;
  QFile m_file;
  int m_depth = 0;
  Clock m_clock;
  DebugOutput m_debugOutput;
};

// The process's one log object, configured from UIConfig.ini in the shipped
// data folder on first use.
TUILogObject& GetUILogObject();

}  // namespace quarv
