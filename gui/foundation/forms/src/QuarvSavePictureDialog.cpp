/*
 * Gives the save dialog the same picture filter as the open dialog.
 */
#include "quarv/QuarvSavePictureDialog.h"

#include "quarv/QuarvOpenPictureDialog.h"

namespace quarv {

TQuarvSavePictureDialog::TQuarvSavePictureDialog() { Filter = PictureFilter(); }

}  // namespace quarv
