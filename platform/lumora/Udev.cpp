/*
 * Turns udev's device events into camera arrivals and departures. Open sets up a netlink monitor
 * filtered to one subsystem, and a caller polls its descriptor. Receive then takes one event and
 * hands its strings to ReadUdevEvent, which decides from text alone whether a camera node came or
 * went.
 */
#include "Udev.h"

#include <libudev.h>

#include "V4l2.h"

namespace lumora {

std::optional<NodeEvent> ReadUdevEvent(std::string_view subsystem, std::string_view action,
                                       std::string_view node) {
  constexpr std::string_view kFolder = "/dev/";
  if (subsystem != "video4linux") return std::nullopt;
  if (action != "add" && action != "remove") return std::nullopt;
  if (node.substr(0, kFolder.size()) != kFolder || v4l2::NodeNumber(node.substr(kFolder.size())) < 0)
    return std::nullopt;
  return NodeEvent{action == "add", std::string(node)};
}

UdevMonitor::~UdevMonitor() {
  if (m_monitor) udev_monitor_unref(m_monitor);
  if (m_udev) udev_unref(m_udev);
}

bool UdevMonitor::Open() {
  m_udev = udev_new();
  if (!m_udev) return false;
  m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
  if (!m_monitor) return false;
  if (udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "video4linux", nullptr) < 0 ||
      udev_monitor_enable_receiving(m_monitor) < 0) {
    // Dropping the monitor here makes Fd give -1 and Receive give nothing; m_udev stays for the
    // destructor.
    udev_monitor_unref(m_monitor);
    m_monitor = nullptr;
    return false;
  }
  return true;
}

int UdevMonitor::Fd() const { return m_monitor ? udev_monitor_get_fd(m_monitor) : -1; }

std::optional<NodeEvent> UdevMonitor::Receive() {
  if (!m_monitor) return std::nullopt;
  udev_device* device = udev_monitor_receive_device(m_monitor);
  if (!device) return std::nullopt;
  // udev answers null for a missing property, and a string_view must not be built from null.
  const auto text = [](const char* value) { return value ? std::string_view(value) : std::string_view(); };
  std::optional<NodeEvent> event =
      ReadUdevEvent(text(udev_device_get_subsystem(device)), text(udev_device_get_action(device)),
                    text(udev_device_get_devnode(device)));
  // The event holds its own copy of the node path, so the device can go.
  udev_device_unref(device);
  return event;
}

}  // namespace lumora
