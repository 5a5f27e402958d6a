#pragma once

// Whole-file reads and writes for the fuzz targets that work on files.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace palvo::fuzz {

// The file's bytes; empty when it cannot be read.
inline QByteArray ReadAll(const QString& fileName) {
  QFile file(fileName);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool WriteAll(const QString& fileName, const QByteArray& bytes) {
  QFile file(fileName);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

}  // namespace palvo::fuzz
