/*
 * Prepares a search keyword once in several forms, so that they needn't be worked out again for
 * each contact.
 */
#include "quarv/ContactKeyword.h"

#include "quarv/HZPY.h"

namespace quarv {

// Members are initialised in the order of their declaration, so m_lowered must be declared before
// m_loweredLetters, and m_folded before m_foldedBits.
TContactKeyword::TContactKeyword(const QString& keyword)
    : m_text(keyword),
      m_folded(Fold(keyword)),
      m_lowered(keyword.toLower()),
      m_loweredLetters(HZPYLetters(m_lowered)),
      m_foldedBits(CharBits(m_folded)) {}

namespace {

// The length of the text's start that folds to itself.
qsizetype FoldedStart(QStringView text) {
  qsizetype i = 0;
  for (; i < text.size(); ++i) {
    const QChar c = text.at(i);
    // Half of a surrogate pair can't be folded alone, so the scan stops there.
    if (c.isSurrogate() || c.toCaseFolded() != c) break;
  }
  return i;
}

}  // namespace

bool TContactKeyword::FoldsToItself(QStringView text) { return FoldedStart(text) == text.size(); }

QString TContactKeyword::Fold(const QString& text) {
  // Most names fold to themselves: they are shared, not copied.
  qsizetype i = FoldedStart(text);
  if (i == text.size()) return text;
  QString folded;
  folded.reserve(text.size());
  folded.append(QStringView(text).left(i));
  while (i < text.size()) {
    const QChar c = text.at(i);
    // A pair is folded as one code point, U+10400 to U+10428 for example; a lone half goes through
    // the other branch.
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      const char32_t point = QChar::toCaseFolded(QChar::surrogateToUcs4(c, text.at(i + 1)));
      folded.append(QChar::highSurrogate(point));
      folded.append(QChar::lowSurrogate(point));
      i += 2;
    } else {
      folded.append(c.toCaseFolded());
      ++i;
    }
  }
  return folded;
}

}  // namespace quarv
