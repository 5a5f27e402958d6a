#include "base/StateMoves.h"

#include <gtest/gtest.h>

namespace state_moves_test {
namespace {

enum Light : int { kOff = 0, kOn = 1, kBlinking = 2, kBroken = 3 };

constexpr Fundara::StateMoves<4> kLight{
    "light",
    {{kOff, kOn}, {kOn, kOff}, {kOn, kBlinking}, {kBlinking, kOn}, {kOn, kBroken}, {kBlinking, kBroken}}};

// Built at compile time: a machine's table is a constant of its header.
static_assert(kLight.Allows(kOff, kOn) && !kLight.Allows(kOff, kBlinking));
static_assert(kLight.IsFinal(kBroken) && !kLight.IsFinal(kOff));

TEST(StateMoves, MovesTheTableListsOthersAreRefusedAndLeaveTheState) {
  struct Case {
    int from, to;
    bool moved;
  };
  const Case cases[] = {
      // Listed moves.
      {kOff, kOn, true},
      {kOn, kBlinking, true},
      {kBlinking, kBroken, true},
      // Staying is no move, in a final state too.
      {kOff, kOff, true},
      {kBroken, kBroken, true},
      // Not listed.
      {kOff, kBlinking, false},
      // A final state is never left.
      {kBroken, kOn, false},
      {kBroken, kOff, false},
      // Not states of the machine.
      {kOn, -1, false},
      {kOn, 4, false},
      {7, kOn, false},
  };
  for (const Case& c : cases) {
    int state = c.from;
    EXPECT_EQ(kLight.Move(state, c.to, "hall"), c.moved) << c.from << " to " << c.to;
    EXPECT_EQ(state, c.moved ? c.to : c.from) << c.from << " to " << c.to;
  }
}

}  // namespace
}  // namespace state_moves_test
