#pragma once

// File and folder helpers, the per-user data folder, and the stand-ins for
// the registry: shell folders are XDG folders and the Run key is the XDG
// autostart folder (one ".desktop" file per entry, its Exec line the
// command line). Stateless; any thread.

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

enum TRegRootKey { rkCurrentUser, rkLocalMachine };

class TQuarvRegfn {
 public:
  // "AppData", "Local AppData", "Personal", "Desktop", "My Pictures",
  // "My Music", "My Video", "Cache" as XDG folders with a trailing "/";
  // empty for other names or when the folder cannot be found.
  static QString GetShellFolder(const QString& valueName);
  static QString GetAppDataDir() { return GetShellFolder(QStringLiteral("AppData")); }
  static QString GetPersonalDir() { return GetShellFolder(QStringLiteral("Personal")); }
  // The autostart folder of the root: the user's or the system's.
  static QString AutostartDir(TRegRootKey root);
  // True when an entry starts the command line (compared without regard to case).
  static bool IsAutoRun(const QString& commandLine, TRegRootKey root);
  // An existing entry for the command line is removed when add is false and
  // kept otherwise (true either way); with none, add writes one named after
  // the program. False on any error.
  static bool SetAutoRun(const QString& commandLine, bool add, TRegRootKey root);
  // True when the system's autostart folder can be written (or created).
  static bool CanWriteMachineRun();
};

// The per-user data folder "<data home>/Palvo/", created with its parents
// when missing. Raises EFCreateError when there is no data home at all
// (never a folder relative to the current one).
QString GetAppDataPath();

}  // namespace quarv
