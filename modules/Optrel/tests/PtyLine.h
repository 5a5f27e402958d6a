#pragma once

// A serial line for the camera tests: a pseudo-terminal pair whose slave
// side is COM1 through the link tty0 in a folder of the test's, and whose
// master side reads what the module writes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TestMedia.h"

namespace optrel::test {

class PtyLine {
 public:
  PtyLine() : m_folder(std::make_unique<mediolo::test::TempDir>()) {
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(m_master, 0);
    if (m_master < 0) return;
    EXPECT_EQ(grantpt(m_master), 0);
    EXPECT_EQ(unlockpt(m_master), 0);
    std::filesystem::create_symlink(ptsname(m_master), m_folder->File("tty0"));
  }
  ~PtyLine() {
    if (m_master >= 0) close(m_master);
  }
  PtyLine(const PtyLine&) = delete;
  PtyLine& operator=(const PtyLine&) = delete;

  int Master() const { return m_master; }
  const mediolo::test::TempDir& Folder() const { return *m_folder; }
  // COM<n> is tty<n-1> in the folder; only tty0 exists.
  std::string Pattern() const { return m_folder->File("tty%d"); }

  // The next count bytes the master side receives; fewer when none come
  // within a long wait.
  std::vector<std::uint8_t> Read(std::size_t count) const {
    std::vector<std::uint8_t> bytes;
    while (bytes.size() < count) {
      pollfd in{m_master, POLLIN, 0};
      if (poll(&in, 1, 10000) <= 0) break;
      std::uint8_t buffer[512];
      const ssize_t got = read(m_master, buffer, std::min(sizeof buffer, count - bytes.size()));
      if (got <= 0) break;
      bytes.insert(bytes.end(), buffer, buffer + got);
    }
    return bytes;
  }

 private:
  std::unique_ptr<mediolo::test::TempDir> m_folder;
  int m_master = -1;
};

}  // namespace optrel::test
