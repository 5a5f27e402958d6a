/*
 * Keeps channel messages in one map of queues, keyed by conference, until a caller takes or
 * discards them. Every access to the map holds the one mutex for its whole duration, so a message
 * added while another thread takes the queue lands either in the batch taken or in a fresh queue.
 * Add and Take agree on order: new messages go in at the back, and a batch is copied out from the
 * front.
 */
#include "ConfPendingStore.h"

#include "ProtoUtil.h"
#include "palvo/Log.h"

namespace moterra {

bool ConfPendingStore::Add(std::int64_t groupId, const MConfTransMessage& message) {
  if (groupId == 0) {
    PALVO_LOG_ERROR("addPendGroupIDConfTransMsgMap_r no conference: dropped eConfType = %d",
                    message.econftype());
    return false;
  }
  PALVO_LOG_DETAIL("addPendGroupIDConfTransMsgMap_r nGroupID = %lld mConfTransMsg = %s",
                   static_cast<long long>(groupId), palvo::proto::RedactedShortDebugString(message).c_str());
  std::lock_guard<std::mutex> lock(m_mutex);
  std::deque<MConfTransMessage>& waiting = m_byConference[groupId];
  // The room is made before the new message goes in: with 256 waiting, the oldest leaves and the
  // count is 256 again after the push.
  if (waiting.size() >= kMaxPerConference) {
    PALVO_LOG_ERROR(
        "addPendGroupIDConfTransMsgMap_r nGroupID = %lld holds %zu: the oldest (eConfType = %d) dropped",
        static_cast<long long>(groupId), waiting.size(), waiting.front().econftype());
    waiting.pop_front();
  }
  waiting.push_back(message);
  return true;
}

std::vector<MConfTransMessage> ConfPendingStore::Take(std::int64_t groupId) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_byConference.find(groupId);
  if (it == m_byConference.end()) return {};
  std::vector<MConfTransMessage> taken(std::make_move_iterator(it->second.begin()),
                                       std::make_move_iterator(it->second.end()));
  // Erasing the entry, not just emptying it, keeps finished conferences from piling up in the map.
  m_byConference.erase(it);
  return taken;
}

void ConfPendingStore::Drop(std::int64_t groupId) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_byConference.erase(groupId);
}

void ConfPendingStore::Clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_byConference.clear();
}

std::size_t ConfPendingStore::Count(std::int64_t groupId) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_byConference.find(groupId);
  return it == m_byConference.end() ? 0 : it->second.size();
}

}  // namespace moterra
