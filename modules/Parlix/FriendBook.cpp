/*
 * Keeps friend invitations and friend-group requests while their answers are outstanding. Callers
 * note an item when it is sent or received and take it when the answer arrives; taking also
 * removes it, so one answer settles one item. Group requests wait in one queue per operation: a
 * confirmed answer is matched by its content, while a failed one takes the front of the queue.
 * Clear empties all four tables.
 */
#include "FriendBook.h"

#include <algorithm>

#include "def.pb.h"

namespace parlix {

void FriendBook::StoreInvitation(std::int64_t inviterId, const QuarvMessage& envelope, bool replace) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (replace)
    m_invitations.insert_or_assign(inviterId, envelope);
  else
    m_invitations.try_emplace(inviterId, envelope);
}

std::optional<QuarvMessage> FriendBook::TakeInvitation(std::int64_t inviterId) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto it = m_invitations.find(inviterId);
  if (it == m_invitations.end()) return std::nullopt;
  std::optional<QuarvMessage> out(std::move(it->second));
  m_invitations.erase(it);
  return out;
}

bool FriendBook::HasInvitation(std::int64_t inviterId) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_invitations.count(inviterId) != 0;
}

void FriendBook::NoteOwnInvitation(std::int64_t inviteeId) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_ownInvitations.insert(inviteeId);
}

bool FriendBook::TakeOwnInvitation(std::int64_t inviteeId) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // The erase count is both test and removal under one lock, so of two callers for the same user
  // only one gets true.
  return m_ownInvitations.erase(inviteeId) != 0;
}

bool FriendBook::HasOwnInvitation(std::int64_t inviteeId) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_ownInvitations.count(inviteeId) != 0;
}

void FriendBook::NoteAccepted(std::int64_t inviterId) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_accepted.insert(inviterId);
}

bool FriendBook::TakeAccepted(std::int64_t inviterId) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_accepted.erase(inviterId) != 0;
}

void FriendBook::NoteGroupRequest(const GroupRequest& request) {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::deque<GroupRequest>& queue = m_groupRequests[request.operation];
  // The oldest request makes room before the push, so a 65th request evicts the first and the
  // queue stays at 64.
  if (queue.size() >= kMaxGroupRequests) queue.pop_front();
  queue.push_back(request);
}

std::optional<FriendBook::GroupRequest> FriendBook::TakeConfirmedRequest(const GroupRequest& answer) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto found = m_groupRequests.find(answer.operation);
  if (found == m_groupRequests.end()) return std::nullopt;
  std::deque<GroupRequest>& queue = found->second;
  // The search runs from the front, so the oldest of several equal requests is taken. With moves
  // (user 7, group 2) and (user 7, group 3) queued, an answer for group 3 skips the first and
  // leaves it waiting.
  const auto it = std::find_if(queue.begin(), queue.end(), [&](const GroupRequest& kept) {
    switch (answer.operation) {
      case EMGROPERTYPE_CREATE:
        return kept.name == answer.name;
      case EMGROPERTYPE_MOVE:
        return kept.userId == answer.userId && kept.groupId == answer.groupId;
      default:
        return kept.groupId == answer.groupId;
    }
  });
  if (it == queue.end()) return std::nullopt;
  // Copied before the erase, which invalidates the iterator.
  std::optional<GroupRequest> out(*it);
  queue.erase(it);
  return out;
}

std::optional<FriendBook::GroupRequest> FriendBook::TakeOldestRequest(int operation) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto found = m_groupRequests.find(operation);
  // A drained queue stays in the map, so finding the operation is not enough: front() on an empty
  // deque is undefined.
  if (found == m_groupRequests.end() || found->second.empty()) return std::nullopt;
  std::optional<GroupRequest> out(found->second.front());
  found->second.pop_front();
  return out;
}

void FriendBook::Clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_invitations.clear();
  m_ownInvitations.clear();
  m_accepted.clear();
  m_groupRequests.clear();
}

}  // namespace parlix
