#pragma once

// What a conversion of a shared document needs beyond its whiteboard
// object: the document libraries, loaded by absolute path from the module's
// own folder (never through a search path), the Slidex job table, and the
// conversion threads, joined when the module ends.
//
//   Pagetta.so  the printing job (Pnt_*), loaded when a conversion starts
//   Pixoran.so  ConvertBmpToJpg, loaded when a conversion starts
//   Slidex.so   ChangePptFile, opened while the job table holds a job
//
// Any thread.

#include <cstdint>
#include <functional>
#include <string>

#include "pixoran/Pixoran.h"

class CWhiteBoardObj;

namespace skribo {

// The folder the libraries are loaded from: the module file's own, ending
// with "/". A test whose program holds the module's objects names the
// folder of the built libraries instead; empty goes back to the module's.
std::string LibraryFolder();
void SetLibraryFolder(const std::string& folder);

// The six Pagetta functions; all found, or the load fails.
struct PagettaTable {
  int (*Create)(const char16_t* fromFile, const char16_t* toPath, int cookie) = nullptr;
  int (*Begin)(std::uintptr_t window, const char16_t* format, int reserved) = nullptr;
  int (*TotalPages)() = nullptr;
  int (*GetPageName)(std::uint32_t index, char16_t* buffer, std::uint32_t length) = nullptr;
  int (*Cancel)() = nullptr;
  int (*ClearAll)() = nullptr;
};
// False, with the reason logged, when Pagetta.so or one of its functions
// is missing. The library stays loaded: its job thread may outlive the
// object that started it.
bool LoadPagettaLib(PagettaTable& table);
// Null, logged, when Pixoran.so or its export is missing. Stays loaded.
palvo::pixoran::ConvertBmpToJpgFn LoadPixoran();

// Slidex's export callback: (job id, kind, page file name, page number).
using SlidexCallback = void (*)(int jobId, int code, const char16_t* text, int number);
struct SlidexFunctions {
  int (*ChangePptFile)(int jobId, const char16_t* source, const char16_t* outFolder, char16_t* nameBuffer,
                       int type, SlidexCallback onProc, int* slideCount) = nullptr;
  void (*StopChangePpt)(int jobId) = nullptr;
};
// The object enters the job table under the smallest positive free id,
// Slidex loaded for it; 0 when Slidex cannot be loaded.
int EnterSlidexJob(CWhiteBoardObj* object);
// The entry goes; the last one closes Slidex's handle (outside the
// table's lock: a callback may be waiting for it).
void LeaveSlidexJob(int jobId);
// Slidex's functions while the job is in the table.
SlidexFunctions SlidexOf(int jobId);
// Runs fn on the job's object under the table's lock; nothing for an
// unknown job.
void WithSlidexJob(int jobId, const std::function<void(CWhiteBoardObj&)>& fn);

// A conversion's job cookie: a module-wide count from 0 to 32767.
int NextCtrlID();

// A conversion thread; JoinConversionThreads waits for every one started.
void StartConversionThread(std::function<void()> body);
void JoinConversionThreads();

}  // namespace skribo
