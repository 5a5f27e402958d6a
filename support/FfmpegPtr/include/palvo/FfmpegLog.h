#pragma once

// FFmpeg's own messages (and through it the codecs': libx264's statistics)
// go to Palvo's log at detail level, never to standard error. FFmpeg has one
// route for the whole process, so every library of Palvo's that uses FFmpeg
// installs this same one.

#include <cstdarg>
#include <cstring>
#include <mutex>

#include "palvo/Log.h"

extern "C" {
#include <libavutil/log.h>
}

namespace palvo::ffmpeg {

inline void OnMessage(void* context, int level, const char* format, va_list arguments) {
  // Longest line kept; FFmpeg's own lines are far shorter.
  constexpr int kMaxMessage = 1024;
  // Verbose and debug chatter is dropped; the rest is detail for our log.
  if (level > AV_LOG_INFO || CLogController::getInstance()->GetOutputLevel() <= 4) return;
  char line[kMaxMessage];
  int printPrefix = 1;
  va_list copy;
  va_copy(copy, arguments);
  av_log_format_line2(context, level, format, copy, line, sizeof(line), &printPrefix);
  va_end(copy);
  std::size_t length = std::strlen(line);
  while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) line[--length] = '\0';
  if (length > 0) PALVO_LOG(5, "FFmpeg: %s", line);
}

// Installs the route; any thread, as often as wanted.
inline void RouteMessagesToLog() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_callback(&OnMessage); });
}

}  // namespace palvo::ffmpeg
