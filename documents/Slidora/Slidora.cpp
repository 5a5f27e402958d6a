/*
 * Turns the exported C calls into calls on presentations looked up by id. Each call finds its
 * presentation anew, so an id closed meanwhile yields 0 or does nothing.
 */
#include "Slidora.h"

#include "SlidoraImpl.h"

namespace sl = palvo::slidora;

int OpenPptFile(int* id, palvo::msgwin::Handle host, int x, int y, int width, int height,
                const char16_t* fileName) {
  return sl::Open(id, host, x, y, width, height, fileName);
}

int ClosePptFile(int id) { return sl::Close(id); }

int DoPage(int id, int direction) {
  // The shared pointer keeps the presentation alive until this call returns, even if another
  // thread closes it meanwhile.
  auto ppt = sl::Find(id);
  return ppt ? ppt->DoPage(direction) : 0;
}

int ToPageNum(int id, int page, int steps) {
  auto ppt = sl::Find(id);
  if (!ppt) return 0;
  // The 1 only says that the jump was queued.
  ppt->QueueJump(page, steps);
  return 1;
}

void Refresh(int id) {
  if (auto ppt = sl::Find(id)) ppt->Refresh();
}

void GetPptHwnd(int id, std::uint64_t* windows) {
  if (auto ppt = sl::Find(id)) ppt->GetWindows(windows);
}

int GetCurPageNum(int id) {
  auto ppt = sl::Find(id);
  return ppt ? ppt->CurrentPage() : 0;
}

int SetNextPageDelayTime(int delay) {
  sl::SetLockDelay(delay);
  return delay;
}

void PauseAnimateCurPage(int id) {
  if (auto ppt = sl::Find(id)) ppt->PauseAnimation();
}

void SetAutoViewPageNum(int id, int n) {
  if (auto ppt = sl::Find(id)) ppt->SetAutoViewPageNum(n);
}
