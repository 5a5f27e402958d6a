#pragma once

// Published properties without a QObject per object: each class keeps one
// property table (name, kind, getter, setter, enumeration names), ancestors'
// properties first, each class in declaration order. Persistence, assignment,
// comparison and the translator walk these tables.
//
// A class declares QUARV_RTTI_CLASS() and defines its table once:
//
//   const TClassInfo& TSample::StaticClassInfo() {
//     static const TClassInfo info = TClassInfoBuilder<TSample>("TSample",
//     &TQuarvPersistent::StaticClassInfo())
//         .Field("Title", &TSample::m_title)
//         .Prop("Count", &TSample::GetCount, &TSample::SetCount)
//         .Field("Border", &TSample::m_border)
//         .Build();
//     return info;
//   }
//
// Any thread may read a table; a table never changes after it is built.

#include <QString>
#include <QStringList>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace quarv {

class TRttiObject;

// Day count since 30 December 1899 with the time of day as the fraction.
using TDateTime = double;

// The names of an enumeration whose values run from 0 in declaration order.
class TEnumInfo {
 public:
  // names: the declaration text, comma separated ("usOffline, usOnline").
  TEnumInfo(const QString& typeName, const char* names);
  TEnumInfo(const QString& typeName, const QStringList& names);

  const QString& TypeName() const { return m_typeName; }
  int Count() const { return static_cast<int>(m_names.size()); }
  const QStringList& Names() const { return m_names; }
  // The declared name; empty when the value is out of range.
  QString Name(int64_t value) const;
  // The value of a name matched without regard to case; -1 when absent.
  int ValueOf(const QString& name) const;

 private:
  QString m_typeName;
  QStringList m_names;
};

const TEnumInfo& BooleanEnumInfo();

// Declares an enumeration and its name table, found by argument-dependent lookup.
#define QUARV_ENUM(Name, ...)                                                  \
  enum Name { __VA_ARGS__ };                                                   \
  inline const ::quarv::TEnumInfo& QuarvEnumInfo(Name) {                       \
    static const ::quarv::TEnumInfo info(QStringLiteral(#Name), #__VA_ARGS__); \
    return info;                                                               \
  }

// A set of enumeration values (at most 64 members).
template <class E>
class TSet {
 public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> members) {
    for (E e : members) Include(e);
  }
  static constexpr TSet FromBits(uint64_t bits) {
    TSet s;
    s.m_bits = bits;
    return s;
  }
  constexpr uint64_t Bits() const { return m_bits; }
  constexpr bool Contains(E e) const { return (m_bits >> static_cast<unsigned>(e)) & 1u; }
  constexpr void Include(E e) { m_bits |= uint64_t{1} << static_cast<unsigned>(e); }
  constexpr void Exclude(E e) { m_bits &= ~(uint64_t{1} << static_cast<unsigned>(e)); }
  constexpr bool IsEmpty() const { return m_bits == 0; }
  constexpr bool operator==(const TSet&) const = default;

 private:
  uint64_t m_bits = 0;
};

enum class TPropKind {
  Integer,
  Char,
  WChar,
  Enumeration,  // Boolean included
  Float,        // date-times included
  String,
  WString,
  Set,
  Int64,
  Class,
  Method,  // an event: never persisted
  Other    // variant, interface, array, record: raises an assertion when walked
};

namespace detail {

// A member pointer (to a field or a member function) kept as bytes: the
// accessors of a property are plain functions, one small one per class and
// type, rather than a function object per property.
struct TMemberRef {
  alignas(std::max_align_t) unsigned char Bytes[2 * sizeof(void*)] = {};
};

template <class M>
TMemberRef StoreMember(M member) {
  static_assert(std::is_trivially_copyable_v<M> && sizeof(M) <= sizeof(TMemberRef::Bytes),
                "a published property's accessor must be a member pointer or a captureless function");
  TMemberRef ref;
  std::memcpy(ref.Bytes, &member, sizeof(M));
  return ref;
}

template <class M>
M LoadMember(const TMemberRef& ref) {
  std::array<unsigned char, sizeof(M)> bytes;
  std::memcpy(bytes.data(), ref.Bytes, sizeof(M));
  return std::bit_cast<M>(bytes);
}

}  // namespace detail

// One accessor of a property: a function and the member it reaches. Called
// like a function; false when the property has no such accessor.
template <class Sig>
class TPropAccessor;

template <class R, class... A>
class TPropAccessor<R(A...)> {
 public:
  using Thunk = R (*)(const detail::TMemberRef&, A...);

  TPropAccessor() = default;
  TPropAccessor(Thunk thunk, const detail::TMemberRef& member) : m_thunk(thunk), m_member(member) {}

  R operator()(A... args) const {
    if (m_thunk == nullptr) throw std::bad_function_call();
    return m_thunk(m_member, args...);
  }
  explicit operator bool() const { return m_thunk != nullptr; }

 private:
  Thunk m_thunk = nullptr;
  detail::TMemberRef m_member;
};

// One published property. Ordinal kinds (integer, characters, enumerations,
// sets as their bits, 64-bit integers) go through GetOrd/SetOrd, floats through
// GetFloat/SetFloat, strings through GetStr/SetStr; a class-typed property
// gives the object it holds (or null) and is filled in place.
struct TPropInfo {
  QString Name;
  TPropKind Kind = TPropKind::Other;
  QString TypeName;
  const TEnumInfo* Enum = nullptr;  // enumerations and the members of sets

  TPropAccessor<int64_t(const TRttiObject&)> GetOrd;
  TPropAccessor<void(TRttiObject&, int64_t)> SetOrd;
  TPropAccessor<double(const TRttiObject&)> GetFloat;
  TPropAccessor<void(TRttiObject&, double)> SetFloat;
  TPropAccessor<QString(const TRttiObject&)> GetStr;
  TPropAccessor<void(TRttiObject&, const QString&)> SetStr;
  TPropAccessor<TRttiObject*(const TRttiObject&)> GetObj;

  bool IsReadable() const;
  bool IsWritable() const;
  bool IsOrdinal() const;
  bool IsString() const { return Kind == TPropKind::String || Kind == TPropKind::WString; }
};

class TClassInfo {
 public:
  using Factory = std::function<std::unique_ptr<TRttiObject>()>;

  TClassInfo(const QString& className, const TClassInfo* parent, std::vector<TPropInfo> ownProps,
             Factory factory);

  const QString& ClassName() const { return m_className; }
  const TClassInfo* Parent() const { return m_parent; }
  // Every published property, the ancestors' first.
  const std::vector<TPropInfo>& Props() const { return m_props; }
  // The property of that name, matched without regard to case; null when absent.
  const TPropInfo* FindProp(const QString& name) const;
  bool InheritsFrom(const TClassInfo& ancestor) const;
  bool CanCreate() const { return static_cast<bool>(m_factory); }
  // A new instance with AfterConstruction run; an assertion for an abstract class.
  std::unique_ptr<TRttiObject> Create() const;

 private:
  QString m_className;
  const TClassInfo* m_parent;
  std::vector<TPropInfo> m_props;
  Factory m_factory;
};

// The root of every class with published properties (the persistent object).
class TRttiObject {
 public:
  virtual ~TRttiObject() = default;
  static const TClassInfo& StaticClassInfo();
  virtual const TClassInfo& ClassInfo() const = 0;
  QString ClassName() const { return ClassInfo().ClassName(); }
  bool InheritsFrom(const TClassInfo& ancestor) const { return ClassInfo().InheritsFrom(ancestor); }

  // The standard persistent assignment: asks the source to assign itself to
  // this object and fails with EConvertError when it cannot.
  virtual void Assign(const TRttiObject* source);
  // Runs after the constructor of the most derived class (see New and TClassInfo::Create).
  virtual void AfterConstruction() {}

 protected:
  virtual void AssignTo(TRttiObject* dest) const;
};

#define QUARV_RTTI_CLASS()                             \
 public:                                               \
  static const ::quarv::TClassInfo& StaticClassInfo(); \
  const ::quarv::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

// Creates an object and runs its AfterConstruction, as class factories do.
template <class T, class... Args>
std::unique_ptr<T> New(Args&&... args) {
  auto object = std::make_unique<T>(std::forward<Args>(args)...);
  object->AfterConstruction();
  return object;
}

namespace detail {

template <class T>
struct IsTSet : std::false_type {};
template <class E>
struct IsTSet<TSet<E>> : std::true_type {
  using Enum = E;
};

template <class T>
struct ObjectOf {
  static constexpr bool value = std::is_base_of_v<TRttiObject, T>;
  static TRttiObject* Get(const T& x) { return const_cast<T*>(&x); }
};
template <class T>
struct ObjectOf<T*> {
  static constexpr bool value = std::is_base_of_v<TRttiObject, T>;
  static TRttiObject* Get(T* x) { return x; }
};
template <class T>
struct ObjectOf<std::unique_ptr<T>> {
  static constexpr bool value = std::is_base_of_v<TRttiObject, T>;
  static TRttiObject* Get(const std::unique_ptr<T>& x) { return x.get(); }
};

template <class>
inline constexpr bool kAlwaysFalse = false;

template <class T>
constexpr TPropKind KindOf() {
  if constexpr (std::is_same_v<T, bool>) {
    return TPropKind::Enumeration;
  } else if constexpr (std::is_same_v<T, char16_t>) {
    return TPropKind::WChar;
  } else if constexpr (std::is_same_v<T, char>) {
    return TPropKind::Char;
  } else if constexpr (std::is_enum_v<T>) {
    return TPropKind::Enumeration;
  } else if constexpr (IsTSet<T>::value) {
    return TPropKind::Set;
  } else if constexpr (std::is_integral_v<T> && sizeof(T) == 8) {
    return TPropKind::Int64;
  } else if constexpr (std::is_integral_v<T>) {
    return TPropKind::Integer;
  } else if constexpr (std::is_floating_point_v<T>) {
    return TPropKind::Float;
  } else if constexpr (std::is_same_v<T, QString>) {
    return TPropKind::WString;
  } else if constexpr (ObjectOf<T>::value) {
    return TPropKind::Class;
  } else {
    static_assert(kAlwaysFalse<T>, "no published property kind for this type");
    return TPropKind::Other;
  }
}

template <class T>
const TEnumInfo* EnumOf() {
  if constexpr (std::is_same_v<T, bool>) {
    return &BooleanEnumInfo();
  } else if constexpr (std::is_enum_v<T>) {
    return &QuarvEnumInfo(T{});
  } else if constexpr (IsTSet<T>::value) {
    return &QuarvEnumInfo(typename IsTSet<T>::Enum{});
  } else {
    return nullptr;
  }
}

template <class T>
int64_t ToOrd(const T& v) {
  if constexpr (IsTSet<T>::value) {
    return static_cast<int64_t>(v.Bits());
  } else {
    return static_cast<int64_t>(v);
  }
}

template <class T>
T FromOrd(int64_t v) {
  if constexpr (IsTSet<T>::value) {
    return T::FromBits(static_cast<uint64_t>(v));
  } else if constexpr (std::is_same_v<T, bool>) {
    return v != 0;
  } else {
    return static_cast<T>(v);
  }
}

QString TypeNameOf(TPropKind kind, const TEnumInfo* info);
// A property's name, kind, enumeration and type name, without accessors.
TPropInfo PropHead(const QString& name, TPropKind kind, const TEnumInfo* info);

// The accessors of a field T C::* (the member reference is the field).
template <class C, class T>
struct FieldAccess {
  static const T& Ref(const TMemberRef& m, const TRttiObject& o) {
    return static_cast<const C&>(o).*LoadMember<T C::*>(m);
  }
  static T& Ref(const TMemberRef& m, TRttiObject& o) { return static_cast<C&>(o).*LoadMember<T C::*>(m); }

  static TRttiObject* GetObj(const TMemberRef& m, const TRttiObject& o) {
    return ObjectOf<T>::Get(Ref(m, o));
  }
  static double GetFloat(const TMemberRef& m, const TRttiObject& o) { return static_cast<double>(Ref(m, o)); }
  static void SetFloat(const TMemberRef& m, TRttiObject& o, double v) { Ref(m, o) = static_cast<T>(v); }
  static QString GetStr(const TMemberRef& m, const TRttiObject& o) { return Ref(m, o); }
  static void SetStr(const TMemberRef& m, TRttiObject& o, const QString& v) { Ref(m, o) = v; }
  static int64_t GetOrd(const TMemberRef& m, const TRttiObject& o) { return ToOrd<T>(Ref(m, o)); }
  static void SetOrd(const TMemberRef& m, TRttiObject& o, int64_t v) { Ref(m, o) = FromOrd<T>(v); }
};

// The reading accessors of a getter G (the member reference is the getter).
template <class C, class T, class G>
struct GetterAccess {
  static T Get(const TMemberRef& m, const TRttiObject& o) {
    return std::invoke(LoadMember<G>(m), static_cast<const C&>(o));
  }

  static TRttiObject* GetObj(const TMemberRef& m, const TRttiObject& o) {
    return ObjectOf<T>::Get(Get(m, o));
  }
  static double GetFloat(const TMemberRef& m, const TRttiObject& o) { return static_cast<double>(Get(m, o)); }
  static QString GetStr(const TMemberRef& m, const TRttiObject& o) { return Get(m, o); }
  static int64_t GetOrd(const TMemberRef& m, const TRttiObject& o) { return ToOrd<T>(Get(m, o)); }
};

// The writing accessors of a setter S (the member reference is the setter).
template <class C, class T, class S>
struct SetterAccess {
  static void Set(const TMemberRef& m, TRttiObject& o, const T& v) {
    std::invoke(LoadMember<S>(m), static_cast<C&>(o), v);
  }

  static void SetFloat(const TMemberRef& m, TRttiObject& o, double v) { Set(m, o, static_cast<T>(v)); }
  static void SetStr(const TMemberRef& m, TRttiObject& o, const QString& v) { Set(m, o, v); }
  static void SetOrd(const TMemberRef& m, TRttiObject& o, int64_t v) { Set(m, o, FromOrd<T>(v)); }
};

// A property of type T read through Get (an access class above) and written
// through Set (none when void).
template <class T, class Get, class Set>
TPropInfo MakeProp(const QString& name, TPropKind kind, const TMemberRef& get, const TMemberRef& set) {
  TPropInfo p = PropHead(name, kind, EnumOf<T>());
  constexpr bool kHasSetter = !std::is_void_v<Set>;
  constexpr TPropKind kNatural = KindOf<T>();
  if constexpr (kNatural == TPropKind::Class) {
    p.GetObj = {&Get::GetObj, get};
  } else if constexpr (kNatural == TPropKind::Float) {
    p.GetFloat = {&Get::GetFloat, get};
    if constexpr (kHasSetter) p.SetFloat = {&Set::SetFloat, set};
  } else if constexpr (kNatural == TPropKind::WString) {
    p.GetStr = {&Get::GetStr, get};
    if constexpr (kHasSetter) p.SetStr = {&Set::SetStr, set};
  } else {
    p.GetOrd = {&Get::GetOrd, get};
    if constexpr (kHasSetter) p.SetOrd = {&Set::SetOrd, set};
  }
  return p;
}

template <class C>
std::unique_ptr<TRttiObject> CreateInstance() {
  return std::unique_ptr<TRttiObject>(new C());
}

}  // namespace detail

template <class C>
class TClassInfoBuilder {
 public:
  TClassInfoBuilder(const QString& className, const TClassInfo* parent)
      : m_className(className), m_parent(parent) {}

  // A field read and written directly. A class-typed field (an object, a
  // pointer or a unique_ptr to one) is filled in place and never replaced.
  template <class T>
  TClassInfoBuilder& Field(const QString& name, T C::*member) {
    using Access = detail::FieldAccess<C, T>;
    const detail::TMemberRef ref = detail::StoreMember(member);
    if constexpr (detail::KindOf<T>() == TPropKind::Class) {
      m_props.push_back(detail::MakeProp<T, Access, void>(name, TPropKind::Class, ref, ref));
    } else {
      m_props.push_back(detail::MakeProp<T, Access, Access>(name, detail::KindOf<T>(), ref, ref));
    }
    return *this;
  }

  // A long (8-bit) string field; it persists like a wide string.
  TClassInfoBuilder& StringField(const QString& name, QString C::*member) {
    Field(name, member);
    m_props.back().Kind = TPropKind::String;
    m_props.back().TypeName = QStringLiteral("String");
    return *this;
  }

  // A property read through a getter and written through a setter (a member
  // function taking the value or a const reference to it; nullptr for none).
  // A class-typed property through a getter returns a pointer to its object.
  template <class G, class S>
  TClassInfoBuilder& Prop(const QString& name, G getter, S setter) {
    using T = std::decay_t<std::invoke_result_t<G, const C&>>;
    using Get = detail::GetterAccess<C, T, G>;
    if constexpr (std::is_null_pointer_v<S>) {
      m_props.push_back(
          detail::MakeProp<T, Get, void>(name, detail::KindOf<T>(), detail::StoreMember(getter), {}));
    } else {
      m_props.push_back(detail::MakeProp<T, Get, detail::SetterAccess<C, T, S>>(
          name, detail::KindOf<T>(), detail::StoreMember(getter), detail::StoreMember(setter)));
    }
    return *this;
  }

  // A property that can be read only (saved, never loaded, assigned or compared).
  template <class G>
  TClassInfoBuilder& ReadOnly(const QString& name, G getter) {
    return Prop(name, getter, nullptr);
  }

  // An event property: listed, never persisted.
  TClassInfoBuilder& Event(const QString& name) {
    TPropInfo p;
    p.Name = name;
    p.Kind = TPropKind::Method;
    p.TypeName = QStringLiteral("TNotifyEvent");
    m_props.push_back(std::move(p));
    return *this;
  }

  // A property of a kind that persistence does not handle (variant, record ...).
  TClassInfoBuilder& Unsupported(const QString& name, const QString& typeName) {
    TPropInfo p;
    p.Name = name;
    p.Kind = TPropKind::Other;
    p.TypeName = typeName;
    m_props.push_back(std::move(p));
    return *this;
  }

  TClassInfo Build() {
    TClassInfo::Factory factory;
    if constexpr (std::is_default_constructible_v<C> && !std::is_abstract_v<C>) {
      factory = &detail::CreateInstance<C>;
    }
    return TClassInfo(m_className, m_parent, std::move(m_props), std::move(factory));
  }

 private:
  QString m_className;
  const TClassInfo* m_parent;
  std::vector<TPropInfo> m_props;
};

}  // namespace quarv
