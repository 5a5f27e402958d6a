#pragma once

// The exchange between a printing job and the Tolvex driver: a 1050-byte
// shared block and two semaphores, notify (driver to job) and write (job to
// driver), taken in turns so that one side at a time touches the block.
//
// The job makes the three objects with names of its own (random per job,
// created exclusively with mode 0600, unlinked at the job's end) and hands
// them to the driver on its command line:
//   TolvexDriver <block> <notify> <write> <document path> <dpi>
// Fixed machine-wide names would let two users' jobs cross and let any local
// process read the block or feed pages.
//
// The driver's side:
// 1. notify at the document's start, wait for write; the job has written the
//    output folder (UTF-16, ending in "/") and the document id (UTF-16);
// 2. per page n: write "<folder><id>_<n>.bmp", store n at kPageNumber,
//    notify, wait for write; when the abort flag is set after a write, set
//    the done flag, notify and stop;
// 3. at the end set the done flag, notify, wait for write;
// 4. on failure store an error code, notify and wait for write (a job that
//    cancels then sets the abort flag: done, notify, stop).

#include <cstddef>
#include <cstdint>

namespace palvo::tolvex {

inline constexpr std::size_t kBlockSize = 1050;
inline constexpr std::size_t kFolder = 0;        // 260 UTF-16 units, zero-terminated
inline constexpr std::size_t kDocumentId = 520;  // 260 UTF-16 units, zero-terminated
inline constexpr std::size_t kTextUnits = 260;
inline constexpr std::size_t kPageNumber = 1040;  // uint32, little-endian
inline constexpr std::size_t kAbortFlag = 1044;   // uint8, set by the job
inline constexpr std::size_t kDoneFlag = 1045;    // uint8, set by the driver
inline constexpr std::size_t kErrorCode = 1046;   // int32, set by the driver

// The driver's error codes.
inline constexpr std::int32_t kErrorFailed = 1;
inline constexpr std::int32_t kErrorOutOfMemory = 8;
inline constexpr std::int32_t kErrorDiskFull = 112;

inline constexpr const char* kDriverProgram = "TolvexDriver";

}  // namespace palvo::tolvex
