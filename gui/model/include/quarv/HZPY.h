#pragma once

// One character of a text in the pinyin dictionary's chain: its readings,
// their initials, and the next non-blank character.
//
// GUI thread only.

#include <QStringList>
#include <cstdint>
#include <memory>

namespace quarv {

class THZPY {
 public:
  char32_t Char = 0;
  QStringList Readings;
  QStringList Initials;  // the first letter of each reading, entry for entry
  std::unique_ptr<THZPY> Next;

  ~THZPY();

  // The product of the reading counts of this node and every node after it,
  // saturated at the largest value instead of overflowing.
  uint64_t GetCombinationCount() const;
  // Appends this node's readings to the lists' prepared entries (one per
  // spelling), the first node's readings varying slowest; then the next node.
  void BuildCombinations(QStringList& full, QStringList& initials) const;
};

}  // namespace quarv
