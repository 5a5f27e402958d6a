#include "quarv/CustomDataRegistry.h"

#include <limits>

namespace quarv {

CustomDataRegistry& CustomDataRegistry::Instance() {
  static CustomDataRegistry registry;
  return registry;
}

int32_t CustomDataRegistry::IdOf(QObject* object) {
  if (object == nullptr) return 0;
  int32_t id = 0;
  {
    std::lock_guard lock(m_mutex);
    if (const auto found = m_ids.constFind(object); found != m_ids.cend()) {
      // The address may be that of a destroyed object whose entry is not
      // forgotten yet; only a live pointer keeps its id.
      if (m_objects.value(*found).object == object) return *found;
      m_objects.remove(*found);
      m_ids.erase(found);
    }
    // Ids are never reused: after 2^31 - 1 of them a process has outlived
    // what a 32-bit custom value can name.
    if (m_lastId == std::numeric_limits<int32_t>::max()) qFatal("custom-data ids are exhausted");
    id = ++m_lastId;
    m_objects.insert(id, Entry{QPointer<QObject>(object), object});
    m_ids.insert(object, id);
  }
  QObject::connect(
      object, &QObject::destroyed, object, [this, id] { Forget(id); }, Qt::DirectConnection);
  return id;
}

QPointer<QObject> CustomDataRegistry::Find(int32_t id) const {
  std::lock_guard lock(m_mutex);
  return m_objects.value(id).object;
}

bool CustomDataRegistry::IsOf(int32_t id, const QObject* object) const {
  if (object == nullptr || id == 0) return false;
  return Find(id).data() == object;
}

qsizetype CustomDataRegistry::Count() const {
  std::lock_guard lock(m_mutex);
  return m_objects.size();
}

void CustomDataRegistry::Forget(int32_t id) {
  std::lock_guard lock(m_mutex);
  if (const auto found = m_objects.constFind(id); found != m_objects.cend()) {
    if (m_ids.value(found->address) == id) m_ids.remove(found->address);
    m_objects.erase(found);
  }
}

}  // namespace quarv
