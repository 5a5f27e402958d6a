/*
 * Prints a failed check to stderr first, then logs it, and aborts.
 */
#include "base/Assert.h"

#include <cstdio>
#include <cstdlib>

#include "palvo/Log.h"

namespace Fundara {

void AssertFailed(const char* text, const char* file, int line) {
  std::fprintf(stderr, "Assertion failed: %s (%s:%d)\n", text, file, line);
  // Flushed here because abort() need not flush open streams.
  std::fflush(stderr);
  ::palvo::log::Write(1, file, line, "Assertion failed: %s", text);
  std::abort();
}

}  // namespace Fundara
