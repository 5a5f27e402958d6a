/*
 * Keeps a set of media ids per device under one mutex, so adding a duplicate changes nothing and a
 * lookup returns a copy.
 */
#include "ConnectionIDs.h"

namespace optrel {

void ConnectionIDs::AddMediaID(const std::string& deviceId, const std::string& mediaId) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_sendLists[deviceId].insert(mediaId);
}

void ConnectionIDs::RemoveMediaID(const std::string& deviceId, const std::string& mediaId) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto it = m_sendLists.find(deviceId);
  if (it == m_sendLists.end()) return;
  it->second.erase(mediaId);
  // A device goes with its last media id, so removal leaves no empty set behind.
  if (it->second.empty()) m_sendLists.erase(it);
}

std::set<std::string> ConnectionIDs::GetMediaIDs(const std::string& deviceId) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto it = m_sendLists.find(deviceId);
  return it == m_sendLists.end() ? std::set<std::string>() : it->second;
}

}  // namespace optrel
