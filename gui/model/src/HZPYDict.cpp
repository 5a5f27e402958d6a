#include "quarv/HZPYDict.h"

#include <QFileInfo>
#include <algorithm>
#include <bit>
#include <vector>

#include "quarv/QuarvPaths.h"

namespace quarv {

namespace {

bool HasWideCharacter(const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() > 255) return true;
  }
  return false;
}

// How many characters a and b have in common from their starts, at most n.
inline qsizetype CommonPrefix(const QChar* a, const QChar* b, qsizetype n) {
  qsizetype k = 0;
  while (k < n && a[k] == b[k]) ++k;
  return k;
}

// Whether the keyword occurs in some spelling made by choosing one entry per
// character, entries lower-cased. The state is the set of lengths d such
// that a spelling up to the current character ends with the keyword's
// first d characters; a keyword longer than the set's bits keeps it in a
// list of flags instead.
template <typename TStates>
bool WalkReadings(const THZPYDict::TTextReadings& characters, bool initials, QStringView keyword,
                  TStates matched, TStates next) {
  const QChar* key = keyword.data();
  const qsizetype length = keyword.size();
  for (const THZPYDict::TCharEntry* character : characters) {
    next.Clear();
    for (const QString& entry : initials ? character->LoweredInitials : character->LoweredReadings) {
      const QChar* e = entry.constData();
      const qsizetype size = entry.size();
      // The keyword starts inside this entry.
      for (qsizetype offset = 0; offset < size; ++offset) {
        const qsizetype rest = size - offset;
        const qsizetype common = CommonPrefix(e + offset, key, std::min(rest, length));
        if (common == length) return true;
        if (common == rest) next.Set(rest);
      }
      // The keyword began at an earlier character and goes on through this one.
      for (qsizetype done = matched.First(); done < length; done = matched.After(done)) {
        const qsizetype remaining = length - done;
        const qsizetype common = CommonPrefix(e, key + done, std::min(size, remaining));
        if (common == remaining) return true;
        if (common == size) next.Set(done + size);
      }
    }
    std::swap(matched, next);
  }
  return false;
}

// Lengths below 64 as the bits of one word.
struct TBitStates {
  quint64 Bits = 0;
  void Clear() { Bits = 0; }
  void Set(qsizetype d) { Bits |= quint64(1) << d; }
  qsizetype First() const { return After(0); }
  qsizetype After(qsizetype d) const {
    const quint64 above = d >= 63 ? 0 : Bits & (~quint64(0) << (d + 1));
    return above == 0 ? 64 : std::countr_zero(above);
  }
};

// Any length, one flag each.
struct TListStates {
  explicit TListStates(qsizetype length) : Flags(length + 1, 0) {}
  QVarLengthArray<char, 128> Flags;
  void Clear() { std::fill(Flags.begin(), Flags.end(), 0); }
  void Set(qsizetype d) { Flags[d] = 1; }
  qsizetype First() const { return After(0); }
  qsizetype After(qsizetype d) const {
    for (++d; d < Flags.size(); ++d)
      if (Flags[d]) return d;
    return Flags.size();
  }
};

bool WalkReadings(const THZPYDict::TTextReadings& characters, bool initials, QStringView keyword) {
  if (keyword.size() < 64) return WalkReadings(characters, initials, keyword, TBitStates(), TBitStates());
  return WalkReadings(characters, initials, keyword, TListStates(keyword.size()),
                      TListStates(keyword.size()));
}

}  // namespace

THZPYDict::THZPYDict() : THZPYDict(paths::ShippedPath(QLatin1String(kFileName))) {}

THZPYDict::THZPYDict(const QString& fileName) {
  static quint64 made = 0;
  m_serial = ++made;
  if (!QFileInfo::exists(fileName)) return;
  if (!m_connection.Open(fileName, TSQLiteConnection::TOpenMode::ReadOnly)) return;
  try {
    // The dictionary is shipped data that nothing writes while Palvo runs:
    // its shared lock is taken once and kept (in place of a lock and an
    // unlock around every character's look-up) and the file is read
    // through a mapping, so a look-up costs no system call.
    m_connection.Execute(QStringLiteral("pragma locking_mode = exclusive"));
    m_connection.Execute(QStringLiteral("pragma mmap_size = 16777216"));
    m_lookup =
        std::make_unique<TDBQuery>(&m_connection, QStringLiteral("select PY from HZToPY where HZ = :HZ"));
  } catch (const EQuarvError&) {
    m_connection.Close();  // no dictionary table: nothing matches by pinyin
  }
}

THZPYDict::~THZPYDict() { m_lookup.reset(); }

const THZPYDict::TCharEntry& THZPYDict::LookUp(char32_t character) {
  TRecentChar& recent = m_recent[character & 0xFF];
  if (recent.Char == character) return *recent.Entry;
  auto it = m_chars.find(character);
  if (it != m_chars.end()) {
    recent = TRecentChar{character, &it->second};
    return it->second;
  }
  TCharEntry entry;
  const QString hz = QString::fromUcs4(&character, 1);
  ++m_lookups;
  m_lookup->ParamByName(QStringLiteral("HZ"))->SetAsString(hz);
  m_lookup->Open();
  if (m_lookup->GetRecordCount() == 0) {
    entry.Readings = {hz};
    entry.Initials = {hz};
  } else {
    entry.Found = true;
    const QStringList parts =
        FieldAsString(m_lookup->FieldByName(QStringLiteral("PY"))).split(QLatin1Char(';'));
    for (const QString& part : parts) {
      const QString reading = part.trimmed();
      if (reading.isEmpty()) continue;
      entry.Readings.append(reading);
      entry.Initials.append(reading.left(1));
    }
  }
  for (const QString& reading : entry.Readings) {
    entry.LoweredReadings.append(reading.toLower());
    entry.Letters |= HZPYLetters(entry.LoweredReadings.constLast());
  }
  for (const QString& initial : entry.Initials) entry.LoweredInitials.append(initial.toLower());
  const TCharEntry& made = m_chars.emplace(character, std::move(entry)).first->second;
  recent = TRecentChar{character, &made};
  return made;
}

bool THZPYDict::ReadText(const QString& text, TTextReadings& readings) {
  readings.clear();
  if (!HasWideCharacter(text) || !IsOpen()) return false;
  const QStringView trimmed = QStringView(text).trimmed();
  for (qsizetype i = 0; i < trimmed.size(); ++i) {
    char32_t c = trimmed[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < trimmed.size() && trimmed[i + 1].isLowSurrogate()) {
      c = QChar::surrogateToUcs4(trimmed[i], trimmed[i + 1]);
      ++i;
    }
    if (c == U' ') continue;
    readings.append(&LookUp(c));
  }
  return true;
}

bool THZPYDict::ReadingsMatch(const TTextReadings& readings, QStringView key) {
  if (key.isEmpty() || readings.isEmpty()) return false;
  // A character without a reading leaves the text no spelling at all.
  for (const TCharEntry* entry : readings)
    if (entry->Readings.isEmpty()) return false;
  return WalkReadings(readings, false, key) || WalkReadings(readings, true, key);
}

bool THZPYDict::GetCharPinyins(char32_t character, QStringList& readings, QStringList& initials) {
  if (!IsOpen()) return false;
  const TCharEntry& entry = LookUp(character);
  readings = entry.Readings;
  initials = entry.Initials;
  return entry.Found;
}

std::unique_ptr<THZPY> THZPYDict::BuildChain(const QString& text) {
  std::unique_ptr<THZPY> first;
  THZPY* last = nullptr;
  for (const char32_t c : text.trimmed().toUcs4()) {
    if (c == U' ') continue;
    auto node = std::make_unique<THZPY>();
    node->Char = c;
    GetCharPinyins(c, node->Readings, node->Initials);
    THZPY* raw = node.get();
    if (last) {
      last->Next = std::move(node);
    } else {
      first = std::move(node);
    }
    last = raw;
  }
  return first;
}

bool THZPYDict::GetTextPinyins(const QString& text, QStringList& full, QStringList& initials) {
  if (!IsOpen() || text.trimmed().isEmpty()) return false;
  full.clear();
  initials.clear();
  const std::unique_ptr<THZPY> chain = BuildChain(text);
  const uint64_t count = chain ? chain->GetCombinationCount() : 0;
  if (count == 0 || count > static_cast<uint64_t>(kMaxSpellings)) return false;
  for (uint64_t i = 0; i < count; ++i) {
    full.append(QString());
    initials.append(QString());
  }
  chain->BuildCombinations(full, initials);
  full.removeDuplicates();
  initials.removeDuplicates();
  return !full.isEmpty();
}

THZPYDict::TPinyinKind THZPYDict::Spellings(const QString& text, TSpellings& spellings) {
  if (!HasWideCharacter(text) || !IsOpen()) return TPinyinKind::None;
  auto known = m_spellings.constFind(text);
  if (known == m_spellings.constEnd()) {
    TSpellings listed;
    // No spelling, or too many to list: walked for each keyword.
    if (!ListSpellings(text, listed)) return TPinyinKind::Walked;
    known = m_spellings.insert(text, listed);
  }
  spellings = *known;
  return TPinyinKind::Listed;
}

bool THZPYDict::ListSpellings(const QString& text, TSpellings& spellings) {
  // GetTextPinyins' spellings, in its order and with its duplicates
  // dropped, joined as MatchesPinyin keeps them; made from the characters'
  // cached entries without a chain of their own.
  std::vector<char32_t> characters;
  for (const char32_t c : text.trimmed().toUcs4()) {
    if (c == U' ') continue;
    characters.push_back(c);
    LookUp(c);
  }
  std::vector<const TCharEntry*> entries;
  uint64_t count = characters.empty() ? 0 : 1;
  for (const char32_t c : characters) {
    const TCharEntry& entry = m_chars.find(c)->second;
    entries.push_back(&entry);
    const auto n = static_cast<uint64_t>(entry.Readings.size());
    count = n == 0 || count > static_cast<uint64_t>(kMaxSpellings) ? 0 : count * n;
  }
  if (count == 0 || count > static_cast<uint64_t>(kMaxSpellings)) return false;
  // Each spelling is written once into the joined text, unless an earlier
  // one is the same (compared before lower-casing, as removeDuplicates
  // does).
  QString full;
  QString initials;
  std::vector<std::pair<qsizetype, qsizetype>> fullParts;
  std::vector<std::pair<qsizetype, qsizetype>> initialsParts;
  QString& f = m_spellingScratch;
  QString& n = m_initialsScratch;
  const auto addOnce = [](QString& joined, std::vector<std::pair<qsizetype, qsizetype>>& parts,
                          const QString& spelling) {
    for (const auto& [at, size] : parts)
      if (QStringView(joined).mid(at, size) == spelling) return;
    parts.emplace_back(joined.size(), spelling.size());
    joined += spelling;
    joined += QLatin1Char('\n');
  };
  for (uint64_t i = 0; i < count; ++i) {
    f.clear();
    n.clear();
    // The first character's readings vary slowest.
    uint64_t after = count;
    for (const TCharEntry* entry : entries) {
      const auto readings = static_cast<uint64_t>(entry->Readings.size());
      after /= readings;
      const auto reading = static_cast<qsizetype>((i / after) % readings);
      f += entry->Readings.at(reading);
      n += entry->Initials.at(reading);
    }
    addOnce(full, fullParts, f);
    addOnce(initials, initialsParts, n);
  }
  spellings.Full = std::move(full).toLower();
  spellings.Initials = std::move(initials).toLower();
  return true;
}

bool THZPYDict::WalkMatches(const QString& text, const QString& key) {
  TTextReadings readings;
  return ReadText(text, readings) && ReadingsMatch(readings, key);
}

bool THZPYDict::MatchesPinyinLowered(const QString& text, const QString& key) {
  if (key.isEmpty()) return false;
  TSpellings spellings;
  switch (Spellings(text, spellings)) {
    case TPinyinKind::None:
      return false;
    case TPinyinKind::Listed:
      return spellings.Full.contains(key) || spellings.Initials.contains(key);
    case TPinyinKind::Walked:
      return WalkMatches(text, key);
  }
  return false;
}

bool THZPYDict::MatchesPinyin(const QString& text, const QString& keyword) {
  if (!HasWideCharacter(text) || !IsOpen()) return false;
  return MatchesPinyinLowered(text, keyword.toLower());
}

THZPYDict& HZPYDict() {
  // Lives to the end of the process; nothing to do at exit.
  static THZPYDict* dictionary = new THZPYDict();
  return *dictionary;
}

}  // namespace quarv
