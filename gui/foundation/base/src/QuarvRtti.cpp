/*
 * Describes enumerations, properties and classes at run time, so that objects can be inspected,
 * created and copied through data. A class description copies its parent's property list while it
 * is being built and then merges in its own, so the parent has to be complete first. Property
 * lookups walk that one flat list, whereas ancestry is followed through the parent pointers.
 * Whether a property can be read or written depends on its kind, which selects the accessor to
 * test. Copying starts at the target's Assign and is carried out by the source's AssignTo.
 */
#include "quarv/QuarvRtti.h"

#include "quarv/QuarvErrors.h"

namespace quarv {

namespace {

// Position in the result is the ordinal value: "False, True" gives False at 0 and True at 1. Empty
// parts, such as the one after a trailing comma, are dropped and take up no value.
QStringList SplitDeclaration(const char* names) {
  QStringList result;
  for (const QString& part : QString::fromLatin1(names).split(QLatin1Char(','))) {
    // "usOffline = 0" is read as "usOffline"; values always run from 0.
    QString name = part.section(QLatin1Char('='), 0, 0).trimmed();
    if (!name.isEmpty()) result.append(name);
  }
  return result;
}

}  // namespace

TEnumInfo::TEnumInfo(const QString& typeName, const char* names)
    : m_typeName(typeName), m_names(SplitDeclaration(names)) {}

TEnumInfo::TEnumInfo(const QString& typeName, const QStringList& names)
    : m_typeName(typeName), m_names(names) {}

// A value outside the list gives a null string instead of an error, so callers can pass unchecked
// ordinals.
QString TEnumInfo::Name(int64_t value) const {
  if (value < 0 || value >= m_names.size()) return QString();
  return m_names.at(static_cast<qsizetype>(value));
}

// Ignores case and returns the first match, or -1 for an unknown name.
int TEnumInfo::ValueOf(const QString& name) const {
  for (qsizetype i = 0; i < m_names.size(); ++i) {
    if (m_names.at(i).compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
  }
  return -1;
}

const TEnumInfo& BooleanEnumInfo() {
  static const TEnumInfo info(QStringLiteral("Boolean"), "False, True");
  return info;
}

// Tests the one getter that the kind uses. The ordinal kinds and enumerations share GetOrd through
// the default branch, so a new kind lands there unless it gets its own case.
bool TPropInfo::IsReadable() const {
  switch (Kind) {
    case TPropKind::Class:
      return static_cast<bool>(GetObj);
    case TPropKind::Float:
      return static_cast<bool>(GetFloat);
    case TPropKind::String:
    case TPropKind::WString:
      return static_cast<bool>(GetStr);
    case TPropKind::Method:
      return false;
    case TPropKind::Other:
      return true;  // walking it raises the assertion
    default:
      return static_cast<bool>(GetOrd);
  }
}

bool TPropInfo::IsWritable() const {
  switch (Kind) {
    case TPropKind::Class:
      return false;
    case TPropKind::Float:
      return static_cast<bool>(SetFloat);
    case TPropKind::String:
    case TPropKind::WString:
      return static_cast<bool>(SetStr);
    case TPropKind::Method:
      return false;
    case TPropKind::Other:
      return true;
    default:
      return static_cast<bool>(SetOrd);
  }
}

bool TPropInfo::IsOrdinal() const {
  switch (Kind) {
    case TPropKind::Integer:
    case TPropKind::Char:
    case TPropKind::WChar:
    case TPropKind::Enumeration:
    case TPropKind::Set:
    case TPropKind::Int64:
      return true;
    default:
      return false;
  }
}

namespace detail {

// Fills only the part common to all kinds; the getters and setters are left for the caller to set.
TPropInfo PropHead(const QString& name, TPropKind kind, const TEnumInfo* info) {
  TPropInfo p;
  p.Name = name;
  p.Kind = kind;
  p.Enum = info;
  p.TypeName = TypeNameOf(kind, info);
  return p;
}

QString TypeNameOf(TPropKind kind, const TEnumInfo* info) {
  switch (kind) {
    case TPropKind::Integer:
      return QStringLiteral("Integer");
    case TPropKind::Char:
      return QStringLiteral("Char");
    case TPropKind::WChar:
      return QStringLiteral("WideChar");
    case TPropKind::Enumeration:
      return info ? info->TypeName() : QStringLiteral("Enumeration");
    case TPropKind::Float:
      return QStringLiteral("Double");
    case TPropKind::String:
      return QStringLiteral("String");
    case TPropKind::WString:
      return QStringLiteral("WideString");
    case TPropKind::Set:
      return info ? QStringLiteral("set of ") + info->TypeName() : QStringLiteral("Set");
    case TPropKind::Int64:
      return QStringLiteral("Int64");
    case TPropKind::Class:
      return QStringLiteral("TObject");
    case TPropKind::Method:
      return QStringLiteral("TNotifyEvent");
    case TPropKind::Other:
      break;
  }
  return QStringLiteral("Variant");
}

}  // namespace detail

// The parent's properties come first, in their order. With parent properties Left and Caption, own
// properties caption and Color give Left, caption, Color: the name match ignores case and the new
// entry takes over the old slot.
TClassInfo::TClassInfo(const QString& className, const TClassInfo* parent, std::vector<TPropInfo> ownProps,
                       Factory factory)
    : m_className(className), m_parent(parent), m_factory(std::move(factory)) {
  if (m_parent) m_props = m_parent->Props();
  for (TPropInfo& p : ownProps) {
    // A redeclared property keeps its ancestor's place.
    bool replaced = false;
    for (TPropInfo& existing : m_props) {
      if (existing.Name.compare(p.Name, Qt::CaseInsensitive) == 0) {
        existing = p;
        replaced = true;
        break;
      }
    }
    if (!replaced) m_props.push_back(std::move(p));
  }
}

// The pointer refers into m_props, so it is valid only as long as this class description.
const TPropInfo* TClassInfo::FindProp(const QString& name) const {
  for (const TPropInfo& p : m_props) {
    if (p.Name.compare(name, Qt::CaseInsensitive) == 0) return &p;
  }
  return nullptr;
}

// Compares addresses, not names, so each class must have a single TClassInfo instance. A class
// counts as inheriting from itself.
bool TClassInfo::InheritsFrom(const TClassInfo& ancestor) const {
  for (const TClassInfo* c = this; c; c = c->m_parent) {
    if (c == &ancestor) return true;
  }
  return false;
}

std::unique_ptr<TRttiObject> TClassInfo::Create() const {
  QuarvAssert(CanCreate(), m_className + QStringLiteral(" cannot be created"));
  std::unique_ptr<TRttiObject> object = m_factory();
  // Runs only after the factory has returned, when the object is fully constructed, so the hook
  // can rely on the complete type.
  object->AfterConstruction();
  return object;
}

const TClassInfo& TRttiObject::StaticClassInfo() {
  static const TClassInfo info(QStringLiteral("TPersistent"), nullptr, {}, {});
  return info;
}

// The source does the copying because it knows its own data; a null source is reported with the
// target's class name.
void TRttiObject::Assign(const TRttiObject* source) {
  if (source) {
    source->AssignTo(this);
  } else {
    throw EConvertError(QStringLiteral("Cannot assign a nil to a %1").arg(ClassName()));
  }
}

// Throws for every destination, so a type that supports copying has to provide its own AssignTo.
void TRttiObject::AssignTo(TRttiObject* dest) const {
  throw EConvertError(QStringLiteral("Cannot assign a %1 to a %2").arg(ClassName(), dest->ClassName()));
}

}  // namespace quarv
