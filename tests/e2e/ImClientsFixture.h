#pragma once

// The fixture of the end-to-end tests with palvo-driver clients: a stand-in
// with every IM role, the file and audio relays, the conference-status
// service and its built-in dataset (Directory.h), and clients that log in
// to it. The shipped configuration's conference module opens the channels
// of the conferences it enters there.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DriverProcess.h"
#include "StandinClient.h"

namespace e2e {

inline constexpr std::int64_t kAlice = 5000000101;
inline constexpr std::int64_t kBob = 5000000102;
inline constexpr std::int64_t kCarol = 5000000103;
inline constexpr std::int64_t kDave = 5000000104;

// The roles of the fixture's stand-in.
inline const std::vector<std::string> kImRoles = {"signalling", "db",    "imstatus",   "webmgr",    "media",
                                                  "file",       "audio", "confstatus", "whiteboard"};

// The fixture's roles and more.
inline std::vector<std::string> ImRolesWith(const std::vector<std::string>& more) {
  std::vector<std::string> roles = kImRoles;
  roles.insert(roles.end(), more.begin(), more.end());
  return roles;
}

class ImClients : public ::testing::Test {
 protected:
  ImClients() : ImClients(kImRoles) {}
  explicit ImClients(const std::vector<std::string>& roles) : server(roles) {}
  void SetUp() override { ASSERT_TRUE(server.Ready()); }

  // A client that has asked to log in (the answer is the test's to wait for).
  // With libDir, its facade, core and modules come from that folder: the
  // loader looks there first, and the facade loads the core and the core the
  // modules from the facade's own folder.
  std::unique_ptr<DriverProcess> LogIn(const std::string& account, const std::string& password,
                                       const std::filesystem::path& libDir = {}) {
    std::unique_ptr<DriverProcess> driver;
    if (libDir.empty()) {
      driver = std::make_unique<DriverProcess>(account);
    } else {
      const char* old = std::getenv("LD_LIBRARY_PATH");
      const std::string saved = old ? old : "";
      setenv("LD_LIBRARY_PATH", libDir.c_str(), 1);
      driver = std::make_unique<DriverProcess>(account);
      if (old)
        setenv("LD_LIBRARY_PATH", saved.c_str(), 1);
      else
        unsetenv("LD_LIBRARY_PATH");
    }
    EXPECT_TRUE(driver->Started()) << driver->Transcript();
    driver->Command("ImSetServerAddressAndPort 127.0.0.1 " + std::to_string(server.Port("signalling")));
    driver->Command("ImLogin " + account + " " + password + " 1 1 ui-" + account + " false");
    return driver;
  }

  // A client whose initial report has ended and whose own status channel is up.
  std::unique_ptr<DriverProcess> Ready(const std::string& account, std::int64_t id,
                                       const std::filesystem::path& libDir = {}) {
    auto driver = LogIn(account, account + "-pw", libDir);
    EXPECT_TRUE(driver->WaitPrefix("cb Group.OnGroupReportAllEnd 20006")) << driver->Transcript();
    EXPECT_TRUE(driver->WaitPrefix("cb Im.OnImUserStatusReport 20007 " + std::to_string(id) + " "))
        << driver->Transcript();
    return driver;
  }

  // How many lines of the driver begin with the prefix so far.
  static int Count(DriverProcess& driver, const std::string& prefix) {
    int n = 0;
    for (const std::string& line : driver.Lines()) n += line.rfind(prefix, 0) == 0;
    return n;
  }
  // The fields of the first line with the prefix, empty when none came.
  static std::vector<std::string> Got(DriverProcess& driver, const std::string& prefix) {
    const auto line = driver.WaitPrefix(prefix);
    EXPECT_TRUE(line) << prefix << "\n" << driver.Transcript();
    return line ? Fields(*line) : std::vector<std::string>{};
  }

  standin::StandinProcess server;
};

}  // namespace e2e
