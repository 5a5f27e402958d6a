/*
 * Keeps a sheet of text and paragraph styles that are addressed by number, and turns them into Qt
 * formats. New styles go at the end, and a style equal to a known one gets the number it already
 * has. A text style's number is its place in both m_textStyles and m_charFormats and its value in
 * m_textIndex, so the three must grow together. The number is also stored in the character format,
 * from which StyleNoOf reads it back.
 */
#include "quarv/RVStyleEx.h"

#include "quarv/BaseFrm.h"
#include "quarv/QuarvGpfn.h"

namespace quarv {

// Every field compared here decides whether AddParaStyle reuses a style; a field left out would
// merge styles that differ only in it.
bool TRVParaStyle::SameAs(const TRVParaStyle& other) const {
  return StyleName == other.StyleName && Alignment == other.Alignment && LeftIndent == other.LeftIndent &&
         SpaceBefore == other.SpaceBefore && SpaceAfter == other.SpaceAfter;
}

// The Normal styles go in first and so become number 0, the fallback for numbers out of range. The
// front() calls below rely on these entries.
TRVStyleEx::TRVStyleEx() {
  AddTextStyle(NormalTextStyle());
  m_paraStyles.push_back(NormalParaStyle());
}

// Styles with equal keys count as the same style. A bold link with the other flags off has the
// flags 1000100. The name's length comes before it, so name "ab" with family "cd" (2|abcd) stays
// apart from "abc" with "d" (3|abcd).
QString TRVStyleEx::KeyOf(const TRVTextStyle& style) {
  const QFont& font = style.Font.Font;
  const QLatin1Char bar('|');
  QString flags;
  for (const bool flag : {font.bold(), font.italic(), font.underline(), font.strikeOut(), style.Jump,
                          style.Standard, style.Unicode})
    flags += flag ? QLatin1Char('1') : QLatin1Char('0');
  return QString::number(style.Font.Color) + bar + QString::number(font.pointSize()) + bar + flags + bar +
         QString::number(style.StyleName.size()) + bar + style.StyleName + font.family();
}

TRVTextStyle TRVStyleEx::NormalTextStyle() {
  TRVTextStyle style;
  style.StyleName = QStringLiteral("Normal");
  style.Font.Font = formfn::DefaultFont();
  style.Font.Font.setPointSize(kDefaultFontSize);
  style.Font.Color = clWindowText;
  return style;
}

TRVParaStyle TRVStyleEx::NormalParaStyle() {
  TRVParaStyle style;
  style.StyleName = QStringLiteral("Normal");
  return style;
}

const TRVTextStyle& TRVStyleEx::TextStyle(int styleNo) const {
  if (styleNo < 0 || styleNo >= TextStyleCount()) return m_textStyles.front();
  return m_textStyles[static_cast<std::size_t>(styleNo)];
}

const TRVParaStyle& TRVStyleEx::ParaStyle(int paraNo) const {
  if (paraNo < 0 || paraNo >= ParaStyleCount()) return m_paraStyles.front();
  return m_paraStyles[static_cast<std::size_t>(paraNo)];
}

int TRVStyleEx::FindTextStyle(const TRVTextStyle& style) const { return m_textIndex.value(KeyOf(style), -1); }

int TRVStyleEx::FindParaStyle(const TRVParaStyle& style) const {
  for (int i = 0; i < ParaStyleCount(); ++i) {
    if (m_paraStyles[static_cast<std::size_t>(i)].SameAs(style)) return i;
  }
  return -1;
}

int TRVStyleEx::AddTextStyle(const TRVTextStyle& style) {
  const QString key = KeyOf(style);
  const auto found = m_textIndex.constFind(key);
  if (found != m_textIndex.constEnd()) return found.value();
  // Tested after the lookup, so a full sheet still finds its known styles; a new one falls back to
  // Normal, number 0.
  if (TextStyleCount() >= kMaxTextStyles) return 0;
  m_textStyles.push_back(style);
  const int styleNo = TextStyleCount() - 1;
  m_textIndex.insert(key, styleNo);
  m_charFormats.push_back(MakeCharFormat(style, styleNo));
  return styleNo;
}

int TRVStyleEx::AddParaStyle(const TRVParaStyle& style) {
  const int found = FindParaStyle(style);
  if (found >= 0) return found;
  m_paraStyles.push_back(style);
  return ParaStyleCount() - 1;
}

// Jump is part of the key, so one font gives two different styles, one for plain text and one for
// links.
int TRVStyleEx::TextStyleOfFont(const TVclFont& font, bool jump) {
  TRVTextStyle style;
  style.Font = font;
  style.Jump = jump;
  style.Standard = false;
  return AddTextStyle(style);
}

// Red is in the lowest byte and blue in the third: an RGB value of 0x8B4513 gives red 0x13, green
// 0x45, blue 0x8B.
QColor TRVStyleEx::ColorOf(TColor color) {
  const TColor rgb = TQuarvGpfn::ColorToRGB(color);
  return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

QTextCharFormat TRVStyleEx::CharFormat(int styleNo) const {
  if (styleNo < 0 || styleNo >= TextStyleCount()) return m_charFormats.front();
  return m_charFormats[static_cast<std::size_t>(styleNo)];
}

QTextCharFormat TRVStyleEx::MakeCharFormat(const TRVTextStyle& style, int styleNo) {
  QTextCharFormat format;
  format.setFont(style.Font.Font, QTextCharFormat::FontPropertiesSpecifiedOnly);
  format.setFontFamilies({style.Font.Font.family()});
  // Qt reports a point size of -1 for a font sized in pixels; the default size is used then.
  format.setFontPointSize(style.Font.Font.pointSizeF() > 0 ? style.Font.Font.pointSizeF() : kDefaultFontSize);
  format.setFontWeight(style.Font.Font.bold() ? QFont::Bold : QFont::Normal);
  format.setFontItalic(style.Font.Font.italic());
  format.setFontUnderline(style.Font.Font.underline());
  format.setFontStrikeOut(style.Font.Font.strikeOut());
  format.setForeground(ColorOf(style.Font.Color));
  format.setProperty(kStyleNoProperty, styleNo);
  return format;
}

QTextBlockFormat TRVStyleEx::BlockFormat(int paraNo) const {
  const TRVParaStyle& style = ParaStyle(paraNo);
  QTextBlockFormat format;
  format.setAlignment(style.Alignment);
  format.setLeftMargin(style.LeftIndent);
  format.setTopMargin(style.SpaceBefore);
  format.setBottomMargin(style.SpaceAfter);
  return format;
}

// Text whose format never came from this sheet has no number and counts as Normal.
int TRVStyleEx::StyleNoOf(const QTextFormat& format) {
  return format.hasProperty(kStyleNoProperty) ? format.intProperty(kStyleNoProperty) : 0;
}

TRVStyleEx& RVStyleEx() {
  // Lives to the end of the program: the editors and views of any window,
  // made and freed at any time, keep addressing its styles by number.
  static TRVStyleEx* const sheet = new TRVStyleEx();
  return *sheet;
}

}  // namespace quarv
