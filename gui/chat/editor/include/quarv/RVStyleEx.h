#pragma once

// The one style sheet every chat editor and chat view of the process
// shares: text styles (a font with its colour, whether the text is a link)
// and paragraph styles (alignment, left indent, space before and after),
// each addressed by its number. The sheet lives from its first use to the
// end of the program; styles are only ever added, and every adder first
// looks for an equal one, so a number once given always means the same
// style. Style 0 of each list is "Normal" (the menu font at the default
// size, left aligned): text of a message whose font is unknown shows in it.
//
// The controls carry a style's number in their text formats
// (kStyleNoProperty), so that a run of text tells which style it is in.
//
// GUI thread only.

#include <QFont>
#include <QHash>
#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <vector>

#include "quarv/GdipTypes.h"

namespace quarv {

struct TRVTextStyle {
  QString StyleName;
  TVclFont Font;
  // A link: the hand cursor, and clicks follow it.
  bool Jump = false;
  // False for the styles the controls make from a font of their own.
  bool Standard = true;
  bool Unicode = true;
};

struct TRVParaStyle {
  QString StyleName;
  Qt::Alignment Alignment = Qt::AlignLeft;
  int LeftIndent = 0;
  int SpaceBefore = 0;
  int SpaceAfter = 0;

  bool SameAs(const TRVParaStyle& other) const;
};

class TRVStyleEx {
 public:
  // The text formats' property holding the text style's number.
  static constexpr int kStyleNoProperty = QTextFormat::UserProperty + 1;
  // The pack's default text size, in points.
  static constexpr int kDefaultFontSize = 10;
  // Received messages bring fonts of their own, and the sheet never
  // shrinks: past this many text styles a new one is not added and its
  // text shows in style 0.
  static constexpr int kMaxTextStyles = 4096;

  TRVStyleEx(const TRVStyleEx&) = delete;
  TRVStyleEx& operator=(const TRVStyleEx&) = delete;

  int TextStyleCount() const { return static_cast<int>(m_textStyles.size()); }
  int ParaStyleCount() const { return static_cast<int>(m_paraStyles.size()); }
  // Style 0 for a number outside the list.
  const TRVTextStyle& TextStyle(int styleNo) const;
  const TRVParaStyle& ParaStyle(int paraNo) const;

  // The number of an equal style; -1 when none.
  int FindTextStyle(const TRVTextStyle& style) const;
  int FindParaStyle(const TRVParaStyle& style) const;
  // The number of an equal style, else of the style appended (0 once the
  // sheet holds kMaxTextStyles).
  int AddTextStyle(const TRVTextStyle& style);
  int AddParaStyle(const TRVParaStyle& style);
  // A style of the font, not standard, Unicode, found or added.
  int TextStyleOfFont(const TVclFont& font, bool jump = false);

  // The formats of a style, the text one with kStyleNoProperty set.
  QTextCharFormat CharFormat(int styleNo) const;
  QTextBlockFormat BlockFormat(int paraNo) const;
  // The text style's number a format carries; 0 when it carries none.
  static int StyleNoOf(const QTextFormat& format);

  // The "Normal" styles.
  static TRVTextStyle NormalTextStyle();
  static TRVParaStyle NormalParaStyle();
  // A TColor (0x00BBGGRR or a system colour) as a colour.
  static QColor ColorOf(TColor color);

 private:
  friend TRVStyleEx& RVStyleEx();
  TRVStyleEx();

  static QString KeyOf(const TRVTextStyle& style);
  static QTextCharFormat MakeCharFormat(const TRVTextStyle& style, int styleNo);

  std::vector<TRVTextStyle> m_textStyles;
  std::vector<QTextCharFormat> m_charFormats;
  QHash<QString, int> m_textIndex;
  std::vector<TRVParaStyle> m_paraStyles;
};

// The process's style sheet, made on first use.
TRVStyleEx& RVStyleEx();

}  // namespace quarv
