#pragma once

// OwnVideoDevices: which of this member's video devices may be sent to
// another member or to a mixer. The server names the device to send, and
// any member can ask for any id, so a device is served only when its owner
// part is the own user id and the latest device list of the video module
// (20501) lists it with inuse 1: a camera the user disabled is not, and
// the file source "9999" is listed only while it runs. Screen-capture
// devices are never listed: they are served by the share that runs them,
// not by this rule. The "[to_mobile]" suffix names the same device.
//
// Threads: one owner thread (core pool 0 for the strategies); no lock.

#include <cstdint>
#include <set>
#include <string>

namespace moterra {

// The suffix of a device id that asks for sending to mobile receivers.
inline constexpr const char* kToMobileSuffix = "[to_mobile]";

// The device id without a trailing "[to_mobile]".
std::string DeviceWithoutMobileSuffix(const std::string& deviceId);
// The owner of a device id: the decimal number before its first ':', else 0.
std::int64_t DeviceOwner(const std::string& deviceId);

class OwnVideoDevices {
 public:
  // Takes a device list (the root's element children with their "id" and
  // "inuse" attributes); a text that is no whole XML document is logged
  // and changes nothing.
  void TakeList(const std::string& devicesXml);
  // Whether a device list was ever taken.
  bool Known() const { return m_known; }
  // The ids of the latest list, whatever their inuse.
  const std::set<std::string>& Present() const { return m_present; }
  // Whether deviceId may be sent now for ownId.
  bool MayServe(std::int64_t ownId, const std::string& deviceId) const;

 private:
  std::set<std::string> m_present;
  std::set<std::string> m_inUse;
  bool m_known = false;
};

}  // namespace moterra
