#pragma once

// The project's log macros. A line is "FILE = <file> LINE = <n> " followed by
// the printf-style text, written with category "NOTIFY".
//   PALVO_LOG(level, fmt, ...)   at the given level
//   PALVO_LOG_DETAIL(fmt, ...)   level 5, only when the output level is above 4
//   PALVO_LOG_ERROR(fmt, ...)    level 2, only when the output level is above 2

#include "palvo/LogController.h"

namespace palvo::log {

// Formats and writes one line; cuts it to CLogController::kMaxLine.
void Write(int level, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// Replaces the values of passwords, proxy authorisation and the SIP password
// attribute in a text with "******".
std::string MaskSecrets(const std::string& text);

}  // namespace palvo::log

#define PALVO_LOG(level, ...) ::palvo::log::Write((level), __FILE__, __LINE__, __VA_ARGS__)
#define PALVO_LOG_DETAIL(...)                                                           \
  do {                                                                                  \
    if (CLogController::getInstance()->GetOutputLevel() > 4) PALVO_LOG(5, __VA_ARGS__); \
  } while (0)
#define PALVO_LOG_ERROR(...)                                                            \
  do {                                                                                  \
    if (CLogController::getInstance()->GetOutputLevel() > 2) PALVO_LOG(2, __VA_ARGS__); \
  } while (0)
