/*
 * Runs Qt's file dialog for opening or saving, with filters given in the "description|patterns"
 * form. CreateDialog converts the filters and passes on the file name, folder and suffix; ReadBack
 * stores the chosen files and filter. The pictures come from one icon provider shared by the
 * dialogs, which caches its look-ups.
 */
#include "quarv/QuarvFileDialog.h"

#include <QAbstractFileIconProvider>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <map>
#include <optional>

#include "FileDialogIcons.h"
#include "quarv/IconSet.h"
#include "quarv/QuarvPaths.h"

namespace quarv {

namespace {

// Maps the dialog's icon types and files to names in the icon set. Qt asks through const methods,
// so the cache is mutable.
class TIconSetFileIcons : public QAbstractFileIconProvider {
 public:
  QIcon icon(IconType type) const override {
    switch (type) {
      case Computer:
        return Named(QStringLiteral("computer"));
      case Desktop:
        return Named(QStringLiteral("user-desktop"));
      case Trashcan:
        return Named(QStringLiteral("user-trash"));
      case Network:
      case Drive:
        return Named(QStringLiteral("drive-harddisk"));
      case Folder:
        return Named(QStringLiteral("folder"));
      case File:
        return Named(QStringLiteral("text-x-generic"));
    }
    return QIcon();
  }
  QIcon icon(const QFileInfo& info) const override {
    // A root is a directory as well, so it has to be tested first.
    if (info.isRoot()) return icon(Drive);
    if (info.isDir())
      return info.absoluteFilePath() == QDir::homePath() ? Named(QStringLiteral("user-home")) : icon(Folder);
    return icon(File);
  }

 private:
  // Looked up once per name, set of colours and data folder, a missing one
  // too: a folder lists many files, and each look-up reads the icon folders.
  QIcon Named(const QString& name) const {
    TLookedUp& entry = m_icons[name];
    const QString folder = paths::ShippedDataDir();
    // An entry just created has no colours yet and is looked up; later calls repeat that only if
    // the colours or the folder changed. A null icon is kept like any other.
    if (!entry.colors.has_value() || !(*entry.colors == TIconSet::Colors()) || entry.folder != folder) {
      entry.colors = TIconSet::Colors();
      entry.folder = folder;
      entry.icon = TIconSet::Icon(name);
    }
    return entry.icon;
  }
  struct TLookedUp {
    std::optional<TIconColors> colors;
    QString folder;
    QIcon icon;
  };
  mutable std::map<QString, TLookedUp> m_icons;
};

}  // namespace

QAbstractFileIconProvider* FileDialogIcons() {
  // QFileDialog does not take ownership of its icon provider, so this one may outlive and serve
  // every dialog.
  static TIconSetFileIcons icons;
  return &icons;
}

// Turns pairs of description and patterns into Qt's name filters: "Text|*.txt;*.log|All|*.*" gives
// "Text (*.txt *.log)" and "All (*)". A last part without a partner is dropped.
QStringList TQuarvFileDialog::ConvertFilter(const QString& filter) {
  QStringList result;
  const QStringList parts = filter.split(QLatin1Char('|'));
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& pattern : patterns) {
      pattern = pattern.trimmed();
      // Names without an extension are files too.
      if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
    }
    // A description that names its patterns already ("History files
    // (*.db9)") gets them once, as the dialog lists them.
    static const QRegularExpression kNamedPatterns(QStringLiteral("\\s*\\(\\s*[^()]*\\*[^()]*\\)\\s*$"));
    QString description = parts.at(i).trimmed();
    // Removes only a closing bracket group that contains a star: "Report (old)" stays whole.
    description.remove(kNamedPatterns);
    // Both values go in with one arg call, so a "%1" or "%2" within the description is not
    // replaced.
    result.append(QStringLiteral("%1 (%2)").arg(description, patterns.join(QLatin1Char(' '))));
  }
  return result;
}

std::unique_ptr<QDialog> TQuarvFileDialog::CreateDialog(QWidget* parent) {
  auto dialog = std::make_unique<QFileDialog>(parent, Title, InitialDir);
  // Qt's own dialog is needed for the icon provider to take effect.
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setIconProvider(FileDialogIcons());
  if (ForSaving()) {
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
  } else {
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(AllowMultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  }
  const QStringList filters = ConvertFilter(Filter);
  // With no filters the clamp below would have an upper bound under its lower one.
  if (!filters.isEmpty()) {
    dialog->setNameFilters(filters);
    // FilterIndex counts from 1 and is forced into range: with two filters, 0 selects the first
    // and 5 the second.
    dialog->selectNameFilter(filters.value(std::clamp(FilterIndex, 1, static_cast<int>(filters.size())) - 1));
  }
  if (!DefaultExt.isEmpty()) dialog->setDefaultSuffix(DefaultExt);
  if (!FileName.isEmpty()) dialog->selectFile(FileName);
  return dialog;
}

void TQuarvFileDialog::ReadBack(QDialog& dialog) {
  auto& files = static_cast<QFileDialog&>(dialog);
  Files = files.selectedFiles();
  // Empty if nothing is selected.
  FileName = Files.value(0);
  const qsizetype filter = files.nameFilters().indexOf(files.selectedNameFilter());
  // Back to counting from 1; a filter that is not in the list leaves the index unchanged.
  if (filter >= 0) FilterIndex = static_cast<int>(filter) + 1;
}

}  // namespace quarv
