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
#include <cstdint>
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

// One published property. Ordinal kinds (integer, characters, enumerations,
// sets as their bits, 64-bit integers) go through GetOrd/SetOrd, floats through
// GetFloat/SetFloat, strings through GetStr/SetStr; a class-typed property
// gives the object it holds (or null) and is filled in place.
struct TPropInfo {
  QString Name;
  TPropKind Kind = TPropKind::Other;
  QString TypeName;
  const TEnumInfo* Enum = nullptr;  // enumerations and the members of sets

  std::function<int64_t(const TRttiObject&)> GetOrd;
  std::function<void(TRttiObject&, int64_t)> SetOrd;
  std::function<double(const TRttiObject&)> GetFloat;
  std::function<void(TRttiObject&, double)> SetFloat;
  std::function<QString(const TRttiObject&)> GetStr;
  std::function<void(TRttiObject&, const QString&)> SetStr;
  std::function<TRttiObject*(const TRttiObject&)> GetObj;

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

template <class C, class T, class Get, class Set>
TPropInfo MakeProp(const QString& name, TPropKind kind, Get get, Set set) {
  TPropInfo p;
  p.Name = name;
  p.Kind = kind;
  p.Enum = EnumOf<T>();
  p.TypeName = TypeNameOf(kind, p.Enum);
  constexpr bool kHasSetter = !std::is_null_pointer_v<Set>;
  constexpr TPropKind kNatural = KindOf<T>();
  if constexpr (kNatural == TPropKind::Class) {
    p.GetObj = [get](const TRttiObject& o) -> TRttiObject* {
      return ObjectOf<T>::Get(get(static_cast<const C&>(o)));
    };
  } else if constexpr (kNatural == TPropKind::Float) {
    p.GetFloat = [get](const TRttiObject& o) { return static_cast<double>(get(static_cast<const C&>(o))); };
    if constexpr (kHasSetter) {
      p.SetFloat = [set](TRttiObject& o, double v) { set(static_cast<C&>(o), static_cast<T>(v)); };
    }
  } else if constexpr (kNatural == TPropKind::WString) {
    p.GetStr = [get](const TRttiObject& o) -> QString { return get(static_cast<const C&>(o)); };
    if constexpr (kHasSetter) {
      p.SetStr = [set](TRttiObject& o, const QString& v) { set(static_cast<C&>(o), v); };
    }
  } else {
    p.GetOrd = [get](const TRttiObject& o) { return ToOrd<T>(get(static_cast<const C&>(o))); };
    if constexpr (kHasSetter) {
      p.SetOrd = [set](TRttiObject& o, int64_t v) { set(static_cast<C&>(o), FromOrd<T>(v)); };
    }
  }
  return p;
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
    auto get = [member](const C& c) -> const T& { return c.*member; };
    if constexpr (detail::KindOf<T>() == TPropKind::Class) {
      m_props.push_back(detail::MakeProp<C, T>(name, TPropKind::Class, get, nullptr));
    } else {
      auto set = [member](C& c, const T& v) { c.*member = v; };
      m_props.push_back(detail::MakeProp<C, T>(name, detail::KindOf<T>(), get, set));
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
    auto get = [getter](const C& c) -> T { return std::invoke(getter, c); };
    if constexpr (std::is_null_pointer_v<S>) {
      m_props.push_back(detail::MakeProp<C, T>(name, detail::KindOf<T>(), get, nullptr));
    } else {
      auto set = [setter](C& c, const T& v) { std::invoke(setter, c, v); };
      m_props.push_back(detail::MakeProp<C, T>(name, detail::KindOf<T>(), get, set));
    }
    return *this;
  }

  // A property that can be read only (saved, never loaded, assigned or compared).
  template <class G>
  TClassInfoBuilder& ReadOnly(const QString& name, G getter) {
    using T = std::decay_t<std::invoke_result_t<G, const C&>>;
    auto get = [getter](const C& c) -> T { return std::invoke(getter, c); };
    m_props.push_back(detail::MakeProp<C, T>(name, detail::KindOf<T>(), get, nullptr));
    return *this;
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
      factory = [] { return std::unique_ptr<TRttiObject>(new C()); };
    }
    return TClassInfo(m_className, m_parent, std::move(m_props), std::move(factory));
  }

 private:
  QString m_className;
  const TClassInfo* m_parent;
  std::vector<TPropInfo> m_props;
};

}  // namespace quarv
