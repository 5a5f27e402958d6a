#pragma once

// Helpers shared by the foundation's tests.

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <ostream>

#include "QStringPrinter.h"

namespace quarv::test {

// The folder of the test fixtures in the source tree.
inline QString FixturesDir() { return QStringLiteral(PALVO_GUIF_FIXTURES); }

// One offscreen application per test process, for the widget and clipboard tests.
inline QApplication* EnsureApp() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return app;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "GuiFoundation_test";
  static char* argv[] = {name, nullptr};
  return new QApplication(argc, argv);
}

inline QByteArray ReadAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QByteArray();
  return f.readAll();
}

inline void WriteAll(const QString& path, const QByteArray& data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  f.write(data);
}

// Runs xmllint on a file: a well-formed file passes with exit code 0.
inline ::testing::AssertionResult XmllintAccepts(const QString& path) {
  QString program = qEnvironmentVariable("PALVO_XMLLINT");
  if (program.isEmpty()) program = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
  if (program.isEmpty()) return ::testing::AssertionFailure() << "xmllint (libxml2-utils) is not installed";
  QProcess p;
  p.start(program, {QStringLiteral("--noout"), path});
  if (!p.waitForFinished(20000)) return ::testing::AssertionFailure() << "xmllint did not finish";
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    return ::testing::AssertionFailure()
           << "xmllint rejects " << path.toStdString() << ": " << p.readAllStandardError().toStdString();
  }
  return ::testing::AssertionSuccess();
}

}  // namespace quarv::test
