/*
 * Tracks the last known status of users and passes changes on to subscribers and the GUI. An
 * update is accepted only while the user's status channel is marked as applied; it is then stored,
 * posted to the subscribers if the user went online or offline, and reported to the GUI. The two
 * getters answer from the stored records, where status 0 means offline. A signalling disconnect
 * empties the tables, so channels must be applied and subscriptions made again afterwards.
 */
#include "ImContacters.h"

#include <vector>

#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "palvo/Log.h"
#include "util/ParamXml.h"

namespace {

// MSG_UI_IM_UPDATESTATUS_RESPONSE, the GUI's "OnImUserStatusReport".

// Posts are not forced to a pool, so the index is not read; 1 is what every
// module passes.
constexpr int kUnforcedPoolIndex = 1;

constexpr const char* kSubscribeName = "ImContacters::SubscribeContacterStatus";
constexpr const char* kGetStatusName = "ImContacters::GetContacterStatus";
constexpr const char* kGetStatusMapName = "ImContacters::GetContacterStatusMap";

}  // namespace

ImContacters::ImContacters() = default;

ImContacters::~ImContacters() = default;

void ImContacters::RegisterMessages(CoreInterface* core) {
  Initialize(core);
  // Without a core there is no bus to register on, so the handler table stays untouched.
  if (m_pCore == nullptr) return;
  const Fundara::HandlerEntry rows[] = {
      {hubrix::msg::kSubscribeContacterStatus, hubrix::MakeHandler<&ImContacters::SubscribeContacterStatus>(),
       kSubscribeName, hubrix::pool::kCore},
      {hubrix::msg::kGetContacterStatus, hubrix::MakeHandler<&ImContacters::GetContacterStatus>(),
       kGetStatusName, hubrix::pool::kCore},
      {hubrix::msg::kGetContacterStatusMap, hubrix::MakeHandler<&ImContacters::GetContacterStatusMap>(),
       kGetStatusMapName, hubrix::pool::kCore},
  };
  m_handlers.Register(m_pCore, this, rows);
}

void ImContacters::UnregisterMessages() {
  if (m_pCore == nullptr) return;
  m_handlers.Unregister();
  Uninitialize();
}

void ImContacters::OnStatusChannelApplied(std::int64_t userId) {
  std::lock_guard<std::mutex> lock(m_tableMutex);
  m_setAppliedUsers.insert(userId);
}

void ImContacters::OnStatusChannelReleased(std::int64_t userId) {
  std::lock_guard<std::mutex> lock(m_tableMutex);
  // Only further updates are stopped; the stored record and the subscriptions stay.
  m_setAppliedUsers.erase(userId);
}

bool ImContacters::IsStatusChannelApplied(std::int64_t userId) const {
  std::lock_guard<std::mutex> lock(m_tableMutex);
  return m_setAppliedUsers.count(userId) != 0;
}

bool ImContacters::UpdateContacterStatus(std::int64_t userId, int ueType, const std::string& serverId,
                                         int status, const std::string& statusText) {
  // Held until the posts are done, so two updates are posted in the order in which they were
  // stored; otherwise an older offline report could follow a newer online one. It is taken before
  // m_tableMutex, and that order must be kept.
  std::lock_guard<std::mutex> order(m_updateMutex);
  std::vector<void*> told;
  {
    std::lock_guard<std::mutex> lock(m_tableMutex);
    if (m_setAppliedUsers.count(userId) == 0) {
      PALVO_LOG_DETAIL("ImContacters: status of user %lld ignored: no applied channel",
                       static_cast<long long>(userId));
      return false;
    }
    // Looked up before m_mapStatus[userId] below creates a record, or a first update could not be
    // told from a later one.
    auto record = m_mapStatus.find(userId);
    // Only a move between offline and online is news to a subscriber; the
    // first word about a user counts when it says online.
    const bool transition =
        record != m_mapStatus.end() ? ((record->second.status == 0) != (status == 0)) : status != 0;
    // From 1 to 2 is no transition, as both are nonzero; from 2 to 0 is one. A first status of 0
    // is none, a first status of 1 is.
    if (transition) {
      auto [first, last] = m_mapSubscribers.equal_range(userId);
      // The pointers are copied so that the posts can run after m_tableMutex is released.
      for (auto it = first; it != last; ++it) told.push_back(it->second);
    }
    // Stored even without a transition, so the getters see a new server id although no subscriber
    // is told.
    StatusRecord& stored = m_mapStatus[userId];
    stored.userId = userId;
    stored.status = status;
    stored.statusText = statusText;
    stored.serverId = serverId;
  }

  // Without a core the update still counts as accepted, because the record is already stored.
  if (m_pCore == nullptr) return true;
  for (void* subscriber : told) {
    ParamXml list;
    // The values follow the parameter order of CFileIMStrategy::NotifyIMUserStatus: user, status,
    // server id, subscriber.
    list.AddLongLong(userId).AddInt(status).AddString(serverId).AddPointer(subscriber);
    m_pCore->Post(hubrix::msg::kNotifyIMUserStatus, list.ToString(), false, kUnforcedPoolIndex);
  }
  PALVO_LOG_DETAIL(
      "CLIENT-->UI MSG_UI_IM_UPDATESTATUS_RESPONSE nUserID = %lld eUEType = %d nStatus = %dszStatusDesc = %s",
      static_cast<long long>(userId), ueType, status, statusText.c_str());
  ParamXml report;
  report.AddLongLong(userId).AddInt(ueType).AddInt(status).AddString(statusText);
  // Sent for every accepted update, unlike the subscriber posts, so the GUI also gets changes
  // between two online states.
  m_pCore->Post(hubrix::msg::kOnImUserStatusReport, report.ToString(), false, kUnforcedPoolIndex);
  return true;
}

// The return value is 0 in every case; the answer is in the out parameters. An unknown or offline
// user gives false and an empty server id.
int ImContacters::GetContacterStatus(std::int64_t userId, std::string* serverId, bool* online) {
  if (online == nullptr) return 0;
  std::string id;
  bool found = false;
  {
    std::lock_guard<std::mutex> lock(m_tableMutex);
    auto record = m_mapStatus.find(userId);
    if (record != m_mapStatus.end() && record->second.status != 0) {
      found = true;
      id = record->second.serverId;
    }
  }
  *online = found;
  // A caller that wants only the flag passes no text.
  if (serverId != nullptr) *serverId = std::move(id);
  return 0;
}

int ImContacters::GetContacterStatusMap(StatusMap* users) {
  if (users == nullptr) return 0;
  std::lock_guard<std::mutex> lock(m_tableMutex);
  for (auto& [userId, entry] : *users) {
    auto record = m_mapStatus.find(userId);
    // Entries of unknown or offline users are left as they came, so the caller must preset them to
    // false. No users are added to the map.
    if (record == m_mapStatus.end() || record->second.status == 0) continue;
    entry.first = true;
    entry.second = record->second.serverId;
  }
  return 0;
}

// Subscribing posts nothing: for a user who is already online, the first notice comes when he goes
// offline. The current state has to be asked for with GetContacterStatus.
int ImContacters::SubscribeContacterStatus(std::int64_t userId, bool subscribe, void* subscriber) {
  std::lock_guard<std::mutex> lock(m_tableMutex);
  auto [first, last] = m_mapSubscribers.equal_range(userId);
  auto present = first;
  while (present != last && present->second != subscriber) ++present;
  if (subscribe) {
    // A repeated subscription is ignored, so a subscriber gets one post per transition and one
    // unsubscribe is enough. The hint places new entries last, which keeps notices in the order of
    // subscription.
    if (present == last) m_mapSubscribers.emplace_hint(last, userId, subscriber);
  } else if (present != last) {
    m_mapSubscribers.erase(present);
  }
  return 0;
}

// Nobody is told that the users are gone. With the records dropped, the first online status after
// a reconnect counts as a transition again.
void ImContacters::onSignalDisConnect() {
  std::lock_guard<std::mutex> lock(m_tableMutex);
  m_mapStatus.clear();
  m_mapSubscribers.clear();
  // The status channels close with the signalling connection; they are
  // applied again when they reopen after the next login.
  m_setAppliedUsers.clear();
}
