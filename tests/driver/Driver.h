#pragma once

// palvo-driver's command interpreter: one script line at a time, on the
// thread that reads the script (main.cpp describes the commands).

#include <istream>
#include <string>
#include <vector>

#include "ScriptLine.h"

struct FxRequest;

namespace palvo::driver {

class Driver {
 public:
  // How long a wait command waits when its line names no time.
  static constexpr int kDefaultWaitMs = 10000;

  // Runs every line until the end of the input or quit; false when a
  // command failed or a wait timed out.
  bool Run(std::istream& script);

 private:
  // False to stop (quit).
  bool Execute(const std::string& line);
  void Fail(const std::string& message);
  void CallRequest(const FxRequest& request, const std::vector<Token>& args);

  int m_lineNumber = 0;
  bool m_failed = false;
};

}  // namespace palvo::driver
