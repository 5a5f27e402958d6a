#pragma once

// How a GUI callback is reached from the bus.
//
// The core calls a registered handler through a typed adapter: the handler's
// parameter types say which parameter list it accepts (hubrix/BusHandler.h).
// For every slot of a callback record the facade registers the adapter
// Slot<&Record::Field>::Deliver, whose parameters are the callback's own,
// with the facade's stored copy of the family's record as context. The
// adapter reads the GUI's function from that copy at call time and calls it
// with the converted arguments; a slot that is null by then is skipped.
//
// BytesSlot serves the callbacks that end in a buffer and its length: the
// event carries both as one "bytes" item. WithExtra serves events that carry
// trailing items the callback does not take.
//
// Threads: Take runs on the registering thread; Deliver on the core's pool
// threads or a sending module's thread. The stored slots are read and written
// atomically.

#include <atomic>
#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

#include "hubrix/BusHandler.h"

namespace facadex {

template <auto Member, typename... Extra>
struct Slot;

template <typename Record, typename... Args, void (*Record::*Member)(Args...), typename... Extra>
struct Slot<Member, Extra...> {
  using Callback = void (*)(Args...);

  // Copies the GUI's function into the stored record; true when there is one.
  static bool Take(const Record& given, Record& stored) {
    const Callback callback = given.*Member;
    std::atomic_ref<Callback>(stored.*Member).store(callback, std::memory_order_release);
    return callback != nullptr;
  }

  static void Deliver(Record* stored, Args... args, Extra...) {
    const Callback callback = std::atomic_ref<Callback>(stored->*Member).load(std::memory_order_acquire);
    if (callback != nullptr) callback(args...);
  }
};

namespace detail {

template <typename... T>
struct TypeList {};

template <typename Indices, typename... Args>
struct Leading;

template <std::size_t... I, typename... Args>
struct Leading<std::index_sequence<I...>, Args...> {
  using type = TypeList<std::tuple_element_t<I, std::tuple<Args...>>...>;
};

template <typename Record, auto Member, typename Head>
struct BytesDelivery;

template <typename Record, auto Member, typename... Head>
struct BytesDelivery<Record, Member, TypeList<Head...>> {
  static void Deliver(Record* stored, Head... head, hubrix::Bytes buffer) {
    using Callback = std::remove_cvref_t<decltype(stored->*Member)>;
    const Callback callback = std::atomic_ref<Callback>(stored->*Member).load(std::memory_order_acquire);
    if (callback != nullptr) callback(head..., buffer.data, buffer.size);
  }
};

}  // namespace detail

template <auto Member>
struct BytesSlot;

template <typename Record, typename... Args, void (*Record::*Member)(Args...)>
struct BytesSlot<Member> {
  static constexpr std::size_t kHead = sizeof...(Args) - 2;
  static_assert(sizeof...(Args) >= 2);
  static_assert(std::is_same_v<std::tuple_element_t<kHead, std::tuple<Args...>>, const void*> &&
                    std::is_same_v<std::tuple_element_t<kHead + 1, std::tuple<Args...>>, int>,
                "a buffer callback ends in (const void*, int)");

  using Delivery =
      detail::BytesDelivery<Record, Member,
                            typename detail::Leading<std::make_index_sequence<kHead>, Args...>::type>;

  static bool Take(const Record& given, Record& stored) { return Slot<Member>::Take(given, stored); }
  static constexpr auto Deliver = &Delivery::Deliver;
};

// One slot of a family's record as the registration walks it.
template <typename Record>
struct SlotEntry {
  int eventId;
  const char* name;
  bool (*take)(const Record& given, Record& stored);
  hubrix::Handler handler;
};

}  // namespace facadex
