#pragma once

// The version block of a program file. Linux files carry none: the running
// program answers with the version compiled into it, every other file with
// an empty block.

#include <QDateTime>
#include <QString>
#include <cstdint>

namespace quarv {

class TQuarvPEVersion {
 public:
  explicit TQuarvPEVersion(const QString& fileName);

  // "%d.%d.%d.%d" of the four numbers.
  static QString GetFileVersionText(const QString& fileName);

  bool HasVersion() const { return m_hasVersion; }
  int Major() const { return m_major; }
  int Minor() const { return m_minor; }
  int Release() const { return m_release; }
  int Build() const { return m_build; }
  uint32_t FileFlags() const { return m_fileFlags; }
  uint32_t FileOS() const { return m_fileOS; }
  uint32_t FileType() const { return m_fileType; }
  QDateTime FileDate() const { return m_fileDate; }
  // The translation as eight upper-case hexadecimal digits.
  QString Translation() const { return m_translation; }
  // One of "Comments", "CompanyName", "FileDescription", "FileVersion",
  // "InternalName", "LegalCopyright", "LegalTradeMarks", "OriginalFileName",
  // "ProductName", "ProductVersion"; empty when missing.
  QString Text(const QString& name) const;

 private:
  bool m_hasVersion = false;
  int m_major = 0;
  int m_minor = 0;
  int m_release = 0;
  int m_build = 0;
  uint32_t m_fileFlags = 0;
  uint32_t m_fileOS = 0;
  uint32_t m_fileType = 0;
  QDateTime m_fileDate;
  QString m_translation;
  QString m_comments, m_companyName, m_fileDescription, m_fileVersion, m_internalName, m_legalCopyright,
      m_legalTradeMarks, m_originalFileName, m_productName, m_productVersion;
};

}  // namespace quarv
