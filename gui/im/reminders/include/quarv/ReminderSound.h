#pragma once

// The notices' sounds: once, through the player registered in the services
// object (a test's recording player) or else the program's idle-time player.
//
// GUI thread only.

#include <QString>

namespace quarv::reminder {

void PlaySoundOnce(const QString& fileName);

// A link colour of the notices (RGB 1, 146, 215) as a style sheet.
QString LinkStyle();

// The format with each "%s" replaced in turn by the arguments (never
// re-read, so an argument holding "%s" stays as it is).
QString FormatS(const QString& format, const QStringList& args);

}  // namespace quarv::reminder
