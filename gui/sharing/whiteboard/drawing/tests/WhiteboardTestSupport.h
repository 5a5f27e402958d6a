#pragma once

// The fixture of the whiteboard drawing tests: Qt's offscreen application,
// the shipped pictures of the build folder (the hand), a fresh data home for
// the GUI log, the seed corpus of the payload fuzz target as the golden
// texts, and probes of drawn pictures.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <functional>

#include "QStringPrinter.h"
#include "QtTestLoop.h"
#include "quarv/PalvoLog.h"
#include "quarv/QuarvPaths.h"

namespace quarv::wbtest {

// The fixed font of every drawn text.
inline const QString kTestFont = QStringLiteral("DejaVu Sans");

inline QString CorpusFile(const QString& name) {
  return qEnvironmentVariable("PALVO_WB_CORPUS") + QLatin1Char('/') + name;
}

inline QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QString LogText() { return QString::fromUtf8(ReadFile(GetLogFileName(PalvoLog().LogFolder()))); }

inline QImage Filled(int width, int height, QColor colour = Qt::white) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(colour);
  return image;
}

// The pixels of the area that match.
inline int CountPixels(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& match) {
  int count = 0;
  const QRect in = area.intersected(image.rect());
  for (int y = in.top(); y <= in.bottom(); ++y)
    for (int x = in.left(); x <= in.right(); ++x)
      if (match(image.pixel(x, y))) ++count;
  return count;
}

// The bounding box of the matching pixels; empty when none.
inline QRect InkBounds(const QImage& image, const std::function<bool(QRgb)>& match) {
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (match(image.pixel(x, y))) box = box.united(QRect(x, y, 1, 1));
  return box;
}

inline bool NotWhite(QRgb p) { return (p & 0xFFFFFFu) != 0xFFFFFFu; }
inline bool Reddish(QRgb p) { return qRed(p) > 150 && qGreen(p) < 110 && qBlue(p) < 110; }

class WhiteboardTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    palvotest::EnsureQtApp();
    // The log of drawing failures goes to a data home of the program's own.
    static QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    paths::SetShippedDataDir(qEnvironmentVariable("PALVO_BIN_DIR"));
  }

  // A picture under <build>/screenshots/sharing/whiteboard/.
  static void SaveSheet(const QImage& image, const QString& name) {
    const QString folder = qEnvironmentVariable("PALVO_SCREENSHOT_DIR");
    ASSERT_FALSE(folder.isEmpty());
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"))) << name.toStdString();
  }
};

}  // namespace quarv::wbtest
