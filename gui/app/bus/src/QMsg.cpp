/*
 * Implements the copying that all bus messages share. Assign transfers properties between any two
 * messages by name, and CloneMsg uses it on a fresh object of the same class from the registry.
 */
#include "quarv/QMsg.h"

#include "quarv/QMsgClassRegistry.h"
#include "quarv/QuarvErrors.h"

namespace quarv {

QUARV_QMSG_INFO(TQMsg, TQuarvPersistent)
QUARV_QMSG_FIELD(Handled)
QUARV_QMSG_FIELD(NeedFree)
QUARV_QMSG_FIELD(Return)
QUARV_QMSG_END(TQMsg)

void TQMsg::Assign(const TRttiObject* source) {
  const auto* from = dynamic_cast<const TQMsg*>(source);
  if (from == nullptr) {
    TQuarvPersistent::Assign(source);
    return;
  }
  if (from == this) return;
  const TClassInfo& sourceInfo = from->ClassInfo();
  for (const TPropInfo& prop : ClassInfo().Props()) {
    if (prop.Kind == TPropKind::Method) continue;
    // Objects cannot be copied by value here, so a class that lists one must not reach this loop.
    QuarvAssert(
        prop.Kind != TPropKind::Class && prop.Kind != TPropKind::Other,
        ClassName() + QStringLiteral(".Assign: property ") + prop.Name + QStringLiteral(" is not a scalar"));
    if (!prop.IsWritable()) continue;
    const TPropInfo* theirs = sourceInfo.FindProp(prop.Name);
    // A property the source lacks, or one of an incompatible kind, keeps its present value without
    // an error.
    if (theirs == nullptr || !theirs->IsReadable()) continue;
    if (prop.Kind == TPropKind::Enumeration && theirs->Kind == TPropKind::Enumeration &&
        prop.Enum != theirs->Enum && prop.Enum != nullptr && theirs->Enum != nullptr) {
      // Enumerations of different types meet by their names.
      const int value = prop.Enum->ValueOf(theirs->Enum->Name(theirs->GetOrd(*from)));
      // A negative value means the name is unknown to this enumeration, so the old value stays.
      if (value >= 0) prop.SetOrd(*this, value);
    } else if (prop.IsOrdinal() && theirs->IsOrdinal()) {
      prop.SetOrd(*this, theirs->GetOrd(*from));
    } else if (prop.Kind == TPropKind::Float && theirs->Kind == TPropKind::Float) {
      prop.SetFloat(*this, theirs->GetFloat(*from));
    } else if (prop.IsString() && theirs->IsString()) {
      prop.SetStr(*this, theirs->GetStr(*from));
    }
  }
}

// Uses the run-time class, so a clone made through a base reference is still complete. The class
// must be registered as creatable.
std::unique_ptr<TQMsg> TQMsg::CloneMsg() const {
  std::unique_ptr<TQMsg> copy = TQMsgClassRegistry::Instance().CreateMsg(ClassInfo());
  QuarvAssert(copy != nullptr, ClassName() + QStringLiteral(" cannot be created"));
  copy->Assign(this);
  return copy;
}

// The constant result lets a registration stand as the initializer of a variable.
bool RegisterQMsgClass(const TClassInfo& info) {
  TQMsgClassRegistry::Instance().Register(info);
  return true;
}

}  // namespace quarv
