/*
 * Measures and draws single characters of rich text. A character stores a font ID and resolves it
 * through the FontLookup callback that its list installs with Hook. Its size and glyph offset are
 * measured on first need and cached until the value or font ID changes. Measuring and drawing both
 * go through RichTextGPFont, so the ink lands in the measured box.
 */
#include "quarv/RichChar.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "ModelLogging.h"

namespace quarv {

namespace {
constexpr char16_t kSpace = 0x0020;
constexpr char16_t kIdeographicSpace = 0x3000;
}  // namespace

// Converts the point size to whole pixels: 12 points at 96 dpi give 12 * 96 / 72 = 16 pixels.
QFont RichTextGPFont(const TQuarvFont& font) {
  // Far beyond any page's height; bigger sizes only cost memory and time.
  constexpr double kMaxPointSize = 1000;
  constexpr double kPointsPerInch = 72;
  constexpr double kDefaultDpi = 96;
  QFont result = font.GetGPFont();
  double points = result.pointSizeF();
  // Written as a negated comparison so that NaN, which fails every comparison, is replaced as
  // well.
  if (!(points <= kMaxPointSize)) points = kMaxPointSize;
  // Measured as on the screen and drawn the same on any device: in pixels.
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi = screen ? screen->logicalDotsPerInchY() : kDefaultDpi;
  // Qt reports -1 for a font whose size was set in pixels; such a font is kept as it is.
  if (points > 0)
    result.setPixelSize(std::max(1, static_cast<int>(std::lround(points * dpi / kPointsPerInch))));
  return result;
}

const TQuarvFont& DefaultRichTextFont() {
  // Deliberately not freed, so the returned reference stays valid even while static objects are
  // destroyed at exit.
  static const TQuarvFont* const font = New<TQuarvFont>().release();
  return *font;
}

const TClassInfo& TRichChar::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TRichChar>(QStringLiteral("TRichChar"), &TQuarvPersistent::StaticClassInfo())
          .Prop(QStringLiteral("FontID"), &TRichChar::FontID, &TRichChar::SetFontID)
          .Prop(QStringLiteral("Value"), &TRichChar::ValueCode, &TRichChar::SetValueCode)
          .Build();
  return info;
}

void TRichChar::SetFontID(int value) {
  if (value == m_fontID) return;
  m_fontID = value;
  m_stale = true;
}

void TRichChar::SetValue(char16_t value) {
  if (value == m_value) return;
  m_value = value;
  m_stale = true;
}

// Checked before the cast, which would wrap silently: 0x10041 would become 0x0041, the letter A. A
// rejected value leaves the old one in place.
void TRichChar::SetValueCode(int value) {
  if (value < 0 || value > 0xFFFF) {
    qCWarning(lcModel) << "rich-text character value out of range:" << value;
    return;
  }
  SetValue(static_cast<char16_t>(value));
}

const TQuarvFont& TRichChar::GetFont() const {
  if (const TRefFont* font = FontLookup ? FontLookup(m_fontID) : nullptr) return *font;
  return DefaultRichTextFont();
}

QSizeF TRichChar::GetSize() const {
  if (!m_stale) return m_size;
  const TRefFont* font = FontLookup ? FontLookup(m_fontID) : nullptr;
  if (!font)
    qCWarning(lcModel) << "rich-text character without its font" << m_fontID << "- the default font is used";
  const QFontMetricsF metrics(
      RichTextGPFont(font ? static_cast<const TQuarvFont&>(*font) : DefaultRichTextFont()));
  const QString text = QString(QChar(m_value));
  if (m_value == kSpace || m_value == kIdeographicSpace) {
    // Spaces have no ink: their advance and the line's height.
    const double advance = metrics.horizontalAdvance(text);
    // An ideographic space takes twice its measured advance, so an advance of 8 makes it 16 wide.
    m_size = QSizeF(m_value == kIdeographicSpace ? 2 * advance : advance, metrics.height());
    m_glyphOffset = QPointF(0, -metrics.ascent());
  } else {
    // The rectangle is relative to the origin on the baseline, so its top is usually negative.
    // With a top left of (1, -12), Draw puts the origin at x - 1 and y + 12.
    const QRectF tight = metrics.tightBoundingRect(text);
    m_size = tight.size();
    m_glyphOffset = tight.topLeft();
  }
  m_stale = false;
  return m_size;
}

void TRichChar::Draw(QPainter& g, double x, double y) const {
  // Called for its side effect: it refreshes m_glyphOffset, which is used below.
  GetSize();
  const TQuarvFont& font = GetFont();
  g.setFont(RichTextGPFont(font));
  g.setPen(QPen(font.GetBrush(), 1));
  // The measured box starts at the glyph's ink, not at its origin on the baseline.
  g.drawText(QPointF(x - m_glyphOffset.x(), y - m_glyphOffset.y()), QString(QChar(m_value)));
}

// ---- TRichCharList ----

const TClassInfo& TRichCharList::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TRichCharList>(QStringLiteral("TRichCharList"), &TQuarvObjectList::StaticClassInfo())
          .Build();
  return info;
}

std::unique_ptr<TQuarvBase> TRichCharList::CreateItem(const QString& nodeName) const {
  if (nodeName.compare(QLatin1String("TRichChar"), Qt::CaseInsensitive) != 0) return nullptr;
  auto c = New<TRichChar>();
  // Without the hook the character would have no lookup and would fall back to the default font.
  Hook(*c);
  return c;
}

void TRichCharList::Hook(TRichChar& c) const {
  // Captures the list by address, so a hooked character must not resolve its font after the list
  // is gone.
  c.FontLookup = [this](int id) { return FindFont(id); };
}

}  // namespace quarv
