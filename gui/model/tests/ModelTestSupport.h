#pragma once

// Helpers of the local-storage tests: a fresh folder per test and databases
// made by the sqlite3 program.

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <ostream>

#include "QStringPrinter.h"
#include "QtTestLoop.h"
#include "quarv/PalvoDBClasses.h"
#include "quarv/QuarvPaths.h"

namespace quarv::modeltest {

// Runs the SQL through the sqlite3 program on the file; its output.
inline QByteArray Sqlite3(const QString& file, const QString& sql) {
  QProcess p;
  p.start(QString::fromLocal8Bit(qgetenv("PALVO_SQLITE3")), {file});
  p.write(sql.toUtf8());
  p.closeWriteChannel();
  EXPECT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
  return p.readAllStandardOutput();
}

// Runs the event loop, blocking when idle as the program's loop does (the
// idle queue works at those moments), until the condition holds at an idle
// moment; false after a minute.
inline bool RunIdleUntil(const std::function<bool()>& done) {
  QEventLoop loop;
  bool timedOut = false;
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop, [&] {
    if (done()) loop.quit();
  });
  QTimer::singleShot(60000, &loop, [&] {
    timedOut = true;
    loop.quit();
  });
  if (!done()) loop.exec();
  return !timedOut;
}

inline QByteArray ReadAll(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Fresh folder per test; the shipped-data folder points into it.
class StorageTest : public ::testing::Test {
 protected:
  StorageTest() {
    palvotest::EnsureQtApp();
    paths::SetShippedDataDir(m_dir.path());
  }
  ~StorageTest() override { paths::SetShippedDataDir(QString()); }

  QString Path(const QString& name) const { return m_dir.filePath(name); }
  // A connection on a file of the folder, opened.
  std::unique_ptr<TDBConnection> OpenDB(const QString& name) {
    auto c = std::make_unique<TDBConnection>();
    EXPECT_TRUE(c->Open(Path(name)));
    return c;
  }

  QTemporaryDir m_dir;
};

}  // namespace quarv::modeltest
