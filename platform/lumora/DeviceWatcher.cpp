#include "DeviceWatcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <set>

#include "Text.h"
#include "Udev.h"
#include "palvo/Log.h"

namespace lumora {

namespace {

std::mutex& WatchersMutex() {
  static std::mutex mutex;
  return mutex;
}

std::set<DeviceWatcher*>& Watchers() {
  static std::set<DeviceWatcher*> watchers;
  return watchers;
}

}  // namespace

DeviceWatcher::~DeviceWatcher() { Stop(); }

bool DeviceWatcher::Start() {
  if (m_thread.joinable()) return true;
  m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (m_wake < 0) return false;
  m_known = ListCameras();
  m_stop = false;
  m_thread = std::thread([this] { Run(); });
  std::lock_guard<std::mutex> lock(WatchersMutex());
  Watchers().insert(this);
  return true;
}

void DeviceWatcher::Stop() {
  {
    std::lock_guard<std::mutex> lock(WatchersMutex());
    Watchers().erase(this);
  }
  m_gate.Close();
  if (m_thread.joinable()) {
    m_stop = true;
    Poke();
    m_thread.join();
  }
  if (m_wake >= 0) {
    close(m_wake);
    m_wake = -1;
  }
}

void DeviceWatcher::SetReceiver(Quarv_VideoDevChange* receiver) {
  m_gate.Close();
  std::lock_guard<std::mutex> lock(m_mutex);
  m_receiver = receiver;
  if (receiver) m_session = m_gate.Open();
}

void DeviceWatcher::PokeAll() {
  std::lock_guard<std::mutex> lock(WatchersMutex());
  for (DeviceWatcher* watcher : Watchers()) watcher->Poke();
}

void DeviceWatcher::Poke() {
  const std::uint64_t one = 1;
  if (m_wake >= 0 && write(m_wake, &one, sizeof one) < 0) {
    // The counter is full: a wake-up is pending anyway.
  }
}

void DeviceWatcher::Run() {
  UdevMonitor udev;
  if (!udev.Open()) PALVO_LOG(3, "Lumora: no udev here: cameras plugged in show at the next listing");
  const int wake = m_wake;
  while (!m_stop.load()) {
    pollfd fds[2] = {{wake, POLLIN, 0}, {udev.Fd(), POLLIN, 0}};
    if (poll(fds, udev.Fd() >= 0 ? 2 : 1, -1) < 0) continue;
    if (m_stop.load()) break;
    bool look = false;
    if (fds[0].revents & POLLIN) {
      std::uint64_t count = 0;
      look = read(wake, &count, sizeof count) == sizeof count;
    }
    if (udev.Fd() >= 0 && (fds[1].revents & POLLIN)) look = udev.Receive().has_value() || look;
    if (!look) continue;
    std::vector<Camera> now = ListCameras();
    const CameraChanges changes = DiffCameras(m_known, now);
    m_known = std::move(now);
    for (const std::string& name : changes.left) Notify(false, name);
    for (const std::string& name : changes.arrived) Notify(true, name);
  }
}

void DeviceWatcher::Notify(bool arrived, const std::string& name) {
  PALVO_LOG(3, "Lumora: camera %s: %s", arrived ? "arrived" : "left", name.c_str());
  Quarv_VideoDevChange* receiver = nullptr;
  std::uint64_t session = 0;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    receiver = m_receiver;
    session = m_session;
  }
  if (!receiver) return;
  const std::u16string wide = ToUtf16(name);
  m_gate.Call(session, [&] { receiver->OnDevChange(arrived, wide.c_str()); });
}

}  // namespace lumora
