/*
 * Writes filtered, timestamped lines to a log file and masks the values of password-like keys in
 * them. WriteLog is the way in: under m_lock it drops types whose mask bit is off, opens the file
 * if needed, rolls it over once it is too large, then formats the line and appends it. LoadConfig
 * fills the mask, the size limit and the roll-over mode from an INI section, and the constructor
 * calls it. The depth that sets the indent is shared by all callers of one object.
 */
#include "quarv/UILogObject.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <cstdio>

#include "quarv/IniImage.h"
#include "quarv/QuarvErrors.h"
#include "quarv/QuarvPaths.h"
#include "quarv/QuarvSystem.h"

namespace quarv {

namespace {

const char kBanner[] = "\r\n\r\n========================= Log Begin =======================\r\n";
const char kMask[] = "******";

struct ConfigKey {
  const char* name;
  TLogMsgType type;
  bool defaultValue;
};

const ConfigKey kTypeKeys[] = {
    {"LogEmpty", lmtEmpty, false}, {"LogInfo", lmtInfo, false},    {"LogWarning", lmtWarning, true},
    {"LogError", lmtError, true},  {"LogAssert", lmtAssert, true}, {"LogExcept", lmtExcept, true},
    {"LogEnter", lmtEnter, false}, {"LogLeave", lmtLeave, false},  {"LogSend", lmtSend, false},
    {"LogPost", lmtPost, false},   {"LogRecv", lmtRecv, false},    {"LogDebug", lmtDebug, false},
};

QString TypeColumn(TLogMsgType type) {
  QString name = QuarvEnumInfo(type).Name(type);
  switch (type) {
    case lmtError:
      return name + QLatin1Char('!');
    case lmtExcept:
      return name + QLatin1Char('?');
    case lmtEnter:
      return name + QStringLiteral("->");
    case lmtLeave:
      return name + QStringLiteral("<-");
    default:
      return name;
  }
}

// Names are matched by their ending: the patterns put \w* in front, so userPassword is covered,
// but no further letters may follow. Hence passwordmd5 has an entry of its own.
const QString kSecretKeys = QStringLiteral(
    "password|passwd|pwd|passwordmd5|validcode|validatecode|verifycode|verificationcode|checkcode|smscode|"
    "onetimecode|otp|secret|token");

}  // namespace

// Returns a copy in which matched values become a mask of fixed length, so the length of a secret
// does not show either. For example, pwd=abc&x=1 becomes pwd=******&x=1.
QString MaskLogSecrets(const QString& text) {
  // "Authorization: Basic xyz" and "Proxy-Authorization: ..." to the end of the line.
  static const QRegularExpression authorization(
      QStringLiteral("(?i)(\\b[\\w-]*authorization[\"']?\\s*[=:]\\s*)([^\\r\\n]*)"));
  // key=value, key: value, key="value", "key":"value".
  static const QRegularExpression keyValue(
      QStringLiteral("(?i)(\\b\\w*(?:%1)[\"']?\\s*[=:]\\s*)(\"[^\"]*\"|'[^']*'|[^\\s,;&<>)\\]}\"']*)")
          .arg(kSecretKeys));
  // <password>value</password>
  static const QRegularExpression element(QStringLiteral("(?i)(<(\\w*(?:%1))>)([^<]*)(</)").arg(kSecretKeys));

  QString out = text;
  out.replace(authorization, QStringLiteral("\\1") + QLatin1String(kMask));
  QString masked;
  qsizetype last = 0;
  // out stays unchanged while masked is built, so the capture offsets remain valid. Each round
  // copies the text from last up to the value, key included, and then adds the mask.
  for (auto it = keyValue.globalMatch(out); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    masked += QStringView(out).mid(last, m.capturedStart(2) - last);
    const QString value = m.captured(2);
    if (value.isEmpty()) {
      // Nothing to hide.
    } else if (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\''))) {
      // The quotes stay: "token":"abc" becomes "token":"******".
      masked += value.at(0) + QLatin1String(kMask) + value.at(0);
    } else {
      masked += QLatin1String(kMask);
    }
    last = m.capturedEnd(2);
  }
  masked += QStringView(out).mid(last);
  // Group 2 is the name inside group 1 and group 3 is the value, so only groups 1 and 4 are put
  // back.
  masked.replace(element, QStringLiteral("\\1") + QLatin1String(kMask) + QStringLiteral("\\4"));
  return masked;
}

QString GetLogFileName(const QString& logFolder) {
  QString folder = logFolder;
  if (folder.isEmpty()) {
    // Logs live under the per-user data folder: the program's folder is not
    // writable once installed.
    const QString data = paths::DataHomeDir();
    // OpenLocked refuses an empty name when no file is open yet.
    if (data.isEmpty()) return QString();
    folder = data + paths::AppName() + QStringLiteral("/Log/");
  }
  folder = IncludeTrailingPathDelimiter(folder);
  QDir().mkpath(folder);
  return folder + paths::ProgramBaseName() + QStringLiteral(".log");
}

TUILogObject::TUILogObject(const QString& configFile, Clock clock, DebugOutput debugOutput)
    : m_clock(std::move(clock)), m_debugOutput(std::move(debugOutput)) {
  // A caller may pass no clock, but WriteLog and RollOverLocked call m_clock unchecked.
  if (!m_clock) m_clock = [] { return QDateTime::currentDateTime(); };
  LoadConfig(configFile);
}

TUILogObject::~TUILogObject() = default;

void TUILogObject::LoadConfig(const QString& configFile) {
  TIniImage ini;
  ini.LoadFromFile(configFile);
  const QString section = QStringLiteral("LogConfig");
  // The file is loaded before the lock is taken, so a slow disk does not hold up WriteLog.
  std::lock_guard<std::mutex> guard(m_lock);
  m_maxSize = ini.ReadInteger(section, QStringLiteral("MaxSize"), kDefaultMaxSize);
  m_debugOutputEnabled = ini.ReadBool(section, QStringLiteral("OutputDebugString"), false);
  m_overwrite = ini.ReadBool(section, QStringLiteral("Overwrite"), true);
  uint32_t mask = 0;
  for (const ConfigKey& key : kTypeKeys) {
    // Each type owns the bit numbered by its enum value, the same bit WriteLog tests.
    if (ini.ReadBool(section, QLatin1String(key.name), key.defaultValue)) mask |= 1u << key.type;
  }
  m_mask = mask;
}

// Runs with m_lock held, so an m_debugOutput callback must not log through the same object: one
// thread cannot lock a std::mutex twice.
void TUILogObject::DebugLine(const QString& line) const {
  if (m_debugOutput) {
    m_debugOutput(line);
  } else {
    std::fputs(line.toUtf8().constData(), stderr);
  }
}

bool TUILogObject::OpenLocked(const QString& fileName) {
  if (m_file.isOpen()) return true;
  m_file.setFileName(fileName);
  if (fileName.isEmpty() || !m_file.open(QIODevice::ReadWrite)) {
    DebugLine(QStringLiteral("create log file %1 fail.").arg(fileName));
    return false;
  }
  // Opening without Truncate keeps the lines already in the file; the banner marks where the new
  // ones begin.
  m_file.seek(m_file.size());
  m_file.write(kBanner);
  return true;
}

// Expects m_lock to be held. With m_overwrite set the old lines are dropped, otherwise they are
// first copied to a file named after the current time.
void TUILogObject::RollOverLocked(const QString& fileName) {
  if (!m_overwrite) {
    const QString stem =
        ChangeFileExt(fileName, QString()) + m_clock().toString(QStringLiteral("_yyyy_MM_dd_HHmmss"));
    QString copy = stem + QStringLiteral(".log");
    // Two roll-overs within one second must not lose the first copy.
    for (int n = 1; QFileInfo::exists(copy); ++n) copy = stem + QStringLiteral("_%1.log").arg(n);
    // Bytes still in the buffer of m_file would be missing from the copy.
    m_file.flush();
    QFile::copy(fileName, copy);
  }
  m_file.close();
  m_file.setFileName(fileName);
  // If this open fails the file stays closed. WriteLog tests isOpen before writing, and the next
  // call tries again through OpenLocked.
  if (m_file.open(QIODevice::ReadWrite | QIODevice::Truncate)) m_file.write(kBanner);
}

void TUILogObject::WriteLog(const void* module, const QString& text, const QString& logFolder,
                            TLogMsgType type) {
  std::lock_guard<std::mutex> guard(m_lock);
  // A value cast from outside may lie beyond the enumerators: only the mask's
  // 16 bits select.
  const int bit = static_cast<int>(type);
  if (bit < 0 || bit >= 16 || !((m_mask >> bit) & 1u)) return;
  const QString fileName = GetLogFileName(logFolder);
  if (!OpenLocked(fileName)) return;
  // The check comes before the write, so the file can exceed m_maxSize by its last line.
  if (m_file.size() > m_maxSize) RollOverLocked(fileName);

  QString line;
  if (type == lmtEmpty) {
    line = QStringLiteral("\r\n");
  } else {
    // Enter and leave share a column, and lines between them stand one tab deeper. From depth 0,
    // enter prints at 0 and sets 1, a line inside prints at 1, and leave prints at 0 and then sets
    // 0 again.
    int indent = m_depth;
    if (type == lmtEnter) {
      ++m_depth;
      indent = m_depth - 1;
    } else if (type == lmtLeave) {
      indent = m_depth - 1;
    }
    const QString moduleName = ExtractFileName(GetModuleFileName(module));
    line = m_clock().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss.zzz")) + QLatin1Char(' ') +
           moduleName.rightJustified(12) + QLatin1Char(' ') + TypeColumn(type).leftJustified(10) +
           QLatin1Char(' ') + QString(qMax(indent, 0), QLatin1Char('\t')) + MaskLogSecrets(text) +
           QStringLiteral("\r\n");
  }
  if (m_debugOutputEnabled) DebugLine(line);
  if (m_file.isOpen()) {
    m_file.seek(m_file.size());
    const QByteArray bytes = line.toUtf8();
    if (m_file.write(bytes) != bytes.size())
      DebugLine(QStringLiteral("Logger could NOT write msg into logfile!"));
    m_file.flush();
  }
  // The test keeps a leave without an enter from taking the depth below 0.
  if (type == lmtLeave && m_depth > 0) --m_depth;
}

// The object is built, and its configuration read, on the first call.
TUILogObject& GetUILogObject() {
  static TUILogObject log(paths::ShippedPath(QStringLiteral("UIConfig.ini")));
  return log;
}

}  // namespace quarv
