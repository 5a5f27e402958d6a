// The moves a file's state may make on a file channel (CFileTrans::SetState):
// the lifecycles a sent and a received file go through, and the moves that
// are refused.
#include <gtest/gtest.h>

#include <vector>

#include "FileTrans.h"

namespace {

using C = CFileTrans;

TEST(FerrixFileStates, LifecyclesPassAndIllegalMovesAreRefused) {
  // Every step of each path is one allowed move.
  const std::vector<std::vector<int>> sendPaths = {
      {C::kWaiting, C::kSending, C::kEnd},                                         // sent and finished
      {C::kWaiting, C::kSending, C::kPaused, C::kContinue, C::kSending, C::kEnd},  // paused while sending
      {C::kWaiting, C::kPaused, C::kWaiting, C::kSending},                         // paused before its start
      {C::kWaiting, C::kSending, C::kEnd, C::kFailed},  // the link went before the finish
      {C::kContinue, C::kFailed},                       // cancelled
  };
  for (const auto& path : sendPaths) {
    int state = path[0];
    for (std::size_t i = 1; i < path.size(); ++i)
      EXPECT_TRUE(ferrix::kSendMoves.Move(state, path[i], "f")) << i;
  }
  const std::vector<int> receivePath = {C::kWaiting, C::kEnd, C::kWaiting, C::kFailed};
  int received = receivePath[0];
  for (std::size_t i = 1; i < receivePath.size(); ++i)
    EXPECT_TRUE(ferrix::kReceiveMoves.Move(received, receivePath[i], "f")) << i;

  struct Refused {
    bool send;  // else the received file
    int from, to;
  };
  const Refused refused[] = {
      // A failed file is failed for good.
      {true, C::kFailed, C::kWaiting},
      {true, C::kFailed, C::kSending},
      {true, C::kFailed, C::kPaused},
      {true, C::kFailed, C::kEnd},
      {false, C::kFailed, C::kWaiting},
      {false, C::kFailed, C::kEnd},
      // A sent file at its end of file only waits for its finish.
      {true, C::kEnd, C::kSending},
      {true, C::kEnd, C::kPaused},
      {true, C::kEnd, C::kWaiting},
      // Nothing ends before it was sent, nor resumes past its saved state.
      {true, C::kWaiting, C::kEnd},
      {true, C::kPaused, C::kSending},
      {true, C::kPaused, C::kEnd},
      // A received file has no sending states.
      {false, C::kWaiting, C::kSending},
      {false, C::kWaiting, C::kPaused},
      {false, C::kEnd, C::kContinue},
  };
  for (const Refused& r : refused) {
    int state = r.from;
    const auto& moves = r.send ? ferrix::kSendMoves : ferrix::kReceiveMoves;
    EXPECT_FALSE(moves.Move(state, r.to, "f")) << moves.Machine() << " " << r.from << " to " << r.to;
    EXPECT_EQ(state, r.from);
  }
  EXPECT_TRUE(ferrix::kSendMoves.IsFinal(C::kFailed));
  EXPECT_TRUE(ferrix::kReceiveMoves.IsFinal(C::kFailed));
  EXPECT_FALSE(ferrix::kSendMoves.IsFinal(C::kEnd));
}

}  // namespace
