#pragma once

// A font kept in object XML with its text colour and alpha, and the font
// helpers every drawn text uses: the menu font, the installed families and
// the default family that replaces one that is not installed. The helpers
// need the QGuiApplication.

#include <QBrush>
#include <QFont>
#include <QStringList>

#include "quarv/ChangeNotifier.h"
#include "quarv/GdipTypes.h"
#include "quarv/QuarvPersistent.h"

namespace quarv {

class TQuarvFont : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  // Size, name, style and colour of the menu font.
  TQuarvFont();

  // Fires after any property changed.
  TChangeNotifier OnChange;

  uint8_t Alpha() const { return m_alpha; }
  void SetAlpha(uint8_t value);
  TColor Color() const { return m_color; }
  void SetColor(TColor value);
  QString Name() const { return m_name; }
  void SetName(const QString& value);
  // Points, always stored as the absolute value.
  float Size() const { return m_size; }
  void SetSize(float value);
  TFontStyles Style() const { return m_style; }
  void SetStyle(TFontStyles value);
  void SetStyleFlag(TFontStyle style, bool include);
  void SetBold(bool include) { SetStyleFlag(fsBold, include); }

  using TQuarvPersistent::Assign;
  // Size (whole points), name, style and colour.
  void Assign(const TVclFont& font);
  using TQuarvPersistent::AssignTo;
  void AssignTo(TVclFont& font) const;

  // A family that is not installed is replaced by GetDefaultFontName.
  const QFont& GetGPFont() const;
  // Solid brush of Color (system colours resolved) with Alpha.
  const QBrush& GetBrush() const;

 private:
  void Changed(bool fontChanged, bool brushChanged);

  uint8_t m_alpha = 255;
  TColor m_color = clMenuText;
  QString m_name;
  float m_size = 9.0f;
  TFontStyles m_style;
  mutable QFont m_font;
  mutable QBrush m_brush;
  mutable bool m_fontDirty = true;
  mutable bool m_brushDirty = true;
};

bool IsFontBold(const TQuarvFont& font);

// The menu font, built once, colour clMenuText.
const TVclFont& GetMenuFont();
// The installed font families, built once.
const QStringList& GetInstalledFontNames();
// Built once: the menu font's family when installed, else "Tahoma", else
// "Arial", else the first installed family.
QString GetDefaultFontName();

}  // namespace quarv
