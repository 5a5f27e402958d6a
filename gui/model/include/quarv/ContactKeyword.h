#pragma once

// A filter keyword prepared once for a whole list: the contact filter tests
// every user of a list against the same keyword, so its case folding (for
// the name) and its lower case (for the pinyin spellings) are made once per
// keystroke, not once per user.
//
// A name matches when its case folding holds the keyword's, which is what
// QString::contains(keyword, Qt::CaseInsensitive) answers: both fold each
// code point the same way (QChar::toCaseFolded).
//
// GUI thread only.

#include <QString>

namespace quarv {

class TContactKeyword {
 public:
  TContactKeyword() = default;
  explicit TContactKeyword(const QString& keyword);

  bool IsEmpty() const { return m_text.isEmpty(); }
  const QString& Text() const { return m_text; }
  const QString& Folded() const { return m_folded; }
  const QString& Lowered() const { return m_lowered; }
  // HZPYLetters of the lower case.
  quint32 LoweredLetters() const { return m_loweredLetters; }
  // CharBits of the case folding.
  quint64 FoldedBits() const { return m_foldedBits; }

  // Every code point of text case-folded.
  static QString Fold(const QString& text);
  // Whether Fold gives the text back as it is (most names).
  static bool FoldsToItself(QStringView text);
  // One of 64 bits for each character of the text: a text holds another
  // only when it has all of the other's bits, so a name kept with its bits
  // is ruled out without reading its characters.
  static quint64 CharBits(QStringView text) {
    quint64 bits = 0;
    for (const QChar c : text) bits |= quint64(1) << ((c.unicode() ^ (c.unicode() >> 6)) & 63);
    return bits;
  }

 private:
  QString m_text;
  QString m_folded;
  QString m_lowered;
  quint32 m_loweredLetters = 0;
  quint64 m_foldedBits = 0;
};

}  // namespace quarv
