#pragma once

// What the Pagetta tests share: a temporary folder, a notify window that
// collects the posted messages, and waiting on them.

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>

#include "Pagetta.h"
#include "PagettaImpl.h"
#include "msgwin/MsgWin.h"
#include "util/Utility.h"

namespace pagetta_test {

struct Posted {
  std::uint32_t message = 0;
  std::uintptr_t wParam = 0;
  std::intptr_t lParam = 0;
  bool operator==(const Posted&) const = default;
};

// A callback window: messages arrive on Pagetta's thread and queue here.
class NotifyWindow {
 public:
  NotifyWindow() {
    m_handle = palvo::msgwin::CreateCallbackWindow([this](palvo::msgwin::Message& m) {
      std::lock_guard lock(m_mutex);
      m_queue.push_back({m.message, m.wParam, m.lParam});
      m_cv.notify_all();
    });
  }
  ~NotifyWindow() { palvo::msgwin::DestroyWindow(m_handle); }
  palvo::msgwin::Handle Handle() const { return m_handle; }
  // The next message; message 0 when none came within the limit.
  Posted Next(std::chrono::seconds limit = std::chrono::seconds(120)) {
    std::unique_lock lock(m_mutex);
    if (!m_cv.wait_for(lock, limit, [this] { return !m_queue.empty(); })) return {};
    Posted p = m_queue.front();
    m_queue.pop_front();
    return p;
  }
  bool Empty() {
    std::lock_guard lock(m_mutex);
    return m_queue.empty();
  }

 private:
  palvo::msgwin::Handle m_handle = palvo::msgwin::kNoWindow;
  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::deque<Posted> m_queue;
};

inline std::filesystem::path MakeTempFolder(const char* prefix) {
  std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
  return ::mkdtemp(pattern.data());
}

inline std::u16string W(const std::string& s) { return Utf8ToWide(s); }

inline std::u16string PageName(std::uint32_t index) {
  char16_t buf[256] = {};
  return Pnt_GetPageName(index, buf, 256) ? std::u16string(buf) : std::u16string(u"(none)");
}

// Whether none of the job's shared objects is left in /dev/shm.
inline bool SharedObjectsGone(const std::vector<std::string>& names) {
  for (const auto& name : names) {
    if (name.empty()) continue;
    if (std::filesystem::exists("/dev/shm/" + name.substr(1)) ||
        std::filesystem::exists("/dev/shm/sem." + name.substr(1))) {
      return false;
    }
  }
  return true;
}

}  // namespace pagetta_test
