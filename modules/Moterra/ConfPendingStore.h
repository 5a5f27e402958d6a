#pragma once

// The channel messages that wait for their conference's channel: per
// conference, copies in arrival order, taken out in that order once the
// channel is ready, dropped when the conference is left, deleted or its
// group left.
//
// Bounds: nothing is stored for conference 0 (no conference: such a message
// would wait for a channel that never opens), and at most
// kMaxPerConference per conference, the oldest dropped to make room. Each
// drop is logged.
//
// Any thread; one lock of its own, taken inside the media-map lock when the
// module queues (media-map lock first, never the other way) and held by no
// call out of this class.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "mediamessage.pb.h"

namespace moterra {

class ConfPendingStore {
 public:
  // A conference whose channel never opens must not grow without end; a
  // few hundred notices cover what the strategies send while a channel
  // connects.
  static constexpr std::size_t kMaxPerConference = 256;

  // False when the message was not stored (conference 0).
  bool Add(std::int64_t groupId, const MConfTransMessage& message);
  // The conference's messages in arrival order; none are left.
  std::vector<MConfTransMessage> Take(std::int64_t groupId);
  void Drop(std::int64_t groupId);
  void Clear();
  std::size_t Count(std::int64_t groupId) const;

 private:
  mutable std::mutex m_mutex;
  std::map<std::int64_t, std::deque<MConfTransMessage>> m_byConference;
};

}  // namespace moterra
