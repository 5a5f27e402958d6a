#pragma once

// One reference to an engine interface for as long as a call needs it: got
// with the interface's GetInterface and given back at the end of the scope,
// for the pieces of the video module that take an interface for each call
// rather than holding it. Null (and false) without an engine.

#include "lumora/Lumora.h"

namespace optrel {

template <typename Interface>
class LumoRef {
 public:
  explicit LumoRef(QuarvLumora* engine) : m_interface(engine ? Interface::GetInterface(engine) : nullptr) {}
  ~LumoRef() {
    if (m_interface) m_interface->Release();
  }
  LumoRef(const LumoRef&) = delete;
  LumoRef& operator=(const LumoRef&) = delete;

  explicit operator bool() const { return m_interface != nullptr; }
  Interface* operator->() const { return m_interface; }

 private:
  Interface* m_interface;
};

}  // namespace optrel
