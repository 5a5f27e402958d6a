#pragma once

// Functors: a heap-allocated call with its argument values bound, the unit of
// work that pools and timers queue and run later on a worker thread.
//
// Ownership: MakeFunctor returns a new functor that belongs to its creator.
// Posting it as owned hands it to the worker, which deletes it right after
// its run (or when it drops it unrun); posting it as not owned leaves it with
// the poster, which may post it again and deletes it itself.
//
// Values are copied in when the functor is made, so later changes of the
// caller's variables do not reach it. A by-value parameter receives a fresh
// copy of the stored value on every run; a reference parameter receives the
// stored value itself (a `const std::string&` parameter therefore sees the
// functor's own copy, never the caller's string). Deleting a functor destroys
// the stored values and never touches the target object, which must outlive
// every queued run. Results of the target are discarded.
//
// A functor is usually made on one thread and deleted on another (a poster
// and a worker), where the general heap is slowest: its memory comes from a
// heap of its own that hands blocks back to the thread that made them in
// batches (FunctorHeap.cpp).

#include <cstddef>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

namespace Fundara::callback {

class Functor {
 public:
  virtual void operator()() = 0;
  virtual ~Functor() = default;

  __attribute__((visibility("default"))) static void* operator new(std::size_t size);
  __attribute__((visibility("default"))) static void operator delete(void* block, std::size_t size) noexcept;
  static void* operator new(std::size_t size, std::align_val_t align) { return ::operator new(size, align); }
  static void operator delete(void* block, std::size_t size, std::align_val_t align) noexcept {
    (void)size;
    ::operator delete(block, align);
  }

 protected:
  Functor() = default;
  Functor(const Functor&) = default;
  Functor& operator=(const Functor&) = default;
};

// A free function with its values.
template <typename R, typename... Params>
class StaticFunctor : public Functor {
 public:
  using Function = R (*)(Params...);

  template <typename... Values>
  explicit StaticFunctor(Function function, Values&&... values)
      : m_function(function), m_values(std::forward<Values>(values)...) {}

  void operator()() override { Call(std::index_sequence_for<Params...>{}); }

 private:
  template <std::size_t... I>
  void Call(std::index_sequence<I...>) {
    m_function(std::get<I>(m_values)...);
  }

  Function m_function;
  std::tuple<std::decay_t<Params>...> m_values;
};

// A member function of one object with its values. Class is the class that
// declares the member; the pointer-to-member carries any adjustment of the
// object pointer that it needs.
template <typename Class, typename Member, typename... Params>
class MemberFunctor : public Functor {
 public:
  template <typename... Values>
  MemberFunctor(Class* object, Member member, Values&&... values)
      : m_object(object), m_member(member), m_values(std::forward<Values>(values)...) {}

  void operator()() override { Call(std::index_sequence_for<Params...>{}); }

 private:
  template <std::size_t... I>
  void Call(std::index_sequence<I...>) {
    (m_object->*m_member)(std::get<I>(m_values)...);
  }

  Class* m_object;
  Member m_member;
  std::tuple<std::decay_t<Params>...> m_values;
};

// The named shapes the system uses.
template <typename R, typename P1>
using StaticFunctor1 = StaticFunctor<R, P1>;
template <typename R, typename P1, typename P2, typename P3, typename P4, typename P5>
using StaticFunctor5 = StaticFunctor<R, P1, P2, P3, P4, P5>;
template <typename C, typename R>
using MemberFunctor0 = MemberFunctor<C, R (C::*)()>;
template <typename C, typename R, typename P1>
using MemberFunctor1 = MemberFunctor<C, R (C::*)(P1), P1>;
template <typename C, typename R, typename P1, typename P2>
using MemberFunctor2 = MemberFunctor<C, R (C::*)(P1, P2), P1, P2>;
template <typename C, typename R, typename P1, typename P2, typename P3>
using MemberFunctor3 = MemberFunctor<C, R (C::*)(P1, P2, P3), P1, P2, P3>;
template <typename C, typename R, typename P1, typename P2, typename P3, typename P4>
using MemberFunctor4 = MemberFunctor<C, R (C::*)(P1, P2, P3, P4), P1, P2, P3, P4>;

// function(values...)
template <typename R, typename... Params, typename... Values>
StaticFunctor<R, Params...>* MakeFunctor(R (*function)(Params...), Values&&... values) {
  static_assert(sizeof...(Params) == sizeof...(Values), "bind one value per parameter");
  return new StaticFunctor<R, Params...>(function, std::forward<Values>(values)...);
}

// (object->*member)(values...)
template <typename Object, typename Class, typename R, typename... Params, typename... Values>
MemberFunctor<Class, R (Class::*)(Params...), Params...>* MakeFunctor(Object* object,
                                                                      R (Class::*member)(Params...),
                                                                      Values&&... values) {
  static_assert(std::is_base_of_v<Class, Object>, "the member must belong to the object's class");
  static_assert(sizeof...(Params) == sizeof...(Values), "bind one value per parameter");
  return new MemberFunctor<Class, R (Class::*)(Params...), Params...>(object, member,
                                                                      std::forward<Values>(values)...);
}

// Const member functions, called on a const object.
template <typename Object, typename Class, typename R, typename... Params, typename... Values>
MemberFunctor<const Class, R (Class::*)(Params...) const, Params...>* MakeFunctor(
    const Object* object, R (Class::*member)(Params...) const, Values&&... values) {
  static_assert(std::is_base_of_v<Class, Object>, "the member must belong to the object's class");
  static_assert(sizeof...(Params) == sizeof...(Values), "bind one value per parameter");
  return new MemberFunctor<const Class, R (Class::*)(Params...) const, Params...>(
      object, member, std::forward<Values>(values)...);
}

}  // namespace Fundara::callback
