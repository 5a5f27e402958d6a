#pragma once

#include <cstdint>

namespace pacelo {

// Log level of the trace lines (queue samples and rate estimates): above the
// detail level, so they are written only when asked for.
inline constexpr int kTraceLevel = 6;

// Writes one trace line when the log's output level lets it through. Any thread.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Milliseconds of the monotonic clock, wrapping like a 32-bit tick count.
std::uint32_t MonotonicTickMs();

}  // namespace pacelo
