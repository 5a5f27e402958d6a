#pragma once

// A printer driver played by the test program itself: a test names its own
// program in PALVO_TOLVEX_DRIVER and its part in PALVO_SCRIPTED_TOLVEX, and
// the program, started again by the printing job, plays that part instead
// of running its tests. Parts:
//   "pages:<n>[:<bytes>]"  n BMP pages (of that size), then done
//   "error:<code>"         the driver's error code; done once aborted
//   "silent"               the job's data read, then nothing
//   "die"                  exits at once without the done flag
//   "mute"                 never answers
//   "hold"                 waits for the abort, then done

namespace palvo::docfixtures {

inline constexpr const char* kScriptedTolvexFlag = "PALVO_SCRIPTED_TOLVEX";

// In a program started as the driver, plays the part and exits; returns 0
// otherwise. Call it from a static initialiser of the test program.
int PlayScriptedTolvex();

}  // namespace palvo::docfixtures
