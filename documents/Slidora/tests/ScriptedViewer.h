#pragma once

// A scripted viewer for tests of Slidora and its callers: the test program
// started again in the viewer's place (PALVO_SLIDE_VIEWER names the
// program), told its part by PALVO_SCRIPTED_VIEWER, playing Kronel's logic
// on a fake show.

#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FakeSlideShow.h"
#include "ViewerLogic.h"
#include "ViewerProtocol.h"

namespace palvo::viewer::scripted {

inline constexpr const char* kScriptFlag = "PALVO_SCRIPTED_VIEWER";
// The scripted viewer's windows, as it reports them.
inline constexpr std::uint64_t kViewerWindow = 0x400001, kSlideWindow = 0x400002;

// The viewer's part: "effects:<steps of slide 1>,<of slide 2>,...", then
// optionally ";quietafter:<n>" (answers nothing after n right clicks),
// ";exitafter:<n>" (ends at right click n), ";placeonrepaint" (reports its
// windows only when a repaint comes); or "die" (ends before its report) or
// "close" (closes its side of the channel and waits for its end).
inline int ScriptedViewer(int fd, const std::string& script) {
  Channel channel(fd);
  const auto block = channel.ReadBlock();
  if (!block) return 2;
  if (script == "die") return 1;
  if (script == "close") {
    // Its side of the channel closed, it waits for Slidora to end it.
    shutdown(fd, SHUT_WR);
    Record r;
    while (channel.Next(r) == Channel::Read::Record) {
    }
    return 0;
  }
  std::vector<int> effects;
  int quietAfter = -1, exitAfter = -1;
  bool placeOnRepaint = false;
  std::stringstream parts(script);
  for (std::string part; std::getline(parts, part, ';');) {
    if (part.rfind("effects:", 0) == 0) {
      std::stringstream list(part.substr(8));
      for (std::string n; std::getline(list, n, ',');) effects.push_back(std::stoi(n));
    } else if (part.rfind("quietafter:", 0) == 0) {
      quietAfter = std::stoi(part.substr(11));
    } else if (part.rfind("exitafter:", 0) == 0) {
      exitAfter = std::stoi(part.substr(10));
    } else if (part == "placeonrepaint") {
      placeOnRepaint = true;
    }
  }
  palvo::kronel::FakeSlideShow show(effects);
  palvo::kronel::ViewerLogic logic(show, *block, [&](const Record& r) { channel.Send(r); });
  // The show's own time runs as fast as the logic asks: a step settles as
  // soon as its page has been reported, before the next command is read.
  palvo::kronel::TimePoint now{};
  if (!placeOnRepaint) logic.ShowPlaced(kViewerWindow, kSlideWindow);
  int clicks = 0;
  Record r;
  while (channel.Next(r) == Channel::Read::Record) {
    if (r.message == kRepaint && placeOnRepaint) {
      placeOnRepaint = false;
      logic.ShowPlaced(kViewerWindow, kSlideWindow);
      continue;
    }
    if (quietAfter >= 0 && clicks >= quietAfter) continue;
    if (r.message == kRightButtonDown && ++clicks == exitAfter) return 0;
    logic.OnCommand(r, now);
    if (r.message == kRightButtonDown) {
      for (int i = 0; i < 1000; ++i) {
        const auto next = logic.NextTick();
        if (!next) break;
        now = std::max(now, *next);
        logic.Tick(now);
      }
    }
  }
  return 0;
}

// Started as the viewer (PALVO_SCRIPTED_VIEWER set, the channel's fd and
// the file as arguments): plays its part and ends the process; otherwise
// returns 0. Call it from a static initialiser, before any test runs.
inline int RunScriptedViewerIfAsked() {
  const char* script = std::getenv(kScriptFlag);
  if (!script) return 0;
  std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> argv;
  for (std::string arg; std::getline(cmdline, arg, '\0');) argv.push_back(arg);
  if (argv.size() != 3) return 0;  // GoogleTest's own child runs
  const int fd = ParseFdArgument(argv[1]);
  if (fd < 0) std::_Exit(3);
  std::_Exit(ScriptedViewer(fd, script));
}

}  // namespace palvo::viewer::scripted
