/*
 * Presets small avatars and turns the large selected avatar off.
 */
#include "quarv/WBPageThumbDrawOptions.h"

namespace quarv {

TWBPageThumbDrawOptions::TWBPageThumbDrawOptions(QWidget* owningControl) : TBaseDrawOptions(owningControl) {
  SetAvatarSize(aseSmall);
  SetAvatarSelBig(false);
}

}  // namespace quarv
