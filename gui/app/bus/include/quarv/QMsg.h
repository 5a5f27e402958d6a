#pragma once

// The base of every GUI bus message (QMsgMonitor.h has the bus). A message's
// published properties are its fields; the class alone identifies it, and
// the bus delivers by exact class. Message classes add no virtual
// operations and no behaviour: they are plain data.
//
// A message class declares QUARV_QMSG_CLASS(Class) and defines its table
// once in a source file with QUARV_QMSG_INFO ... QUARV_QMSG_END, which also
// enters it into the registry of message classes (QMsgClassRegistry.h), so
// that it can be made from its name or from an XML element named after it:
//
//   class TSampleMsg : public TQMsg {
//     QUARV_QMSG_CLASS(TSampleMsg)
//    public:
//     int64_t UserID = 0;
//   };
//
//   QUARV_QMSG_INFO(TSampleMsg, TQMsg) QUARV_QMSG_FIELD(UserID) QUARV_QMSG_END(TSampleMsg)
//
// A message belongs to one thread at a time: the one that builds it, then
// (once posted) the GUI thread.

#include <cstdint>
#include <memory>

#include "quarv/QuarvPersistent.h"

namespace quarv {

class TQMsg : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  using Self = TQMsg;

  // Set by a subscriber to stop the delivery to the later subscribers.
  bool Handled = false;
  // The bus frees a posted message after its delivery; a subscriber that
  // clears it takes the message over.
  bool NeedFree = true;
  // The answer of a synchronous delivery; the result of Send.
  int Return = 0;

  // From another message: every published property of this class that is
  // writable and that the source publishes too, by kind. A class-typed
  // property (or one of an unknown kind) is a programming fault. From any
  // other object: the persistent assignment.
  void Assign(const TRttiObject* source) override;

  // A new message of the same class with the same fields (how a subscriber
  // keeps a message beyond its delivery).
  std::unique_ptr<TQMsg> CloneMsg() const;
};

}  // namespace quarv

// Inside a message class: its table and the name the table definition uses.
#define QUARV_QMSG_CLASS(Class) \
  QUARV_RTTI_CLASS()            \
                                \
 public:                        \
  using Self = Class;           \
                                \
 private:

// The table of a message class, in its source file; the fields in order.
#define QUARV_QMSG_INFO(Class, Parent)                  \
  const ::quarv::TClassInfo& Class::StaticClassInfo() { \
    static const ::quarv::TClassInfo info =             \
        ::quarv::TClassInfoBuilder<Class>(QStringLiteral(#Class), &Parent::StaticClassInfo())
#define QUARV_QMSG_FIELD(Name) .Field(QStringLiteral(#Name), &Self::Name)
#define QUARV_QMSG_END(Class)                                       \
  .Build();                                                         \
  return info;                                                      \
  }                                                                 \
  [[maybe_unused]] static const bool kQMsgClassRegistered_##Class = \
      ::quarv::RegisterQMsgClass(Class::StaticClassInfo());

namespace quarv {
// Enters a message class into the registry (QMsgClassRegistry.h); true.
bool RegisterQMsgClass(const TClassInfo& info);
}  // namespace quarv
