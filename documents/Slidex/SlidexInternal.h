#pragma once

// What Slidex's tests reach beside the exports.

#include <chrono>
#include <memory>

#include "msgwin/MsgWin.h"

namespace palvo::slidex {

// The checking thread gives up on a page file still missing this long after
// the previous one: an export that stopped half-way writes no more.
inline constexpr std::chrono::seconds kMissingPageLimit{30};

// The time of that limit; tests install their own.
void SetClock(std::shared_ptr<msgwin::Clock> clock);
// Waits until every checking thread has ended and frees the ended jobs.
void WaitForCheckingThreads();

}  // namespace palvo::slidex
