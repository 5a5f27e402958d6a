#pragma once

// One character of a text in the pinyin dictionary's chain: its readings,
// their initials, and the next non-blank character.
//
// GUI thread only.

#include <QStringList>
#include <QVarLengthArray>
#include <cstdint>
#include <memory>

namespace quarv {

// One character as the pinyin dictionary reads it; it lives as long as the
// dictionary and never moves.
struct THZPYChar {
  QStringList Readings;
  QStringList Initials;
  // The same, lower-cased: what a keyword is matched against.
  QStringList LoweredReadings;
  QStringList LoweredInitials;
  // HZPYLetters of the lower-cased readings (the initials are their first
  // letters).
  quint32 Letters = 0;
  bool Found = false;
};

// One bit per letter a to z, and one more for any other character, of a
// lower-cased text: a keyword can occur in a spelling only when each of its
// characters is in one of the readings, so a keyword's letters outside a
// text's rule the text out without a walk.
inline quint32 HZPYLetters(QStringView lowered) {
  quint32 letters = 0;
  for (const QChar c : lowered) {
    const char16_t u = c.unicode();
    letters |= u >= u'a' && u <= u'z' ? quint32(1) << (u - u'a') : quint32(1) << 26;
  }
  return letters;
}

// A text's characters, blanks left out, for a caller that keeps them with
// the text and matches keyword after keyword: each match then walks the
// readings without listing a spelling or looking anything up.
using THZPYReadings = QVarLengthArray<const THZPYChar*, 4>;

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
