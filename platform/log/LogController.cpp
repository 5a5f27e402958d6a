#include "palvo/LogController.h"

CLogController* CLogController::getInstance() {
  static CLogController instance;
  return &instance;
}
bool CLogController::Initialize(const std::string&) { return true; }
int CLogController::GetOutputLevel() const { return 0; }
void CLogController::makeLog(int, const char*, const char*) {}
void CLogController::debugSend(const char*) {}
void CLogController::debugRecv(const char*) {}
