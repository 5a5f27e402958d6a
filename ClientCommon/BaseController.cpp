#include "BaseController.h"

#include "palvo/Log.h"

bool BaseController::Initialize(CoreInterface* core) {
  if (m_core != nullptr) return false;
  if (core == nullptr) {
    PALVO_LOG_ERROR("BaseController::Initialize without a core");
    return false;
  }
  m_core = core;
  return RegisterMessages();
}

void BaseController::Uninitialize() { OnUninitialize(); }

void BaseController::OnUninitialize() {}
