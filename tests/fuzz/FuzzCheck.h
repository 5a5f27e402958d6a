#pragma once

// The checks of the fuzz targets beyond "no crash": a failed one stops the
// run with its reason, so libFuzzer keeps the input as a crash file.

#include <cstdio>
#include <cstdlib>

namespace palvo::fuzz {

[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

inline void Check(bool condition, const char* what) {
  if (!condition) Fail(what);
}

}  // namespace palvo::fuzz
