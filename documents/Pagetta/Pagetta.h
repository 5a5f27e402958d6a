#pragma once

// Pagetta: prints a document to numbered page pictures through the Tolvex
// driver (a program beside this library that converts with the office suite
// and renders pages with poppler).
//
// Calling order: Pnt_Create, then Pnt_Begin with the window (a msgwin
// handle) that is to receive the progress messages, then one kNewPage per
// finished page, during which Pnt_TotalPages and Pnt_GetPageName may be
// called, until kEndPage, kPrintError or kCancelPrint ends the job;
// Pnt_Cancel at any time. The page list stays readable after the job has
// ended, until the next Pnt_Create. Messages are posted with the cookie of
// Pnt_Create as lParam:
//   kNewPage      wParam: pages in the list now (the page just finished)
//   kEndPage      wParam 0: the document is complete; the job is finished
//   kPrintError   wParam 0: the job failed and has ended; or the driver's
//                 error code: the job goes on until it finishes or is cancelled
//   kCancelPrint  wParam 0: a cancelled job has ended
//
// Texts are zero-terminated UTF-16; BOOL results are 1 or 0. Every export
// may be called from any thread; one lock serialises them.

#include <cstdint>

namespace palvo::pagetta {

constexpr std::uint32_t kNewPage = 1026;
constexpr std::uint32_t kEndPage = 1027;
constexpr std::uint32_t kPrintError = 1028;
constexpr std::uint32_t kCancelPrint = 1029;

}  // namespace palvo::pagetta

#define PAGETTA_EXPORT extern "C" __attribute__((visibility("default")))

// The job is prepared and its work thread is ready. False for a path over 254
// UTF-16 units, while the previous job is printing, and when the driver,
// the document or the output folder is missing.
PAGETTA_EXPORT int Pnt_Create(const char16_t* fromFile, const char16_t* toPath, int cookie);
// Printing has started: format "jpg", "bmp" or "auto" (any case), window a
// msgwin handle; reserved is not read.
PAGETTA_EXPORT int Pnt_Begin(std::uintptr_t hWndNotify, const char16_t* wszFormat, int reserved);
// True when a job exists (its cancellation is requested).
PAGETTA_EXPORT int Pnt_Cancel();
// Always false; does nothing else.
PAGETTA_EXPORT int Pnt_ClearAll();
// Pages in the page list; 0 without a job.
PAGETTA_EXPORT int Pnt_TotalPages();
// Copies the page's file name (no folder) when it fits in bufflen - 1 units.
PAGETTA_EXPORT int Pnt_GetPageName(std::uint32_t dwIndex, char16_t* buff, std::uint32_t bufflen);
