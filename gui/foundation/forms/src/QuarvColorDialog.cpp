/*
 * Runs Qt's colour dialog with a colour and a text of custom colours, and reads both back. The
 * text has one "ColorA=0000FF" line per custom colour, in hexadecimal with red in the lowest byte.
 * CreateDialog loads it into Qt's custom colours, and ReadBack writes it anew from them.
 */
#include "quarv/QuarvColorDialog.h"

#include <QColorDialog>
#include <QStringList>

namespace quarv {

namespace {

// The colour dialog keeps this many custom colours, named "ColorA" to "ColorP".
constexpr int kCustomColorCount = 16;

// Index 0 gives "ColorA", index 15 "ColorP".
QString CustomColorKey(int index) { return QStringLiteral("Color") + QChar(u'A' + index); }

// The system's colour value (blue, green, red from the high byte down).
QColor FromColorRef(uint value) { return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF); }
// Red 0x12, green 0x34 and blue 0x56 give 0x563412; alpha is dropped.
uint ToColorRef(const QColor& color) {
  return static_cast<uint>(color.red()) | (static_cast<uint>(color.green()) << 8) |
         (static_cast<uint>(color.blue()) << 16);
}

// Qt keeps the custom colours for the whole application, not per dialog, so all are reset to white
// first; otherwise those of an earlier dialog would show through where the text has no entry.
void ApplyCustomColors(const QString& text) {
  for (int i = 0; i < kCustomColorCount; ++i) QColorDialog::setCustomColor(i, QColor(Qt::white));
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) continue;
    const QString key = line.left(eq).trimmed();
    for (int i = 0; i < kCustomColorCount; ++i) {
      if (key.compare(CustomColorKey(i), Qt::CaseInsensitive) != 0) continue;
      bool ok = false;
      const uint value = line.mid(eq + 1).trimmed().toUInt(&ok, 16);
      // A value that is not hexadecimal leaves the slot white; bits above the lower 24 are
      // ignored.
      if (ok) QColorDialog::setCustomColor(i, FromColorRef(value & 0xFFFFFF));
    }
  }
}

QString ReadCustomColors() {
  QStringList lines;
  for (int i = 0; i < kCustomColorCount; ++i) {
    // Padded to six digits: pure red is 0xFF and becomes "0000FF".
    const QString value = QString::number(ToColorRef(QColorDialog::customColor(i)), 16)
                              .toUpper()
                              .rightJustified(6, QLatin1Char('0'));
    lines.append(CustomColorKey(i) + QLatin1Char('=') + value);
  }
  return lines.join(QLatin1Char('\n'));
}

}  // namespace

std::unique_ptr<QDialog> TQuarvColorDialog::CreateDialog(QWidget* parent) {
  auto dialog = std::make_unique<QColorDialog>(parent);
  dialog->setOption(QColorDialog::DontUseNativeDialog);
  ApplyCustomColors(CustomColors);
  dialog->setCurrentColor(Color);
  return dialog;
}

void TQuarvColorDialog::ReadBack(QDialog& dialog) {
  // The cast relies on the dialog being the one CreateDialog made.
  Color = static_cast<QColorDialog&>(dialog).currentColor();
  CustomColors = ReadCustomColors();
}

}  // namespace quarv
