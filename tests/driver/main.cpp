// palvo-driver: drives the client through the facade without a GUI, for
// end-to-end tests (one process per user).
//
//   palvo-driver [--data <folder>] [<script>]
//
// Starts the facade with the data folder (default $XDG_DATA_HOME/Palvo, else
// ~/.local/share/Palvo), registers a printing callback in every slot of the
// 17 records, then runs the script (standard input when none is named).
//
// Input: one command per line; blank lines and lines starting with '#' are
// skipped. Arguments are separated by blanks; "..." quotes an argument with
// blanks and takes the escapes \" \\ \n \r \t \xHH; the bare word null is a
// null text or buffer.
//   <request> <argument>...   any request export, with its arguments in order:
//                             texts, decimal integers, bools as 0 1 false
//                             true; a buffer and its length as one text
//   ImGetHasModule <type>     these print a ret line (below)
//   ImGetServerAddressAndPort [<buffer size>]        default 255
//   ImGetForgetPasswordUrl [<buffer size>]           default 1204
//   ImGetChangePasswordUrl [<buffer size>]           default 1204
//   wait <family>.<slot> [<ms>]  waits (default 10000 ms) for a callback of
//                             that slot not taken by an earlier wait, and
//                             takes it
//   sleep <ms>
//   echo <text>...
//   camera-plug <name>       a test-pattern camera of that name comes, as a
//   camera-unplug <name>     webcam plugged in, or goes; a ret line says
//                            whether it did (1) or was there already, or not
//                            at all (0)
//   quit
//
// Output: one line per event, fields separated by one blank; the first word
// says what the line is.
//   init <1|0>                       whether InitializeFacadex succeeded
//   registered <n>                   how many of the 17 records were accepted
//   cb <family>.<slot> <event id> <value>...
//                                    a callback, with its values in parameter
//                                    order; e.g. cb Im.OnImLogin 20003 1001 1
//                                    1700000000 "alice" 0
//   ret <request> <value>...         a configuration query's answer: 1 or 0,
//                                    or the text and, for the address, the port
//   echo <text>
//   error <line number> <message>    a command that could not run, or a wait
//                                    that timed out
// Values: integers and 64-bit ids in decimal, bools 1 or 0, texts and buffers
// quoted with the escapes above (every byte below 0x20 and 0x7F escaped, all
// others as they are), a null text null, pointers 0x and 16 hex digits.
// Callback lines come from the core's threads, in the order they arrive.
//
// Exit status: 0; 1 when a command failed or a wait timed out; 2 when the
// facade did not start; 64 for a bad command line.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "CallbackPrinter.h"
#include "Driver.h"
#include "Output.h"
#include "facadex/Facadex.h"

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitNoStart = 2;
constexpr int kExitUsage = 64;

std::string DefaultDataFolder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/Palvo";
  const char* home = std::getenv("HOME");
  return std::string(home ? home : ".") + "/.local/share/Palvo";
}

int Usage() {
  std::fprintf(stderr, "usage: palvo-driver [--data <folder>] [<script>]\n");
  return kExitUsage;
}

}  // namespace

// The facade has no shut-down call: the process ends with the modules'
// connections and media proxies still open, which the leak checker would
// report on every run. Other memory errors are still caught.
extern "C" __attribute__((visibility("default"))) int __lsan_is_turned_off() { return 1; }

int main(int argc, char** argv) {
  std::string data = DefaultDataFolder();
  const char* scriptPath = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc) {
      data = argv[++i];
    } else if (argv[i][0] == '-' || scriptPath != nullptr) {
      return Usage();
    } else {
      scriptPath = argv[i];
    }
  }
  std::ifstream file;
  if (scriptPath != nullptr) {
    file.open(scriptPath);
    if (!file) {
      std::fprintf(stderr, "palvo-driver: cannot read %s\n", scriptPath);
      return kExitUsage;
    }
  }

  std::error_code ignored;
  std::filesystem::create_directories(data, ignored);
  palvo::driver::Output& out = palvo::driver::Output::Instance();
  const bool started = InitializeFacadex(data.c_str());
  out.Line(started ? "init 1" : "init 0");
  if (!started) return kExitNoStart;
  out.Line("registered " + std::to_string(palvo::driver::RegisterAllCallbacks()));

  palvo::driver::Driver driver;
  const bool ok = scriptPath != nullptr ? driver.Run(file) : driver.Run(std::cin);
  // The process ends as the program's does: terminated, with the core's
  // pools and the network threads still running. Destroying the modules'
  // objects under them (static destructors) is no path the program takes.
  std::fflush(nullptr);
  std::_Exit(ok ? 0 : kExitFailed);
}
