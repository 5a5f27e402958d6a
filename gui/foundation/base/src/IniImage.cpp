/*
 * Keeps INI text in memory as ordered sections, each with its key/value pairs in order and an
 * index from the lower-case key to the pair's position. Loading decodes the bytes, splits the text
 * into lines and fills the sections. Reads go through Find and writes through FindOrAdd, so names
 * match without regard to case while their first spelling is kept. The integer and boolean reads
 * build on ReadString.
 */
#include "quarv/IniImage.h"

#include <QFile>

namespace quarv {

// The byte-order mark picks the encoding; without one the bytes are read as UTF-8. In UTF-16 a
// left-over odd byte is dropped by the division: FF FE 41 00 has n = 4, so one character, 0x41 |
// 0x00 << 8, "A".
QString TIniImage::DecodeText(const QByteArray& bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
  const qsizetype n = bytes.size();
  if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
    QString text(static_cast<qsizetype>((n - 2) / 2), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
      text[i] = QChar(static_cast<char16_t>(b[2 + 2 * i] | (b[3 + 2 * i] << 8)));
    return text;
  }
  if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
    QString text(static_cast<qsizetype>((n - 2) / 2), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
      text[i] = QChar(static_cast<char16_t>((b[2 + 2 * i] << 8) | b[3 + 2 * i]));
    return text;
  }
  if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
    return QString::fromUtf8(bytes.constData() + 3, n - 3);
  return QString::fromUtf8(bytes);
}

void TIniImage::Clear() { m_sections.clear(); }

void TIniImage::LoadFromText(const QString& text) {
  Clear();
  Section* current = nullptr;
  for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
    if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
      // A repeated header continues the earlier section. The pointer is set afresh here, so it is
      // not used after FindOrAdd has grown m_sections.
      current = &FindOrAdd(line.mid(1, line.size() - 2).trimmed().toString());
      continue;
    }
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // Drops lines before the first header, lines without "=" and lines with nothing before it. The
    // first "=" splits, so "a=b=c" gives the key "a" and the value "b=c".
    if (!current || eq <= 0) continue;
    const QString key = line.left(eq).trimmed().toString();
    const QString lower = key.toLower();
    // The first of two equal keys wins, as lookups find it first.
    if (current->index.contains(lower)) continue;
    // The index takes the position the pair is about to get, so this must come before the append.
    current->index.insert(lower, current->values.size());
    current->values.emplace_back(key, line.mid(eq + 1).trimmed().toString());
  }
}

bool TIniImage::LoadFromFile(const QString& fileName) {
  // Cleared before the open, so a file that cannot be opened leaves an empty image and not the
  // previous contents.
  Clear();
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return false;
  LoadFromText(DecodeText(file.readAll()));
  return true;
}

const TIniImage::Section* TIniImage::Find(const QString& section) const {
  for (const Section& s : m_sections) {
    if (s.name.compare(section, Qt::CaseInsensitive) == 0) return &s;
  }
  return nullptr;
}

// The reference holds only until m_sections changes again.
TIniImage::Section& TIniImage::FindOrAdd(const QString& section) {
  for (Section& s : m_sections) {
    if (s.name.compare(section, Qt::CaseInsensitive) == 0) return s;
  }
  m_sections.push_back(Section{section, {}, {}});
  return m_sections.back();
}

bool TIniImage::SectionExists(const QString& section) const { return Find(section) != nullptr; }

bool TIniImage::ValueExists(const QString& section, const QString& key) const {
  const Section* s = Find(section);
  return s && s->index.contains(key.toLower());
}

QString TIniImage::ReadString(const QString& section, const QString& key, const QString& defaultValue) const {
  const Section* s = Find(section);
  if (!s) return defaultValue;
  const auto it = s->index.constFind(key.toLower());
  return it == s->index.constEnd() ? defaultValue : s->values[*it].second;
}

// A leading "$" marks hexadecimal: "$1F" gives 31. Missing, empty, malformed or overflowing text
// gives the default.
qint64 TIniImage::ReadInteger(const QString& section, const QString& key, qint64 defaultValue) const {
  const QString text = ReadString(section, key, QString()).trimmed();
  bool ok = false;
  const qint64 value =
      text.startsWith(QLatin1Char('$')) ? text.mid(1).toLongLong(&ok, 16) : text.toLongLong(&ok, 10);
  return ok ? value : defaultValue;
}

// Tries the two words first, then a number, where anything but 0 is true. Other text, such as
// "yes", ends in the default, passed through ReadInteger as 1 or 0.
bool TIniImage::ReadBool(const QString& section, const QString& key, bool defaultValue) const {
  const QString text = ReadString(section, key, QString()).trimmed();
  if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
  if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniImage::WriteString(const QString& section, const QString& key, const QString& value) {
  Section& s = FindOrAdd(section);
  const QString lower = key.toLower();
  const auto it = s.index.constFind(lower);
  if (it != s.index.constEnd()) {
    // An existing key keeps its place and spelling; only the value changes.
    s.values[*it].second = value;
    return;
  }
  s.index.insert(lower, s.values.size());
  s.values.emplace_back(key, value);
}

void TIniImage::EraseSection(const QString& section) {
  for (auto it = m_sections.begin(); it != m_sections.end(); ++it) {
    if (it->name.compare(section, Qt::CaseInsensitive) == 0) {
      m_sections.erase(it);
      // Leaves at once, since the erase has invalidated the iterator. One match is enough:
      // FindOrAdd keeps section names unique.
      return;
    }
  }
}

QStringList TIniImage::Sections() const {
  QStringList names;
  for (const Section& s : m_sections) names.append(s.name);
  return names;
}

QStringList TIniImage::Keys(const QString& section) const {
  QStringList keys;
  if (const Section* s = Find(section)) {
    for (const auto& kv : s->values) keys.append(kv.first);
  }
  return keys;
}

}  // namespace quarv
