/*
 * Gathers the helpers for files and folders: listing, creating and deleting, the program's and a
 * module's folder, sizes and the per-user data folder. The listing functions append to the
 * caller's list without clearing it and call themselves for subfolders. Several lookups report
 * failure as an empty text or 0, whereas GetAppDataPath throws when there is no base folder.
 */
#include "quarv/QuarvFilefn.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>

#include "Logging.h"
#include "quarv/QuarvErrors.h"
#include "quarv/QuarvPaths.h"
#include "quarv/QuarvRegfn.h"
#include "quarv/QuarvSystem.h"

namespace quarv {

Q_LOGGING_CATEGORY(lcSys, "quarv.sys")

namespace {

// Callers add QDir::Files or QDir::Dirs to choose the kind of entry. Leaving out "." and ".."
// keeps the recursive listings from looping.
QDir::Filters AllEntries() { return QDir::NoDotAndDotDot | QDir::Hidden | QDir::System; }

QString MaskForQt(const QString& mask) {
  // Qt takes "*.*" literally and would match only names with a dot, missing one like "README".
  return mask.isEmpty() || mask == QLatin1String("*.*") ? QStringLiteral("*") : mask;
}

}  // namespace

void TQuarvFilefn::DeleteDir(const QString& folder) {
  // QDir takes an empty path as the current folder, which would then be deleted with all it holds.
  if (folder.isEmpty()) return;
  QDir(folder).removeRecursively();
}

// Lists a folder's own files before those of its subfolders. With the mask "*.xml" a file
// "sub/a.xml" is not found, because "sub" fails the mask; "*" walks the whole tree.
void TQuarvFilefn::FindFiles(const QString& folder, const QString& mask, bool recursive, QStringList& list) {
  QDir dir(folder);
  const QString base = IncludeTrailingPathDelimiter(folder);
  const QStringList filters{MaskForQt(mask)};
  for (const QString& name :
       dir.entryList(filters, QDir::Files | AllEntries(), QDir::Name | QDir::IgnoreCase)) {
    list.append(base + name);
  }
  if (!recursive) return;
  // The mask applies to the folders as well.
  for (const QString& name :
       dir.entryList(filters, QDir::Dirs | AllEntries(), QDir::Name | QDir::IgnoreCase)) {
    FindFiles(base + name, mask, true, list);
  }
}

void TQuarvFilefn::FindDirs(const QString& folder, QStringList& list, bool recursive) {
  const QString base = IncludeTrailingPathDelimiter(folder);
  for (const QString& name :
       QDir(folder).entryList(QDir::Dirs | AllEntries(), QDir::Name | QDir::IgnoreCase)) {
    // The entry ends in "/" and precedes the folder's own subfolders, so parents come first in the
    // list.
    list.append(base + name + QLatin1Char('/'));
    if (recursive) FindDirs(base + name, list, true);
  }
}

void TQuarvFilefn::ForceFileDir(const QString& filePath) {
  const QString folder = ExtractFilePath(filePath);
  if (!folder.isEmpty() && !DirectoryExists(folder)) QDir().mkpath(folder);
}

QString TQuarvFilefn::GetAppPath() { return paths::ProgramDir(); }

QString TQuarvFilefn::GetExeDir() { return IncludeTrailingPathDelimiter(ExtractFilePath(ParamStr(0))); }

int64_t TQuarvFilefn::GetFileSize(const QString& fileName) {
  QFile file(fileName);
  // A missing or unreadable file gives 0, the same as an empty one.
  if (!FileExists(fileName) || !file.open(QIODevice::ReadOnly)) return 0;
  return file.size();
}

QString TQuarvFilefn::GetLongPathName(const QString& path) { return QFileInfo(path).canonicalFilePath(); }

QString TQuarvFilefn::GetModuleDir(const void* module) {
  const QString file = GetModuleFileName(module);
  if (file.isEmpty()) return QString();
  const QString resolved = GetLongPathName(file);
  // The resolved path is empty when the file does not exist; the unresolved name then serves.
  return ExtractFilePath(resolved.isEmpty() ? file : resolved);
}

QString TQuarvFilefn::FormatFileSize(int64_t bytes) {
  if (bytes < 0) return QString();
  if (bytes < 1024) return QStringLiteral("%1 bytes").arg(bytes);
  static const char* const kUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
  double value = static_cast<double>(bytes) / 1024.0;
  int unit = 0;
  // Three significant digits, cut rather than rounded, as the shell shows them.
  while (value >= 1000.0 && unit < 5) {
    value /= 1024.0;
    ++unit;
  }
  int decimals = value < 10 ? 2 : value < 100 ? 1 : 0;
  const double scale = std::pow(10.0, decimals);
  // The small addend keeps a product that lands just below a whole number from being cut one step
  // too low. For 1536 bytes the value is 1.5 with two decimals, giving "1.50 KB".
  const double cut = std::floor(value * scale + 1e-9) / scale;
  return QStringLiteral("%1 %2").arg(QString::number(cut, 'f', decimals), QLatin1String(kUnits[unit]));
}

QString GetAppDataPath() {
  const QString dataHome = TQuarvRegfn::GetAppDataDir();
  if (dataHome.isEmpty()) {
    throw EFCreateError(
        QStringLiteral("No per-user data folder: neither XDG_DATA_HOME nor HOME is an absolute path"));
  }
  const QString path = dataHome + paths::AppName() + QLatin1Char('/');
  // A folder that cannot be created is only logged; the path is returned all the same, so callers
  // must still expect file operations there to fail.
  if (!QDir().mkpath(path)) qCWarning(lcSys) << "cannot create the data folder" << path;
  return path;
}

}  // namespace quarv
