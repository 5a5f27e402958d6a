#pragma once

// The stand-ins for the registry: shell folders are XDG folders and the Run
// key is the XDG autostart folder (one ".desktop" file per entry, its Exec
// line the command line). Stateless; any thread.

#include <QString>

namespace quarv {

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

}  // namespace quarv
