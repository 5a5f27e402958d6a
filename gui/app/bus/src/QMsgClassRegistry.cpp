/*
 * Maps class names to class infos and creates messages from them, either by info, by name or from
 * an XML element. The lock guards the map only; objects are created after it is released.
 */
#include "quarv/QMsgClassRegistry.h"

#include "quarv/QuarvErrors.h"

namespace quarv {

TQMsgClassRegistry& TQMsgClassRegistry::Instance() {
  static TQMsgClassRegistry registry;
  return registry;
}

void TQMsgClassRegistry::Register(const TClassInfo& info) {
  std::lock_guard lock(m_lock);
  // Registering the same info again changes nothing, but a second class under a used name trips
  // the assertion. Only the address is stored, so the info must live as long as the registry.
  const auto [it, added] = m_classes.emplace(info.ClassName(), &info);
  QuarvAssert(added || it->second == &info, QStringLiteral("two message classes named ") + info.ClassName());
}

const TClassInfo* TQMsgClassRegistry::FindClass(const QString& className) const {
  std::lock_guard lock(m_lock);
  const auto it = m_classes.find(className);
  return it == m_classes.end() ? nullptr : it->second;
}

std::unique_ptr<TQMsg> TQMsgClassRegistry::CreateMsg(const TClassInfo& info) const {
  if (!info.CanCreate() || !info.InheritsFrom(TQMsg::StaticClassInfo())) return nullptr;
  std::unique_ptr<TRttiObject> object = info.Create();
  // The cast comes before release, so if it fails the object is still owned and freed.
  auto* msg = dynamic_cast<TQMsg*>(object.get());
  if (msg == nullptr) return nullptr;
  object.release();
  return std::unique_ptr<TQMsg>(msg);
}

std::unique_ptr<TQMsg> TQMsgClassRegistry::CreateMsg(const QString& className) const {
  const TClassInfo* info = FindClass(className);
  return info == nullptr ? nullptr : CreateMsg(*info);
}

std::unique_ptr<TQMsg> TQMsgClassRegistry::CreateFromXml(const TXmlNode& element) const {
  // The element's name selects the class; an unregistered name yields null.
  std::unique_ptr<TQMsg> msg = CreateMsg(element.GetName());
  if (!msg) return nullptr;
  msg->LoadFromXmlNode(&element);
  // The element comes from outside (a chat link): it decides the fields,
  // never how the bus treats the message.
  msg->Handled = false;
  // These resets must follow the load, which could have set them. With NeedFree true, the bus
  // deletes the message after a posted delivery.
  msg->NeedFree = true;
  msg->Return = 0;
  return msg;
}

QStringList TQMsgClassRegistry::ClassNames() const {
  std::lock_guard lock(m_lock);
  QStringList names;
  for (const auto& entry : m_classes) names.append(entry.first);
  return names;
}

}  // namespace quarv
