#pragma once

// An INI file held in memory: sections and keys matched without regard to
// case, kept in file order. Reads UTF-16 LE or BE and UTF-8 with their
// byte-order marks, and UTF-8 (the system code page) without one; language
// files are written as UTF-16 LE with a mark and CR LF.
//
// Not thread-safe.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace quarv {

class TIniImage {
 public:
  // The text of a file's bytes by their byte-order mark.
  static QString DecodeText(const QByteArray& bytes);

  void Clear();
  void LoadFromText(const QString& text);
  // False (and an empty image) when the file cannot be read.
  bool LoadFromFile(const QString& fileName);

  bool SectionExists(const QString& section) const;
  bool ValueExists(const QString& section, const QString& key) const;
  // The value, or the default when the key is absent.
  QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
  // A decimal (or "$" hexadecimal) integer; the default when absent or unparsable.
  qint64 ReadInteger(const QString& section, const QString& key, qint64 defaultValue) const;
  // An integer (non-zero is true) or true/false; the default otherwise.
  bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;
  void WriteString(const QString& section, const QString& key, const QString& value);
  void EraseSection(const QString& section);

  QStringList Sections() const;
  // The keys of a section in file order.
  QStringList Keys(const QString& section) const;

 private:
  struct Section {
    QString name;
    std::vector<std::pair<QString, QString>> values;
    QHash<QString, size_t> index;  // lower-case key -> position
  };
  const Section* Find(const QString& section) const;
  Section& FindOrAdd(const QString& section);

  std::vector<Section> m_sections;
};

}  // namespace quarv
