#pragma once

// The process-wide registry of custom-data ids. Several requests carry a
// 32-bit custom value that the module hands back unchanged in the events that
// answer them; an address does not fit there, so a requester is named by an
// id from this registry instead. An id is never 0, never negative and never
// given to a second object while the process runs; the registry holds a
// QPointer to the object, so the id of a destroyed object finds nothing.
//
//   TVideoApi::VideoOpenDevice(..., this);           // the wrapper takes the id
//   if (CustomDataRegistry::Instance().IsOf(msg.CustomData, this)) ...
//
// Any thread.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <mutex>

namespace quarv {

class CustomDataRegistry {
 public:
  static CustomDataRegistry& Instance();

  // The object's id, made on first use; 0 for a null object.
  int32_t IdOf(QObject* object);
  // The live object of an id; null for 0, an unknown id or a destroyed object.
  QPointer<QObject> Find(int32_t id) const;
  // Whether the id names this live object (a subscriber's "is it mine?").
  bool IsOf(int32_t id, const QObject* object) const;

  // Live entries (for tests).
  qsizetype Count() const;

 private:
  CustomDataRegistry() = default;
  void Forget(int32_t id);

  struct Entry {
    QPointer<QObject> object;
    const QObject* address = nullptr;  // the key of m_ids, kept after the object is gone
  };

  mutable std::mutex m_mutex;
  QHash<int32_t, Entry> m_objects;
  QHash<const QObject*, int32_t> m_ids;
  int32_t m_lastId = 0;
};

}  // namespace quarv
