#pragma once

// Cheap reads of the large answers a login brings (the member lists of every group): a message on
// an arena of its own.
//
// Any thread: nothing here keeps state.

#include <google/protobuf/arena.h>

namespace palvo::proto {

// A message of type T on an arena of its own, for an answer parsed once and dropped: its records
// and strings are carved from a few blocks and freed with them, not one by one.
template <typename T>
class ArenaMessage {
 public:
  ArenaMessage() : m_arena(Blocks()), m_message(google::protobuf::Arena::CreateMessage<T>(&m_arena)) {}
  ArenaMessage(const ArenaMessage&) = delete;
  ArenaMessage& operator=(const ArenaMessage&) = delete;

  T& operator*() { return *m_message; }
  T* operator->() { return m_message; }

 private:
  // A group's members fill a few tens of kilobytes: blocks that grow to 64 kB take them in a
  // handful of allocations.
  static google::protobuf::ArenaOptions Blocks() {
    google::protobuf::ArenaOptions options;
    options.start_block_size = 4096;
    options.max_block_size = 65536;
    return options;
  }

  google::protobuf::Arena m_arena;
  T* m_message;
};

}  // namespace palvo::proto
