#pragma once

// Cheap reads of the large answers a login brings (the member lists of every group): a message on
// an arena of its own, and a look at one field on the wire without parsing the whole message, for
// the modules that take only some kinds of an answer that every module is handed.
//
// Any thread: nothing here keeps state.

#include <google/protobuf/arena.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>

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

// The varint field at `path` (field numbers from the outer message down through embedded
// messages), read from `size` bytes at `data` as a parse would set it: the last occurrence wins,
// across every occurrence of the messages on the way. Nothing when the field is absent on that
// path, or when the bytes are not well formed as far as the search went.
std::optional<std::uint64_t> PeekVarint(const void* data, std::size_t size, std::initializer_list<int> path);

// Whether a DB answer (MDBMediaMessage) is plainly of none of the `wanted` types, read from the
// wire alone: its type field is present and a listed type, and not one of them. An answer without
// a readable type is not "other": the caller parses it and meets it with its own checks.
bool IsOtherDBType(const void* data, std::size_t size, std::initializer_list<int> wanted);
// The same for a type already read with PeekVarint (field EDBMessageType).
bool IsOtherDBType(std::optional<std::uint64_t> type, std::initializer_list<int> wanted);

}  // namespace palvo::proto
