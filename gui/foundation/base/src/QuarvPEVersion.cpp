/*
 * Answers version queries about the running program from numbers fixed at build time, without
 * reading them out of the file. The constructor fills the fields only when the given name resolves
 * to the program itself; for another file it returns before setting any. Text then finds a field
 * by its name, and GetFileVersionText does the whole query in one call.
 */
#include "quarv/QuarvPEVersion.h"

#include <QFileInfo>

#include "quarv/QuarvPaths.h"

#ifndef PALVO_VERSION_MAJOR
// Each number has its own fallback, so a build that defines only some of them gets 0 for the rest.
#define PALVO_VERSION_MAJOR 0
#endif
#ifndef PALVO_VERSION_MINOR
#define PALVO_VERSION_MINOR 0
#endif
#ifndef PALVO_VERSION_RELEASE
#define PALVO_VERSION_RELEASE 0
#endif
#ifndef PALVO_VERSION_BUILD
#define PALVO_VERSION_BUILD 0
#endif

namespace quarv {

namespace {
// English (United States), Unicode: the translation every block carried.
const char kTranslation[] = "040904B0";
// The file type of an application.
constexpr uint32_t kTypeApp = 1;
}  // namespace

TQuarvPEVersion::TQuarvPEVersion(const QString& fileName) {
  const QString canonical = QFileInfo(fileName).canonicalFilePath();
  // Canonical paths let a relative name or a symbolic link to the program match too. An empty one
  // means that the file does not exist, and is turned away before the comparison.
  if (canonical.isEmpty() || canonical != paths::ProgramFile()) return;
  m_hasVersion = true;
  m_major = PALVO_VERSION_MAJOR;
  m_minor = PALVO_VERSION_MINOR;
  m_release = PALVO_VERSION_RELEASE;
  m_build = PALVO_VERSION_BUILD;
  m_fileType = kTypeApp;
  // Taken from the file system, unlike the version numbers.
  m_fileDate = QFileInfo(canonical).lastModified();
  m_translation = QString::fromLatin1(kTranslation);
  const QString version = QStringLiteral("%1.%2.%3.%4").arg(m_major).arg(m_minor).arg(m_release).arg(m_build);
  m_fileVersion = version;
  m_productVersion = version;
  m_productName = paths::AppName();
  m_fileDescription = paths::AppName();
  m_internalName = paths::AppName();
  m_originalFileName = QFileInfo(canonical).fileName();
}

QString TQuarvPEVersion::GetFileVersionText(const QString& fileName) {
  const TQuarvPEVersion v(fileName);
  return QStringLiteral("%1.%2.%3.%4").arg(v.Major()).arg(v.Minor()).arg(v.Release()).arg(v.Build());
}

// The table holds pointers to the members, so only the matching text is copied. The name matches
// in any case, and an unknown one gives a null string.
QString TQuarvPEVersion::Text(const QString& name) const {
  const struct {
    const char* name;
    const QString* value;
  } texts[] = {{"Comments", &m_comments},
               {"CompanyName", &m_companyName},
               {"FileDescription", &m_fileDescription},
               {"FileVersion", &m_fileVersion},
               {"InternalName", &m_internalName},
               {"LegalCopyright", &m_legalCopyright},
               {"LegalTradeMarks", &m_legalTradeMarks},
               {"OriginalFileName", &m_originalFileName},
               {"ProductName", &m_productName},
               {"ProductVersion", &m_productVersion}};
  for (const auto& t : texts) {
    if (name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0) return *t.value;
  }
  return QString();
}

}  // namespace quarv
