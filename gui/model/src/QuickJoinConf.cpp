/*
 * Remembers the user name and ConfID last used for a quick join in a small file. Loading and
 * saving report failures to the log and not to the caller, so a damaged file cannot stop a join.
 */
#include "quarv/QuickJoinConf.h"

#include <QFile>

#include "quarv/PalvoLog.h"
#include "quarv/QuarvFilefn.h"

namespace quarv {

const TClassInfo& TQuickJoinConf::StaticClassInfo() {
  static const TClassInfo info = TClassInfoBuilder<TQuickJoinConf>(QStringLiteral("TQuickJoinConf"),
                                                                   &TQuarvPersistent::StaticClassInfo())
                                     .Field(QStringLiteral("UserName"), &TQuickJoinConf::UserName)
                                     .Field(QStringLiteral("ConfID"), &TQuickJoinConf::ConfID)
                                     .Build();
  return info;
}

// The content is XML despite the ending. No separator is added, so GetAppDataPath() has to end
// with one.
QString TQuickJoinConf::GetFileName() { return GetAppDataPath() + QStringLiteral("TQuickJoinConf.ini"); }

namespace {

// The file's values, or the defaults when it is missing or unreadable.
TQuickJoinConf LoadQuickJoin() {
  TQuickJoinConf conf;
  try {
    const QString file = TQuickJoinConf::GetFileName();
    // A missing file is skipped without a log entry; only a failed load is logged.
    if (QFile::exists(file)) conf.LoadFromXmlFile(file);
  } catch (const std::exception& e) {
    PalvoLog().Log(QStringLiteral("TQuickJoinConf"), QStringLiteral("Load"), lmtError,
                   QString::fromUtf8(e.what()));
  }
  return conf;
}

}  // namespace

void TQuickJoinConf::LoadLast(QString& userName, int64_t& confId) {
  const TQuickJoinConf conf = LoadQuickJoin();
  userName = conf.UserName;
  confId = conf.ConfID;
}

void TQuickJoinConf::SaveLast(const QString& userName, int64_t confId) {
  TQuickJoinConf conf = LoadQuickJoin();
  conf.UserName = userName;
  conf.ConfID = confId;
  // SaveLast returns nothing, so the log entry is the only sign that the values were not stored.
  try {
    conf.SaveToXmlFile(GetFileName());
  } catch (const std::exception& e) {
    PalvoLog().Log(&conf, QStringLiteral("SaveLast"), lmtError, QString::fromUtf8(e.what()));
  }
}

}  // namespace quarv
