#pragma once

// The send lists: per own device, the media ids (video connections) its
// encoded packets go to. A media id is recorded when its connection is
// opened for one of the own devices and removed when it is closed.
//
// Any thread: one lock, held for each whole operation.

#include <map>
#include <mutex>
#include <set>
#include <string>

namespace optrel {

class ConnectionIDs {
 public:
  void AddMediaID(const std::string& deviceId, const std::string& mediaId);
  // An emptied list goes.
  void RemoveMediaID(const std::string& deviceId, const std::string& mediaId);
  // A copy of the device's list (empty when none).
  std::set<std::string> GetMediaIDs(const std::string& deviceId) const;

 private:
  mutable std::mutex m_mutex;  // guards m_sendLists
  std::map<std::string, std::set<std::string>> m_sendLists;
};

}  // namespace optrel
