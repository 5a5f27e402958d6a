/*
 * Keeps a font description (name, size, style, colour, alpha) and derives a QFont and a text brush
 * from it on demand. Each of the two has its own stale flag, which the setters raise through
 * Changed and the getters clear after rebuilding. New fonts start from the menu font, and names
 * that are not installed are replaced when the QFont is built. The menu font, the list of families
 * and the default name are worked out once and then kept for the life of the process.
 */
#include "quarv/QuarvFont.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPalette>
#include <QPolygonF>
#include <QScreen>
#include <QTransform>
#include <algorithm>
#include <array>
#include <cmath>

#include "GdipHelpers.h"
#include "Logging.h"
#include "quarv/QuarvConvert.h"
#include "quarv/QuarvGpfn.h"
#include "quarv/QuarvSystem.h"

using namespace quarv::gdip;

namespace quarv {

const TClassInfo& TQuarvFont::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TQuarvFont>(QStringLiteral("TQuarvFont"), &TQuarvPersistent::StaticClassInfo())
          .Prop(QStringLiteral("Alpha"), &TQuarvFont::Alpha, &TQuarvFont::SetAlpha)
          .Prop(QStringLiteral("Color"), &TQuarvFont::Color, &TQuarvFont::SetColor)
          .Prop(QStringLiteral("Name"), &TQuarvFont::Name, &TQuarvFont::SetName)
          .Prop(QStringLiteral("Size"), &TQuarvFont::Size, &TQuarvFont::SetSize)
          .Prop(QStringLiteral("Style"), &TQuarvFont::Style, &TQuarvFont::SetStyle)
          .Build();
  return info;
}

namespace {

// Qt reports a size of -1 in the unit a font was not set in, so both are tried. A 16 pixel font
// gives 16 * 72 / kDefaultDpi points; 9 is the fallback when neither size is positive.
double PointSizeOf(const QFont& font) {
  if (font.pointSizeF() > 0) return font.pointSizeF();
  // A pixel-sized font, at the screen density the sizes were designed for.
  if (font.pixelSize() > 0) return font.pixelSize() * 72.0 / kDefaultDpi;
  return 9.0;
}

TFontStyles StylesOf(const QFont& font) {
  TFontStyles styles;
  if (font.bold()) styles.Include(fsBold);
  if (font.italic()) styles.Include(fsItalic);
  if (font.underline()) styles.Include(fsUnderline);
  if (font.strikeOut()) styles.Include(fsStrikeOut);
  return styles;
}

}  // namespace

TQuarvFont::TQuarvFont() {
  const TVclFont& menu = GetMenuFont();
  m_size = static_cast<float>(PointSizeOf(menu.Font));
  m_name = menu.Font.family();
  m_style = StylesOf(menu.Font);
  m_color = menu.Color;
}

// Colour and alpha touch the brush alone, so changing them does not cost a new QFont. Both flags
// are raised before listeners run.
void TQuarvFont::Changed(bool fontChanged, bool brushChanged) {
  if (fontChanged) m_fontDirty = true;
  if (brushChanged) m_brushDirty = true;
  Q_EMIT OnChange.Changed();
}

void TQuarvFont::SetAlpha(uint8_t value) {
  if (m_alpha == value) return;
  m_alpha = value;
  Changed(false, true);
}

void TQuarvFont::SetColor(TColor value) {
  if (m_color == value) return;
  m_color = value;
  Changed(false, true);
}

void TQuarvFont::SetName(const QString& value) {
  if (m_name == value) return;
  m_name = value;
  Changed(true, false);
}

void TQuarvFont::SetSize(float value) {
  // The sign is dropped before the comparison, so setting -12 on a 12 point font changes nothing
  // and sends no signal.
  value = std::fabs(value);
  if (m_size == value) return;
  m_size = value;
  Changed(true, false);
}

void TQuarvFont::SetStyle(TFontStyles value) {
  if (m_style == value) return;
  m_style = value;
  Changed(true, false);
}

// Works on a copy and hands it to SetStyle, which stays silent if the flag already had the wanted
// state.
void TQuarvFont::SetStyleFlag(TFontStyle style, bool include) {
  TFontStyles styles = m_style;
  if (include) {
    styles.Include(style);
  } else {
    styles.Exclude(style);
  }
  SetStyle(styles);
}

// Each setter signals for itself, so listeners can be called up to four times and may see a
// half-assigned font. Alpha keeps its value.
void TQuarvFont::Assign(const TVclFont& font) {
  SetSize(static_cast<float>(PointSizeOf(font.Font)));
  SetName(font.Font.family());
  SetStyle(StylesOf(font.Font));
  SetColor(font.Color);
}

void TQuarvFont::AssignTo(TVclFont& font) const {
  // The target gets whole points: 8.25 becomes 8. A size below 0.5 rounds to 0, which QFont does
  // not accept, so the target then keeps its own size.
  const int points = static_cast<int>(std::lround(m_size));
  if (points > 0) font.Font.setPointSize(points);
  font.Font.setFamily(m_name);
  font.Font.setBold(m_style.Contains(fsBold));
  font.Font.setItalic(m_style.Contains(fsItalic));
  font.Font.setUnderline(m_style.Contains(fsUnderline));
  font.Font.setStrikeOut(m_style.Contains(fsStrikeOut));
  font.Color = m_color;
}

const QFont& TQuarvFont::GetGPFont() const {
  if (m_fontDirty) {
    const QStringList& installed = GetInstalledFontNames();
    // An unknown name is replaced in the built font alone; m_name stays as set, so Name() and
    // AssignTo still give the requested family.
    const bool known = !m_name.isEmpty() && installed.contains(m_name, Qt::CaseInsensitive);
    QFont font(known ? m_name : GetDefaultFontName());
    // With a size of 0, QFont keeps its default size.
    if (m_size > 0) font.setPointSizeF(static_cast<qreal>(m_size));
    font.setBold(m_style.Contains(fsBold));
    font.setItalic(m_style.Contains(fsItalic));
    font.setUnderline(m_style.Contains(fsUnderline));
    font.setStrikeOut(m_style.Contains(fsStrikeOut));
    m_font = font;
    m_fontDirty = false;
  }
  return m_font;
}

const QBrush& TQuarvFont::GetBrush() const {
  if (m_brushDirty) {
    m_brush = QBrush(ArgbColor(TQuarvGpfn::MakeAlphaColor(m_alpha, m_color)));
    m_brushDirty = false;
  }
  return m_brush;
}

bool IsFontBold(const TQuarvFont& font) { return font.Style().Contains(fsBold); }

// The first call fixes the result, so it belongs after the application object exists; without one,
// the font is a plain QFont.
const TVclFont& GetMenuFont() {
  static const TVclFont font = [] {
    TVclFont f;
    // The per-class lookup for "QMenu" belongs to QApplication; a QGuiApplication without widgets
    // has just the general font.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
      f.Font = QApplication::font("QMenu");
    } else if (qGuiApp) {
      f.Font = QGuiApplication::font();
    }
    // The family actually used, not an alias such as "Sans Serif".
    if (qGuiApp) f.Font.setFamily(QFontInfo(f.Font).family());
    f.Color = clMenuText;
    return f;
  }();
  return font;
}

const QStringList& GetInstalledFontNames() {
  // Evaluated once: a call before the application exists would fix an empty list, and families
  // added later do not appear.
  static const QStringList names = qGuiApp ? QFontDatabase::families() : QStringList();
  return names;
}

QString GetDefaultFontName() {
  static const QString name = [] {
    const QStringList& installed = GetInstalledFontNames();
    for (const QString& candidate :
         {GetMenuFont().Font.family(), QStringLiteral("Tahoma"), QStringLiteral("Arial")}) {
      // The first installed candidate wins, in its own spelling rather than that of the list. If
      // none matches, the first installed family is used, which needs a list that is not empty.
      if (!candidate.isEmpty() && installed.contains(candidate, Qt::CaseInsensitive)) return candidate;
    }
    QuarvAssert(!installed.isEmpty(), QStringLiteral("No font is installed"));
    return installed.first();
  }();
  return name;
}

}  // namespace quarv
