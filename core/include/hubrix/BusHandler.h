#pragma once

// Typed adapters between the bus and module handlers.
//
// A handler is a member function (or a free function whose first parameter is
// the context pointer) whose parameters say which list it accepts:
//   std::int32_t / int   an "int" or "bool" item
//   bool                 a "bool" or "int" item
//   std::int64_t         a "longlong" item
//   const char*          a "string" item, or a null "pointer" or an "int" 0
//                        (both a null C string)
//   T* (other pointers)  a "pointer" item, or an "int" 0 (a null pointer)
//   hubrix::Bytes        a "bytes" item (address and length: two cells)
//   const QuarvMessage*  a "quarvmessage" item, parsed by the core
// MakeHandler<&Class::Method>() builds the adapter; its thunk address is the
// handler's identity for registration and Unregister. The result becomes the
// 64-bit handler result (void gives 0; a send keeps the low 32 bits).
//
// Thread ownership: MakeHandler<&Class::Method>(pool) declares that the
// handler runs on that numbered core pool and nowhere else (its header says
// "pool N"). The core knows on which pool it runs each handler, and in debug
// and test builds it stops with a report when a declared handler is reached
// anywhere else: posted to another pool, or sent (Invoke) from a thread that
// is not that pool's. MakeHandler<...>() without a pool declares nothing: the
// handler may run on any thread and guards what it shares.

#include <array>
#include <cstdint>
#include <span>
#include <type_traits>

#include "hubrix/BusArgs.h"

class QuarvMessage;

namespace hubrix {

enum class ParamKind : std::uint8_t { Int32, Bool, Int64, CString, Pointer, Bytes, Envelope };

using Thunk = std::int64_t (*)(void* context, const ArgList& args);

// A handler that declares no pool.
inline constexpr int kAnyPool = -1;

struct Handler {
  Thunk thunk = nullptr;
  std::span<const ParamKind> params;
  // The core pool the handler runs on, or kAnyPool; not part of its identity.
  int pool = kAnyPool;

  bool operator==(const Handler& other) const { return thunk == other.thunk; }

  // Whether a parsed list matches this handler's parameters, item for item.
  bool Accepts(const ArgList& args) const {
    if (args.size() != params.size()) return false;
    for (std::size_t i = 0; i < params.size(); ++i) {
      if (!Accepts(params[i], args[i])) return false;
    }
    return true;
  }

  // A null pointer item, or an "int" 0 where a pointer is expected.
  static bool IsNull(const Arg& arg) {
    return (arg.kind == ItemKind::Pointer && arg.address == nullptr) ||
           (arg.kind == ItemKind::Int && arg.number == 0);
  }

  static bool Accepts(ParamKind param, const Arg& arg) {
    switch (param) {
      case ParamKind::Int32:
      case ParamKind::Bool:
        return arg.kind == ItemKind::Int || arg.kind == ItemKind::Bool;
      case ParamKind::Int64:
        return arg.kind == ItemKind::LongLong;
      case ParamKind::CString:
        return arg.kind == ItemKind::String || IsNull(arg);
      case ParamKind::Pointer:
        return arg.kind == ItemKind::Pointer || IsNull(arg);
      case ParamKind::Bytes:
        return arg.kind == ItemKind::Bytes;
      case ParamKind::Envelope:
        return arg.kind == ItemKind::QuarvMessage;
    }
    return false;
  }
};

namespace detail {

template <typename T>
constexpr ParamKind KindOf() {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<U, bool>) {
    return ParamKind::Bool;
  } else if constexpr (std::is_same_v<U, std::int32_t>) {
    return ParamKind::Int32;
  } else if constexpr (std::is_same_v<U, std::int64_t> || std::is_same_v<U, long long>) {
    return ParamKind::Int64;
  } else if constexpr (std::is_same_v<U, const char*>) {
    return ParamKind::CString;
  } else if constexpr (std::is_same_v<U, Bytes>) {
    return ParamKind::Bytes;
  } else if constexpr (std::is_same_v<U, const QuarvMessage*> || std::is_same_v<U, QuarvMessage*>) {
    return ParamKind::Envelope;
  } else if constexpr (std::is_pointer_v<U>) {
    return ParamKind::Pointer;
  } else {
    static_assert(sizeof(T) == 0, "unsupported bus handler parameter type");
  }
}

template <typename T>
T Convert(const Arg& arg) {
  using U = std::remove_cvref_t<T>;
  constexpr ParamKind kind = KindOf<T>();
  if constexpr (kind == ParamKind::Bool) {
    return arg.number != 0;
  } else if constexpr (kind == ParamKind::Int32) {
    return static_cast<std::int32_t>(arg.number);
  } else if constexpr (kind == ParamKind::Int64) {
    return static_cast<U>(arg.number);
  } else if constexpr (kind == ParamKind::CString) {
    return arg.kind == ItemKind::String ? arg.text : nullptr;
  } else if constexpr (kind == ParamKind::Bytes) {
    return Bytes{static_cast<const std::uint8_t*>(arg.address), static_cast<std::int32_t>(arg.number)};
  } else {
    return arg.kind == ItemKind::Int ? nullptr : static_cast<U>(arg.address);
  }
}

template <typename R, typename F>
std::int64_t ResultOf(F&& call) {
  if constexpr (std::is_void_v<R>) {
    call();
    return 0;
  } else {
    return static_cast<std::int64_t>(call());
  }
}

template <auto Method, typename Sig>
struct Adapter;

template <auto Method, typename C, typename R, typename... Args>
struct Adapter<Method, R (C::*)(Args...)> {
  static constexpr std::array<ParamKind, sizeof...(Args)> kParams{KindOf<Args>()...};
  static std::int64_t Call(void* context, const ArgList& args) {
    return Invoke(static_cast<C*>(context), args, std::index_sequence_for<Args...>{});
  }
  template <std::size_t... I>
  static std::int64_t Invoke(C* self, const ArgList& args, std::index_sequence<I...>) {
    return ResultOf<R>([&] { return (self->*Method)(Convert<Args>(args[I])...); });
  }
};

template <auto Method, typename C, typename R, typename... Args>
struct Adapter<Method, R (C::*)(Args...) const> {
  static constexpr std::array<ParamKind, sizeof...(Args)> kParams{KindOf<Args>()...};
  static std::int64_t Call(void* context, const ArgList& args) {
    return Invoke(static_cast<const C*>(context), args, std::index_sequence_for<Args...>{});
  }
  template <std::size_t... I>
  static std::int64_t Invoke(const C* self, const ArgList& args, std::index_sequence<I...>) {
    return ResultOf<R>([&] { return (self->*Method)(Convert<Args>(args[I])...); });
  }
};

template <auto Function, typename C, typename R, typename... Args>
struct Adapter<Function, R (*)(C*, Args...)> {
  static constexpr std::array<ParamKind, sizeof...(Args)> kParams{KindOf<Args>()...};
  static std::int64_t Call(void* context, const ArgList& args) {
    return Invoke(static_cast<C*>(context), args, std::index_sequence_for<Args...>{});
  }
  template <std::size_t... I>
  static std::int64_t Invoke(C* self, const ArgList& args, std::index_sequence<I...>) {
    return ResultOf<R>([&] { return Function(self, Convert<Args>(args[I])...); });
  }
};

}  // namespace detail

// The method's type is a template parameter of its own: GCC gives a
// specialisation whose only argument is a member pointer external linkage
// even when the class sits in an unnamed namespace, so two files' handlers
// of the same class and method name would be merged into one at link time
// and a handler would be called with the other file's object.
template <auto Method, typename Sig = decltype(Method)>
Handler MakeHandler(int pool = kAnyPool) {
  using A = detail::Adapter<Method, Sig>;
  return Handler{&A::Call, std::span<const ParamKind>(A::kParams), pool};
}

}  // namespace hubrix
