#include "quarv/HZPYDict.h"

#include <QFileInfo>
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

// Whether the keyword occurs in some spelling made by choosing one entry per
// node, entries lower-cased: the states are how much of the keyword a
// spelling up to the current node ends with.
bool WalkReadings(const std::vector<const QStringList*>& nodes, const QString& keyword) {
  std::vector<char> matched(static_cast<size_t>(keyword.size()) + 1, 0);
  for (const QStringList* entries : nodes) {
    std::vector<char> next(matched.size(), 0);
    for (const QString& raw : *entries) {
      const QString entry = raw.toLower();
      // The keyword starts inside this entry.
      for (qsizetype offset = 0; offset < entry.size(); ++offset) {
        const QStringView rest = QStringView(entry).mid(offset);
        if (rest.startsWith(keyword)) return true;
        if (QStringView(keyword).startsWith(rest)) next[static_cast<size_t>(rest.size())] = 1;
      }
      // The keyword began in an earlier entry and goes on through this one.
      for (qsizetype done = 1; done < keyword.size(); ++done) {
        if (!matched[static_cast<size_t>(done)]) continue;
        const QStringView remaining = QStringView(keyword).mid(done);
        if (entry.startsWith(remaining)) return true;
        if (remaining.startsWith(entry)) next[static_cast<size_t>(done + entry.size())] = 1;
      }
    }
    matched.swap(next);
  }
  return false;
}

}  // namespace

THZPYDict::THZPYDict() : THZPYDict(paths::ShippedPath(QLatin1String(kFileName))) {}

THZPYDict::THZPYDict(const QString& fileName) {
  if (!QFileInfo::exists(fileName)) return;
  if (!m_connection.Open(fileName, TSQLiteConnection::TOpenMode::ReadOnly)) return;
  try {
    m_lookup =
        std::make_unique<TDBQuery>(&m_connection, QStringLiteral("select PY from HZToPY where HZ = :HZ"));
  } catch (const EQuarvError&) {
    m_connection.Close();  // no dictionary table: nothing matches by pinyin
  }
}

THZPYDict::~THZPYDict() { m_lookup.reset(); }

const THZPYDict::TCharEntry& THZPYDict::LookUp(char32_t character) {
  auto it = m_chars.find(character);
  if (it != m_chars.end()) return *it;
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
  return *m_chars.insert(character, entry);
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
  // Looked up first: an entry added later may move the others.
  std::vector<const TCharEntry*> entries;
  uint64_t count = characters.empty() ? 0 : 1;
  for (const char32_t c : characters) {
    const TCharEntry& entry = *m_chars.constFind(c);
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
  const std::unique_ptr<THZPY> chain = BuildChain(text);
  if (!chain || chain->GetCombinationCount() == 0) return false;
  std::vector<const QStringList*> readings;
  std::vector<const QStringList*> initials;
  for (const THZPY* node = chain.get(); node; node = node->Next.get()) {
    readings.push_back(&node->Readings);
    initials.push_back(&node->Initials);
  }
  return WalkReadings(readings, key) || WalkReadings(initials, key);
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
