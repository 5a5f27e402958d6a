// The functors' heap. Functors are made by one thread and deleted by
// another all the time: a poster makes each task, a worker deletes it after
// its run. With the general heap every such block crosses threads one by one
// (the worker's frees fill its own cache, the poster's allocations miss
// theirs). Here every block remembers the thread that made it; a thread that
// deletes another thread's blocks gathers them and hands them back in
// batches, with one atomic operation per batch, and the maker reuses them.
//
// One heap for the whole process (it lives in the shared library of the
// process end): a functor made by one module may be deleted by another, and
// a thread's cache must outlive every module that used it.
//
// Under AddressSanitizer functors use the general heap as they are, so that
// a use after delete is still caught.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#include "base/Functor.h"

#if defined(__SANITIZE_ADDRESS__)
#define PALVO_FUNCTOR_HEAP_PLAIN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PALVO_FUNCTOR_HEAP_PLAIN 1
#endif
#endif

namespace Fundara::callback {

#if defined(PALVO_FUNCTOR_HEAP_PLAIN)

void* Functor::operator new(std::size_t size) { return ::operator new(size); }

void Functor::operator delete(void* block, std::size_t size) noexcept {
#if defined(__cpp_sized_deallocation)
  ::operator delete(block, size);
#else
  (void)size;
  ::operator delete(block);
#endif
}

#else

namespace {

struct Cache;

// In front of every functor of a size class: its maker, and the link of a
// free block. Sixteen bytes keep the functor aligned for any value.
struct alignas(alignof(std::max_align_t)) Block {
  Cache* owner;  // null: made by a thread that had no cache (it was ending)
  Block* next;
};
static_assert(sizeof(Block) == 16);

// Blocks of 64, 128 and 256 bytes with their header; larger functors (rare:
// most bind a pointer and a few values) use the general heap.
constexpr int kClasses = 3;
constexpr std::size_t kClassBytes[kClasses] = {64, 128, 256};
// Blocks handed back to their maker at once.
constexpr unsigned kBatch = 32;
// Free blocks of one class a thread keeps (and at most about as many handed
// back to it and not taken yet); beyond that they go back to the general heap.
constexpr unsigned kKeep = 1024;

int ClassOf(std::size_t size) {
  const std::size_t total = size + sizeof(Block);
  for (int c = 0; c < kClasses; ++c) {
    if (total <= kClassBytes[c]) return c;
  }
  return -1;
}

// Blocks start on a line of their own: a poster making the next functor
// never writes the line of one a worker is running or deleting.
constexpr std::align_val_t kLine{64};

Block* NewBlock(int c) { return static_cast<Block*>(::operator new(kClassBytes[c], kLine)); }

void DeleteBlock(Block* block) { ::operator delete(block, kLine); }

void Release(Block* first) {
  while (first != nullptr) {
    Block* next = first->next;
    DeleteBlock(first);
    first = next;
  }
}

struct Cache {
  // The owning thread's side: its free blocks.
  Block* free[kClasses] = {};
  unsigned freeCount[kClasses] = {};
  // Blocks of another thread's making that this one deleted, gathered for
  // one maker at a time.
  struct Gathered {
    Cache* owner = nullptr;
    Block* first = nullptr;
    Block* last = nullptr;
    unsigned count = 0;
  } gathered[kClasses];
  // Other threads' side: blocks handed back, pushed by any thread and taken
  // all at once by the owner, and about how many there are.
  struct alignas(64) Returned {
    std::atomic<Block*> top{nullptr};
    std::atomic<unsigned> count{0};
  } returned[kClasses];
};

// Hands a chain of blocks back to their maker, or to the general heap when
// the maker has plenty waiting already.
void HandBack(Cache* owner, int c, Block* first, Block* last, unsigned count) {
  Cache::Returned& returned = owner->returned[c];
  if (returned.count.fetch_add(count, std::memory_order_relaxed) + count > kKeep) {
    returned.count.fetch_sub(count, std::memory_order_relaxed);
    last->next = nullptr;
    Release(first);
    return;
  }
  Block* top = returned.top.load(std::memory_order_relaxed);
  do {
    last->next = top;
  } while (
      !returned.top.compare_exchange_weak(top, first, std::memory_order_release, std::memory_order_relaxed));
}

void HandBackGathered(Cache::Gathered& gathered, int c) {
  if (gathered.count == 0) return;
  HandBack(gathered.owner, c, gathered.first, gathered.last, gathered.count);
  gathered = Cache::Gathered{};
}

// Caches of ended threads, kept for new threads: blocks of an ended thread
// may still come back to its cache, which therefore never goes away.
std::mutex g_idleMutex;
std::vector<Cache*>* g_idle = nullptr;  // under g_idleMutex; never destroyed

thread_local Cache* t_cache = nullptr;
thread_local bool t_ended = false;

// A thread's last act for the heap: its free blocks and those handed back
// so far go to the general heap, the gathered ones to their makers, and its
// cache waits for the next thread.
void Retire(Cache* cache) {
  for (int c = 0; c < kClasses; ++c) {
    Release(cache->free[c]);
    cache->free[c] = nullptr;
    cache->freeCount[c] = 0;
    Release(cache->returned[c].top.exchange(nullptr, std::memory_order_acquire));
    cache->returned[c].count.store(0, std::memory_order_relaxed);
    HandBackGathered(cache->gathered[c], c);
  }
  std::lock_guard<std::mutex> hold(g_idleMutex);
  if (g_idle == nullptr) g_idle = new std::vector<Cache*>;
  g_idle->push_back(cache);
}

struct Holder {
  Cache* cache = nullptr;
  ~Holder() {
    t_cache = nullptr;
    t_ended = true;
    if (cache != nullptr) Retire(cache);
  }
};

// The calling thread's cache; null while the thread ends.
Cache* ThisThread() {
  if (t_cache != nullptr) return t_cache;
  if (t_ended) return nullptr;
  Cache* cache = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_idleMutex);
    if (g_idle != nullptr && !g_idle->empty()) {
      cache = g_idle->back();
      g_idle->pop_back();
    }
  }
  if (cache == nullptr) cache = new Cache;
  static thread_local Holder holder;
  holder.cache = cache;
  t_cache = cache;
  return cache;
}

}  // namespace

void* Functor::operator new(std::size_t size) {
  const int c = ClassOf(size);
  if (c < 0) return ::operator new(size);
  Cache* cache = ThisThread();
  Block* block = nullptr;
  if (cache != nullptr) {
    block = cache->free[c];
    if (block == nullptr) {
      // Everything handed back since the last time, at once.
      block = cache->returned[c].top.exchange(nullptr, std::memory_order_acquire);
      if (block != nullptr)
        cache->freeCount[c] = cache->returned[c].count.exchange(0, std::memory_order_relaxed);
    }
  }
  if (block != nullptr) {
    cache->free[c] = block->next;
    if (cache->freeCount[c] > 0) --cache->freeCount[c];
    // The next block was last written by the thread that deleted it: its
    // line is fetched while this functor is made and posted.
    if (cache->free[c] != nullptr) __builtin_prefetch(cache->free[c], 1);
  } else {
    block = NewBlock(c);
    block->owner = cache;
  }
  return block + 1;
}

void Functor::operator delete(void* pointer, std::size_t size) noexcept {
  if (pointer == nullptr) return;
  const int c = ClassOf(size);
  if (c < 0) {
    ::operator delete(pointer);
    return;
  }
  Block* block = static_cast<Block*>(pointer) - 1;
  Cache* owner = block->owner;
  if (owner == nullptr) {
    DeleteBlock(block);
    return;
  }
  Cache* cache = ThisThread();
  if (owner == cache) {
    if (cache->freeCount[c] >= kKeep) {
      DeleteBlock(block);
      return;
    }
    block->next = cache->free[c];
    cache->free[c] = block;
    ++cache->freeCount[c];
    return;
  }
  if (cache == nullptr) {
    HandBack(owner, c, block, block, 1);
    return;
  }
  Cache::Gathered& gathered = cache->gathered[c];
  if (gathered.owner != owner) {
    HandBackGathered(gathered, c);
    gathered.owner = owner;
    gathered.last = block;
  }
  block->next = gathered.first;
  gathered.first = block;
  if (++gathered.count == kBatch) HandBackGathered(gathered, c);
}

#endif

}  // namespace Fundara::callback
