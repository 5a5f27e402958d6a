#include "ImContacters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "GlobalController.h"
#include "HubrixImpl.h"
#include "hubrix/MessageIds.h"
#include "util/ParamXml.h"

namespace {

// A 106 as a subscriber sees it.
struct Notice {
  std::int64_t userId;
  int status;
  std::string serverId;
  void* subscriber;
  bool operator==(const Notice&) const = default;
};

// A 20007 as the GUI sees it.
struct Report {
  std::int64_t userId;
  int ueType;
  int status;
  std::string text;
  bool operator==(const Report&) const = default;
};

void PrintTo(const Notice& n, std::ostream* os) {
  *os << "106{" << n.userId << "," << n.status << ",'" << n.serverId << "'," << n.subscriber << "}";
}
void PrintTo(const Report& r, std::ostream* os) {
  *os << "20007{" << r.userId << "," << r.ueType << "," << r.status << ",'" << r.text << "'}";
}

// Receives every 106 on pool 0 and every 20007 on pool 1, like the strategies
// and the GUI callback would.
struct Listener {
  std::mutex mutex;
  std::vector<Notice> notices;
  std::vector<Report> reports;

  void OnNotice(std::int64_t userId, int status, const char* serverId, void* subscriber) {
    std::lock_guard<std::mutex> lock(mutex);
    notices.push_back({userId, status, serverId ? serverId : "", subscriber});
  }
  void OnReport(std::int64_t userId, int ueType, int status, const char* text) {
    std::lock_guard<std::mutex> lock(mutex);
    reports.push_back({userId, ueType, status, text ? text : ""});
  }
  std::vector<Notice> TakeNotices() {
    std::lock_guard<std::mutex> lock(mutex);
    return std::exchange(notices, {});
  }
  std::vector<Report> TakeReports() {
    std::lock_guard<std::mutex> lock(mutex);
    return std::exchange(reports, {});
  }
};

struct DrainFlag {
  std::mutex mutex;
  std::condition_variable hit;
  bool done = false;
  void Hit() {
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
    hit.notify_all();
  }
};

class ImContactersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_bus.CreateThreadPool(hubrix::pool::kCore, 1));
    ASSERT_TRUE(m_bus.CreateThreadPool(hubrix::pool::kGui, 1));
    m_contacters.RegisterMessages(&m_bus);
    m_bus.Register(hubrix::msg::kNotifyIMUserStatus, hubrix::MakeHandler<&Listener::OnNotice>(), &m_listener,
                   "Strategy::NotifyIMUserStatus", hubrix::pool::kCore);
    m_bus.Register(hubrix::msg::kOnImUserStatusReport, hubrix::MakeHandler<&Listener::OnReport>(),
                   &m_listener, "OnImUserStatusReport", hubrix::pool::kGui);
  }
  void TearDown() override {
    m_contacters.UnregisterMessages();
    m_bus.Uninit();
  }

  // Lets both pools run what they have queued so far (one worker each).
  void Drain() {
    for (int pool : {hubrix::pool::kCore, hubrix::pool::kGui}) {
      DrainFlag flag;
      const int id = hubrix::msg::test::kFirstNumbered + pool;
      m_bus.Register(id, hubrix::MakeHandler<&DrainFlag::Hit>(), &flag, "drain", pool);
      m_bus.Post(id, "", false, 0);
      std::unique_lock<std::mutex> lock(flag.mutex);
      EXPECT_TRUE(flag.hit.wait_for(lock, std::chrono::seconds(10), [&] { return flag.done; }));
      lock.unlock();
      m_bus.Unregister(id, hubrix::MakeHandler<&DrainFlag::Hit>(), &flag);
    }
  }

  // 103 through the helper every module uses; starts from values that a
  // correct answer overwrites.
  std::pair<bool, std::string> Ask(std::int64_t userId) {
    std::string serverId = "stale";
    bool online = true;
    GetContacterStatus(&m_bus, userId, serverId, online);
    return {online, serverId};
  }

  void Subscribe(std::int64_t userId, bool subscribe, void* subscriber) {
    ParamXml list;
    list.AddLongLong(userId).AddBool(subscribe).AddPointer(subscriber);
    EXPECT_EQ(m_bus.Invoke(hubrix::msg::kSubscribeContacterStatus, list.ToString()), 0);
  }

  // A status notice (leave when status is 0 and serverId empty).
  bool Notify(std::int64_t userId, int status, const std::string& serverId = "7",
              const std::string& text = "", int ueType = 1) {
    return m_contacters.UpdateContacterStatus(userId, ueType, serverId, status, text);
  }
  bool Leave(std::int64_t userId) { return Notify(userId, 0, "", ""); }

  hubrix::HubrixImpl m_bus;
  ImContacters m_contacters;
  Listener m_listener;
  int m_strategyA = 0;
  int m_strategyB = 0;
};

TEST_F(ImContactersTest, AnswersOneUserAndMaps) {
  m_contacters.OnStatusChannelApplied(100);
  m_contacters.OnStatusChannelApplied(200);
  ASSERT_TRUE(Notify(100, 5, "7", "busy"));
  ASSERT_TRUE(Notify(200, 3, "9"));
  ASSERT_TRUE(Leave(200));

  EXPECT_EQ(Ask(100), std::make_pair(true, std::string("7")));
  EXPECT_EQ(Ask(200), std::make_pair(false, std::string()));  // known, offline
  EXPECT_EQ(Ask(300), std::make_pair(false, std::string()));  // never reported

  // Without the flag nothing is written; without the text only the flag.
  {
    std::string text = "untouched";
    ParamXml list;
    list.AddLongLong(100).AddPointer(&text).AddPointer(nullptr);
    m_bus.Invoke(hubrix::msg::kGetContacterStatus, list.ToString());
    EXPECT_EQ(text, "untouched");
    bool online = false;
    ParamXml flagOnly;
    flagOnly.AddLongLong(100).AddPointer(nullptr).AddPointer(&online);
    m_bus.Invoke(hubrix::msg::kGetContacterStatus, flagOnly.ToString());
    EXPECT_TRUE(online);
  }

  // 104 fills the online entries and leaves the others as the sender set them.
  ImContacters::StatusMap users{{100, {false, ""}}, {200, {false, "mine"}}, {300, {false, "mine too"}}};
  ParamXml list;
  list.AddPointer(&users);
  m_bus.Invoke(hubrix::msg::kGetContacterStatusMap, list.ToString());
  EXPECT_EQ(users, (ImContacters::StatusMap{
                       {100, {true, "7"}}, {200, {false, "mine"}}, {300, {false, "mine too"}}}));
}

// Each row: one notice about user 100 and the 106 posts it must cause, for
// two subscribers. Every row also gives exactly one 20007.
TEST_F(ImContactersTest, TellsSubscribersOnlyOfOnlineOfflineTransitions) {
  m_contacters.OnStatusChannelApplied(100);
  Subscribe(100, true, &m_strategyA);
  Subscribe(100, true, &m_strategyB);
  void* a = &m_strategyA;
  void* b = &m_strategyB;

  struct Row {
    const char* what;
    int status;
    std::string serverId;
    std::string text;
    std::vector<Notice> expected;
  };
  const std::vector<Row> rows = {
      {"first news says online", 5, "7", "away", {{100, 5, "7", a}, {100, 5, "7", b}}},
      {"online to another online status", 3, "7", "busy", {}},
      {"leave", 0, "", "", {{100, 0, "", a}, {100, 0, "", b}}},
      {"leave again", 0, "", "", {}},
      {"back online on another server", 1, "8", "", {{100, 1, "8", a}, {100, 1, "8", b}}},
      {"offline status notice", 0, "8", "gone", {{100, 0, "8", a}, {100, 0, "8", b}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_TRUE(Notify(100, row.status, row.serverId, row.text, 2));
    Drain();
    EXPECT_EQ(m_listener.TakeNotices(), row.expected);
    EXPECT_EQ(m_listener.TakeReports(), (std::vector<Report>{{100, 2, row.status, row.text}}));
  }

  // First news of another user that says offline: a record, a report, no 106.
  m_contacters.OnStatusChannelApplied(200);
  Subscribe(200, true, a);
  ASSERT_TRUE(Leave(200));
  Drain();
  EXPECT_TRUE(m_listener.TakeNotices().empty());
  EXPECT_EQ(m_listener.TakeReports(), (std::vector<Report>{{200, 1, 0, ""}}));
}

TEST_F(ImContactersTest, SubscriptionsAreSetsOfPairs) {
  m_contacters.OnStatusChannelApplied(100);
  void* a = &m_strategyA;
  Subscribe(100, true, a);
  Subscribe(100, true, a);              // the same pair once
  Subscribe(100, false, &m_strategyB);  // not subscribed: nothing
  ASSERT_TRUE(Notify(100, 1));
  Drain();
  EXPECT_EQ(m_listener.TakeNotices(), (std::vector<Notice>{{100, 1, "7", a}}));

  Subscribe(100, false, a);
  ASSERT_TRUE(Leave(100));
  Drain();
  EXPECT_TRUE(m_listener.TakeNotices().empty());
}

// Notices about users whose status channel we did not apply are not ours to
// believe: no record, no report, no 106.
TEST_F(ImContactersTest, IgnoresNoticesWithoutAnAppliedChannel) {
  Subscribe(100, true, &m_strategyA);
  EXPECT_FALSE(m_contacters.IsStatusChannelApplied(100));
  EXPECT_FALSE(Notify(100, 5));
  Drain();
  EXPECT_EQ(Ask(100), std::make_pair(false, std::string()));
  EXPECT_TRUE(m_listener.TakeNotices().empty());
  EXPECT_TRUE(m_listener.TakeReports().empty());

  m_contacters.OnStatusChannelApplied(100);
  EXPECT_TRUE(m_contacters.IsStatusChannelApplied(100));
  EXPECT_TRUE(Notify(100, 5));
  EXPECT_EQ(Ask(100), std::make_pair(true, std::string("7")));

  m_contacters.OnStatusChannelReleased(100);
  EXPECT_FALSE(Leave(100));
  EXPECT_EQ(Ask(100), std::make_pair(true, std::string("7")));
}

TEST_F(ImContactersTest, SignallingLossForgetsPresenceSubscriptionsAndChannels) {
  m_contacters.OnStatusChannelApplied(100);
  Subscribe(100, true, &m_strategyA);
  ASSERT_TRUE(Notify(100, 5));
  Drain();
  m_listener.TakeNotices();
  m_listener.TakeReports();

  m_bus.Post(hubrix::msg::kOnImDisconnected, "", false, 1);
  Drain();
  EXPECT_EQ(Ask(100), std::make_pair(false, std::string()));
  // The channel closed with the connection: its notices wait for a new apply.
  EXPECT_FALSE(Notify(100, 5));

  // Reapplied, the user is news again, but nobody is subscribed any more.
  m_contacters.OnStatusChannelApplied(100);
  ASSERT_TRUE(Notify(100, 5));
  Drain();
  EXPECT_TRUE(m_listener.TakeNotices().empty());
  EXPECT_EQ(m_listener.TakeReports(), (std::vector<Report>{{100, 1, 5, ""}}));
}

TEST_F(ImContactersTest, UnregisteredHandlersNoLongerAnswer) {
  m_contacters.UnregisterMessages();
  ParamXml list;
  std::string text;
  bool online = false;
  list.AddLongLong(1).AddPointer(&text).AddPointer(&online);
  EXPECT_EQ(m_bus.Invoke(hubrix::msg::kGetContacterStatus, list.ToString()), -1);
}

// Readers on several threads ask 103 and 104 while notices flip users between
// online and offline and strategies subscribe: every answer is a whole record.
TEST_F(ImContactersTest, ReadersSeeWholeRecordsWhileNoticesArrive) {
  constexpr int kUsers = 8;
  constexpr int kRounds = 400;
  for (int user = 1; user <= kUsers; ++user) m_contacters.OnStatusChannelApplied(user);

  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  auto serverOf = [](std::int64_t user) { return "server-" + std::to_string(user); };

  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r) {
    readers.emplace_back([&] {
      while (!stop.load()) {
        for (std::int64_t user = 1; user <= kUsers; ++user) {
          auto [online, serverId] = Ask(user);
          if (serverId != (online ? serverOf(user) : std::string())) ++bad;
        }
        ImContacters::StatusMap users;
        for (std::int64_t user = 1; user <= kUsers; ++user) users[user] = {false, ""};
        ParamXml list;
        list.AddPointer(&users);
        m_bus.Invoke(hubrix::msg::kGetContacterStatusMap, list.ToString());
        for (const auto& [user, entry] : users) {
          if (entry.second != (entry.first ? serverOf(user) : std::string())) ++bad;
        }
      }
    });
  }
  std::thread subscriber([&] {
    for (int round = 0; !stop.load(); ++round) {
      Subscribe(1 + round % kUsers, round % 2 == 0, &m_strategyB);
    }
  });

  // Two network threads, each with its own users, as two connections would.
  auto writer = [&](int firstUser) {
    for (int round = 0; round < kRounds; ++round) {
      for (int user = firstUser; user <= kUsers; user += 2) {
        const bool online = round % 2 == 0;
        Notify(user, online ? 1 : 0, online ? serverOf(user) : "");
      }
    }
  };
  std::thread writerOdd(writer, 1);
  std::thread writerEven(writer, 2);
  writerOdd.join();
  writerEven.join();
  stop = true;
  for (std::thread& reader : readers) reader.join();
  subscriber.join();
  Drain();

  EXPECT_EQ(bad.load(), 0);
  EXPECT_EQ(m_listener.TakeReports().size(), static_cast<std::size_t>(kUsers * kRounds));
  // The last round (odd) left everybody offline.
  for (std::int64_t user = 1; user <= kUsers; ++user)
    EXPECT_EQ(Ask(user), std::make_pair(false, std::string()));
}

}  // namespace
