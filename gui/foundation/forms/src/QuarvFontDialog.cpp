/*
 * Runs Qt's font dialog, starting from Font and storing the chosen font there again.
 */
#include "quarv/QuarvFontDialog.h"

#include <QFontDialog>

namespace quarv {

std::unique_ptr<QDialog> TQuarvFontDialog::CreateDialog(QWidget* parent) {
  auto dialog = std::make_unique<QFontDialog>(parent);
  dialog->setOption(QFontDialog::DontUseNativeDialog);
  // Restricts the list to fonts that scale to any size.
  dialog->setOption(QFontDialog::ScalableFonts);
  dialog->setCurrentFont(Font);
  return dialog;
}

// The cast relies on CreateDialog having made the dialog.
void TQuarvFontDialog::ReadBack(QDialog& dialog) { Font = static_cast<QFontDialog&>(dialog).currentFont(); }

}  // namespace quarv
