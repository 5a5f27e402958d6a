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
#include <memory>

#include "quarv/HZPY.h"
#include "quarv/PalvoDBClasses.h"

namespace quarv {

class THZPYDict {
 public:
  // Spellings listed for one text at most; more are matched by the walk.
  static constexpr int kMaxSpellings = 1024;
  static constexpr const char* kFileName = "HZPY.dic";

  // The dictionary file in the shipped-data folder; opened only when it
  // exists at creation (read-only). Without it nothing matches by pinyin.
  THZPYDict();
  explicit THZPYDict(const QString& fileName);
  ~THZPYDict();

  bool IsOpen() const { return m_connection.Connected(); }
  // True when the text holds a character above 255 and the lower-cased,
  // non-empty keyword occurs in a full or initials spelling.
  bool MatchesPinyin(const QString& text, const QString& keyword);
  // Every spelling of the trimmed text, duplicates dropped; false when there
  // is none or more than kMaxSpellings (then the lists stay empty).
  bool GetTextPinyins(const QString& text, QStringList& full, QStringList& initials);
  // The character's readings and their initials; false when the dictionary
  // lacks it (the character itself is then its only reading).
  bool GetCharPinyins(char32_t character, QStringList& readings, QStringList& initials);
  // Dictionary look-ups made so far (each character once).
  int LookupCount() const { return m_lookups; }

 private:
  struct TCharEntry {
    QStringList Readings;
    QStringList Initials;
    bool Found = false;
  };
  // The chain of the trimmed text's non-blank characters; null for no character.
  std::unique_ptr<THZPY> BuildChain(const QString& text);
  const TCharEntry& LookUp(char32_t character);

  TDBConnection m_connection;
  std::unique_ptr<TDBQuery> m_lookup;
  QHash<char32_t, TCharEntry> m_chars;
  QHash<QString, QString> m_fullCache;
  QHash<QString, QString> m_initialsCache;
  int m_lookups = 0;
};

// The program's dictionary, created on first use.
THZPYDict& HZPYDict();

}  // namespace quarv
