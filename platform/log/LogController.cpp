#include <cstdio>

#include "palvo/Log.h"

// Placeholder; the file logger replaces it.
CLogController* CLogController::getInstance() {
  static CLogController instance;
  return &instance;
}
bool CLogController::Initialize(const std::string&) { return true; }
int CLogController::GetOutputLevel() const { return 0; }
void CLogController::makeLog(int, const char*, const std::string&) {}
void CLogController::debugSend(const std::string&) {}
void CLogController::debugRecv(const std::string&) {}

namespace palvo::log {
void Write(int, const char*, int, const char*, ...) {}
std::string MaskSecrets(const std::string& text) { return text; }
}  // namespace palvo::log
