#pragma once

// Placeholder interface; the implementation is being written.
#include <string>

class CLogController {
 public:
  static CLogController* getInstance();
  bool Initialize(const std::string& optionsFile);
  int GetOutputLevel() const;
  void makeLog(int level, const char* category, const char* text);
  void debugSend(const char* text);
  void debugRecv(const char* text);
};
