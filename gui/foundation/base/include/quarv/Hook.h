#pragma once

// A handler that answers through its result or an output parameter (a
// query such as "which menu at this point", "may these users be dropped",
// "how high is this row"). Notifications are Qt signals; a hook is kept
// only where the caller needs an answer, and it is bound to a context
// object: once the context is destroyed the hook is empty, so a handler
// never runs on a receiver that has gone.
//
// GUI thread only.

#include <QObject>
#include <QPointer>
#include <functional>
#include <utility>

namespace quarv {

template <class Signature>
class THook;

template <class R, class... Args>
class THook<R(Args...)> {
 public:
  // The handler lives as long as the context; a null context or an empty
  // handler clears the hook.
  void Set(QObject* context, std::function<R(Args...)> handler) {
    m_context = context;
    m_handler = context ? std::move(handler) : nullptr;
  }
  void Clear() {
    m_context = nullptr;
    m_handler = nullptr;
  }
  explicit operator bool() const { return m_context && m_handler; }
  // Call only when set (test with operator bool).
  R operator()(Args... args) const { return m_handler(std::forward<Args>(args)...); }

 private:
  QPointer<QObject> m_context;
  std::function<R(Args...)> m_handler;
};

}  // namespace quarv
