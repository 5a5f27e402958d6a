// The lifetime rule (IOService.h) under stress: many connections closed by
// either side, from inside callbacks and from other threads, while data,
// write reports and peer closes are in flight, each owner freed right after
// its close returns. A late event shows as a use of freed memory under the
// sanitizers, or in the count of events that reached a closed owner.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "NetioTestSupport.h"
#include "netio/IOService.h"

namespace {

using namespace netio_test;

// Events that reached an owner after its close had returned.
std::atomic<int> g_lateEvents{0};

class Owner;

// The owners of one side. Whoever takes an owner out of the set ends it (a
// thread of the test, or the owner's own callback), so no owner is ended
// twice.
class Registry {
 public:
  // Runs open under the lock, so that no event of the new connection can
  // find the owner outside the set.
  void Add(Owner* owner, const std::function<void()>& open) {
    std::lock_guard<std::mutex> lock(m_mutex);
    open();
    m_owners.insert(owner);
  }
  bool Take(Owner* owner) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_owners.erase(owner) != 0;
  }
  // Any owner still in the set, taken out; null when none is left.
  Owner* TakeAny(std::minstd_rand& random) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_owners.empty()) return nullptr;
    auto it = m_owners.begin();
    std::advance(it, static_cast<long>(random() % m_owners.size()));
    Owner* owner = *it;
    m_owners.erase(it);
    return owner;
  }
  std::size_t Size() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_owners.size();
  }

 private:
  std::mutex m_mutex;
  std::set<Owner*> m_owners;
};

// The owner of one connection. Every message of the first kind it receives
// is answered with one message of each kind, so a steady stream runs both
// ways; now and then it closes from inside its own callback and goes. It
// frees itself at the connection's last event.
class Owner : public IOEvent {
 public:
  Owner(Registry& registry, unsigned seed) : m_registry(registry), m_random(seed) {}

  int OnIOEvent(IOHandle* eventHandle, int event, const char*, int) override {
    if (closed) ++g_lateEvents;
    switch (event) {
      case IO_EVENT_ACCEPT:
        eventHandle->Attach(this, nullptr);
        Burst(eventHandle);
        break;
      case IO_EVENT_CLIENT_OPEN_OK:
        Burst(eventHandle);
        break;
      case IO_EVENT_READ_OK:
        if (m_random() % 32 == 0 && m_registry.Take(this)) {
          eventHandle->Close();
          closed = true;
          delete this;
          return 0;
        }
        Burst(eventHandle);
        break;
      case IO_EVENT_OPEN_FAILED:
      case IO_EVENT_CLOSED:
        // Unless a thread of the test took the owner first: that one closes
        // the handle, which stays valid until then.
        if (m_registry.Take(this)) {
          eventHandle->Close();
          delete this;
        }
        break;
      default:
        break;
    }
    return 0;
  }

  IOHandle* handle = nullptr;  // set before the owner is in its set
  std::atomic<bool> closed{false};

 private:
  void Burst(IOHandle* to) {
    const std::string payload = Pattern(1 + m_random() % 2000, ++m_sent);
    to->Send(payload.data(), static_cast<int>(payload.size()), static_cast<int>(m_random() % 2));
    to->Send(payload.data(), static_cast<int>(payload.size() / 2));
  }

  Registry& m_registry;
  std::minstd_rand m_random;  // used by this connection's callbacks only
  unsigned m_sent = 0;
};

// The listener's sink: each accepted connection gets an owner of its own.
class Acceptor : public IOEvent {
 public:
  explicit Acceptor(Registry& registry) : m_registry(registry) {}
  int OnIOEvent(IOHandle* handle, int event, const char* data, int length) override {
    if (event != IO_EVENT_ACCEPT) return 0;
    auto* owner = new Owner(m_registry, m_seed++);
    m_registry.Add(owner, [&] { owner->handle = handle; });
    return owner->OnIOEvent(handle, event, data, length);
  }

 private:
  Registry& m_registry;
  std::atomic<unsigned> m_seed{1000};
};

// Closes owners of registry until keep are left, from a thread of the test.
// Every other one is freed the moment its close returns; the rest stay
// (in kept) so that an event that still reaches them is counted.
void CloseFromOutside(Registry& registry, unsigned seed, std::size_t keep,
                      std::vector<std::unique_ptr<Owner>>& kept) {
  std::minstd_rand random(seed);
  while (registry.Size() > keep) {
    Owner* owner = registry.TakeAny(random);
    if (owner == nullptr) return;
    if (random() % 2) std::this_thread::yield();
    owner->handle->Close();
    owner->closed = true;
    if (random() % 2) {
      delete owner;
    } else {
      kept.emplace_back(owner);
    }
  }
}

TEST(NetioLifetime, OwnersGoRightAfterClosingWhileDataAndClosesAreInFlight) {
  constexpr int kRounds = 4;
  constexpr unsigned kConnections = 48;
  Registry servers;
  Registry clients;
  std::vector<std::unique_ptr<Owner>> keptClients, keptServers;
  auto acceptor = std::make_unique<Acceptor>(servers);
  IOListener* listener = CreateServerIOService(IO_SERVICE_LISTEN, "127.0.0.1", 0, acceptor.get());
  ASSERT_NE(listener, nullptr);
  const int port = std::stoi(listener->GetInfo(IO_INFO_LOCAL_PORT));

  for (unsigned round = 0; round < kRounds; ++round) {
    for (unsigned i = 0; i < kConnections; ++i) {
      auto* owner = new Owner(clients, round * kConnections + i);
      clients.Add(owner, [&] {
        owner->handle = OpenClientIOService(IO_SERVICE_TCP, "", 0, "127.0.0.1", port, owner);
      });
    }
    // Both sides close at once while the streams run: a quarter of the
    // client owners and a quarter of the server owners stay for the next
    // round.
    std::thread clientCloser([&] { CloseFromOutside(clients, round, kConnections / 4, keptClients); });
    CloseFromOutside(servers, round + 100, kConnections / 4, keptServers);
    clientCloser.join();
  }
  // The listener goes first, with connections still arriving and open; its
  // sink is freed the moment Release returns.
  listener->Release();
  acceptor.reset();
  CloseFromOutside(clients, 7, 0, keptClients);
  CloseFromOutside(servers, 8, 0, keptServers);
  EXPECT_EQ(g_lateEvents, 0);
}

}  // namespace
