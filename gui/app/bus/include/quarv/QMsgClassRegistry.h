#pragma once

// Every message class by name: a message made from its class name (the
// application's SendNewMsg, chat links that name a message) or from an XML
// element named after its class whose attributes are its fields.
//
// Classes enter when their library is loaded (QUARV_QMSG_END); any thread
// may look up afterwards.

#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <mutex>

#include "quarv/QMsg.h"
#include "quarv/XmlDocument.h"

namespace quarv {

class TQMsgClassRegistry {
 public:
  static TQMsgClassRegistry& Instance();

  // A second class of the same name is a programming fault.
  void Register(const TClassInfo& info);
  // The class of that name (exact case); null when unknown.
  const TClassInfo* FindClass(const QString& className) const;
  // A new message of the class; null when unknown or not a message class.
  std::unique_ptr<TQMsg> CreateMsg(const QString& className) const;
  std::unique_ptr<TQMsg> CreateMsg(const TClassInfo& info) const;
  // A message of the element's class with the element's attributes as its
  // fields; null when the element names no message class.
  std::unique_ptr<TQMsg> CreateFromXml(const TXmlNode& element) const;
  QStringList ClassNames() const;

 private:
  TQMsgClassRegistry() = default;
  mutable std::mutex m_lock;
  std::map<QString, const TClassInfo*> m_classes;
};

}  // namespace quarv
