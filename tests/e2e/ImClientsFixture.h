#pragma once

// The fixture of the end-to-end tests with palvo-driver clients: a stand-in
// with every IM role and its built-in dataset (Directory.h), and clients
// that log in to it.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DriverProcess.h"
#include "StandinClient.h"

namespace e2e {

inline constexpr std::int64_t kAlice = 5000000101;
inline constexpr std::int64_t kBob = 5000000102;
inline constexpr std::int64_t kCarol = 5000000103;
inline constexpr std::int64_t kDave = 5000000104;

class ImClients : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.Ready()); }

  // A client that has asked to log in (the answer is the test's to wait for).
  std::unique_ptr<DriverProcess> LogIn(const std::string& account, const std::string& password) {
    auto driver = std::make_unique<DriverProcess>(account);
    EXPECT_TRUE(driver->Started()) << driver->Transcript();
    driver->Command("ImSetServerAddressAndPort 127.0.0.1 " + std::to_string(server.Port("signalling")));
    driver->Command("ImLogin " + account + " " + password + " 1 1 ui-" + account + " false");
    return driver;
  }

  // A client whose initial report has ended and whose own status channel is up.
  std::unique_ptr<DriverProcess> Ready(const std::string& account, std::int64_t id) {
    auto driver = LogIn(account, account + "-pw");
    EXPECT_TRUE(driver->WaitPrefix("cb Group.OnGroupReportAllEnd 20006")) << driver->Transcript();
    EXPECT_TRUE(driver->WaitPrefix("cb Im.OnImUserStatusReport 20007 " + std::to_string(id) + " "))
        << driver->Transcript();
    return driver;
  }

  standin::StandinProcess server{{"signalling", "db", "imstatus", "webmgr", "media"}};
};

}  // namespace e2e
