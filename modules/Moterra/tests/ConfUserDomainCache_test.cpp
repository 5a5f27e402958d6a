// The member domain cache: its table of operations, and puts and reads from
// several threads at once (run under ThreadSanitizer too).
#include "ConfUserDomainCache.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// The short text prints only fields that are set, so an expected record also proves which ones
// were left out. A number set to 0 still prints, as "nServerID: 0".
std::string Record(const MUserBaseMessage& user) { return user.ShortDebugString(); }

TEST(ConfUserDomainCache, Operations) {
  struct Case {
    const char* what;
    std::function<void(ConfUserDomainCache&)> operations;
    std::int64_t user;
    std::string domain;
    std::string record;
  };
  // The server id is kept as text but goes into the record as a number. "x1" therefore comes back
  // unchanged as the domain and as 0 in the record, while type 0 leaves eUEType out altogether.
  const Case cases[] = {
      {"a cached member: \"12\" read as 12, with the cached type",
       [](ConfUserDomainCache& c) { c.SetConfUserDomain(21, EUETYPE_SIP, "12"); }, 21, "12",
       "eUEType: EUETYPE_SIP nUserID: 21 nServerID: 12"},
      {"entered twice: the later server id and type",
       [](ConfUserDomainCache& c) {
         // The id is above 2147483647, so it would not survive a signed 32-bit key or field.
         c.SetConfUserDomain(3000000021LL, EUETYPE_PC, "4");
         c.SetConfUserDomain(3000000021LL, EUETYPE_H323, "8");
       },
       3000000021LL, "8", "eUEType: EUETYPE_H323 nUserID: 3000000021 nServerID: 8"},
      {"a user not cached: the id alone", [](ConfUserDomainCache& c) { c.SetConfUserDomain(21, 1, "12"); },
       22, "", "nUserID: 22"},
      {"a text that is no number, and a type the schema lacks",
       [](ConfUserDomainCache& c) { c.SetConfUserDomain(21, 0, "x1"); }, 21, "x1",
       "nUserID: 21 nServerID: 0"},
      {"emptied: nobody is cached",
       [](ConfUserDomainCache& c) {
         c.SetConfUserDomain(21, 1, "12");
         c.ClearConfUserDomain();
       },
       21, "", "nUserID: 21"},
  };
  for (const Case& c : cases) {
    ConfUserDomainCache cache;
    c.operations(cache);
    // An unknown user gives an empty domain, but still a record that carries the id.
    EXPECT_EQ(cache.GetConfUserDomain(c.user), c.domain) << c.what;
    EXPECT_EQ(Record(cache.MakeConfUserBase(c.user)), c.record) << c.what;
  }
}

TEST(ConfUserDomainCache, WalksInAscendingUserId) {
  ConfUserDomainCache cache;
  // Put in out of order, so ascending output cannot be mere insertion order. Each server id is a
  // tenth of the user id, 30 giving "3", which ties every entry to its user.
  for (std::int64_t id : {30, 10, 20}) cache.SetConfUserDomain(id, EUETYPE_SIP, std::to_string(id / 10));
  std::vector<std::string> seen;
  cache.ForEach([&](std::int64_t id, std::int32_t type, const std::string& server) {
    seen.push_back(std::to_string(id) + "/" + std::to_string(type) + "/" + server);
  });
  // The 4 in the middle is the numeric value of EUETYPE_SIP.
  EXPECT_EQ(seen, (std::vector<std::string>{"10/4/1", "20/4/2", "30/4/3"}));
}

// Writers use their own index, 0 to 3, as server id, so any value below kWriters is one that was
// really put.
constexpr int kWriters = 4;
constexpr int kUsers = 200;

TEST(ConfUserDomainCache, ConcurrentPutsAndReads) {
  ConfUserDomainCache cache;
  // Every user known first, so that no reader logs an unknown one.
  for (int u = 0; u < kUsers; ++u) cache.SetConfUserDomain(u, EUETYPE_PC, "0");
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w) {
    // The index is captured by value, because the loop variable changes while the thread runs; the
    // cache is shared by reference.
    threads.emplace_back([&cache, w] {
      for (int u = 0; u < kUsers; ++u) cache.SetConfUserDomain(u, EUETYPE_PC, std::to_string(w));
    });
    threads.emplace_back([&cache] {
      for (int u = 0; u < kUsers; ++u) {
        const std::string domain = cache.GetConfUserDomain(u);
        // This is a second, separate read. A writer may come between the two, so domain and record
        // are each checked against the range and not against each other.
        const MUserBaseMessage user = cache.MakeConfUserBase(u);
        // Whatever a writer left, a reader sees one whole entry.
        EXPECT_LT(std::stoi(domain), kWriters);
        EXPECT_LT(user.nserverid(), kWriters);
        EXPECT_EQ(user.euetype(), EUETYPE_PC);
      }
    });
  }
  // All threads must be joined before the vector goes, since destroying a joinable std::thread
  // ends the program.
  for (std::thread& thread : threads) thread.join();
  // Four writers over the same 200 ids replace entries and add none.
  EXPECT_EQ(cache.Size(), static_cast<std::size_t>(kUsers));
  for (int u = 0; u < kUsers; ++u) EXPECT_LT(std::stoi(cache.GetConfUserDomain(u)), kWriters);
}

}  // namespace
