#include "quarv/QuarvFileDialog.h"

#include <QFileDialog>
#include <QRegularExpression>
#include <algorithm>

namespace quarv {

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
    description.remove(kNamedPatterns);
    result.append(QStringLiteral("%1 (%2)").arg(description, patterns.join(QLatin1Char(' '))));
  }
  return result;
}

std::unique_ptr<QDialog> TQuarvFileDialog::CreateDialog(QWidget* parent) {
  auto dialog = std::make_unique<QFileDialog>(parent, Title, InitialDir);
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  if (ForSaving()) {
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
  } else {
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(AllowMultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  }
  const QStringList filters = ConvertFilter(Filter);
  if (!filters.isEmpty()) {
    dialog->setNameFilters(filters);
    dialog->selectNameFilter(filters.value(std::clamp(FilterIndex, 1, static_cast<int>(filters.size())) - 1));
  }
  if (!DefaultExt.isEmpty()) dialog->setDefaultSuffix(DefaultExt);
  if (!FileName.isEmpty()) dialog->selectFile(FileName);
  return dialog;
}

void TQuarvFileDialog::ReadBack(QDialog& dialog) {
  auto& files = static_cast<QFileDialog&>(dialog);
  Files = files.selectedFiles();
  FileName = Files.value(0);
  const qsizetype filter = files.nameFilters().indexOf(files.selectedNameFilter());
  if (filter >= 0) FilterIndex = static_cast<int>(filter) + 1;
}

}  // namespace quarv
