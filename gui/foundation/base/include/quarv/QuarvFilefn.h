#pragma once

// File and folder helpers and the per-user data folder. Stateless; any
// thread.

#include <QString>
#include <QStringList>
#include <cstdint>

namespace quarv {

class TQuarvFilefn {
 public:
  // Deletes the folder with all its files and subfolders; entries that
  // cannot be deleted are left without error.
  static void DeleteDir(const QString& folder);
  // Appends the full path of every matching file; with recursive, also
  // descends into the subfolders whose names match the mask.
  static void FindFiles(const QString& folder, const QString& mask, bool recursive, QStringList& list);
  // Appends every subfolder with a trailing "/"; with recursive, each one's
  // subfolders right after it.
  static void FindDirs(const QString& folder, QStringList& list, bool recursive);
  // Creates the folder part of a file path when it does not exist.
  static void ForceFileDir(const QString& filePath);
  // The running program's folder (links resolved) with a trailing "/".
  static QString GetAppPath();
  static QString GetExeDir();
  // 0 when the file does not exist or cannot be opened for reading.
  static int64_t GetFileSize(const QString& fileName);
  // The resolved form of a path; empty when it cannot be resolved.
  static QString GetLongPathName(const QString& path);
  // The folder of the module holding an address (null: the program).
  static QString GetModuleDir(const void* module);
  // A short size text: "532 bytes", "1.30 KB", "22.9 KB", "2.28 MB".
  static QString FormatFileSize(int64_t bytes);
};

// The per-user data folder "<data home>/Palvo/", created with its parents
// when missing. Raises EFCreateError when there is no data home at all
// (never a folder relative to the current one).
QString GetAppDataPath();

}  // namespace quarv
