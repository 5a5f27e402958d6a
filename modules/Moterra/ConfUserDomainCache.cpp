/*
 * Remembers, per user id, which UE type and server a conference member was last reported with, and
 * builds user records from that. SetConfUserDomain must have run for a user before the lookups can
 * give more than the bare id. All methods share one map under one mutex, and results are returned
 * as copies, so they stay valid after the lock is released.
 */
#include "ConfUserDomainCache.h"

#include "palvo/Log.h"
#include "util/Utility.h"

ConfUserDomainCache& ConfUserDomainCache::Module() {
  // Built on the first call; the language guarantees that this happens once even when several
  // threads call together.
  static ConfUserDomainCache cache;
  return cache;
}

void ConfUserDomainCache::SetConfUserDomain(std::int64_t nUserID, std::int32_t nUEType,
                                            const std::string& sServerID) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_domains[nUserID] = Domain{nUEType, sServerID};
}

std::string ConfUserDomainCache::GetConfUserDomain(std::int64_t nUserID) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto it = m_domains.find(nUserID);
  // An empty result does not prove the user absent: an entry stored with an empty server id gives
  // the same.
  return it == m_domains.end() ? std::string() : it->second.serverId;
}

MUserBaseMessage ConfUserDomainCache::MakeConfUserBase(std::int64_t nUserID) const {
  MUserBaseMessage user;
  user.set_nuserid(nUserID);
  bool cached = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_domains.find(nUserID);
    if (it != m_domains.end()) {
      cached = true;
      user.set_nserverid(StringToInt(it->second.serverId));
      // A type the schema does not list is left out rather than written.
      if (EUETYPE_IsValid(it->second.ueType)) user.set_euetype(static_cast<EUETYPE>(it->second.ueType));
    }
  }
  // Logged outside the lock: the logger takes its own.
  if (!cached)
    PALVO_LOG_ERROR("ConfUserDomainCache: the domain of user %lld is unknown",
                    static_cast<long long>(nUserID));
  return user;
}

void ConfUserDomainCache::ClearConfUserDomain() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_domains.clear();
}

void ConfUserDomainCache::ForEach(const std::function<void(std::int64_t userId, std::int32_t ueType,
                                                           const std::string& serverId)>& visit) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  // The mutex is not recursive, so visit must not call back into this cache, not even Size().
  for (const auto& [userId, domain] : m_domains) visit(userId, domain.ueType, domain.serverId);
}

std::size_t ConfUserDomainCache::Size() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_domains.size();
}
