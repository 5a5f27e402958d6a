/*
 * Saves, loads, copies, compares and diffs objects by walking the property tables in their class
 * info. Scalars travel as text or JSON values, nested objects are walked in turn, and object lists
 * handle their own items. TQuarvBase wraps files, streams and text around node methods that throw
 * until a subclass implements them; TQuarvPersistent does so through the property walks and
 * TQuarvObjectList through its items. A list writes a name with each item and passes it to
 * CreateItem on loading, so the two must agree. TSortedClassList is separate and keeps class infos
 * ordered by name for lookup.
 */
#include "quarv/QuarvPersistent.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <limits>

#include "Logging.h"
#include "quarv/QuarvConvert.h"
#include "quarv/RefMemoryStream.h"

namespace quarv {

Q_LOGGING_CATEGORY(lcPersist, "quarv.persist")

namespace {

// The lists' index check: the message is made only for a bad index (every
// GetItem of every list passes here).
void CheckListIndex(bool valid, int index) {
  if (!valid) QuarvAssert(false, QStringLiteral("List index out of bounds (%1)").arg(index));
}

TQuarvObjectList* AsList(TRttiObject* object) { return dynamic_cast<TQuarvObjectList*>(object); }
TQuarvPersistent* AsPersistent(TRttiObject* object) { return dynamic_cast<TQuarvPersistent*>(object); }

// The exception text is the property's type name alone. Being noreturn lets the value-returning
// switches below end in this call without a return statement.
[[noreturn]] void UnsupportedKind(const TPropInfo& prop) { throw EAssertionFailed(prop.TypeName); }

// Bit i stands for the enumeration member with ordinal i, so bits 5 (binary 101) give the names of
// members 0 and 2 joined by a comma. Bits at or above the member count have no name and are
// dropped.
QString SetToText(const TPropInfo& prop, int64_t bits) {
  QStringList names;
  for (int i = 0; i < prop.Enum->Count() && i < 64; ++i) {
    if ((static_cast<uint64_t>(bits) >> i) & 1u) names.append(prop.Enum->Name(i));
  }
  return names.join(QLatin1Char(','));
}

// Member names separated by commas, with or without brackets. An unknown
// name is skipped with a warning; the others still load.
uint64_t TextToSet(const TPropInfo& prop, const QString& text) {
  QString t = text.trimmed();
  if (t.startsWith(QLatin1Char('['))) t.remove(0, 1);
  if (t.endsWith(QLatin1Char(']'))) t.chop(1);
  uint64_t bits = 0;
  for (const QString& part : t.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QString name = part.trimmed();
    if (name.isEmpty()) continue;
    const int value = prop.Enum->ValueOf(name);
    // The set is held in 64 bits, and a shift by 64 or more would be undefined, so such an ordinal
    // is treated like an unknown name.
    if (value < 0 || value >= 64) {
      qCWarning(lcPersist) << "Invalid property element:" << name << "in" << prop.Name;
      continue;
    }
    bits |= uint64_t{1} << value;
  }
  return bits;
}

// A 32-bit property as the signed number of its bits: an unsigned colour
// (TGPColor) of 2^31 and above is written negative (opaque red -65536), as
// peers and stored files expect. Reading takes the signed and the unsigned
// form alike (TextToIntegerOrdinal), so older files keep their values.
int32_t SignedBits(int64_t ordinal) { return static_cast<int32_t>(static_cast<uint32_t>(ordinal)); }

// The text of a scalar property as the XML form writes it.
QString PropToText(const TRttiObject& object, const TPropInfo& prop) {
  switch (prop.Kind) {
    case TPropKind::Integer:
      return QString::number(SignedBits(prop.GetOrd(object)));
    // Characters are written as their ordinal number, not as the character itself, so 'A' becomes
    // "65".
    case TPropKind::Char:
    case TPropKind::WChar:
    case TPropKind::Int64:
      return QString::number(static_cast<qlonglong>(prop.GetOrd(object)));
    case TPropKind::Enumeration:
      return prop.Enum->Name(prop.GetOrd(object));
    case TPropKind::Set:
      return SetToText(prop, prop.GetOrd(object));
    case TPropKind::Float:
      return FloatToText(prop.GetFloat(object));
    case TPropKind::String:
    case TPropKind::WString:
      return prop.GetStr(object);
    default:
      UnsupportedKind(prop);
  }
}

// Accepts -2147483648 to 4294967295. Both -65536 and 4294901760, which share the same 32 bits,
// pass and are handed on as parsed, without turning one form into the other. On failure value is
// left untouched.
bool TextToIntegerOrdinal(const QString& text, int64_t& value) {
  int64_t parsed = 0;
  if (!TryTextToInt64(text, parsed)) return false;
  // An integer property holds 32 bits (signed or unsigned).
  if (parsed < std::numeric_limits<int32_t>::min() || parsed > std::numeric_limits<uint32_t>::max())
    return false;
  value = parsed;
  return true;
}

// Applies a text by the load rules; a text that does not convert leaves the
// property unchanged.
void TextToProp(TRttiObject& object, const TPropInfo& prop, const QString& text) {
  switch (prop.Kind) {
    case TPropKind::Integer:
    case TPropKind::Char:
    case TPropKind::WChar: {
      int64_t value = 0;
      if (TextToIntegerOrdinal(text, value)) prop.SetOrd(object, value);
      return;
    }
    case TPropKind::Int64: {
      int64_t value = 0;
      if (TryTextToInt64(text, value)) prop.SetOrd(object, value);
      return;
    }
    case TPropKind::Enumeration: {
      // An empty text keeps the current member and, unlike an unknown name, gives no warning.
      if (text.isEmpty()) return;
      const int value = prop.Enum->ValueOf(text);
      if (value < 0) {
        qCWarning(lcPersist) << "unknown name" << text << "for" << prop.Name << "of type"
                             << prop.Enum->TypeName();
        return;
      }
      prop.SetOrd(object, value);
      return;
    }
    case TPropKind::Set:
      // A set is assigned whatever the text holds, so an empty text, or one with unknown names
      // alone, clears it. The other converted kinds keep their value when the text does not fit.
      prop.SetOrd(object, static_cast<int64_t>(TextToSet(prop, text)));
      return;
    case TPropKind::Float: {
      double value = 0;
      if (TryTextToFloat(text, value)) prop.SetFloat(object, value);
      return;
    }
    case TPropKind::String:
    case TPropKind::WString:
      prop.SetStr(object, text);
      return;
    default:
      UnsupportedKind(prop);
  }
}

// Two NaNs count as equal. With a plain comparison an object holding NaN would differ from its own
// copy, and each diff would write that property again.
bool FloatsEqual(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Scalar comparison as Equal does it: ordinals by value, enumerations by
// name, strings and set texts exactly, floats by value.
bool ScalarEqual(const TRttiObject& a, const TPropInfo& pa, const TRttiObject& b, const TPropInfo& pb) {
  // Properties of different kinds have no common value type, so their text forms are compared
  // instead.
  if (pa.Kind != pb.Kind) return PropToText(a, pa) == PropToText(b, pb);
  switch (pa.Kind) {
    case TPropKind::Integer:
    case TPropKind::Char:
    case TPropKind::WChar:
    case TPropKind::Int64:
      return pa.GetOrd(a) == pb.GetOrd(b);
    case TPropKind::Float:
      return FloatsEqual(pa.GetFloat(a), pb.GetFloat(b));
    case TPropKind::String:
    case TPropKind::WString:
      return pa.GetStr(a) == pb.GetStr(b);
    case TPropKind::Enumeration:
    case TPropKind::Set:
      // Comparing by text means that set bits without a member name do not make two sets differ.
      return PropToText(a, pa) == PropToText(b, pb);
    default:
      UnsupportedKind(pa);
  }
}

// Copies a scalar by name from a property of the same kind, or through its
// text when the kinds differ.
void CopyScalar(TRttiObject& target, const TPropInfo& pt, const TRttiObject& source, const TPropInfo& ps) {
  // The text route follows the load rules: the string "12" sets an integer property to 12, while
  // "abc" leaves it as it was.
  if (pt.Kind != ps.Kind) {
    TextToProp(target, pt, PropToText(source, ps));
    return;
  }
  switch (pt.Kind) {
    case TPropKind::Integer:
    case TPropKind::Char:
    case TPropKind::WChar:
    case TPropKind::Int64:
      pt.SetOrd(target, ps.GetOrd(source));
      return;
    case TPropKind::Float:
      pt.SetFloat(target, ps.GetFloat(source));
      return;
    case TPropKind::String:
    case TPropKind::WString:
      pt.SetStr(target, ps.GetStr(source));
      return;
    case TPropKind::Enumeration:
    case TPropKind::Set:
      // Ordinals carry over only within one enumeration table. Between two tables the same name
      // may have another ordinal, so the names are used, and names the target does not know are
      // dropped.
      if (pt.Enum == ps.Enum) {
        pt.SetOrd(target, ps.GetOrd(source));
      } else {
        TextToProp(target, pt, PropToText(source, ps));
      }
      return;
    default:
      UnsupportedKind(pt);
  }
}

void SaveScalarToXml(const TRttiObject& object, const TPropInfo& prop, TXmlNode* node) {
  node->GetOrAddAttribute(prop.Name)->SetValue(PropToText(object, prop));
}

void SaveClassToXml(const TRttiObject& object, const TPropInfo& prop, TXmlNode* node) {
  TRttiObject* value = prop.GetObj(object);
  // A null object writes no element, so a later load leaves the property alone. An empty list does
  // write its element, and loading that element clears the list.
  if (!value) return;
  TXmlNode* child = node->GetOrAddChild(prop.Name);
  if (TQuarvObjectList* list = AsList(value)) {
    list->SaveToXmlNode(child);
  } else {
    // A nested object is written by its properties alone.
    ObjectToXmlNode(*value, child);
  }
}

QJsonValue ScalarToJson(const TRttiObject& object, const TPropInfo& prop) {
  switch (prop.Kind) {
    case TPropKind::Integer:
      return QJsonValue(static_cast<qint64>(SignedBits(prop.GetOrd(object))));
    case TPropKind::Char:
    case TPropKind::WChar:
    case TPropKind::Int64:
      return QJsonValue(static_cast<qint64>(prop.GetOrd(object)));
    case TPropKind::Float:
      return QJsonValue(prop.GetFloat(object));
    // Enumerations, sets and strings are stored as text, in the same form as in XML.
    default:
      return QJsonValue(PropToText(object, prop));
  }
}

// Takes a number or its text for numeric properties. A value of another JSON type, such as null or
// an object, leaves the property unchanged.
void JsonToScalar(TRttiObject& object, const TPropInfo& prop, const QJsonValue& value) {
  switch (prop.Kind) {
    case TPropKind::Integer:
    case TPropKind::Char:
    case TPropKind::WChar:
    case TPropKind::Int64: {
      if (value.isDouble()) {
        const double d = value.toDouble();
        // A fraction is refused rather than rounded: 2.5 leaves an integer property as it is.
        if (std::floor(d) != d) return;
        const qint64 i = value.toInteger();
        // The same 32-bit range as in TextToIntegerOrdinal applies to everything but Int64.
        if (prop.Kind != TPropKind::Int64 &&
            (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<uint32_t>::max())) {
          return;
        }
        prop.SetOrd(object, i);
      } else if (value.isString()) {
        TextToProp(object, prop, value.toString());
      }
      return;
    }
    case TPropKind::Float:
      if (value.isDouble()) {
        prop.SetFloat(object, value.toDouble());
      } else if (value.isString()) {
        TextToProp(object, prop, value.toString());
      }
      return;
    default:
      if (value.isString()) {
        TextToProp(object, prop, value.toString());
      } else if (value.isDouble() && prop.IsString()) {
        TextToProp(object, prop, FloatToText(value.toDouble()));
      }
      return;
  }
}

// Nested objects are walked here directly and not through their own SaveToJsonObject, so an
// override of that method in a nested object has no effect. Lists do go through their own method.
void ObjectToJson(const TRttiObject& object, QJsonObject& json) {
  for (const TPropInfo& prop : object.ClassInfo().Props()) {
    if (prop.Kind == TPropKind::Method) continue;
    // Tested before readability, so a property of an unsupported kind throws even when it could
    // not be read anyway.
    if (prop.Kind == TPropKind::Other) UnsupportedKind(prop);
    if (!prop.IsReadable()) continue;
    if (prop.Kind == TPropKind::Class) {
      TRttiObject* value = prop.GetObj(object);
      if (!value) continue;
      if (TQuarvObjectList* list = AsList(value)) {
        json.insert(prop.Name, list->SaveToJsonArray());
      } else {
        QJsonObject nested;
        ObjectToJson(*value, nested);
        json.insert(prop.Name, nested);
      }
      continue;
    }
    json.insert(prop.Name, ScalarToJson(object, prop));
  }
}

// Fills an existing object in place. A missing key keeps the current value, and nested objects are
// loaded only where the object already holds one, since none is created here.
void JsonToObject(TRttiObject& object, const QJsonObject& json) {
  for (const TPropInfo& prop : object.ClassInfo().Props()) {
    if (prop.Kind == TPropKind::Method) continue;
    if (prop.Kind == TPropKind::Other) UnsupportedKind(prop);
    const auto it = json.constFind(prop.Name);
    if (prop.Kind == TPropKind::Class) {
      TRttiObject* value = prop.IsReadable() ? prop.GetObj(object) : nullptr;
      if (!value || it == json.constEnd()) continue;
      if (TQuarvObjectList* list = AsList(value)) {
        // toArray gives an empty array for any other JSON type, so a key that is present but not
        // an array clears the list.
        list->LoadFromJsonArray(it->toArray());
      } else if (it->isObject()) {
        JsonToObject(*value, it->toObject());
      }
      continue;
    }
    if (!prop.IsWritable() || it == json.constEnd()) continue;
    JsonToScalar(object, prop, *it);
  }
}

}  // namespace

// ---- free walks ----

void ObjectToXmlNode(const TRttiObject& object, TXmlNode* node) {
  QuarvAssert(node != nullptr, QStringLiteral("ObjectToXmlNode: no element"));
  for (const TPropInfo& prop : object.ClassInfo().Props()) {
    switch (prop.Kind) {
      case TPropKind::Method:
        continue;
      case TPropKind::Other:
        UnsupportedKind(prop);
      case TPropKind::Class:
        if (prop.IsReadable()) SaveClassToXml(object, prop, node);
        continue;
      default:
        if (prop.IsReadable()) SaveScalarToXml(object, prop, node);
    }
  }
}

// Mirrors ObjectToXmlNode, with scalars as attributes and nested objects and lists as child
// elements. A null node is accepted and changes nothing. A missing child element leaves the nested
// object or list as it is.
void XmlNodeToObject(TRttiObject& object, const TXmlNode* node) {
  if (!node) return;
  for (const TPropInfo& prop : object.ClassInfo().Props()) {
    switch (prop.Kind) {
      case TPropKind::Method:
        continue;
      case TPropKind::Other:
        UnsupportedKind(prop);
      case TPropKind::Class: {
        // The nested object must already exist; a null one is skipped even when the file has an
        // element for it.
        TRttiObject* value = prop.IsReadable() ? prop.GetObj(object) : nullptr;
        if (!value) continue;
        const TXmlNode* child = node->FindChild(prop.Name);
        if (!child) continue;
        if (TQuarvObjectList* list = AsList(value)) {
          list->LoadFromXmlNode(child);
        } else {
          XmlNodeToObject(*value, child);
        }
        continue;
      }
      default: {
        if (!prop.IsWritable()) continue;
        const TXmlAttribute* attribute = node->FindAttribute(prop.Name);
        // A missing attribute keeps the constructor's default.
        if (!attribute) continue;
        QString text;
        try {
          text = attribute->GetValue();
        } catch (const EXmlException&) {
          // Outside input: the other properties still load.
          qCWarning(lcPersist) << "unreadable value of" << prop.Name << "skipped";
          continue;
        }
        TextToProp(object, prop, text);
      }
    }
  }
}

// The root element takes the class name, and the object needs no TQuarvBase methods for this, just
// a property table.
QString ObjectToXmlText(const TRttiObject& object, bool writeDeclaration) {
  TXmlDocument doc(object.ClassName());
  doc.SetWriteHeader(writeDeclaration);
  ObjectToXmlNode(object, doc.Root());
  return doc.SaveToText();
}

// ---- TQuarvBase ----

const TClassInfo& TQuarvBase::StaticClassInfo() {
  // Built on first use. Asking for the parent's info here makes sure that it exists first,
  // whichever class is used first.
  static const TClassInfo info =
      TClassInfoBuilder<TQuarvBase>(QStringLiteral("TQuarvBase"), &TRttiObject::StaticClassInfo()).Build();
  return info;
}

// Always throws, which is why Clone and Equal below need no return statement. The message says
// that the class has not implemented the named method.
void TQuarvBase::NotImplemented(const char* operation) const {
  throw EAssertionFailed(ClassName() + QStringLiteral(" 没有实现 ") + QLatin1String(operation) +
                         QStringLiteral(" 方法"));
}

std::unique_ptr<TQuarvBase> TQuarvBase::Clone() const { NotImplemented("Clone"); }
bool TQuarvBase::Equal(const TQuarvBase*) const { NotImplemented("Equal"); }
void TQuarvBase::LoadFromJsonObject(const QJsonObject&) { NotImplemented("LoadFromJsonObject"); }
void TQuarvBase::LoadFromXmlNode(const TXmlNode*) { NotImplemented("LoadFromXmlNode"); }
void TQuarvBase::SaveDiffToJsonObject(const TQuarvBase*, QJsonObject&) const {
  NotImplemented("SaveDiffToJsonObject");
}
void TQuarvBase::SaveDiffToXmlNode(const TQuarvBase*, TXmlNode*) const {
  NotImplemented("SaveDiffToXmlNode");
}
void TQuarvBase::SaveToJsonObject(QJsonObject&) const { NotImplemented("SaveToJsonObject"); }
void TQuarvBase::SaveToXmlNode(TXmlNode*) const { NotImplemented("SaveToXmlNode"); }

// The default element name is the class name. Lists write it for each item and pass it back to
// CreateItem on loading, so an override changes the stored format.
QString TQuarvBase::GetXmlNodeName() const { return ClassName(); }

// For a TQuarvPersistent, a base that is null or of another class gives just the bare root
// element, because its diff returns before writing anything.
QString TQuarvBase::SaveDiffToXmlText(const TQuarvBase* base, bool writeDeclaration) const {
  TXmlDocument doc(GetXmlNodeName());
  doc.SetWriteHeader(writeDeclaration);
  SaveDiffToXmlNode(base, doc.Root());
  return doc.SaveToText();
}

// File and buffer loading both go through LoadFromXmlStream, and text goes through
// LoadFromXmlUtf8; each path ends in the virtual LoadFromXmlNode, the one method a subclass has to
// supply for loading.
void TQuarvBase::LoadFromXmlFile(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
  }
  LoadFromXmlStream(file);
}

void TQuarvBase::LoadFromXmlBuffer(const void* data, qsizetype length) {
  TRefMemoryStream stream(data, length);
  LoadFromXmlStream(stream);
}

void TQuarvBase::LoadFromXmlStream(QIODevice& stream) {
  TXmlDocument doc;
  doc.LoadFromStream(stream);
  // The root element's name is not compared with anything.
  if (doc.Root()) LoadFromXmlNode(doc.Root());
}

void TQuarvBase::LoadFromXmlText(const QString& text) { LoadFromXmlUtf8(text.toUtf8()); }

void TQuarvBase::LoadFromXmlUtf8(const QByteArray& utf8) {
  TXmlDocument doc;
  doc.LoadFromUtf8(utf8);
  // A document without a root loads nothing, and the object keeps its values.
  if (doc.Root()) LoadFromXmlNode(doc.Root());
}

// Creates missing folders first. QSaveFile writes to a temporary file and puts it in place on
// commit, so a failure or an exception while saving leaves an existing file as it was.
void TQuarvBase::SaveToXmlFile(const QString& fileName) const {
  const QString folder = QFileInfo(fileName).absolutePath();
  if (!QDir().mkpath(folder)) {
    throw EFCreateError(QStringLiteral("Unable to create directory \"%1\"").arg(folder));
  }
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly)) {
    throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
  }
  SaveToXmlStream(file);
  // Write errors from SaveToXmlStream show up here, since commit fails if an earlier write did.
  if (!file.commit()) {
    throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
  }
}

void TQuarvBase::SaveToXmlStream(QIODevice& stream) const {
  TXmlDocument doc(GetXmlNodeName());
  SaveToXmlNode(doc.Root());
  doc.SaveToStream(stream);
}

QByteArray TQuarvBase::SaveToXmlUtf8(bool writeDeclaration) const {
  TXmlDocument doc(GetXmlNodeName());
  doc.SetWriteHeader(writeDeclaration);
  SaveToXmlNode(doc.Root());
  return doc.SaveToUtf8();
}

QString TQuarvBase::SaveToXmlText(bool writeDeclaration) const {
  return QString::fromUtf8(SaveToXmlUtf8(writeDeclaration));
}

// ---- TQuarvPersistent ----

const TClassInfo& TQuarvPersistent::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TQuarvPersistent>(QStringLiteral("TQuarvPersistent"), &TQuarvBase::StaticClassInfo())
          .Build();
  return info;
}

// Copies by property name, so the source may be of another class. Properties that the source lacks
// or cannot read keep their values here.
void TQuarvPersistent::Assign(const TRttiObject* source) {
  const TQuarvPersistent* from = dynamic_cast<const TQuarvPersistent*>(source);
  // A null source, or one that is not a TQuarvPersistent, is left to the base class to handle.
  if (!from) {
    TQuarvBase::Assign(source);
    return;
  }
  if (from == this) return;
  const TClassInfo& sourceInfo = from->ClassInfo();
  for (const TPropInfo& prop : ClassInfo().Props()) {
    if (prop.Kind == TPropKind::Method) continue;
    if (prop.Kind == TPropKind::Other) UnsupportedKind(prop);
    const TPropInfo* sourceProp = sourceInfo.FindProp(prop.Name);
    if (!sourceProp || !sourceProp->IsReadable()) continue;
    if (prop.Kind == TPropKind::Class) {
      if (sourceProp->Kind != TPropKind::Class || !prop.IsReadable()) continue;
      TRttiObject* mine = prop.GetObj(*this);
      TRttiObject* theirs = sourceProp->GetObj(*from);
      if (!mine || !theirs) continue;
      // Nested objects are assigned into the existing ones and never swapped or created. Both
      // sides must be persistents or both lists; a mixed pair is skipped.
      if (AsPersistent(mine) && AsPersistent(theirs)) {
        mine->Assign(theirs);
      } else if (AsList(mine) && AsList(theirs)) {
        mine->Assign(theirs);
      }
      continue;
    }
    // A scalar cannot be taken from an object or a method of the same name, and CopyScalar would
    // throw on such a kind.
    if (!prop.IsWritable() || sourceProp->Kind == TPropKind::Class || sourceProp->Kind == TPropKind::Method ||
        sourceProp->Kind == TPropKind::Other) {
      continue;
    }
    CopyScalar(*this, prop, *from, *sourceProp);
  }
}

std::unique_ptr<TQuarvBase> TQuarvPersistent::Clone() const {
  if (!ClassInfo().CanCreate()) NotImplemented("Clone");
  std::unique_ptr<TRttiObject> created = ClassInfo().Create();
  // The cast is tested while created still owns the object, so the throw on the next line also
  // frees it.
  auto* copy = dynamic_cast<TQuarvBase*>(created.get());
  if (!copy) NotImplemented("Clone");
  created.release();
  copy->Assign(this);
  return std::unique_ptr<TQuarvBase>(copy);
}

bool TQuarvPersistent::Equal(const TQuarvBase* other) const {
  // Classes are compared by the address of their class info, so an object never equals one of a
  // derived class, even with the same values. This also allows one property table to serve both
  // sides below.
  if (!other || &other->ClassInfo() != &ClassInfo()) return false;
  if (other == this) return true;
  for (const TPropInfo& prop : ClassInfo().Props()) {
    if (prop.Kind == TPropKind::Method) continue;
    if (prop.Kind == TPropKind::Other) UnsupportedKind(prop);
    if (prop.Kind == TPropKind::Class) {
      if (!prop.IsReadable()) continue;
      TRttiObject* mine = prop.GetObj(*this);
      TRttiObject* theirs = prop.GetObj(*other);
      // A nested object that is null on either side is passed over and does not count as a
      // difference.
      if (!mine || !theirs) continue;
      if ((AsPersistent(mine) && AsPersistent(theirs)) || (AsList(mine) && AsList(theirs))) {
        // The casts rest on the checks above: both the persistent and the list class derive from
        // TQuarvBase.
        if (!static_cast<TQuarvBase*>(mine)->Equal(static_cast<TQuarvBase*>(theirs))) return false;
      }
      continue;
    }
    // Read-only scalars play no part in equality, although the diff methods below do write them
    // when they differ.
    if (!prop.IsWritable() || !prop.IsReadable()) continue;
    if (!ScalarEqual(*this, prop, *other, prop)) return false;
  }
  return true;
}

void TQuarvPersistent::LoadFromJsonObject(const QJsonObject& json) { JsonToObject(*this, json); }

void TQuarvPersistent::LoadFromXmlNode(const TXmlNode* node) { XmlNodeToObject(*this, node); }

void TQuarvPersistent::SaveToJsonObject(QJsonObject& json) const { ObjectToJson(*this, json); }

void TQuarvPersistent::SaveToXmlNode(TXmlNode* node) const { ObjectToXmlNode(*this, node); }

// Writes the scalars that differ from base. This suits the loader, which leaves a property without
// an attribute unchanged, so a diff is meant to be loaded over an object holding the base values.
// With a null base, or one of another class, nothing is written.
void TQuarvPersistent::SaveDiffToXmlNode(const TQuarvBase* base, TXmlNode* node) const {
  QuarvAssert(node != nullptr, QStringLiteral("SaveDiffToXmlNode: no element"));
  if (!base || &base->ClassInfo() != &ClassInfo()) return;
  for (const TPropInfo& prop : ClassInfo().Props()) {
    if (prop.Kind == TPropKind::Method) continue;
    if (prop.Kind == TPropKind::Other) UnsupportedKind(prop);
    if (!prop.IsReadable()) continue;
    if (prop.Kind == TPropKind::Class) {
      TRttiObject* mine = prop.GetObj(*this);
      TRttiObject* theirs = prop.GetObj(*base);
      if (!mine || !theirs) continue;
      if ((AsPersistent(mine) && AsPersistent(theirs)) || (AsList(mine) && AsList(theirs))) {
        // The child element is made before the nested diff runs, so an unchanged nested object
        // still leaves an empty element behind.
        static_cast<TQuarvBase*>(mine)->SaveDiffToXmlNode(static_cast<TQuarvBase*>(theirs),
                                                          node->GetOrAddChild(prop.Name));
      }
      continue;
    }
    if (!ScalarEqual(*this, prop, *base, prop)) SaveScalarToXml(*this, prop, node);
  }
}

// The JSON form of the same walk. A null base or one of another class leaves json untouched.
void TQuarvPersistent::SaveDiffToJsonObject(const TQuarvBase* base, QJsonObject& json) const {
  if (!base || &base->ClassInfo() != &ClassInfo()) return;
  for (const TPropInfo& prop : ClassInfo().Props()) {
    if (prop.Kind == TPropKind::Method) continue;
    if (prop.Kind == TPropKind::Other) UnsupportedKind(prop);
    if (!prop.IsReadable()) continue;
    if (prop.Kind == TPropKind::Class) {
      TRttiObject* mine = prop.GetObj(*this);
      TRttiObject* theirs = prop.GetObj(*base);
      if (!mine || !theirs) continue;
      if (AsList(mine) && AsList(theirs)) {
        // A list in a difference is written whole.
        json.insert(prop.Name, &mine->ClassInfo() == &theirs->ClassInfo() ? AsList(mine)->SaveToJsonArray()
                                                                          : QJsonArray());
      } else if (AsPersistent(mine) && AsPersistent(theirs)) {
        QJsonObject nested;
        AsPersistent(mine)->SaveDiffToJsonObject(AsPersistent(theirs), nested);
        // Inserted even when it is empty, just as the XML form leaves an empty element for an
        // unchanged nested object.
        json.insert(prop.Name, nested);
      }
      continue;
    }
    if (!ScalarEqual(*this, prop, *base, prop)) json.insert(prop.Name, ScalarToJson(*this, prop));
  }
}

// ---- TQuarvObjectList ----

const TClassInfo& TQuarvObjectList::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TQuarvObjectList>(QStringLiteral("TQuarvObjectList"), &TQuarvBase::StaticClassInfo())
          .Build();
  return info;
}

// Deletes the items only if the list owns them; otherwise just the pointers go.
TQuarvObjectList::~TQuarvObjectList() { Clear(); }

// Rebuilds the items instead of sharing them: this list's CreateItem makes a new item for each
// source item's node name, which is then filled by Assign. A list that creates other classes can
// therefore copy from one of a different type.
void TQuarvObjectList::Assign(const TRttiObject* source) {
  const TQuarvObjectList* from = dynamic_cast<const TQuarvObjectList*>(source);
  if (!from) {
    TQuarvBase::Assign(source);
    return;
  }
  // Needed before Clear, which would otherwise empty the source as well when a list is assigned to
  // itself.
  if (from == this) return;
  Clear();
  for (const TQuarvBase* sourceItem : from->m_items) {
    std::unique_ptr<TQuarvBase> item = CreateItem(sourceItem->GetXmlNodeName());
    QuarvAssert(item != nullptr, ClassName());
    // Filled before it is added, so if this throws the item is freed and no half-copied one stays
    // in the list.
    item->Assign(sourceItem);
    Add(std::move(item));
  }
}

// The copy has items of its own, because Assign creates new ones.
std::unique_ptr<TQuarvBase> TQuarvObjectList::Clone() const {
  if (!ClassInfo().CanCreate()) NotImplemented("Clone");
  std::unique_ptr<TRttiObject> created = ClassInfo().Create();
  auto* copy = dynamic_cast<TQuarvObjectList*>(created.get());
  if (!copy) NotImplemented("Clone");
  created.release();
  copy->Assign(this);
  return std::unique_ptr<TQuarvBase>(copy);
}

// Items are compared pairwise in order, so (a, b) and (b, a) differ. The classes of the two lists
// are not compared, only their items. The count test comes first because the loop indexes both
// lists with one counter.
bool TQuarvObjectList::Equal(const TQuarvBase* other) const {
  const TQuarvObjectList* list = dynamic_cast<const TQuarvObjectList*>(other);
  if (!list || list->GetCount() != GetCount()) return false;
  for (size_t i = 0; i < m_items.size(); ++i) {
    if (!m_items[i]->Equal(list->m_items[i])) return false;
  }
  return true;
}

// Replaces the content. A null node leaves the list empty, and a child whose name CreateItem does
// not know is skipped while the rest still load.
void TQuarvObjectList::LoadFromXmlNode(const TXmlNode* node) {
  Clear();
  if (!node) return;
  for (const auto& child : node->Nodes()) {
    std::unique_ptr<TQuarvBase> item = CreateItem(child->GetName());
    if (!item) continue;
    item->LoadFromXmlNode(child.get());
    Add(std::move(item));
  }
}

void TQuarvObjectList::SaveToXmlNode(TXmlNode* node) const {
  QuarvAssert(node != nullptr, QStringLiteral("SaveToXmlNode: no element"));
  // Uses AddChild and not GetOrAddChild, since items of one class share a name and each needs its
  // own element.
  for (const TQuarvBase* item : m_items) item->SaveToXmlNode(node->AddChild(item->GetXmlNodeName()));
}

void TQuarvObjectList::SaveDiffToXmlNode(const TQuarvBase* base, TXmlNode* node) const {
  // Items are not matched up one by one: a list in a diff is written in full when the base has the
  // same class, even if nothing changed, and not at all otherwise.
  if (base && &base->ClassInfo() == &ClassInfo()) SaveToXmlNode(node);
}

// The JSON counterpart of LoadFromXmlNode. The item's class is found from its "XJNodeName" key; an
// entry that is no object, or lacks the key, passes an empty name to CreateItem.
void TQuarvObjectList::LoadFromJsonArray(const QJsonArray& array) {
  Clear();
  for (const QJsonValue& value : array) {
    const QJsonObject object = value.toObject();
    std::unique_ptr<TQuarvBase> item = CreateItem(object.value(QStringLiteral("XJNodeName")).toString());
    if (!item) continue;
    item->LoadFromJsonObject(object);
    Add(std::move(item));
  }
}

QJsonArray TQuarvObjectList::SaveToJsonArray() const {
  QJsonArray array;
  for (const TQuarvBase* item : m_items) {
    QJsonObject object;
    item->SaveToJsonObject(object);
    // Inserted after the item's own properties, so the name wins over any property that uses the
    // same key.
    object.insert(QStringLiteral("XJNodeName"), item->GetXmlNodeName());
    array.append(object);
  }
  return array;
}

// A list on its own is written as an object with the items under "Items".
void TQuarvObjectList::LoadFromJsonObject(const QJsonObject& json) {
  // A missing "Items" key reads as an empty array and so clears the list.
  LoadFromJsonArray(json.value(QStringLiteral("Items")).toArray());
}

void TQuarvObjectList::SaveToJsonObject(QJsonObject& json) const {
  json.insert(QStringLiteral("Items"), SaveToJsonArray());
}

void TQuarvObjectList::SaveDiffToJsonObject(const TQuarvBase* base, QJsonObject& json) const {
  if (base && &base->ClassInfo() == &ClassInfo()) SaveToJsonObject(json);
}

// An owning list deletes each entry it holds, so an item must be in it once at most and in no
// other owning list.
int TQuarvObjectList::Add(TQuarvBase* item) {
  m_items.push_back(item);
  return GetCount() - 1;
}

void TQuarvObjectList::Insert(int index, TQuarvBase* item) {
  // An index equal to the count is allowed and appends. Negative indexes are refused here,
  // although GetItem accepts them.
  CheckListIndex(index >= 0 && index <= GetCount(), index);
  m_items.insert(m_items.begin() + index, item);
}

void TQuarvObjectList::Delete(int index) {
  CheckListIndex(index >= 0 && index < GetCount(), index);
  TQuarvBase* item = m_items[static_cast<size_t>(index)];
  // Taken out before it is deleted, so a destructor that looks at the list no longer finds the
  // item.
  m_items.erase(m_items.begin() + index);
  if (m_ownsObjects) delete item;
}

// Returns the position the item had, or -1 if it was not there. In an owning list the pointer is
// no longer valid after a successful call.
int TQuarvObjectList::Remove(TQuarvBase* item) {
  const int index = IndexOf(item);
  if (index >= 0) Delete(index);
  return index;
}

// Compares pointers, not contents; two equal objects are still different entries.
int TQuarvObjectList::IndexOf(const TQuarvBase* item) const {
  const auto it = std::find(m_items.begin(), m_items.end(), item);
  return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

void TQuarvObjectList::Clear() {
  std::vector<TQuarvBase*> items;
  // Emptied before the items are deleted, so code run by their destructors sees an empty list and
  // not pointers to deleted objects.
  items.swap(m_items);
  if (m_ownsObjects) {
    for (TQuarvBase* item : items) delete item;
  }
}

TQuarvBase* TQuarvObjectList::GetItem(int index) const {
  // Negative indexes count from the end: with 5 items, -1 becomes 4 and -5 becomes 0. With -6 the
  // result is -1, which fails the check, and the message shows that adjusted number.
  if (index < 0) index += GetCount();
  CheckListIndex(index >= 0 && index < GetCount(), index);
  return m_items[static_cast<size_t>(index)];
}

void TQuarvObjectList::Sort(const CompareItems& compare) {
  // A stable sort keeps items that compare as equal in their present order. A negative result from
  // compare means that a goes before b.
  std::stable_sort(m_items.begin(), m_items.end(),
                   [&compare](const TQuarvBase* a, const TQuarvBase* b) { return compare(a, b) < 0; });
}

// Changing the flag frees nothing. The result is the live vector, not a copy, so a caller that
// ends ownership can take the items over, and edits to it change the list.
std::vector<TQuarvBase*>& TQuarvObjectList::SetOwnsObjects(bool owns) {
  m_ownsObjects = owns;
  return m_items;
}

// ---- TSortedClassList ----

int TSortedClassList::Add(const TClassInfo& info) {
  int index = 0;
  // The first info under a name wins: adding another with the same name, in any case, returns the
  // existing index and stores nothing. The list keeps a pointer, so the info must outlive it.
  if (Find(info.ClassName(), index)) return index;
  m_items.insert(m_items.begin() + index, &info);
  return index;
}

// Binary search that ignores case and relies on the order Add keeps. On a miss, index is where the
// name belongs: in A, C, E a search for "D" tests C, then E, and ends with index 2.
bool TSortedClassList::Find(const QString& name, int& index) const {
  int low = 0;
  int high = Count() - 1;
  bool found = false;
  while (low <= high) {
    const int middle = (low + high) / 2;
    const int c = m_items[static_cast<size_t>(middle)]->ClassName().compare(name, Qt::CaseInsensitive);
    if (c < 0) {
      low = middle + 1;
    } else {
      // Goes on to the left even after a match, so index ends at the first entry with that name.
      high = middle - 1;
      if (c == 0) found = true;
    }
  }
  index = low;
  return found;
}

const TClassInfo* TSortedClassList::FindClass(const QString& name) const {
  int index = 0;
  // The index may be used only on success; after a miss it can equal the count.
  return Find(name, index) ? m_items[static_cast<size_t>(index)] : nullptr;
}

// Looks for this very info by address, so another info with the same name gives -1, unlike
// IndexOfName.
int TSortedClassList::IndexOf(const TClassInfo& info) const {
  const auto it = std::find(m_items.begin(), m_items.end(), &info);
  return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

int TSortedClassList::IndexOfName(const QString& name) const {
  int index = 0;
  return Find(name, index) ? index : -1;
}

const TClassInfo* TSortedClassList::GetItem(int index) const {
  if (index < 0) index += Count();
  CheckListIndex(index >= 0 && index < Count(), index);
  return m_items[static_cast<size_t>(index)];
}

}  // namespace quarv
