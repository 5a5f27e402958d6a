#pragma once

// Helpers of the drawing, skin and picture tests: a fresh shipped-data
// folder per test, pictures written by code, pixel probes.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "quarv/QuarvPaths.h"

namespace quarv::test {

// Plain colours of the drawing tests.
constexpr QRgb kRed = 0xFFFF0000u;
constexpr QRgb kGreen = 0xFF00FF00u;
constexpr QRgb kBlue = 0xFF0000FFu;
constexpr QRgb kYellow = 0xFFFFFF00u;
constexpr QRgb kMagenta = 0xFFFF00FFu;
constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kClear = 0x00000000u;

// The project's shipped data in the source tree.
inline QString SourceDataDir() { return qEnvironmentVariable("PALVO_SOURCE_DIR") + QStringLiteral("/data/"); }

// The build folder (the parent of build/bin).
inline QString BuildDir() {
  return QFileInfo(qEnvironmentVariable("PALVO_BIN_DIR") + QStringLiteral("/..")).canonicalFilePath();
}

inline QImage Filled(int w, int h, QRgb colour) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(colour);
  return image;
}

// WriteAll with the folder created first.
inline void WriteFile(const QString& path, const QByteArray& data) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  WriteAll(path, data);
}

inline void SavePicture(const QString& path, const QImage& image, const char* format = "PNG") {
  QDir().mkpath(QFileInfo(path).absolutePath());
  ASSERT_TRUE(image.save(path, format)) << path.toStdString();
}

// A strip of equal-width frames of the given colours side by side.
inline QImage Strip(const std::vector<QRgb>& colours, int frameWidth, int height) {
  QImage image(frameWidth * static_cast<int>(colours.size()), height, QImage::Format_ARGB32);
  QPainter p(&image);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  for (size_t i = 0; i < colours.size(); ++i) {
    p.fillRect(static_cast<int>(i) * frameWidth, 0, frameWidth, height, QColor::fromRgba(colours[i]));
  }
  return image;
}

inline bool Near(QRgb a, QRgb b, int tolerance) {
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance && std::abs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

// Points the shipped data folder at a fresh temporary folder for one test.
class ShippedDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    ASSERT_TRUE(m_dir.isValid());
    paths::SetShippedDataDir(m_dir.path());
  }
  void TearDown() override { paths::SetShippedDataDir(QString()); }
  QString Path(const QString& relative) const { return m_dir.filePath(relative); }
  // Copies a shipped skin of the source tree into the folder.
  void CopyShippedSkin(const QString& name) {
    const QString from = SourceDataDir() + QStringLiteral("Skins/") + name;
    const QString to = Path(QStringLiteral("Skins/") + name);
    CopyTree(from, to);
  }
  static void CopyTree(const QString& from, const QString& to) {
    QDir().mkpath(to);
    const QDir source(from);
    for (const QFileInfo& entry : source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
      const QString target = to + QLatin1Char('/') + entry.fileName();
      if (entry.isDir()) {
        CopyTree(entry.filePath(), target);
      } else {
        QFile::copy(entry.filePath(), target);
      }
    }
  }
  QTemporaryDir m_dir;
};

}  // namespace quarv::test
