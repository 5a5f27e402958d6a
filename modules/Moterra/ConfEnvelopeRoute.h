#pragma once

// Where a conference envelope from the server (102, business type 1) goes:
//   eType 7 with mConferenceMsg: eConfType 6 to the permission strategy,
//     then the audio strategy; any other eConfType by the member message's
//     eConfOperType: 1 the create answer, 3 the enter answer, 6 the kick;
//   eType 5 with mDataOperMsg, while a conference is current (media type 11
//     also when none is): media type 1 to the video strategy, then the video
//     mixer strategy; 15 to the mixer; 2 to audio; 5 to the whiteboard;
//   anything else nowhere.
// A data operation of another media type than 11 that arrives while no
// conference is current is dropped with a log line (closedConference).

#include <vector>

#include "IConfStrategy.h"
#include "message.pb.h"

namespace moterra {

enum class ConfAnswer { kNone, kCreate, kEnter, kKick };

struct EnvelopeRoute {
  // The strategies that get the envelope, in this order.
  std::vector<ConfStrategyKind> strategies;
  ConfAnswer answer = ConfAnswer::kNone;
  bool closedConference = false;

  bool operator==(const EnvelopeRoute&) const = default;
};

EnvelopeRoute RouteEnvelope(const QuarvMessage& envelope, bool inConference);

}  // namespace moterra
