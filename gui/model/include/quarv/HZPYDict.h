#pragma once

// Finds Chinese names by pinyin: a text written in Chinese characters
// matches a keyword that occurs in one of its full spellings (the readings
// of its characters run together) or its initials spellings. The readings
// come from the shipped dictionary "HZPY.dic" (table HZToPY(HZ, PY), readings
// separated by ";"), read only.
//
// A text has as many spellings as the product of its characters' reading
// counts. Up to kMaxSpellings they are listed once and cached; a text with
// more (a long remote nickname) is matched by walking its readings, which
// gives the same answer without listing them: memory stays bounded.
//
// GUI thread only.

#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <unordered_map>

#include "quarv/HZPY.h"
#include "quarv/PalvoDBClasses.h"

namespace quarv {

class THZPYDict {
 public:
  // Spellings listed for one text at most; more are matched by the walk.
  static constexpr int kMaxSpellings = 1024;
  static constexpr const char* kFileName = "HZPY.dic";

  // A text's listed spellings, lower-cased, each followed by a line break:
  // a keyword matches when one of the two holds it.
  struct TSpellings {
    QString Full;
    QString Initials;
  };
  // How a text is matched by pinyin.
  enum class TPinyinKind {
    None,    // no character above 255, or no dictionary: never
    Listed,  // by its listed spellings
    Walked,  // too many spellings, or none listed: by walking its readings
  };

  // The dictionary file in the shipped-data folder; opened only when it
  // exists at creation (read-only). Without it nothing matches by pinyin.
  THZPYDict();
  explicit THZPYDict(const QString& fileName);
  ~THZPYDict();

  bool IsOpen() const { return m_connection.Connected(); }
  // True when the text holds a character above 255 and the lower-cased,
  // non-empty keyword occurs in a full or initials spelling.
  bool MatchesPinyin(const QString& text, const QString& keyword);
  // How the text is matched, and its spellings when they are listed (the
  // same MatchesPinyin uses, cached once per text): for a caller that keeps
  // them with the text and matches many keywords against them.
  TPinyinKind Spellings(const QString& text, TSpellings& spellings);
  // MatchesPinyin for a keyword already lower-cased.
  bool MatchesPinyinLowered(const QString& text, const QString& key);
  // Every spelling of the trimmed text, duplicates dropped; false when there
  // is none or more than kMaxSpellings (then the lists stay empty).
  bool GetTextPinyins(const QString& text, QStringList& full, QStringList& initials);
  // The character's readings and their initials; false when the dictionary
  // lacks it (the character itself is then its only reading).
  bool GetCharPinyins(char32_t character, QStringList& readings, QStringList& initials);
  // Dictionary look-ups made so far (each character once).
  int LookupCount() const { return m_lookups; }

  using TCharEntry = THZPYChar;
  using TTextReadings = THZPYReadings;
  // False (and nothing read) when the text has no character above 255 or
  // there is no dictionary: such a text never matches by pinyin.
  bool ReadText(const QString& text, TTextReadings& readings);
  // MatchesPinyinLowered for a text read by ReadText of this dictionary.
  static bool ReadingsMatch(const TTextReadings& readings, QStringView key);
  // Different for every dictionary made in the process: what a kept
  // TTextReadings was read from.
  quint64 Serial() const { return m_serial; }

 private:
  // The chain of the trimmed text's non-blank characters; null for no character.
  std::unique_ptr<THZPY> BuildChain(const QString& text);
  const TCharEntry& LookUp(char32_t character);

  TDBConnection m_connection;
  std::unique_ptr<TDBQuery> m_lookup;
  // A text's readings walked for a keyword (a text with too many spellings).
  bool WalkMatches(const QString& text, const QString& key);
  // The spellings GetTextPinyins lists, joined; false when it lists none.
  bool ListSpellings(const QString& text, TSpellings& spellings);

  // Node-based: an entry stays where it is while others are added.
  std::unordered_map<char32_t, TCharEntry> m_chars;
  // The last character looked up per low byte, in front of m_chars: the
  // names of a list share a few hundred characters, read once per name.
  struct TRecentChar {
    char32_t Char = 0xFFFFFFFFu;
    const TCharEntry* Entry = nullptr;
  };
  std::array<TRecentChar, 256> m_recent{};
  // Every text listed so far, with its spellings: one look-up per text.
  QHash<QString, TSpellings> m_spellings;
  // Room reused while spellings are listed.
  QString m_spellingScratch;
  QString m_initialsScratch;
  int m_lookups = 0;
  quint64 m_serial = 0;
};

// The program's dictionary, created on first use.
THZPYDict& HZPYDict();

}  // namespace quarv
