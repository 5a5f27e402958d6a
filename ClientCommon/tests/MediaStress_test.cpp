// Creates, closes and closes-all channels from many threads while the server
// drops connections; worth running under ThreadSanitizer (PALVO_TSAN).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "MediaTestSupport.h"
#include "StandinClient.h"

namespace {

using media_test::TestController;

// Enough operations and server drops for many open/close/drop overlaps; the
// run ends when both are done, however fast the machine is.
constexpr int kOperations = 20000;
constexpr int kDrops = 10;
// Only against a hang: the work takes a second or two on a loaded machine.
constexpr auto kPatience = std::chrono::seconds(120);

TEST(MediaStress, ManyThreadsCreateCloseAndCloseAllWhileTheServerDrops) {
  standin::StandinProcess server({"media"});
  ASSERT_TRUE(server.Ready());
  const int port = server.Port("media");
  std::atomic<bool> stop{false};
  std::atomic<int> operations{0};
  {
    TestController c;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([&, t] {
        std::mt19937 random(static_cast<unsigned>(t) * 7919u + 1);
        while (!stop) {
          const std::string id = "s" + std::to_string(random() % 12);
          switch (random() % 10) {
            case 0:
            case 1:
            case 2:
              c.createMediaChannelLocked(id, "127.0.0.1", port, true, random() % 3 == 0);
              break;
            case 3:
            case 4:
              c.closeMediaChannel(id);
              break;
            case 5: {
              CMediaProxy* proxy = nullptr;
              std::unique_ptr<CMutexProxy> lock(c.LockMediaProxy(id, proxy));
              if (proxy) {
                proxy->vSendData("data", 4);
                proxy->vSendData2("more", 4);
              }
              break;
            }
            case 6:
              c.SendDataToAllProxies("hb", 2);
              break;
            case 7:
              if (random() % 20 == 0) {
                c.CloseAllMediaChannels();
                c.onLoginSuccess();
              }
              break;
            default: {
              // Hold a proxy outside the lock for a moment, as a module may.
              CMediaProxy* proxy = nullptr;
              CMediaProxyRef kept;
              {
                std::unique_ptr<CMutexProxy> lock(c.LockMediaProxy(id, proxy));
                kept = CMediaProxyRef(proxy);
              }
              if (kept) {
                (void)kept->GetIP();
                (void)kept->IsConnected();
                (void)kept->CanSend();
              }
              break;
            }
          }
          ++operations;
        }
      });
    }
    std::atomic<int> drops{0};
    std::thread dropper([&] {
      while (!stop) {
        server.Command({{"cmd", "close_all"}, {"role", "media"}});
        ++drops;
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
      }
    });
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while ((operations < kOperations || drops < kDrops) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    stop = true;
    for (auto& t : threads) t.join();
    dropper.join();
    // The destructor closes what is left and waits for every proxy's release.
    EXPECT_EQ(c.BadReleases(), 0);
    EXPECT_GT(c.Created(), 10);
  }
  EXPECT_GE(operations.load(), kOperations);
}

}  // namespace
