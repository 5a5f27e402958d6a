#pragma once

// ConfUserDomainCache: for every conference member seen entering, the UE
// type and the id of the server that hosts the member, which the kick and
// chair requests and the permission, video and mixer strategies need to
// address a member. An entry for the same user is replaced; none is removed
// alone; a signalling disconnect empties the cache.
//
// One cache serves the whole module (Module()); tests make their own.
//
// Any thread: every operation holds the cache's own lock for its whole
// duration and takes no other lock while holding it.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "def.pb.h"

class ConfUserDomainCache {
 public:
  // The module's cache.
  static ConfUserDomainCache& Module();

  ConfUserDomainCache() = default;
  ConfUserDomainCache(const ConfUserDomainCache&) = delete;
  ConfUserDomainCache& operator=(const ConfUserDomainCache&) = delete;

  void SetConfUserDomain(std::int64_t nUserID, std::int32_t nUEType, const std::string& sServerID);
  // The server id text; empty for a user not in the cache.
  std::string GetConfUserDomain(std::int64_t nUserID) const;
  // A record that addresses the user: nUserID, nServerID (the text read as
  // a decimal number) and eUEType. For a user not in the cache only nUserID
  // (logged: the user's domain is unknown), so that a kick or a chair change
  // still names its user.
  MUserBaseMessage MakeConfUserBase(std::int64_t nUserID) const;
  void ClearConfUserDomain();

  // Calls visit for every entry in ascending user id, under the lock: visit
  // may post, but neither sends nor takes another lock.
  void ForEach(const std::function<void(std::int64_t userId, std::int32_t ueType,
                                        const std::string& serverId)>& visit) const;
  std::size_t Size() const;

 private:
  struct Domain {
    std::int32_t ueType = 0;
    std::string serverId;
  };

  mutable std::mutex m_mutex;
  std::map<std::int64_t, Domain> m_domains;
};
