/*
 * Finds the folders the program uses on Linux from its own executable, the XDG environment
 * variables and HOME. Folder results end in a slash, so a file name can be appended directly, and
 * an empty result means that no usable absolute path was found. For shipped files, ShippedDataDir
 * first picks the data folder and ResolveCaseInsensitive then matches the relative path to what is
 * on disk. The override folder is shared state, read and written under one mutex.
 */
#include "quarv/QuarvPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

namespace quarv::paths {

namespace {

QString WithSlash(const QString& folder) {
  if (folder.isEmpty() || folder.endsWith(QLatin1Char('/'))) return folder;
  return folder + QLatin1Char('/');
}

// A relative value counts as unset, as the XDG rules ask.
QString AbsoluteEnv(const char* name) {
  const QString value = qEnvironmentVariable(name);
  return QDir::isAbsolutePath(value) ? value : QString();
}

QString HomeSubdir(const char* subdir) {
  const QString home = AbsoluteEnv("HOME");
  if (home.isEmpty()) return QString();
  return WithSlash(QDir::cleanPath(home + QLatin1Char('/') + QLatin1String(subdir)));
}

QMutex& OverrideLock() {
  static QMutex lock;
  return lock;
}

QString& ShippedOverride() {
  static QString folder;
  return folder;
}

}  // namespace

QString AppName() { return QStringLiteral("Palvo"); }

QString ProgramFile() {
  // Resolved once and kept, so later calls agree even if the executable is renamed while it runs.
  static const QString file = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  return file;
}

QString ProgramDir() { return WithSlash(QFileInfo(ProgramFile()).absolutePath()); }

QString ProgramBaseName() { return QFileInfo(ProgramFile()).completeBaseName(); }

QString DataHomeDir() {
  const QString xdg = AbsoluteEnv("XDG_DATA_HOME");
  if (!xdg.isEmpty()) return WithSlash(QDir::cleanPath(xdg));
  return HomeSubdir(".local/share");
}

QString ConfigHomeDir() {
  const QString xdg = AbsoluteEnv("XDG_CONFIG_HOME");
  if (!xdg.isEmpty()) return WithSlash(QDir::cleanPath(xdg));
  return HomeSubdir(".config");
}

QString SystemConfigDir() {
  // The first absolute entry wins: "rel:/a:/b" gives "/a/".
  for (const QString& dir :
       qEnvironmentVariable("XDG_CONFIG_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
    if (QDir::isAbsolutePath(dir)) return WithSlash(QDir::cleanPath(dir));
  }
  return QStringLiteral("/etc/xdg/");
}

QString ShippedDataDir() {
  {
    QMutexLocker locker(&OverrideLock());
    if (!ShippedOverride().isEmpty()) return ShippedOverride();
  }
  // A program in /opt/x/bin/ looks in /opt/x/share/palvo; without that folder, its own folder
  // serves.
  const QString installed = QDir::cleanPath(ProgramDir() + QStringLiteral("../share/palvo"));
  if (QFileInfo(installed).isDir()) return WithSlash(installed);
  return ProgramDir();
}

void SetShippedDataDir(const QString& folder) {
  QMutexLocker locker(&OverrideLock());
  ShippedOverride() = WithSlash(folder);
}

// Walks the path part by part and lists a folder only when the exact name is missing, so an exact
// match wins over one in another case. A part with no match stays as given, so the result need not
// exist.
QString ResolveCaseInsensitive(const QString& folder, const QString& relativePath) {
  QString current = WithSlash(folder);
  const QStringList parts = relativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const QString& part = parts.at(i);
    QString next = current + part;
    if (!QFileInfo::exists(next)) {
      const QStringList entries =
          QDir(current).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
      for (const QString& entry : entries) {
        if (entry.compare(part, Qt::CaseInsensitive) == 0) {
          next = current + entry;
          break;
        }
      }
    }
    current = i + 1 < parts.size() ? next + QLatin1Char('/') : next;
  }
  if (relativePath.endsWith(QLatin1Char('/'))) current = WithSlash(current);
  return current;
}

QString ShippedPath(const QString& relativePath) {
  return ResolveCaseInsensitive(ShippedDataDir(), relativePath);
}

}  // namespace quarv::paths
