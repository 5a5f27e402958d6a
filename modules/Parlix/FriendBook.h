#pragma once

// FriendBook: ImUser's bookkeeping of friend invitations and friend-group
// requests in flight.
//   - invitations from other users that wait for the GUI's answer, by the
//     inviter's id (a copy of the friends-management envelope);
//   - users whom the own user invited and who have not answered yet: only an
//     "accepted" notice from such a user is taken as a mutual invitation;
//   - inviters whom the own user accepted: the database's echo of that answer
//     is not a new invitation;
//   - friend-group requests (create, rename, delete, move) waiting for the
//     database's answer, so that a failed answer names the group.
//
// Threads: the GUI requests and received envelopes run on core pool 0, the
// database answers on the DB channel's network thread; every operation takes
// the one lock and hands out copies.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "message.pb.h"

namespace parlix {

class FriendBook {
 public:
  // At most this many friend-group requests of one kind are kept; a server
  // that never answers them costs no more than that.
  static constexpr std::size_t kMaxGroupRequests = 64;

  struct GroupRequest {
    int operation = 0;  // EMGROPERTYPE
    std::int64_t groupId = 0;
    std::int64_t userId = 0;  // the friend moved (MOVE)
    std::string name;         // the group name (CREATE, MODIFY)
  };

  // Keeps a copy under the inviter's id; an older one is replaced only when
  // replace is set.
  void StoreInvitation(std::int64_t inviterId, const QuarvMessage& envelope, bool replace);
  // The kept invitation, dropped from the book; none when there is none.
  std::optional<QuarvMessage> TakeInvitation(std::int64_t inviterId);
  bool HasInvitation(std::int64_t inviterId) const;

  void NoteOwnInvitation(std::int64_t inviteeId);
  // True when an own invitation to the user was open; it is closed.
  bool TakeOwnInvitation(std::int64_t inviteeId);
  bool HasOwnInvitation(std::int64_t inviteeId) const;

  void NoteAccepted(std::int64_t inviterId);
  // True when the own user had accepted the inviter; forgotten afterwards.
  bool TakeAccepted(std::int64_t inviterId);

  void NoteGroupRequest(const GroupRequest& request);
  // The kept request that a successful answer confirms: the first of that
  // operation whose ids (and, for a creation, name) match; dropped.
  std::optional<GroupRequest> TakeConfirmedRequest(const GroupRequest& answer);
  // The oldest kept request of that operation, dropped: a failed answer
  // carries no ids of its own.
  std::optional<GroupRequest> TakeOldestRequest(int operation);

  // The signalling connection is gone: nothing in flight survives it.
  void Clear();

 private:
  mutable std::mutex m_mutex;
  std::map<std::int64_t, QuarvMessage> m_invitations;
  std::set<std::int64_t> m_ownInvitations;
  std::set<std::int64_t> m_accepted;
  std::map<int, std::deque<GroupRequest>> m_groupRequests;
};

}  // namespace parlix
