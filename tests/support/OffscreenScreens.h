#pragma once

// Runs this test program again, as a child, on Qt's offscreen platform
// with screens of the test's choosing (the platform's JSON configuration:
// "screens" with name, x, y, width, height), so that placement across
// several monitors is tested without an X server. The child runs the
// tests of the filter with the environment variable set to "1" (its tests
// skip themselves without it) and must pass exactly one test.
//
//   EXPECT_EQ(palvotest::RunOnOffscreenScreens(R"([{"name": "left", ...}])",
//             "MY_CHILD", "MyChildSuite.*"), "");
//
// GUI thread only.

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <string>

namespace palvotest {

// Empty when the child passed; else what went wrong, with its output.
inline std::string RunOnOffscreenScreens(const QByteArray& screens, const QString& envName,
                                         const QString& filter) {
  QTemporaryDir dir;
  if (!dir.isValid()) return "no temporary folder";
  const QString config = dir.filePath(QStringLiteral("screens.json"));
  QFile file(config);
  if (!file.open(QIODevice::WriteOnly)) return "cannot write " + config.toStdString();
  file.write(R"({"windowFrameMargins": false, "screens": )" + screens + "}");
  file.close();
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
  env.insert(envName, QStringLiteral("1"));
  child.setProcessEnvironment(env);
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
  if (!child.waitForStarted()) return "cannot start the child: " + child.errorString().toStdString();
  if (!child.waitForFinished(120000)) return "the child did not end in time";
  const QByteArray output = child.readAllStandardOutput();
  if (child.exitCode() != 0 || !output.contains("[  PASSED  ] 1 test"))
    return (output + child.readAllStandardError()).toStdString();
  return {};
}

}  // namespace palvotest
