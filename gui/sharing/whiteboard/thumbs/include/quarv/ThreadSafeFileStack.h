#pragma once

// TThreadSafeFileStack: the page pictures waiting for their thumbnails, last
// in first out, so the most recently requested one is rendered first. A name
// pushed again moves to the top instead of waiting twice.
//
// Any thread: the GUI thread pushes, the thumbnail worker pops.

#include <QMutex>
#include <QString>
#include <QStringList>

namespace quarv {

class TThreadSafeFileStack {
 public:
  TThreadSafeFileStack() = default;
  ~TThreadSafeFileStack() { Clear(); }
  TThreadSafeFileStack(const TThreadSafeFileStack&) = delete;
  TThreadSafeFileStack& operator=(const TThreadSafeFileStack&) = delete;

  void Push(const QString& fileName);
  // The most recently pushed name; "" when empty.
  QString Pop();
  void Clear();
  int Count() const;

 private:
  mutable QMutex m_lock;
  QStringList m_names;
};

}  // namespace quarv
