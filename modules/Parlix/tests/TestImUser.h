#pragma once

// An ImUser that a test can put in the logged-in state without a server.

#include <cstdint>
#include <mutex>

#include "ImUser.h"

class TestImUser : public ImUser {
 public:
  void LogInAs(std::int64_t userId) {
    std::lock_guard<std::mutex> lock(m_dataMutex);
    m_nUserID = userId;
    m_nServerID = 7;
    m_eUEType = 1;
    m_bLoggedIn = true;
  }
};
