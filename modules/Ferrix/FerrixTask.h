#pragma once

// A pool task made from a callable, for work that carries shared owners.

#include <functional>
#include <utility>

#include "base/Functor.h"

namespace ferrix {

class FerrixTask : public Fundara::callback::Functor {
 public:
  explicit FerrixTask(std::function<void()> work) : m_work(std::move(work)) {}
  void operator()() override { m_work(); }

 private:
  std::function<void()> m_work;
};

}  // namespace ferrix
