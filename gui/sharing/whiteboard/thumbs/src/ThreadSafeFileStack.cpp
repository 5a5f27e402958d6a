/*
 * Passes file names between threads, last in, first out, under one lock.
 */
#include "quarv/ThreadSafeFileStack.h"

#include <QMutexLocker>

namespace quarv {

void TThreadSafeFileStack::Push(const QString& fileName) {
  QMutexLocker locker(&m_lock);
  // A name is held once: pushing a, b, a leaves b, a, and a is popped first.
  m_names.removeOne(fileName);
  m_names.append(fileName);
}

QString TThreadSafeFileStack::Pop() {
  QMutexLocker locker(&m_lock);
  return m_names.isEmpty() ? QString() : m_names.takeLast();
}

void TThreadSafeFileStack::Clear() {
  QMutexLocker locker(&m_lock);
  m_names.clear();
}

int TThreadSafeFileStack::Count() const {
  QMutexLocker locker(&m_lock);
  return static_cast<int>(m_names.size());
}

}  // namespace quarv
