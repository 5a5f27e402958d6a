/*
 * Counts and writes out the spellings of a chain of characters, where each node holds its possible
 * readings and initials.
 */
#include "quarv/HZPY.h"

#include <limits>

namespace quarv {

THZPY::~THZPY() {
  // Unlinks the chain node by node: a long text must not recurse as deep as it is long.
  std::unique_ptr<THZPY> next = std::move(Next);
  while (next) next = std::move(next->Next);
}

uint64_t THZPY::GetCombinationCount() const {
  uint64_t count = 1;
  for (const THZPY* node = this; node; node = node->Next.get()) {
    const auto n = static_cast<uint64_t>(node->Readings.size());
    // One character without a reading leaves the whole text without a spelling.
    if (n == 0) return 0;
    // Tested before multiplying, so a huge product stops at the maximum instead of wrapping round
    // to a small count.
    if (count > std::numeric_limits<uint64_t>::max() / n) return std::numeric_limits<uint64_t>::max();
    count *= n;
  }
  return count;
}

// Both lists must already hold GetCombinationCount() strings, which are appended to.
void THZPY::BuildCombinations(QStringList& full, QStringList& initials) const {
  const THZPY* node = this;
  while (node) {
    const uint64_t after = node->Next ? node->Next->GetCombinationCount() : 1;
    const auto readings = static_cast<uint64_t>(node->Readings.size());
    for (qsizetype i = 0; i < full.size(); ++i) {
      // Reads i as a number with one digit per character, the last varying fastest. With 2 and
      // then 3 readings, i = 4 picks 4 / 3 % 2 = 1 and then 4 / 1 % 3 = 1.
      const auto reading = static_cast<qsizetype>((static_cast<uint64_t>(i) / after) % readings);
      full[i] += node->Readings.at(reading);
      initials[i] += node->Initials.at(reading);
    }
    node = node->Next.get();
  }
}

}  // namespace quarv
