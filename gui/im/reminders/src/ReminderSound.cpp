/*
 * Plays a sound once through the registered player, or through TPalvofn when there is none, and
 * supplies the link colour and text formatting that the reminder forms share.
 */
#include "quarv/ReminderSound.h"

#include <QStringList>

#include "quarv/GuiServices.h"
#include "quarv/PalvoUtils.h"
#include "quarv/SoundPlayer.h"

namespace quarv::reminder {

void PlaySoundOnce(const QString& fileName) {
  if (fileName.isEmpty()) return;
  if (TSoundPlayer* player = GuiServices().Get<TSoundPlayer>()) {
    player->Play(fileName, false);
    return;
  }
  TPalvofn::PlaySound(fileName, false);
}

QString LinkStyle() { return QStringLiteral("color: rgb(1, 146, 215);"); }

QString FormatS(const QString& format, const QStringList& args) {
  const QStringList parts = format.split(QStringLiteral("%s"));
  QString out = parts.value(0);
  // Missing arguments become empty text: "a%sb%sc" with the one argument "x" gives "axbc".
  for (int i = 1; i < parts.size(); ++i) out += args.value(i - 1) + parts.at(i);
  return out;
}

}  // namespace quarv::reminder
