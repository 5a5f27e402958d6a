#include "MedioloEngine.h"

#include <new>

#include "CMedioloImpl.h"

MedioloEngine* MedioloEngine::Create() { return new (std::nothrow) CMedioloImpl(mediolo::NowMs()); }

bool MedioloEngine::Delete(MedioloEngine*& handle) {
  if (!handle) return true;
  delete static_cast<CMedioloImpl*>(handle);
  handle = nullptr;
  return false;
}

MedioloEngine::MedioloEngine() = default;
MedioloEngine::MedioloEngine(const MedioloEngine&) = default;
MedioloEngine& MedioloEngine::operator=(const MedioloEngine&) = default;
MedioloEngine::~MedioloEngine() = default;

LumoFMS* LumoFMS::Lumo_GetInterface(MedioloEngine* handle) {
  return handle ? static_cast<CMedioloImpl*>(handle) : nullptr;
}

LumoFMS::LumoFMS() = default;
LumoFMS::LumoFMS(const LumoFMS&) = default;
LumoFMS& LumoFMS::operator=(const LumoFMS&) = default;
LumoFMS::~LumoFMS() = default;
