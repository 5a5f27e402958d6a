#pragma once

// Last-chance crash reports of the whole process.
//
// A fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP) on any
// thread writes <data folder>/crash/<program>.rpt (mode 0600; the previous
// report is moved to <program>.rpt.rotate) with the signal, the fault
// address, the registers, the loaded modules and a backtrace, then lets the
// default action end the process, so the system's core dump stands in for a
// minidump. Only the first faulting thread writes; others wait for the end.

#include <string>

namespace hubrix {

// Main thread, once at start-up. dataDir is the data folder ("" keeps the
// current folder's "crash" sub-folder out: nothing is written then).
void InstallCrashHandlers(const std::string& dataDir);

// The report file that a crash would write now ("" when none is set).
std::string CrashReportPath();

}  // namespace hubrix
