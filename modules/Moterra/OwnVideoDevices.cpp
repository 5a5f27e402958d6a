/*
 * Reads the XML device list into two id sets and decides from them whether a device may be sent.
 * TakeList replaces both sets together, and MayServe combines the owner number in the id with the
 * in-use set. Until a list has been taken the in-use set is empty, so MayServe refuses every id.
 */
#include "OwnVideoDevices.h"

#include <charconv>
#include <cstring>

#include "ConfSerializeDetail.h"
#include "palvo/Log.h"

namespace moterra {

std::string DeviceWithoutMobileSuffix(const std::string& deviceId) {
  const std::size_t suffix = std::strlen(kToMobileSuffix);
  if (deviceId.size() >= suffix && deviceId.compare(deviceId.size() - suffix, suffix, kToMobileSuffix) == 0)
    return deviceId.substr(0, deviceId.size() - suffix);
  return deviceId;
}

std::int64_t DeviceOwner(const std::string& deviceId) {
  const std::size_t colon = deviceId.find(':');
  if (colon == std::string::npos || colon == 0) return 0;
  std::int64_t owner = 0;
  const auto [end, ec] = std::from_chars(deviceId.data(), deviceId.data() + colon, owner);
  // The digits must reach right up to the colon: "42:1" gives 42, while "42x:1" stops at the x and
  // gives 0, as does a number too large for 64 bits.
  if (ec != std::errc() || end != deviceId.data() + colon) return 0;
  return owner;
}

void OwnVideoDevices::TakeList(const std::string& devicesXml) {
  const std::unique_ptr<judo::Element> root = serialize::ParseRoot(devicesXml);
  if (!root) {
    PALVO_LOG_ERROR("OwnVideoDevices: a device list that is no XML document, kept the previous one");
    return;
  }
  // Cleared only after the parse succeeded, so a broken text leaves the earlier sets whole.
  m_present.clear();
  m_inUse.clear();
  for (const judo::Node* node : *root) {
    if (node->GetKind() != judo::Node::KindElement) continue;
    const auto& video = static_cast<const judo::Element&>(*node);
    const std::string id = video.GetAttrib("id");
    if (id.empty()) continue;
    m_present.insert(id);
    if (video.GetAttrib("inuse") == "1") m_inUse.insert(id);
  }
  m_known = true;
}

bool OwnVideoDevices::MayServe(std::int64_t ownId, const std::string& deviceId) const {
  const std::string device = DeviceWithoutMobileSuffix(deviceId);
  // DeviceOwner gives 0 for an id without an owner; the test of ownId keeps such an id from
  // matching a user id that is still 0.
  return ownId != 0 && DeviceOwner(device) == ownId && m_inUse.count(device) != 0;
}

}  // namespace moterra
