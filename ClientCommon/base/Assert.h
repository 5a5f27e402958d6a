#pragma once

// Checks for our own mistakes (wrong thread, broken invariant), never for
// outside input, which gets an error value instead. A failed check writes the
// condition, file and line to stderr and the log and stops debug and test
// builds; release builds (NDEBUG) compile it away.
//
//   FUNDARA_ASSERT(cond)
//   FUNDARA_ASSERT_MSG(cond, "text")
//   FUNDARA_ASSERT_ON_WORKER(pool, key)   the caller runs on the worker that
//                                         key selects in that ThreadPool

namespace Fundara {

[[noreturn]] void AssertFailed(const char* text, const char* file, int line);

}  // namespace Fundara

#ifdef NDEBUG
#define FUNDARA_ASSERT_MSG(cond, text) ((void)0)
#else
#define FUNDARA_ASSERT_MSG(cond, text) \
  ((cond) ? (void)0 : ::Fundara::AssertFailed((text), __FILE__, __LINE__))
#endif
#define FUNDARA_ASSERT(cond) FUNDARA_ASSERT_MSG(cond, #cond)
#define FUNDARA_ASSERT_ON_WORKER(pool, key) \
  FUNDARA_ASSERT_MSG((pool).RunsOnWorker(key), "runs on worker " #key " of " #pool)
