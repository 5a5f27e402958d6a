// Pagetta's exports: one job at a time behind one lock.
#include "Pagetta.h"

#include <memory>
#include <mutex>
#include <string>

#include "PagettaImpl.h"
#include "palvo/Log.h"
#include "util/Utility.h"

using palvo::pagetta::CPagettaImpl;
using palvo::pagetta::JobState;

namespace {

std::mutex& Lock() {
  static std::mutex* lock = new std::mutex;  // outlives every caller
  return *lock;
}
// Never destroyed as a static: DestroyOnUnload ends the job, and a second end
// by the static's own destructor (whose nulling the optimiser may drop) would
// delete it twice.
std::unique_ptr<CPagettaImpl>& Job() {
  static auto* job = new std::unique_ptr<CPagettaImpl>;
  return *job;
}

std::u16string Text(const char16_t* text) { return text ? std::u16string(text) : std::u16string(); }
const char* Bool(int value) { return value ? "TRUE" : "FALSE"; }

// The library goes: its job is cancelled and its thread ended first.
__attribute__((destructor)) void DestroyOnUnload() {
  std::lock_guard lock(Lock());
  Job().reset();
}

}  // namespace

namespace palvo::pagetta {

// For the tests: the job itself, and its end.
CPagettaImpl* CurrentJob() { return Job().get(); }
void DestroyJob() {
  std::lock_guard lock(Lock());
  Job().reset();
}

}  // namespace palvo::pagetta

int Pnt_Create(const char16_t* fromFile, const char16_t* toPath, int cookie) {
  std::lock_guard lock(Lock());
  const std::u16string from = Text(fromFile), to = Text(toPath);
  PALVO_LOG_DETAIL("Pagetta Pnt_Create, Msg=>> Enter fromFile = %s, toPath = %s, cookie = %d",
                   WideToUtf8(from).c_str(), WideToUtf8(to).c_str(), cookie);
  int result = 0;
  if (from.size() <= palvo::pagetta::kMaxPathUnits && !(Job() && Job()->State() == JobState::Printing)) {
    Job().reset();  // cancels the old job and waits for its thread
    Job() = std::make_unique<CPagettaImpl>();
    result = Job()->Prepare(from, to, cookie) ? 1 : 0;
  }
  PALVO_LOG_DETAIL("Pagetta Pnt_Create, Msg=<< Leave = %s, fromFile = %s, toPath = %s, cookie = %d",
                   Bool(result), WideToUtf8(from).c_str(), WideToUtf8(to).c_str(), cookie);
  return result;
}

int Pnt_Begin(std::uintptr_t hWndNotify, const char16_t* wszFormat, int /*reserved*/) {
  std::lock_guard lock(Lock());
  const std::u16string format = Text(wszFormat);
  PALVO_LOG_DETAIL("Pagetta Pnt_Begin, Msg=>> Enter hWndNotify = %p, wszFormat = %s",
                   reinterpret_cast<void*>(hWndNotify), WideToUtf8(format).c_str());
  const int result = Job() && Job()->Begin(hWndNotify, format) ? 1 : 0;
  PALVO_LOG_DETAIL("Pagetta Pnt_Begin, Msg=<< Leave = %s", Bool(result));
  return result;
}

int Pnt_Cancel() {
  std::lock_guard lock(Lock());
  PALVO_LOG_DETAIL("Pagetta Pnt_Cancel, Msg=>> Enter");
  if (Job()) Job()->Cancel();
  const int result = Job() ? 1 : 0;
  PALVO_LOG_DETAIL("Pagetta Pnt_Cancel, Msg=<< Leave = %s", Bool(result));
  return result;
}

int Pnt_ClearAll() {
  std::lock_guard lock(Lock());
  return 0;
}

int Pnt_TotalPages() {
  std::lock_guard lock(Lock());
  return Job() ? Job()->PageCount() : 0;
}

int Pnt_GetPageName(std::uint32_t dwIndex, char16_t* buff, std::uint32_t bufflen) {
  std::lock_guard lock(Lock());
  std::u16string name;
  int result = 0;
  // The name and its terminator must fit in bufflen - 1 units.
  if (Job() && buff && bufflen > 0 && Job()->PageName(dwIndex, name) && name.size() + 1 <= bufflen - 1) {
    std::copy(name.begin(), name.end(), buff);
    buff[name.size()] = 0;
    result = 1;
  }
  PALVO_LOG_DETAIL("Pagetta Pnt_GetPageName, Msg=<< Leave = %s, dwIndex = %u", Bool(result), dwIndex);
  return result;
}
