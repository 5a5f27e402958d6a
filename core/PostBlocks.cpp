#include "PostBlocks.h"

#include <atomic>
#include <cstdint>
#include <new>

namespace hubrix {

namespace {

struct Cache;

// Before the room of each block: its cache, and its link in a list.
struct alignas(std::max_align_t) Header {
  Cache* owner;
  Header* next;
};

struct Cache {
  // Touched by every thread that gives a block back: the returned list and
  // the count of what keeps the cache alive (its thread, each live block,
  // each giver at work), on one line.
  alignas(64) std::atomic<Header*> returned{nullptr};
  std::atomic<std::size_t> holds{1};
  std::atomic<bool> ended{false};
  // The thread's own.
  alignas(64) Header* free = nullptr;
  std::size_t freeCount = 0;
};

void Unhold(Cache* cache) {
  if (cache->holds.fetch_sub(1, std::memory_order_acq_rel) == 1) delete cache;
}

void FreeBlock(Header* header) {
  Cache* owner = header->owner;
  ::operator delete(header);
  Unhold(owner);
}

// Frees every block on the returned list.
void FreeReturned(Cache* cache) {
  Header* list = cache->returned.exchange(nullptr, std::memory_order_seq_cst);
  while (list != nullptr) {
    Header* next = list->next;
    FreeBlock(list);
    list = next;
  }
}

// The calling thread's cache, made on first use and ended with the thread.
class ThreadCache {
 public:
  ~ThreadCache() {
    if (m_cache == nullptr) return;
    Cache* cache = m_cache;
    m_cache = nullptr;
    cache->ended.store(true, std::memory_order_seq_cst);
    for (Header* block = cache->free; block != nullptr;) {
      Header* next = block->next;
      FreeBlock(block);
      block = next;
    }
    cache->free = nullptr;
    FreeReturned(cache);
    Unhold(cache);
  }
  Cache* Get() {
    if (m_cache == nullptr) m_cache = new Cache;
    return m_cache;
  }
  Cache* Current() const { return m_cache; }

 private:
  Cache* m_cache = nullptr;
};

thread_local ThreadCache t_cache;

}  // namespace

void* PostBlocks::Take(std::size_t size) {
  if (size > kBlockSize) return nullptr;
  Cache* cache = t_cache.Get();
  if (cache->free == nullptr) {
    // What others gave back, all at once.
    cache->free = cache->returned.exchange(nullptr, std::memory_order_seq_cst);
    cache->freeCount = 0;
    for (Header* block = cache->free; block != nullptr; block = block->next) ++cache->freeCount;
    while (cache->freeCount > kKeep) {
      Header* extra = cache->free;
      cache->free = extra->next;
      --cache->freeCount;
      FreeBlock(extra);
    }
  }
  Header* header = cache->free;
  if (header != nullptr) {
    cache->free = header->next;
    --cache->freeCount;
  } else {
    header = static_cast<Header*>(::operator new(sizeof(Header) + kBlockSize));
    header->owner = cache;
    cache->holds.fetch_add(1, std::memory_order_relaxed);
  }
  header->next = nullptr;
  return header + 1;
}

void PostBlocks::Give(void* block) {
  Header* header = static_cast<Header*>(block) - 1;
  Cache* owner = header->owner;
  if (owner == t_cache.Current()) {
    if (owner->freeCount >= kKeep) {
      FreeBlock(header);
      return;
    }
    header->next = owner->free;
    owner->free = header;
    ++owner->freeCount;
    return;
  }
  // Held while it is touched: its thread may end meanwhile and the cache go
  // with its last block.
  owner->holds.fetch_add(1, std::memory_order_relaxed);
  Header* head = owner->returned.load(std::memory_order_relaxed);
  do {
    header->next = head;
  } while (!owner->returned.compare_exchange_weak(head, header, std::memory_order_seq_cst,
                                                  std::memory_order_relaxed));
  // A cache whose thread has ended takes nothing back: what it was given
  // is freed by whoever sees that first.
  if (owner->ended.load(std::memory_order_seq_cst)) FreeReturned(owner);
  Unhold(owner);
}

}  // namespace hubrix
