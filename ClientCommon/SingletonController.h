#pragma once

// The holder of a module's one controller. The instance is a function-local
// static singleton_wrapper<T>, built by the first call of the module's
// GetModuleController (PALVO_MODULE_ENTRY) and destroyed with the library's
// statics. A constructor that throws leaves it unbuilt; the next call tries
// again. Asking for it after its destruction is our own mistake and stops
// checked builds.

#include "base/Assert.h"

template <class T>
class singleton_wrapper : public T {
 public:
  // False while the library is loaded; set when the instance is destroyed.
  static inline bool m_is_destroyed = false;

  singleton_wrapper() = default;
  ~singleton_wrapper() { m_is_destroyed = true; }
};

namespace Fundara {

template <class T>
T& ModuleSingleton() {
  FUNDARA_ASSERT_MSG(!singleton_wrapper<T>::m_is_destroyed, "! singleton_wrapper< T >::m_is_destroyed");
  static singleton_wrapper<T> instance;
  return instance;
}

}  // namespace Fundara
