#pragma once

// Slidora: a presentation shown live inside a window of the GUI. Each open
// presentation runs its own viewer program, Kronel, on a private channel
// (ViewerProtocol.h), and is steered page by page and animation step by
// animation step; Slidora keeps for each page how many steps exist and how
// many have been shown, so that a page can be reached in a given state.
//
// The host window is a message-window handle (msgwin) that carries the
// native X11 id of the GUI's host widget (msgwin::SetNativeWindow): the
// viewer places the show inside that window, and the host handle receives
// 1226 (page, steps shown), 1227 (slides), 1229 (slide area) and 1231 (step
// over; lParam 1 at the end of the show). Those arrive on the presentation's
// own thread.
//
// Texts are zero-terminated UTF-16 paths. Any thread, except that a
// presentation is never closed from inside its host's procedure (that runs
// on the presentation's own thread).

#include <cstdint>

#include "msgwin/MsgWin.h"

#define SLIDORA_EXPORT extern "C" __attribute__((visibility("default")))

// Results of OpenPptFile.
enum SlidoraOpenResult : int {
  kSlidoraOpened = 0,
  kSlidoraBadPath = 1,      // empty, or longer than PATH_MAX bytes in UTF-8
  kSlidoraNoChannel = 2,    // the channel could not be made
  kSlidoraNoPlacement = 3,  // the placement block could not be sent
  kSlidoraNoViewer = 4,     // the viewer did not start, or ended before it showed the presentation
};

// Opens fileName in a viewer placed at (x, y, width, height) in host. *id is
// 0 for a new presentation, or an open one whose viewer is replaced; it
// receives the id on success. Waits up to 5 s for the first page report.
SLIDORA_EXPORT int OpenPptFile(int* id, palvo::msgwin::Handle host, int x, int y, int width, int height,
                               const char16_t* fileName);
// 1 after closing (the viewer is gone), 0 for an unknown id.
SLIDORA_EXPORT int ClosePptFile(int id);
// One step forward (direction 1) or back (0): 1 when issued or answered, 0
// for an unknown id, another page operation running, or another direction.
SLIDORA_EXPORT int DoPage(int id, int direction);
// Queues a jump to page (from 1) with steps animation steps shown: 1, or 0
// for an unknown id.
SLIDORA_EXPORT int ToPageNum(int id, int page, int steps);
// Repaints the show when no jump is queued.
SLIDORA_EXPORT void Refresh(int id);
// The viewer's windows from its first report (native ids): windows[0] the
// show's window, windows[1] its slide window. Untouched for an unknown id.
SLIDORA_EXPORT void GetPptHwnd(int id, std::uint64_t* windows);
// The page last reported, 0 for an unknown id.
SLIDORA_EXPORT int GetCurPageNum(int id);
// The input-lock delay of every presentation (in half-second ticks times
// two); returns it.
SLIDORA_EXPORT int SetNextPageDelayTime(int delay);
// Pauses or resumes the running animation.
SLIDORA_EXPORT void PauseAnimateCurPage(int id);
// Stored (low 8 bits); nothing depends on it.
SLIDORA_EXPORT void SetAutoViewPageNum(int id, int n);
