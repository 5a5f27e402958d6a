#pragma once

// Blocks for the bus's posts, recycled to the thread that allocated them.
//
// A post is allocated by its sender and freed by a pool worker after its
// last run. Freed through the allocator, every such block lands in the
// worker's allocator cache, the sender's cache runs dry, and the two then
// take turns at the allocator's lock for every post. Here a block of up to
// kBlockSize bytes goes back to the cache of the thread that took it
// instead (pushed onto that cache's returned list, which its thread takes
// whole when its own list is empty), so a thread that posts a burst reuses
// the same few blocks and the allocator is not asked.
//
// A thread's cache outlives the thread until its last block is back; a
// block given back to a cache whose thread has ended is freed. A cache
// keeps at most kKeep blocks; more are freed on its own thread.
//
// Threads: Take on any thread, for that thread's cache; Give on any thread.

#include <cstddef>

namespace hubrix {

class PostBlocks {
 public:
  // The room of one block, and the blocks a thread's cache keeps at most.
  static constexpr std::size_t kBlockSize = 2048;
  static constexpr std::size_t kKeep = 256;

  // A block of at least size bytes (aligned as std::max_align_t) from the
  // calling thread's cache; null when size is above kBlockSize (the caller
  // then allocates on its own).
  static void* Take(std::size_t size);
  // Gives back a block from Take.
  static void Give(void* block);
};

}  // namespace hubrix
