#pragma once

// Cameras plugged in and out: udev's events of the "video4linux" subsystem.

#include <optional>
#include <string>
#include <string_view>

struct udev;
struct udev_monitor;

namespace lumora {

struct NodeEvent {
  bool arrived = false;
  std::string node;  // /dev/videoN
};

// The camera event of a udev event: only "add" and "remove" of a
// "video4linux" node named /dev/videoN.
std::optional<NodeEvent> ReadUdevEvent(std::string_view subsystem, std::string_view action,
                                       std::string_view node);

// One thread's monitor.
class UdevMonitor {
 public:
  UdevMonitor() = default;
  ~UdevMonitor();
  UdevMonitor(const UdevMonitor&) = delete;
  UdevMonitor& operator=(const UdevMonitor&) = delete;

  // False where udev does not run (a container); cameras plugged in later
  // are then found by the next listing only.
  bool Open();
  // The descriptor to poll; -1 when not open.
  int Fd() const;
  // The next event once the descriptor is readable; empty for events that
  // are no camera's.
  std::optional<NodeEvent> Receive();

 private:
  udev* m_udev = nullptr;
  udev_monitor* m_monitor = nullptr;
};

}  // namespace lumora
