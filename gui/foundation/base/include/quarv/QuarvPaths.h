#pragma once

// One place for the GUI's folders on Linux:
//   per-user data  $XDG_DATA_HOME/Palvo/ (default ~/.local/share/Palvo/)
//   shipped data   beside the binaries in the build tree, ../share/palvo/ when installed
// Folders carry one trailing "/". Shipped names (language folders, skins,
// pictures) are matched without regard to case.
//
// Any thread; the shipped folder override is set once at start-up or by tests.

#include <QString>

namespace quarv::paths {

// The name of the per-user folder and of the program: "Palvo".
QString AppName();
// The running program's file, resolved through /proc/self/exe.
QString ProgramFile();
QString ProgramDir();
// The program's file name without folder and extension.
QString ProgramBaseName();
// $XDG_DATA_HOME when it is absolute, else $HOME/.local/share; empty when
// neither can be found (never a folder relative to the current one).
QString DataHomeDir();
// $XDG_CONFIG_HOME when absolute, else $HOME/.config; empty when unknown.
QString ConfigHomeDir();
// The first folder of $XDG_CONFIG_DIRS (default /etc/xdg).
QString SystemConfigDir();

QString ShippedDataDir();
// Replaces the shipped data folder (an empty text restores the default).
void SetShippedDataDir(const QString& folder);

// The existing entry under a folder whose relative path matches without
// regard to case, component by component (exact matches first); the plain
// joined path when nothing matches.
QString ResolveCaseInsensitive(const QString& folder, const QString& relativePath);
// ResolveCaseInsensitive under the shipped data folder.
QString ShippedPath(const QString& relativePath);

}  // namespace quarv::paths
