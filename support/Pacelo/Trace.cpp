/*
 * Formats trace lines into a fixed buffer for the log and supplies the millisecond tick used for
 * time differences.
 */
#include "Trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "palvo/Log.h"

namespace pacelo {

void Trace(const char* format, ...) {
  if (CLogController::getInstance()->GetOutputLevel() < kTraceLevel) return;
  char line[512];
  va_list args;
  va_start(args, format);
  // Text beyond 511 characters is cut off, still ending in a null.
  std::vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  // One call is one line already.
  const std::size_t length = std::strlen(line);
  if (length > 0 && line[length - 1] == '\n') line[length - 1] = '\0';
  PALVO_LOG(kTraceLevel, "%s", line);
}

std::uint32_t MonotonicTickMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const auto ms =
      static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
  // Keeping the low 32 bits makes the count wrap after about 49.7 days.
  return static_cast<std::uint32_t>(ms);
}

}  // namespace pacelo
