/*
 * Free functions for text conversion and formatting, path handling, file operations, the command
 * line and directory searches. The path functions work on the text alone, except
 * ExpandFileNameFrom, which may consult the current folder, and they build on ExtractFilePath and
 * ExtractFileName. A directory search keeps its state in the caller's TSearchRec: FindFirst stores
 * the complete listing there, FindNext steps through it and FindClose drops it. Formatting errors
 * are reported by exception, whereas most file operations return false.
 */
#include "quarv/QuarvSystem.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cmath>

#include "quarv/QuarvConvert.h"
#include "quarv/QuarvErrors.h"
#include "quarv/QuarvPaths.h"
#include "quarv/QuarvRtti.h"

namespace quarv {

QString BytesToHex(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex().toUpper()); }

// Decodes pairs up to the first one that is not hexadecimal and returns what it has so far; a
// single digit left at the end is ignored. "4Fzz10" gives the one byte 4F.
QByteArray HexToBytes(const QString& hex) {
  QByteArray out;
  auto nibble = [](QChar c) -> int {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
  };
  for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
    const int hi = nibble(hex.at(i));
    const int lo = nibble(hex.at(i + 1));
    if (hi < 0 || lo < 0) break;
    out.append(static_cast<char>((hi << 4) | lo));
  }
  return out;
}

void SetWideStrProp(TRttiObject& object, const TPropInfo& prop, const QString& value) {
  // The setter is checked as well as the kind, because a read-only string property has none.
  QuarvAssert(prop.IsString() && prop.SetStr,
              prop.Name + QStringLiteral(" is not a writable string property"));
  prop.SetStr(object, value);
}

QByteArray WideStringToUtf8(const QString& text) { return text.toUtf8(); }

QString Utf8ToWideString(const QByteArray& utf8) { return QString::fromUtf8(utf8); }

namespace {

[[noreturn]] void FormatError(const QString& format) {
  throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(format));
}

// bool is not in the list, so %d rejects it.
bool IsIntegral(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Char16:
      return true;
    default:
      return false;
  }
}

// Integers count too, so %f accepts a whole number.
bool IsFloating(const QVariant& v) {
  return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float || IsIntegral(v);
}

// Expects bare digits without sign or decimals. A comma goes wherever the remaining count is a
// multiple of three: 1234567 has 6 left at index 1 and 3 left at index 4, giving 1,234,567.
QString GroupThousands(const QString& digits) {
  QString out;
  const qsizetype n = digits.size();
  for (qsizetype i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += QLatin1Char(',');
    out += digits.at(i);
  }
  return out;
}

}  // namespace

// Handles %[index:][-][width][.precision]type. Arguments are taken in order by argIndex, and
// running out of them, an unknown type or an unsuitable argument throws.
QString WideFormatList(const QString& format, const QVariantList& args) {
  QString out;
  qsizetype argIndex = 0;
  const qsizetype n = format.size();
  auto nextArg = [&]() -> const QVariant& {
    if (argIndex >= args.size()) FormatError(format);
    return args.at(argIndex++);
  };
  // Returns -1 when no number is present, which callers use to tell "not given" from 0. A '*'
  // takes the number from the next argument.
  auto readNumber = [&](qsizetype& i) -> int {
    if (i < n && format.at(i) == QLatin1Char('*')) {
      ++i;
      const QVariant& v = nextArg();
      if (!IsIntegral(v)) FormatError(format);
      return v.toInt();
    }
    int value = -1;
    while (i < n && format.at(i).isDigit()) {
      value = (value < 0 ? 0 : value * 10) + format.at(i).digitValue();
      ++i;
    }
    return value;
  };
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = format.at(i);
    if (c != QLatin1Char('%')) {
      out += c;
      continue;
    }
    ++i;
    if (i >= n) FormatError(format);
    if (format.at(i) == QLatin1Char('%')) {
      out += QLatin1Char('%');
      continue;
    }
    // An explicit argument index: "%1:s".
    qsizetype probe = i;
    while (probe < n && format.at(probe).isDigit()) ++probe;
    // Without the colon the digits are a width, so i stays put and readNumber reads them again, as
    // in "%10s".
    if (probe < n && probe > i && format.at(probe) == QLatin1Char(':')) {
      // Later specifiers continue from here: "%1:s %s" with a, b, c gives "b c".
      argIndex = format.mid(i, probe - i).toInt();
      i = probe + 1;
    }
    bool left = false;
    if (i < n && format.at(i) == QLatin1Char('-')) {
      left = true;
      ++i;
    }
    const int width = readNumber(i);
    int precision = -1;
    if (i < n && format.at(i) == QLatin1Char('.')) {
      ++i;
      // A dot without digits means precision 0, as -1 would select the type's default.
      precision = qMax(readNumber(i), 0);
    }
    if (i >= n) FormatError(format);
    const char16_t type = format.at(i).toLower().unicode();
    // Fetched after width and precision because '*' uses up arguments first: "%*d" with 5 and 42
    // pads 42 to five characters.
    const QVariant& arg = nextArg();
    QString text;
    switch (type) {
      case 'd':
      case 'u':
      case 'x': {
        if (!IsIntegral(arg)) FormatError(format);
        const bool negative = type == 'd' && arg.toLongLong() < 0;
        QString digits;
        if (type == 'd') {
          // The sign is stripped from the text so that zeros go between it and the digits: -42
          // with "%.5d" gives "-00042". Negating the number instead would overflow for the
          // smallest 64-bit value.
          digits = QString::number(arg.toLongLong()).remove(QLatin1Char('-'));
        } else if (type == 'u') {
          // Keeps the low 32 bits, so -1 prints as 4294967295.
          digits = QString::number(static_cast<quint32>(arg.toLongLong()));
        } else {
          digits = QString::number(arg.toULongLong(), 16).toUpper();
        }
        if (precision > digits.size()) digits = digits.rightJustified(precision, QLatin1Char('0'));
        text = negative ? QLatin1Char('-') + digits : digits;
        break;
      }
      case 's':
        // QVariant would turn integers and doubles into text without complaint, so they have to be
        // ruled out by type.
        if (!arg.canConvert<QString>() || IsIntegral(arg) || arg.typeId() == QMetaType::Double)
          FormatError(format);
        text = arg.toString();
        if (precision >= 0) text.truncate(precision);
        break;
      case 'f':
      case 'e':
      case 'g':
      case 'n': {
        if (!IsFloating(arg)) FormatError(format);
        const double v = arg.toDouble();
        if (type == 'f') {
          text = QString::number(v, 'f', precision < 0 ? 2 : precision);
        } else if (type == 'e') {
          // "-d.ddd...E+ddd"
          text = QString::number(v, 'e', (precision < 0 ? 15 : qMax(precision, 1)) - 1).toUpper();
          const qsizetype e = text.indexOf(QLatin1Char('E'));
          const QChar sign = text.at(e + 1);
          const QString exp = text.mid(e + 2).rightJustified(3, QLatin1Char('0'));
          text = text.left(e + 1) + sign + exp;
        } else if (type == 'g') {
          text = precision < 0 ? FloatToText(v) : QString::number(v, 'g', precision).toUpper();
        } else {
          // Formats the absolute value so that the sign is not grouped as a digit: -1234567.891
          // becomes "1234567.89", then "1,234,567.89", and gets its minus last.
          text = QString::number(std::fabs(v), 'f', precision < 0 ? 2 : precision);
          const qsizetype dot = text.indexOf(QLatin1Char('.'));
          text = GroupThousands(dot < 0 ? text : text.left(dot)) + (dot < 0 ? QString() : text.mid(dot));
          if (v < 0) text.prepend(QLatin1Char('-'));
        }
        break;
      }
      default:
        FormatError(format);
    }
    // Width only pads, with spaces, and does not cut longer text. The -1 for a missing width has
    // no effect here.
    if (width > text.size()) text = left ? text.leftJustified(width) : text.rightJustified(width);
    out += text;
  }
  return out;
}

bool WideSameText(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

QString WideUpperCase(const QString& text) { return text.toUpper(); }

QString WideLowerCase(const QString& text) { return text.toLower(); }

// Counts UTF-16 units, so a character stored as a surrogate pair counts as two; a null pointer
// counts as empty.
qsizetype WStrLen(const char16_t* text) {
  if (!text) return 0;
  qsizetype n = 0;
  while (text[n]) ++n;
  return n;
}

// The extension must bring its own dot. A dot before the last slash belongs to a folder, so
// "/a.b/c" gets the extension appended.
QString ChangeFileExt(const QString& fileName, const QString& extension) {
  const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  if (dot > slash) return fileName.left(dot) + extension;
  return fileName + extension;
}

QString ExtractFileExt(const QString& fileName) {
  const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  return dot > slash ? fileName.mid(dot) : QString();
}

QString ExtractFileName(const QString& fileName) {
  // Without a slash lastIndexOf gives -1, so the text is taken from 0 and the whole name is
  // returned.
  return fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1);
}

QString ExtractFilePath(const QString& fileName) {
  return fileName.left(fileName.lastIndexOf(QLatin1Char('/')) + 1);
}

// The part of baseName after its last slash is ignored, so a folder must end in a slash. From
// "/a/b/x.txt" to "/a/c/d/y.txt" one folder is shared, which gives "../c/d/y.txt". If either path
// is not absolute, fileName is returned unchanged.
QString ExtractRelativePath(const QString& baseName, const QString& fileName) {
  if (!QDir::isAbsolutePath(baseName) || !QDir::isAbsolutePath(fileName)) return fileName;
  // Linux names are case-sensitive: folders match only when spelt alike.
  const QStringList base = ExtractFilePath(baseName).split(QLatin1Char('/'), Qt::SkipEmptyParts);
  const QStringList file = ExtractFilePath(fileName).split(QLatin1Char('/'), Qt::SkipEmptyParts);
  qsizetype common = 0;
  while (common < base.size() && common < file.size() && base.at(common) == file.at(common)) ++common;
  QString out;
  for (qsizetype i = common; i < base.size(); ++i) out += QStringLiteral("../");
  for (qsizetype i = common; i < file.size(); ++i) out += file.at(i) + QLatin1Char('/');
  return out + ExtractFileName(fileName);
}

// An absolute relativePath wins over the base folder. "." and ".." are resolved in the text, so
// "/a/b" and "../c" give "/a/c".
QString ExpandFileNameFrom(const QString& baseFolder, const QString& relativePath) {
  return QDir::cleanPath(QDir(QDir(baseFolder).absolutePath()).absoluteFilePath(relativePath));
}

QString ExtractFileNameWithoutExt(const QString& fileName) {
  return ChangeFileExt(ExtractFileName(fileName), QString());
}

// Removes a single slash, so the root "/" becomes an empty string.
QString ExcludeTrailingPathDelimiter(const QString& path) {
  return path.endsWith(QLatin1Char('/')) ? path.chopped(1) : path;
}

QString IncludeTrailingPathDelimiter(const QString& path) {
  return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

bool CopyFile(const QString& source, const QString& target, bool failIfExists) {
  if (QFileInfo::exists(target)) {
    if (failIfExists) return false;
    // QFile::copy refuses to overwrite, so an existing target has to go first.
    QFile::remove(target);
  }
  return QFile::copy(source, target);
}

bool DeleteFile(const QString& fileName) { return FileExists(fileName) && QFile::remove(fileName); }

bool DirectoryExists(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

bool FileExists(const QString& fileName) {
  const QFileInfo info(fileName);
  // exists() follows links, so the isSymLink test is what makes a dangling link count as a file,
  // which also lets DeleteFile remove it. A link to a folder does not count.
  return !fileName.isEmpty() && (info.exists() || info.isSymLink()) && !info.isDir();
}

bool ForceDirectories(const QString& path) {
  if (path.isEmpty()) throw EFCreateError(QStringLiteral("Unable to create directory"));
  return QDir().mkpath(path);
}

bool RemoveDir(const QString& path) { return QDir().rmdir(path); }

// Takes an address inside the wanted module, such as that of one of its functions; null stands for
// the program itself.
QString GetModuleFileName(const void* module) {
  if (!module) return paths::ProgramFile();
  Dl_info info{};
  if (dladdr(module, &info) == 0 || !info.dli_fname) return QString();
  const QString name = QFile::decodeName(info.dli_fname);
  const QString canonical = QFileInfo(name).canonicalFilePath();
  // The canonical path is empty if the file is no longer on disk, so the loader's name is used
  // then.
  return canonical.isEmpty() ? name : canonical;
}

namespace {

QStringList CommandLine() {
  QFile file(QStringLiteral("/proc/self/cmdline"));
  QStringList args;
  if (!file.open(QIODevice::ReadOnly)) return args;
  const QByteArray data = file.readAll();
  for (const QByteArray& part : data.split('\0')) args.append(QFile::decodeName(part));
  // The kernel ends each argument with a zero byte, so the split leaves one empty part at the end.
  // Only that one is dropped; arguments that are really empty stay.
  if (!args.isEmpty() && data.endsWith('\0')) args.removeLast();
  return args;
}

}  // namespace

// The program name is not counted, and an unreadable command line gives 0.
int ParamCount() { return qMax(0, static_cast<int>(CommandLine().size()) - 1); }

QString ParamStr(int index) {
  if (index == 0) return paths::ProgramFile();
  const QStringList args = CommandLine();
  return index > 0 && index < args.size() ? args.at(index) : QString();
}

namespace {

void FillSearchRec(TSearchRec& rec, const QFileInfo& info) {
  rec.Name = info.fileName();
  rec.Size = info.isDir() ? 0 : info.size();
  rec.Attr = (info.isDir() ? kFaDirectory : kFaArchive) | (info.isHidden() ? kFaHidden : 0) |
             (info.isWritable() ? 0 : kFaReadOnly);
  rec.Time = info.lastModified();
}

}  // namespace

// Plain files are listed whatever the attributes; kFaDirectory and kFaHidden only add entries. The
// listing is read once, so later changes in the folder do not show up in FindNext.
bool FindFirst(const QString& pathMask, int attributes, TSearchRec& rec) {
  rec = TSearchRec();
  const QString folder = ExtractFilePath(pathMask);
  QString mask = ExtractFileName(pathMask);
  // For QDir "*.*" matches only names that contain a dot, whereas here it has to mean every name.
  if (mask.isEmpty() || mask == QLatin1String("*.*")) mask = QStringLiteral("*");
  QDir::Filters filters = QDir::Files | QDir::NoDotAndDotDot | QDir::System;
  if (attributes & kFaDirectory) filters |= QDir::Dirs;
  if (attributes & kFaHidden) filters |= QDir::Hidden;
  QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
  dir.setFilter(filters);
  dir.setNameFilters({mask});
  dir.setSorting(QDir::Name | QDir::IgnoreCase);
  rec.Entries = dir.entryInfoList();
  rec.Next = 0;
  return FindNext(rec);
}

// At the end it returns false and leaves the fields of the last entry in rec.
bool FindNext(TSearchRec& rec) {
  if (rec.Next >= rec.Entries.size()) return false;
  FillSearchRec(rec, rec.Entries.at(rec.Next++));
  return true;
}

void FindClose(TSearchRec& rec) {
  rec.Entries.clear();
  rec.Next = 0;
}

QString WideReplace(const QString& text, const QString& oldPattern, const QString& newPattern, int flags) {
  // An empty pattern would match at every position, so the text is returned as it is.
  if (oldPattern.isEmpty()) return text;
  const Qt::CaseSensitivity cs = (flags & rfIgnoreCase) ? Qt::CaseInsensitive : Qt::CaseSensitive;
  if (flags & rfReplaceAll) return QString(text).replace(oldPattern, newPattern, cs);
  const qsizetype at = text.indexOf(oldPattern, 0, cs);
  if (at < 0) return text;
  return text.left(at) + newPattern + text.mid(at + oldPattern.size());
}

// Without an application object there is no GUI thread to compare with, and any thread is
// accepted.
bool OnGuiThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return !app || QThread::currentThread() == app->thread();
}

}  // namespace quarv
