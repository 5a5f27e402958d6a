/*
 * Manages programs started at login through .desktop files in the autostart folders, and maps
 * shell folder names such as "Personal" to folders on Linux. AutostartDir chooses the system or
 * the user's folder; IsAutoRun and SetAutoRun scan its files and compare each decoded Exec line
 * with the command line, ignoring case. An entry is thus recognised by its command and not by its
 * file name, so DesktopExec has to read back what EscapeDesktopValue wrote.
 */
#include "quarv/QuarvRegfn.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "quarv/QuarvPaths.h"
#include "quarv/QuarvSystem.h"

namespace quarv {

namespace {

QString DesktopExec(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return QString();
  bool inEntry = false;
  bool hidden = false;
  QString exec;
  for (const QByteArray& raw : file.readAll().split('\n')) {
    const QString line = QString::fromUtf8(raw).trimmed();
    if (line.startsWith(QLatin1Char('['))) {
      // Only this group counts; others, such as desktop actions, can have Exec lines of their own.
      inEntry = line == QLatin1String("[Desktop Entry]");
      continue;
    }
    if (!inEntry) continue;
    if (line.startsWith(QLatin1String("Exec="))) exec = line.mid(5);
    if (line.compare(QLatin1String("Hidden=true"), Qt::CaseInsensitive) == 0) hidden = true;
  }
  // Hidden=true marks an entry as deleted under the desktop entry rules, so it reads as having no
  // command.
  if (hidden) return QString();
  QString out;
  for (qsizetype i = 0; i < exec.size(); ++i) {
    const QChar c = exec.at(i);
    // Escapes are decoded in a single pass, so an escaped backslash followed by "n" stays a
    // backslash and an "n" instead of becoming a line break. A lone backslash at the end is kept.
    if (c != QLatin1Char('\\') || i + 1 == exec.size()) {
      out += c;
      continue;
    }
    const QChar n = exec.at(++i);
    if (n == QLatin1Char('s')) {
      out += QLatin1Char(' ');
    } else if (n == QLatin1Char('n')) {
      out += QLatin1Char('\n');
    } else if (n == QLatin1Char('t')) {
      out += QLatin1Char('\t');
    } else if (n == QLatin1Char('r')) {
      out += QLatin1Char('\r');
    } else {
      out += n;
    }
  }
  return out;
}

// Line breaks must be escaped because each key takes one line of the file. Backslashes are doubled
// so that DesktopExec does not read them as the start of an escape.
QString EscapeDesktopValue(const QString& value) {
  QString out;
  for (QChar c : value) {
    if (c == QLatin1Char('\\')) {
      out += QStringLiteral("\\\\");
    } else if (c == QLatin1Char('\n')) {
      out += QStringLiteral("\\n");
    } else if (c == QLatin1Char('\r')) {
      out += QStringLiteral("\\r");
    } else if (c == QLatin1Char('\t')) {
      out += QStringLiteral("\\t");
    } else {
      out += c;
    }
  }
  return out;
}

// The program's file name: the first, possibly quoted, word of the command line.
QString EntryName(const QString& commandLine) {
  QString program = commandLine.trimmed();
  if (program.startsWith(QLatin1Char('"'))) {
    const qsizetype close = program.indexOf(QLatin1Char('"'), 1);
    // The command "/opt/My App/run" -x, quoted like this, gives /opt/My App/run and in the end the
    // name run. Without a closing quote the rest of the text is taken.
    program = program.mid(1, close < 0 ? -1 : close - 1);
  } else {
    program = program.section(QLatin1Char(' '), 0, 0);
  }
  QString name = ExtractFileName(program);
  for (QChar& c : name) {
    if (!(c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('_'))) {
      c = QLatin1Char('_');
    }
  }
  // A leading dot would make the new file a hidden one.
  if (name.startsWith(QLatin1Char('.'))) name[0] = QLatin1Char('_');
  return name.isEmpty() ? paths::AppName() : name;
}

QStringList DesktopFiles(const QString& folder) {
  QStringList files;
  QDir dir(folder);
  for (const QString& name :
       dir.entryList({QStringLiteral("*.desktop")}, QDir::Files | QDir::Hidden, QDir::Name)) {
    files.append(dir.filePath(name));
  }
  return files;
}

}  // namespace

QString TQuarvRegfn::GetShellFolder(const QString& valueName) {
  auto location = [](QStandardPaths::StandardLocation l) {
    const QString path = QStandardPaths::writableLocation(l);
    // A location that Qt cannot give as an absolute path comes back empty, without a slash that
    // would turn it into the root folder.
    return QDir::isAbsolutePath(path) ? IncludeTrailingPathDelimiter(path) : QString();
  };
  // Both names lead to the one XDG data folder.
  if (valueName.compare(QLatin1String("AppData"), Qt::CaseInsensitive) == 0 ||
      valueName.compare(QLatin1String("Local AppData"), Qt::CaseInsensitive) == 0) {
    return paths::DataHomeDir();
  }
  if (valueName.compare(QLatin1String("Personal"), Qt::CaseInsensitive) == 0) {
    return location(QStandardPaths::DocumentsLocation);
  }
  if (valueName.compare(QLatin1String("Desktop"), Qt::CaseInsensitive) == 0) {
    return location(QStandardPaths::DesktopLocation);
  }
  if (valueName.compare(QLatin1String("My Pictures"), Qt::CaseInsensitive) == 0) {
    return location(QStandardPaths::PicturesLocation);
  }
  if (valueName.compare(QLatin1String("My Music"), Qt::CaseInsensitive) == 0) {
    return location(QStandardPaths::MusicLocation);
  }
  if (valueName.compare(QLatin1String("My Video"), Qt::CaseInsensitive) == 0) {
    return location(QStandardPaths::MoviesLocation);
  }
  if (valueName.compare(QLatin1String("Cache"), Qt::CaseInsensitive) == 0) {
    return location(QStandardPaths::GenericCacheLocation);
  }
  return QString();
}

QString TQuarvRegfn::AutostartDir(TRegRootKey root) {
  const QString base = root == rkLocalMachine ? paths::SystemConfigDir() : paths::ConfigHomeDir();
  return base.isEmpty() ? QString() : base + QStringLiteral("autostart/");
}

// The whole command has to match, arguments included.
bool TQuarvRegfn::IsAutoRun(const QString& commandLine, TRegRootKey root) {
  const QString folder = AutostartDir(root);
  if (folder.isEmpty()) return false;
  for (const QString& file : DesktopFiles(folder)) {
    if (DesktopExec(file).compare(commandLine, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

bool TQuarvRegfn::SetAutoRun(const QString& commandLine, bool add, TRegRootKey root) {
  const QString folder = AutostartDir(root);
  if (folder.isEmpty() || !QDir().mkpath(folder)) return false;
  for (const QString& file : DesktopFiles(folder)) {
    if (DesktopExec(file).compare(commandLine, Qt::CaseInsensitive) != 0) continue;
    // Adding a command that is already present succeeds without rewriting its file.
    return add || QFile::remove(file);
  }
  // Removing a command that has no entry counts as success.
  if (!add) return true;
  const QString name = EntryName(commandLine);
  // The name comes from the program alone, so "run -a" and "run -b" both use run.desktop, and
  // adding the second replaces the first.
  QSaveFile file(folder + name + QStringLiteral(".desktop"));
  if (!file.open(QIODevice::WriteOnly)) return false;
  const QString entry = QStringLiteral(
                            "[Desktop Entry]\nType=Application\nName=%1\nExec=%2\n"
                            "X-GNOME-Autostart-enabled=true\n")
                            .arg(EscapeDesktopValue(name), EscapeDesktopValue(commandLine));
  file.write(entry.toUtf8());
  return file.commit();
}

// Has a side effect: if the system autostart folder is missing, it is created, and success in
// doing so is the answer.
bool TQuarvRegfn::CanWriteMachineRun() {
  const QString folder = AutostartDir(rkLocalMachine);
  if (folder.isEmpty()) return false;
  if (QFileInfo(folder).isDir()) return QFileInfo(folder).isWritable();
  return QDir().mkpath(folder);
}

}  // namespace quarv
