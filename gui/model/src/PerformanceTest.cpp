/*
 * Turns the automatic test mode on only when the build allows it and the marker file lies in the
 * program directory.
 */
#include "quarv/PerformanceTest.h"

#include <QDir>
#include <QFileInfo>

#include "quarv/PalvoLog.h"
#include "quarv/QuarvPaths.h"

namespace quarv {

TPerformanceTestFlag::TPerformanceTestFlag(const QString& programDir, bool buildAllows)
    : m_value(buildAllows && QFileInfo::exists(QDir(programDir).filePath(QLatin1String(kFileName)))) {}

bool PerformanceTestAllowedByBuild() { return PALVO_TEST_MODE != 0; }

bool IsPerformanceTest() {
  // Evaluated and logged on the first call, then kept: adding or removing the file has no effect
  // until a restart.
  static const bool value = [] {
    const bool on = TPerformanceTestFlag(paths::ProgramDir(), PerformanceTestAllowedByBuild()).Value();
    if (on) {
      PalvoLog().Log(QStringLiteral("TPerformanceTestFlag"), QStringLiteral("IsPerformanceTest"), lmtWarning,
                     QStringLiteral("PerformanceTest.txt found: the automatic test mode is on"));
    }
    return on;
  }();
  return value;
}

}  // namespace quarv
