/*
 * Builds a directory-only file dialog from the caption, root and path, and writes the chosen
 * folder back with a trailing delimiter.
 */
#include "quarv/QuarvPathDialog.h"

#include <QFileDialog>
#include <QUrl>

#include "FileDialogIcons.h"
#include "quarv/QuarvSystem.h"

namespace quarv {

std::unique_ptr<QDialog> TQuarvPathDialog::CreateDialog(QWidget* parent) {
  // A folder that does not exist is dropped here, so the dialog starts in Root instead.
  if (!DirectoryExists(Path)) Path.clear();
  auto dialog = std::make_unique<QFileDialog>(parent, Caption);
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setIconProvider(FileDialogIcons());
  dialog->setOption(QFileDialog::ShowDirsOnly);
  dialog->setFileMode(QFileDialog::Directory);
  if (!Root.isEmpty()) dialog->setSidebarUrls({QUrl::fromLocalFile(Root)});
  if (!Path.isEmpty()) {
    dialog->setDirectory(Path);
  } else if (!Root.isEmpty()) {
    dialog->setDirectory(Root);
  }
  return dialog;
}

void TQuarvPathDialog::ReadBack(QDialog& dialog) {
  const QString chosen = static_cast<QFileDialog&>(dialog).selectedFiles().value(0);
  // An empty selection leaves Path as it was.
  if (!chosen.isEmpty()) Path = IncludeTrailingPathDelimiter(chosen);
}

}  // namespace quarv
