/*
 * Defines the picture-file filter string shared by the open and save picture dialogs, and installs
 * it when the open dialog is constructed.
 */
#include "quarv/QuarvOpenPictureDialog.h"

namespace quarv {

QString PictureFilter() {
  return QStringLiteral(
      "All pictures (*.jpg;*.jpeg;*.png;*.bmp;*.gif;*.ico)|*.jpg;*.jpeg;*.png;*.bmp;*.gif;*.ico|"
      "JPEG image (*.jpg;*.jpeg)|*.jpg;*.jpeg|PNG image (*.png)|*.png|Bitmap (*.bmp)|*.bmp|"
      "GIF image (*.gif)|*.gif|Icon (*.ico)|*.ico");
}

TQuarvOpenPictureDialog::TQuarvOpenPictureDialog() { Filter = PictureFilter(); }

}  // namespace quarv
